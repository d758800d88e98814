// A module whose Linkage names a gauge descriptor at an address nothing is
// mapped at, as a stray write over the records would leave it: panelhost
// must refuse it as a bad module, not crash reading it.
#include <cstdint>

extern "C" {
__declspec(dllexport) uint32_t Linkage[8] = {0x13, 0, 0, 0, 0, 0, 0x00001234, 0};
__declspec(dllexport) uint32_t ImportTable[4] = {0x0F, 0, 0, 0};
}

#include "import_table.h"

// Asks the host for its service record; the host writes the address into the
// first entry after load, before any gauge routine runs.
extern "C" {
ImportEntry ImportTable[2] = {
    {hostServicesModuleId, nullptr},
    {0, nullptr},
};
}

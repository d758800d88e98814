#include "wave_parser.h"

// Placeholder until the chunk walk lands.
int parseWave(const void*, uint32_t, const void** format, const void** samples, uint32_t* byteCount) {
    if (format) *format = nullptr;
    if (samples) *samples = nullptr;
    if (byteCount) *byteCount = 0;
    return 0;
}

#include "wave_parser.h"

// This file is also built into Brenlow.gau, which carries no C runtime: bytes
// are compared and decoded by hand, and offsets are 64-bit sums and compares
// (add/adc, cmp/sbb on a Pentium), never divisions that need libgcc.
namespace {

constexpr uint32_t riffHeaderBytes = 12;  // "RIFF", RIFF size, "WAVE"
constexpr uint32_t chunkHeaderBytes = 8;  // identifier, body size
// The fixed part of a format record: tag, channels, rate, byte rate, block align.
constexpr uint32_t smallestFormatBytes = 14;

uint32_t readU32le(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

bool hasTag(const uint8_t* at, const char (&tag)[5]) {
    return at[0] == uint8_t(tag[0]) && at[1] == uint8_t(tag[1]) && at[2] == uint8_t(tag[2]) &&
           at[3] == uint8_t(tag[3]);
}

// A failed parse hands back nothing, not a chunk it found on the way.
int fail(const void** format, const void** samples, uint32_t* byteCount) {
    if (format) *format = nullptr;
    if (samples) *samples = nullptr;
    if (byteCount) *byteCount = 0;
    return 0;
}

}  // namespace

int parseWave(const void* image, uint32_t imageBytes, const void** format, const void** samples,
              uint32_t* byteCount) {
    fail(format, samples, byteCount);
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || imageBytes < riffHeaderBytes) return 0;
    if (!hasTag(bytes, "RIFF") || !hasTag(bytes + 8, "WAVE")) return 0;

    // The RIFF size counts from offset 8. Every offset is 64-bit, so no size,
    // however large, can wrap the walk back to the start.
    const uint64_t walkEnd = uint64_t{8} + readU32le(bytes + 4);
    uint64_t header = riffHeaderBytes;
    while (header < walkEnd) {
        // A header cut off by the end of the image is a truncated file: without
        // both chunks found there is nothing sound to hand back.
        if (header + chunkHeaderBytes > imageBytes) return fail(format, samples, byteCount);
        const uint8_t* chunk = bytes + uint32_t(header);
        const uint32_t size = readU32le(chunk + 4);
        const uint64_t body = header + chunkHeaderBytes;
        const bool bodyInImage = body + size <= imageBytes;

        if (hasTag(chunk, "fmt ")) {
            if (format && !*format) {
                if (size < smallestFormatBytes || !bodyInImage) return fail(format, samples, byteCount);
                *format = chunk + chunkHeaderBytes;
                if ((!samples || *samples) && (!byteCount || *byteCount)) return 1;
            }
        } else if (hasTag(chunk, "data")) {
            // An empty "data" chunk leaves the count at 0, so a later one may
            // still replace it while the format is being looked for.
            if ((samples && !*samples) || (byteCount && !*byteCount)) {
                if (!bodyInImage) return fail(format, samples, byteCount);
                if (samples) *samples = chunk + chunkHeaderBytes;
                if (byteCount) *byteCount = size;
                if (!format || *format) return 1;
            }
        }
        // An odd-sized body is followed by one pad byte.
        header = body + size + (size & 1);
    }
    return fail(format, samples, byteCount);
}

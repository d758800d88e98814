/*
 * Finds a chunk by tag in a RIFF/WAVE image and reads its little-endian fields byte by byte, so a
 * field may lie at any alignment.
 */
#include "riff_chunks.h"

#include <algorithm>
#include <cstring>

namespace {

// The top byte is widened to unsigned first, since 128 or more shifted by 24 does not fit a signed
// int.
uint32_t read32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24; }

}  // namespace

RiffChunk findRiffChunk(const uint8_t* image, size_t size, const char* tag) {
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) || std::memcmp(image + 8, "WAVE", 4)) return {};
    // Sizes as 64-bit numbers, so no sum below can wrap.
    const uint64_t end = std::min<uint64_t>(size, uint64_t{8} + read32(image + 4));
    // Chunks begin after the 12-byte header; a 16-byte chunk here puts the next one at 12 + 8 + 16
    // = 36.
    uint64_t at = 12;
    while (at + 8 <= end) {
        const uint32_t bytes = read32(image + at + 4);
        if (at + 8 + bytes > end) return {};
        if (!std::memcmp(image + at, tag, 4)) return RiffChunk{image + at + 8, bytes};
        at += 8 + uint64_t{bytes} + (bytes & 1);  // an odd chunk is followed by a pad byte
    }
    return {};
}

uint32_t chunkWord16(const RiffChunk& chunk, size_t offset) {
    return chunk.body[offset] | chunk.body[offset + 1] << 8;
}

uint32_t chunkWord32(const RiffChunk& chunk, size_t offset) { return read32(chunk.body + offset); }

std::vector<int16_t> pcm16Samples(const RiffChunk& data) {
    std::vector<int16_t> samples(data.bytes / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(chunkWord16(data, 2 * i));
    return samples;
}

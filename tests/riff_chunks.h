// The tests' own walk over the chunks of a RIFF/WAVE image: written apart
// from the module's parser and from panelhost's, so that what those find or
// write can be checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RiffChunk {
    const uint8_t* body = nullptr;  // null: no such chunk
    uint32_t bytes = 0;
};

// The first chunk tagged `tag` (four characters, e.g. "fmt ") in the RIFF/WAVE
// image of `size` bytes, walking no further than the RIFF size or the image
// allows. None when the image is no RIFF/WAVE, or when a chunk up to and
// including the one found runs past the end.
RiffChunk findRiffChunk(const uint8_t* image, size_t size, const char* tag);

// Little-endian fields of a chunk's body, `offset` bytes in (the caller keeps within its bytes).
uint32_t chunkWord16(const RiffChunk& chunk, size_t offset);
uint32_t chunkWord32(const RiffChunk& chunk, size_t offset);

// The 16-bit little-endian samples of a "data" chunk (a last odd byte dropped).
std::vector<int16_t> pcm16Samples(const RiffChunk& data);

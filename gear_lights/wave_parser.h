// Finds the format record and the samples of a RIFF/WAVE image in memory.
// Plain C++: no Windows headers, so it builds and is fuzzed anywhere.
#pragma once

#include <stdint.h>

// Walks the chunks of the image (imageBytes long) for the first "fmt " body
// and the first non-empty "data" body. Each output is optional (null when not
// wanted); the pointers point into the image. Returns 1 on success, 0 on failure.
int parseWave(const void* image, uint32_t imageBytes, const void** format, const void** samples,
              uint32_t* byteCount);

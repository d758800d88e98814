// Finds the format record and the samples of a RIFF/WAVE image in memory.
// Plain C++: no Windows headers, so it builds and is fuzzed anywhere.
#pragma once

#include <stdint.h>

// Walks the chunks of the image (imageBytes long) for the first "fmt " body
// and the "data" body. Each output is optional (null when not wanted) and is
// reset first; the pointers point into the image. Returns 1 as soon as every
// output asked for is found, else 0 with every output reset.
//
// The first "fmt " wins and must hold at least 14 bytes. An empty "data" chunk
// met before the format is replaced by the next "data" chunk; one met after it
// ends the parse with a byte count of 0. Chunks end at 8 + the RIFF size and
// at the end of the image: a chunk header cut off by the image's end fails the
// parse, and so does a "fmt " or "data" body it would use that runs past it.
// With no output asked for there is nothing to find, and the parse fails.
int parseWave(const void* image, uint32_t imageBytes, const void** format, const void** samples,
              uint32_t* byteCount);

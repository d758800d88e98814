// PNG files of rendered frames, through stb_image_write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// The picture as PNG bytes, each pixel drawn as a `scale` x `scale` square
// (nearest neighbour, so lamp edges stay sharp when enlarged).
std::vector<uint8_t> encodePng(const Picture& picture, int scale = 1);

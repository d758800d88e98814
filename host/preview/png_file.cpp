/*
 * Enlarges a picture into a packed RGB buffer and has stb_image_write encode it straight into a
 * byte vector, so no file is touched here.
 */
#include "png_file.h"

#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// The encoder's output callback; context is the vector given to stbi_write_png_to_func. It
// appends, so the order of calls is the order of the bytes.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encodePng(const Picture& picture, int scale) {
    const int width = picture.width * scale;
    const int height = picture.height * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division repeats source pixels: at scale 3, output columns 0 to 2 read
            // source column 0.
            const uint32_t pixel = picture.at(x / scale, y / scale);
            uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>(pixel >> 16);
            out[1] = static_cast<uint8_t>(pixel >> 8);
            out[2] = static_cast<uint8_t>(pixel);
        }
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(appendBytes, &png, width, height, 3, rgb.data(), width * 3);
    return png;
}

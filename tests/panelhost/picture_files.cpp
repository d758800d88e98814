/*
 * Turns two kinds of stored picture into the same Image, rows from the top and colours as red,
 * green, blue, so that tests can compare them pixel by pixel. A PNG is decoded by stb_image, whose
 * implementation is compiled here; a bitmap resource is fetched by moduleResource and then decoded
 * by hand. Both loaders check their input before touching *image, so a failure leaves it as it was
 * and puts the reason in *error.
 */
#include "picture_files.h"

#include "common/text_format.h"
#include "common/wide_text.h"

#include <windows.h>

#include <cstdio>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
// File names are UTF-8, as panelhost writes them, wherever the build lies.
#define STBI_WINDOWS_UTF8
#include <stb_image.h>

namespace {

uint32_t read32(const uint8_t* bytes) {
    // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does
    // not fit an int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}
uint32_t read16(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

}  // namespace

std::string hex(Rgb colour) { return rgbHex(colour.red, colour.green, colour.blue); }

bool loadPng(const std::string& path, Image* image, std::string* error) {
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for three bytes a pixel whatever the file holds, which is the step the
    // copying loop relies on.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels) {
        *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "not a PNG");
        return false;
    }
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = Rgb{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
    stbi_image_free(pixels);
    return true;
}

std::vector<uint8_t> moduleResource(const std::string& modulePath, const char* type, const char* name) {
    std::vector<uint8_t> bytes;
    // Mapped as data only, so none of the module's code runs.
    HMODULE module = LoadLibraryExW(wideFromUtf8(modulePath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return bytes;
    if (HRSRC found = FindResourceA(module, name, type)) {
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        // Copied before FreeLibrary, because the resource's memory goes with the mapping.
        bytes.assign(data, data + SizeofResource(module, found));
    }
    FreeLibrary(module);
    return bytes;
}

bool loadModuleBitmap(const std::string& modulePath, int id, Image* image, std::string* error) {
    const std::vector<uint8_t> bytes =
        moduleResource(modulePath, MAKEINTRESOURCEA(2) /* RT_BITMAP */, MAKEINTRESOURCEA(id));
    // A 40-byte header and 256 four-byte colours make 1064 bytes; an absent resource comes back
    // empty and fails here too.
    if (bytes.size() < 40 + 4 * 256) {
        *error = modulePath + " holds no 8-bit bitmap " + std::to_string(id);
        return false;
    }
    const int width = static_cast<int>(read32(&bytes[4]));
    const int height = static_cast<int>(read32(&bytes[8]));
    const uint32_t headerSize = read32(&bytes[0]);
    const uint32_t bits = read16(&bytes[14]);
    uint32_t colours = read32(&bytes[32]);
    if (colours == 0) colours = 256;
    // Stored rows are padded to four bytes: 130 pixels take 132.
    const size_t rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
    const size_t pixelsAt = headerSize + 4 * colours;
    if (bits != 8 || height <= 0 || bytes.size() < pixelsAt + rowBytes * height) {
        *error = "bitmap " + std::to_string(id) + " is not an 8-bit bottom-up bitmap this test reads";
        return false;
    }
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The lowest row is stored first, so y = 0 reads the last one.
        const uint8_t* row = &bytes[pixelsAt + rowBytes * static_cast<size_t>(height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            const uint8_t* entry = &bytes[headerSize + 4 * size_t{row[x]}];
            // Table entries are stored blue, green, red.
            image->pixels[static_cast<size_t>(y) * width + x] = Rgb{entry[2], entry[1], entry[0]};
        }
    }
    return true;
}

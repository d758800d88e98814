// Writes an 8-bit device-independent bitmap as a .bmp file, the form a
// resource compiler takes: it drops the 14-byte file header and stores the
// rest (info header, palette, rows) as the bitmap resource.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct PaletteEntry {
    uint8_t red, green, blue;
};

struct IndexedBitmap {
    int32_t width;
    int32_t height;                    // rows are stored bottom-up
    int32_t pixelsPerMetre;
    uint32_t coloursUsed;              // 0 or 256, as the header should say
    std::vector<PaletteEntry> palette;  // 256 entries
    std::vector<uint8_t> pixels;       // top row first, width bytes a row
};

inline void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> encodeBitmapFile(const IndexedBitmap& bitmap) {
    const uint32_t stride = (static_cast<uint32_t>(bitmap.width) + 3u) & ~3u;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(bitmap.height);
    const uint32_t pixelOffset = 14 + 40 + 4 * 256;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLittleEndian(out, pixelOffset + imageBytes, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, pixelOffset, 4);

    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<uint32_t>(bitmap.width), 4);
    putLittleEndian(out, static_cast<uint32_t>(bitmap.height), 4);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 8, 2);  // bits per pixel
    putLittleEndian(out, 0, 4);  // no compression
    putLittleEndian(out, imageBytes, 4);
    putLittleEndian(out, static_cast<uint32_t>(bitmap.pixelsPerMetre), 4);
    putLittleEndian(out, static_cast<uint32_t>(bitmap.pixelsPerMetre), 4);
    putLittleEndian(out, bitmap.coloursUsed, 4);
    putLittleEndian(out, bitmap.coloursUsed, 4);  // important: as many as used

    for (const PaletteEntry& entry : bitmap.palette) {
        out.push_back(entry.blue);
        out.push_back(entry.green);
        out.push_back(entry.red);
        out.push_back(0);
    }
    for (int32_t row = bitmap.height - 1; row >= 0; --row) {
        const uint8_t* line = &bitmap.pixels[static_cast<size_t>(row) * static_cast<size_t>(bitmap.width)];
        out.insert(out.end(), line, line + bitmap.width);
        out.insert(out.end(), stride - static_cast<uint32_t>(bitmap.width), 0);
    }
    return out;
}

inline bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

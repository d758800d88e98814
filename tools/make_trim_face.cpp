// Makes the Tavrin gauge's face, bitmap 4096: a plain warm-grey 100 x 30
// rectangle, every pixel palette index 179 (red 148, green 139, blue 131).
//
// The palette is 256 distinct near-neutral colours: entries 0 to 253 rise
// strictly in 0x00BBGGRR order from black through the face colour at 179 to
// white, and entries 254 and 255 are two fixed dark greys.
//
//   make_trim_face OUT.bmp
#include <cstdio>
#include <cstdlib>

#include "bitmap_file.h"

namespace {

constexpr int faceIndex = 179;
constexpr PaletteEntry faceColour = {148, 139, 131};
constexpr PaletteEntry white = {255, 255, 255};

uint32_t bbggrr(PaletteEntry c) { return (uint32_t{c.blue} << 16) | (uint32_t{c.green} << 8) | c.red; }

uint8_t lerp(uint8_t from, uint8_t to, int step, int steps) {
    return static_cast<uint8_t>(from + ((to - from) * step + steps / 2) / steps);
}

// A straight run between two colours; where rounding would repeat a colour the
// red channel steps up by one, which keeps the run strictly rising.
void fillRamp(std::vector<PaletteEntry>& palette, int first, PaletteEntry from, int last, PaletteEntry to) {
    for (int i = first; i <= last; ++i) {
        PaletteEntry c = {lerp(from.red, to.red, i - first, last - first),
                          lerp(from.green, to.green, i - first, last - first),
                          lerp(from.blue, to.blue, i - first, last - first)};
        if (i > first && bbggrr(c) <= bbggrr(palette[i - 1])) c.red = static_cast<uint8_t>(palette[i - 1].red + 1);
        palette[i] = c;
    }
}

std::vector<PaletteEntry> warmGreyPalette() {
    std::vector<PaletteEntry> palette(256);
    fillRamp(palette, 0, PaletteEntry{0, 0, 0}, faceIndex, faceColour);
    fillRamp(palette, faceIndex, faceColour, 253, white);
    palette[254] = {92, 68, 69};
    palette[255] = {86, 83, 84};
    return palette;
}

bool nearNeutral(PaletteEntry c) {
    auto apart = [](int a, int b) { return a > b ? a - b : b - a; };
    return apart(c.red, c.green) <= 50 && apart(c.green, c.blue) <= 50 && apart(c.red, c.blue) <= 50;
}

bool checkPalette(const std::vector<PaletteEntry>& palette) {
    for (int i = 0; i < 256; ++i) {
        if (!nearNeutral(palette[i])) return false;
        if (i > 0 && i <= 253 && bbggrr(palette[i]) <= bbggrr(palette[i - 1])) return false;
        for (int j = 0; j < i; ++j)
            if (bbggrr(palette[i]) == bbggrr(palette[j])) return false;
    }
    return bbggrr(palette[faceIndex]) == bbggrr(faceColour) && bbggrr(palette[253]) == bbggrr(white);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_trim_face OUT.bmp\n");
        return 2;
    }
    IndexedBitmap face;
    face.width = 100;
    face.height = 30;
    face.pixelsPerMetre = 2952;
    face.coloursUsed = 0;
    face.palette = warmGreyPalette();
    face.pixels.assign(static_cast<size_t>(face.width * face.height), faceIndex);
    if (!checkPalette(face.palette)) {
        std::fprintf(stderr, "make_trim_face: the palette breaks its own rules\n");
        return 1;
    }
    if (!writeFile(argv[1], encodeBitmapFile(face))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

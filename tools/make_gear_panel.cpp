// Makes the Brenlow gauge's panel, bitmap 255: 130 x 86 pixels, 8 bits a
// pixel, four framed grey lamp windows on black. NOSE sits at the top centre,
// LEFT, CENT and RIGHT in a row below it:
//
//   window  frame (outer edge)   grey fill
//   NOSE    x 43-85,  y 1-42     x 45-84,  y 3-41
//   LEFT    x 1-42,   y 43-84    x 3-41,   y 45-83
//   CENT    x 43-85,  y 43-84    x 45-84,  y 45-83
//   RIGHT   x 86-128, y 43-84    x 88-127, y 45-83
//
// Everything outside the windows is black: the outermost rows and columns and
// the two areas beside NOSE. Each window is, from its outer edge inwards:
//   - a one-pixel frame of #181820; the lower half of its right side and the
//     right half of its bottom side are a shade darker, #101018, and the
//     bottom-right corner is #080810, as if lit from the top left;
//   - a light line down the inner left side, #606068, its lowest pixel
//     #6C6C74;
//   - a line along the inner top, right of the left line, that brightens from
//     #404048 at its left end to #515151 at its right end (in LEFT it is a
//     flat #585858);
//   - the flat fill, #515151, the grey that the text elements draw on.
// The frames of neighbouring windows touch, so two dark lines part them.
//
// Palette: the colours above at indices 0 to 24 (0 black, 7 the fill grey,
// 8-24 the top line's ramp), then a plain grey scale, index i being (i, i, i).
//
// Rebuilt byte for byte by
//   make_gear_panel OUT.bmp
// which the build runs to make gear_lights' resource gear_panel.bmp.
#include <cstdio>

#include "bitmap_file.h"

namespace {

constexpr int panelWidth = 130;
constexpr int panelHeight = 86;

enum PaletteIndex : uint8_t {
    ground = 0,
    frame = 1,
    frameShadow = 2,
    frameCorner = 3,
    leftLine = 4,
    leftLineFoot = 5,
    leftWindowTopLine = 6,
    fill = 7,
    topLineRamp = 8,  // 17 shades, #404048 up to #505050; #515151 is the fill itself
};
constexpr int topLineShades = 17;

std::vector<PaletteEntry> panelPalette() {
    std::vector<PaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    palette[ground] = {0x00, 0x00, 0x00};
    palette[frame] = {0x18, 0x18, 0x20};
    palette[frameShadow] = {0x10, 0x10, 0x18};
    palette[frameCorner] = {0x08, 0x08, 0x10};
    palette[leftLine] = {0x60, 0x60, 0x68};
    palette[leftLineFoot] = {0x6C, 0x6C, 0x74};
    palette[leftWindowTopLine] = {0x58, 0x58, 0x58};
    palette[fill] = {0x51, 0x51, 0x51};
    // Red and green climb one step a shade, blue the 9 steps from 0x48 to 0x51
    // spread over the 17 shades, so the ramp meets the fill without a seam.
    for (int k = 0; k < topLineShades; ++k) {
        const uint8_t grey = uint8_t(0x40 + k);
        palette[topLineRamp + k] = {grey, grey, uint8_t(0x48 + (9 * k + 8) / 17)};
    }
    return palette;
}

struct LampWindow {
    int left, top, right, bottom;  // the frame's outer edge, inclusive
    bool flatTopLine;              // LEFT's top line is one shade
};

constexpr LampWindow windows[] = {
    {43, 1, 85, 42, false},    // NOSE
    {1, 43, 42, 84, true},     // LEFT
    {43, 43, 85, 84, false},   // CENT
    {86, 43, 128, 84, false},  // RIGHT
};

void put(IndexedBitmap& panel, int x, int y, uint8_t index) {
    panel.pixels[static_cast<size_t>(y) * panelWidth + x] = index;
}

void drawWindow(IndexedBitmap& panel, const LampWindow& w) {
    for (int y = w.top; y <= w.bottom; ++y)
        for (int x = w.left; x <= w.right; ++x) put(panel, x, y, frame);
    for (int y = (w.top + w.bottom + 1) / 2; y < w.bottom; ++y) put(panel, w.right, y, frameShadow);
    for (int x = (w.left + w.right + 1) / 2; x < w.right; ++x) put(panel, x, w.bottom, frameShadow);
    put(panel, w.right, w.bottom, frameCorner);

    for (int y = w.top + 1; y < w.bottom - 1; ++y) put(panel, w.left + 1, y, leftLine);
    put(panel, w.left + 1, w.bottom - 1, leftLineFoot);

    const int lineStart = w.left + 2, lineEnd = w.right - 1;
    for (int x = lineStart; x <= lineEnd; ++x) {
        // Shade 0 at the left end, shade 17 (the fill grey) at the right end.
        const int shade = (topLineShades * (x - lineStart) * 2 + (lineEnd - lineStart)) / (2 * (lineEnd - lineStart));
        const uint8_t index = w.flatTopLine ? uint8_t(leftWindowTopLine)
                              : shade >= topLineShades ? uint8_t(fill)
                                                       : uint8_t(topLineRamp + shade);
        put(panel, x, w.top + 1, index);
    }

    for (int y = w.top + 2; y < w.bottom; ++y)
        for (int x = w.left + 2; x < w.right; ++x) put(panel, x, y, fill);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gear_panel OUT.bmp\n");
        return 2;
    }
    IndexedBitmap panel;
    panel.width = panelWidth;
    panel.height = panelHeight;
    panel.pixelsPerMetre = 11811;
    panel.coloursUsed = 256;
    panel.palette = panelPalette();
    panel.pixels.assign(static_cast<size_t>(panelWidth * panelHeight), ground);
    for (const LampWindow& window : windows) drawWindow(panel, window);
    if (!writeFile(argv[1], encodeBitmapFile(panel))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

// Placeholder: a black 130 x 86 panel until the lamp windows are drawn.
#include "bitmap_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    IndexedBitmap panel;
    panel.width = 130;
    panel.height = 86;
    panel.pixelsPerMetre = 11811;
    panel.coloursUsed = 256;
    panel.palette.assign(256, PaletteEntry{0, 0, 0});
    panel.palette[7] = {0x51, 0x51, 0x51};
    panel.pixels.assign(130 * 86, 0);
    return writeFile(argv[1], encodeBitmapFile(panel)) ? 0 : 1;
}

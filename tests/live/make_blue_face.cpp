// Makes a face for the trim readout rebuilt by the live test: the same
// 100 x 30 size as the real one, so the gauge keeps its place, but dark blue,
// so a reload shows in the window.
//
//   make_blue_face OUT.bmp
#include <cstdio>

#include "bitmap_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_blue_face OUT.bmp\n");
        return 2;
    }
    IndexedBitmap face;
    face.width = 100;
    face.height = 30;
    face.pixelsPerMetre = 2952;
    face.coloursUsed = 0;
    face.palette.assign(256, PaletteEntry{0, 0, 0});
    face.palette[1] = PaletteEntry{20, 30, 120};
    face.pixels.assign(static_cast<size_t>(face.width * face.height), 1);
    if (!writeFile(argv[1], encodeBitmapFile(face))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

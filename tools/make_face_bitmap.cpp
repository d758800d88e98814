// Makes a gauge's face, the bitmap resource a module's first element shows,
// from a PNG picture or as one colour of a given size:
//
//   make_face_bitmap OUT.bmp --png IN.png
//   make_face_bitmap OUT.bmp --size WIDTHxHEIGHT --colour RED,GREEN,BLUE
//
// The result is an 8-bit bitmap with a 256-colour palette (face_bitmap.h
// says how a picture's colours are kept), rebuilt byte for byte from the same
// input. The build runs it through add_gauge_face (cmake/GaugeModule.cmake).
#include <cstdio>
#include <string>
#include <vector>

#include "face_bitmap.h"

namespace {

bool readFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "make_face_bitmap: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    FaceRequest request;
    std::string error;
    if (!parseFaceRequest(std::vector<std::string>(argv + 1, argv + argc), &request, &error)) {
        std::fprintf(stderr,
                     "make_face_bitmap: %s\n"
                     "usage: make_face_bitmap OUT.bmp --png IN.png\n"
                     "       make_face_bitmap OUT.bmp --size WIDTHxHEIGHT --colour RED,GREEN,BLUE\n",
                     error.c_str());
        return 2;
    }
    IndexedBitmap face;
    if (request.pngPath.empty()) {
        if (!solidFace(request.width, request.height, request.colour, &face, &error)) return fail(error);
    } else {
        std::vector<uint8_t> png;
        if (!readFile(request.pngPath, &png)) return fail("cannot read " + request.pngPath);
        if (!faceFromPng(png, &face, &error)) return fail(request.pngPath + ": " + error);
    }
    if (!writeFile(request.outPath.c_str(), encodeBitmapFile(face))) return fail("cannot write " + request.outPath);
    return 0;
}

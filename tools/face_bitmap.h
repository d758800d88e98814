// A gauge's face bitmap from a picture or from a size and a colour: the
// 8-bit bitmap a module's resource script takes (see bitmap_file.h).
#pragma once

#include <string>
#include <vector>

#include "bitmap_file.h"

// Faces larger than this on either side are refused: a panel gauge is a few
// hundred pixels at most, and a mistaken size should not fill the disk.
constexpr int largestFaceSide = 2048;

// One colour over the whole face: palette entry 0, the other entries black.
bool solidFace(int width, int height, PaletteEntry colour, IndexedBitmap* face, std::string* error);

// A PNG file's pixels. Partly transparent pixels are blended over black, as
// the panel shows black where nothing is drawn. A picture of at most 256
// colours keeps them exactly, in the order they first appear from the top-left
// corner; one of more is reduced to 256 by median cut, each pixel taking the
// nearest of them. The same file always makes the same bitmap.
bool faceFromPng(const std::vector<uint8_t>& png, IndexedBitmap* face, std::string* error);

// What the command line asks for:
//   make_face_bitmap OUT.bmp --png IN.png
//   make_face_bitmap OUT.bmp --size WIDTHxHEIGHT --colour RED,GREEN,BLUE
struct FaceRequest {
    std::string outPath;
    std::string pngPath;  // empty for a solid face
    int width = 0;
    int height = 0;
    PaletteEntry colour = {0, 0, 0};
};

bool parseFaceRequest(const std::vector<std::string>& arguments, FaceRequest* request, std::string* error);

// libFuzzer harness for the face tool's input: any bytes as the PNG picture
// make_face_bitmap turns into a gauge's face. What it makes is a face within
// the tool's limits whose every pixel names a palette entry, or an error.
#include <cstdint>
#include <string>
#include <vector>

#include "face_bitmap.h"
#include "fuzz_promise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> png(data, data + size);
    IndexedBitmap face{};
    std::string error;
    if (!faceFromPng(png, &face, &error)) {
        require(!error.empty(), "a picture it cannot use is said why");
        return 0;
    }
    require(face.width >= 1 && face.height >= 1 && face.width <= largestFaceSide && face.height <= largestFaceSide,
            "a face within the tool's limits");
    require(face.pixels.size() == static_cast<size_t>(face.width) * static_cast<size_t>(face.height) &&
                face.palette.size() == 256,
            "a pixel for each point and a whole palette");
    const std::vector<uint8_t> file = encodeBitmapFile(face);
    require(file.size() >= 14 + 40 + 4 * face.palette.size() + face.pixels.size(),
            "the bitmap file holds its headers, its palette and every pixel");
    return 0;
}

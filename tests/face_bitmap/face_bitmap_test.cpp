// make_face_bitmap's two ways to a face: a PNG picture, or a size and a colour.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "face_bitmap.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// The write callback for stb_image_write, with the target vector as its context. It appends
// instead of assigning because the library may deliver a file in several pieces.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A PNG of width x height pixels of `channels` bytes each (1 grey, 3 RGB, 4 RGBA), top row first.
std::vector<uint8_t> png(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> file;
    // The last argument is the distance in bytes from one row to the next. Rows lie close together
    // without padding, so pixels must hold width * height * channels bytes; a 3 x 2 RGBA picture
    // takes 24.
    stbi_write_png_to_func(appendBytes, &file, width, height, channels, pixels.data(), width * channels);
    return file;
}

struct Rgb {
    int red, green, blue;
};

// Goes from pixel to palette entry to colour. Pixels are stored row by row without padding, so
// pixel (x, y) is number y * width + x. The caller keeps x and y inside the face; nothing is
// checked here.
Rgb shown(const IndexedBitmap& face, int x, int y) {
    const PaletteEntry& e = face.palette[face.pixels[static_cast<size_t>(y) * face.width + x]];
    return {e.red, e.green, e.blue};
}

// Compares channel by channel, so a failure shows which one is off. GoogleTest reports the line in
// this helper, not the line of the caller.
void expectColour(Rgb got, Rgb expected) {
    EXPECT_EQ(got.red, expected.red);
    EXPECT_EQ(got.green, expected.green);
    EXPECT_EQ(got.blue, expected.blue);
}

TEST(SolidFace, OneColourAtPaletteEntryZero) {
    IndexedBitmap face;
    std::string error;
    ASSERT_TRUE(solidFace(5, 3, PaletteEntry{148, 139, 131}, &face, &error)) << error;
    EXPECT_EQ(face.width, 5);
    EXPECT_EQ(face.height, 3);
    // An assertion, because entry 0 is read right after it. 256 is the full colour table of a
    // bitmap with 8 bits a pixel.
    ASSERT_EQ(face.palette.size(), 256u);
    expectColour({face.palette[0].red, face.palette[0].green, face.palette[0].blue}, {148, 139, 131});
    // 5 x 3 = 15 pixels, each with index 0.
    EXPECT_EQ(face.pixels, std::vector<uint8_t>(15, 0));
}

// The face as Windows reads it: the bytes of the .bmp file, loaded by GDI.
TEST(SolidFace, ReadsBackThroughGdi) {
    IndexedBitmap face;
    std::string error;
    // Rows in a .bmp file are padded to a multiple of 4 bytes, so a width of 7 needs one byte of
    // padding, which a width of 8 would not put to the test.
    ASSERT_TRUE(solidFace(7, 2, PaletteEntry{40, 48, 56}, &face, &error)) << error;
    char folder[MAX_PATH], path[MAX_PATH];
    // With 0 as its number, GetTempFileNameA picks a free name and also creates the empty file,
    // which writeFile then fills.
    ASSERT_TRUE(GetTempPathA(sizeof folder, folder) && GetTempFileNameA(folder, "fac", 0, path));
    ASSERT_TRUE(writeFile(path, encodeBitmapFile(face)));
    // LR_CREATEDIBSECTION keeps the bitmap in the format of the file. Without it GDI would convert
    // it to suit the display, and the test for 8 bits a pixel below would say nothing about the
    // file. The zeros for the size keep the picture's own width and height.
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // LoadImageA has read the file by now, so it is deleted before the assertion, which would
    // otherwise leave it behind on failure.
    DeleteFileA(path);
    ASSERT_NE(bitmap, nullptr);
    BITMAP facts = {};
    GetObjectA(bitmap, sizeof facts, &facts);
    EXPECT_EQ(facts.bmWidth, 7);
    EXPECT_EQ(facts.bmHeight, 2);
    EXPECT_EQ(facts.bmBitsPixel, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(GetPixel(dc, x, y), RGB(40, 48, 56)) << x << ", " << y;
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(FaceFromPng, KeepsFewColoursExactlyInTheOrderTheyAppear) {
    // 3 x 2 RGBA: blue, white, blue / half-transparent red, transparent green, opaque black.
    const std::vector<uint8_t> pixels = {0, 0, 255, 255,   255, 255, 255, 255, 0, 0, 255, 255,
                                         200, 0, 0, 128,   0, 255, 0, 0,       0, 0, 0, 255};
    IndexedBitmap face;
    std::string error;
    ASSERT_TRUE(faceFromPng(png(3, 2, 4, pixels), &face, &error)) << error;
    ASSERT_EQ(face.width, 3);
    ASSERT_EQ(face.height, 2);
    // Over black: red 200 at alpha 128 is 100; fully transparent is black, the same colour as the black pixel.
    EXPECT_EQ(face.pixels, (std::vector<uint8_t>{0, 1, 0, 2, 3, 3}));
    // The colours in the order they are first met, row by row: blue is 0, white 1, the dimmed red
    // 2 and black 3. The second blue adds no entry.
    const Rgb palette[] = {{0, 0, 255}, {255, 255, 255}, {100, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) expectColour({face.palette[i].red, face.palette[i].green, face.palette[i].blue}, palette[i]);
    // Entries that no pixel uses must be black, so that the palette has no leftover values.
    for (int i = 4; i < 256; ++i) EXPECT_TRUE(face.palette[i].red == 0 && face.palette[i].green == 0 && face.palette[i].blue == 0);
}

TEST(FaceFromPng, GreyPicturesBecomeGreys) {
    IndexedBitmap face;
    std::string error;
    // A grey PNG has one byte a pixel, and that byte must turn up in all three channels.
    ASSERT_TRUE(faceFromPng(png(2, 1, 1, {0x30, 0xC0}), &face, &error)) << error;
    expectColour(shown(face, 0, 0), {0x30, 0x30, 0x30});
    expectColour(shown(face, 1, 0), {0xC0, 0xC0, 0xC0});
}

// 64 x 64 pixels of 4096 colours: red across, green down, blue a checker.
TEST(FaceFromPng, ReducesManyColoursTo256NearOnes) {
    const int side = 64;
    std::vector<uint8_t> pixels;
    // x and y run from 0 to 63, so red and green take the steps 0, 4 and so on to 252. Each pair
    // occurs once, which makes 64 * 64 = 4096 colours, far too many for one palette entry each.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels.insert(pixels.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) % 2 ? 200 : 40)});
    IndexedBitmap face;
    std::string error;
    ASSERT_TRUE(faceFromPng(png(side, side, 3, pixels), &face, &error)) << error;
    std::set<uint32_t> entries;
    // Packs the three channels into one number, so that equal entries fall together and the set
    // counts different colours.
    for (const PaletteEntry& e : face.palette) entries.insert(uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue);
    EXPECT_GT(entries.size(), 200u) << "the palette is put to use";
    int worst = 0;
    long total = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgb got = shown(face, x, y);
            // Three bytes a pixel: for x = 2, y = 1 the colour starts at byte 3 * (64 + 2) = 198.
            const uint8_t* want = &pixels[3 * (static_cast<size_t>(y) * side + x)];
            const int apart[] = {std::abs(got.red - want[0]), std::abs(got.green - want[1]), std::abs(got.blue - want[2])};
            // worst is the largest difference in a single channel anywhere in the picture; total
            // adds up all three channels of every pixel.
            for (int d : apart) worst = std::max(worst, d), total += d;
        }
    // 128 boxes for each of the two blues, 16 x 8 over the 64 x 64 steps of 4 in red
    // and green: a box is 32 wide in green, so a pixel lies up to 16 from its box's
    // mean, a little more where another entry is nearer by distance.
    EXPECT_LE(worst, 20) << "every pixel keeps close to its colour";
    // 3 * 64 * 64 = 12288 channel values. The division drops the fraction, so a mean of anything
    // below 9 still passes.
    EXPECT_LE(total / (3 * side * side), 8) << "mean difference of a channel";
}

TEST(FaceFromPng, RefusesWhatIsNoFace) {
    std::vector<uint8_t> cut = png(4, 4, 3, std::vector<uint8_t>(48, 7));
    // The first half still holds the PNG signature, so this case gets past the "not a PNG" refusal
    // and fails in the decoding.
    cut.resize(cut.size() / 2);
    // Each row pairs a bad file with a piece of the message it must give, so a refusal for another
    // reason does not count. The picture of 2049 pixels is one over the limit.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* errorHolds;
    } cases[] = {
        {"an empty file", {}, "empty"},
        {"a bitmap, not a PNG", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a PNG"},
        {"a PNG cut in half", cut, "could not be decoded"},
        {"a picture too wide", png(2049, 1, 1, std::vector<uint8_t>(2049, 0)), "1 to 2048 pixels"},
    };
    for (const auto& c : cases) {
        IndexedBitmap face;
        std::string error;
        EXPECT_FALSE(faceFromPng(c.file, &face, &error)) << c.what;
        EXPECT_NE(error.find(c.errorHolds), std::string::npos) << c.what << ": " << error;
    }
}

TEST(FaceRequest, ReadsTheTwoForms) {
    FaceRequest request;
    std::string error;
    ASSERT_TRUE(parseFaceRequest({"out.bmp", "--png", "in.png"}, &request, &error)) << error;
    EXPECT_EQ(request.outPath, "out.bmp");
    EXPECT_EQ(request.pngPath, "in.png");

    // The same request is filled a second time, so the empty pngPath below also shows that nothing
    // of the first call stays behind. The output name stands last here and first above: its place
    // among the options is free.
    ASSERT_TRUE(parseFaceRequest({"--size", "120x40", "--colour", "40,48,255", "face.bmp"}, &request, &error)) << error;
    EXPECT_EQ(request.outPath, "face.bmp");
    EXPECT_EQ(request.pngPath, "");
    EXPECT_EQ(request.width, 120);
    EXPECT_EQ(request.height, 40);
    expectColour({request.colour.red, request.colour.green, request.colour.blue}, {40, 48, 255});
}

TEST(FaceRequest, RefusesWhatItCannotMake) {
    // The numbers sit just outside what is allowed: 0 and 2049 for a size that runs from 1 to
    // 2048, and 256 for a channel that ends at 255. The "either --png" rows cover neither form,
    // half of the second form, and both forms at once.
    const struct {
        std::vector<std::string> arguments;
        const char* errorHolds;
    } cases[] = {
        {{}, "no output file"},
        {{"--png", "in.png"}, "no output file"},
        {{"out.bmp"}, "either --png"},
        {{"out.bmp", "--size", "10x10"}, "either --png"},
        {{"out.bmp", "--colour", "1,2,3"}, "either --png"},
        {{"out.bmp", "--png", "in.png", "--size", "10x10", "--colour", "1,2,3"}, "either --png"},
        {{"out.bmp", "--size", "0x10", "--colour", "1,2,3"}, "WIDTHxHEIGHT"},
        {{"out.bmp", "--size", "2049x10", "--colour", "1,2,3"}, "WIDTHxHEIGHT"},
        {{"out.bmp", "--size", "10x", "--colour", "1,2,3"}, "WIDTHxHEIGHT"},
        {{"out.bmp", "--size", "10", "--colour", "1,2,3"}, "WIDTHxHEIGHT"},
        {{"out.bmp", "--size", "-5x10", "--colour", "1,2,3"}, "WIDTHxHEIGHT"},
        {{"out.bmp", "--size", "10x10", "--colour", "256,0,0"}, "RED,GREEN,BLUE"},
        {{"out.bmp", "--size", "10x10", "--colour", "1,2"}, "RED,GREEN,BLUE"},
        {{"out.bmp", "--size", "10x10", "--colour", "1,2,3,4"}, "RED,GREEN,BLUE"},
        {{"out.bmp", "--size", "10x10", "--colour", "#102030"}, "RED,GREEN,BLUE"},
        {{"out.bmp", "--png"}, "without its value"},
        {{"out.bmp", "--scale", "2"}, "unexpected \"--scale\""},
        {{"out.bmp", "other.bmp", "--png", "in.png"}, "unexpected \"other.bmp\""},
    };
    for (const auto& c : cases) {
        FaceRequest request;
        std::string error;
        std::string shown;
        // Joins the arguments only to label a failure; for the row without arguments the label is
        // empty.
        for (const std::string& a : c.arguments) shown += a + " ";
        EXPECT_FALSE(parseFaceRequest(c.arguments, &request, &error)) << shown;
        EXPECT_NE(error.find(c.errorHolds), std::string::npos) << shown << "-> " << error;
    }
}

}  // namespace

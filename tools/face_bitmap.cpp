/*
 * Builds 8-bit bitmaps with a 256-entry palette, either filled with one colour or converted from a
 * PNG held in memory, and turns command-line arguments into a request for one of the two. A PNG is
 * decoded to RGBA, laid over black and reduced to a table of distinct colours with pixel counts.
 * Up to 256 colours are kept exactly, more go through median cut, and each pixel then becomes the
 * index of its nearest palette entry. The public functions return false on failure and put the
 * reason in the error string.
 */
#include "face_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace {

constexpr int paletteSize = 256;
// The resolution written into the header; the panel ignores it.
constexpr int32_t pixelsPerMetre = 2835;

using Rgb = uint32_t;  // 0x00RRGGBB

// The packed value orders by red, then green, then blue, so sorting plain integers brings equal
// colours together.
Rgb rgb(uint8_t red, uint8_t green, uint8_t blue) { return (Rgb{red} << 16) | (Rgb{green} << 8) | blue; }
uint8_t channel(Rgb colour, int which) { return static_cast<uint8_t>(colour >> (16 - 8 * which)); }
PaletteEntry entryOf(Rgb colour) { return {channel(colour, 0), channel(colour, 1), channel(colour, 2)}; }

bool sizeAllowed(int width, int height, std::string* error) {
    if (width >= 1 && height >= 1 && width <= largestFaceSide && height <= largestFaceSide) return true;
    *error = "a face is 1 to " + std::to_string(largestFaceSide) + " pixels on each side, not " +
             std::to_string(width) + " x " + std::to_string(height);
    return false;
}

// Each pixel starts at index 0 and each palette entry at black, so callers fill in only what they
// use.
IndexedBitmap emptyFace(int width, int height) {
    IndexedBitmap face;
    face.width = width;
    face.height = height;
    face.pixelsPerMetre = pixelsPerMetre;
    face.coloursUsed = 0;  // all 256 entries
    face.palette.assign(paletteSize, PaletteEntry{0, 0, 0});
    face.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return face;
}

// Over black: the colour scaled by its opacity, rounded to nearest.
uint8_t overBlack(uint8_t value, uint8_t alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

struct ColourCount {
    Rgb colour;
    uint64_t pixels;
};

// A box of the colour space in median cut: a run of the sorted colour table.
struct Box {
    // The range is never empty: median cut starts with the whole table and leaves at least one
    // colour on each side of a split.
    size_t first, last;  // [first, last)
    int widestChannel;
    int range;
    uint64_t pixels;
};

// Finds the channel with the largest spread between its lowest and highest value. On a tie the
// earlier channel wins, red before green before blue.
Box measure(const std::vector<ColourCount>& colours, size_t first, size_t last) {
    Box box{first, last, 0, 0, 0};
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (size_t i = first; i < last; ++i) {
        box.pixels += colours[i].pixels;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min<int>(low[c], channel(colours[i].colour, c));
            high[c] = std::max<int>(high[c], channel(colours[i].colour, c));
        }
    }
    for (int c = 0; c < 3; ++c)
        if (high[c] - low[c] > box.range) box.range = high[c] - low[c], box.widestChannel = c;
    return box;
}

// Splits boxes, the one with the widest channel first, at the pixel median of
// that channel, until there are 256 or none has two colours.
std::vector<Rgb> medianCutPalette(std::vector<ColourCount> colours) {
    std::vector<Box> boxes = {measure(colours, 0, colours.size())};
    while (boxes.size() < paletteSize) {
        // An index equal to the number of boxes means that no box with two colours has been found
        // yet.
        size_t widest = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].last - boxes[i].first > 1 && (widest == boxes.size() || boxes[i].range > boxes[widest].range))
                widest = i;
        if (widest == boxes.size()) break;
        // A copy, because the original is overwritten below and push_back may move the vector's
        // storage.
        Box box = boxes[widest];
        const int c = box.widestChannel;
        // Only this box's run is reordered, so the index ranges of the other boxes stay valid.
        // Equal channel values fall back to the whole colour, which makes the order, and so the
        // palette, repeatable.
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.first),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.last),
                  [c](const ColourCount& a, const ColourCount& b) {
                      return channel(a.colour, c) != channel(b.colour, c) ? channel(a.colour, c) < channel(b.colour, c)
                                                                          : a.colour < b.colour;
                  });
        uint64_t seen = 0;
        size_t split = box.first + 1;
        // Stops before the last colour so that the second half keeps at least one. Pixel counts 5,
        // 1, 2 split after the first, since 2 * 5 >= 8; counts 1, 1, 6 never reach half and split
        // before the last.
        for (size_t i = box.first; i + 1 < box.last; ++i) {
            seen += colours[i].pixels;
            split = i + 1;
            if (2 * seen >= box.pixels) break;
        }
        boxes[widest] = measure(colours, box.first, split);
        boxes.push_back(measure(colours, split, box.last));
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = box.first; i < box.last; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += channel(colours[i].colour, c) * colours[i].pixels;
        uint8_t mean[3];
        // Mean weighted by pixels, rounded to nearest: three pixels of 10 and one of 20 give (50 +
        // 2) / 4 = 13. The divisor is not zero, as each colour in the table was counted at least
        // once.
        for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>((sum[c] + box.pixels / 2) / box.pixels);
        palette.push_back(rgb(mean[0], mean[1], mean[2]));
    }
    return palette;
}

// Compares squared distances in RGB; a tie keeps the lower index. A colour that is itself in the
// palette has distance 0 and gets its own entry. The index fits a byte because the palette holds
// at most 256 colours.
uint8_t nearestEntry(const std::vector<Rgb>& palette, Rgb colour) {
    size_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long distance = 0;
        for (int c = 0; c < 3; ++c) {
            const long d = long{channel(palette[i], c)} - long{channel(colour, c)};
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    return static_cast<uint8_t>(best);
}

bool parseNumber(const std::string& text, long low, long high, long* value) {
    // Nine digits at most fit even a 32-bit long, so strtol cannot overflow. Signs and spaces fail
    // the digit test; leading zeros pass.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= low && *value <= high;
}

// "WIDTHxHEIGHT"
bool parseSize(const std::string& text, int* width, int* height) {
    // Splits at the first x; a second one stays in the height text and fails there as a non-digit.
    const size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parseNumber(text.substr(0, x), 1, largestFaceSide, &w) ||
        !parseNumber(text.substr(x + 1), 1, largestFaceSide, &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// "RED,GREEN,BLUE", each 0 to 255
bool parseColour(const std::string& text, PaletteEntry* colour) {
    long values[3];
    size_t start = 0;
    for (int c = 0; c < 3; ++c) {
        // The last component takes the rest of the text, so "1,2,3,4" is refused: its third part
        // is "3,4", which is not all digits.
        const size_t comma = c < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseNumber(text.substr(start, comma - start), 0, 255, &values[c]))
            return false;
        start = comma + 1;
    }
    *colour = {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]), static_cast<uint8_t>(values[2])};
    return true;
}

}  // namespace

bool solidFace(int width, int height, PaletteEntry colour, IndexedBitmap* face, std::string* error) {
    if (!sizeAllowed(width, height, error)) return false;
    *face = emptyFace(width, height);
    // Since all pixels are index 0, this one entry colours the whole face.
    face->palette[0] = colour;
    return true;
}

bool faceFromPng(const std::vector<uint8_t>& png, IndexedBitmap* face, std::string* error) {
    int width = 0, height = 0, channelsInFile = 0;
    // The decoder takes its length as an int, hence the upper limit. This call reads only the
    // dimensions, so an oversized picture is refused before its pixels are decoded.
    if (png.empty() || png.size() > 0x7FFFFFFF ||
        !stbi_info_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channelsInFile)) {
        *error = std::string("not a PNG picture that can be read: ") + (png.empty() ? "the file is empty" : stbi_failure_reason());
        return false;
    }
    if (!sizeAllowed(width, height, error)) return false;
    // The final 4 asks for RGBA whatever the file holds, so the loop below can step by four bytes
    // and always find an alpha, 255 where the file has none.
    stbi_uc* rgba = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channelsInFile, 4);
    if (!rgba) {
        *error = std::string("the PNG picture could not be decoded: ") + stbi_failure_reason();
        return false;
    }
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<Rgb> pixels(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) {
        const stbi_uc* p = rgba + 4 * i;
        pixels[i] = rgb(overBlack(p[0], p[3]), overBlack(p[1], p[3]), overBlack(p[2], p[3]));
    }
    stbi_image_free(rgba);

    *face = emptyFace(width, height);
    // Sorts a copy, because the pixels are needed in picture order further down.
    std::vector<Rgb> sorted = pixels;
    std::sort(sorted.begin(), sorted.end());
    std::vector<ColourCount> colours;
    for (Rgb colour : sorted) {
        // Equal colours are adjacent after sorting, so comparing with the last entry is enough.
        // The table comes out ascending, which the binary search below relies on; median cut
        // reorders only its own copy.
        if (colours.empty() || colours.back().colour != colour) colours.push_back({colour, 0});
        ++colours.back().pixels;
    }

    std::vector<Rgb> palette;
    if (colours.size() <= paletteSize) {
        // Entries follow first appearance from the top left, so the first pixel's colour becomes
        // entry 0.
        for (Rgb colour : pixels)
            if (std::find(palette.begin(), palette.end(), colour) == palette.end()) palette.push_back(colour);
    } else {
        palette = medianCutPalette(colours);
    }
    // Each distinct colour's entry, found once.
    std::vector<uint8_t> entries(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) entries[i] = nearestEntry(palette, colours[i].colour);
    for (size_t i = 0; i < pixelCount; ++i) {
        // Always an exact hit, since the table was built from these same pixels; its position also
        // selects the entry.
        const auto at = std::lower_bound(colours.begin(), colours.end(), pixels[i],
                                         [](const ColourCount& c, Rgb colour) { return c.colour < colour; });
        face->pixels[i] = entries[static_cast<size_t>(at - colours.begin())];
    }
    for (size_t i = 0; i < palette.size(); ++i) face->palette[i] = entryOf(palette[i]);
    return true;
}

bool parseFaceRequest(const std::vector<std::string>& arguments, FaceRequest* request, std::string* error) {
    *request = FaceRequest{};
    // Whether an option was given is tracked apart from its value, because black, for one, is a
    // valid colour.
    bool sized = false, coloured = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An option in last place has no value, so it matches none of the option branches and ends
        // in the error at the bottom.
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--png" && hasValue) {
            request->pngPath = arguments[++i];
        } else if (argument == "--size" && hasValue) {
            if (!parseSize(arguments[++i], &request->width, &request->height)) {
                *error = "--size wants WIDTHxHEIGHT, each 1 to " + std::to_string(largestFaceSide) + ", not \"" +
                         arguments[i] + "\"";
                return false;
            }
            sized = true;
        } else if (argument == "--colour" && hasValue) {
            if (!parseColour(arguments[++i], &request->colour)) {
                *error = "--colour wants RED,GREEN,BLUE, each 0 to 255, not \"" + arguments[i] + "\"";
                return false;
            }
            coloured = true;
        } else if (argument.rfind("--", 0) != 0 && request->outPath.empty()) {
            request->outPath = argument;
        } else {
            *error = "unexpected \"" + argument + "\"" + (argument.rfind("--", 0) == 0 && !hasValue ? " without its value" : "");
            return false;
        }
    }
    if (request->outPath.empty()) {
        *error = "no output file named";
        return false;
    }
    const bool fromPng = !request->pngPath.empty();
    // A PNG brings its own size and colours, so either option beside it is refused; without one,
    // both are required. For example, --size alone fails.
    if (fromPng ? (sized || coloured) : !(sized && coloured)) {
        *error = "give either --png IN.png or both --size and --colour";
        return false;
    }
    return true;
}

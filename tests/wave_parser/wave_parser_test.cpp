// The chunk walk of parseWave on images built chunk by chunk: what it finds,
// which outputs it writes, and that no size in a hostile or cut-off image
// makes it read outside the image or walk backwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wave_parser.h"

namespace {

// A RIFF image from a list of chunks. The RIFF size counts what was added
// unless set; bodies are filler bytes, padded to even length with a zero.
class WaveImage {
public:
    WaveImage& chunk(const char* id, uint32_t size) {
        header(id, size);
        filler(size);
        if (size & 1) body.push_back(0);
        return *this;
    }
    // A header whose size need not match what follows it.
    WaveImage& header(const char* id, uint32_t size) {
        body.insert(body.end(), id, id + 4);
        for (int shift = 0; shift < 32; shift += 8) body.push_back(uint8_t(size >> shift));
        return *this;
    }
    WaveImage& filler(uint32_t bytes) {
        body.insert(body.end(), bytes, 0xA5);
        return *this;
    }
    WaveImage& riffSize(uint32_t size) {
        storedRiffSize = size;
        hasRiffSize = true;
        return *this;
    }
    WaveImage& tags(const char* riff, const char* form) {
        riffTag = riff;
        formTag = form;
        return *this;
    }

    operator std::vector<uint8_t>() const {
        std::vector<uint8_t> image(riffTag.begin(), riffTag.end());
        const uint32_t size = hasRiffSize ? storedRiffSize : uint32_t(4 + body.size());
        for (int shift = 0; shift < 32; shift += 8) image.push_back(uint8_t(size >> shift));
        image.insert(image.end(), formTag.begin(), formTag.end());
        image.insert(image.end(), body.begin(), body.end());
        return image;
    }

private:
    std::string riffTag = "RIFF", formTag = "WAVE";
    uint32_t storedRiffSize = 0;
    bool hasRiffSize = false;
    std::vector<uint8_t> body;
};

// Which outputs a case passes; the others are null.
enum : unsigned { askFormat = 1, askSamples = 2, askCount = 4, askAll = 7 };

constexpr long none = -1;  // a pointer expected to be null
constexpr uint32_t wholeImage = 0xFFFFFFFF;

struct Found {
    int result;
    long formatAt;   // offset of the format record in the image, or none
    long samplesAt;  // offset of the sample bytes, or none
    uint32_t count;
};
constexpr Found failed{0, none, none, 0};

struct Case {
    const char* name;
    std::vector<uint8_t> image;
    Found expected;
    unsigned asks = askAll;
    uint32_t imageBytes = wholeImage;  // fewer bytes than the image holds cuts it off
};

// fmt at 12 (body 20), data at 36 (body 44): the usual two-chunk file.
WaveImage plainWave(uint32_t dataBytes = 8) { return WaveImage().chunk("fmt ", 16).chunk("data", dataBytes); }

std::vector<Case> cases() {
    return {
        // What the files look like.
        {"the resource's layout: fmt, data, smpl",
         WaveImage().chunk("fmt ", 16).chunk("data", 56760).chunk("smpl", 60), {1, 20, 44, 56760}},
        {"data before fmt", WaveImage().chunk("data", 8).chunk("fmt ", 16), {1, 36, 20, 8}},
        {"other chunks passed over", WaveImage().chunk("LIST", 26).chunk("fmt ", 16).chunk("fact", 4).chunk("data", 8),
         {1, 54, 90, 8}},
        {"odd chunk skipped with its pad byte", WaveImage().chunk("fmt ", 16).chunk("LIST", 3).chunk("data", 8),
         {1, 20, 56, 8}},
        {"odd data chunk before fmt: pad byte skipped", WaveImage().chunk("data", 5).chunk("fmt ", 16),
         {1, 34, 20, 5}},
        {"fmt of 14 bytes is enough", WaveImage().chunk("fmt ", 14).chunk("data", 8), {1, 20, 42, 8}},
        {"chunks after both are not read", plainWave().header("JUNK", 0xFFFFFFFF).header("fmt ", 2), {1, 20, 44, 8}},

        // The first fmt decides.
        {"first fmt of 12 bytes fails though a valid one follows",
         WaveImage().chunk("fmt ", 12).chunk("fmt ", 16).chunk("data", 8), failed},
        {"fmt of 13 bytes fails after data", WaveImage().chunk("data", 8).chunk("fmt ", 13), failed},
        {"second fmt before data ignored", WaveImage().chunk("fmt ", 16).chunk("fmt ", 12).chunk("data", 8),
         {1, 20, 64, 8}},
        {"short fmt passed over when the format is not asked for", WaveImage().chunk("fmt ", 12).chunk("data", 8),
         {1, none, 40, 8}, askSamples | askCount},

        // Empty data chunks.
        {"empty data before fmt replaced by the next data",
         WaveImage().chunk("data", 0).chunk("fmt ", 16).chunk("data", 8), {1, 28, 52, 8}},
        {"empty data before fmt kept when the count is not asked for",
         WaveImage().chunk("data", 0).chunk("fmt ", 16).chunk("data", 8), {1, 28, 20, 0}, askFormat | askSamples},
        {"empty data after fmt: success with a count of 0",
         WaveImage().chunk("fmt ", 16).chunk("data", 0).chunk("data", 8), {1, 20, 44, 0}},
        {"empty data and no other", WaveImage().chunk("data", 0).chunk("fmt ", 16).chunk("JUNK", 4), failed},

        // Not a wave, or one without both chunks.
        {"not RIFF", plainWave().tags("RIFX", "WAVE"), failed},
        {"not WAVE", plainWave().tags("RIFF", "AVI "), failed},
        {"lower-case tags", plainWave().tags("riff", "wave"), failed},
        {"RIFF size 4: no room for a chunk", plainWave().riffSize(4), failed},
        {"RIFF size 0", plainWave().riffSize(0), failed},
        {"no data", WaveImage().chunk("fmt ", 16).chunk("JUNK", 8), failed},
        {"no fmt", WaveImage().chunk("JUNK", 16).chunk("data", 8), failed},
        {"no chunks", WaveImage(), failed},
        {"look-alike identifiers", WaveImage().chunk("fmt\0", 16).chunk("DATA", 8).chunk("fmt_", 16), failed},

        // Each output is optional.
        {"nothing asked for: nothing to find", plainWave(), failed, 0},
        {"format only", plainWave(), {1, 20, none, 0}, askFormat},
        {"samples only", plainWave(), {1, none, 44, 0}, askSamples},
        {"count only", plainWave(), {1, none, none, 8}, askCount},
        {"format and count", plainWave(), {1, 20, none, 8}, askFormat | askCount},
        {"samples and count", plainWave(), {1, none, 44, 8}, askSamples | askCount},
        {"samples only, data first: fmt not needed", WaveImage().chunk("data", 8).chunk("fmt ", 12), {1, none, 20, 0},
         askSamples},
        {"format only, fmt last", WaveImage().chunk("data", 8).chunk("JUNK", 4).chunk("fmt ", 16), {1, 48, none, 0},
         askFormat},
        {"count only: an empty data ends the parse", WaveImage().chunk("data", 0).chunk("data", 8), {1, none, none, 0},
         askCount},
        {"samples only: an empty data is found", WaveImage().chunk("data", 0).chunk("data", 8), {1, none, 20, 0},
         askSamples},

        // Where the RIFF size ends the walk.
        {"RIFF size ends before data", plainWave().riffSize(28), failed},
        {"RIFF size ends inside the data header: it is read", plainWave().riffSize(29), {1, 20, 44, 8}},
        {"RIFF size smaller than the image", plainWave().chunk("JUNK", 100).riffSize(44), {1, 20, 44, 8}},
        {"RIFF size 0xFFFFFFFF, short image holding both", plainWave().riffSize(0xFFFFFFFF), {1, 20, 44, 8}},
        {"RIFF size 0xFFFFFFFC, which wraps a 32-bit end to 4", plainWave().riffSize(0xFFFFFFFC), {1, 20, 44, 8}},
        {"RIFF size 0xFFFFFFFF, image ends at a chunk boundary without fmt",
         WaveImage().chunk("data", 8).chunk("JUNK", 4).riffSize(0xFFFFFFFF), failed},

        // Cut off by the end of the image (plainWave is 52 bytes).
        {"whole image, data ends at the last byte", plainWave(), {1, 20, 44, 8}, askAll, 52},
        {"shorter than the RIFF header", plainWave(), failed, askAll, 11},
        {"just the RIFF header", plainWave(), failed, askAll, 12},
        {"cut inside the fmt header", plainWave(), failed, askAll, 16},
        {"cut inside the fmt body", plainWave(), failed, askAll, 30},
        {"cut inside the data header", plainWave(), failed, askAll, 40},
        {"cut after the data header", plainWave(), failed, askAll, 44},
        {"cut one byte short of the data's end", plainWave(), failed, askAll, 51},
        {"cut inside a chunk after both", plainWave().chunk("smpl", 60), {1, 20, 44, 8}, askAll, 60},
        {"cut inside the fmt body, format not asked for: data out of reach", plainWave(), failed,
         askSamples | askCount, 30},
        {"data first, cut inside the fmt header", WaveImage().chunk("data", 8).chunk("fmt ", 16), failed, askAll, 30},
        {"empty image", plainWave(), failed, askAll, 0},

        // Sizes that run past the image or would wrap a 32-bit offset.
        {"data size 0xFFFFFFFF", WaveImage().chunk("fmt ", 16).header("data", 0xFFFFFFFF).filler(8), failed},
        {"data size one past the image", WaveImage().chunk("fmt ", 16).header("data", 9).filler(8), failed},
        {"fmt size 0xFFFFFFFF", WaveImage().header("fmt ", 0xFFFFFFFF).filler(16).chunk("data", 8), failed},
        {"fmt body past the image, data first", WaveImage().chunk("data", 8).header("fmt ", 18).filler(16), failed},
        // In 32 bits the next header would land back at 12: the same chunk, for ever.
        {"chunk size 0xFFFFFFF8", WaveImage().header("JUNK", 0xFFFFFFF8).filler(8).riffSize(0xFFFFFFFF), failed},
        // In 32 bits the next header would land at 18, inside its own header.
        {"chunk size 0xFFFFFFFE", WaveImage().header("JUNK", 0xFFFFFFFE).filler(2).chunk("fmt ", 16).chunk("data", 8),
         failed},
        // In 32 bits the next header would land at 20, on the chunks its body hides.
        {"chunk size 0xFFFFFFFF", WaveImage().header("JUNK", 0xFFFFFFFF).chunk("fmt ", 16).chunk("data", 8), failed},
        {"chunk size 0xFFFFFFFF with RIFF size 0xFFFFFFFF",
         WaveImage().header("JUNK", 0xFFFFFFFF).chunk("fmt ", 16).chunk("data", 8).riffSize(0xFFFFFFFF), failed},
        {"chunk size 0xFFFFFFFF after fmt, data hidden in its body",
         WaveImage().chunk("fmt ", 16).header("JUNK", 0xFFFFFFFF).chunk("data", 8).riffSize(0xFFFFFFFF), failed},
    };
}

const void* const sentinelPointer = reinterpret_cast<const void*>(uintptr_t{0xDEADBEEF});
constexpr uint32_t sentinelCount = 0xDEADBEEF;

long offsetIn(const std::vector<uint8_t>& image, const void* pointer) {
    if (!pointer) return none;
    if (pointer == sentinelPointer) return -2;  // never written
    return long(static_cast<const uint8_t*>(pointer) - image.data());
}

TEST(ParseWave, Cases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const uint32_t imageBytes = c.imageBytes == wholeImage ? uint32_t(c.image.size()) : c.imageBytes;
        const void* format = sentinelPointer;
        const void* samples = sentinelPointer;
        uint32_t count = sentinelCount;

        const int result = parseWave(c.image.data(), imageBytes, c.asks & askFormat ? &format : nullptr,
                                     c.asks & askSamples ? &samples : nullptr, c.asks & askCount ? &count : nullptr);

        EXPECT_EQ(result, c.expected.result);
        if (c.asks & askFormat) {
            EXPECT_EQ(offsetIn(c.image, format), c.expected.formatAt) << "format record (-2: never written)";
        }
        if (c.asks & askSamples) {
            EXPECT_EQ(offsetIn(c.image, samples), c.expected.samplesAt) << "sample bytes (-2: never written)";
        }
        if (c.asks & askCount) {
            EXPECT_EQ(count, c.expected.count) << "byte count";
        }
    }
}

TEST(ParseWave, NullImageFails) {
    const void* format = sentinelPointer;
    const void* samples = sentinelPointer;
    uint32_t count = sentinelCount;
    EXPECT_EQ(parseWave(nullptr, 1000, &format, &samples, &count), 0);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace

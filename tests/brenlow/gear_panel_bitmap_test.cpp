// Brenlow.gau's panel, bitmap 255, as the host loads it: its header and
// palette, and its picture rectangle by rectangle (black ground, four framed
// grey lamp windows, the text boxes on the grey).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "gauge_fixture.h"
#include "module_resources.h"

namespace {

constexpr WORD usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr int panelWidth = 130, panelHeight = 86;
// The pixels follow a 40-byte header and 256 palette entries of 4 bytes, so they start at 1064. A
// row holds 130 one-byte pixels, padded to 132 because bitmap rows end on a multiple of 4 bytes.
constexpr size_t paletteOffset = 40, pixelOffset = 40 + 4 * 256, rowBytes = 132;

struct Colour {
    int red, green, blue;
};

std::string hex(Colour c) { return rgbHex(c.red, c.green, c.blue); }

struct Rect {
    // Both ends belong to the rectangle, so a line one pixel wide has left equal to right, and
    // loops over it must use <=.
    int left, top, right, bottom;  // inclusive
};

// A rule that every pixel of a rectangle must meet, with its words for failures.
struct ColourRule {
    // This text appears only in failure messages; it does not drive the check, so a changed range
    // in the predicate needs the same change here.
    const char* expected;
    bool (*holds)(Colour);
};

bool isBlack(Colour c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool isFillGrey(Colour c) { return c.red == 0x51 && c.green == 0x51 && c.blue == 0x51; }
// The frame shades, #181820 down to #080810: grey with a blue tint of 8.
bool isDarkBlueGrey(Colour c) {
    // Blue is tied to red, so one range on red bounds all three channels: #101018 passes, while
    // the neutral #101010 does not.
    return c.red == c.green && c.blue == c.red + 8 && c.red >= 0x08 && c.red <= 0x18;
}
bool isLeftLine(Colour c) { return c.red == 0x60 && c.green == 0x60 && c.blue == 0x68; }
bool isLeftLineFoot(Colour c) {
    return c.red == c.green && c.blue == c.red + 8 && c.red >= 0x68 && c.red <= 0x70;
}
// Green must equal red, so the green values of the two limits are not consulted. The last
// condition refuses a yellowish tint: #515148 lies inside both ranges of the top line but has less
// blue than red.
bool within(Colour c, Colour low, Colour high) {
    return c.red == c.green && c.red >= low.red && c.red <= high.red && c.blue >= low.blue && c.blue <= high.blue &&
           c.blue >= c.red;
}
bool isTopLine(Colour c) { return within(c, {0x40, 0x40, 0x48}, {0x51, 0x51, 0x51}); }
bool isLeftWindowTopLine(Colour c) { return within(c, {0x40, 0x40, 0x48}, {0x58, 0x58, 0x58}); }

const ColourRule ground = {"black #000000", isBlack};
const ColourRule fillGrey = {"the fill grey #515151", isFillGrey};
const ColourRule dark = {"dark blue-grey, #080810 to #181820", isDarkBlueGrey};
const ColourRule leftLine = {"#606068", isLeftLine};
const ColourRule leftLineFoot = {"#686870 to #707078", isLeftLineFoot};
const ColourRule topLine = {"a grey from #404048 to #515151", isTopLine};
const ColourRule leftWindowTopLine = {"a grey from #404048 to #585858", isLeftWindowTopLine};

struct LampWindow {
    const char* name;
    // The parts meet without gaps: the frame is the one-pixel outline, the left line is the first
    // column inside it, the top line starts one column further right, and the fill takes the rest.
    // For NOSE that is x 43, 44 and 45 from the left edge.
    Rect frame, leftLine, topLine, fill;
    const ColourRule* topLineRule;
};

// The order is that of the text elements, since TextBoxesLieOnTheFill uses one index for both.
// Neighbouring frames touch: LEFT ends at x 42 and CENT starts at 43.
const LampWindow windows[] = {
    {"NOSE", {43, 1, 85, 42}, {44, 2, 44, 41}, {45, 2, 84, 2}, {45, 3, 84, 41}, &topLine},
    {"LEFT", {1, 43, 42, 84}, {2, 44, 2, 83}, {3, 44, 41, 44}, {3, 45, 41, 83}, &leftWindowTopLine},
    {"CENT", {43, 43, 85, 84}, {44, 44, 44, 83}, {45, 44, 84, 44}, {45, 45, 84, 83}, &topLine},
    {"RIGHT", {86, 43, 128, 84}, {87, 44, 87, 83}, {88, 44, 127, 44}, {88, 45, 127, 83}, &topLine},
};

class GearPanelBitmap : public GaugeTest {
protected:
    GearPanelBitmap() : GaugeTest("Brenlow") {}

    void SetUp() override {
        GaugeTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // test the code would go on to read a resource from a module that may not be loaded.
        if (HasFatalFailure()) return;
        dib = resourceBytes(module.module, RT_BITMAP, MAKEINTRESOURCEA(255), usEnglish);
        // The exact size, 1064 + 132 * 86 = 12416 bytes, is a precondition of paletteColour and
        // pixel, which index the bytes unchecked. A failure here keeps the test body from running.
        ASSERT_EQ(dib.size(), pixelOffset + rowBytes * panelHeight)
            << "bitmap 255 under language 0x0409: info header, 256 colours, 86 rows of 132 bytes";
    }

    Colour paletteColour(int index) const {
        // Entry 7, for example, starts at 40 + 28 = 68, with blue at 68, green at 69 and red at
        // 70.
        const size_t at = paletteOffset + 4 * static_cast<size_t>(index);  // blue, green, red, 0
        return {dib[at + 2], dib[at + 1], dib[at]};
    }
    // y counts down from the top row; the rows are stored bottom-up.
    Colour pixel(int x, int y) const {
        // For y = 0 this reads stored row 85, which starts at 1064 + 85 * 132 = 12284. The step is
        // rowBytes, not panelWidth, because of the padding.
        return paletteColour(dib[pixelOffset + static_cast<size_t>(panelHeight - 1 - y) * rowBytes + x]);
    }

    // Checks every pixel of `area`; reports the first stray pixel and how many there are.
    void expectArea(const std::string& what, Rect area, const ColourRule& rule) {
        int stray = 0;
        std::string first;
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x) {
                // Marked before the colour is judged, so a stray pixel still counts as covered and
                // is reported once, as a wrong colour.
                covered[static_cast<size_t>(y) * panelWidth + x] = true;
                const Colour found = pixel(x, y);
                if (rule.holds(found)) continue;
                // The count is zero only at the first stray pixel, so later ones raise it without
                // replacing the text.
                if (!stray++)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(found);
            }
        if (stray)
            ADD_FAILURE() << what << " (x " << area.left << "-" << area.right << ", y " << area.top << "-"
                          << area.bottom << ") should be " << rule.expected << "; " << stray
                          << " pixels are not, the first " << first;
    }

    std::vector<uint8_t> dib;
    // One flag per visible pixel, indexed by y * 130 + x without row padding. GoogleTest builds a
    // new fixture for each test, so coverage starts empty.
    std::vector<bool> covered = std::vector<bool>(panelWidth * panelHeight, false);
};

TEST_F(GearPanelBitmap, HeaderAndPalette) {
    const struct {
        const char* field;
        // The byte count selects the reader below: planes and bits per pixel are 16-bit fields,
        // the others 32-bit.
        size_t offset, bytes;
        uint32_t value;
    } header[] = {
        {"header size", 0, 4, 40},
        {"width", 4, 4, 130},
        {"height (positive: rows bottom-up)", 8, 4, 86},
        {"planes", 12, 2, 1},
        {"bits per pixel", 14, 2, 8},
        {"compression (none)", 16, 4, 0},
        {"image size", 20, 4, 11352},
        {"x pixels per metre", 24, 4, 11811},
        {"y pixels per metre", 28, 4, 11811},
        {"colours used", 32, 4, 256},
        {"colours important", 36, 4, 256},
    };
    for (const auto& field : header)
        EXPECT_EQ(field.bytes == 4 ? littleEndian32(dib, field.offset) : littleEndian16(dib, field.offset),
                  field.value)
            << field.field;

    EXPECT_EQ(hex(paletteColour(0)), "#000000") << "palette index 0";
    EXPECT_EQ(hex(paletteColour(7)), "#515151") << "palette index 7";
    // The last one read, for entry 255, is byte 1063, just before the first pixel.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(dib[paletteOffset + 4 * i + 3], 0) << "reserved byte of palette entry " << i;
}

TEST_F(GearPanelBitmap, PictureIsFourFramedGreyWindowsOnBlack) {
    const struct {
        const char* what;
        // These rectangles overlap at the corners, which does no harm because coverage is a flag
        // and not a count.
        Rect area;
    } groundAreas[] = {
        {"top row", {0, 0, 129, 0}},
        {"bottom row", {0, 85, 129, 85}},
        {"left column", {0, 0, 0, 85}},
        {"right column", {129, 0, 129, 85}},
        {"ground left of NOSE", {0, 0, 42, 42}},
        {"ground right of NOSE", {86, 0, 129, 42}},
    };
    for (const auto& g : groundAreas) expectArea(g.what, g.area, ground);

    for (const LampWindow& w : windows) {
        const std::string name = w.name;
        const Rect f = w.frame;
        expectArea(name + " frame, top side", {f.left, f.top, f.right, f.top}, dark);
        expectArea(name + " frame, bottom side", {f.left, f.bottom, f.right, f.bottom}, dark);
        expectArea(name + " frame, left side", {f.left, f.top, f.left, f.bottom}, dark);
        expectArea(name + " frame, right side", {f.right, f.top, f.right, f.bottom}, dark);
        const Rect line = w.leftLine;
        // The lowest pixel is left out here because it has a lighter shade and a rule of its own:
        // for NOSE, y 2 to 40 are checked here and y 41 next.
        expectArea(name + " inner left line", {line.left, line.top, line.right, line.bottom - 1}, leftLine);
        expectArea(name + " inner left line, lowest pixel", {line.left, line.bottom, line.right, line.bottom},
                   leftLineFoot);
        expectArea(name + " inner top line", w.topLine, *w.topLineRule);
        expectArea(name + " fill", w.fill, fillGrey);
    }

    const struct {
        const char* what;
        Rect area;
    } partings[] = {
        {"column 42 between LEFT and CENT", {42, 43, 42, 84}},
        {"column 43 between LEFT and CENT", {43, 43, 43, 84}},
        {"column 85 between CENT and RIGHT", {85, 43, 85, 84}},
        {"column 86 between CENT and RIGHT", {86, 43, 86, 84}},
        {"row 42 between NOSE and CENT", {43, 42, 85, 42}},
        {"row 43 between NOSE and CENT", {43, 43, 85, 43}},
    };
    // These pixels were already checked as frame sides; the second look names the pair of windows
    // when black ground shows between them.
    for (const auto& p : partings) expectArea(p.what, p.area, dark);

    int unchecked = 0;
    // This must follow every expectArea call above, since any pixel they did not visit adds one.
    for (bool seen : covered) unchecked += !seen;
    EXPECT_EQ(unchecked, 0) << "the rectangles above should cover the whole picture";
}

// The host draws each label on the grey of its window: the text boxes the
// records give must lie on the fill, so the text background matches it.
TEST_F(GearPanelBitmap, TextBoxesLieOnTheFill) {
    const struct {
        const char* label;
        Rect box;
    } boxes[] = {
        {"NOSE", {49, 16, 82, 27}},
        {"LEFT", {7, 56, 39, 67}},
        {"CENT", {49, 56, 82, 67}},
        {"RIGHT", {88, 56, 125, 67}},
    };
    for (int i = 0; i < 4; ++i) {
        const TextElement& element = *textElement(i);
        // The record gives a position and a size, so one is subtracted to get the inclusive edge:
        // NOSE at x 49 with a width of 34 ends at 82.
        const Rect box = {element.common.x, element.common.y, element.common.x + element.width - 1,
                          element.common.y + element.height - 1};
        const Rect& expected = boxes[i].box;
        const Rect& fill = windows[i].fill;
        EXPECT_TRUE(box.left == expected.left && box.top == expected.top && box.right == expected.right &&
                    box.bottom == expected.bottom)
            << boxes[i].label << " text box is x " << box.left << "-" << box.right << ", y " << box.top << "-"
            << box.bottom << "; expected x " << expected.left << "-" << expected.right << ", y " << expected.top
            << "-" << expected.bottom;
        // Touching the edge is allowed: the RIGHT box starts at x 88, the first column of its
        // fill.
        const bool onFill =
            box.left >= fill.left && box.right <= fill.right && box.top >= fill.top && box.bottom <= fill.bottom;
        EXPECT_TRUE(onFill) << boxes[i].label << " text box leaves the " << windows[i].name << " window's fill";
        // Only a box inside the fill is read, because pixel does not check coordinates and a
        // misplaced box could index outside the bitmap.
        if (onFill) expectArea(std::string(boxes[i].label) + " text box", box, fillGrey);
    }
}

}  // namespace

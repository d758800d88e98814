// panelhost preview draws a gauge as the host does: the module's own bitmap
// wherever no text is, a dark (hidden) light as nothing but its lamp window's
// fill, and each shown text in its own colour inside its own box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_files.h"
#include "tool_run.h"

namespace {

// Both edges belong to the box, so the NOSE text box, 49 to 82 by 16 to 27, is 34 pixels wide and
// 12 high.
struct Box {
    int left, top, right, bottom;  // inclusive
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr Rgb black{0, 0, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb lampFill{0x51, 0x51, 0x51};
// Components of a loaded pixel run from 0 to 255, so this marker can't equal a real colour and
// comparing with it asks just whether the light is dark.
constexpr Rgb noColour{-1, -1, -1};  // a dark light

// Brenlow's four lights: the text box and the lamp window's fill around it.
struct Light {
    const char* label;
    Box text;
    Box fill;
};
// The order must match LightCase::expected, because the test pairs the two by index. Each text box
// lies inside its fill, and no two text boxes overlap.
const Light lights[] = {
    {"NOSE", {49, 16, 82, 27}, {45, 3, 84, 41}},
    {"LEFT", {7, 56, 39, 67}, {3, 45, 41, 83}},
    {"CENT", {49, 56, 82, 67}, {45, 45, 84, 83}},
    {"RIGHT", {88, 56, 125, 67}, {88, 45, 127, 83}},
};

// Enough pixels for a few letters of a small font; fewer means no text was drawn.
constexpr int leastTextPixels = 20;

// A failed run or an unreadable PNG is reported but does not stop the caller, which may get an
// empty Image back. Image::at checks no bounds, so the tests assert sizes before they read fixed
// positions.
Image preview(const std::vector<std::string>& arguments, const std::string& name) {
    const std::string out = toolPaths().scratch + "/" + name + ".png";
    std::vector<std::string> command = {"preview"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--out", out});
    const ToolRun run = runPanelhost(command);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Image image;
    std::string error;
    EXPECT_TRUE(loadPng(out, &image, &error)) << error;
    return image;
}

struct LightCase {
    const char* name;
    std::vector<std::string> settings;  // --set values
    Rgb expected[4];                    // NOSE, LEFT, CENT, RIGHT; noColour for dark
};

// The second and third cases both have some travel on 332 to 334 but differ in 331, which changes
// what is lit. Green does not need the full 16383: the second case expects two green lights with
// no setting above 16000.
const LightCase lightCases[] = {
    {"all dark: handle up, legs up", {"331=0"}, {noColour, noColour, noColour, noColour}},
    {"in transit and green with the handle down",
     {"331=2", "332=9000", "333=15600", "334=16000"},
     {red, green, red, green}},
    {"handle up: centre red, the others dark",
     {"331=0", "332=3000", "333=500", "334=800"},
     {noColour, noColour, red, noColour}},
    {"all green", {"331=2", "332=16383", "333=16383", "334=16383"}, {green, green, green, green}},
};

// Checks each frame twice. The first pass compares it with the module's bitmap wherever no text is
// expected, and the second counts colours inside each lamp window, which also proves that the text
// was drawn.
TEST(PreviewPicture, BrenlowLightsAreDrawnOnTheModulesBitmapByTheseRules) {
    Image bitmap;
    std::string error;
    ASSERT_TRUE(loadModuleBitmap(toolPaths().brenlow, 255, &bitmap, &error)) << error;
    int caseNumber = 0;
    for (const LightCase& lightCase : lightCases) {
        SCOPED_TRACE(lightCase.name);
        std::vector<std::string> arguments = {toolPaths().brenlow, "--passes", "2"};
        for (const std::string& setting : lightCase.settings) arguments.insert(arguments.end(), {"--set", setting});
        // The running number gives each case its own PNG, so the pictures of all four remain to be
        // looked at after a failure.
        const Image frame = preview(arguments, "brenlow-case" + std::to_string(++caseNumber));
        ASSERT_EQ(frame.width, 130);
        ASSERT_EQ(frame.height, 86);

        int wrongOutside = 0;
        std::string firstWrong;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // Stays -1 outside the four text boxes. Since the boxes don't overlap, at most one
                // light can match.
                int inLight = -1;
                for (int i = 0; i < 4; ++i)
                    if (lights[i].text.holds(x, y)) inLight = i;
                // A dark light's text box is held to the bitmap like the rest of the frame, so a
                // stray background rectangle would be caught.
                const bool drawnOver = inLight >= 0 && !(lightCase.expected[inLight] == noColour);
                // The count goes up last in the condition, so it counts wrong pixels alone, and
                // the text is built just for the first of them.
                if (!drawnOver && !(frame.at(x, y) == bitmap.at(x, y)) && wrongOutside++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + " is " + hex(frame.at(x, y)) +
                                 ", the bitmap has " + hex(bitmap.at(x, y));
            }
        }
        EXPECT_EQ(wrongOutside, 0) << "pixels not drawn over by text must be the bitmap's; first: " << firstWrong;

        for (int i = 0; i < 4; ++i) {
            const Light& light = lights[i];
            SCOPED_TRACE(light.label);
            int fillWrong = 0, textPixels = 0, otherPixels = 0;
            for (int y = light.fill.top; y <= light.fill.bottom; ++y)
                for (int x = light.fill.left; x <= light.fill.right; ++x) {
                    const Rgb pixel = frame.at(x, y);
                    // For a dark light the whole window takes this branch, leaving textPixels at
                    // 0, which is why the text checks below are skipped for it.
                    if (!light.text.holds(x, y) || lightCase.expected[i] == noColour) {
                        if (!(pixel == lampFill)) ++fillWrong;
                    } else if (pixel == lightCase.expected[i]) {
                        ++textPixels;
                    } else if (!(pixel == lampFill)) {
                        ++otherPixels;  // neither the text's colour nor its background, the lamp grey
                    }
                }
            EXPECT_EQ(fillWrong, 0) << "the lamp window outside the text (all of it when dark) is " << hex(lampFill);
            if (!(lightCase.expected[i] == noColour)) {
                EXPECT_GE(textPixels, leastTextPixels) << "the label in " << hex(lightCase.expected[i]);
                EXPECT_EQ(otherPixels, 0) << "text pixels are unsmoothed: only the text colour and its background";
            }
        }
    }
}

TEST(PreviewPicture, QuilletReadoutIsGreenInItsBoxOnTheBitmapAtOneOne) {
    Image bitmap;
    std::string error;
    ASSERT_TRUE(loadModuleBitmap(toolPaths().quillet, 4096, &bitmap, &error)) << error;
    const Image frame = preview({toolPaths().quillet, "--set", "318=-16384", "--passes", "2"}, "quillet");
    // The background sits at 1,1; the readout's box at 2,2 from the bitmap's corner.
    ASSERT_EQ(frame.width, 101);
    ASSERT_EQ(frame.height, 31);
    // The corner is 1,1 plus 2,2. The box reaches to 102,32, past the frame's last pixel at
    // 100,30, so the readout is cut off there and the loop visits just the part inside.
    const Box textBox{3, 3, 102, 32};
    const Rgb warmGrey{148, 139, 131};
    int wrong = 0, textPixels = 0;
    std::string firstWrong;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const Rgb pixel = frame.at(x, y);
            const bool onBitmap = x >= 1 && y >= 1;
            // Shifted back by the background's offset: frame pixel 10,5 is held against bitmap
            // pixel 9,4. Row 0 and column 0 have no bitmap under them and must be black, and
            // testing onBitmap first avoids a negative index.
            const Rgb under = onBitmap ? bitmap.at(x - 1, y - 1) : black;
            bool allowed = pixel == under;
            if (textBox.holds(x, y)) {
                if (pixel == green) ++textPixels;
                allowed = allowed || pixel == green || pixel == black;  // the text and its black background
            }
            if (!allowed && wrong++ == 0)
                firstWrong = std::to_string(x) + "," + std::to_string(y) + " is " + hex(pixel);
        }
    EXPECT_EQ(bitmap.at(50, 15), warmGrey);
    EXPECT_EQ(frame.at(1, 1), warmGrey) << "the bitmap's corner, left of and above the text box";
    EXPECT_EQ(frame.at(0, 0), black) << "nothing lies at 0,0";
    EXPECT_EQ(wrong, 0) << "off the text box only the bitmap (or black beside it); in the box only green on black; "
                        << "first: " << firstWrong;
    // Three characters are expected, so three times the least count for one label.
    EXPECT_GE(textPixels, 3 * leastTextPixels) << "\"-82\" in green";
}

TEST(PreviewPicture, PanelPlacesEachGaugeAsItsOwnPreviewDrawsIt) {
    const std::string settings[] = {"331=2", "332=9000", "333=15600", "334=16000", "318=8192"};
    std::vector<std::string> common = {"--passes", "2", "--modules", folderOf(toolPaths().brenlow)};
    for (const std::string& setting : settings) common.insert(common.end(), {"--set", setting});
    // Puts the target first and the same options after it, so the three runs differ in nothing but
    // what they draw. The settings cover both gauges.
    auto withTarget = [&](const std::string& target) {
        std::vector<std::string> arguments = {target};
        arguments.insert(arguments.end(), common.begin(), common.end());
        return arguments;
    };
    const Image panel = preview(withTarget(toolPaths().scenarios + "/two_gauges.cfg"), "panel");
    const Image brenlow = preview(withTarget(toolPaths().brenlow), "panel-brenlow");
    const Image quillet = preview(withTarget(toolPaths().quillet), "panel-quillet");
    // two_gauges.cfg: Brenlow at 5, 7 and Quillet (gauge Tavrin) at 150, 40.
    ASSERT_EQ(panel.width, 150 + 101);
    // The size comes from the gauge reaching furthest each way: Quillet to 150 + 101 = 251 across,
    // Brenlow to 7 + 86 = 93 down, where Quillet ends at 40 + 31 = 71.
    ASSERT_EQ(panel.height, 7 + 86);
    struct Placed {
        const Image* gauge;
        int x, y;
    } placed[] = {{&brenlow, 5, 7}, {&quillet, 150, 40}};
    // Brenlow's last column is 5 + 129 = 134 and Quillet starts at 150, so neither covers the
    // other and a whole-gauge comparison is fair.
    for (const Placed& p : placed) {
        int wrong = 0;
        for (int y = 0; y < p.gauge->height; ++y)
            for (int x = 0; x < p.gauge->width; ++x)
                if (!(panel.at(p.x + x, p.y + y) == p.gauge->at(x, y))) ++wrong;
        EXPECT_EQ(wrong, 0) << "the gauge at " << p.x << "," << p.y << " differs from its own preview";
    }
    EXPECT_EQ(panel.at(0, 0), black);
    // Column 140 lies in the gap between 134 and 150, and row 5 is above both gauges.
    EXPECT_EQ(panel.at(140, 5), black) << "between and around the gauges the panel is black";
}

TEST(PreviewPicture, ScaleEnlargesEveryPixelToASquare) {
    const Image one = preview({toolPaths().quillet, "--set", "318=100"}, "scale1");
    const Image three = preview({toolPaths().quillet, "--set", "318=100", "--scale", "3"}, "scale3");
    ASSERT_EQ(three.width, 3 * one.width);
    ASSERT_EQ(three.height, 3 * one.height);
    // Integer division maps columns 0, 1 and 2 of the enlarged frame to column 0 of the plain one,
    // 3 to 5 to column 1, and so on. An exact match also rules out any smoothing between pixels.
    int wrong = 0;
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x)
            if (!(three.at(x, y) == one.at(x / 3, y / 3))) ++wrong;
    EXPECT_EQ(wrong, 0);
}

}  // namespace

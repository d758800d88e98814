// The four gear lights of Brenlow.gau, driven through the host's variables as
// the simulator would: leg values reach the callbacks as their first source,
// the gear handle through the module's own variable, refreshed a pass late.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gauge_fixture.h"

namespace {

constexpr uint32_t red = 0x000000FF;
constexpr uint32_t green = 0x0000FF00;
constexpr uint32_t hidden = 0x40000000;
constexpr uint32_t gearHandleId = 331;
constexpr uint32_t legVariable[] = {332, 333, 333, 334};
const char* const labels[] = {"NOSE", "LEFT", "CENT", "RIGHT"};
enum { nose, left, cent, right };


class GearLights : public GaugeTest {
protected:
    GearLights() : GaugeTest("Brenlow") {}

    void SetUp() override {
        GaugeTest::SetUp();
        start();
    }

    // Sets the handle and all legs, and runs the pass that refreshes the handle.
    void setHandleAndLegs(double handle, double legs) {
        host.setVariable(gearHandleId, handle);
        for (uint32_t id : legVariable) host.setVariable(id, legs);
        update();
    }

    const CallbackRun& lastRunOf(int light) const {
        const CallbackRun* found = nullptr;
        for (const CallbackRun& run : host.callbackRuns())
            if (run.element == textElement(light)) found = &run;
        return *found;
    }

    void expectLight(int light, const char* text, uint32_t colour, bool isHidden) {
        SCOPED_TRACE(labels[light]);
        const TextElement& element = *textElement(light);
        EXPECT_EQ(this->text(light), text);
        EXPECT_EQ(element.foregroundColour, colour) << std::hex << "colour 0x" << element.foregroundColour;
        EXPECT_EQ(element.common.flags, isHidden ? 0x40000006u : 0x6u) << std::hex << "flags 0x" << element.common.flags;
    }
};

struct LightCase {
    int light;
    double leg;
    double handle;
    uint32_t colourBefore;
    const char* text;
    uint32_t colour;
    bool hidden;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double justAboveOne = std::nextafter(1.0, 2.0);
const double justBelowOne = std::nextafter(1.0, 0.0);

const LightCase lightCases[] = {
    // The green thresholds: strict for NOSE, inclusive for the others.
    {nose, 12000.0, 2.0, red, "NOSE", red, false},
    {nose, std::nextafter(12000.0, 13000.0), 2.0, red, "NOSE", green, false},
    {left, 15500.0, 2.0, red, "LEFT", green, false},
    {left, std::nextafter(15500.0, 0.0), 2.0, green, "LEFT", red, false},
    {cent, 16300.0, 2.0, red, "CENT", green, false},
    {cent, 16000.0, 2.0, green, "CENT", red, false},  // LEFT is green at the same value
    {right, 15800.0, 2.0, red, "RIGHT", green, false},
    {right, std::nextafter(15800.0, 0.0), 2.0, green, "RIGHT", red, false},
    // At 1.0 or below a light keeps its colour; just above, it turns red.
    {nose, 1.0, 2.0, red, "NOSE", red, false},
    {left, 1.0, 2.0, green, "LEFT", green, false},
    {right, justAboveOne, 2.0, green, "RIGHT", red, false},
    // The handle at exactly 1.0: never green, never dark.
    {nose, 20000.0, 1.0, red, "NOSE", red, false},
    {left, 0.0, 1.0, green, "LEFT", green, false},
    {cent, 0.0, 1.0, red, "CENT", red, false},
    // The handle up: dark below the dark threshold, the label at it.
    {nose, 6000.0, 0.0, green, "NOSE", red, false},
    {nose, 5999.0, 0.0, green, "", red, true},  // hidden, and its colour field still turns red
    {left, 1000.0, 0.0, green, "LEFT", red, false},
    {left, 500.0, 0.0, green, "", red, true},
    {cent, 500.0, 0.0, green, "CENT", red, false},  // LEFT is dark at the same value
    {cent, 1.0, 0.0, green, "CENT", green, false},
    {cent, justBelowOne, 0.0, green, "", green, true},
    {right, 1000.0, justBelowOne, green, "RIGHT", red, false},
    {right, 999.0, justBelowOne, red, "", red, true},
    {right, 20000.0, 0.0, green, "RIGHT", red, false},  // never green with the handle up
    // Not a number passes no test: the label shows in its former colour.
    {nose, nan, 2.0, red, "NOSE", red, false},
    {cent, nan, 0.0, green, "CENT", green, false},
    {left, 20000.0, nan, green, "LEFT", red, false},
    {right, 0.0, nan, red, "RIGHT", red, false},
};

TEST_F(GearLights, TheLightRule) {
    for (const LightCase& c : lightCases) {
        SCOPED_TRACE(testing::Message() << labels[c.light] << " leg " << c.leg << " handle " << c.handle);
        setHandleAndLegs(c.handle, c.leg);
        textElement(c.light)->foregroundColour = c.colourBefore;
        host.clearRecords();
        update();
        expectLight(c.light, c.text, c.colour, c.hidden);
        const CallbackRun& run = lastRunOf(c.light);
        EXPECT_TRUE(sameBits(run.result, c.leg)) << "the callback returns its argument unchanged";
        EXPECT_TRUE(sameBits(run.argument, c.leg));
    }
}

TEST_F(GearLights, OnlyTheHiddenBitChanges) {
    for (uint32_t before : {0x6u, 0x40000006u, 0xBFFFFFFFu, 0xFFFFFFFFu, 0x0u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "flags before 0x" << before);
        setHandleAndLegs(0.0, 0.0);  // dark
        textElement(nose)->common.flags = before;
        update();
        EXPECT_EQ(textElement(nose)->common.flags, before | hidden);
        setHandleAndLegs(2.0, 0.0);  // the pass that refreshes the handle still sees it up
        textElement(nose)->common.flags = before;
        update();
        EXPECT_EQ(textElement(nose)->common.flags, before & ~hidden);
    }
}

TEST_F(GearLights, StartUpWithTheHandleUpThenDown) {
    setHandleAndLegs(0.0, 0.0);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, "", green, true);

    setHandleAndLegs(2.0, 0.0);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, labels[light], green, false);

    setHandleAndLegs(2.0, 500.0);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, labels[light], red, false);
}

TEST_F(GearLights, ARetractionLeavesTheColourRed) {
    setHandleAndLegs(2.0, 20000.0);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, labels[light], green, false);
    for (double leg : {16000.0, 8000.0, 2000.0, 0.0}) setHandleAndLegs(0.0, leg);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, "", red, true);

    setHandleAndLegs(2.0, 0.0);
    update();
    for (int light : {nose, left, cent, right}) expectLight(light, labels[light], red, false);
}

// A host may give an element another buffer between passes: each label goes
// into the buffer the element names at that call, never into one it named before.
TEST_F(GearLights, EachLabelGoesIntoTheBufferTheElementNamesNow) {
    const struct {
        double handle, legs;
        const char* texts[4];
    } passes[] = {
        {2.0, 20000.0, {"NOSE", "LEFT", "CENT", "RIGHT"}},
        {0.0, 0.0, {"", "", "", ""}},
        {0.0, 2000.0, {"", "LEFT", "CENT", "RIGHT"}},
        {2.0, 5000.0, {"NOSE", "LEFT", "CENT", "RIGHT"}},
    };
    // Filled to the maximum length with `c`, as a buffer the callback has not written.
    auto fill = [](char* buffer, uint32_t maximumLength, char c) {
        std::memset(buffer, c, maximumLength);
        buffer[maximumLength] = '\0';
    };
    // Like the host's: the maximum length and the zero, then its guard bytes.
    std::vector<std::vector<char>> buffers;
    for (const auto& pass : passes) {
        SCOPED_TRACE(testing::Message() << "handle " << pass.handle << ", legs " << pass.legs);
        setHandleAndLegs(pass.handle, pass.legs);
        const char* before[4];
        for (int light : {nose, left, cent, right}) {
            TextElement& element = *textElement(light);
            fill(element.textBuffer, element.maximumTextLength, '~');
            before[light] = element.textBuffer;
            buffers.emplace_back(element.maximumTextLength + 1 + StandInHost::guardBytes,
                                 static_cast<char>(StandInHost::guardByte));
            fill(buffers.back().data(), element.maximumTextLength, '#');
            element.textBuffer = buffers.back().data();
        }
        update();
        for (int light : {nose, left, cent, right}) {
            SCOPED_TRACE(labels[light]);
            EXPECT_EQ(text(light), pass.texts[light]) << "in the buffer the element names now";
            EXPECT_EQ(std::string(before[light]), std::string(textElement(light)->maximumTextLength, '~'))
                << "in the buffer it named before";
        }
    }
}

TEST_F(GearLights, CallbacksSeeTheHandleOfThePreviousPass) {
    setHandleAndLegs(2.0, 20000.0);
    update();
    expectLight(nose, "NOSE", green, false);
    host.setVariable(gearHandleId, 0.0);
    host.setVariable(332, 0.0);
    update();  // still the handle down: no dark yet
    expectLight(nose, "NOSE", green, false);
    update();
    expectLight(nose, "", green, true);
}

}  // namespace

// The trim readout: what Quillet.gau shows and returns for a trim position,
// read through the host's variable services as a simulator would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

#include "gauge_fixture.h"

namespace {

constexpr uint32_t trimVariableId = 318;
constexpr uint16_t x87Default = 0x037F;                // 64-bit precision, round to nearest, all masked
constexpr uint16_t x87Direct3DRoundingDown = 0x047F;   // 24-bit precision, round down

struct Reading {
    double trim;
    double r;  // what the callback returns
    const char* text;
};

// The worked values, bit for bit.
const Reading workedValues[] = {
    {-16384, -82.0, "-82"},
    {-16383, -81.995, "-81"},
    {-384, -2.0, " -2"},
    {-383, -1.9950000000000045, " -1"},
    {-184, -1.0, " -1"},
    {-183, -0.9950000000000045, "  0"},
    {0, -0.0799999999999983, "  0"},
    {16, 0.0, "  0"},
    {215, 0.9950000000000045, "  0"},
    {216, 1.0, "  1"},
    {415, 1.9950000000000045, "  1"},
    {16216, 81.0, " 81"},
    {16383, 81.83500000000001, " 81"},
};

// Trims off the worked values' path.
const Reading unusualValues[] = {
    // Truncated toward zero before the conversion.
    {215.7, 0.9950000000000045, "  0"},
    {-183.5, -0.9950000000000045, "  0"},
    {-184.0, -1.0, " -1"},
    {-184.9, -1.0, " -1"},
    // Whole values outside 32 bits wrap modulo 2^32.
    {4294967296.0 + 216, 1.0, "  1"},
    {-4294967296.0 + 216, 1.0, "  1"},
    {4503599627370497.0, -0.07500000000000284, "  0"},       // 2^52 + 1: n is 1
    {-4503599627370712.0, -1.1599999999999966, " -1"},       // -(2^52 + 216): n is -216
    {9007199254741424.0, 2.0799999999999983, "  2"},         // 2^53 + 432: n is 432
    {4611686018427393024.0, 25.519999999999996, " 25"},      // 2^62 + 5120: n is 5120
    {-4611686018427393024.0, -25.68, "-25"},                 // n is -5120
    // Not a number, infinite, or past 64 bits: n is 0.
    {std::numeric_limits<double>::quiet_NaN(), -0.0799999999999983, "  0"},
    {-std::numeric_limits<double>::quiet_NaN(), -0.0799999999999983, "  0"},
    {std::numeric_limits<double>::infinity(), -0.0799999999999983, "  0"},
    {-std::numeric_limits<double>::infinity(), -0.0799999999999983, "  0"},
    {9223372036854775808.0, -0.0799999999999983, "  0"},
    {1e300, -0.0799999999999983, "  0"},
    {-9223372036854775808.0, -0.0799999999999983, "  0"},  // fits 64 bits; its low 32 bits are 0
    {-0.0, -0.0799999999999983, "  0"},
    {std::numeric_limits<double>::denorm_min(), -0.0799999999999983, "  0"},
    // The ends of the three-character range.
    {-19983, -99.995, "-99"},
    {200015, 999.9950000000001, "999"},
};

class TrimReadout : public GaugeTest {
protected:
    TrimReadout() : GaugeTest("Tavrin") {}

    void SetUp() override {
        GaugeTest::SetUp();
        start();
    }

    // Two passes: the first refreshes the variable, the second shows it.
    CallbackRun show(double trim) {
        host.setVariable(trimVariableId, trim);
        update(2);
        return host.callbackRuns().back();
    }

    void expectReading(const Reading& reading) {
        SCOPED_TRACE(testing::Message() << "trim " << std::hexfloat << reading.trim << std::defaultfloat << " ("
                                        << reading.trim << ")");
        const CallbackRun run = show(reading.trim);
        EXPECT_EQ(run.text, reading.text);
        EXPECT_TRUE(sameBits(run.result, reading.r))
            << "returned " << std::hexfloat << run.result << ", expected " << reading.r;
    }
};

TEST_F(TrimReadout, WorkedValues) {
    for (const Reading& reading : workedValues) expectReading(reading);
}

TEST_F(TrimReadout, UnusualTrimValues) {
    for (const Reading& reading : unusualValues) expectReading(reading);
}

// Numbers that need a fourth character would overrun the host's buffer of
// four bytes; the readout says "---" and the callback still returns r.
TEST_F(TrimReadout, NumbersTooLongForTheReadoutShowDashes) {
    const struct {
        double trim;
        double r;
    } readings[] = {
        {-19984, -100.0},
        {200016, 1000.0},
        // (n + 16384) / 200 - 82 exactly, each the nearest double to it.
        {2147483647, 10737418.155},
        {-2147483648.0, -10737418.32},
        {2147483648.0, -10737418.32},  // wraps to the most negative n
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(testing::Message() << "trim " << reading.trim);
        const CallbackRun run = show(reading.trim);
        EXPECT_EQ(run.text, "---");
        EXPECT_TRUE(sameBits(run.result, reading.r)) << "returned " << run.result << ", expected " << reading.r;
    }
}

// The callback reads trimVariable, not its argument; before any variable was
// stored the value is the load state's 0.0.
TEST_F(TrimReadout, IgnoresItsArgumentAndShowsTheStoredTrim) {
    for (double argument : {0.0, 216.0, -16384.0}) {
        EXPECT_TRUE(sameBits(textElement(0)->callback(argument), -0.0799999999999983));
        EXPECT_EQ(text(0), "  0");
    }
}

// A host that uses Direct3D commonly leaves the x87 at 24-bit precision; the
// readout must still do double arithmetic and hand the control word back.
TEST_F(TrimReadout, TheSameReadingsUnderEveryHostPrecisionAndRoundingMode) {
    std::vector<Reading> readings(std::begin(workedValues), std::end(workedValues));
    readings.insert(readings.end(), std::begin(unusualValues), std::end(unusualValues));
    std::vector<uint16_t> hostWords;
    for (uint16_t precision : {0x0000, 0x0100, 0x0200, 0x0300})  // 24 bits, reserved, 53 bits, 64 bits
        for (uint16_t rounding : {0x0000, 0x0400, 0x0800, 0x0C00})  // nearest, down, up, toward zero
            hostWords.push_back(uint16_t(0x007F | precision | rounding));
    ASSERT_NE(std::find(hostWords.begin(), hostWords.end(), x87Direct3DRoundingDown), hostWords.end());
    for (uint16_t hostWord : hostWords) {
        SCOPED_TRACE(testing::Message() << "host x87 control word 0x" << std::hex << hostWord);
        for (const Reading& reading : readings) {
            host.setVariable(trimVariableId, reading.trim);
            setHostX87ControlWord(hostWord);
            gauge->onUpdate();
            gauge->onUpdate();
            const uint16_t after = hostX87ControlWord();
            setHostX87ControlWord(x87Default);
            EXPECT_EQ(after, hostWord) << "the control word was not handed back";
            const CallbackRun& run = host.callbackRuns().back();
            EXPECT_EQ(run.text, reading.text) << "trim " << reading.trim;
            EXPECT_TRUE(sameBits(run.result, reading.r))
                << "trim " << reading.trim << " returned " << std::hexfloat << run.result << ", expected "
                << reading.r;
        }
    }
}

TEST_F(TrimReadout, EveryRoutineHandsBackTheHostsControlWord) {
    const struct {
        const char* routine;
        std::function<void()> call;
    } routines[] = {
        {"onQuery", [this] { gauge->onQuery(); }},
        {"onRender", [this] { gauge->onRender(0); }},
        {"onDraw", [this] { gauge->onDraw(); }},
        {"the reset handler, through a click", [this] { host.click(5, 5); }},
        {"onKill", [this] { gauge->onKill(); }},
        {"onInstall", [this] { gauge->onInstall(0); }},
        {"onInitialise", [this] { gauge->onInitialise(); }},
        {"onUpdate", [this] { gauge->onUpdate(); }},
    };
    for (const auto& routine : routines) {
        setHostX87ControlWord(x87Direct3DRoundingDown);
        routine.call();
        const uint16_t after = hostX87ControlWord();
        setHostX87ControlWord(x87Default);
        EXPECT_EQ(after, x87Direct3DRoundingDown) << routine.routine << " changed the host's control word";
    }
}

}  // namespace

// The trim readout: what Quillet.gau shows and returns for a trim position,
// read through the host's variable services as a simulator would run it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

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
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Reading readings[] = {
        // Truncated toward zero before the conversion.
        {215.7, 0.9950000000000045, "  0"},
        {-183.5, -0.9950000000000045, "  0"},
        {-184.0, -1.0, " -1"},
        {-184.9, -1.0, " -1"},
        // Whole values outside 32 bits wrap modulo 2^32.
        {4294967296.0 + 216, 1.0, "  1"},
        {-4294967296.0 + 216, 1.0, "  1"},
        // Not a number, infinite, or past 64 bits: n is 0.
        {nan, -0.0799999999999983, "  0"},
        {-nan, -0.0799999999999983, "  0"},
        {infinity, -0.0799999999999983, "  0"},
        {-infinity, -0.0799999999999983, "  0"},
        {9223372036854775808.0, -0.0799999999999983, "  0"},
        {1e300, -0.0799999999999983, "  0"},
        {-9223372036854775808.0, -0.0799999999999983, "  0"},  // fits 64 bits; its low 32 bits are 0
        {-0.0, -0.0799999999999983, "  0"},
        {std::numeric_limits<double>::denorm_min(), -0.0799999999999983, "  0"},
        // The ends of the three-character range.
        {-19983, -99.995, "-99"},
        {200015, 999.9950000000001, "999"},
    };
    for (const Reading& reading : readings) expectReading(reading);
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
        {2147483647, ((2147483647.0 + 16384.0) * 0.005) - 82.0},
        {-2147483648.0, ((-2147483648.0 + 16384.0) * 0.005) - 82.0},
        {2147483648.0, ((-2147483648.0 + 16384.0) * 0.005) - 82.0},  // wraps to the most negative n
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
TEST_F(TrimReadout, WorkedValuesUnderAHostsReducedPrecisionAndRoundingDown) {
    for (uint16_t hostWord : {x87Direct3DRoundingDown, uint16_t(0x0C7F), uint16_t(0x087F), x87Default}) {
        SCOPED_TRACE(testing::Message() << "host x87 control word 0x" << std::hex << hostWord);
        for (const Reading& reading : workedValues) {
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
    setHostX87ControlWord(x87Direct3DRoundingDown);
    gauge->onQuery();
    gauge->onRender(0);
    gauge->onDraw();
    host.click(5, 5);
    gauge->onKill();
    gauge->onInstall(0);
    gauge->onInitialise();
    gauge->onUpdate();
    const uint16_t after = hostX87ControlWord();
    setHostX87ControlWord(x87Default);
    EXPECT_EQ(after, x87Direct3DRoundingDown);
}

}  // namespace

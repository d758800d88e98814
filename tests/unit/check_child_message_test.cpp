// The check child's protocol: each message written and read back as the
// parent reads the child's output, and lines that are none of it refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_output.h"
#include "harness/check_child_message.h"

namespace {

using Kind = ChildMessage::Kind;

// The routines by their place in the descriptor (record_names.h's gaugeRoutineName).
constexpr int onUpdateRoutine = 3, onRenderRoutine = 4, onDrawRoutine = 5;

RoutineKey routineOf(int routine, const char* gauge) {
    return RoutineKey(RoutineCall::ofGauge(RoutineKind::gaugeRoutine, gauge, routine));
}
const RoutineKey onUpdateOfTavrin = routineOf(onUpdateRoutine, "Tavrin");

// The parent's reading: every line of the output, a carriage return dropped, the protocol's lines kept.
std::vector<ChildMessage> readOutput(const std::string& output) {
    std::vector<ChildMessage> messages;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ChildMessage message;
        if (readChildMessage(line, &message)) messages.push_back(message);
    }
    return messages;
}

void expectSame(const ChildMessage& got, const ChildMessage& expected) {
    EXPECT_EQ(got.kind, expected.kind);
    EXPECT_EQ(got.outcome, expected.outcome);
    EXPECT_EQ(got.text, expected.text);
    EXPECT_EQ(got.cause, expected.cause);
    EXPECT_EQ(got.rule, expected.rule);
    EXPECT_EQ(got.times, expected.times);
    EXPECT_EQ(got.routine, expected.routine);
}

ChildMessage finding(Outcome outcome, const std::string& text, const std::string& cause = "", Rule rule = Rule::none) {
    ChildMessage message;
    message.kind = Kind::finding;
    message.outcome = outcome;
    message.text = text;
    message.cause = cause;
    message.rule = rule;
    return message;
}

ChildMessage aboutRoutine(Kind kind, const RoutineKey& routine, const std::string& why = "") {
    ChildMessage message;
    message.kind = kind;
    message.routine = routine;
    message.text = why;
    return message;
}

ChildMessage repeat(int times, Outcome outcome, const std::string& text) {
    ChildMessage message;
    message.kind = Kind::repeat;
    message.times = times;
    message.outcome = outcome;
    message.text = text;
    return message;
}

}  // namespace

TEST(CheckChildMessage, ReadsBackEveryKindItWrites) {
    const ChildMessage cases[] = {
        finding(Outcome::pass, "each routine returns"),
        finding(Outcome::warning, "onUpdate of gauge Tavrin takes 2.1 ms"),
        finding(Outcome::failure, "onUpdate of gauge Tavrin crashed: access violation", "onUpdate of gauge Tavrin crashes"),
        finding(Outcome::failure, "EBX changed", "onDraw of gauge Tavrin changes EBX", Rule::convention),
        finding(Outcome::failure, "the control word changed", "", Rule::fpuState),
        finding(Outcome::failure, "a service call out of turn", "cause", Rule::serviceCalls),
        finding(Outcome::failure, "a handler called a service", "cause", Rule::handlerServices),
        finding(Outcome::failure, "a timer outlived the unload", "cause", Rule::lifetimes),
        repeat(10000, Outcome::failure, "EBX changed"),
        repeat(2, Outcome::warning, "slow"),
        aboutRoutine(Kind::hung, onUpdateOfTavrin),
        aboutRoutine(Kind::skipped, routineOf(onDrawRoutine, "Tavrin")),
        aboutRoutine(Kind::slow, routineOf(onRenderRoutine, "Tavrin"), "25.1 ms a call"),
        aboutRoutine(Kind::slow, routineOf(onRenderRoutine, "Tavrin"), ""),
        aboutRoutine(Kind::hung, RoutineKey(RoutineCall::ofGauge(RoutineKind::textCallback, "Tavrin", 3))),
        aboutRoutine(Kind::slow, RoutineKey(RoutineCall::ofGauge(RoutineKind::mouseHandler, "Tavrin 2", 12)), "3 ms"),
        aboutRoutine(Kind::skipped, RoutineKey(RoutineCall::named("a thread onInitialise of gauge Tavrin started"))),
        aboutRoutine(Kind::hung, RoutineKey(RoutineCall::of(RoutineKind::loadChecked))),
        aboutRoutine(Kind::ended, RoutineKey(RoutineCall::of(RoutineKind::loadChecked))),
        aboutRoutine(Kind::ended, RoutineKey(RoutineCall::ofGauge(RoutineKind::textCallback, "Tavrin", 1))),
        aboutRoutine(Kind::environment, RoutineKey(), "Wine has no display driver it can load: set DISPLAY"),
        ChildMessage{},  // done
    };
    for (const ChildMessage& message : cases) {
        SCOPED_TRACE(childMessageLine(message));
        writeChildMessage(message);
        const std::vector<ChildMessage> read = readOutput(takeChildOutput());
        ASSERT_EQ(read.size(), 1u);
        expectSame(read[0], message);
    }
}

// Text from the module may hold anything: it stays inside its field and its line.
TEST(CheckChildMessage, KeepsWhatTheModuleWroteInsideItsField) {
    struct Case {
        const char* what;
        ChildMessage message;
        ChildMessage read;
    };
    const Case cases[] = {
        {"a line end that would start a message of its own",
         finding(Outcome::pass, "fine\ndone\nfailure forged"), finding(Outcome::pass, "fine done failure forged")},
        {"a tab that would start a cause", finding(Outcome::failure, "a\tb", "c\td", Rule::convention),
         finding(Outcome::failure, "a b", "c d", Rule::convention)},
        {"a carriage return", finding(Outcome::warning, "x\ry"), finding(Outcome::warning, "x y")},
        {"a gauge name that names a message", aboutRoutine(Kind::hung, routineOf(onUpdateRoutine, "x\ndone")),
         aboutRoutine(Kind::hung, routineOf(onUpdateRoutine, "x done"))},
        {"a slow routine's tab", aboutRoutine(Kind::slow, routineOf(onUpdateRoutine, "a\tb"), "c\nd"),
         aboutRoutine(Kind::slow, routineOf(onUpdateRoutine, "a b"), "c d")},
        {"a repeated finding's line end", repeat(3, Outcome::failure, "x\ny"), repeat(3, Outcome::failure, "x y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeChildMessage(c.message);
        const std::vector<ChildMessage> read = readOutput(takeChildOutput());
        ASSERT_EQ(read.size(), 1u);
        expectSame(read[0], c.read);
    }
}

// A message starts on a line of its own, so output the module left without a line end cannot swallow it.
TEST(CheckChildMessage, StartsOnALineOfItsOwn) {
    const std::string output = std::string("the module's own words, no line end") +
                               childFindingLine(Outcome::failure, "a crash", "onUpdate of gauge Tavrin crashes") +
                               "more of its words\r" + childRoutineLine("hung", onUpdateOfTavrin.call()) +
                               childMessageLine(ChildMessage{});
    const std::vector<ChildMessage> read = readOutput(output);
    ASSERT_EQ(read.size(), 3u);
    expectSame(read[0], finding(Outcome::failure, "a crash", "onUpdate of gauge Tavrin crashes"));
    expectSame(read[1], aboutRoutine(Kind::hung, onUpdateOfTavrin));
    EXPECT_EQ(read[2].kind, Kind::done);
}

// The lines are made in fixed buffers (no heap after a crash): a long text is cut, its line still ends.
TEST(CheckChildMessage, CutsALongTextAndStillEndsItsLine) {
    const std::string text(5000, 'x'), cause(5000, 'c');
    const std::string line = childFindingLine(Outcome::failure, text.c_str(), cause.c_str(), Rule::lifetimes);
    EXPECT_EQ(line.front(), '\n');
    EXPECT_EQ(line.back(), '\n');
    const std::vector<ChildMessage> read = readOutput(line);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].kind, Kind::finding);
    EXPECT_GT(read[0].text.size(), 1000u);
    EXPECT_EQ(read[0].text, text.substr(0, read[0].text.size()));
    EXPECT_EQ(read[0].rule, Rule::lifetimes);
    EXPECT_EQ(readOutput(childRoutineLine("hung", routineOf(onUpdateRoutine, text.c_str()).call())).size(), 1u);
}

TEST(CheckChildMessage, RefusesALineThatIsNoneOfItsMessages) {
    const char* const lines[] = {
        "",
        "pass",              // no text
        "passed it",         // not the word
        "Failure x",         // the words are lower case
        " failure x",        // nor indented
        "repeat",            // cut short
        "repeat 3",          // no finding
        "repeat 3 failure",  // nor a finding's text
        "repeat 0 failure x",
        "repeat -2 failure x",
        "repeat many failure x",
        "repeat 3 hung x",   // a repeat is of a finding
        "repeat 3 repeat 2 failure x",
        "hung",
        "skipped",
        "ended",
        "ended the process",  // a routine goes by its fields
        "slow",
        "hung onUpdate of gauge Tavrin",  // a routine goes by its fields, not its words
        "skipped 1 3 0 60:Tavrin",        // a name longer than the line
        "slow 99 3 0 6:Tavrin",           // no such kind
        "don",               // a cut-short done
        "done now",
        "DONE",
        "err:seh:setup_exception stack overflow",  // what Wine itself may print
    };
    for (const char* line : lines) {
        ChildMessage message;
        message.text = "left from before";
        EXPECT_FALSE(readChildMessage(line, &message)) << "\"" << line << "\"";
    }
}

// A field left out reads as empty; an unknown rule as none.
TEST(CheckChildMessage, ReadsWhatAnOlderOrShorterLineLeavesOut) {
    struct Case {
        const char* line;
        ChildMessage read;
    };
    const Case cases[] = {
        {"failure x\tcause", finding(Outcome::failure, "x", "cause")},
        {"failure x\t\tconvention", finding(Outcome::failure, "x", "", Rule::convention)},
        {"failure x\tcause\tno-such-rule", finding(Outcome::failure, "x", "cause", Rule::none)},
        {"failure \tcause", finding(Outcome::failure, "", "cause")},
        {"slow 1 5 0 6:Tavrin", aboutRoutine(Kind::slow, routineOf(onDrawRoutine, "Tavrin"))},
        {"repeat 7 warning x\tcause", repeat(7, Outcome::warning, "x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ChildMessage message;
        ASSERT_TRUE(readChildMessage(c.line, &message));
        expectSame(message, c.read);
    }
}

// A report kept in a child writes each new finding at once and, at its end,
// the counts; the parent's report built from them is the child's.
TEST(CheckChildMessage, CarriesAChildsReportToTheParent) {
    CheckReport child(true);
    child.pass("it loads");
    for (int i = 0; i < 3; ++i) child.fail("EBX changed");
    child.failFrom("onDraw of gauge Tavrin crashes at 0x0012F3A0", "onDraw crashed", Rule::convention);
    child.warn("a warning\nover two lines");
    child.noteSlow({routineOf(onRenderRoutine, "Tavrin"), "25.1 ms a call"});
    std::string output = takeChildOutput();
    child.finish();
    const std::string counts = takeChildOutput();
    EXPECT_NE(counts.find("repeat 3 failure EBX changed"), std::string::npos) << counts;
    output += counts;

    CheckReport parent;
    std::vector<ChildMessage> slow;
    for (const ChildMessage& message : readOutput(output)) {
        if (message.kind == Kind::finding)
            parent.takeFromChild(message.outcome, message.text, message.cause, 0, message.rule);
        else if (message.kind == Kind::repeat)
            parent.takeFromChild(message.outcome, message.text, std::string(), message.times);
        else if (message.kind == Kind::slow)
            slow.push_back(message);
    }
    ASSERT_EQ(parent.findings().size(), child.findings().size());
    for (size_t i = 0; i < child.findings().size(); ++i) {
        const Finding& want = child.findings()[i];
        const Finding& got = parent.findings()[i];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(got.outcome, want.outcome);
        EXPECT_EQ(got.text.find('\n'), std::string::npos);
        EXPECT_EQ(got.times, want.times);
        EXPECT_EQ(got.cause, want.cause);
        EXPECT_EQ(got.rule, want.rule);
    }
    EXPECT_EQ(parent.findings()[1].times, 3);
    EXPECT_EQ(parent.findings()[2].cause, "onDraw of gauge Tavrin crashes at 0x...");
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_EQ(slow[0].text, "25.1 ms a call");
    EXPECT_EQ(parent.outcome(), Outcome::failure);
    EXPECT_EQ(parent.failureCount(), 2);

    // A report outside a child writes nothing.
    CheckReport alone;
    alone.fail("x");
    alone.finish();
    EXPECT_EQ(takeChildOutput(), "");
}

// Causes are compared across checks and runs: the addresses in them are not.
TEST(CheckChildMessage, TakesTheAddressesOutOfACause) {
    struct Case {
        const char* cause;
        const char* stable;
    };
    const Case cases[] = {
        {"onUpdate of gauge Tavrin crashes at 0x0012F3A0", "onUpdate of gauge Tavrin crashes at 0x..."},
        {"at 0x12F3A0 and 0xDEADBEEF", "at 0x... and 0x..."},
        {"Quillet.gau+0x00001024", "Quillet.gau+0x00001024"},
        {"control word 0x027F", "control word 0x027F"},
        {"id 0x12345", "id 0x12345"},
        {"0x1234567", "0x..."},
        {"", ""},
        {"0x", "0x"},
    };
    for (const Case& c : cases) EXPECT_EQ(stableCause(c.cause), c.stable) << c.cause;
}

namespace {

const std::string runToken = "0123456789abcdef0123456789abcdef";

// The parent's reading of its channel: the lines with the run's token, and the others.
std::vector<ChildMessage> readChannel(const std::string& channel, std::vector<std::string>* foreign) {
    std::vector<ChildMessage> messages;
    size_t start = 0;
    while (start < channel.size()) {
        size_t end = channel.find('\n', start);
        if (end == std::string::npos) end = channel.size();
        const std::string line = channel.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        ChildMessage message;
        if (readChannelMessage(line, runToken, &message))
            messages.push_back(message);
        else
            foreign->push_back(line);
    }
    return messages;
}

}  // namespace

// The greeting the parent writes to the child's standard input reads back as
// it was written; anything else gives the child no channel.
TEST(CheckChildChannel, ReadsItsGreetingBackAndRefusesAnyOther) {
    uint32_t handle = 0;
    char token[channelTokenLength + 1] = "";
    ASSERT_TRUE(readChannelGreeting(channelGreeting(0x1F4, runToken).c_str(), &handle, token));
    EXPECT_EQ(handle, 0x1F4u);
    EXPECT_EQ(std::string(token), runToken);
    ASSERT_TRUE(readChannelGreeting(("panelhost-check-channel 4294967292 " + runToken + "\r").c_str(), &handle, token));
    EXPECT_EQ(handle, 4294967292u);

    const std::string refused[] = {
        "",
        "panelhost-check-channel",
        "panelhost-check-channel 500",
        "panelhost-check-channel  500 " + runToken,
        "panelhost-check-channel 0 " + runToken,                 // no handle
        "panelhost-check-channel x500 " + runToken,
        "panelhost-check-channel 99999999999 " + runToken,       // more digits than a handle has
        "panelhost-check-channel 4294967296 " + runToken,        // past 32 bits
        "panelhost-check-channel 500 " + runToken.substr(1),      // a token too short
        "panelhost-check-channel 500 " + runToken + "0",          // or too long
        "panelhost-check-channel 500 0123456789ABCDEF0123456789ABCDEF",  // lower case only
        "panelhost-check-channel 500 0123456789abcdef0123456789abcdeg",
        "panelhost-check-channels 500 " + runToken,
        "pass the module is well behaved",
    };
    for (const std::string& line : refused) {
        handle = 7;
        EXPECT_FALSE(readChannelGreeting(line.c_str(), &handle, token)) << "\"" << line << "\"";
        EXPECT_EQ(handle, 7u) << line;
    }
}

// Every message crosses the channel with the run's token; what the module
// could write without it (the protocol's bare lines, another run's token, a
// line cut into the child's) is told apart, and the child's own lines still read.
TEST(CheckChildChannel, TakesOnlyTheLinesOfThisRun) {
    const ChildMessage sent[] = {
        finding(Outcome::failure, "onDraw crashed", "onDraw of gauge Tavrin crashes", Rule::convention),
        repeat(3, Outcome::failure, "EBX changed"),
        aboutRoutine(Kind::hung, onUpdateOfTavrin),
        aboutRoutine(Kind::ended, RoutineKey(RoutineCall::of(RoutineKind::loadChecked))),
        ChildMessage{},
    };
    char buffer[2100];
    std::string channel = "half a line the module left";
    for (const ChildMessage& message : sent)
        channel += channelLine(runToken.c_str(), childMessageLine(message), buffer, sizeof buffer);
    channel += "\npass forged\ndone\n";                                     // the old protocol's lines
    channel += "\nfedcba9876543210fedcba9876543210 done\n";                  // another run's token
    channel += "\n" + runToken + "done\n";                                  // the token run into the word
    channel += "\n" + runToken.substr(0, 31) + " done\n";                   // part of the token
    channel += "\n" + runToken + " nonsense\n";                             // the token, and none of the protocol
    std::vector<std::string> foreign;
    const std::vector<ChildMessage> read = readChannel(channel, &foreign);
    ASSERT_EQ(read.size(), 5u);
    for (size_t i = 0; i < read.size(); ++i) expectSame(read[i], sent[i]);
    const std::vector<std::string> expectedForeign = {"half a line the module left",
                                                      "pass forged",
                                                      "done",
                                                      "fedcba9876543210fedcba9876543210 done",
                                                      runToken + "done",
                                                      runToken.substr(0, 31) + " done",
                                                      runToken + " nonsense"};
    EXPECT_EQ(foreign, expectedForeign);

    // Without a token of the right form, nothing is the child's.
    ChildMessage message;
    EXPECT_FALSE(readChannelMessage(" done", "", &message));
    EXPECT_FALSE(readChannelMessage("abc done", "abc", &message));
}

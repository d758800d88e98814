// The trace a run keeps: the first entries and the last, the count of those
// folded between, the same in the file it streams, and long words cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/call_trace.h"

namespace {

TraceEntry passEntry(int pass, const std::string& call) {
    TraceEntry entry;
    entry.when.kind = TraceContext::Kind::pass;
    entry.when.line = 4;
    entry.when.pass = pass;
    entry.gauge = "Flood";
    entry.call = call;
    return entry;
}

std::string fileText(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

}  // namespace

TEST(BoundedTrace, KeepsTheFirstAndTheLastAndCountsTheRest) {
    struct Case {
        size_t first, last, added;
        size_t keptFirst, keptLast;
        uint64_t folded;
        int foldedFromPass;  // 0: nothing folded
    };
    const Case cases[] = {
        {3, 2, 0, 0, 0, 0, 0},   // nothing yet
        {3, 2, 3, 3, 0, 0, 0},   // the first only
        {3, 2, 5, 3, 2, 0, 0},   // exactly the bound: nothing folded
        {3, 2, 6, 3, 2, 1, 4},   // one folded: the fourth
        {3, 2, 1000, 3, 2, 995, 4},
        {3, 0, 10, 3, 0, 7, 4},  // no last kept
        {0, 2, 10, 0, 2, 8, 1},  // no first kept
    };
    for (const Case& each : cases) {
        BoundedTrace trace(each.first, each.last);
        for (size_t i = 1; i <= each.added; ++i) trace.add(passEntry(static_cast<int>(i), "call " + std::to_string(i)));
        SCOPED_TRACE(std::to_string(each.first) + "+" + std::to_string(each.last) + " of " + std::to_string(each.added));
        EXPECT_EQ(trace.total(), each.added);
        EXPECT_EQ(trace.first().size(), each.keptFirst);
        EXPECT_EQ(trace.last().size(), each.keptLast);
        EXPECT_EQ(trace.folded(), each.folded);
        if (each.foldedFromPass) {
            EXPECT_EQ(trace.foldedFrom().pass, each.foldedFromPass);
        }
        if (!trace.last().empty()) {
            EXPECT_EQ(trace.last().back().call, "call " + std::to_string(each.added));
        }
        if (!trace.first().empty()) {
            EXPECT_EQ(trace.first().front().call, "call 1");
        }
    }
}

TEST(BoundedTrace, StreamsTheFirstAsTheyCome) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    BoundedTrace trace(2, 1);
    trace.add(passEntry(1, "a"));
    ASSERT_TRUE(trace.streamTo(file));  // what came before is written too
    trace.add(passEntry(2, "b"));
    for (int pass = 3; pass <= 6; ++pass) trace.add(passEntry(pass, "c"));
    std::fflush(file);
    // Before the file is finished it holds the first, and nothing held for the end.
    EXPECT_EQ(fileText(file), "line 4, pass 1\tFlood\ta\nline 4, pass 2\tFlood\tb\n");
    std::fseek(file, 0, SEEK_END);
    EXPECT_TRUE(trace.finishFile());
}

TEST(BoundedTrace, FinishedFileSaysWhatWasFolded) {
    const std::string name = testing::TempDir() + "bounded_trace_file.txt";
    std::FILE* file = std::fopen(name.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    BoundedTrace trace(2, 1);
    ASSERT_TRUE(trace.streamTo(file));
    for (int pass = 1; pass <= 6; ++pass) trace.add(passEntry(pass, "call " + std::to_string(pass)));
    ASSERT_TRUE(trace.finishFile());
    std::FILE* written = std::fopen(name.c_str(), "rb");
    ASSERT_NE(written, nullptr);
    const std::string text = fileText(written);
    std::fclose(written);
    std::remove(name.c_str());
    EXPECT_EQ(text,
              "line 4, pass 1\tFlood\tcall 1\n"
              "line 4, pass 2\tFlood\tcall 2\n"
              "... 3 calls folded, from line 4, pass 3 (the trace keeps the first 2 and the last 1)\n"
              "line 4, pass 6\tFlood\tcall 6\n");
}

TEST(BoundedTrace, CutsLongWordsWithAMarkAndNeverSplitsACharacter) {
    struct Case {
        std::string words;
        size_t bytes;
        std::string cut;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"abcdefghijkl", 10, "abcdefghij... (2 more bytes cut)"},
        // "é" is two bytes: a cut in its middle goes back to before it.
        {"abcdefghi\xC3\xA9xyz", 10, "abcdefghi... (5 more bytes cut)"},
    };
    for (const Case& each : cases) EXPECT_EQ(cutWords(each.words, each.bytes), each.cut) << each.words;

    BoundedTrace trace(1, 0);
    trace.add(passEntry(1, std::string(100000, 'x')));
    EXPECT_LE(trace.first().front().call.size(), static_cast<size_t>(longestTraceCall) + 40);
    EXPECT_NE(trace.first().front().call.find("more bytes cut"), std::string::npos);
}

// A gauge's bytes are shown, never obeyed: HostileBytes.gau (hostile_bytes.cpp)
// names itself, its font and its text with escape sequences, BEL, 0x01, a C1
// control, a byte of no UTF-8 and line breaks. Every command that shows them
// (check and its JUnit file, preview, run and its trace and report, live and
// its recording) must show each as \xNN on the line it belongs to; a recording
// must replay as the steps that were run, with nothing the gauge wrote taken
// for a step. Device names are no file names, from the command line or from
// live's standard input.
//
//   shown_bytes_tests PANELHOST.exe HostileBytes.gau HostileText.gau SCRATCH [gtest options]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../panelhost/tool_run.h"
#include "common/exit_code.h"
#include "common/text_lines.h"
#include "common/wide_text.h"
#include "utf8_arguments.h"

namespace {

std::string hostile;      // the module
std::string hostileText;  // the same text under the name Plain

// The gauge's name and text as every output shows them.
const std::string shownName = "Shown\\x1B]0;owned\\x07\\x01\\x0AFAIL forged-line";
const std::string shownText = "x\"\\x0Anote INJECTED-BY-GAUGE\\x1B[2J\\x07\\x01\\xC2\\x9B\\xFC";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Failure messages show what was printed as seen as well: a failing test must
// not drive the terminal its log is read in.
//
// What `what` printed or wrote holds nothing a terminal obeys and no line the
// gauge began: every line is as it shows, and none starts with what followed a
// line break in the gauge's bytes.
void expectShownOnly(const std::string& what, const std::string& printed) {
    SCOPED_TRACE(what);
    const std::string text = withUnixLineEnds(printed);
    for (const std::string& line : linesOf(text)) {
        EXPECT_EQ(visibleText(line), line) << "a byte left raw in: " << visibleText(line);
        EXPECT_NE(line.rfind("FAIL forged-line", 0), 0u) << visibleText(line);
        EXPECT_NE(line.rfind("note INJECTED-BY-GAUGE", 0), 0u) << visibleText(line);
    }
    for (const char raw : {'\x1B', '\x07', '\x01', '\r'}) EXPECT_EQ(text.find(raw), std::string::npos) << int(raw);
}

bool holds(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(ShownBytes, CheckShowsTheGaugesBytesOnItsLinesAndInItsJUnitFile) {
    const std::string junit = freshFolder("check") + "/check.xml";
    const ToolRun check = runPanelhost({"check", hostile, "--verbose", "--junit", junit});
    expectShownOnly("check's standard output", check.out);
    expectShownOnly("check's standard error", check.err);
    EXPECT_TRUE(holds(check.out, "panelhost check ")) << visibleText(check.out);
    ASSERT_TRUE(fileExists(junit)) << visibleText(check.out) << visibleText(check.err);
    const std::string xml = readTextFile(junit);
    for (const char raw : {'\x1B', '\x07', '\x01'}) EXPECT_EQ(xml.find(raw), std::string::npos) << int(raw);
    EXPECT_FALSE(holds(xml, "\nFAIL forged-line")) << visibleText(xml);
}

TEST(ShownBytes, PreviewShowsTheNameTextAndFontAsSeen) {
    const std::string out = freshFolder("preview") + "/frame.png";
    const ToolRun preview = runPanelhost({"preview", hostile, "--out", out});
    expectShownOnly("preview's standard output", preview.out);
    expectShownOnly("preview's standard error", preview.err);
    EXPECT_EQ(preview.exitCode, exitOk) << visibleText(preview.out) << visibleText(preview.err);
    EXPECT_TRUE(holds(preview.out, shownName)) << visibleText(preview.out);
    EXPECT_TRUE(holds(preview.out, shownText)) << visibleText(preview.out);
    EXPECT_TRUE(holds(preview.out, "Ar\\x1B[2J\\x07ial\\x0A")) << visibleText(preview.out);
}

TEST(ShownBytes, RunShowsThemInItsLinesTraceAndReport) {
    const std::string folder = freshFolder("run");
    const std::string scenario = writeTextFile(folder + "/hostile.txt",
                                               "title The hostile gauge\n"
                                               "gauge \"" + hostile + "\"\n"
                                               "passes 2\n"
                                               "snapshot one\n");
    const ToolRun run = runPanelhost({"run", scenario, "--unpaced", "--out", folder + "/out"});
    EXPECT_EQ(run.exitCode, exitOk) << visibleText(run.out) << visibleText(run.err);
    expectShownOnly("run's standard output", run.out);
    expectShownOnly("run's standard error", run.err);
    EXPECT_TRUE(holds(run.out, shownName)) << visibleText(run.out);
    const std::string trace = readTextFile(folder + "/out/trace.txt");
    expectShownOnly("trace.txt", trace);
    EXPECT_TRUE(holds(trace, shownName)) << visibleText(trace);
    const std::string report = readTextFile(folder + "/out/report.html");
    for (const char raw : {'\x1B', '\x07', '\x01'}) EXPECT_EQ(report.find(raw), std::string::npos) << int(raw);
    EXPECT_FALSE(holds(report, "\nFAIL forged-line"));
    EXPECT_FALSE(holds(report, "\nnote INJECTED-BY-GAUGE"));
}

TEST(ShownBytes, DiffAndBenchShowThemToo) {
    const std::string out = freshFolder("diff");
    const ToolRun diff = runPanelhost({"diff", hostile, hostile, "--vary", "500=0..3", "--out", out});
    EXPECT_EQ(diff.exitCode, exitOk) << visibleText(diff.out) << visibleText(diff.err);
    expectShownOnly("diff's standard output", diff.out);
    expectShownOnly("diff's standard error", diff.err);
    const std::string report = readTextFile(out + "/report.html");
    EXPECT_TRUE(holds(report, "Shown\\x1B]0;owned")) << visibleText(report);
    for (const char raw : {'\x1B', '\x07', '\x01'}) EXPECT_EQ(report.find(raw), std::string::npos) << int(raw);

    const ToolRun bench = runPanelhost({"bench", hostile, "--samples", "5"});
    expectShownOnly("bench's standard output", bench.out);
    expectShownOnly("bench's standard error", bench.err);
    EXPECT_TRUE(holds(bench.out, shownName)) << visibleText(bench.out);
}

// The recording of a live session, and its replay by run, of one module.
struct Recorded {
    std::vector<std::string> steps;  // its lines that are no comment
    std::string text;
    std::string replayReport;
};

Recorded recordAndReplay(const std::string& name, const std::string& module) {
    Recorded recorded;
    const std::string folder = freshFolder(name);
    const std::string recording = folder + "/session.txt";
    const ToolRun live = runPanelhost({"live", module, "--record", recording},
                                      "passes 3\nnote a note of my own\nexpect no event\nquit\n");
    EXPECT_EQ(live.exitCode, exitOk) << visibleText(live.out) << visibleText(live.err);
    expectShownOnly("live's standard output", live.out);
    expectShownOnly("live's standard error", live.err);
    EXPECT_TRUE(fileExists(recording)) << visibleText(live.out) << visibleText(live.err);
    recorded.text = readTextFile(recording);
    expectShownOnly("the recording", recorded.text);
    for (const std::string& line : linesOf(withUnixLineEnds(recorded.text)))
        if (!line.empty() && line[0] != '#') recorded.steps.push_back(line);

    const ToolRun replay = runPanelhost({"run", recording, "--unpaced", "--out", folder + "/replay"});
    EXPECT_EQ(replay.exitCode, exitOk) << visibleText(replay.out) << visibleText(replay.err);
    expectShownOnly("the replay's standard output", replay.out);
    expectShownOnly("the replay's standard error", replay.err);
    recorded.replayReport = readTextFile(folder + "/replay/report.html");
    return recorded;
}

bool hasStep(const Recorded& recorded, const std::string& step) {
    return std::find(recorded.steps.begin(), recorded.steps.end(), step) != recorded.steps.end();
}

TEST(ShownBytes, ARecordingReplaysTheStepsRunAndNothingTheGaugeWrote) {
    const struct {
        const char* why;
        std::string module;
        std::vector<std::string> steps;  // that the recording holds
        std::string comment;             // and says, as a comment
    } cases[] = {
        {"a gauge whose name no expectation can hold", hostile, {"passes 3", "note a note of my own"},
         "# (a gauge " + shownName + ", whose name an expectation cannot hold)"},
        {"a gauge whose text no scenario line can quote", hostileText,
         {"passes 3", "note a note of my own", "expect Plain 1 colour green", "expect Plain 1 shown"},
         "# Plain 1 shows " + shownText + ", which a scenario cannot quote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Recorded recorded = recordAndReplay(c.module == hostile ? "record-name" : "record-text", c.module);
        for (const std::string& step : c.steps) EXPECT_TRUE(hasStep(recorded, step)) << step << "\n" << visibleText(recorded.text);
        EXPECT_TRUE(holds(recorded.text, c.comment + "\n")) << visibleText(recorded.text);
        for (const std::string& step : recorded.steps) EXPECT_FALSE(holds(step, "INJECTED")) << visibleText(step);
        // The replay ran the note typed, and nothing the gauge wrote as one.
        EXPECT_TRUE(holds(recorded.replayReport, "a note of my own")) << visibleText(recorded.replayReport);
        EXPECT_FALSE(holds(recorded.replayReport, "<p class=note>note INJECTED"));
        EXPECT_FALSE(holds(recorded.replayReport, "INJECTED-BY-GAUGE</p>"));
    }
}

struct DeviceCase {
    const char* why;
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string error;
};

TEST(ShownBytes, DeviceNamesAreNoFileNames) {
    const std::string folder = freshFolder("devices");
    const DeviceCase cases[] = {
        {"preview into NUL", {"preview", hostile, "--out", "NUL.png"}, "", exitUsage,
         "--out names a device of Windows, not a file: `NUL.png`"},
        {"preview into a folder's con.png", {"preview", hostile, "--out", folder + "/con.png"}, "", exitUsage,
         "--out names a device of Windows, not a file"},
        {"a recording into COM1", {"live", hostile, "--record", "com1.txt"}, "quit\n", exitUsage,
         "--record names a device of Windows, not a file: `com1.txt`"},
        {"a JUnit file into AUX", {"check", hostile, "--junit", "Aux.xml"}, "", exitUsage,
         "--junit names a device of Windows, not a file: `Aux.xml`"},
        {"live's snapshot NUL", {"live", hostile}, "snapshot NUL\nsnapshot con\nquit\n", exitOk,
         "standard input:1: expected `snapshot NAME [CAPTION]` with a NAME of letters, digits, - and _ that names "
         "no device (NUL, CON, COM1, ...), got `snapshot NUL`"},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.why);
        const ToolRun run = runPanelhost(c.arguments, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << visibleText(run.out) << visibleText(run.err);
        EXPECT_TRUE(holds(withUnixLineEnds(run.err), c.error)) << visibleText(run.err);
        EXPECT_FALSE(holds(run.out, "snapshot written")) << visibleText(run.out);
    }
}

}  // namespace

int main(int argc, char** argv) {
    useUtf8Arguments(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PANELHOST.exe HostileBytes.gau HostileText.gau SCRATCH [gtest options]\n",
                     argv[0]);
        return 2;
    }
    ToolPaths paths;
    paths.panelhost = argv[1];
    paths.scratch = argv[4];
    setToolPaths(paths);
    hostile = argv[2];
    hostileText = argv[3];
    std::error_code ignored;
    std::filesystem::create_directories(pathFromUtf8(argv[4]), ignored);
    return RUN_ALL_TESTS();
}

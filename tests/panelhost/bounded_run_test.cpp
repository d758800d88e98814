// What a run keeps is bounded whatever its gauges send: the trace keeps its
// first and last calls and says how many it folded, a gauge that sends more
// events in a pass than a run keeps is named for it (exit 1, never exit 8),
// the report embeds only the first snapshots and links the rest, and
// --deadline stops a run that would go on, with its report and exit 9.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

constexpr int gaugeBrokeARule = 1;
constexpr int deadlinePassed = 9;

// The bounds README's "What a run keeps" states.
constexpr size_t traceKeptFirst = 20000;
constexpr size_t traceKeptLast = 5000;
constexpr size_t embeddedSnapshots = 16;

std::string floodingFolder() { return folderOf(toolPaths().crashingAtStart); }

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

size_t fileSize(const std::string& path) { return readTextFile(path).size(); }

}  // namespace

TEST(BoundedRun, AGaugeFloodingEventsIsNamedAndTheTraceIsFolded) {
    // 1500 events a pass for 30 passes: 45,000 calls, more than the trace keeps.
    const std::string folder = freshFolder("bounded-flood");
    const std::string scenario =
        writeTextFile(folder + "/flood.txt", "title Flood\ngauge FloodingEvents\npasses 30\nsnapshot after\n");
    const ToolRun run =
        runPanelhost({"run", scenario, "--modules", floodingFolder(), "--unpaced", "--out", folder + "/out"});
    ASSERT_EQ(run.exitCode, gaugeBrokeARule) << run.out << run.err;
    EXPECT_NE(run.err.find("Fixture: sent 1500 events in line 3, pass 1, more than the 1000 a step that a run keeps"),
              std::string::npos)
        << run.err;
    // The first such pass named, the others counted: the gauge's finding stays a few lines.
    EXPECT_NE(run.err.find("Fixture: sent more than 1000 events in 29 more steps as well"), std::string::npos)
        << run.err;
    EXPECT_EQ(count(run.err, "panelhost run: "), 2u) << run.err;
    EXPECT_EQ(run.err.find("ran out of memory"), std::string::npos) << run.err;

    const std::string trace = readTextFile(folder + "/out/trace.txt");
    EXPECT_EQ(count(trace, "\n"), traceKeptFirst + 1 + traceKeptLast);
    EXPECT_NE(trace.find("calls folded, from line 3, pass "), std::string::npos);
    // The last calls are those of the end of the run, the first those of its start.
    EXPECT_NE(trace.find("line 3, pass 30\tFixture\tsendEvent(0x00011000, 0x000005DB)"), std::string::npos);
    EXPECT_NE(trace.find("line 3, pass 1\tFixture\tsendEvent(0x00011000, 0x00000000)"), std::string::npos);

    const std::string report = readTextFile(folder + "/out/report.html");
    EXPECT_NE(report.find("id=trace-folded"), std::string::npos);
    EXPECT_NE(report.find("<dd data-count=\"service-calls\">"), std::string::npos);
    // Every call made is counted, though not every call is kept.
    const size_t counted = report.find("data-count=\"service-calls\">");
    ASSERT_NE(counted, std::string::npos);
    EXPECT_GE(std::stoul(report.substr(counted + 27)), 45000u);
    EXPECT_LT(report.size(), 16u << 20) << "the report's trace table holds the kept calls only";
}

TEST(BoundedRun, EventsBeyondWhatARunKeepsInAllAreNamedOnce) {
    // 1000 kept a pass: the millionth is kept in pass 1000, the next pass goes past.
    const std::string folder = freshFolder("bounded-flood-run");
    const std::string scenario =
        writeTextFile(folder + "/flood.txt", "title Flood\ngauge FloodingEvents\npasses 1001\n");
    const ToolRun run =
        runPanelhost({"run", scenario, "--modules", floodingFolder(), "--unpaced", "--out", folder + "/out"});
    ASSERT_EQ(run.exitCode, gaugeBrokeARule) << run.out << run.err;
    EXPECT_EQ(count(run.err, "beyond the 1000000 a run keeps"), 1u) << run.err;
    EXPECT_NE(run.err.find("Fixture: sent events beyond the 1000000 a run keeps, from line 3, pass 1001 on"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Fixture: sent more than 1000 events in 1000 more steps as well"), std::string::npos)
        << run.err;
}

TEST(BoundedRun, ManySnapshotsAreFilesAndOnlyTheFirstAreEmbedded) {
    const std::string folder = freshFolder("bounded-snapshots");
    std::string steps = "title Many pictures\ngauge Quillet Tavrin\n";
    const int snapshots = 20;
    for (int i = 1; i <= snapshots; ++i) steps += "passes 1\nsnapshot s" + std::to_string(i) + "\n";
    const std::string scenario = writeTextFile(folder + "/many.txt", steps);
    const ToolRun run = runPanelhost(
        {"run", scenario, "--modules", folderOf(toolPaths().quillet), "--unpaced", "--out", folder + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (int i = 1; i <= snapshots; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/out/%02d-s%d.png", i, i);
        EXPECT_TRUE(fileExists(folder + name)) << name;
    }
    const std::string report = readTextFile(folder + "/out/report.html");
    EXPECT_EQ(count(report, "src=\"data:image/png;base64,"), embeddedSnapshots);
    EXPECT_EQ(count(report, "(not embedded: a report embeds at most 16 snapshots, 32 MiB of pictures)"), snapshots - embeddedSnapshots);
    EXPECT_NE(report.find("<a href=\"20-s20.png\">20-s20.png</a> (not embedded"), std::string::npos);
}

TEST(BoundedRun, TheDeadlineStopsARunAndItsReportSaysWhereItStopped) {
    struct Case {
        const char* what;
        std::string steps;
        std::string modules;
        std::vector<std::string> options;
    };
    // A million passes of 1500 events each would take hours; Brenlow opens a
    // sound device, so under the capture its waits take the time they say.
    const Case cases[] = {
        {"passes", "title Long\ngauge FloodingEvents\npasses 1000000\nsnapshot never\n", floodingFolder(), {"--unpaced"}},
        {"wait", "title Long wait\ngauge Brenlow\npasses 2\nwait 600\nwait 600\nsnapshot never\n",
         folderOf(toolPaths().brenlow), {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const std::string folder = freshFolder(std::string("bounded-deadline-") + each.what);
        const std::string scenario = writeTextFile(folder + "/long.txt", each.steps);
        std::vector<std::string> arguments = {"run", scenario, "--modules", each.modules, "--deadline", "1", "--out",
                                              folder + "/out"};
        arguments.insert(arguments.end(), each.options.begin(), each.options.end());
        const ToolRun run = runPanelhost(arguments);
        ASSERT_EQ(run.exitCode, deadlinePassed) << run.out << run.err;
        EXPECT_NE(run.out.find("the run's deadline of 1 s passed at line "), std::string::npos) << run.out;
        EXPECT_FALSE(fileExists(folder + "/out/01-never.png"));
        const std::string report = readTextFile(folder + "/out/report.html");
        EXPECT_NE(report.find("the run's deadline of 1 s passed"), std::string::npos);
        EXPECT_NE(report.find("the rest of the scenario was not run"), std::string::npos);
        EXPECT_GT(fileSize(folder + "/out/trace.txt"), 0u);
    }
}

TEST(BoundedRun, TheDeadlineIsAWholeNumberOfSeconds) {
    for (const char* given : {"0", "-1", "1.5", "soon"}) {
        const ToolRun run = runPanelhost({"run", toolPaths().scenarios + "/trim_click_scenario.txt", "--deadline", given});
        EXPECT_EQ(run.exitCode, 2) << given << run.err;
        EXPECT_NE(run.err.find("--deadline"), std::string::npos) << given << run.err;
    }
}

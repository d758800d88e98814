// panelhost survives whatever it is given: gauges that crash or hang, a
// module whose records point nowhere, paths outside any code page, panels
// too large or placed off the edge, and careless output and option use.
// Each row is run as a user runs it and its exit code and message checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

// The exit codes the rows expect. A panel file with a bad place gives badInputFile, a module that
// cannot be opened or read gives badModule, and a mistaken option gives usageError. A gauge that
// crashes or hangs gives gaugeBrokeARule, except in live, which is expected to end with ok after
// the same stack overflow.
constexpr int ok = 0, gaugeBrokeARule = 1, usageError = 2, badInputFile = 3, badModule = 4, cannotWrite = 5;

// One command line with the result it must have. Messages are matched as parts, so a row can leave
// out what varies from one build or system to another.
struct Row {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;          // a part of what stderr (or stdout, for --help) must say
    std::string mustNotExist;     // a file the run must not leave, "" for none
    // Set in the rows that succeed, whose result or usage text goes to stdout; the rows that fail
    // leave it false and are judged by stderr.
    bool onStdout = false;
};

// Runs one row and judges its exit code, its message and the file it must not leave. The checks
// are EXPECTs, so a row that fails does not keep the rest of its table from running, and the trace
// names the row.
void expectRow(const Row& row) {
    SCOPED_TRACE(row.what);
    const ToolRun run = runPanelhost(row.arguments);
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    const std::string& said = row.onStdout ? run.out : run.err;
    EXPECT_NE(said.find(row.message), std::string::npos)
        << "should say \"" << row.message << "\", it says:\n" << said;
    // Wine prints these words when a fault goes unhandled, so finding them would mean that a
    // gauge's crash got past panelhost's own handling.
    EXPECT_EQ(said.find("starting debugger"), std::string::npos) << said;
    if (!row.mustNotExist.empty()) {
        EXPECT_FALSE(fileExists(row.mustNotExist)) << row.mustNotExist;
    }
}

// Replaces a copy that is already there. A failure is recorded as a failed expectation rather than
// thrown, and the target path is returned either way, so the caller can use the call as the
// module's path.
std::string copyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(pathFromUtf8(from), pathFromUtf8(to), std::filesystem::copy_options::overwrite_existing,
                               error);
    EXPECT_FALSE(error) << "copying " << from << " to " << to << ": " << error.message();
    return to;
}

// Crashes and hangs come from the text callback when its variable, 500, reads NaN.
TEST(SurvivesAnyInput, GaugesThatCrashOrHangAreReportedByRoutineAddressAndStep) {
    const std::string folder = freshFolder("faults");
    // One path serves all the preview rows, because none of them may leave a picture. A row that
    // wrongly writes it can therefore make later rows fail as well; look at the first failure.
    const std::string png = folder + "/frame.png";
    // Addresses are matched only up to `+0x`, since the offset depends on how the fixture was
    // compiled. A hang in the gauge's own code is reported with its callback and address, but one
    // asleep inside Windows only with the call and the pass. The corrupted descriptor must be
    // refused with the same words by preview and by bench.
    const Row rows[] = {
        {"a crashing gauge in preview",
         {"preview", toolPaths().crashing, "--set", "500=nan", "--out", png},
         gaugeBrokeARule,
         "panelhost preview: Fixture crashed in the text callback of Fixture 1, during onUpdate (pass 1): "
         "access violation writing 0x00000000 at CrashingCallback.gau+0x",
         png},
        {"a hanging gauge in preview",
         {"preview", toolPaths().hanging, "--set", "500=nan", "--passes", "3", "--timeout", "2", "--out", png},
         gaugeBrokeARule,
         "panelhost preview: Fixture hung in the text callback of Fixture 1, during onUpdate (pass 1): "
         "no return within 2 s (running at HangingCallback.gau+0x",
         png},
        {"a gauge that crashes as it starts",
         {"preview", toolPaths().crashingAtStart, "--out", png},
         gaugeBrokeARule,
         "panelhost preview: Fixture crashed in onInitialise (start): access violation writing 0x00000000 at "
         "CrashingAtStart.gau+0x",
         png},
        {"a gauge that hangs asleep in Windows, out of reach",
         {"preview", toolPaths().sleepingCallback, "--set", "500=nan", "--timeout", "2", "--out", png},
         gaugeBrokeARule,
         "panelhost: onUpdate of gauge Fixture (pass 1): no return within 2 s, waiting inside Windows",
         png},
        {"a corrupted descriptor pointer",
         {"preview", toolPaths().corruptedDescriptor, "--out", png},
         badModule,
         "its records cannot be read: Linkage names gauge descriptor 1 at 0x00001234, outside the module",
         png},
        {"a corrupted descriptor pointer in the bench",
         {"bench", "--samples", "5", "--batch", "5", toolPaths().corruptedDescriptor},
         badModule,
         "CorruptedDescriptor.gau: its records cannot be read: Linkage names gauge descriptor 1 at 0x00001234, outside "
         "the module", ""},
    };
    for (const Row& row : rows) expectRow(row);

    // A crash is over at once: only Wine's start-up and the one pass.
    runPanelhost({"preview", toolPaths().crashing, "--set", "500=nan", "--out", png});
    // The crash was run again by itself just above, because the last row of the table is a bench
    // run and its time would say nothing about a crash.
    EXPECT_LT(lastRunSeconds(), 30.0);
}

// The run stops at the step where the gauge failed, and still says what happened up to it.
TEST(SurvivesAnyInput, ARunWhoseGaugeCrashesOrHangsStillWritesItsTraceAndReport) {
    // `extra` holds options that only one row needs: the hang gets a short timeout, while the
    // crash ends without one. `message` leaves out the command's prefix because it is looked for
    // in the report as well as on stderr.
    struct RunRow {
        const char* what;
        std::string module;
        std::vector<std::string> extra;
        std::string message;
    } rows[] = {
        {"crashing", toolPaths().crashing, {},
         "Fixture crashed in the text callback of Fixture 1, during onUpdate (line 6, pass 3): access violation "
         "writing 0x00000000 at CrashingCallback.gau+0x"},
        {"hanging", toolPaths().hanging, {"--timeout", "2"},
         "Fixture hung in the text callback of Fixture 1, during onUpdate (line 6, pass 3): no return within "
         "2 s (running at HangingCallback.gau+0x"},
    };
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = freshFolder(std::string("run-") + row.what);
        const std::string scenario =
            writeTextFile(folder + "/fault.txt", "gauge \"" + row.module +
                                                     "\"\nset 500 2\npasses 2\nsnapshot before\nset 500 nan\n"
                                                     "passes 3\nsnapshot after\n");
        std::vector<std::string> arguments = {"run", scenario, "--unpaced", "--out", folder + "/out"};
        arguments.insert(arguments.end(), row.extra.begin(), row.extra.end());
        const ToolRun run = runPanelhost(arguments);
        EXPECT_EQ(run.exitCode, gaugeBrokeARule) << run.err;
        EXPECT_NE(run.err.find("panelhost run: " + row.message), std::string::npos) << run.err;
        EXPECT_TRUE(fileExists(folder + "/out/01-before.png"));
        EXPECT_FALSE(fileExists(folder + "/out/02-after.png")) << "no step after the failure runs";
        const std::string trace = readTextFile(folder + "/out/trace.txt");
        EXPECT_NE(trace.find("line 6, pass 3\tFixture\t"), std::string::npos) << trace;
        // `what` is a plain pointer, so one side is made a std::string to compare the text and not
        // the addresses.
        EXPECT_NE(trace.find(row.what == std::string("crashing") ? "CRASHED in the text callback" : "HUNG in the text callback"),
                  std::string::npos)
            << trace;
        const std::string report = readTextFile(folder + "/out/report.html");
        EXPECT_NE(report.find("id=failure"), std::string::npos);
        // The same text can be looked for in HTML because it holds no character that HTML would
        // escape; keep that so when changing the message.
        EXPECT_NE(report.find(row.message), std::string::npos);
        EXPECT_NE(report.find("line 6; the rest of the scenario was not run"), std::string::npos);
    }

    // Before the first step: the report says so.
    const std::string folder = freshFolder("run-at-start");
    const std::string scenario = writeTextFile(
        folder + "/start.txt", "gauge \"" + toolPaths().crashingAtStart + "\"\npasses 2\nsnapshot never\n");
    const ToolRun run = runPanelhost({"run", scenario, "--unpaced", "--out", folder + "/out"});
    EXPECT_EQ(run.exitCode, gaugeBrokeARule) << run.err;
    EXPECT_NE(run.err.find("panelhost run: Fixture crashed in onInitialise (start): access violation"),
              std::string::npos)
        << run.err;
    EXPECT_NE(readTextFile(folder + "/out/trace.txt").find("start\tFixture\tCRASHED in onInitialise"),
              std::string::npos);
    EXPECT_NE(readTextFile(folder + "/out/report.html").find("while the gauges started; the rest of the scenario was not run"),
              std::string::npos);
    EXPECT_FALSE(fileExists(folder + "/out/01-never.png"));
}

// Callbacks that overflow the stack, open a message box or end their thread
// when their variable, 500, reads 1e300: every command ends, by itself, with
// the cause in words. Before, preview of the first and the last never ended,
// and the second was only "waiting inside Windows".
TEST(SurvivesAnyInput, EveryCommandEndsAndNamesAStackOverflowOrAModalWindow) {
    // The three fixtures below are looked for beside CrashingAtStart.gau, so the build has to put
    // them all in one folder.
    const std::string fixtures = folderOf(toolPaths().crashingAtStart);
    const std::string overflowing = fixtures + "/OverflowingCallback.gau", modal = fixtures + "/ModalCallback.gau",
                      threadEnding = fixtures + "/ThreadEndingCallback.gau";
    const std::string folder = freshFolder("overflow-and-modal");
    auto scenario = [&](const std::string& module, const char* name) {
        return writeTextFile(folder + "/" + name + ".txt",
                             "gauge \"" + module + "\"\nset 500 1e300\npasses 2\nsnapshot after\n");
    };
    // Starts at the gauge's name because the commands put different words before it: preview its
    // own prefix, live `gauge failed: `.
    const std::string overflowed =
        "Fixture crashed in the text callback of Fixture 1, during onUpdate (pass 1): stack overflow (0xC00000FD) at "
        "OverflowingCallback.gau+0x";
    const std::string waited =
        ": opened a modal window \"Fixture\\x09says\\x01\" (a message box) and waited in it, past 2 s, where it "
        "cannot be stopped safely; ending here";
    // Unlike Row, this carries standard input, for live, and its message may be on either stream.
    // The scenario files are written while the table is being built, so they all exist before the
    // first row runs.
    struct EndRow {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;  // live's standard input
        int exitCode;
        std::string message;  // a part of what it printed, on either stream
    } rows[] = {
        {"preview, overflowing", {"preview", overflowing, "--set", "500=1e300", "--timeout", "2", "--out", folder + "/o.png"},
         "", gaugeBrokeARule, "panelhost preview: " + overflowed},
        {"preview, modal", {"preview", modal, "--set", "500=1e300", "--timeout", "2", "--out", folder + "/m.png"},
         "", gaugeBrokeARule, "panelhost: onUpdate of gauge Fixture (pass 1)" + waited},
        {"run, overflowing", {"run", scenario(overflowing, "o"), "--unpaced", "--timeout", "2", "--out", folder + "/o"},
         "", gaugeBrokeARule,
         "Fixture crashed in the text callback of Fixture 1, during onUpdate (line 3, pass 1): stack overflow"},
        {"run, modal", {"run", scenario(modal, "m"), "--unpaced", "--timeout", "2", "--out", folder + "/m"},
         "", gaugeBrokeARule, "panelhost: onUpdate of gauge Fixture (line 3, pass 1)" + waited},
        // After the old build's overflow the new one is not run: the thread has no guard page left.
        {"diff, overflowing", {"diff", overflowing, overflowing, "--set", "500=1e300", "--timeout", "2"},
         "", gaugeBrokeARule,
         "nothing more is run after the stack overflow in onUpdate of gauge Fixture (pass 1): the panel's thread has "
         "no guard page left; ending here"},
        {"diff, modal", {"diff", modal, modal, "--set", "500=1e300", "--timeout", "2"},
         "", gaugeBrokeARule, "panelhost: onUpdate of gauge Fixture (pass 1)" + waited},
        {"live, overflowing", {"live", overflowing, "--set", "500=1e300"}, "passes 2\nquit\n", ok,
         "gauge failed: " + overflowed},
        {"preview, thread ended", {"preview", threadEnding, "--set", "500=1e300", "--out", folder + "/t.png"},
         "", gaugeBrokeARule,
         "panelhost: onUpdate of gauge Fixture (pass 1): ended the thread it was called on, and never returned; ending here"},
        {"run, thread ended", {"run", scenario(threadEnding, "t"), "--unpaced", "--out", folder + "/t"},
         "", gaugeBrokeARule,
         "panelhost: onUpdate of gauge Fixture (line 3, pass 1): ended the thread it was called on, and never returned"},
    };
    for (const EndRow& row : rows) {
        SCOPED_TRACE(row.what);
        const ToolRun run = runPanelhost(row.arguments, row.input);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
        // Both streams are joined because the commands differ in where they report, and line ends
        // are made alike first.
        const std::string said = withUnixLineEnds(run.out + run.err);
        EXPECT_NE(said.find(row.message), std::string::npos) << "should say \"" << row.message << "\", it says:\n" << said;
        // None of these endings may be called a hang, not even the message box that outlasts its
        // timeout: each must be named by its own cause.
        EXPECT_EQ(said.find("hung"), std::string::npos) << said;
    }
}

TEST(SurvivesAnyInput, PathsOutsideTheCodePageWorkInEveryCommand) {
    // Accented Latin letters, Japanese and a space meet in one path. The u8 literals are joined to
    // std::string, which works up to C++17; from C++20 they are char8_t by default and would not
    // compile here.
    const std::string folder = freshFolder(u8"ünï cødé 日本") + u8"/my gauges";
    std::filesystem::create_directories(pathFromUtf8(folder));
    const std::string module = copyFile(toolPaths().quillet, folder + u8"/Tavrin ß.gau");
    const std::string png = folder + u8"/frame ü.png";
    // The gauge is named without a folder, and the run row gives no --modules; the module was
    // copied to the scenario's own folder just above.
    const std::string scenario = writeTextFile(
        folder + u8"/sweep ö.txt", u8"gauge \"Tavrin ß.gau\"\nset 318 2816\npasses 2\nsnapshot twelve\n");
    // Three of the four messages hold letters outside ASCII, so those names must not only open the
    // right files but also be printed as UTF-8.
    const Row rows[] = {
        {"preview", {"preview", module, "--set", "318=2816", "--out", png}, ok, png + ": ", "",
         true},
        {"run", {"run", scenario, "--unpaced", "--out", folder + u8"/läuft"}, ok, u8"läuft/report.html", "", true},
        {"check", {"check", "--only", "file", module}, ok, "0 failed", "", true},
        {"bench", {"bench", "--samples", "5", "--batch", "5", module}, ok, u8"Tavrin ß.gau", "", true},
    };
    for (const Row& row : rows) expectRow(row);
    // expectRow can only check that a file is absent, so the pictures that must exist are checked
    // here. The preview and run rows write them.
    EXPECT_TRUE(fileExists(png));
    EXPECT_TRUE(fileExists(folder + u8"/läuft/01-twelve.png"));
}

TEST(SurvivesAnyInput, PanelsLargerThanThePictureLimitOrOffItsEdgeAreFileLineErrors) {
    const std::string folder = freshFolder("large-panels");
    const std::string modules = folderOf(toolPaths().brenlow);
    // The gauge stands on the second line of each panel file, which is why the errors below start
    // with the file's name and `:2: `.
    auto panel = [&](const char* name, const char* place) {
        return writeTextFile(folder + "/" + name + ".cfg", std::string("[Window00]\ngauge00=Brenlow!Brenlow, ") + place + "\n");
    };
    // The gauge is 130 pixels wide. At x = 4000 the place itself is in range, but the gauge would
    // end at 4130, past 4096; at x = 3900 it ends at 4030 and fits. The other two places are out
    // of range whatever the size of the gauge.
    const std::string huge = panel("huge", "100000, 100000"), negative = panel("negative", "-5, 10"),
                      offEdge = panel("off-edge", "4000, 0"), nearEdge = panel("near-edge", "3900, 0");
    const std::string png = folder + "/frame.png";
    // Stops just before the coordinates, so each row adds its own place and the closing backquote.
    const std::string placeForm = "expected `gaugeNN=Module!Gauge, x, y` with x and y from 0 to 4095 (a panel is at "
                                  "most 4096 x 4096 pixels), got `gauge00=Brenlow!Brenlow, ";
    // The near-edge panel is used twice: it is fine at its own size, but --scale 2 would make it
    // 8060 wide, which is a usage error because the option and not the file is at fault. The row
    // that succeeds must stay last, since it writes frame.png, which the rows before it must not
    // find.
    const Row rows[] = {
        {"far past the limit", {"preview", huge, "--modules", modules, "--out", png}, badInputFile,
         huge + ":2: " + placeForm + "100000, 100000`", png},
        {"a negative place", {"preview", negative, "--modules", modules, "--out", png}, badInputFile,
         negative + ":2: " + placeForm + "-5, 10`", png},
        {"partly past the edge", {"preview", offEdge, "--modules", modules, "--out", png}, badInputFile,
         offEdge + ":2: gauge Brenlow (130 x 86) at 4000, 0 reaches past the edge of the largest panel, 4096 x 4096 "
                   "pixels",
         png},
        {"a scale past the limit", {"preview", nearEdge, "--modules", modules, "--scale", "2", "--out", png},
         usageError, "--scale 2 would make the 4030 x 86 panel a 8060 x 172 picture, larger than 4096 x 4096", png},
        {"right at the edge", {"preview", nearEdge, "--modules", modules, "--out", png}, ok,
         png + ": 4030 x 86 after 1 pass", "", true},
    };
    for (const Row& row : rows) expectRow(row);
}

TEST(SurvivesAnyInput, OutputAndOptionMistakesAreSaidPlainly) {
    const std::string folder = freshFolder("options");
    // No row may write this file; the row that succeeds in making a picture uses set.png, so the
    // two do not disturb each other.
    const std::string png = folder + "/frame.png";
    const std::string truncated = folder + "/Truncated.gau";
    const std::string whole = readTextFile(toolPaths().brenlow);
    // The first 3000 bytes still describe section .text but do not hold all of it, so the module
    // fails on its section and not on its header.
    writeTextFile(truncated, whole.substr(0, 3000));
    // The parent folders are never made, so the picture cannot be written there.
    const std::string unwritable = folder + "/no/such/folder/frame.png";
    // A plain file stands where run wants to make its output folder.
    const std::string blocker = writeTextFile(folder + "/a-file", "in the way\n");
    const std::string scenarioFile =
        writeTextFile(folder + "/one.txt", "gauge \"" + toolPaths().quillet + "\"\npasses 1\n");
    // The `cannot write` and `cannot make` messages are matched up to the colon, because the
    // reason after it is the system's wording. x.txt is not written by this test, so the --unpaced
    // row passes only if options are judged before the scenario is opened. Of two --set for one
    // variable the last counts: 2816 gives (2816 - 16) / 200 = 14, where 0 would not.
    const Row rows[] = {
        {"cannot write, and why", {"preview", toolPaths().quillet, "--out", unwritable}, cannotWrite,
         "cannot write " + unwritable + ": ", ""},
        {"a run folder where a file is", {"run", scenarioFile, "--unpaced", "--out", blocker}, cannotWrite,
         "cannot make the folder " + blocker + ": ", ""},
        {"a picture not named .png", {"preview", toolPaths().quillet, "--out", folder + "/frame.jpg"}, usageError,
         "--out names a .png file, got `" + folder + "/frame.jpg`", folder + "/frame.jpg"},
        {"--out twice", {"preview", toolPaths().quillet, "--out", png, "--out", folder + "/b.png"}, usageError,
         "--out given twice", png},
        {"--passes twice", {"preview", toolPaths().quillet, "--passes", "1", "--passes", "2", "--out", png},
         usageError, "--passes given twice", png},
        {"--unpaced twice", {"run", "x.txt", "--unpaced", "--unpaced"}, usageError, "--unpaced given twice", ""},
        {"--set more than once is fine",
         {"preview", toolPaths().quillet, "--set", "318=0", "--set", "318=2816", "--out", folder + "/set.png"}, ok,
         "Tavrin: \" 14\" green", "", true},
        {"preview --help", {"preview", "--help"}, ok, "usage: panelhost preview MODULE.gau|PANEL.cfg", "", true},
        {"run -h", {"run", "-h"}, ok, "usage: panelhost run SCENARIO.txt", "", true},
        {"check --help", {"check", "--help"}, ok, "usage: panelhost check [options] MODULE.gau", "", true},
        {"bench -h", {"bench", "-h"}, ok, "usage: panelhost bench", "", true},
        {"panelhost --help", {"--help"}, ok, "usage: panelhost run SCENARIO.txt", "", true},
        {"bench on a missing module", {"bench", folder + "/Missing.gau"}, badModule,
         "panelhost bench: cannot open " + folder + "/Missing.gau", ""},
        {"a module cut short", {"preview", truncated, "--out", png}, badModule,
         "Truncated.gau: section .text runs past the end of the file (to byte ", png},
    };
    for (const Row& row : rows) expectRow(row);
    // Run again because expectRow does not hand back what was printed.
    const ToolRun unwritten = runPanelhost({"preview", toolPaths().quillet, "--out", unwritable});
    const size_t reason = unwritten.err.find(unwritable + ": ");
    ASSERT_NE(reason, std::string::npos);
    // The reason should begin after the path, a colon and a space, at size + 2. With nothing
    // there, a Windows line end would put the newline at size + 3, so it has to lie beyond that.
    EXPECT_GT(unwritten.err.find('\n', reason), reason + unwritable.size() + 3) << "a reason follows: " << unwritten.err;
}

TEST(SurvivesAnyInput, ARunReplacesItsOwnEarlierOutputsAndNothingElse) {
    const std::string folder = freshFolder("reused");
    const std::string out = folder + "/out";
    std::filesystem::create_directories(pathFromUtf8(out));
    // Names that come close to a snapshot's `01-name.png` without matching it: no number, one
    // digit only, and an extension in capitals. They are written before the first run, so they
    // have to outlast both.
    for (const char* own : {"notes.txt", "diagram.png", "7-short.png", "99-x.PNG"}) writeTextFile(out + "/" + own, "mine\n");
    const std::string gauge = "gauge \"" + toolPaths().quillet + "\"\n";
    // Three snapshots here against one in the later scenario, which also has another name. All
    // three old pictures must therefore be removed, as none would simply be overwritten.
    const std::string earlier =
        writeTextFile(folder + "/earlier.txt", gauge + "passes 1\nsnapshot first\nsnapshot second\nsnapshot third\n");
    const ToolRun first = runPanelhost({"run", earlier, "--unpaced", "--out", out});
    ASSERT_EQ(first.exitCode, ok) << first.err;
    // Shows that the old pictures were there, so that their absence later means the second run
    // removed them.
    ASSERT_TRUE(fileExists(out + "/03-third.png"));
    const std::string earlierTrace = readTextFile(out + "/trace.txt");
    // Two passes instead of one and another snapshot name, so the new trace has reason to differ
    // from the one kept above.
    const std::string scenario = writeTextFile(folder + "/one.txt", gauge + "passes 2\nsnapshot only\n");
    const ToolRun run = runPanelhost({"run", scenario, "--unpaced", "--out", out});
    ASSERT_EQ(run.exitCode, ok) << run.err;
    for (const char* gone : {"01-first.png", "02-second.png", "03-third.png"})
        EXPECT_FALSE(fileExists(out + "/" + gone)) << gone;
    EXPECT_TRUE(fileExists(out + "/01-only.png"));
    // trace.txt has the same name in both runs, so only its contents can show that it was
    // replaced.
    EXPECT_NE(readTextFile(out + "/trace.txt"), earlierTrace);
    // The contents are compared, not just the presence, so a file that was rewritten is noticed
    // too.
    for (const char* own : {"notes.txt", "diagram.png", "7-short.png", "99-x.PNG"})
        EXPECT_EQ(readTextFile(out + "/" + own), "mine\n") << own;
}

}  // namespace

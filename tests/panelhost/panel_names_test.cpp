// Two gauges on one panel: what one of them does is blamed on it and named as
// it, whatever its place on the panel and whatever the other gauge is called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

// Puts two gauges on one panel, runs panelhost on it and checks which gauge the output names.
// copyInto and panelOf prepare a folder for each test, with modules copied under chosen file names
// and a panel file that refers to them by those names, and the same folder is then passed as
// --modules. The PanelBlame tests pair a healthy gauge with a misbehaving one and try both orders,
// so that a result cannot hang on the place. The PanelNames tests load one module under two file
// names, so the gauge name alone is ambiguous, and follow the qualified names through preview, run
// and live.
std::string copyInto(const std::string& folder, const std::string& from, const std::string& name) {
    std::error_code error;
    const std::string to = folder + "/" + name;
    std::filesystem::copy_file(pathFromUtf8(from), pathFromUtf8(to), std::filesystem::copy_options::overwrite_existing,
                               error);
    EXPECT_FALSE(error) << "copying " << from << " to " << to << ": " << error.message();
    return to;
}

// Numbers the entries from gauge00 in the order given: a first line "Quillet!Tavrin, 0, 0" becomes
// "gauge00=Quillet!Tavrin, 0, 0". The zero is fixed text, so this suits up to ten lines; an
// eleventh would be written as gauge010. A file of the same name is replaced, which the loops
// below use to try another order.
std::string panelOf(const std::string& folder, const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "[Window00]\n";
    for (size_t i = 0; i < lines.size(); ++i) text += "gauge0" + std::to_string(i) + "=" + lines[i] + "\n";
    return writeTextFile(folder + "/" + name, text);
}

// The fixture writes "ok" through the host's buffer, then 0x10 into its
// element's buffer field. Painting follows no such field: nothing crashes,
// whichever gauge comes first, and the broken rule is the fixture's.
TEST(PanelBlame, ASpoiltTextBufferAddressIsTheGaugesRuleNotACrashOfAnother) {
    const std::string folder = freshFolder("spoilt_text_pointer");
    copyInto(folder, toolPaths().quillet, "Quillet.gau");
    copyInto(folder, toolPaths().spoilingTextPointer, "Spoiling.gau");
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } orders[] = {
        {"Quillet first", {"Quillet!Tavrin, 0, 0", "Spoiling!Fixture, 200, 0"}},
        {"the fixture first", {"Spoiling!Fixture, 0, 0", "Quillet!Tavrin, 200, 0"}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        const std::string panel = panelOf(folder, "panel.cfg", order.lines);
        const ToolRun run = runPanelhost({"preview", panel, "--modules", folder, "--out", folder + "/panel.png"});
        const std::string out = withUnixLineEnds(run.out), err = withUnixLineEnds(run.err);
        EXPECT_EQ(run.exitCode, 1) << out << err;  // a broken rule, and the run went on to its end
        EXPECT_EQ(err.find("crashed"), std::string::npos) << err;
        EXPECT_NE(out.find("  Fixture: \"ok\" green\n"), std::string::npos) << out;
        EXPECT_NE(out.find("  Tavrin: \"  0\" green\n"), std::string::npos) << out;
        // The message starts with the gauge's name and also gives the pass and the address
        // written, so the rule is tied to the one gauge that broke it.
        EXPECT_NE(err.find("Fixture: pass 1: Fixture 1 set its text buffer address to 0x00000010 in its callback"),
                  std::string::npos)
            << err;
        // Searches standard error alone, because standard output rightly has a `Tavrin:` line with
        // its text. Any complaint that began with the healthy gauge's name would be found here.
        EXPECT_EQ(err.find("Tavrin:"), std::string::npos) << err;
        EXPECT_TRUE(fileExists(folder + "/panel.png"));
    }
}

// The fixture makes its own records unreadable in onDraw, so painting it
// faults: the fault is that gauge's, whichever place it has on the panel.
TEST(PanelBlame, AFaultWhilePaintingAGaugeNamesThatGauge) {
    const std::string folder = freshFolder("unreadable_records");
    copyInto(folder, toolPaths().quillet, "Quillet.gau");
    copyInto(folder, toolPaths().unreadableRecords, "Unreadable.gau");
    for (const auto& lines : {std::vector<std::string>{"Quillet!Tavrin, 0, 0", "Unreadable!Fixture, 200, 0"},
                              std::vector<std::string>{"Unreadable!Fixture, 0, 0", "Quillet!Tavrin, 200, 0"}}) {
        // The first entry is enough of a label, since the two orders start with different gauges.
        SCOPED_TRACE(lines.front());
        const std::string panel = panelOf(folder, "panel.cfg", lines);
        const ToolRun run = runPanelhost({"preview", panel, "--modules", folder, "--out", folder + "/panel.png"});
        const std::string err = withUnixLineEnds(run.err);
        // The fault comes up in the host's own painting, not in the gauge's callback, so the
        // message has to say both whose records they were and what the host was doing.
        EXPECT_NE(err.find("Fixture crashed in its records, while the host painted them (frame): access violation"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("Tavrin crashed"), std::string::npos) << err;
    }
}

// Brenlow.gau and a copy of it, BrenlowB.gau: two gauges named Brenlow. Each
// goes by its module wherever a name appears, and an expectation must say which.
struct TwinPanel {
    // Holds the panel file and both modules, so the tests pass it as --modules too.
    std::string folder;
    std::string panel;
};

// The module is copied under two names because a panel that lists one module file twice is
// refused. Each test gives its own folder name, so their recordings and pictures stay apart.
TwinPanel twinPanel(const std::string& name) {
    TwinPanel twins{freshFolder(name), {}};
    copyInto(twins.folder, toolPaths().brenlow, "Brenlow.gau");
    copyInto(twins.folder, toolPaths().brenlow, "BrenlowB.gau");
    twins.panel = panelOf(twins.folder, "twins.cfg", {"Brenlow!Brenlow, 0, 0", "BrenlowB!Brenlow, 200, 0"});
    return twins;
}

constexpr char legsDown[] = "set 331 16383\nset 332 16383\nset 333 16383\nset 334 16383\npasses 2\n";
constexpr char eitherBrenlow[] =
    "expected one of the 2 gauges named Brenlow on the panel by its module: Brenlow!Brenlow or BrenlowB!Brenlow";

TEST(PanelNames, PreviewNamesTwoGaugesOfOneNameByTheirModules) {
    const TwinPanel twins = twinPanel("twins_preview");
    const ToolRun run = runPanelhost({"preview", twins.panel, "--modules", twins.folder, "--set", "331=16383", "--out",
                                      twins.folder + "/twins.png"});
    const std::string out = withUnixLineEnds(run.out);
    EXPECT_EQ(run.exitCode, 0) << out << run.err;
    // Each text line is matched from its two leading spaces to its line break, so a bare
    // `Brenlow:` or a missing element would not pass.
    for (const char* line : {"  Brenlow!Brenlow: \"NOSE\" green, \"LEFT\" green, \"CENT\" green, \"RIGHT\" green\n",
                             "  BrenlowB!Brenlow: \"NOSE\" green, \"LEFT\" green, \"CENT\" green, \"RIGHT\" green\n",
                             "  font BrenlowB!Brenlow 1, 2, 3, 4: "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
}

TEST(PanelNames, RunJudgesEachTwinByItsQualifiedNameAndRefusesTheBareOne) {
    const TwinPanel twins = twinPanel("twins_run");
    // The exit codes tell the outcomes apart: 0 when all expectations are met, 6 when one is
    // judged and fails, 3 when the scenario is refused. The second case is wrong on purpose:
    // element 2 reads "LEFT", so the failure must report that text under the second twin's name.
    const struct {
        const char* what;
        std::string expectations;
        int exitCode;
        std::vector<std::string> words;  // in what it printed, standard output then standard error
    } cases[] = {
        {"each named by its module",
         "expect Brenlow!Brenlow 1 text \"NOSE\"\nexpect BrenlowB!Brenlow 4 text \"RIGHT\"\n", 0,
         {"expectations: 2 met, 0 failed"}},
        {"the second twin's text judged as its own",
         "expect BrenlowB!Brenlow 2 text \"NOSE\"\n", 6,
         {"FAILED line 7     BrenlowB!Brenlow 2 text \"NOSE\": got \"LEFT\""}},
        {"the bare name, which could mean either", "expect Brenlow 1 text \"NOSE\"\n", 3,
         {std::string("twins.txt:7: ") + eitherBrenlow}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The panel file is named without a folder and is found because the scenario is written
        // beside it.
        const std::string scenario =
            writeTextFile(twins.folder + "/twins.txt", std::string("panel twins.cfg\n") + legsDown + row.expectations);
        const std::string out = twins.folder + "/out";
        const ToolRun run = runPanelhost({"run", scenario, "--modules", twins.folder, "--out", out});
        const std::string printed = withUnixLineEnds(run.out) + withUnixLineEnds(run.err);
        EXPECT_EQ(run.exitCode, row.exitCode) << printed;
        for (const std::string& words : row.words) EXPECT_NE(printed.find(words), std::string::npos) << words << "\nin:\n" << printed;
        if (row.exitCode == 3) continue;  // refused before it ran
        const std::string trace = readTextFile(out + "/trace.txt");
        EXPECT_NE(trace.find("start\tBrenlowB!Brenlow\tinstallElements("), std::string::npos) << trace;
        // With a tab on both sides this matches a whole column. In a qualified name an exclamation
        // mark stands before the last `Brenlow`, so those lines do not trip it.
        EXPECT_EQ(trace.find("\tBrenlow\t"), std::string::npos) << "a trace line names a bare twin";
    }
}

TEST(PanelNames, LiveRefusesTheBareNameAndRecordsTheQualifiedOnes) {
    const TwinPanel twins = twinPanel("twins_live");
    const std::string recording = twins.folder + "/recorded.txt";
    // The second argument is what the session reads on standard input. The refused line must not
    // end the session: `quit` comes after it, and the recording is still expected to be complete.
    const ToolRun run = runPanelhost({"live", twins.panel, "--modules", twins.folder, "--record", recording},
                                     std::string(legsDown) + "expect Brenlow 1 text \"NOSE\"\nquit\n");
    EXPECT_NE(withUnixLineEnds(run.err).find(std::string("standard input:6: ") + eitherBrenlow), std::string::npos)
        << run.err;
    const std::string recorded = withUnixLineEnds(readTextFile(recording));
    EXPECT_NE(recorded.find("expect Brenlow!Brenlow 1 text \"NOSE\"\n"), std::string::npos) << recorded;
    // Nobody typed an expectation for this twin, so the line shows that the recording writes its
    // own and qualifies the names in them.
    EXPECT_NE(recorded.find("expect BrenlowB!Brenlow 4 text \"RIGHT\"\n"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("cannot name apart"), std::string::npos) << recorded;
}

}  // namespace

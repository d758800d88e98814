// run --approve: the expectations that failed are rewritten to what the panel
// showed, each changed line printed with its number, every other byte kept
// (comments, blanks, indentation, CR LF); the scenario then runs clean. A
// run that fails for any other reason leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_run.h"

namespace {

constexpr int ok = 0, contractBroken = 1, badInputFile = 3, badModule = 4;

std::string modulesFolder() { return folderOf(toolPaths().quillet); }

ToolRun approve(const std::string& scenario, const std::string& out) {
    return runPanelhost({"run", scenario, "--modules", modulesFolder(), "--out", out, "--unpaced", "--approve"});
}

TEST(Approve, EveryKindOfExpectationIsRewrittenAndTheRestOfTheFileKept) {
    // CR LF throughout, and a last line without one.
    const std::string before =
        "# The trim readout, full nose down.\r\n"      // 1
        "gauge Quillet Tavrin\r\n"                     // 2
        "\r\n"                                         // 3
        "set 318 -16384\r\n"                           // 4
        "passes 2\r\n"                                 // 5
        "  expect Tavrin 1 text \"-80\"\t\r\n"         // 6
        "expect Tavrin 1 colour red\r\n"               // 7
        "expect Tavrin 1 hidden\r\n"                   // 8
        "expect Tavrin 1 text \"-82\"\r\n"             // 9  holds: kept as written
        "EXPECT Tavrin 1 COLOUR #00FF00\r\n"           // 10 holds, in another case: kept as written
        "click 50 15\r\n"                              // 11
        "expect no event\r\n"                          // 12
        "expect event 0x000100E6 7\r\n"                // 13
        "click 50 15\r\n"                              // 14
        "expect event 0x00010001\r\n"                  // 15
        "expect sound playing";                        // 16
    const std::string after =
        "# The trim readout, full nose down.\r\n"
        "gauge Quillet Tavrin\r\n"
        "\r\n"
        "set 318 -16384\r\n"
        "passes 2\r\n"
        "  expect Tavrin 1 text \"-82\"\t\r\n"
        "expect Tavrin 1 colour green\r\n"
        "expect Tavrin 1 shown\r\n"
        "expect Tavrin 1 text \"-82\"\r\n"
        "EXPECT Tavrin 1 COLOUR #00FF00\r\n"
        "click 50 15\r\n"
        "expect event 0x000100E6 0\r\n"
        "expect no event\r\n"
        "click 50 15\r\n"
        "expect event 0x000100E6\r\n"
        "expect sound quiet";
    const std::string folder = freshFolder("approve-kinds");
    const std::string scenario = writeTextFile(folder + "/trim.txt", before);

    const ToolRun approved = approve(scenario, folder + "/out");
    ASSERT_EQ(approved.exitCode, ok) << approved.out << approved.err;
    EXPECT_EQ(readTextFile(scenario), after);
    const std::string out = withUnixLineEnds(approved.out);
    for (const char* changed : {
             "    line 6: expect Tavrin 1 text \"-80\" -> expect Tavrin 1 text \"-82\"\n",
             "    line 7: expect Tavrin 1 colour red -> expect Tavrin 1 colour green\n",
             "    line 8: expect Tavrin 1 hidden -> expect Tavrin 1 shown\n",
             "    line 12: expect no event -> expect event 0x000100E6 0\n",
             "    line 13: expect event 0x000100E6 7 -> expect no event\n",
             "    line 15: expect event 0x00010001 -> expect event 0x000100E6\n",
             "    line 16: expect sound playing -> expect sound quiet\n",
         })
        EXPECT_NE(out.find(changed), std::string::npos) << "missing: " << changed << out;
    EXPECT_NE(out.find("  approved: 7 expectations in " + scenario + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("line 9:"), std::string::npos) << "an expectation that held is not rewritten\n" << out;
    EXPECT_EQ(approved.err.find("expected"), std::string::npos) << "approved failures are no errors\n" << approved.err;

    const ToolRun again = runPanelhost({"run", scenario, "--modules", modulesFolder(), "--out", folder + "/again", "--unpaced"});
    EXPECT_EQ(again.exitCode, ok) << again.out << again.err;
    EXPECT_NE(withUnixLineEnds(again.out).find("expectations: 9 met, 0 failed"), std::string::npos) << again.out;

    // Once they all hold, another --approve writes nothing.
    const ToolRun unchanged = approve(scenario, folder + "/unchanged");
    EXPECT_EQ(unchanged.exitCode, ok) << unchanged.out << unchanged.err;
    EXPECT_EQ(readTextFile(scenario), after);
    EXPECT_NE(unchanged.out.find("every expectation held"), std::string::npos) << unchanged.out;
}

TEST(Approve, ARunThatFailsOtherwiseLeavesTheScenarioAsItWas) {
    struct Case {
        const char* what;
        std::string text;
        int exitCode;
    };
    const std::string crashing = toolPaths().crashing;
    const Case cases[] = {
        // The crashing gauge's text callback writes through null when its variable 500 reads NaN.
        {"a gauge that crashes", "gauge \"" + crashing + "\"\r\nexpect no event\r\nset 500 nan\r\npasses 2\r\n",
         contractBroken},
        {"a line of no step", "gauge Quillet Tavrin\r\npasses 2\r\nexpect Tavrin 1 text \"x\"\r\nexpct no event\r\n",
         badInputFile},
        {"a module that is not there", "gauge Altimo\r\npasses 2\r\nexpect no event\r\n", badModule},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string folder = freshFolder("approve-refused");
        const std::string scenario = writeTextFile(folder + "/s.txt", row.text);
        const ToolRun run = approve(scenario, folder + "/out");
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
        EXPECT_EQ(readTextFile(scenario), row.text);
        EXPECT_EQ(run.out.find("approved"), std::string::npos) << run.out;
    }
}

}  // namespace

// panelhost bench weighing a module against a floor module in the same run:
// the rows it prints, and the floors it refuses. Only a few short samples: the
// figures themselves belong to `make bench`, not to a test.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

const std::vector<std::string> quickBench = {"bench", "--samples", "5", "--batch", "5"};

std::vector<std::string> bench(std::vector<std::string> more) {
    std::vector<std::string> arguments = quickBench;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A copy of Quillet.gau under another name is a floor with the same records:
// the ratio row shows a number, and the host control word is named.
TEST(BenchFloor, PrintsTheModuleOverItsFloorFromTheSameRun) {
    const std::string copy = freshFolder("bench-floor") + "/QuilletCopy.gau";
    ASSERT_TRUE(CopyFileW(wideFromUtf8(toolPaths().quillet).c_str(), wideFromUtf8(copy).c_str(), FALSE)) << copy;
    const ToolRun run = runPanelhost(bench({"--floor", copy, toolPaths().quillet}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\nfloor module +QuilletCopy\\.gau"))) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\nupdate pass, floor module \\(ns\\) +\\d+ \\(\\d+ to \\d+\\)")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\nmodule pass / floor pass +\\d\\.\\d{3} \\(")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("under the host x87 control\\s+word 0x027F"))) << run.out;

    const ToolRun other = runPanelhost(bench({"--host-x87", "0x007F", "--floor", copy, toolPaths().quillet}));
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.out.find("word 0x007F"), std::string::npos) << other.out;
}

TEST(BenchFloor, AModuleWithoutAFloorShowsDashes) {
    const ToolRun run = runPanelhost(bench({toolPaths().quillet}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\\nmodule pass / floor pass +-\\s"))) << run.out;
}

TEST(BenchFloor, RefusesAFloorThatIsNotTheModulesOwn) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        const char* saying;
    } cases[] = {
        {"a floor of another gauge", bench({"--floor", toolPaths().quillet, toolPaths().brenlow}), 1,
         "holds gauge Tavrin, not Brenlow"},
        {"more floors than modules", bench({"--floor", toolPaths().quillet, "--floor", toolPaths().quillet,
                                            toolPaths().brenlow}),
         2, "more --floor modules than modules"},
        {"a control word that is not hexadecimal", bench({"--host-x87", "0x12G", toolPaths().quillet}), 2,
         "--host-x87 wants a control word in hexadecimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runPanelhost(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.saying), std::string::npos) << run.err;
    }
}

}  // namespace

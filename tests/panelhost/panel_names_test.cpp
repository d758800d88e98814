// Two gauges on one panel: what one of them does is blamed on it and named as
// it, whatever its place on the panel and whatever the other gauge is called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

std::string copyInto(const std::string& folder, const std::string& from, const std::string& name) {
    std::error_code error;
    const std::string to = folder + "/" + name;
    std::filesystem::copy_file(pathFromUtf8(from), pathFromUtf8(to), std::filesystem::copy_options::overwrite_existing,
                               error);
    EXPECT_FALSE(error) << "copying " << from << " to " << to << ": " << error.message();
    return to;
}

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
        EXPECT_NE(err.find("Fixture: pass 1: Fixture 1 set its text buffer address to 0x00000010 in its callback"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("Tavrin:"), std::string::npos) << err;
        EXPECT_TRUE(fileExists(folder + "/panel.png"));
    }
}

}  // namespace

// The command reference made from a command table: every command's usage as
// --help prints it, under the line the usage check looks for, and a table of
// the options that stays a table whatever their words hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panelhost/command_reference.h"

namespace {

std::vector<CommandSpec> table() {
    CommandSpec paint;
    paint.name = "paint";
    paint.synopsis = "MODULE.gau|PANEL.cfg {options}";
    paint.about = "Paints one frame of a module|panel,\nthen stops. Exit status: 0 ok.\n";
    paint.options = {
        valueOption("--out", "FRAME.png", "the picture").mustBeGiven(),
        repeatedOption("--set", "ID=VALUE", "a variable's value"),
        wholeNumberOption("--scale", "N", 1, 16, 3, "each pixel drawn N x N, {range} (default {default})"),
        flagOption("--strict", "a warning fails as well"),
        valueOption("--child", "CHECK", "").notInUsage(),
    };
    CommandSpec bare;
    bare.name = "bare";
    bare.synopsis = "MODULE.gau";
    bare.about = "Reads a module\n";
    return {paint, bare};
}

TEST(CommandReference, EachCommandsUsageAsHelpPrintsIt) {
    const std::vector<CommandSpec> commands = table();
    const std::string reference = commandReference(commands);
    for (const CommandSpec& command : commands) {
        const std::string block =
            "<!-- panelhost " + std::string(command.name) + " --help -->\n```\n" + usageText(command) + "```\n";
        EXPECT_NE(reference.find(block), std::string::npos) << command.name << " in:\n" << reference;
    }
}

TEST(CommandReference, ContentsAndOptionRows) {
    const std::string reference = commandReference(table());
    struct Case {
        const char* what;
        const char* line;
    };
    const Case cases[] = {
        // A '|' inside a cell would split it; the about's lines join into one sentence.
        {"contents entry, its first sentence", "- [`paint`](#panelhost-paint): Paints one frame of a module\\|panel, then stops.\n"},
        {"a sentence that runs to the about's end", "- [`bare`](#panelhost-bare): Reads a module\n"},
        {"required value", "| `--out` | `FRAME.png` |  | must be given |\n"},
        {"repeated value", "| `--set` | `ID=VALUE` |  | any number of times |\n"},
        {"range and default", "| `--scale` | `N`, 1 to 16 | `3` | at most once |\n"},
        {"flag", "| `--strict` |  |  | at most once |\n"},
        {"a heading per command", "\n## panelhost bare\n"},
    };
    for (const Case& c : cases) EXPECT_NE(reference.find(c.line), std::string::npos) << c.what << " in:\n" << reference;
    // Read but not for users, so not in the reference either.
    EXPECT_EQ(reference.find("--child"), std::string::npos);
    // A command without options gets no empty table.
    const std::string bare = reference.substr(reference.find("## panelhost bare"));
    EXPECT_EQ(bare.find("| option |"), std::string::npos) << bare;
}

}  // namespace

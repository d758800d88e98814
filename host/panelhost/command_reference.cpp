/*
 * Turns the command table into one Markdown text: a fixed heading, a contents list with each
 * command's first sentence, then a section per command with its usage and a table of its options.
 * Usage comes from usageText, the same function --help prints from, so the two agree. The small
 * helpers escape table cells and build the link targets.
 */
#include "command_reference.h"


namespace {

// A table cell: a '|' would end the cell, a line break the row.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Empty text gives an empty cell, not a bare pair of backticks.
std::string code(const std::string& text) { return text.empty() ? std::string() : "`" + cell(text) + "`"; }

// The about's first sentence, its lines joined: what the contents list says of a command.
std::string firstSentence(const std::string& about) {
    std::string joined = about;
    while (!joined.empty() && joined.back() == '\n') joined.pop_back();
    for (char& c : joined)
        if (c == '\n') c = ' ';
    // A full stop counts only with a blank after it, so the one in ".gau" ends nothing. Line
    // breaks became blanks above, so a sentence ending its line is found as well. With no match
    // the whole text is the sentence.
    const size_t end = joined.find(". ");
    return end == std::string::npos ? joined : joined.substr(0, end + 1);
}

// Has to equal the anchor a Markdown viewer derives from the "## panelhost NAME" heading below, so
// the two change together.
std::string anchor(const CommandSpec& command) { return "panelhost-" + std::string(command.name); }

std::string howOften(const OptionSpec& option) {
    // Tested first: a required option reads "must be given" even if it is repeated too.
    if (option.required) return "must be given";
    if (option.kind == OptionKind::repeated) return "any number of times";
    return "at most once";
}

std::string optionTable(const CommandSpec& command) {
    std::string table =
        "| option | value | default | given |\n"
        "|---|---|---|---|\n";
    // Stays false when every option is unlisted; the result is then empty rather than a table with
    // only its head.
    bool any = false;
    for (const OptionSpec& option : command.options) {
        if (option.unlisted) continue;
        any = true;
        std::string value = code(option.form);
        // For preview's --scale the cell reads "`N`, 1 to 16".
        if (option.hasRange()) value += ", " + std::to_string(option.low) + " to " + std::to_string(option.high);
        table += "| " + code(option.name) + " | " + value + " | " + code(option.defaultText) + " | " + howOften(option) +
                 " |\n";
    }
    return any ? table : std::string();
}

}  // namespace

std::string commandReference(const std::vector<CommandSpec>& commands) {
    std::string text =
        "# panelhost's commands\n"
        "\n"
        "<!-- Made by `make docs` from host/panelhost/command_table.cpp: change the table, then run it. -->\n"
        "\n"
        "Every command answers `--help` (or `-h`) with its usage, shown here as it prints it; "
        "`panelhost --help` prints them all, and `panelhost --version` the version and the commit "
        "panelhost was built from. An option given twice is refused, except one given \"any number of times\", "
        "whose values add up. The guides say more of each: [docs/](README.md).\n"
        "\n";
    for (const CommandSpec& command : commands)
        text += "- [`" + std::string(command.name) + "`](#" + anchor(command) + "): " + cell(firstSentence(command.about)) +
                "\n";
    for (const CommandSpec& command : commands) {
        text += "\n## panelhost " + std::string(command.name) + "\n\n";
        text += "<!-- panelhost " + std::string(command.name) + " --help -->\n";
        // The closing fence starts a line only because the usage text ends with a line break.
        text += "```\n" + usageText(command) + "```\n";
        const std::string table = optionTable(command);
        if (!table.empty()) text += "\n" + table;
    }
    return text;
}

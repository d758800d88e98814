/*
 * Makes both the reading of a command line and its usage text from one table of option specs. The
 * builders fill the specs, synopsisLines() and usageText() print them, and parseArguments() sorts
 * the words into options and operands by them. Values stay text at first: readWholeNumberOption()
 * and readVariableAssignments() turn them into numbers later, so parseArguments() has to run
 * before them, and a number out of range passes it. A fault of the input comes back as false with
 * a message in *error; a fault of the table is thrown.
 */
#include "option_parser.h"

#include <cstring>
#include <stdexcept>

#include "common/nearest_word.h"
#include "common/text_fields.h"

namespace {

// The spec keeps the pointers `name` and `form`, not copies, so they must outlive it, as string
// literals do. The range stays empty (0 to -1) until a caller sets one.
OptionSpec option(const char* name, const char* form, OptionKind kind, std::string help) {
    OptionSpec spec;
    spec.name = name;
    spec.form = form;
    spec.kind = kind;
    spec.help = std::move(help);
    return spec;
}

// Null when nothing matches. The result points into `specs`, so it holds while that vector is
// neither changed nor destroyed.
const OptionSpec* specNamed(const std::vector<OptionSpec>& specs, const std::string& name) {
    for (const OptionSpec& known : specs)
        if (name == known.name) return &known;
    return nullptr;
}

// "--set ID=VALUE", "--strict".
std::string nameAndForm(const OptionSpec& option) {
    std::string text = option.name;
    if (*option.form) text += std::string(" ") + option.form;
    return text;
}

// How the synopsis shows an option: "[--set ID=VALUE ...]", "--out FRAME.png".
std::string synopsisWord(const OptionSpec& option) {
    std::string word = nameAndForm(option);
    if (option.kind == OptionKind::repeated) word += " ...";
    return option.required ? word : "[" + word + "]";
}

// The lines of a text, a last newline ending the last line, not starting another.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb\n" gives "a", "" and "b": a blank line inside is kept. An empty text gives no lines
    // at all.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The search goes on after the text put in, so a `to` that contains `from` is not replaced again
// without end. `from` must not be empty.
void replaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

}  // namespace

OptionSpec flagOption(const char* name, std::string help) {
    return option(name, "", OptionKind::flag, std::move(help));
}

OptionSpec valueOption(const char* name, const char* form, std::string help) {
    return option(name, form, OptionKind::value, std::move(help));
}

OptionSpec repeatedOption(const char* name, const char* form, std::string help) {
    return option(name, form, OptionKind::repeated, std::move(help));
}

OptionSpec wholeNumberOption(const char* name, const char* form, int low, int high, int defaultValue,
                             std::string help) {
    // Both ends of the range are allowed values. With low above high, hasRange() is false and
    // readWholeNumberOption() throws for this option.
    OptionSpec spec = option(name, form, OptionKind::value, std::move(help));
    spec.low = low;
    spec.high = high;
    spec.defaultText = std::to_string(defaultValue);
    return spec;
}

std::string operandStemDefault(const std::string& operand, const OptionSpec& option) {
    const size_t slash = operand.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? operand : operand.substr(slash + 1);
    // The last dot alone counts, and not one in front: with the suffix "-run",
    // "panels/trim.v2.cfg" gives "trim.v2-run" and ".cfg" gives ".cfg-run".
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return stem + option.besideOperandStem;
}

OptionSpec noSandboxOption() {
    return flagOption("--no-sandbox", "run the gauge with all of this user's rights, outside the sandbox");
}

std::vector<std::string> synopsisLines(const CommandSpec& command) {
    // Starts with one line, so lines.back() in add() and front() in a caller have something to
    // refer to.
    std::vector<std::string> lines(1, std::string("panelhost ") + command.name);
    // Words are added to the last line, a blank between each.
    auto add = [&lines](const std::string& word) {
        std::string& line = lines.back();
        if (!line.empty()) line += ' ';
        line += word;
    };
    const std::string synopsis = command.synopsis;
    // Without "{options}" the synopsis is printed as written and lists no options; the text after
    // it goes on in the last line begun.
    const size_t at = synopsis.find("{options}");
    const std::string before = at == std::string::npos ? synopsis : synopsis.substr(0, at);
    const std::string after = at == std::string::npos ? "" : synopsis.substr(at + std::strlen("{options}"));
    if (!trim(before).empty()) add(trim(before));
    if (at != std::string::npos)
        for (const OptionSpec& option : command.options) {
            if (option.unlisted) continue;
            // The new line starts empty, so add() puts no blank before its first word.
            if (option.startsSynopsisLine) lines.emplace_back();
            add(synopsisWord(option));
        }
    if (!trim(after).empty()) add(trim(after));
    return lines;
}

std::string optionHelp(const OptionSpec& option) {
    std::string help = option.help;
    // An option without a range keeps a "{range}" in its words as it stands, while "{default}" is
    // filled in even when defaultText is empty.
    if (option.hasRange()) replaceAll(&help, "{range}", std::to_string(option.low) + " to " + std::to_string(option.high));
    replaceAll(&help, "{default}", option.defaultText);
    return help;
}

std::string usageText(const CommandSpec& command) {
    const std::string indent = "  ";
    std::string text = "usage: ";
    // The synopsis goes on under its first word after the command's name.
    const std::string under(std::strlen("usage: panelhost ") + std::strlen(command.name) + 1, ' ');
    const std::vector<std::string> synopsis = synopsisLines(command);
    // For "diff" the later lines start after 17 + 4 + 1 = 22 blanks.
    for (size_t i = 0; i < synopsis.size(); ++i) text += (i == 0 ? "" : under) + synopsis[i] + "\n";
    for (const std::string& line : splitLines(command.about)) text += indent + line + "\n";
    // With a helpColumn of 20 the words start after 22 characters, the indent included.
    const std::string wordsIndent = indent + std::string(static_cast<size_t>(command.helpColumn), ' ');
    for (const OptionSpec& option : command.options) {
        if (option.unlisted) continue;
        std::string entry = nameAndForm(option);
        // The words in their column, or two blanks after a name too long for it.
        if (entry.size() < static_cast<size_t>(command.helpColumn))
            entry.resize(static_cast<size_t>(command.helpColumn), ' ');
        else
            entry += "  ";
        std::vector<std::string> help = splitLines(optionHelp(option));
        // An option without help words still needs one line, or its name would be left out of the
        // usage.
        if (help.empty()) help.emplace_back();
        for (size_t i = 0; i < help.size(); ++i) text += (i == 0 ? indent + entry : wordsIndent) + help[i] + "\n";
    }
    return text;
}

// Works for flags too: parseArguments() stores a given flag with an empty value, and value() then
// returns a pointer to it, not null.
bool ParsedArguments::has(const char* name) const { return value(name) != nullptr; }

// An option given as "" yields a pointer to an empty string, so a caller that needs text must test
// for that as well as for null. The pointer holds while `options` is unchanged.
const std::string* ParsedArguments::value(const char* name) const {
    for (const Given& given : options)
        if (given.name == name) return &given.value;
    return nullptr;
}

std::string ParsedArguments::pairsReadAs() const {
    std::string read;
    for (const Given& given : options) {
        if (!given.twoWords) continue;
        // parseArguments() joined the pair with '=' after an ID that had none, so the first '=' is
        // the place to split.
        const size_t equals = given.value.find('=');
        read += std::string(read.empty() ? "" : "; ") + "`" + given.name + " " + given.value.substr(0, equals) + " " +
                given.value.substr(equals + 1) + "` read " + given.value.substr(equals + 1) + " as the value of " +
                given.value.substr(0, equals);
    }
    return read.empty() ? read : " (" + read + ")";
}

std::vector<std::string> ParsedArguments::values(const char* name) const {
    std::vector<std::string> all;
    for (const Given& given : options)
        if (given.name == name) all.push_back(given.value);
    return all;
}

// After a false return, or with `help` set, *parsed holds just what was read up to that word.
bool parseArguments(int argc, char** argv, const std::vector<OptionSpec>& specs, ParsedArguments* parsed,
                    std::string* error) {
    *parsed = ParsedArguments{};
    parsed->specs = &specs;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // "-" and an empty word are operands. A negative number standing on its own is looked up
        // as an option.
        if (word.size() < 2 || word[0] != '-') {
            parsed->operands.push_back(word);
            continue;
        }
        // Faults earlier in the line are still reported first. A --help right after an option that
        // wants a value is taken as that value.
        if (word == "--help" || word == "-h") {
            parsed->help = true;
            return true;
        }
        const OptionSpec* spec = specNamed(specs, word);
        if (!spec) {
            // Unlisted options are accepted but not suggested for a misspelt name.
            std::vector<std::string> listed;
            for (const OptionSpec& known : specs)
                if (!known.unlisted) listed.push_back(known.name);
            *error = "unknown option " + word + didYouMean(word, listed);
            return false;
        }
        if (spec->kind != OptionKind::repeated && parsed->has(spec->name)) {
            *error = word + " given twice";
            return false;
        }
        std::string value;
        if (spec->kind != OptionKind::flag) {
            if (i + 1 >= argc) {
                *error = word + " needs a value";
                return false;
            }
            // The next word is the value whatever it looks like, even one that starts with '-';
            // the step keeps the loop from reading it again.
            value = argv[++i];
        }
        ParsedArguments::Given given;
        given.name = word;
        given.value = value;
        uint32_t id = 0;
        double number = 0;
        // `--set 290 -4096` becomes "290=-4096" and its number is skipped. A value with '=' is
        // already whole, and a lone ID at the end of the line stays "290", for
        // readVariableAssignments() to refuse.
        if (spec->pairInTwoWords && value.find('=') == std::string::npos && parseVariableId(value, &id) &&
            i + 1 < argc) {
            if (parseNumber(argv[i + 1], &number)) {
                given.value = value + "=" + argv[++i];
                given.twoWords = true;
            } else {
                // `i` stays put, so in `--set 290 trim.cfg` the file name is read next as an
                // operand; notTaken serves the later message.
                given.notTaken = argv[i + 1];
            }
        }
        parsed->options.push_back(given);
    }
    return true;
}

bool readWholeNumberOption(const ParsedArguments& parsed, const char* name, int* value, std::string* error) {
    const OptionSpec* spec = parsed.specs ? specNamed(*parsed.specs, name) : nullptr;
    // Tested before the option is looked up, so a wrong table shows even when the user did not
    // give the option.
    if (!spec || !spec->hasRange())
        throw std::logic_error(std::string("the command's table declares no whole number ") + name);
    const std::string* text = parsed.value(name);
    if (!text) return true;
    // The number is written to *value before its range is tested: after a false return *value may
    // no longer hold the default.
    if (parseWholeNumber(*text, value) && *value >= spec->low && *value <= spec->high) return true;
    *error = std::string(name) + " wants a whole number from " + std::to_string(spec->low) + " to " +
             std::to_string(spec->high) + ", got `" + *text + "`";
    return false;
}

// Adds to *variables without clearing it. An ID set twice is kept twice, in order, and pairs
// before a faulty one stay in the list.
bool readVariableAssignments(const ParsedArguments& parsed, std::vector<std::pair<uint32_t, double>>* variables,
                             std::string* error) {
    for (const ParsedArguments::Given& given : parsed.options) {
        if (given.name != "--set") continue;
        const std::string& assignment = given.value;
        const size_t equals = assignment.find('=');
        uint32_t id = 0;
        double number = 0;
        // The '=' is tested first, since the two substr() calls count on its position.
        if (equals == std::string::npos || !parseVariableId(assignment.substr(0, equals), &id) ||
            !parseNumber(assignment.substr(equals + 1), &number)) {
            *error = "--set wants ID=VALUE or ID VALUE (a variable number, then a number), got `" + assignment + "`";
            // A word that could be a file name is not taken as the value: say so.
            if (!given.notTaken.empty())
                *error += " alone: `" + given.notTaken + "` after it is no number, so it was not read as the value";
            return false;
        }
        variables->emplace_back(id, number);
    }
    return true;
}

// panelhost's command table: the reading of a command line against a
// command's options, the range checks made from the declared ranges, and the
// usage text and synopsis made from the same declaration.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "panelhost/option_parser.h"

namespace {

// A command with one option of each kind, one on a new synopsis line, one
// whose name is as wide as the help column, and one not in the usage.
CommandSpec paintCommand() {
    CommandSpec command;
    command.name = "paint";
    // The word {options} marks where the options are spelt out; operands may stand on either side
    // of it.
    command.synopsis = "MODULE.gau {options}";
    command.about = "Paints one frame.\nExit status: 0 ok, 2 a command-line error.\n";
    // Option and value are padded to this width. "--junit-file RESULTS" is exactly 20 characters,
    // which leaves no room for a gap, so its words follow after two spaces instead.
    command.helpColumn = 20;
    // The order here is the order in the synopsis and in the help lines, so moving an entry
    // changes the expected texts below. The --set and --scale entries also fix the error messages
    // and ranges other tests look for.
    command.options = {
        flagOption("--strict", "a warning fails as well"),
        valueOption("--out", "FRAME.png", "the picture").mustBeGiven(),
        repeatedOption("--set", "ID=VALUE", "a variable's value\n(any number of them)").orInTwoWords(),
        wholeNumberOption("--scale", "N", 1, 16, 1, "each pixel drawn N x N, {range} (default {default})")
            .onNewSynopsisLine(),
        wholeNumberOption("--timeout", "SECONDS", 1, 3600, 10, "a routine's time (default {default})"),
        valueOption("--junit-file", "RESULTS", "as wide as the column"),
        valueOption("--call-timeout", "SECONDS", "wider than the column").defaultsTo("5"),
        valueOption("--child", "CHECK", "").notInUsage(),
    };
    return command;
}

// One command line, without the program's and the command's names, and what parseArguments must
// make of it. A row that fails is judged by its error alone, so its operands and given stay empty.
struct ReadingCase {
    const char* what;
    std::vector<std::string> words;
    bool read;                           // parseArguments' result
    std::string error;                   // when not read
    std::vector<std::string> operands;   // when read
    std::vector<std::string> given;      // NAME=VALUE of each option given, in order
    // Defaults to false so that only the two rows asking for help need to name it.
    bool help = false;
};

// These rows cover the reading alone. A range is not checked at this stage, so "--scale -1" is
// read, and neither is mustBeGiven, so an empty command line passes without --out. Words after
// --help are not looked at, which is why the unknown --colour there is no error.
std::vector<ReadingCase> readingCases() {
    return {
        {"nothing", {}, true, "", {}, {}},
        {"operands between options",
         {"a.gau", "--strict", "b.gau", "--out", "x.png", "c"},
         true, "", {"a.gau", "b.gau", "c"}, {"--strict=", "--out=x.png"}},
        {"a lone dash is an operand", {"-"}, true, "", {"-"}, {}},
        {"a repeated option keeps every value in order",
         {"--set", "1=2", "--set", "3=4"}, true, "", {}, {"--set=1=2", "--set=3=4"}},
        {"the word after a value option is its value, dash or not",
         {"--scale", "-1"}, true, "", {}, {"--scale=-1"}},
        {"an option not in the usage is still read", {"--child", "lifecycle", "a.gau"}, true, "", {"a.gau"},
         {"--child=lifecycle"}},
        {"--help ends the reading", {"a.gau", "--help", "--colour"}, true, "", {"a.gau"}, {}, true},
        {"-h as well", {"-h"}, true, "", {}, {}, true},
        {"an unknown option", {"a.gau", "--colour"}, false, "unknown option --colour", {}, {}},
        {"an option's name must match whole", {"--out=x.png"}, false, "unknown option --out=x.png", {}, {}},
        {"a value missing at the end", {"a.gau", "--out"}, false, "--out needs a value", {}, {}},
        {"a value option given twice", {"--out", "a.png", "--out", "b.png"}, false, "--out given twice", {}, {}},
        {"a flag given twice", {"--strict", "--strict"}, false, "--strict given twice", {}, {}},
    };
}

TEST(OptionTable, ReadsACommandLineAgainstTheOptions) {
    const CommandSpec command = paintCommand();
    for (const ReadingCase& c : readingCases()) {
        SCOPED_TRACE(c.what);
        // A copy, because argv takes pointers to writable characters and the case is const.
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not grow or be changed while
        // argv is in use. An empty word still gives a valid pointer, to its terminating zero.
        for (std::string& word : words) argv.push_back(&word[0]);
        ParsedArguments parsed;
        std::string error;
        // ASSERT leaves the whole test at the first wrong result, so later rows do not run; the
        // trace names the row.
        ASSERT_EQ(parseArguments(static_cast<int>(argv.size()), argv.data(), command.options, &parsed, &error),
                  c.read);
        if (!c.read) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.operands, c.operands);
        std::vector<std::string> given;
        // Flattened to NAME=VALUE so that one comparison covers names, values and order. A flag
        // has an empty value and shows up as "--strict=".
        for (const ParsedArguments::Given& option : parsed.options) given.push_back(option.name + "=" + option.value);
        EXPECT_EQ(given, c.given);
    }
}

TEST(OptionTable, ValueAndValuesOfWhatWasGiven) {
    const CommandSpec command = paintCommand();
    std::vector<std::string> words = {"--set", "1=2", "--strict", "--set", "3=4"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    ParsedArguments parsed;
    std::string error;
    ASSERT_TRUE(parseArguments(static_cast<int>(argv.size()), argv.data(), command.options, &parsed, &error));
    EXPECT_TRUE(parsed.has("--strict"));
    // A flag that was given has an empty value, not a null one; null is kept for an option that
    // was not given, as with --out below.
    EXPECT_EQ(*parsed.value("--strict"), "");
    EXPECT_FALSE(parsed.has("--out"));
    EXPECT_EQ(parsed.value("--out"), nullptr);
    ASSERT_NE(parsed.value("--set"), nullptr);
    // Of a repeated option, value() gives the first and values() all of them, in the order given
    // and whatever stood between them.
    EXPECT_EQ(*parsed.value("--set"), "1=2");
    EXPECT_EQ(parsed.values("--set"), (std::vector<std::string>{"1=2", "3=4"}));
}

// One --scale reading. The value 0 in the failing rows is only a filler, as just the error is
// compared there.
struct NumberCase {
    const char* what;
    std::vector<std::string> words;  // after the command's name
    bool read;
    int value;          // when read
    std::string error;  // when not
};

// Takes two steps: parseArguments accepts any word as the value, then readWholeNumberOption holds
// it against the 1 to 16 declared in the table. Every bad value gets the same message with the
// word as typed, even 99999999999, which must not wrap round into the range.
TEST(OptionTable, WholeNumbersWithinTheDeclaredRange) {
    const CommandSpec command = paintCommand();
    const std::vector<NumberCase> cases = {
        {"absent: the default stays", {}, true, 7, ""},
        {"the lowest", {"--scale", "1"}, true, 1, ""},
        {"the highest", {"--scale", "16"}, true, 16, ""},
        {"below the range", {"--scale", "0"}, false, 0, "--scale wants a whole number from 1 to 16, got `0`"},
        {"above the range", {"--scale", "17"}, false, 0, "--scale wants a whole number from 1 to 16, got `17`"},
        {"negative", {"--scale", "-1"}, false, 0, "--scale wants a whole number from 1 to 16, got `-1`"},
        {"a fraction", {"--scale", "1.5"}, false, 0, "--scale wants a whole number from 1 to 16, got `1.5`"},
        {"a word", {"--scale", "big"}, false, 0, "--scale wants a whole number from 1 to 16, got `big`"},
        {"empty", {"--scale", ""}, false, 0, "--scale wants a whole number from 1 to 16, got ``"},
        {"beyond an int", {"--scale", "99999999999"}, false, 0,
         "--scale wants a whole number from 1 to 16, got `99999999999`"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        ParsedArguments parsed;
        std::string error;
        ASSERT_TRUE(parseArguments(static_cast<int>(argv.size()), argv.data(), command.options, &parsed, &error));
        // Starts at 7, not at the declared default of 1, to show that an absent option leaves the
        // caller's variable alone. A caller therefore has to set its variable before the call.
        int value = 7;
        ASSERT_EQ(readWholeNumberOption(parsed, "--scale", &value, &error), c.read);
        if (c.read)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(error, c.error);
    }
}

// Asking for a number the table does not declare is a mistake in the program, not in the command
// line, so it throws instead of filling in error.
TEST(OptionTable, ANumberTheTableDeclaresNoRangeForIsItsFault) {
    const CommandSpec command = paintCommand();
    ParsedArguments parsed;
    std::string error;
    // No words at all is a valid command line, and argv may then be null.
    ASSERT_TRUE(parseArguments(0, nullptr, command.options, &parsed, &error));
    int value = 0;
    // Three ways to have no range: an option that is declared but takes text, a name not in the
    // table, and arguments that never went through parseArguments and so know no table, even for
    // --scale.
    EXPECT_THROW(readWholeNumberOption(parsed, "--out", &value, &error), std::logic_error);
    EXPECT_THROW(readWholeNumberOption(parsed, "--not-an-option", &value, &error), std::logic_error);
    EXPECT_THROW(readWholeNumberOption(ParsedArguments{}, "--scale", &value, &error), std::logic_error);
}

// ID=VALUE, or ID VALUE as a scenario's `set` takes it: the second word is the
// value only when it is a number (a negative one too), else it stays an operand
// and the error says why it was not taken.
TEST(OptionTable, VariableAssignments) {
    const CommandSpec command = paintCommand();
    // The opening shared by the errors; each row adds the part that depends on what was typed.
    const std::string wants = "--set wants ID=VALUE or ID VALUE (a variable number, then a number), got ";
    struct Case {
        const char* what;
        std::vector<std::string> words;
        // The number left of the equals sign may be decimal or hexadecimal: 0x13E is 318. Order is
        // compared too, so assignments must come out as they were typed.
        std::vector<std::pair<uint32_t, double>> variables;  // when read
        std::vector<std::string> operands;
        std::string error;    // "" when read
        // Tells the user which pairs were taken as two words, since a number meant as an operand
        // could have been read as a value. It is empty when each assignment used an equals sign.
        std::string readAs;   // pairsReadAs()
    };
    // Two words join only if the first is a variable number and the second a number. "--set 290
    // 100 a.gau" gives 290 the value 100 and leaves a.gau as an operand; "--set 290 a.gau" leaves
    // 290 without a value, which is an error. Variable 0 is refused, so in "--set 0 1" the 1 stays
    // an operand.
    const std::vector<Case> cases = {
        {"none", {}, {}, {}, "", ""},
        {"in order", {"--set", "331=16383", "--set", "0x13E=-2.5"}, {{331, 16383}, {318, -2.5}}, {}, "", ""},
        {"in two words, a negative value too",
         {"a.gau", "--set", "331", "16383", "--set", "318", "-4096"},
         {{331, 16383}, {318, -4096}},
         {"a.gau"},
         "",
         " (`--set 331 16383` read 16383 as the value of 331; `--set 318 -4096` read -4096 as the value of 318)"},
        {"two words, then an operand", {"--set", "290", "100", "a.gau"}, {{290, 100}}, {"a.gau"}, "",
         " (`--set 290 100` read 100 as the value of 290)"},
        {"a file name after a lone id", {"--set", "290", "a.gau"}, {}, {"a.gau"},
         wants + "`290` alone: `a.gau` after it is no number, so it was not read as the value", ""},
        {"an option after a lone id", {"--set", "331", "--strict"}, {}, {},
         wants + "`331` alone: `--strict` after it is no number, so it was not read as the value", ""},
        {"no equals sign at the end", {"--set", "331"}, {}, {}, wants + "`331`", ""},
        {"a word for the value", {"--set", "331=up"}, {}, {}, wants + "`331=up`", ""},
        {"no variable", {"--set", "=1"}, {}, {}, wants + "`=1`", ""},
        {"variable 0", {"--set", "0=1"}, {}, {}, wants + "`0=1`", ""},
        {"variable 0 in two words", {"--set", "0", "1"}, {}, {"1"}, wants + "`0`", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words = c.words;
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        ParsedArguments parsed;
        std::string error;
        // Parsing succeeds in every row, the wrong ones too; a bad assignment comes to light only
        // in readVariableAssignments.
        ASSERT_TRUE(parseArguments(static_cast<int>(argv.size()), argv.data(), command.options, &parsed, &error)) << error;
        // Checked before the error, because a failing row must also leave the untaken word among
        // the operands.
        EXPECT_EQ(parsed.operands, c.operands);
        EXPECT_EQ(parsed.pairsReadAs(), c.readAs);
        std::vector<std::pair<uint32_t, double>> variables;
        ASSERT_EQ(readVariableAssignments(parsed, &variables, &error), c.error.empty()) << error;
        if (c.error.empty())
            EXPECT_EQ(variables, c.variables);
        else
            EXPECT_EQ(error, c.error);
    }
}

TEST(OptionTable, UsageTextMadeFromTheTable) {
    // An option that must be given stands without brackets, and a repeated one ends in dots. The
    // second synopsis line starts under the first word after the command's name. Help words begin
    // at character 22, two for the indent and 20 for the column, and a second line of help starts
    // there as well. --child appears nowhere.
    EXPECT_EQ(usageText(paintCommand()),
              "usage: panelhost paint MODULE.gau [--strict] --out FRAME.png [--set ID=VALUE ...]\n"
              "                       [--scale N] [--timeout SECONDS] [--junit-file RESULTS] [--call-timeout SECONDS]\n"
              "  Paints one frame.\n"
              "  Exit status: 0 ok, 2 a command-line error.\n"
              "  --strict            a warning fails as well\n"
              "  --out FRAME.png     the picture\n"
              "  --set ID=VALUE      a variable's value\n"
              "                      (any number of them)\n"
              "  --scale N           each pixel drawn N x N, 1 to 16 (default 1)\n"
              "  --timeout SECONDS   a routine's time (default 10)\n"
              "  --junit-file RESULTS  as wide as the column\n"
              "  --call-timeout SECONDS  wider than the column\n");
}

// Puts the operands after the options, so they follow the last option on the second synopsis line.
// No about is set, and no blank line takes its place.
TEST(OptionTable, UsageTextInANarrowerColumn) {
    CommandSpec command;
    command.name = "weigh";
    command.synopsis = "{options} MODULE.gau [MODULE.gau ...]";
    // "--floor FLOOR.gau" has 17 characters, so a column of 18 leaves exactly one space: the
    // tightest fit that still lines up.
    command.helpColumn = 18;
    // The default is text here, not a number, and keeps its spelling; the line break inside the
    // help continues at the column.
    command.options = {valueOption("--host-x87", "WORD", "the control word (default {default},\nas Windows starts)")
                           .defaultsTo("0x027F"),
                       repeatedOption("--floor", "FLOOR.gau", "a floor").onNewSynopsisLine()};
    EXPECT_EQ(usageText(command),
              "usage: panelhost weigh [--host-x87 WORD]\n"
              "                       [--floor FLOOR.gau ...] MODULE.gau [MODULE.gau ...]\n"
              "  --host-x87 WORD   the control word (default 0x027F,\n"
              "                    as Windows starts)\n"
              "  --floor FLOOR.gau a floor\n");
}

// synopsisLines gives the bare lines, without the "usage: " and the indent that usageText puts in
// front. The break before --scale belongs to that option, so it stays put wherever the operands
// stand.
TEST(OptionTable, SynopsisLines) {
    struct Case {
        const char* what;
        const char* synopsis;
        std::vector<std::string> lines;
    };
    // Only {options} in braces is replaced. "[options]" in square brackets is ordinary text, so
    // that row stays on one line with no option spelt out.
    const std::vector<Case> cases = {
        {"operands first", "MODULE.gau {options}",
         {"panelhost paint MODULE.gau [--strict] --out FRAME.png [--set ID=VALUE ...]",
          "[--scale N] [--timeout SECONDS] [--junit-file RESULTS] [--call-timeout SECONDS]"}},
        {"operands last", "{options} MODULE.gau ...",
         {"panelhost paint [--strict] --out FRAME.png [--set ID=VALUE ...]",
          "[--scale N] [--timeout SECONDS] [--junit-file RESULTS] [--call-timeout SECONDS] MODULE.gau ..."}},
        {"options not spelt out", "[options] MODULE.gau|FOLDER ...", {"panelhost paint [options] MODULE.gau|FOLDER ..."}},
        {"no operands", "{options}",
         {"panelhost paint [--strict] --out FRAME.png [--set ID=VALUE ...]",
          "[--scale N] [--timeout SECONDS] [--junit-file RESULTS] [--call-timeout SECONDS]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh for each row, with the synopsis as the only difference.
        CommandSpec command = paintCommand();
        command.synopsis = c.synopsis;
        EXPECT_EQ(synopsisLines(command), c.lines);
    }
}

TEST(OptionTable, HelpWordsFilledFromTheFields) {
    struct Case {
        const char* what;
        OptionSpec option;
        std::string help;
    };
    // {range} and {default} are filled from the option's own fields, so the help cannot drift from
    // the limits the reader enforces. Bounds 1 and 1000 with default 18 give "1 to 1000 (default
    // 18)", a negative bound keeps its sign, and help without either word comes back unchanged.
    const std::vector<Case> cases = {
        {"range and default", wholeNumberOption("--rate", "N", 1, 1000, 18, "passes, {range} (default {default})"),
         "passes, 1 to 1000 (default 18)"},
        {"a range that reaches below zero", wholeNumberOption("--at", "N", -5, 5, 0, "{range}"), "-5 to 5"},
        {"a default given as text", valueOption("--word", "W", "(default {default})").defaultsTo("0x027F"),
         "(default 0x027F)"},
        {"words only", flagOption("--list", "name the checks"), "name the checks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(optionHelp(c.option), c.help);
    }
}

}  // namespace

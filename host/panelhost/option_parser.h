// The one declaration of a command's surface that every panelhost command
// shares: its options (name, the form of the value, kind, range, default and
// help words), its operands and what it does. The reading of a command line,
// the range checks and the usage text are all made from it, so a name, a
// range or a default is written once. Plain C++: it builds on any machine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a command does with the file or folder an option or operand names:
// the sandbox a gauge runs in lets it read the inputs and write the outputs
// and nothing else of the user's (host/panelhost/sandbox).
enum class FileUse {
    none,
    readsFile,
    readsFolder,
    readsModuleOrPanel,  // a module; or a panel file, and the modules it names
    readsScenario,       // a scenario file, and the modules or panel file it names
    readsFileOrFolder,   // check's MODULE.gau|FOLDER
    writesFile,
    writesFolder,
};

enum class OptionKind {
    flag,      // --strict
    value,     // --out FRAME.png; at most once
    repeated,  // --set ID=VALUE ..., every one counts
};

struct OptionSpec {
    const char* name = "";  // "--passes"
    const char* form = "";  // the value as the usage shows it ("N", "ID=VALUE"); "" for a flag
    OptionKind kind = OptionKind::flag;
    // Its words in the usage. "{range}" stands for "LOW to HIGH", "{default}"
    // for defaultText; a newline goes on in the next line, under the words.
    std::string help;
    std::string defaultText;  // the options struct's value, as the usage shows it
    // A whole number from low to high (decimal); no range when high < low.
    int low = 0, high = -1;
    bool required = false;         // shown without brackets in the synopsis
    bool startsSynopsisLine = false;  // the synopsis goes on in a new line before it
    bool unlisted = false;  // read, but not in the usage: a word between panelhost processes, not for users
    // An ID=VALUE that may also be given as two words, ID VALUE, as a
    // scenario's `set` takes it: a variable number followed by a number.
    bool pairInTwoWords = false;
    // Its value is a file panelhost writes: never a device of Windows, and
    // written by the output rules of common/output_path.h.
    bool namesOutput = false;
    FileUse use = FileUse::none;
    // An output folder that, when not given, is the first operand's file name
    // without its extension, followed by this, in the working folder ("-run").
    const char* besideOperandStem = "";
    // An output that, when not given, is this path from the working folder.
    const char* defaultPath = "";

    bool hasRange() const { return low <= high; }
    OptionSpec& defaultsTo(std::string text) {
        defaultText = std::move(text);
        return *this;
    }
    OptionSpec& mustBeGiven() {
        required = true;
        return *this;
    }
    OptionSpec& onNewSynopsisLine() {
        startsSynopsisLine = true;
        return *this;
    }
    OptionSpec& notInUsage() {
        unlisted = true;
        return *this;
    }
    OptionSpec& orInTwoWords() {
        pairInTwoWords = true;
        return *this;
    }
    // A file panelhost writes: kept to the output rules, and writable in a confined run.
    OptionSpec& writtenAsOutput() {
        namesOutput = true;
        use = FileUse::writesFile;
        return *this;
    }
    OptionSpec& names(FileUse fileUse) {
        use = fileUse;
        return *this;
    }
    OptionSpec& defaultsToPath(const char* path) {
        defaultPath = path;
        return *this;
    }
    OptionSpec& defaultsBesideOperand(const char* suffix) {
        besideOperandStem = suffix;
        return *this;
    }
};

OptionSpec flagOption(const char* name, std::string help);
OptionSpec valueOption(const char* name, const char* form, std::string help);
OptionSpec repeatedOption(const char* name, const char* form, std::string help);
// A value option read as a whole number from low to high; the default is the
// options struct's number.
OptionSpec wholeNumberOption(const char* name, const char* form, int low, int high, int defaultValue,
                             std::string help);

struct CommandSpec {
    const char* name = "";  // "preview", as typed after "panelhost"
    // What follows "panelhost NAME" in the synopsis; "{options}" stands for
    // every listed option, each in brackets unless required, in the table's order.
    const char* synopsis = "";
    // The lines between the synopsis and the options: what it does, its exit
    // codes. Each line ends in a newline; the usage indents them.
    std::string about;
    int helpColumn = 20;  // where the options' words start, counted after the indent
    std::vector<OptionSpec> options;
    FileUse operandUse = FileUse::none;  // what each operand names
    bool runsGauges = false;  // then it runs in the sandbox, and takes --no-sandbox
};

// What an option with defaultsBesideOperand stands for when not given: the
// first operand's file name without its extension, then the suffix ("trim-run").
std::string operandStemDefault(const std::string& operand, const OptionSpec& option);

// The flag that every command running gauges takes: the gauge runs unconfined, on purpose.
OptionSpec noSandboxOption();

// The synopsis, "panelhost NAME ..." first, then the lines it goes on in (not indented).
std::vector<std::string> synopsisLines(const CommandSpec& command);
// "usage: " and the synopsis (its later lines under its first operand), the
// about lines, and one entry per option; every line ends in a newline.
std::string usageText(const CommandSpec& command);
// An option's words with "{range}" and "{default}" filled in.
std::string optionHelp(const OptionSpec& option);

struct ParsedArguments {
    struct Given {
        std::string name, value;
        bool twoWords = false;  // value is "ID=VALUE" made of the two words ID VALUE
        std::string notTaken;   // a lone ID's next word, which was no number and so was read on its own
    };
    std::vector<Given> options;         // in the order given
    std::vector<std::string> operands;  // everything that is not an option or its value
    bool help = false;                  // --help or -h was given: nothing else counts
    const std::vector<OptionSpec>* specs = nullptr;  // what the line was read against

    bool has(const char* name) const;
    // The value of an option (the first, for a repeated one), or null.
    const std::string* value(const char* name) const;
    std::vector<std::string> values(const char* name) const;
    // How the line's ID VALUE pairs were read, for a message about its operands:
    // " (`--set 290 100` read 100 as the value of 290)", or "" when there is none.
    std::string pairsReadAs() const;
};

// A word that starts with '-' (other than "-" itself) names an option; a
// number after an option's lone ID (pairInTwoWords) is its value, even
// "-4096". False
// with the reason in *error for an option the command does not know, one
// whose value is missing, and one given twice that is not `repeated`.
// --help or -h stops the reading with `help` set. `specs` must outlive `parsed`.
bool parseArguments(int argc, char** argv, const std::vector<OptionSpec>& specs, ParsedArguments* parsed,
                    std::string* error);

// The whole number given for `name`, within the range its spec declares;
// *value, the options struct's default, is left as it is when the option is
// absent. False with the reason in *error. Throws std::logic_error for a
// name whose spec declares no range: a fault of the table, not of the input.
bool readWholeNumberOption(const ParsedArguments& parsed, const char* name, int* value, std::string* error);

// Every `--set ID=VALUE` given (a variable number, then a number), in order.
// False with the reason in *error for one that is not of that form.
bool readVariableAssignments(const ParsedArguments& parsed, std::vector<std::pair<uint32_t, double>>* variables,
                             std::string* error);

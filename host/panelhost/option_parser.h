// The one reading of a command line that every panelhost command shares:
// options by name, each taking a value or not, and the operands between them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class OptionKind {
    flag,      // --strict
    value,     // --out FRAME.png; at most once
    repeated,  // --set ID=VALUE ..., every one counts
};

struct OptionSpec {
    const char* name;
    OptionKind kind;
};

struct ParsedArguments {
    struct Given {
        std::string name, value;
    };
    std::vector<Given> options;         // in the order given
    std::vector<std::string> operands;  // everything that is not an option or its value
    bool help = false;                  // --help or -h was given: nothing else counts

    bool has(const char* name) const;
    // The value of an option (the first, for a repeated one), or null.
    const std::string* value(const char* name) const;
    std::vector<std::string> values(const char* name) const;
};

// A word that starts with '-' (other than "-" itself) names an option. False
// with the reason in *error for an option the command does not know, one
// whose value is missing, and one given twice that is not `repeated`.
// --help or -h stops the reading with `help` set.
bool parseArguments(int argc, char** argv, const std::vector<OptionSpec>& specs, ParsedArguments* parsed,
                    std::string* error);

// A whole number from `low` to `high` (decimal) given for `name`; *value, the
// options struct's default, is left as it is when the option is absent. False
// with the reason in *error.
bool readWholeNumberOption(const ParsedArguments& parsed, const char* name, int low, int high, int* value,
                           std::string* error);

// Every `--set ID=VALUE` given (a variable number, then a number), in order.
// False with the reason in *error for one that is not of that form.
bool readVariableAssignments(const ParsedArguments& parsed, std::vector<std::pair<uint32_t, double>>* variables,
                             std::string* error);

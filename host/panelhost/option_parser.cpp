#include "option_parser.h"

#include <cstring>

#include "common/text_fields.h"

bool ParsedArguments::has(const char* name) const { return value(name) != nullptr; }

const std::string* ParsedArguments::value(const char* name) const {
    for (const Given& given : options)
        if (given.name == name) return &given.value;
    return nullptr;
}

std::vector<std::string> ParsedArguments::values(const char* name) const {
    std::vector<std::string> all;
    for (const Given& given : options)
        if (given.name == name) all.push_back(given.value);
    return all;
}

bool parseArguments(int argc, char** argv, const std::vector<OptionSpec>& specs, ParsedArguments* parsed,
                    std::string* error) {
    *parsed = ParsedArguments{};
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() < 2 || word[0] != '-') {
            parsed->operands.push_back(word);
            continue;
        }
        if (word == "--help" || word == "-h") {
            parsed->help = true;
            return true;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& known : specs)
            if (word == known.name) spec = &known;
        if (!spec) {
            *error = "unknown option " + word;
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
            value = argv[++i];
        }
        parsed->options.push_back({word, value});
    }
    return true;
}

bool readWholeNumberOption(const ParsedArguments& parsed, const char* name, int low, int high, int* value,
                           std::string* error) {
    const std::string* text = parsed.value(name);
    if (!text) return true;
    if (parseWholeNumber(*text, value) && *value >= low && *value <= high) return true;
    *error = std::string(name) + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", got `" + *text + "`";
    return false;
}

bool readVariableAssignments(const ParsedArguments& parsed, std::vector<std::pair<uint32_t, double>>* variables,
                             std::string* error) {
    for (const std::string& assignment : parsed.values("--set")) {
        const size_t equals = assignment.find('=');
        uint32_t id = 0;
        double number = 0;
        if (equals == std::string::npos || !parseVariableId(assignment.substr(0, equals), &id) ||
            !parseNumber(assignment.substr(equals + 1), &number)) {
            *error = "--set wants ID=VALUE (a variable number, then a number), got `" + assignment + "`";
            return false;
        }
        variables->emplace_back(id, number);
    }
    return true;
}

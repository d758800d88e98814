// panelhost diff's command line.
#include "commands.h"
#include "diff/diff_command.h"
#include "option_parser.h"

// The first fault found ends the reading with usageError(), so runDiff() gets a line that passed
// each check here. Help is answered before the operands are counted: `diff --help` needs no
// builds.
int diffCommand(const CommandSpec& command, int argc, char** argv) {
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);
    // Where an option takes ID VALUE as two words, a build named `100` after `--set 290` became
    // the value and is missing here; pairsReadAs() tells the user so.
    if (parsed.operands.size() != 2)
        return usageError(command, parsed.operands.size() < 2
                                      ? "name two builds: OLD and NEW, two modules (.gau) or two panel files (.cfg)" +
                                            parsed.pairsReadAs()
                                      : "two builds only, got a third: " + parsed.operands[2] +
                                            parsed.pairsReadAs());

    DiffOptions options;
    options.before = parsed.operands[0];
    options.after = parsed.operands[1];
    for (const std::string& text : parsed.values("--vary")) {
        VariedVariable varied;
        if (!readVariedVariable(text, &varied, &error)) return usageError(command, error);
        // Compared before the push, so options.varied holds an ID once at most.
        for (const VariedVariable& earlier : options.varied)
            if (earlier.id == varied.id) return usageError(command, "--vary names variable " + std::to_string(varied.id) + " twice");
        options.varied.push_back(varied);
    }
    // This comes after the --vary loop because the set IDs are compared with the finished
    // options.varied.
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError(command, error);
    for (const auto& [id, value] : options.variables)
        for (const VariedVariable& varied : options.varied)
            if (varied.id == id)
                return usageError(command, "variable " + std::to_string(id) + " is both varied and set");
    // Both fields go in holding the defaults of DiffOptions and keep them when the option is
    // absent.
    if (!readWholeNumberOption(parsed, "--passes", &options.passes, &error) ||
        !readWholeNumberOption(parsed, "--timeout", &options.routineTimeoutSeconds, &error))
        return usageError(command, error);
    if (const std::string* out = parsed.value("--out")) {
        if (out->empty()) return usageError(command, "--out names a folder");
        options.out = *out;
    }
    return runDiff(options);
}

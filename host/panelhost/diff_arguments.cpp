// panelhost diff's command line.
#include "commands.h"
#include "diff/diff_command.h"
#include "option_parser.h"

int diffCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {{"--vary", OptionKind::repeated},
                                                  {"--set", OptionKind::repeated},
                                                  {"--passes", OptionKind::value},
                                                  {"--out", OptionKind::value},
                                                  {"--timeout", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("diff", error);
    if (parsed.help) return showUsage("diff");
    if (parsed.operands.size() != 2)
        return usageError("diff", parsed.operands.size() < 2
                                      ? "name two builds: OLD and NEW, two modules (.gau) or two panel files (.cfg)"
                                      : "two builds only, got a third: " + parsed.operands[2]);

    DiffOptions options;
    options.before = parsed.operands[0];
    options.after = parsed.operands[1];
    for (const std::string& text : parsed.values("--vary")) {
        VariedVariable varied;
        if (!readVariedVariable(text, &varied, &error)) return usageError("diff", error);
        for (const VariedVariable& earlier : options.varied)
            if (earlier.id == varied.id) return usageError("diff", "--vary names variable " + std::to_string(varied.id) + " twice");
        options.varied.push_back(varied);
    }
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError("diff", error);
    for (const auto& [id, value] : options.variables)
        for (const VariedVariable& varied : options.varied)
            if (varied.id == id)
                return usageError("diff", "variable " + std::to_string(id) + " is both varied and set");
    if (!readWholeNumberOption(parsed, "--passes", 1, 1000, &options.passes, &error) ||
        !readWholeNumberOption(parsed, "--timeout", 1, 3600, &options.routineTimeoutSeconds, &error))
        return usageError("diff", error);
    if (const std::string* out = parsed.value("--out")) {
        if (out->empty()) return usageError("diff", "--out names a folder");
        options.out = *out;
    }
    return runDiff(options);
}

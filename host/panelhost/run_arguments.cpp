// panelhost run's command line.
#include "commands.h"
#include "common/file_paths.h"
#include "option_parser.h"
#include "preview/scenario_command.h"

// Turns the parsed words into RunOptions and hands them to runScenario only when no check has
// failed. Help is answered before the operands are counted, so it needs no scenario.
int runCommand(const CommandSpec& command, int argc, char** argv) {
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);
    if (parsed.operands.size() > 1)
        return usageError(command, "one scenario file only, got a second: " + parsed.operands[1]);
    if (parsed.operands.empty()) return usageError(command, "name a scenario file");

    RunOptions options;
    options.scenario = parsed.operands[0];
    const std::string* modules = parsed.value("--modules");
    // Needs options.scenario set above, whose folder stands in when --modules is not given.
    options.modulesFolder = modules ? *modules : folderOf(options.scenario);
    options.unpaced = parsed.has("--unpaced");
    options.approve = parsed.has("--approve");
    if (!readWholeNumberOption(parsed, "--timeout", &options.routineTimeoutSeconds, &error))
        return usageError(command, error);
    if (!readWholeNumberOption(parsed, "--deadline", &options.deadlineSeconds, &error))
        return usageError(command, error);
    // An empty --out counts as not given and takes the default, where preview refuses it. The
    // default is built from the --out entry of the command's own option table, so the name's
    // pattern is kept there and not here.
    if (const std::string* out = parsed.value("--out"); out && !out->empty()) {
        options.out = *out;
    } else {
        // SCENARIO-run beside where it is started.
        for (const OptionSpec& option : command.options)
            if (std::string(option.name) == "--out") options.out = operandStemDefault(options.scenario, option);
    }
    return runScenario(options);
}

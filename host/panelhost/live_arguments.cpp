// panelhost live's command line.
#include "commands.h"
#include "common/file_paths.h"
#include "live/live_command.h"
#include "option_parser.h"

int liveCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {{"--set", OptionKind::repeated},
                                                  {"--rate", OptionKind::value},
                                                  {"--scale", OptionKind::value},
                                                  {"--modules", OptionKind::value},
                                                  {"--record", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("live", error);
    if (parsed.help) return showUsage("live");

    LiveOptions options;
    if (parsed.operands.size() > 1)
        return usageError("live", "one module or panel file only, got a second: " + parsed.operands[1]);
    if (parsed.operands.empty()) return usageError("live", "name a module (.gau) or a panel file (.cfg)");
    options.target = parsed.operands[0];
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError("live", error);
    if (!readWholeNumberOption(parsed, "--rate", 1, 1000, &options.passesPerSecond, &error) ||
        !readWholeNumberOption(parsed, "--scale", 1, 16, &options.scale, &error))
        return usageError("live", error);
    const std::string* modules = parsed.value("--modules");
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    if (const std::string* record = parsed.value("--record")) {
        if (record->empty()) return usageError("live", "--record names the scenario file to write");
        options.record = *record;
    }
    return runLive(options);
}

// panelhost live's command line.
#include "commands.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "live/live_command.h"
#include "option_parser.h"

int liveCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {{"--set", OptionKind::repeated},
                                                  {"--rate", OptionKind::value},
                                                  {"--scale", OptionKind::value},
                                                  {"--modules", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("live", error);

    LiveOptions options;
    if (parsed.operands.size() > 1)
        return usageError("live", "one module or panel file only, got a second: " + parsed.operands[1]);
    if (parsed.operands.empty()) return usageError("live", "name a module (.gau) or a panel file (.cfg)");
    options.target = parsed.operands[0];
    for (const std::string& assignment : parsed.values("--set")) {
        const size_t equals = assignment.find('=');
        uint32_t id = 0;
        double number = 0;
        if (equals == std::string::npos || !parseVariableId(assignment.substr(0, equals), &id) ||
            !parseNumber(assignment.substr(equals + 1), &number))
            return usageError("live", "--set wants ID=VALUE (a variable number, then a number), got `" + assignment +
                                          "`");
        options.variables.emplace_back(id, number);
    }
    if (!readWholeNumberOption(parsed, "--rate", 1, 1000, 18, &options.passesPerSecond, &error) ||
        !readWholeNumberOption(parsed, "--scale", 1, 16, 1, &options.scale, &error))
        return usageError("live", error);
    const std::string* modules = parsed.value("--modules");
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    return runLive(options);
}

// panelhost live's command line.
#include "commands.h"
#include "common/device_names.h"
#include "common/file_paths.h"
#include "live/live_command.h"
#include "option_parser.h"

// Fills LiveOptions step by step and hands it to runLive() once the whole line has been read; a
// fault on the way returns usageError() and nothing is started.
int liveCommand(const CommandSpec& command, int argc, char** argv) {
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);

    LiveOptions options;
    // With more than one and none both refused, operands[0] below exists.
    if (parsed.operands.size() > 1)
        return usageError(command, "one module or panel file only, got a second: " + parsed.operands[1] +
                                        parsed.pairsReadAs());
    if (parsed.operands.empty()) return usageError(command, "name a module (.gau) or a panel file (.cfg)" + parsed.pairsReadAs());
    options.target = parsed.operands[0];
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError(command, error);
    if (!readWholeNumberOption(parsed, "--rate", &options.passesPerSecond, &error) ||
        !readWholeNumberOption(parsed, "--scale", &options.scale, &error))
        return usageError(command, error);
    // Modules are looked for beside the target unless --modules is given; an empty value given
    // there is passed on as it is.
    const std::string* modules = parsed.value("--modules");
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    if (const std::string* record = parsed.value("--record")) {
        if (record->empty()) return usageError(command, "--record names the scenario file to write");
        // The file name alone is tested, so a folder in front of a device's name does not hide it.
        if (isDeviceName(fileNameOf(*record)))
            return usageError(command, "--record names a device of Windows, not a file: `" + *record + "`");
        options.record = *record;
    }
    options.replaceRecord = parsed.has("--replace-record");
    // outGiven lets runLive() tell a folder the user named from the default, even when the two are
    // the same.
    if (const std::string* out = parsed.value("--out")) {
        if (out->empty()) return usageError(command, "--out names the folder for snapshots");
        options.out = *out;
        options.outGiven = true;
    }
    return runLive(options);
}

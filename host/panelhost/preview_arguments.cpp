// panelhost preview's command line.
#include "commands.h"
#include "common/device_names.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "option_parser.h"
#include "preview/panel_layout.h"
#include "preview/preview_command.h"

// Every check here returns before runPreview, so a preview starts only from a complete set of
// options. A parse error comes before --help, and --help before the operand and option checks, so
// help is shown even when no module or --out is given.
int previewCommand(const CommandSpec& command, int argc, char** argv) {
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);

    PreviewOptions options;
    if (parsed.operands.size() > 1)
        return usageError(command, "one module or panel file only, got a second: " + parsed.operands[1] +
                                        parsed.pairsReadAs());
    // Must stay ahead of reading operands[0], which does not exist on an empty list.
    if (parsed.operands.empty()) return usageError(command, "name a module (.gau) or a panel file (.cfg)" + parsed.pairsReadAs());
    options.target = parsed.operands[0];
    if (const std::string* gauge = parsed.value("--gauge")) options.gauge = *gauge;
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError(command, error);
    // The chain stops at the first option that fails, so the error shown is that option's.
    if (!readWholeNumberOption(parsed, "--passes", &options.passes, &error) ||
        !readWholeNumberOption(parsed, "--scale", &options.scale, &error) ||
        !readWholeNumberOption(parsed, "--timeout", &options.routineTimeoutSeconds, &error))
        return usageError(command, error);
    const std::string* modules = parsed.value("--modules");
    // Needs options.target set above: without --modules, modules are looked for in the target's
    // own folder.
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    const std::string* out = parsed.value("--out");
    // The null test comes first, as value() gives null when the option is absent. Below, the size
    // test refuses a bare `.png` (4 characters), while `a.png` (5) passes.
    if (!out || out->empty()) return usageError(command, "--out FRAME.png is needed");
    // The picture is always a PNG; a name that says otherwise would mislead.
    if (!endsWithIgnoringCase(*out, ".png") || fileNameOf(*out).size() <= 4)
        return usageError(command, "--out names a .png file, got `" + *out + "`");
    // NUL.png writes nothing and CON.png the console, however the command ends.
    if (isDeviceName(fileNameOf(*out)))
        return usageError(command, "--out names a device of Windows, not a file: `" + *out + "`");
    options.out = *out;
    if (isPanelFileName(options.target) && !options.gauge.empty())
        return usageError(command, "--gauge is for a module; a panel file names its own gauges");
    return runPreview(options);
}

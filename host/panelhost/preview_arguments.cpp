// panelhost preview's command line.
#include "commands.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "option_parser.h"
#include "preview/panel_layout.h"
#include "preview/preview_command.h"

int previewCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {
        {"--gauge", OptionKind::value},   {"--set", OptionKind::repeated},   {"--passes", OptionKind::value},
        {"--scale", OptionKind::value},   {"--modules", OptionKind::value},  {"--out", OptionKind::value},
        {"--timeout", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("preview", error);
    if (parsed.help) return showUsage("preview");

    PreviewOptions options;
    if (parsed.operands.size() > 1)
        return usageError("preview", "one module or panel file only, got a second: " + parsed.operands[1]);
    if (parsed.operands.empty()) return usageError("preview", "name a module (.gau) or a panel file (.cfg)");
    options.target = parsed.operands[0];
    if (const std::string* gauge = parsed.value("--gauge")) options.gauge = *gauge;
    if (!readVariableAssignments(parsed, &options.variables, &error)) return usageError("preview", error);
    if (!readWholeNumberOption(parsed, "--passes", 0, 1000000, &options.passes, &error) ||
        !readWholeNumberOption(parsed, "--scale", 1, 16, &options.scale, &error) ||
        !readWholeNumberOption(parsed, "--timeout", 1, 3600, &options.routineTimeoutSeconds, &error))
        return usageError("preview", error);
    const std::string* modules = parsed.value("--modules");
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    const std::string* out = parsed.value("--out");
    if (!out || out->empty()) return usageError("preview", "--out FRAME.png is needed");
    // The picture is always a PNG; a name that says otherwise would mislead.
    if (!endsWithIgnoringCase(*out, ".png") || fileNameOf(*out).size() <= 4)
        return usageError("preview", "--out names a .png file, got `" + *out + "`");
    options.out = *out;
    if (isPanelFileName(options.target) && !options.gauge.empty())
        return usageError("preview", "--gauge is for a module; a panel file names its own gauges");
    return runPreview(options);
}

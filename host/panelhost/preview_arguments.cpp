// panelhost preview's command line.
#include "commands.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "option_parser.h"
#include "preview/panel_layout.h"
#include "preview/preview_command.h"

// Turns the words after `preview` into a PreviewOptions and returns what runPreview makes of it.
// The words are first split by parseArguments, then each option is converted and checked in turn,
// and the first problem ends the command through usageError. The check that ties --gauge to the
// kind of target comes last, once both are known.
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
    for (const std::string& assignment : parsed.values("--set")) {
        // The split is at the first `=`, so `12=3.5` gives `12` and `3.5`. The npos test must come
        // first: npos + 1 wraps to 0, and the whole word would be parsed as the number.
        const size_t equals = assignment.find('=');
        uint32_t id = 0;
        double number = 0;
        if (equals == std::string::npos || !parseVariableId(assignment.substr(0, equals), &id) ||
            !parseNumber(assignment.substr(equals + 1), &number))
            return usageError("preview", "--set wants ID=VALUE (a variable number, then a number), got `" +
                                             assignment + "`");
        options.variables.emplace_back(id, number);
    }
    // Zero passes are accepted, unlike a zero scale or timeout; the first option out of range
    // supplies the message.
    if (!readWholeNumberOption(parsed, "--passes", 0, 1000000, 1, &options.passes, &error) ||
        !readWholeNumberOption(parsed, "--scale", 1, 16, 1, &options.scale, &error) ||
        !readWholeNumberOption(parsed, "--timeout", 1, 3600, defaultRoutineTimeoutSeconds,
                               &options.routineTimeoutSeconds, &error))
        return usageError("preview", error);
    const std::string* modules = parsed.value("--modules");
    // Without --modules, the folder holding the target is used.
    options.modulesFolder = modules ? *modules : folderOf(options.target);
    const std::string* out = parsed.value("--out");
    if (!out || out->empty()) return usageError("preview", "--out FRAME.png is needed");
    // The picture is always a PNG; a name that says otherwise would mislead.
    if (!endsWithIgnoringCase(*out, ".png") || fileNameOf(*out).size() <= 4)
        return usageError("preview", "--out names a .png file, got `" + *out + "`");
    options.out = *out;
    // An empty --gauge value is the same as none here, so it is not refused for a panel file.
    if (isPanelFileName(options.target) && !options.gauge.empty())
        return usageError("preview", "--gauge is for a module; a panel file names its own gauges");
    return runPreview(options);
}

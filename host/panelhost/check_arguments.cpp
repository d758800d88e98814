// panelhost check's command line, its children's included.
#include "check/check_command.h"
#include "commands.h"
#include "common/device_names.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "option_parser.h"
#include "version.h"

int checkCommand(const CommandSpec& command, int argc, char** argv) {
    // Everything is gathered into one CheckOptions, for a parent and a child alike; each mistake
    // returns through usageError before runCheck is reached.
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);

    CheckOptions options;
    // The lists of several --only options add up, and empty names are dropped: "file,,records"
    // gives two names.
    for (const std::string& list : parsed.values("--only"))
        for (const std::string& name : splitAndTrim(list, ','))
            if (!name.empty()) options.only.push_back(name);
    options.list = parsed.has("--list");
    options.strict = parsed.has("--strict");
    options.verbose = parsed.has("--verbose");
    options.realSound = parsed.has("--real-sound");
    options.inProcess = parsed.has("--in-process");
    options.child = parsed.values("--child");
    if (const std::string* desktop = parsed.value("--desktop")) options.desktop = *desktop;
    options.hung = parsed.values("--hung");
    // The options are read as int while the seed is unsigned, so it goes through an int. The
    // table's range for --seed, 0 to 0x7FFFFFFF, makes both conversions exact; a wider range would
    // break that.
    int seed = static_cast<int>(options.seed);
    if (!readWholeNumberOption(parsed, "--seed", &seed, &error) ||
        !readWholeNumberOption(parsed, "--repeat", &options.repeat, &error) ||
        !readWholeNumberOption(parsed, "--timeout", &options.timeoutSeconds, &error) ||
        !readWholeNumberOption(parsed, "--call-timeout", &options.callTimeoutSeconds, &error) ||
        !readWholeNumberOption(parsed, "--budget", &options.budgetMicroseconds, &error))
        return usageError(command, error);
    options.seed = static_cast<uint32_t>(seed);
    if (const std::string* junit = parsed.value("--junit")) options.junitPath = *junit;
    if (const std::string* sarif = parsed.value("--sarif")) options.sarifPath = *sarif;
    // Walks the table instead of naming options, so a new option marked as naming an output is
    // covered too. Only the last part of the path is tested, so a folder in front does not hide a
    // device name. An option not given has a null value and is passed over.
    for (const OptionSpec& option : command.options) {
        const std::string* path = option.namesOutput ? parsed.value(option.name) : nullptr;
        if (path && isDeviceName(fileNameOf(*path)))
            return usageError(command, std::string(option.name) + " names a device of Windows, not a file: `" + *path + "`");
    }
    options.toolVersion = panelhostVersion;
    // --list alone may come without a module.
    if (parsed.operands.empty() && !options.list) return usageError(command, "no module named");
    // A child judges the one module its parent names.
    if (!options.child.empty() && parsed.operands.size() != 1)
        return usageError(command, "a check child takes one module");
    // `paths` keeps every operand in the order given; `modulePath` is the first, which for a child
    // is its only one.
    options.paths = parsed.operands;
    if (!parsed.operands.empty()) options.modulePath = parsed.operands[0];
    return runCheck(options);
}

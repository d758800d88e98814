// panelhost check's command line, its children's included.
#include "check/check_command.h"
#include "commands.h"
#include "common/text_fields.h"
#include "option_parser.h"

int checkCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {
        {"--only", OptionKind::repeated}, {"--list", OptionKind::flag},     {"--strict", OptionKind::flag},
        {"--verbose", OptionKind::flag},  {"--seed", OptionKind::value},    {"--repeat", OptionKind::value},
        {"--timeout", OptionKind::value}, {"--real-sound", OptionKind::flag}, {"--in-process", OptionKind::flag},
        {"--child", OptionKind::value}, {"--call-timeout", OptionKind::value}, {"--hung", OptionKind::repeated},
        {"--junit", OptionKind::value}, {"--budget", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("check", error);
    if (parsed.help) return showUsage("check");

    CheckOptions options;
    for (const std::string& list : parsed.values("--only"))
        for (const std::string& name : splitAndTrim(list, ','))
            if (!name.empty()) options.only.push_back(name);
    options.list = parsed.has("--list");
    options.strict = parsed.has("--strict");
    options.verbose = parsed.has("--verbose");
    options.realSound = parsed.has("--real-sound");
    options.inProcess = parsed.has("--in-process");
    if (const std::string* child = parsed.value("--child")) options.child = *child;
    options.hung = parsed.values("--hung");
    int seed = static_cast<int>(options.seed);
    if (!readWholeNumberOption(parsed, "--seed", 0, 0x7FFFFFFF, &seed, &error) ||
        !readWholeNumberOption(parsed, "--repeat", 1, 1000, &options.repeat, &error) ||
        !readWholeNumberOption(parsed, "--timeout", 1, 86400, &options.timeoutSeconds, &error) ||
        !readWholeNumberOption(parsed, "--call-timeout", 1, 3600, &options.callTimeoutSeconds, &error) ||
        !readWholeNumberOption(parsed, "--budget", 1, 10000000, &options.budgetMicroseconds, &error))
        return usageError("check", error);
    options.seed = static_cast<uint32_t>(seed);
    if (const std::string* junit = parsed.value("--junit")) options.junitPath = *junit;
    if (parsed.operands.empty() && !options.list) return usageError("check", "no module named");
    // A child judges the one module its parent names.
    if (!options.child.empty() && parsed.operands.size() != 1)
        return usageError("check", "a check child takes one module");
    options.paths = parsed.operands;
    if (!parsed.operands.empty()) options.modulePath = parsed.operands[0];
    return runCheck(options);
}

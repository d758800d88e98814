/*
 * Spells a set of options out again as the command line of a check child; strictness, verbosity
 * and the report paths are not passed on.
 */
#include "check_options.h"

std::vector<std::string> childArguments(const CheckOptions& options, const std::vector<std::string>& checks) {
    std::vector<std::string> arguments = {"check"};
    // Each name gets its own --child, in the order the child is to run them.
    for (const std::string& check : checks) {
        arguments.push_back("--child");
        arguments.push_back(check);
    }
    // Passed even at their defaults, as in "--budget 2777".
    arguments.insert(arguments.end(), {"--seed", std::to_string(options.seed), "--repeat", std::to_string(options.repeat),
                                       "--timeout", std::to_string(options.timeoutSeconds), "--call-timeout",
                                       std::to_string(options.callTimeoutSeconds), "--budget",
                                       std::to_string(options.budgetMicroseconds)});
    if (!options.desktop.empty()) {
        arguments.push_back("--desktop");
        arguments.push_back(options.desktop);
    }
    for (const std::string& routine : options.hung) {
        arguments.push_back("--hung");
        arguments.push_back(routine);
    }
    if (options.realSound) arguments.push_back("--real-sound");
    // One module, without a flag, not the list in paths.
    arguments.push_back(options.modulePath);
    return arguments;
}

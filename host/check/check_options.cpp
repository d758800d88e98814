#include "check_options.h"

std::vector<std::string> childArguments(const CheckOptions& options, const std::string& check) {
    std::vector<std::string> arguments = {"check", "--child", check, "--seed", std::to_string(options.seed),
                                          "--repeat", std::to_string(options.repeat), "--timeout",
                                          std::to_string(options.timeoutSeconds), "--call-timeout",
                                          std::to_string(options.callTimeoutSeconds), "--budget",
                                          std::to_string(options.budgetMicroseconds)};
    for (const std::string& routine : options.hung) {
        arguments.push_back("--hung");
        arguments.push_back(routine);
    }
    if (options.realSound) arguments.push_back("--real-sound");
    arguments.push_back(options.modulePath);
    return arguments;
}

#include "check_options.h"

#include <cstdlib>
#include <cstring>

const char* checkUsage() {
    return "usage: panelhost check [options] MODULE.gau\n"
           "  Runs every check on a gauge module and prints one line per check.\n"
           "  Exit status: 0 when no check failed, 1 when one did, 2 when the checks could not run.\n"
           "  --only NAME[,NAME]  only these checks, or groups of them (file, records, lifecycle, ...)\n"
           "  --list              name the checks and what each does\n"
           "  --strict            a warning fails the run as well\n"
           "  --verbose           every finding, not only those that decide a check\n"
           "  --seed N            seed of the arbitrary values fed to the module (default 1)\n"
           "  --repeat N          multiplies the cycle and pass counts (default 1)\n"
           "  --timeout SECONDS   time a check may take before it counts as hung (default 120)\n"
           "  --real-sound        give the module this machine's DirectSound, not the checker's stand-in\n"
           "  --in-process        run every check in this process: faster, but a crash ends the run\n";
}

namespace {

bool readNumber(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 0);
    return end != text && *end == 0 && *value >= low && *value <= high;
}

void splitNames(const std::string& list, std::vector<std::string>* names) {
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) names->push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

bool parseCheckOptions(int argc, char** argv, CheckOptions* options, std::string* error) {
    *options = CheckOptions{};
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 < argc) return argv[++i];
            *error = std::string(name) + " needs a value";
            return nullptr;
        };
        long number = 0;
        if (argument == "--only") {
            const char* names = value("--only");
            if (!names) return false;
            splitNames(names, &options->only);
        } else if (argument == "--list") {
            options->list = true;
        } else if (argument == "--strict") {
            options->strict = true;
        } else if (argument == "--verbose") {
            options->verbose = true;
        } else if (argument == "--real-sound") {
            options->realSound = true;
        } else if (argument == "--in-process") {
            options->inProcess = true;
        } else if (argument == "--seed" || argument == "--repeat" || argument == "--timeout") {
            const char* text = value(argument.c_str());
            if (!text) return false;
            const long high = argument == "--seed" ? 0x7FFFFFFF : argument == "--repeat" ? 1000 : 86400;
            if (!readNumber(text, argument == "--seed" ? 0 : 1, high, &number)) {
                *error = argument + " wants a number, not " + text;
                return false;
            }
            if (argument == "--seed") options->seed = static_cast<uint32_t>(number);
            if (argument == "--repeat") options->repeat = static_cast<int>(number);
            if (argument == "--timeout") options->timeoutSeconds = static_cast<int>(number);
        } else if (argument == "--child") {
            const char* name = value("--child");
            if (!name) return false;
            options->child = name;
        } else if (argument.size() > 1 && argument[0] == '-') {
            *error = "unknown option " + argument;
            return false;
        } else if (options->modulePath.empty()) {
            options->modulePath = argument;
        } else {
            *error = "one module at a time (got " + options->modulePath + " and " + argument + ")";
            return false;
        }
    }
    if (options->modulePath.empty() && !options->list) {
        *error = "no module named";
        return false;
    }
    return true;
}

std::vector<std::string> childArguments(const CheckOptions& options, const std::string& check) {
    std::vector<std::string> arguments = {"check", "--child", check, "--seed", std::to_string(options.seed),
                                          "--repeat", std::to_string(options.repeat), "--timeout",
                                          std::to_string(options.timeoutSeconds)};
    if (options.realSound) arguments.push_back("--real-sound");
    arguments.push_back(options.modulePath);
    return arguments;
}

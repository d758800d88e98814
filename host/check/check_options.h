// The one set of options of `panelhost check` (and what `bench` shares of it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CheckOptions {
    std::string modulePath;
    std::vector<std::string> only;  // check names or groups ("lifecycle"); empty: every check
    bool list = false;              // name the checks and stop
    bool strict = false;            // a warning fails the run too
    bool verbose = false;           // every finding, not only those that decide
    uint32_t seed = 1;              // of the arbitrary values fed to the module
    int repeat = 1;                 // multiplies the cycle and pass counts
    int timeoutSeconds = 120;       // a check that takes longer counts as hung
    bool realSound = false;         // the machine's DirectSound, not the checker's stand-in
    bool inProcess = false;         // no child processes: faster, but a crash ends the run
    std::string child;              // set in a check child: the one check it runs
};

const char* checkUsage();
// False with the reason in *error for arguments it cannot use.
bool parseCheckOptions(int argc, char** argv, CheckOptions* options, std::string* error);
// The arguments that give a child the same options, for one check.
std::vector<std::string> childArguments(const CheckOptions& options, const std::string& check);

// The one set of options of `panelhost check`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/gauge_session.h"

// The module path and the DirectSound choice are the session's own; every
// session of a check has the instruments on.
struct CheckOptions : SessionOptions {
    CheckOptions() {
        instruments = true;
        // What only the checks meet, they name themselves, in the records checks.
        judgement = DamageRefused::whatLoadingMeets;
    }
    std::vector<std::string> paths;  // the modules and folders of modules to judge, as given
    std::string junitPath;           // where the JUnit XML goes; "" for none
    std::string sarifPath;           // where the SARIF log goes; "" for none
    std::string toolVersion;         // panelhost's version, as the SARIF log names its tool
    std::vector<std::string> only;  // check names or groups ("lifecycle"); empty: every check
    bool list = false;              // name the checks and stop
    bool strict = false;            // a warning fails the run too
    bool verbose = false;           // every finding, not only those that decide
    uint32_t seed = 1;              // of the arbitrary values fed to the module
    int repeat = 1;                 // multiplies the cycle and pass counts
    int timeoutSeconds = 120;       // a check that takes longer counts as hung
    int callTimeoutSeconds = 5;     // one call into the module that takes longer counts as hung
    // What one gauge's pass (onUpdate, onRender, onDraw), and any one routine,
    // callback or handler, may take: twenty gauges share a panel of 18 passes a
    // second, 55.5 ms, so each has 2.777 ms.
    int budgetMicroseconds = 2777;
    // In a check child: routines (by routineCode) that hung in an earlier check, or were too
    // slow there to be called as often as the checks call them.
    std::vector<std::string> hung;
    bool inProcess = false;         // no child processes: faster, but a crash ends the run
    std::vector<std::string> child;  // set in a check child: the checks it runs, in order
    std::string desktop;            // where a check child opens its windows: one desktop a check run
};

// The arguments that give a child the same options, for these checks.
std::vector<std::string> childArguments(const CheckOptions& options, const std::vector<std::string>& checks);

// panelhost preview: installs and initialises a gauge (or every gauge of a
// panel), runs N update passes with the simulator variables given, draws one
// frame and writes it as a PNG. Prints what each text element shows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness/guard.h"

struct PreviewOptions {
    std::string target;  // a module (.gau) or a panel file (.cfg)
    std::string gauge;   // for a module: the gauge's name, or "" for its first
    std::vector<std::pair<uint32_t, double>> variables;
    int passes = 1;
    int scale = 1;
    std::string modulesFolder;  // where a panel file's modules are
    std::string out;
    int routineTimeoutSeconds = defaultRoutineTimeoutSeconds;  // how long one routine of a gauge may run before it counts as hung
};

// The exit code; what went wrong is printed as "panelhost preview: ...".
int runPreview(const PreviewOptions& options);

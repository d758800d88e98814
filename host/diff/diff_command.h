// panelhost diff: two builds of a gauge (two module files of the same
// gauges, or two panel files) run side by side through every combination
// of the varied variables' values, the same passes each, and compared: what
// every text element shows, what a click on each mouse region sends, which
// sounds start. One line for each run of neighbouring inputs that differ the
// same way, then "N of M inputs differ"; exit 0 when none does, 6 when one
// does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness/guard.h"
#include "input_grid.h"

// More combinations than this are refused: at the rate of a full sweep of
// one variable in a few seconds, it is a run of minutes.
constexpr size_t mostDiffInputs = 1000000;

struct DiffOptions {
    std::string before;  // OLD: a module (.gau) or a panel file (.cfg)
    std::string after;   // NEW
    std::vector<VariedVariable> varied;
    std::vector<std::pair<uint32_t, double>> variables;  // --set, before the gauges start
    int passes = 2;  // a gauge shows the value read at the end of the pass before: two show it
    std::string out;  // the report's folder, "" for none
    int routineTimeoutSeconds = defaultRoutineTimeoutSeconds;
};

// The exit code; what went wrong is printed as "panelhost diff: ...".
int runDiff(const DiffOptions& options);

// panelhost run: runs a scenario (see scenario_file.h) and writes into the
// output folder each snapshot as NN-NAME.png, trace.txt with every service
// call, sound.wav with what the gauges played (when the run's sound is
// captured, see with-sound-capture.sh) and report.html, which holds all of
// it. Prints one line per snapshot, each expectation's result and where the
// report is.
#pragma once

#include <string>

#include "harness/guard.h"

struct RunOptions {
    std::string scenario;
    std::string out;            // the output folder
    std::string modulesFolder;  // where the scenario's modules are looked up
    bool unpaced = false;       // never wait for the sound's clock
    int routineTimeoutSeconds = defaultRoutineTimeoutSeconds;  // how long one routine of a gauge may run before it counts as hung
    int deadlineSeconds = 3600;  // how long the whole run may take before it stops, with its report
    // Rewrite the expectations that failed to what the panel showed
    // (scenario_approval.h), when the run itself went well.
    bool approve = false;
};

// The exit code (exitExpectationFailed when an `expect` step did not hold, and
// with `approve` could not be rewritten);
// what went wrong is printed as "panelhost run: ...".
int runScenario(const RunOptions& options);

// The frame every panel command (preview, run, live, diff) runs in: the guard
// started with the command's routine time, the input it reads named for a
// fault in panelhost's own code, the module copies it may load from, and what
// ends it early (a command error, a gauge that broke a rule while loading or
// starting) printed as "panelhost NAME: ..." and turned into its exit code.
#pragma once

#include <functional>
#include <string>

#include "module_copies.h"

struct PanelCommandFrame {
    const char* command = "";  // "preview"
    int routineTimeoutSeconds = 0;
    // What a fault in panelhost's own code would have been reading ("the
    // module Quillet.gau"); "" leaves it at the command line.
    std::string reading;
    // A gauge failure is followed on standard output by panelLeavesUnchecked,
    // as a finished run's report is.
    bool pointToCheckAfterFailure = false;
};

// "panelhost NAME: LINE" on standard error, at once.
void complainFor(const char* command, const std::string& line);

// The exit code `body` returns, or the one of what it threw. Messages name the
// modules' files, not the copies loaded from them.
int runPanelCommand(const PanelCommandFrame& frame, const std::function<int(ModuleCopies& copies)>& body);

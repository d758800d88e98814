// panelhost check: runs the battery on one module and prints a line per check.
//
// Checks that run the module's code each run in a child process of their
// own (panelhost check --child NAME), so a module that crashes or hangs ends
// only that child: the parent reports the check as failed, with the routine
// the child was in, and goes on with the next.
#pragma once

#include "check_options.h"

// The exit code: exitOk when no check failed, exitContractBroken when one did
// (or, with --strict, warned), exitUsage when the checks could not run.
int runCheck(const CheckOptions& options);

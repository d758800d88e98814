// panelhost check: runs the battery on each module it is given, one after
// another, and prints a line per check, each module's summary and at the end
// "N modules: P passed, F failed"; --junit writes the same as JUnit XML.
//
// Checks that run the module's code each run in a child process of their
// own (panelhost check --child NAME), so a module that crashes or hangs ends
// only that child: the parent reports the check as failed, with the routine
// the child was in, and goes on with the next.
#pragma once

#include "check_options.h"

// The exit code: exitOk when no module failed, exitContractBroken when one
// did (a check failed, or with --strict warned), exitUsage when the checks
// could not run (a path that names no module among them), exitCannotWrite
// when the JUnit file could not be written.
int runCheck(const CheckOptions& options);

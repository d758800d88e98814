// How panelhost ends, for a script to tell apart. Every command and every
// check child ends with one of these.
#pragma once

enum ExitCode : int {
    exitOk = 0,
    exitContractBroken = 1,  // the run finished, but a gauge broke a rule of the host (or a check failed)
    exitUsage = 2,           // the command line is wrong, or the checks could not run
    exitBadInputFile = 3,    // a scenario or panel file is malformed (file:line says where)
    exitBadModule = 4,       // a module is missing, is not a gauge module, or lacks the gauge named
    exitCannotWrite = 5,     // an output file or folder could not be written
    exitExpectationFailed = 6,  // a scenario ran to its end, but an `expect` step did not hold
    exitNoWindow = 7,           // live: Windows would not open its window (no display?)
    // A fault in panelhost's own code, not in any gauge and not in the input:
    // it says so and names the input it was reading. Never meant to happen.
    exitHostFault = 8,
    exitDeadlinePassed = 9,     // run: the run's --deadline passed; it stopped and wrote its report
    // This machine cannot serve the command: Windows (or Wine) lacks what the
    // host needs of it, such as a display driver for the host's own window.
    // Neither the gauge's finding nor panelhost's; the words say what to install or set.
    exitEnvironment = 10,

    // How a check child ends when the module took it down; the parent reads them.
    exitUnofferedSlot = 70,  // the module called a host service slot the host does not offer
    exitModuleCrashed = 71,  // the module crashed; the child said where before it ended
    exitModuleHung = 72,     // a routine of the module did not return in time
    exitChildTimedOut = 124,  // a check child its parent ended, as it never answered (the code `timeout` uses)
};

// How panelhost's commands fail: a message for the user and an exit code a
// script can tell apart.
#pragma once

#include <string>

enum ExitCode : int {
    exitOk = 0,
    exitContractBroken = 1,  // the run finished, but a gauge broke a rule of the host
    exitUsage = 2,           // the command line is wrong
    exitBadInputFile = 3,    // a scenario or panel file is malformed (file:line says where)
    exitBadModule = 4,       // a module is missing, is not a gauge module, or lacks the gauge named
    exitCannotWrite = 5,     // an output file or folder could not be written
    exitExpectationFailed = 6,  // a scenario ran to its end, but an `expect` step did not hold
};

struct CommandError {
    ExitCode exitCode;
    std::string message;
};

[[noreturn]] inline void failCommand(ExitCode code, std::string message) {
    throw CommandError{code, std::move(message)};
}

// "FILE:LINE: what was expected, got `TEXT`", the form every input error takes.
[[noreturn]] inline void failAtLine(const std::string& file, int line, const std::string& expected,
                                    const std::string& got) {
    failCommand(exitBadInputFile, file + ":" + std::to_string(line) + ": expected " + expected + ", got `" + got + "`");
}

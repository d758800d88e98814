// How panelhost's commands fail: a message for the user and an exit code a
// script can tell apart.
#pragma once

#include <string>

#include "common/exit_code.h"
#include "common/text_lines.h"

struct CommandError {
    ExitCode exitCode;
    std::string message;
};

[[noreturn]] inline void failCommand(ExitCode code, std::string message) {
    throw CommandError{code, std::move(message)};
}

// "FILE:LINE: what was expected, got `TEXT`", the form every input error
// takes; what cannot be seen in TEXT is shown as \0 or \xNN.
// A hint may follow ("; did you mean `colour`?").
[[noreturn]] inline void failAtLine(const std::string& file, int line, const std::string& expected,
                                    const std::string& got, const std::string& hint = std::string()) {
    failCommand(exitBadInputFile, file + ":" + std::to_string(line) + ": expected " + expected + ", got `" +
                                      visibleText(got) + "`" + hint);
}

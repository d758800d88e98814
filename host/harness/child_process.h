// Runs panelhost itself as a child process, so a module that crashes or hangs
// takes down only the child.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    std::string output;  // its standard output
    std::string errors;  // its standard error
    std::string failure;  // why it could not be started
};

// Runs this program with `arguments`, waiting at most `timeoutSeconds`; a
// child still running then is ended.
ChildRun runSelf(const std::vector<std::string>& arguments, int timeoutSeconds);

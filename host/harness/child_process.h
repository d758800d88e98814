// Runs panelhost itself as a child process, so a module that crashes or hangs
// takes down only the child.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    bool timedOut = false;
    unsigned long exitCode = 0;
    // What the child said on the check's own channel (check_child_message.h),
    // and the token each of its lines must carry.
    std::string messages;
    std::string token;
    bool messagesCut = false;  // more came than any check says: the rest was not kept
    // Its standard output and standard error, where a module's printing goes:
    // the first bytes of each, and how many came in all.
    std::string output;
    std::string errors;
    size_t outputBytes = 0, errorBytes = 0;
    std::string failure;  // why it could not be started
};

// Told, while the child runs, each time its channel has carried more (into
// run.messages, which it may take from), before the child's outputs are read
// again. It returns true when the child has moved on to its next piece of
// work, which gives the child its whole time again.
using ChildListener = std::function<bool(ChildRun& run)>;

// Runs this program with `arguments`, waiting at most `timeoutSeconds` (from
// the start, or from the listener's last true); a child still running then is
// ended. The child is greeted on its standard input with a channel of its own
// and a token chosen for this run.
ChildRun runSelf(const std::vector<std::string>& arguments, int timeoutSeconds, const ChildListener& listener = {});

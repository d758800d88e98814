#include "check_child_protocol.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Straight to the handle, flushed: the C runtime's stream may be what was in
// use when the module crashed, and the parent reads what is there when the child ends.
void writeRaw(const char* text) {
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    FlushFileBuffers(out);
}

// One finding line, with no heap: the guard's reports come through here too.
void writeFinding(Outcome outcome, const char* text, const char* cause, Rule rule = Rule::none) {
    writeRaw(childFindingLine(outcome, text, cause, rule));
}

void writeRoutine(const char* word, const RoutineCall& routine) { writeRaw(childRoutineLine(word, routine)); }

// The key in words, in a static buffer.
const char* keyWords(const RoutineCall& key) {
    static char words[700];
    return describeRoutine(key, words, sizeof words);
}

void reportCrash(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s crashes", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

void reportHang(const char* routine, const RoutineCall& key, unsigned seconds, const char* how) {
    static char text[1400], cause[800];
    writeRoutine("hung", key);
    if (how)
        std::snprintf(text, sizeof text, "%s: %s", routine, how);
    else
        std::snprintf(text, sizeof text, "%s: did not return within %u s (hung)", routine, seconds);
    std::snprintf(cause, sizeof cause, how ? "%s does not return" : "%s hangs", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

// The check's time ran out with every call returning: slow, never called hung.
void reportOverrun(const char* routine, unsigned seconds, unsigned runningMs) {
    static char text[900];
    std::snprintf(text, sizeof text,
                  "the check did not finish within %u s: its calls return, but slowly (%s had been running for "
                  "%u ms); time.budget measures each routine",
                  seconds, routine, runningMs);
    writeFinding(Outcome::failure, text, nullptr);
}

void reportCrashAfter(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s returned, and the host crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s leaves a state the host crashes in", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

void reportCallAfterUnload(const char* who, const char* module, const char* how) {
    static char text[1400], cause[700];
    std::snprintf(text, sizeof text,
                  "after the unload of %s, %s ran into its code: %s; a timer, hook, window procedure or thread of the "
                  "module outlived it",
                  module, who, how);
    std::snprintf(cause, sizeof cause, "%s is called into after its unload", module);
    writeFinding(Outcome::failure, text, cause, Rule::lifetimes);
}

void reportSkipped(const RoutineCall& key) { writeRoutine("skipped", key); }

}  // namespace

const FaultReport childFaultReport = {reportCrash,   reportHang,        reportOverrun,
                                     reportSkipped, reportCrashAfter, reportCallAfterUnload};

void reportUnofferedSlot(const char* what) { writeFinding(Outcome::failure, what, what); }

void writeChildMessage(const ChildMessage& message) { writeRaw(childMessageLine(message)); }

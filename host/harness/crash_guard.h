// What a check child does when the module under test crashes or hangs: it
// says which routine of the module was running and how it failed, on the line
// protocol the parent reads, and ends the process. The parent then goes on
// with the next check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The module routine the checker is in, in words ("the text callback of text
// element 2 of gauge Tavrin"). Set around every call into the module.
class RoutineScope {
public:
    // `argument`, when given, is the value the routine was called with, which a
    // crash report names ("..., given NaN").
    explicit RoutineScope(const char* routine, const double* argument = nullptr);
    ~RoutineScope();
    RoutineScope(const RoutineScope&) = delete;
    RoutineScope& operator=(const RoutineScope&) = delete;

private:
    const char* outer_;
    const double* outerArgument_;
    unsigned long outerSince_;
};

const char* currentRoutine();

// Installs the crash report and starts a watchdog that reports a hang after
// `timeoutSeconds` of one check (none for 0). Both end the process, so this is
// for check children, and for a run that was asked to stay in one process.
void guardCheckChild(int timeoutSeconds);

// Starts a watchdog that ends the process once one call into the module has
// run for `seconds`, after writing "hung ROUTINE" and a failure that names it.
void watchEachCall(int seconds);

// Routines (named without the value they were given) that hung in an earlier
// check: entering one writes "skipped ROUTINE" and ends the process at once.
void refuseRoutines(const std::vector<std::string>& routines);

// "access violation", "stack overflow": an exception code in words.
const char* exceptionName(unsigned long code);
// "access violation reading 0x00000000 at Fixture.gau+0x1234": an exception in words.
void describeException(const EXCEPTION_RECORD* record, char* text, size_t room);
// "Quillet.gau+0x1234", or the address alone when no module holds it.
void describeAddress(const void* address, char* text, size_t room);

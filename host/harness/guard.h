// The one guard every call into a gauge module runs under, whichever tool
// makes it. A call is a RoutineScope: it holds the routine as fields
// (routine_call.h), named in words only in what the guard reports ("onUpdate
// of gauge Tavrin", "the text callback of Tavrin 1, given NaN"), and says
// which module's code it runs and how long it may take. What the
// guard does when the module crashes or a call overruns is the process's
// policy:
//   - recover (preview, run, live, bench): the guarded call ends, not the
//     process. A crash returns to the caller from the exception filter; a
//     routine past its time is suspended and, once caught in the module's own
//     code (never in Windows' or the host's, which may hold a lock), sent back
//     the same way. The module's state is then unknown: call nothing of it
//     again, and end the process with endProcess() rather than unloading it.
//     A stack overflow is sent back the same way, but leaves the thread
//     without its guard page: the first guarded call after it ends the process.
//     A routine past its time that waits in a modal window of its thread
//     cannot be sent back: it is named with the window's title, and the process ends.
//   - reportAndEnd (a check child): the fault is told to the parent through
//     the FaultReport and the process ends; the parent goes on with the next check.
// No debugger is ever started and no dialog shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "routine_call.h"
#include "stand_in/module_image.h"

// How long one routine may run, unless a command is told otherwise.
constexpr int defaultRoutineTimeoutSeconds = 10;

enum class FaultPolicy { recover, reportAndEnd };

// How a check child tells of a fault before it ends. Each is given static
// text only (no heap: the process may be crashing): the routine with the
// value it was given, in words, its key (the routine's fields without the
// value: what a hang is known by), and how it failed.
struct FaultReport {
    void (*crashed)(const char* routine, const RoutineCall& key, const char* how);
    // `how`, when given, is what it was found waiting in ("opened a modal window ...").
    void (*hung)(const char* routine, const RoutineCall& key, unsigned seconds, const char* how);
    // The whole run's time is up while `routine` (or the checker's own code)
    // had been running for `runningMs`: calls that return, but slowly.
    void (*overran)(const char* routine, unsigned seconds, unsigned runningMs);
    void (*skipped)(const RoutineCall& key);  // a routine refused (it hung or was too slow before) was entered
    // `routine` returned, and the host's own code crashed at once, in the state it left.
    void (*crashedAfter)(const char* routine, const RoutineCall& key, const char* how);
    // The code of `module` ran after its unload, called by `who` (the panel's messages, a thread).
    void (*calledAfterUnload)(const char* who, const char* module, const char* how);
};

// Sets the guard up for the process, once: its policy, how long one call into
// a module may take (0: untimed), and for reportAndEnd the report and the
// time the whole run may take (0: no limit).
void startGuard(FaultPolicy policy, int callTimeoutSeconds, const FaultReport* report = nullptr, int runSeconds = 0);
// Routines, by key, that hung or were too slow in an earlier check: entering
// one is reported as skipped, and the process ends.
void refuseRoutines(const std::vector<RoutineKey>& keys);

// A module that was unloaded: a call into where it lay is named as a call
// into the unloaded module (under reportAndEnd, even where Windows would
// swallow the fault, as it does in a timer's callback).
void noteModuleUnloaded(const ModuleImage& module);

// How a crash on a thread the module started names that thread ("a thread
// onInitialise of gauge Tavrin started"): into `text`, without the heap;
// false for a thread it does not know.
void nameThreadsThrough(bool (*namer)(unsigned long threadId, char* text, size_t room));
// What runs on the calling thread, for a record of what it made: the
// innermost routine on the panel's thread, or the thread's own name.
RoutineKey routineOfThisThread();

// A call into a module in progress. The call's texts and `module` must
// outlive it; `timeoutSeconds` 0 takes the process's.
class RoutineScope {
public:
    explicit RoutineScope(const RoutineCall& call, const ModuleImage* module = nullptr, int timeoutSeconds = 0);
    // Something other than a routine of a gauge: "the panel's message loop".
    explicit RoutineScope(const char* activity, const ModuleImage* module = nullptr, int timeoutSeconds = 0)
        : RoutineScope(RoutineCall::named(activity), module, timeoutSeconds) {}
    ~RoutineScope();
    RoutineScope(const RoutineScope&) = delete;
    RoutineScope& operator=(const RoutineScope&) = delete;

    RoutineCall call;
    const ModuleImage* module;
    unsigned long startTick;
    unsigned long timeoutMs;
    RoutineScope* outer;
};

// The innermost routine running, without what it was given; "the checker itself" outside any.
RoutineKey currentRoutine();

struct GuardedFault {
    bool hung = false;
    // "access violation writing 0x00000000 at CrashingCallback.gau+0x1024", or
    // "no return within 10 s (running at HangingCallback.gau+0x1030)"
    std::string what;
};

// Runs body(context) as `call` into `module`, under the recover policy.
// True when it returned; false with *fault filled when it crashed or hung. A
// call made inside another (a host service running a callback) is covered by
// the outer one. `timeoutSeconds` 0 takes the process's.
bool guardedCall(void (*body)(void*), void* context, const RoutineCall& call, const ModuleImage* module,
                 GuardedFault* fault, int timeoutSeconds = 0);

template <typename Body>
bool guardedCall(Body&& body, const RoutineCall& call, const ModuleImage* module, GuardedFault* fault,
                 int timeoutSeconds = 0) {
    using Callable = std::remove_reference_t<Body>;
    return guardedCall([](void* callable) { (*static_cast<Callable*>(callable))(); }, &body, call, module, fault,
                       timeoutSeconds);
}
// The same for something other than a routine of a gauge ("Brenlow.gau, while it was timed").
template <typename Body>
bool guardedCall(Body&& body, const char* activity, const ModuleImage* module, GuardedFault* fault,
                 int timeoutSeconds = 0) {
    return guardedCall(body, RoutineCall::named(activity), module, fault, timeoutSeconds);
}

// True once a guarded call has faulted in this process.
bool guardedCallFaulted();

// Ends the process with `code` once what it printed is out, without running
// anything more of any module (no unloading, no DllMain).
[[noreturn]] void endProcess(int code);

// The line panelhost ends with when its own code fails, not a gauge's: `how`,
// and the input it was reading. Into `text`, without the heap; returns it.
char* ownFaultLine(const char* how, const char* reading, char* text, size_t room);

// The first exception raised inside the module of this file name
// ("Fixture.gau") on the panel's thread during the last load (DllMain runs
// there, and the loader only fails the load), in words; null for none.
const char* exceptionWhileLoading(const char* fileName);

// "access violation", "stack overflow": an exception code in words.
const char* exceptionName(unsigned long code);
// "access violation reading 0x00000000 at Fixture.gau+0x1234": an exception in
// words, its address named inside `module` (when given) or the module that holds it.
void describeException(const EXCEPTION_RECORD* record, const ModuleImage* module, char* text, size_t room);

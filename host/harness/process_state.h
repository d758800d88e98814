// What a gauge can change for the whole process, which the simulator and
// every other gauge then run under, and must give back: the unhandled-
// exception filter, the error mode, the current directory, the system timer
// resolution (timeBeginPeriod and timeEndPeriod, counted in pairs), the
// window procedures of the process's windows, the priority class, the panel
// thread's priority and locale, the environment variables, and the registry
// keys and values it creates or sets. The x87 and SSE state are
// fpu_state.h's, compared around every call.
//
// A snapshot is taken before something runs and compared after it; what
// differs is named, with the routine that changed it when the module's
// imports showed it (the creating and setting functions are handed over, as
// lifetime_objects.h does), and can be put back. The snapshot and the
// comparison serve a module's life in one session and, as well, the time
// between two checks that share a process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "import_counters.h"
#include "routine_call.h"
#include "stand_in/module_image.h"

struct WindowProcedure {
    HWND window;
    LONG_PTR procedure;
    ULONG_PTR classProcedure;  // what its class gives the windows made of it from now on
};

// Keys under HKEY_CURRENT_USER\Software and HKEY_LOCAL_MACHINE\Software, by name:
// what a DllMain or moduleInit, which run before the imports are watched, may add.
struct RegistryNames {
    std::vector<std::string> currentUser, localMachine;
};

struct ProcessState {
    void* exceptionFilter = nullptr;
    UINT errorMode = 0;
    std::wstring directory;
    std::vector<WindowProcedure> windowProcedures;  // of the process's top-level windows and their children
    RegistryNames registry;
    DWORD priorityClass = 0;
    int threadPriority = 0;  // of the panel's thread, the one reading the state
    LCID threadLocale = 0;   // of the panel's thread
    std::wstring environment;  // the whole block, variables between zeros
};

ProcessState readProcessState();

// One thing that differs between two snapshots, or that the watched imports
// saw begun and not ended.
struct StateChange {
    RoutineKey by;          // what changed it, when the watched imports saw it
    bool byKnown = false;
    std::string what;       // "the unhandled-exception filter", what a cause is known by
    std::string words;      // "changed the unhandled-exception filter and left it: 0x7B00F000 became Fixture.gau+0x1040"
    bool intoModule = false;  // what it was left as points into `module`'s image
    const char* undone = "put it back";  // what restoreProcessState does to it
};

// What differs from `before` now, and what the watched imports saw left
// (timer periods begun and not ended, registry keys and values created or
// set and not put back); `module`, when given, names addresses inside it.
std::vector<StateChange> compareProcessState(const ProcessState& before, const ProcessState& now,
                                             const ModuleImage* module);
// Puts back what compareProcessState names: the filter, the error mode, the
// directory and the window procedures as `before` had them, the timer
// periods ended, the registry keys created deleted and the values set as
// they were.
void restoreProcessState(const ProcessState& before);

// Around each routine, what of the state costs nothing to read (the
// filter, the error mode, the directory): what changed while it ran, and the
// watched imports did not see, is noted as that routine's doing.
void beforeRoutine();
void afterRoutine(const RoutineKey& routine);

// The substitutes for the module's setting functions, and the forgetting of
// what they noted (at the start of each module's life).
std::vector<ImportCounters::Substitute> processStateSubstitutes();
void resetProcessStateWatch();

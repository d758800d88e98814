#include "crash_guard.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/exit_code.h"

namespace {

const char* const checkerItself = "the checker itself";
const char* volatile runningRoutine = checkerItself;
const double* volatile runningArgument = nullptr;
// When the innermost call into the module began (GetTickCount), for the per-call watchdog.
volatile DWORD runningSince;
DWORD callLimitMs;  // 0: calls are not timed
std::vector<std::string> refusedRoutines;  // routines that hung in an earlier check

// The routine's name without the value it was given: what a hang is known by.
void routineKey(const char* routine, char* key, size_t room) {
    std::snprintf(key, room, "%s", routine);
    if (char* given = std::strstr(key, ", given ")) *given = 0;
}

// The running routine and its argument, in a static buffer: no allocation
// once something has crashed.
const char* runningDescription() {
    static char text[400];
    const double* argument = runningArgument;
    if (!argument) return runningRoutine;
    const double value = *argument;
    char shown[40];
    if (value != value)
        std::snprintf(shown, sizeof shown, "NaN");
    else if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308)
        std::snprintf(shown, sizeof shown, value > 0 ? "+infinity" : "-infinity");
    else
        std::snprintf(shown, sizeof shown, "%.17g", value);
    std::snprintf(text, sizeof text, "%s, given %s", runningRoutine, shown);
    return text;
}

}  // namespace

// "Quillet.gau+0x1234", or the address alone when no module holds it.
void describeAddress(const void* address, char* text, size_t room) {
    HMODULE holder = nullptr;
    // UTF-8 from the wide name, so a path outside the code page reads right;
    // no heap, as this runs while the process is crashing.
    wchar_t widePath[MAX_PATH] = L"";
    char path[4 * MAX_PATH] = "";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const wchar_t*>(address), &holder) &&
        GetModuleFileNameW(holder, widePath, MAX_PATH) &&
        WideCharToMultiByte(CP_UTF8, 0, widePath, -1, path, sizeof path, nullptr, nullptr)) {
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/') name = p + 1;
        std::snprintf(text, room, "%s+0x%X", name,
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(holder)));
    } else {
        std::snprintf(text, room, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    }
}

void describeException(const EXCEPTION_RECORD* record, char* text, size_t room) {
    char where[MAX_PATH + 32];
    describeAddress(record->ExceptionAddress, where, sizeof where);
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const char* how = record->ExceptionInformation[0] == 1 ? "writing" : record->ExceptionInformation[0] == 8
                                                                                 ? "executing"
                                                                                 : "reading";
        std::snprintf(text, room, "access violation %s 0x%08X at %s", how,
                      static_cast<unsigned>(record->ExceptionInformation[1]), where);
    } else {
        std::snprintf(text, room, "%s (0x%08X) at %s", exceptionName(record->ExceptionCode),
                      static_cast<unsigned>(record->ExceptionCode), where);
    }
}

namespace {

// Straight to the handle: the C runtime's stream may be what was in use when
// the module crashed.
void writeLine(const char* line) {
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
    FlushFileBuffers(out);
}

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    static char line[1024];
    static char how[600];
    static char key[400];
    describeException(exception->ExceptionRecord, how, sizeof how);
    routineKey(runningRoutine, key, sizeof key);
    // The crash with its value, then (after a tab) the fault it stands for, whatever the value.
    std::snprintf(line, sizeof line, "\nfailure %s crashed: %s\t%s crashes\n", runningDescription(), how, key);
    writeLine(line);
    TerminateProcess(GetCurrentProcess(), exitModuleCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Ends the process once one call into the module has run past the limit,
// naming the call; the parent hears "hung ROUTINE" and spares later checks it.
DWORD WINAPI callWatchdog(void*) {
    for (;;) {
        Sleep(50);
        const char* routine = runningRoutine;
        const DWORD since = runningSince;
        if (routine == checkerItself || GetTickCount() - since < callLimitMs) continue;
        if (routine != runningRoutine || since != runningSince) continue;  // it has just moved on
        static char line[1200];
        static char key[400];
        routineKey(routine, key, sizeof key);
        std::snprintf(line, sizeof line, "\nhung %s\nfailure %s: did not return within %u s (hung)\t%s hangs\n", key,
                      runningDescription(), static_cast<unsigned>(callLimitMs / 1000), key);
        writeLine(line);
        TerminateProcess(GetCurrentProcess(), exitModuleHung);
    }
    return 0;
}

DWORD WINAPI watchdog(void* parameter) {
    const DWORD timeoutMs = static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)) * 1000;
    Sleep(timeoutMs);
    static char line[512];
    std::snprintf(line, sizeof line, "\nfailure no answer within %u s: %s is still running (hung?)\n",
                  static_cast<unsigned>(timeoutMs / 1000), runningDescription());
    writeLine(line);
    TerminateProcess(GetCurrentProcess(), exitModuleHung);
    return 0;
}

}  // namespace

RoutineScope::RoutineScope(const char* routine, const double* argument)
    : outer_(runningRoutine), outerArgument_(runningArgument), outerSince_(runningSince) {
    if (!refusedRoutines.empty()) {
        char key[400];
        routineKey(routine, key, sizeof key);
        for (const std::string& refused : refusedRoutines)
            if (refused == key) {
                static char line[500];
                std::snprintf(line, sizeof line, "\nskipped %s\n", key);
                writeLine(line);
                TerminateProcess(GetCurrentProcess(), exitModuleHung);
            }
    }
    runningSince = GetTickCount();
    runningArgument = argument;
    runningRoutine = routine;
}
RoutineScope::~RoutineScope() {
    runningRoutine = outer_;
    runningArgument = outerArgument_;
    runningSince = outerSince_;
}

const char* currentRoutine() { return runningRoutine; }

void watchEachCall(int seconds) {
    if (seconds <= 0 || callLimitMs) return;
    callLimitMs = static_cast<DWORD>(seconds) * 1000;
    CreateThread(nullptr, 0, callWatchdog, nullptr, 0, nullptr);
}

void refuseRoutines(const std::vector<std::string>& routines) { refusedRoutines = routines; }

void guardCheckChild(int timeoutSeconds) {
    // No dialog and no debugger: the report is the parent's to give.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    // The thread handle is the child's for the rest of its life.
    if (timeoutSeconds > 0)
        CreateThread(nullptr, 0, watchdog, reinterpret_cast<void*>(static_cast<uintptr_t>(timeoutSeconds)), 0, nullptr);
}

const char* exceptionName(unsigned long code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating-point division by zero";
        case EXCEPTION_FLT_INVALID_OPERATION: return "invalid floating-point operation";
        case EXCEPTION_FLT_OVERFLOW: return "floating-point overflow";
        case EXCEPTION_FLT_UNDERFLOW: return "floating-point underflow";
        case EXCEPTION_FLT_STACK_CHECK: return "x87 register stack overflow";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        case EXCEPTION_IN_PAGE_ERROR: return "page error";
        default: return "exception";
    }
}

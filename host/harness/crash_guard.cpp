#include "crash_guard.h"

#include <windows.h>

#include <cstdio>
#include "common/exit_code.h"

namespace {

const char* volatile runningRoutine = "the checker itself";
const double* volatile runningArgument = nullptr;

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

const char* exceptionName(DWORD code) {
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

// "Quillet.gau+0x1234", or the address alone when no module holds it.
void describeAddress(const void* address, char* text, size_t room) {
    HMODULE holder = nullptr;
    char path[MAX_PATH] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &holder) &&
        GetModuleFileNameA(holder, path, sizeof path)) {
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/') name = p + 1;
        std::snprintf(text, room, "%s+0x%X", name,
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(holder)));
    } else {
        std::snprintf(text, room, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    }
}

// Straight to the handle: the C runtime's stream may be what was in use when
// the module crashed.
void writeLine(const char* line) {
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
    FlushFileBuffers(out);
}

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    static char line[512];
    char where[MAX_PATH + 32];
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    describeAddress(record->ExceptionAddress, where, sizeof where);
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const char* how = record->ExceptionInformation[0] == 1 ? "writing" : record->ExceptionInformation[0] == 8
                                                                                 ? "executing"
                                                                                 : "reading";
        std::snprintf(line, sizeof line, "\nfailure %s crashed: access violation %s 0x%08X at %s\n", runningDescription(),
                      how, static_cast<unsigned>(record->ExceptionInformation[1]), where);
    } else {
        std::snprintf(line, sizeof line, "\nfailure %s crashed: %s (0x%08X) at %s\n", runningDescription(),
                      exceptionName(record->ExceptionCode), static_cast<unsigned>(record->ExceptionCode), where);
    }
    writeLine(line);
    TerminateProcess(GetCurrentProcess(), exitModuleCrashed);
    return EXCEPTION_EXECUTE_HANDLER;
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
    : outer_(runningRoutine), outerArgument_(runningArgument) {
    runningRoutine = routine;
    runningArgument = argument;
}
RoutineScope::~RoutineScope() {
    runningRoutine = outer_;
    runningArgument = outerArgument_;
}

const char* currentRoutine() { return runningRoutine; }

void guardCheckChild(int timeoutSeconds) {
    // No dialog and no debugger: the report is the parent's to give.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportCrash);
    // The thread handle is the child's for the rest of its life.
    if (timeoutSeconds > 0)
        CreateThread(nullptr, 0, watchdog, reinterpret_cast<void*>(static_cast<uintptr_t>(timeoutSeconds)), 0, nullptr);
}

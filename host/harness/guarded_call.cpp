#include "guarded_call.h"

#include <cstdio>
#include <cstring>

#include "common/exit_code.h"
#include "crash_guard.h"

namespace {

// The call in progress. Only one at a time: panelhost drives its gauges from
// one thread, and a routine's callbacks run inside the routine's call.
struct ActiveCall {
    void* jump[5];  // __builtin_setjmp's buffer
    EXCEPTION_REGISTRATION_RECORD* handlers;  // the thread's SEH chain at the call
    const ModuleRange* module;
    const std::string* label;
    DWORD threadId;
    DWORD startTick;
    DWORD timeoutMs;
    volatile LONG generation;  // one more for every call, so the watchdog never takes one call for another
    volatile LONG faulted;
    bool hung;
    uint16_t controlWord;  // the caller's x87 control word
    GuardedFault* fault;
    char what[600];
};

ActiveCall* volatile active = nullptr;
HANDLE callingThread = nullptr;
bool anyFault = false;

// Straight to the handle: the C runtime's stream may be in any state.
void writeError(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// "Brenlow.gau+0x1A2C", another module's name and offset, or the bare address.
// Only the module's own range is used while a hung thread may hold the loader lock.
void describeAddress(uintptr_t address, const ModuleRange* module, bool mayAskLoader, char* text, size_t room) {
    if (module && module->size && address >= module->base && address - module->base < module->size) {
        std::snprintf(text, room, "%s+0x%X", module->name.c_str(), static_cast<unsigned>(address - module->base));
        return;
    }
    HMODULE holder = nullptr;
    wchar_t path[MAX_PATH] = L"";
    if (mayAskLoader &&
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<const wchar_t*>(address), &holder) &&
        GetModuleFileNameW(holder, path, MAX_PATH)) {
        const wchar_t* name = path;
        for (const wchar_t* p = path; *p; ++p)
            if (*p == L'\\' || *p == L'/') name = p + 1;
        char utf8[MAX_PATH * 3] = "";
        WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
        std::snprintf(text, room, "%s+0x%X%s", utf8,
                      static_cast<unsigned>(address - reinterpret_cast<uintptr_t>(holder)),
                      module && module->size ? " (outside the module)" : "");
    } else {
        std::snprintf(text, room, "0x%08X%s", static_cast<unsigned>(address),
                      module && module->size ? " (outside the module)" : "");
    }
}

[[noreturn]] void escapeToCaller() {
    ActiveCall* call = active;
    __builtin_longjmp(call->jump, 1);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    char where[MAX_PATH * 3 + 64];
    ActiveCall* call = active;
    const bool ours = call && call->threadId == GetCurrentThreadId() && !call->faulted;
    describeAddress(reinterpret_cast<uintptr_t>(record->ExceptionAddress), ours ? call->module : nullptr, true, where,
                    sizeof where);
    static char what[600];
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        std::snprintf(what, sizeof what, "access violation %s 0x%08X at %s",
                      kind == 1 ? "writing" : kind == 8 ? "executing" : "reading",
                      static_cast<unsigned>(record->ExceptionInformation[1]), where);
    } else {
        std::snprintf(what, sizeof what, "%s (0x%08X) at %s", exceptionName(record->ExceptionCode),
                      static_cast<unsigned>(record->ExceptionCode), where);
    }
    if (ours) {
        std::memcpy(call->what, what, sizeof call->what);
        call->hung = false;
        call->faulted = 1;
        escapeToCaller();
    }
    // Not inside a call into a module: say so and end, never a debugger.
    char line[700];
    std::snprintf(line, sizeof line, "panelhost: crashed outside any gauge routine: %s\n", what);
    writeError(line);
    TerminateProcess(GetCurrentProcess(), exitContractBroken);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Watches the call in progress. A routine past its time is suspended; once it
// is caught running the module's own code (not Windows' or the host's, which
// may hold a lock), it is sent back to the caller.
DWORD WINAPI watchdog(void*) {
    for (;;) {
        Sleep(50);
        ActiveCall* call = active;
        if (!call || call->faulted || call->timeoutMs == 0 || GetTickCount() - call->startTick < call->timeoutMs)
            continue;
        const LONG generation = call->generation;
        auto stillThisCall = [&] { return active == call && call->generation == generation && !call->faulted; };
        bool sentBack = false;
        DWORD address = 0;
        for (int attempt = 0; attempt < 300 && !sentBack && stillThisCall(); ++attempt) {
            if (SuspendThread(callingThread) == static_cast<DWORD>(-1)) break;
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_FULL;
            if (GetThreadContext(callingThread, &context) && stillThisCall()) {
                address = context.Eip;
                const ModuleRange* module = call->module;
                if (module->size && address >= module->base && address - module->base < module->size) {
                    char where[MAX_PATH + 32];
                    describeAddress(address, module, false, where, sizeof where);
                    std::snprintf(call->what, sizeof call->what, "no return within %u s (running at %s)",
                                  static_cast<unsigned>(call->timeoutMs / 1000), where);
                    call->hung = true;
                    call->faulted = 1;
                    context.Eip = reinterpret_cast<DWORD>(&escapeToCaller);
                    context.Esp = (context.Esp - 512) & ~15u;
                    sentBack = SetThreadContext(callingThread, &context);
                    if (!sentBack) call->faulted = 0;
                }
            }
            ResumeThread(callingThread);
            if (!sentBack) Sleep(10);
        }
        if (sentBack || !stillThisCall()) continue;
        // Never caught in the module's own code (waiting in Windows, or inside
        // the module's loading): nothing safe is left but to end here.
        char where[64];
        std::snprintf(where, sizeof where, "0x%08X", static_cast<unsigned>(address));
        char line[900];
        std::snprintf(line, sizeof line,
                      "panelhost: %s: no return within %u s, waiting inside Windows (at %s), where it cannot be "
                      "stopped safely; ending here\n",
                      call->label->c_str(), static_cast<unsigned>(call->timeoutMs / 1000), where);
        writeError(line);
        TerminateProcess(GetCurrentProcess(), exitContractBroken);
    }
}

void startGuarding() {
    static bool started = false;
    if (started) return;
    started = true;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &callingThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    // The thread lives as long as the process.
    CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);
}

// The head of the thread's SEH chain, the first word of its information block.
EXCEPTION_REGISTRATION_RECORD* currentHandlers() {
    EXCEPTION_REGISTRATION_RECORD* handlers;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(handlers));
    return handlers;
}

void restoreHandlers(EXCEPTION_REGISTRATION_RECORD* handlers) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(handlers) : "memory");
}

}  // namespace

ModuleRange moduleRangeOf(HMODULE module) {
    ModuleRange range;
    if (!module) return range;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    range.base = reinterpret_cast<uintptr_t>(module);
    range.size = nt->OptionalHeader.SizeOfImage;
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    char utf8[MAX_PATH * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
    range.name = utf8;
    return range;
}

bool callGuarded(void (*body)(void*), void* context, const ModuleRange& module, int timeoutSeconds,
                 const std::string& label, GuardedFault* fault) {
    // A call made from inside a guarded call (a host service running a
    // callback) is covered by the outer one.
    if (active) {
        body(context);
        return true;
    }
    startGuarding();
    SetUnhandledExceptionFilter(onUnhandledException);
    static ActiveCall call;
    call.handlers = currentHandlers();
    call.module = &module;
    call.label = &label;
    call.threadId = GetCurrentThreadId();
    call.timeoutMs = static_cast<DWORD>(timeoutSeconds > 0 ? timeoutSeconds : 0) * 1000;
    call.generation = call.generation + 1;
    call.faulted = 0;
    call.hung = false;
    call.what[0] = 0;
    call.fault = fault;
    __asm__ volatile("fnstcw %0" : "=m"(call.controlWord));
    call.startTick = GetTickCount();
    active = &call;
    if (__builtin_setjmp(call.jump) == 0) {
        body(context);
        active = nullptr;
        return true;
    }
    // Back from a crash or a hang: the frames in between are gone, so the
    // thread's exception handlers, direction flag and x87 are put right.
    // Only statics from here: locals may not have survived the jump.
    restoreHandlers(call.handlers);
    __asm__ volatile("cld\n\tfninit\n\tfldcw %0" : : "m"(call.controlWord));
    active = nullptr;
    anyFault = true;
    call.fault->hung = call.hung;
    call.fault->what = call.what;
    return false;
}

bool guardedCallFaulted() { return anyFault; }

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) Sleep(INFINITE);
}

#include "guard.h"

#include <cstdio>
#include <cstring>

#include "common/exit_code.h"
#include "common/input_in_use.h"
#include "common/running_thread.h"
#include "module_call.h"
#include "stand_in/loaded_module.h"

namespace {

FaultPolicy policy = FaultPolicy::recover;
const FaultReport* report = nullptr;
DWORD callTimeoutMs = 0;
DWORD runStartTick = 0, runTimeoutMs = 0;
std::vector<RoutineKey> refused;

// The calls in progress on the panel's thread, innermost first. Every change
// counts one generation, so the watchdog never takes one call for another.
RoutineScope* volatile innermost = nullptr;
volatile LONG generation = 0;
HANDLE callingThread = nullptr;
DWORD callingThreadId = 0;

// The guarded call in progress under the recover policy: where to return to.
struct ActiveCall {
    void* jump[5];  // __builtin_setjmp's buffer
    EXCEPTION_REGISTRATION_RECORD* handlers;  // the thread's SEH chain at the call
    RoutineScope* outer;                      // the scopes outside it, put back after a fault
    const ModuleImage* module;
    uint16_t controlWord;  // the caller's x87 control word
    volatile LONG inCall;
    volatile LONG faulted;
    bool hung;
    char what[600];
};
ActiveCall active;
bool anyFault = false;

// A call with its texts copied, as what owned them may be gone when the
// checker's own code crashes after it.
struct HeldCall {
    RoutineCall call;
    bool held = false;
    char gauge[300], activity[300], valueName[100], during[200];
};

void copyText(char* to, size_t room, const char* from) {
    size_t length = 0;
    if (from)
        while (length + 1 < room && from[length]) ++length;
    if (length) std::memcpy(to, from, length);
    to[length] = 0;
}

void hold(HeldCall& held, const RoutineCall& call) {
    held.call = call;
    copyText(held.gauge, sizeof held.gauge, call.gauge);
    copyText(held.activity, sizeof held.activity, call.activity);
    copyText(held.valueName, sizeof held.valueName, call.valueName);
    copyText(held.during, sizeof held.during, call.during);
    held.call.gauge = held.gauge;
    held.call.activity = held.activity;
    held.call.valueName = held.valueName;
    held.call.during = held.during;
    held.held = true;
}

// The routine that returned last.
HeldCall lastReturned;

// Modules unloaded, the newest last, so that a call into where one lay is
// named as a call into the unloaded module.
struct Unloaded {
    char name[MAX_PATH * 4];
    uint32_t base, size;
};
Unloaded unloaded[8];
unsigned unloadedCount = 0;

bool (*threadNamer)(unsigned long threadId, char* text, size_t room) = nullptr;

// The unloaded module an address lies in, as long as nothing has been loaded there since.
const Unloaded* unloadedAt(uintptr_t address) {
    for (unsigned i = 0; i < unloadedCount && i < 8; ++i) {
        const Unloaded& module = unloaded[(unloadedCount - 1 - i) % 8];
        if (address < module.base || address - module.base >= module.size) continue;
        MEMORY_BASIC_INFORMATION memory;
        if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) &&
            memory.State == MEM_COMMIT && memory.Type == MEM_IMAGE)
            return nullptr;
        return &module;
    }
    return nullptr;
}

// The unloaded module a fault ran or reached into.
const Unloaded* faultInUnloaded(const EXCEPTION_RECORD* record) {
    if (const Unloaded* module = unloadedAt(reinterpret_cast<uintptr_t>(record->ExceptionAddress))) return module;
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
        return unloadedAt(record->ExceptionInformation[1]);
    return nullptr;
}

// The thread the crash is on, when it is not the panel's: in a static buffer.
const char* otherThreadName() {
    static char name[400];
    if (threadNamer && threadNamer(GetCurrentThreadId(), name, sizeof name)) return name;
    return "a thread the checker did not start";
}

// Straight to the handle: the C runtime's stream may be what was in use when it crashed.
// A gauge's name in the line may hold control bytes: without the heap to show
// them as other outputs do, each becomes a ?, and only the last byte ends the line.
void writeError(char* text) {
    const size_t length = std::strlen(text);
    for (size_t i = 0; i + 1 < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) text[i] = '?';
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

// "Brenlow.gau+0x1A2C", another module's name and offset, or the bare address.
// The loader is not asked while a suspended thread may hold its lock.
void describeAddress(uintptr_t address, const ModuleImage* module, bool mayAskLoader, char* text, size_t room) {
    if (const Unloaded* gone = unloadedAt(address)) {
        std::snprintf(text, room, "%s+0x%X (where the module lay before its unload)", gone->name,
                      static_cast<unsigned>(address - gone->base));
        return;
    }
    const bool known = module && module->size();
    if (known && module->contains(static_cast<uint32_t>(address), 1)) {
        std::snprintf(text, room, "%s+0x%X", module->name().c_str(), static_cast<unsigned>(address - module->base()));
        return;
    }
    char name[4 * MAX_PATH];
    uintptr_t base = 0;
    if (mayAskLoader && moduleNameAt(reinterpret_cast<const void*>(address), name, sizeof name, &base))
        std::snprintf(text, room, "%s+0x%X%s", name, static_cast<unsigned>(address - base),
                      known ? " (outside the module)" : "");
    else
        std::snprintf(text, room, "0x%08X%s", static_cast<unsigned>(address), known ? " (outside the module)" : "");
}

// The innermost routine with what it was given, in words, in a static buffer.
const char* describeRunning(const RoutineScope* scope) {
    static char text[800];
    return describeRoutine(scope ? scope->call : RoutineCall(), text, sizeof text);
}

// The routine without what it was given: what a hang is known by, whatever the value.
RoutineCall keyOf(const RoutineScope* scope) { return routineOnly(scope ? scope->call : RoutineCall()); }

[[noreturn]] void escapeToCaller() { __builtin_longjmp(active.jump, 1); }

// What the state a routine left tells of a crash right after it: in words, static.
const char* stateLeft(const EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_SINGLE_STEP) return "it returned with the trap flag set";
    if (exception->ContextRecord->EFlags & 0x400) return "it returned with the direction flag set";
    return "the state it left is the likely cause";
}

// A fault, told to the parent of a check child by its cause: a call into an
// unloaded module, a thread the module started, the module's own code, or the
// checker's code right after a routine of the module returned to it.
void reportFault(const EXCEPTION_POINTERS* exception, bool onPanelThread, const RoutineScope* scope, const char* how) {
    static char after[900];
    if (const Unloaded* gone = faultInUnloaded(exception->ExceptionRecord)) {
        report->calledAfterUnload(onPanelThread ? describeRunning(scope) : otherThreadName(), gone->name, how);
        return;
    }
    if (!onPanelThread) {
        const char* thread = otherThreadName();
        report->crashed(thread, RoutineCall::named(thread), how);
        return;
    }
    if (scope && moduleCallJustReturned(exception->ContextRecord->Eip)) {
        std::snprintf(after, sizeof after, "%s, at the first instruction after the call; %s", how, stateLeft(exception));
        report->crashedAfter(describeRunning(scope), keyOf(scope), after);
        return;
    }
    if (!scope && lastReturned.held) {
        std::snprintf(after, sizeof after, "%s, in the checker's own code after it; %s", how, stateLeft(exception));
        static char returned[800];
        report->crashedAfter(describeRoutine(lastReturned.call, returned, sizeof returned), routineOnly(lastReturned.call),
                             after);
        return;
    }
    report->crashed(describeRunning(scope), keyOf(scope), how);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    const bool onPanelThread = GetCurrentThreadId() == callingThreadId;
    const RoutineScope* scope = onPanelThread ? innermost : nullptr;
    static char how[700];
    describeException(exception->ExceptionRecord, scope ? scope->module : active.module, how, sizeof how);
    if (policy == FaultPolicy::reportAndEnd) {
        reportFault(exception, onPanelThread, scope, how);
        TerminateProcess(GetCurrentProcess(), exitModuleCrashed);
    }
    if (onPanelThread && active.inCall && !active.faulted) {
        std::memcpy(active.what, how, sizeof active.what);
        active.what[sizeof active.what - 1] = 0;
        active.hung = false;
        active.faulted = 1;
        escapeToCaller();
    }
    // Not inside a call into a module: panelhost's own fault. Say so, and
    // what it was reading, and end, never a debugger.
    static char line[1400];
    writeError(ownFaultLine(how, inputInUse(), line, sizeof line));
    TerminateProcess(GetCurrentProcess(), exitHostFault);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Before any handler of the module's or of Windows': a call into an unloaded
// module is caught even where Windows would swallow it (a timer's callback).
LONG CALLBACK onFirstChance(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
        !faultInUnloaded(exception->ExceptionRecord))
        return EXCEPTION_CONTINUE_SEARCH;
    return onUnhandledException(exception);
}

// A call past its time under the recover policy: the thread is suspended and,
// once caught running the module's own code, sent back to the caller.
bool sendBack(const RoutineScope* scope, LONG seen) {
    const ModuleImage* module = scope->module ? scope->module : active.module;
    auto stillThisCall = [&] { return innermost == scope && generation == seen && !active.faulted; };
    DWORD address = 0;
    for (int attempt = 0; attempt < 300 && stillThisCall(); ++attempt) {
        if (SuspendThread(callingThread) == static_cast<DWORD>(-1)) return false;
        bool sent = false;
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_FULL;
        if (GetThreadContext(callingThread, &context) && stillThisCall()) {
            address = context.Eip;
            if (module && module->size() && module->contains(static_cast<uint32_t>(address), 1)) {
                char where[MAX_PATH + 32];
                describeAddress(address, module, false, where, sizeof where);
                std::snprintf(active.what, sizeof active.what, "no return within %u s (running at %s)",
                              static_cast<unsigned>(scope->timeoutMs / 1000), where);
                active.hung = true;
                active.faulted = 1;
                context.Eip = reinterpret_cast<DWORD>(&escapeToCaller);
                context.Esp = (context.Esp - 512) & ~15u;
                sent = SetThreadContext(callingThread, &context);
                if (!sent) active.faulted = 0;
            }
        }
        ResumeThread(callingThread);
        if (sent) return true;
        Sleep(10);
    }
    if (!stillThisCall()) return true;
    // Never caught in the module's own code (waiting in Windows, or inside the
    // module's loading): nothing safe is left but to end here.
    static char line[900];
    std::snprintf(line, sizeof line,
                  "panelhost: %s: no return within %u s, waiting inside Windows (at 0x%08X), where it cannot be "
                  "stopped safely; ending here\n",
                  describeRunning(scope), static_cast<unsigned>(scope->timeoutMs / 1000), static_cast<unsigned>(address));
    writeError(line);
    TerminateProcess(GetCurrentProcess(), exitContractBroken);
    return false;
}

DWORD WINAPI watchdog(void*) {
    for (;;) {
        Sleep(50);
        const DWORD now = GetTickCount();
        if (runTimeoutMs && now - runStartTick >= runTimeoutMs) {
            SuspendThread(callingThread);
            const RoutineScope* running = innermost;
            report->overran(describeRunning(running), static_cast<unsigned>(runTimeoutMs / 1000),
                            running ? static_cast<unsigned>(now - running->startTick) : 0);
            TerminateProcess(GetCurrentProcess(), exitModuleHung);
        }
        RoutineScope* scope = innermost;
        const LONG seen = generation;
        if (!scope || !scope->timeoutMs || now - scope->startTick < scope->timeoutMs) continue;
        if (policy == FaultPolicy::reportAndEnd) {
            SuspendThread(callingThread);
            if (innermost != scope || generation != seen) {  // it has just moved on
                ResumeThread(callingThread);
                continue;
            }
            report->hung(describeRunning(scope), keyOf(scope), static_cast<unsigned>(scope->timeoutMs / 1000));
            TerminateProcess(GetCurrentProcess(), exitModuleHung);
        }
        if (active.inCall && !active.faulted) sendBack(scope, seen);
    }
}

void ensureStarted() {
    static bool started = false;
    if (started) return;
    started = true;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &callingThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    callingThreadId = GetCurrentThreadId();
    SetUnhandledExceptionFilter(onUnhandledException);
    if (policy == FaultPolicy::reportAndEnd) AddVectoredExceptionHandler(1, onFirstChance);
    // The thread lives as long as the process.
    startRunningThread(watchdog, nullptr);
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

void startGuard(FaultPolicy chosen, int callTimeoutSeconds, const FaultReport* told, int runSeconds) {
    policy = chosen;
    report = told;
    callTimeoutMs = static_cast<DWORD>(callTimeoutSeconds > 0 ? callTimeoutSeconds : 0) * 1000;
    runStartTick = GetTickCount();
    runTimeoutMs = chosen == FaultPolicy::reportAndEnd && runSeconds > 0 ? static_cast<DWORD>(runSeconds) * 1000 : 0;
    ensureStarted();
}

void refuseRoutines(const std::vector<RoutineKey>& keys) { refused = keys; }

void noteModuleUnloaded(const ModuleImage& module) {
    Unloaded& gone = unloaded[unloadedCount++ % 8];
    std::snprintf(gone.name, sizeof gone.name, "%s", module.name().c_str());
    gone.base = module.base();
    gone.size = module.size();
}

void nameThreadsThrough(bool (*namer)(unsigned long threadId, char* text, size_t room)) { threadNamer = namer; }

RoutineKey routineOfThisThread() {
    if (!callingThreadId || GetCurrentThreadId() == callingThreadId) return currentRoutine();
    return RoutineKey(RoutineCall::named(otherThreadName()));
}

RoutineScope::RoutineScope(const RoutineCall& call_, const ModuleImage* module_, int timeoutSeconds)
    : call(call_), module(module_), startTick(GetTickCount()),
      timeoutMs(timeoutSeconds > 0 ? static_cast<DWORD>(timeoutSeconds) * 1000 : callTimeoutMs), outer(innermost) {
    if (policy == FaultPolicy::reportAndEnd && !refused.empty())
        for (const RoutineKey& key : refused)
            if (key.names(call)) {
                report->skipped(keyOf(this));
                TerminateProcess(GetCurrentProcess(), exitModuleHung);
            }
    innermost = this;
    InterlockedIncrement(&generation);
}

RoutineScope::~RoutineScope() {
    hold(lastReturned, call);
    innermost = outer;
    InterlockedIncrement(&generation);
}

RoutineKey currentRoutine() { return RoutineKey(keyOf(innermost)); }

bool guardedCall(void (*body)(void*), void* context, const RoutineCall& call, const ModuleImage* module,
                 GuardedFault* fault, int timeoutSeconds) {
    if (active.inCall || policy == FaultPolicy::reportAndEnd) {
        RoutineScope scope(call, module, timeoutSeconds);
        body(context);
        return true;
    }
    ensureStarted();
    active.handlers = currentHandlers();
    active.outer = innermost;
    active.module = module;
    active.faulted = 0;
    active.hung = false;
    active.what[0] = 0;
    __asm__ volatile("fnstcw %0" : "=m"(active.controlWord));
    active.inCall = 1;
    if (__builtin_setjmp(active.jump) == 0) {
        {
            RoutineScope scope(call, module, timeoutSeconds);
            body(context);
        }
        active.inCall = 0;
        return true;
    }
    // Back from a crash or a hang: the frames in between are gone, so the
    // thread's exception handlers, direction flag and x87 are put right, and
    // the scopes they held are dropped. Only statics from here: locals may not
    // have survived the jump.
    restoreHandlers(active.handlers);
    __asm__ volatile("cld\n\tfninit\n\tfldcw %0" : : "m"(active.controlWord));
    innermost = active.outer;
    InterlockedIncrement(&generation);
    active.inCall = 0;
    anyFault = true;
    fault->hung = active.hung;
    fault->what = active.what;
    return false;
}

bool guardedCallFaulted() { return anyFault; }

void endProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) Sleep(INFINITE);
}

char* ownFaultLine(const char* how, const char* reading, char* text, size_t room) {
    std::snprintf(text, room, "panelhost: a fault in panelhost's own code, not in any gauge (%s), while reading %s\n",
                  how, reading);
    return text;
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
        case EXCEPTION_SINGLE_STEP: return "single-step trap";
        case EXCEPTION_IN_PAGE_ERROR: return "page error";
        default: return "exception";
    }
}

void describeException(const EXCEPTION_RECORD* record, const ModuleImage* module, char* text, size_t room) {
    char where[MAX_PATH * 4 + 64];
    describeAddress(reinterpret_cast<uintptr_t>(record->ExceptionAddress), module, true, where, sizeof where);
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        std::snprintf(text, room, "access violation %s 0x%08X at %s",
                      kind == 1 ? "writing" : kind == 8 ? "executing" : "reading",
                      static_cast<unsigned>(record->ExceptionInformation[1]), where);
    } else {
        std::snprintf(text, room, "%s (0x%08X) at %s", exceptionName(record->ExceptionCode),
                      static_cast<unsigned>(record->ExceptionCode), where);
    }
}

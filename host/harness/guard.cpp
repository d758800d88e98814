#include "guard.h"

#include <cstdio>
#include <cstring>

#include "common/exit_code.h"
#include "common/input_in_use.h"
#include "common/running_thread.h"
#include "module_call.h"
#include "stand_in/loaded_module.h"
#include "stand_in/stand_in_host.h"

namespace {

void describeExceptionAt(const EXCEPTION_RECORD* record, const ModuleImage* module, bool mayAskLoader, char* text,
                         size_t room);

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
    bool overflowed;  // the what is made after the return, where there is stack for it
    char what[600];
};
ActiveCall active;
bool anyFault = false;

// A stack overflow on the panel's thread, sent back to the caller under the
// recover policy: the thread's guard page is spent, so nothing more is called
// on it (the command ends with what it has).
bool stackSpent = false;
EXCEPTION_RECORD overflowRecord;

// A stack overflow the watchdog tells of, from its own stack: the thread it
// was raised on waits, as what room it had left is not enough for the words.
struct RaisedOverflow {
    volatile LONG raised;
    volatile LONG ready;
    DWORD threadId;
    EXCEPTION_RECORD record;
};
RaisedOverflow overflow;

// Exceptions raised inside a module while it was being loaded: Windows'
// loader catches what DllMain raises and only fails the load, so the words
// are taken here, with the module's name while it is still mapped.
struct LoadException {
    char module[MAX_PATH * 4];
    char how[700];
};
LoadException loadExceptions[4];
volatile LONG loadExceptionCount = 0;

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

// The routine that returned last, and the one whose stack overflowed.
HeldCall lastReturned, overflowedIn;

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
const char* otherThreadName(DWORD threadId = GetCurrentThreadId()) {
    static char name[400];
    if (threadNamer && threadNamer(threadId, name, sizeof name)) return name;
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

bool loadingModule() {
    const RoutineScope* scope = innermost;
    return scope && (scope->call.kind == RoutineKind::load || scope->call.kind == RoutineKind::loadChecked);
}

// DllMain runs inside the loader, which holds its lock: the loader is asked
// nothing while a routine that runs there is stopped or waits.
bool insideTheLoader(const RoutineCall& call) {
    switch (call.kind) {
        case RoutineKind::load:
        case RoutineKind::loadChecked:
        case RoutineKind::unloadChecked:
        case RoutineKind::unloadEntry:
        case RoutineKind::moduleDeinit: return true;
        default: return false;
    }
}

// While a module loads on the panel's thread: the first exception inside
// each module, in words (informational ones, such as a debug print, are not faults).
LONG CALLBACK onExceptionWhileLoading(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (GetCurrentThreadId() != callingThreadId || !loadingModule() || (record->ExceptionCode >> 30) == 1)
        return EXCEPTION_CONTINUE_SEARCH;
    char name[4 * MAX_PATH];
    uintptr_t base = 0;
    if (!moduleNameAt(record->ExceptionAddress, name, sizeof name, &base)) return EXCEPTION_CONTINUE_SEARCH;
    const LONG count = loadExceptionCount;
    if (count >= 4) return EXCEPTION_CONTINUE_SEARCH;
    for (LONG i = 0; i < count; ++i)
        if (!lstrcmpiA(loadExceptions[i].module, name)) return EXCEPTION_CONTINUE_SEARCH;
    copyText(loadExceptions[count].module, sizeof loadExceptions[count].module, name);
    describeException(record, nullptr, loadExceptions[count].how, sizeof loadExceptions[count].how);
    loadExceptionCount = count + 1;
    return EXCEPTION_CONTINUE_SEARCH;
}

// First of all handlers, as what stack is left after an overflow is little
// (SetThreadStackGuarantee keeps some for this): under the recover policy the
// call is sent back at once and named there; otherwise the watchdog names
// it from its own stack and ends the process, while this thread waits.
LONG CALLBACK onStackOverflow(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    const bool onPanelThread = GetCurrentThreadId() == callingThreadId;
    // The loader catches DllMain's, and the load fails with it as the cause.
    if (onPanelThread && loadingModule()) return EXCEPTION_CONTINUE_SEARCH;
    if (onPanelThread && innermost) hold(overflowedIn, innermost->call);
    if (policy == FaultPolicy::recover && onPanelThread && active.inCall && !active.faulted) {
        overflowRecord = *record;
        stackSpent = true;
        active.overflowed = true;
        active.hung = false;
        active.faulted = 1;
        escapeToCaller();
    }
    if (InterlockedExchange(&overflow.raised, 1) == 0) {
        overflow.threadId = GetCurrentThreadId();
        overflow.record = *record;
        InterlockedExchange(&overflow.ready, 1);
    }
    for (;;) Sleep(INFINITE);
}

// The watchdog's words for a stack overflow it was handed, and the end.
[[noreturn]] void tellOverflow() {
    static char how[700], routine[800], line[1400];
    const bool onPanelThread = overflow.threadId == callingThreadId;
    const bool mayAskLoader = !(onPanelThread && overflowedIn.held && insideTheLoader(overflowedIn.call));
    describeExceptionAt(&overflow.record, onPanelThread ? active.module : nullptr, mayAskLoader, how, sizeof how);
    if (policy == FaultPolicy::reportAndEnd) {
        if (onPanelThread) {
            const RoutineCall call = overflowedIn.held ? overflowedIn.call : RoutineCall();
            report->crashed(describeRoutine(call, routine, sizeof routine), routineOnly(call), how);
        } else {
            const char* thread = otherThreadName(overflow.threadId);
            report->crashed(thread, RoutineCall::named(thread), how);
        }
        TerminateProcess(GetCurrentProcess(), exitModuleCrashed);
    }
    writeError(ownFaultLine(how, inputInUse(), line, sizeof line));
    TerminateProcess(GetCurrentProcess(), exitHostFault);
    for (;;) Sleep(INFINITE);
}

// A visible dialog of the thread: a message box or another modal window it
// waits in. Its title into `title`, bytes that do not show as \xNN; without the heap.
struct ModalSearch {
    bool found;
    bool messageBox;
    char title[400];
};

BOOL CALLBACK noteModalWindow(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ModalSearch*>(context);
    char className[64];
    if (!IsWindowVisible(window) || !GetClassNameA(window, className, sizeof className) ||
        std::strcmp(className, "#32770") != 0)
        return TRUE;
    // Read without a message to the window: its thread is busy in it.
    WCHAR wide[128];
    const int length = InternalGetWindowText(window, wide, 128);
    char bytes[400];
    const int count = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, length, bytes, sizeof bytes, nullptr, nullptr) : 0;
    size_t at = 0;
    for (int i = 0; i < count && at + 5 < sizeof search->title; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x20 || byte == 0x7F)
            at += std::snprintf(search->title + at, sizeof search->title - at, "\\x%02X", byte);
        else
            search->title[at++] = static_cast<char>(byte);
    }
    search->title[at] = 0;
    // A message box's text is the static control 0xFFFF of its dialog.
    search->messageBox = GetDlgItem(window, 0xFFFF) != nullptr;
    search->found = true;
    return FALSE;
}

// "opened a modal window "TITLE" (a message box) and waited in it", static; null when the thread shows none.
const char* modalWindowWords(DWORD threadId) {
    static ModalSearch search;
    static char words[600];
    search.found = false;
    // Windows are listed on the asking thread's desktop: the panel's thread may have its own.
    HDESK desktop = GetThreadDesktop(threadId);
    if (desktop && desktop != GetThreadDesktop(GetCurrentThreadId())) SetThreadDesktop(desktop);
    EnumThreadWindows(threadId, noteModalWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return nullptr;
    std::snprintf(words, sizeof words, "opened a modal window \"%s\" (%s) and waited in it", search.title,
                  search.messageBox ? "a message box" : "a dialog");
    return words;
}

// A call past its time under the recover policy: the thread is suspended and,
// once caught running the module's own code, sent back to the caller.
bool sendBack(const RoutineScope* scope, LONG seen) {
    const ModuleImage* module = scope->module ? scope->module : active.module;
    auto stillThisCall = [&] { return innermost == scope && generation == seen && !active.faulted; };
    DWORD address = 0;
    for (int attempt = 0; attempt < 300 && stillThisCall(); ++attempt) {
        if (SuspendThread(callingThread) == static_cast<DWORD>(-1)) break;  // the thread is gone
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
    if (!stillThisCall() && WaitForSingleObject(callingThread, 0) != WAIT_OBJECT_0) return true;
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
        if (overflow.ready) tellOverflow();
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
        // The panel's thread gone inside a routine (ExitThread, or a fault
        // Windows could not hand on): nothing is left to wait for.
        if (scope && WaitForSingleObject(callingThread, 0) == WAIT_OBJECT_0) {
            static const char ended[] = "ended the thread it was called on, and never returned";
            if (policy == FaultPolicy::reportAndEnd) {
                report->hung(describeRunning(scope), keyOf(scope), static_cast<unsigned>(scope->timeoutMs / 1000), ended);
                TerminateProcess(GetCurrentProcess(), exitModuleHung);
            }
            static char line[1200];
            std::snprintf(line, sizeof line, "panelhost: %s: %s; ending here\n", describeRunning(scope), ended);
            writeError(line);
            TerminateProcess(GetCurrentProcess(), exitContractBroken);
        }
        if (!scope || !scope->timeoutMs || now - scope->startTick < scope->timeoutMs) continue;
        const char* modal = modalWindowWords(callingThreadId);
        if (policy == FaultPolicy::reportAndEnd) {
            SuspendThread(callingThread);
            if (innermost != scope || generation != seen) {  // it has just moved on
                ResumeThread(callingThread);
                continue;
            }
            report->hung(describeRunning(scope), keyOf(scope), static_cast<unsigned>(scope->timeoutMs / 1000), modal);
            TerminateProcess(GetCurrentProcess(), exitModuleHung);
        }
        if (!active.inCall || active.faulted) continue;
        if (modal) {
            // Waiting in Windows' own message loop, where it cannot be sent back.
            static char line[1400];
            std::snprintf(line, sizeof line, "panelhost: %s: %s, past %u s, where it cannot be stopped safely; ending here\n",
                          describeRunning(scope), modal, static_cast<unsigned>(scope->timeoutMs / 1000));
            writeError(line);
            TerminateProcess(GetCurrentProcess(), exitContractBroken);
        }
        sendBack(scope, seen);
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
    // Room on the panel's thread for the guard's own handling of a stack overflow.
    using Guarantee = BOOL(WINAPI*)(PULONG);
    if (auto setGuarantee = reinterpret_cast<Guarantee>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadStackGuarantee")))) {
        ULONG room = 64 * 1024;
        setGuarantee(&room);
    }
    SetUnhandledExceptionFilter(onUnhandledException);
    if (policy == FaultPolicy::reportAndEnd) AddVectoredExceptionHandler(1, onFirstChance);
    AddVectoredExceptionHandler(1, onExceptionWhileLoading);
    AddVectoredExceptionHandler(1, onStackOverflow);  // the first of them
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
    if (call.kind == RoutineKind::load || call.kind == RoutineKind::loadChecked) loadExceptionCount = 0;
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
    if (stackSpent) {
        static char line[1200], routine[800];
        std::snprintf(line, sizeof line,
                      "panelhost: nothing more is run after the stack overflow in %s: the panel's thread has no guard "
                      "page left; ending here\n",
                      describeRoutine(overflowedIn.held ? overflowedIn.call : call, routine, sizeof routine));
        writeError(line);
        endProcess(exitContractBroken);
    }
    active.handlers = currentHandlers();
    active.outer = innermost;
    active.module = module;
    active.faulted = 0;
    active.hung = false;
    active.overflowed = false;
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
    if (active.overflowed) describeException(&overflowRecord, active.module, active.what, sizeof active.what);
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
    describeExceptionAt(record, module, true, text, room);
}

const char* exceptionWhileLoading(const char* fileName) {
    for (LONG i = 0; i < loadExceptionCount && i < 4; ++i)
        if (!lstrcmpiA(loadExceptions[i].module, fileName)) return loadExceptions[i].how;
    return nullptr;
}

namespace {

void describeExceptionAt(const EXCEPTION_RECORD* record, const ModuleImage* module, bool mayAskLoader, char* text,
                         size_t room) {
    char where[MAX_PATH * 4 + 64];
    describeAddress(reinterpret_cast<uintptr_t>(record->ExceptionAddress), module, mayAskLoader, where, sizeof where);
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        // A write after killElements is named by the buffer it meant.
        char buffer[160] = "";
        char target[176] = "";
        if (retiredTextBufferAt(record->ExceptionInformation[1], buffer, sizeof buffer))
            std::snprintf(target, sizeof target, " (%s)", buffer);
        std::snprintf(text, room, "access violation %s 0x%08X%s at %s",
                      kind == 1 ? "writing" : kind == 8 ? "executing" : "reading",
                      static_cast<unsigned>(record->ExceptionInformation[1]), target, where);
    } else {
        std::snprintf(text, room, "%s (0x%08X) at %s", exceptionName(record->ExceptionCode),
                      static_cast<unsigned>(record->ExceptionCode), where);
    }
}

}  // namespace

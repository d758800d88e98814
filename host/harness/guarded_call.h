// A call into a gauge module that cannot take panelhost down with it. The
// routine runs on the calling thread (a gauge may ask Windows for this
// thread's active window), and:
//   - a crash in it, or in anything it calls, ends the call, not the process,
//     with the fault and where it happened in words; no debugger is started;
//   - a routine that has not returned after the timeout is stopped in its own
//     code and the call ends the same way.
// After a fault the module's state is unknown: call nothing of it again, and
// end the process with endProcess() rather than unloading it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

// Where a module lies in memory, so an address can be named inside it
// ("Brenlow.gau+0x1A2C"). Empty before the module is loaded.
struct ModuleRange {
    uintptr_t base = 0;
    uintptr_t size = 0;
    std::string name;  // its file name
};
ModuleRange moduleRangeOf(HMODULE module);

// How long one routine may run, unless a command is told otherwise.
constexpr int defaultRoutineTimeoutSeconds = 10;

struct GuardedFault {
    bool hung = false;
    // "access violation writing 0x00000000 at CrashingCallback.gau+0x1024", or
    // "no return within 10 s (running at HangingCallback.gau+0x1030)"
    std::string what;
};

// Runs body(context). True when it returned; false with *fault filled when it
// crashed or hung. `label` ("Tavrin hung in onUpdate (pass 3)") starts the last
// words panelhost says when it cannot get a hung routine back and must end at once.
bool callGuarded(void (*body)(void*), void* context, const ModuleRange& module, int timeoutSeconds,
                 const std::string& label, GuardedFault* fault);

template <typename Body>
bool callGuarded(Body&& body, const ModuleRange& module, int timeoutSeconds, const std::string& label,
                 GuardedFault* fault) {
    using Callable = std::remove_reference_t<Body>;
    return callGuarded([](void* callable) { (*static_cast<Callable*>(callable))(); }, &body, module, timeoutSeconds,
                       label, fault);
}

// True once a guarded call has faulted in this process.
bool guardedCallFaulted();

// Ends the process with `code` once what it printed is out, without running
// anything more of any module (no unloading, no DllMain).
[[noreturn]] void endProcess(int code);

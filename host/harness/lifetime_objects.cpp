#include "lifetime_objects.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <map>

#include "guard.h"
#include "object_watch.h"
#include "sandbox_watch.h"
#include "stand_in/loaded_module.h"

namespace {

// Whatever calls the module's code by itself.
struct Timer {
    HWND window;
    // For a window's timer the id the module chose; otherwise the one Windows returned.
    UINT_PTR id;
    bool multimedia;
    RoutineKey routine;
    std::string detail;
};
// The thread itself, apart from the handle the module was given, which is noted among the held
// ones.
struct Thread {
    HANDLE own;  // the checker's own handle, whatever the module does with its
    DWORD id;
    RoutineKey routine;
    std::string detail;
};
struct Hook {
    HHOOK hook;
    RoutineKey routine;
    std::string detail;
};
// What only costs the process: kernel handles and heaps.
struct Held {
    // Points at a string literal, so it need not be copied or freed.
    const char* kind;
    RoutineKey routine;
    // Says which test finds out whether it still exists, as a heap is not a kernel handle.
    bool heap;
};

std::vector<Timer> timers;
std::vector<Thread> threads;
std::vector<Hook> hooks;
// Keyed by handle value. Windows reuses the values of closed handles, so a new object replaces any
// old note under the same value.
std::map<uintptr_t, Held> held;
// Counts what was made since the last reset. It does not go down when an object is ended.
int made;

// The names of the threads the module started, for the guard while a thread
// crashes: fixed records, read without a lock or the heap.
struct ThreadName {
    volatile DWORD id;
    char name[300];
};
// Used as a ring: the 65th thread takes the place of the first.
ThreadName threadNames[64];
volatile LONG threadNamesUsed;


// "Fixture.gau+0x1040", or the bare address.
std::string codeAt(const void* address) {
    char name[4 * MAX_PATH], text[4 * MAX_PATH + 32];
    // The offset is the address less the module's base: 0x6A801040 in a module at 0x6A800000 gives
    // +0x1040. A null address, or one in no module, is printed bare.
    uintptr_t base = 0;
    if (address && moduleNameAt(address, name, sizeof name, &base))
        std::snprintf(text, sizeof text, "%s+0x%X", name, static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) - base));
    else
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

// Looks a thread up by id and copies its name into the caller's buffer, cut to fit. Id 0 marks an
// unused or half-written record and never matches.
bool nameThread(unsigned long id, char* text, size_t room) {
    for (int i = 0; i < 64; ++i)
        if (id && threadNames[i].id == id) {
            std::snprintf(text, room, "%s", threadNames[i].name);
            return true;
        }
    return false;
}

HANDLE noteHeld(HANDLE handle, const char* kind, bool heap = false) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return handle;
    const RoutineKey routine = routineMakingObjects();
    ObjectWatchLock locked;
    held[reinterpret_cast<uintptr_t>(handle)] = {kind, routine, heap};
    ++made;
    return handle;
}

// Called before the real close. Afterwards another thread could be given the same value for a new
// object, and that note would be struck out instead.
void forgetHeld(HANDLE handle) {
    ObjectWatchLock locked;
    held.erase(reinterpret_cast<uintptr_t>(handle));
}

// Timers.
UINT_PTR WINAPI setTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC callback) {
    const UINT_PTR set = SetTimer(window, id, milliseconds, callback);
    // A timer that Windows refused is not noted.
    if (!set) return set;
    const RoutineKey routine = routineMakingObjects();
    const std::string detail = "every " + std::to_string(milliseconds) + " ms, " +
                               (callback ? "calling " + codeAt(reinterpret_cast<const void*>(callback))
                                         : std::string("for its window"));
    ObjectWatchLock locked;
    // With a window, the timer is known by the window and the module's id. Without one, the
    // returned value is the id that KillTimer needs.
    const UINT_PTR key = window ? id : set;
    for (Timer& timer : timers)
        if (!timer.multimedia && timer.window == window && timer.id == key) {
            timer.routine = routine;  // set again: one timer, as Windows keeps it
            return set;
        }
    timers.push_back({window, key, false, routine, detail});
    ++made;
    return set;
}

// Strikes out the note and then ends the timer, whether or not it was noted, so the module gets
// the answer Windows gives. Multimedia timers have ids of their own and are passed over, as the
// same number may mean a different timer there.
BOOL WINAPI killTimer(HWND window, UINT_PTR id) {
    {
        ObjectWatchLock locked;
        for (size_t i = 0; i < timers.size(); ++i)
            if (!timers[i].multimedia && timers[i].window == window && timers[i].id == id) {
                timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    return KillTimer(window, id);
}

// Notes a timer that calls the module from a thread the module did not start. The words read like
// "every 50 ms, calling Fixture.gau+0x1040 on a thread of its own".
MMRESULT WINAPI setMultimediaTimer(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    const MMRESULT id = timeSetEvent(delay, resolution, callback, user, flags);
    if (!id) return id;
    const RoutineKey routine = routineMakingObjects();
    const std::string detail = std::string(flags & TIME_PERIODIC ? "every " : "once, after ") + std::to_string(delay) +
                               " ms, calling " + codeAt(reinterpret_cast<const void*>(callback)) +
                               " on a thread of its own";
    ObjectWatchLock locked;
    // Stored with no window; the multimedia flag keeps its id apart from those of windowless
    // SetTimer timers.
    timers.push_back({nullptr, id, true, routine, detail});
    ++made;
    return id;
}

MMRESULT WINAPI killMultimediaTimer(UINT id) {
    {
        ObjectWatchLock locked;
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].multimedia && timers[i].id == id) {
                timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    return timeKillEvent(id);
}

// Threads: started suspended, so the checker knows one before it runs a line.
HANDLE WINAPI startThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                          DWORD flags, LPDWORD id) {
    // Kept here because the module may pass a null id pointer, while the record needs the id in
    // any case.
    DWORD threadId = 0;
    // The flag is added to the module's own flags, which are looked at again below to decide
    // whether to let the thread run.
    HANDLE thread = CreateThread(security, stack, start, parameter, flags | CREATE_SUSPENDED, &threadId);
    if (id) *id = threadId;
    if (!thread) return thread;
    const RoutineKey routine = routineMakingObjects();
    HANDLE own = nullptr;
    // The module may close its handle while the thread runs on. This duplicate, with the same
    // access, can still be waited on and used to end the thread.
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS);
    {
        ObjectWatchLock locked;
        // The threads that have ended are forgotten, so a module that starts and
        // joins one a cycle costs the checker no handle or memory a cycle.
        for (size_t i = threads.size(); i-- > 0;)
            if (WaitForSingleObject(threads[i].own, 0) == WAIT_OBJECT_0) {
                // A wait of 0 ms that succeeds means the thread has ended. The loop runs from the
                // back, so erasing an entry does not shift those still to be looked at.
                CloseHandle(threads[i].own);
                threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(i));
            }
        threads.push_back({own, threadId, routine, "starting at " + codeAt(reinterpret_cast<const void*>(start))});
        // The newest 64 are named; a name is written before its id, which the guard reads first.
        ThreadName& name = threadNames[threadNamesUsed % 64];
        // Clearing the id first hides the record while its name is rewritten, so a reader does not
        // take the new text for the old thread.
        name.id = 0;
        std::snprintf(name.name, sizeof name.name, "a thread %s started", routine.words().c_str());
        name.id = threadId;
        InterlockedIncrement(&threadNamesUsed);
        ++made;
    }
    // The handle is noted besides the thread: a module can let its thread end properly and still
    // leave the handle open.
    noteHeld(thread, "thread handle");
    // Runs only now that it is on record. A module that asked for a suspended thread gets one and
    // resumes it itself.
    if (!(flags & CREATE_SUSPENDED)) ResumeThread(thread);
    return thread;
}

// Hooks.
// "WH_GETMESSAGE": a hook's kind as the SDK names it.
std::string hookKind(int kind) {
    // In the order of the SDK's values, from 0 for WH_JOURNALRECORD to 14 for WH_MOUSE_LL, so the
    // kind is the index.
    const char* const names[] = {"WH_JOURNALRECORD", "WH_JOURNALPLAYBACK", "WH_KEYBOARD", "WH_GETMESSAGE",
                                 "WH_CALLWNDPROC",   "WH_CBT",             "WH_SYSMSGFILTER", "WH_MOUSE",
                                 "WH_HARDWARE",      "WH_DEBUG",           "WH_SHELL",        "WH_FOREGROUNDIDLE",
                                 "WH_CALLWNDPROCRET", "WH_KEYBOARD_LL",    "WH_MOUSE_LL"};
    // This one is -1 and so has no place in the array.
    if (kind == WH_MSGFILTER) return "WH_MSGFILTER";
    // Kind 3 gives "WH_GETMESSAGE"; a kind outside 0 to 14, such as 20, gives "kind 20".
    return kind >= 0 && kind < 15 ? names[kind] : "kind " + std::to_string(kind);
}

// Shared by the A and W forms, which differ only in the Windows call. A failed hook is null and is
// passed back unnoted.
HHOOK noteHook(HHOOK hook, int kind, HOOKPROC procedure) {
    if (!hook) return hook;
    const RoutineKey routine = routineMakingObjects();
    ObjectWatchLock locked;
    hooks.push_back({hook, routine, hookKind(kind) + ", calling " + codeAt(reinterpret_cast<const void*>(procedure))});
    ++made;
    return hook;
}

HHOOK WINAPI setHookA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    return noteHook(SetWindowsHookExA(kind, procedure, module, thread), kind, procedure);
}

HHOOK WINAPI setHookW(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    return noteHook(SetWindowsHookExW(kind, procedure, module, thread), kind, procedure);
}

// The note goes before the hook is removed, so a handle value given out again in the meantime
// keeps its own note.
BOOL WINAPI unhook(HHOOK hook) {
    {
        ObjectWatchLock locked;
        for (size_t i = 0; i < hooks.size(); ++i)
            if (hooks[i].hook == hook) {
                hooks.erase(hooks.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    return UnhookWindowsHookEx(hook);
}

// Kernel handles.
HANDLE WINAPI eventA(LPSECURITY_ATTRIBUTES s, BOOL manual, BOOL initial, LPCSTR name) {
    return noteHeld(CreateEventA(s, manual, initial, name), "event");
}
HANDLE WINAPI eventW(LPSECURITY_ATTRIBUTES s, BOOL manual, BOOL initial, LPCWSTR name) {
    return noteHeld(CreateEventW(s, manual, initial, name), "event");
}
// Opening an object that already exists also gives a handle the module has to close, so it is
// noted like a created one.
HANDLE WINAPI openEventA(DWORD access, BOOL inherit, LPCSTR name) { return noteHeld(OpenEventA(access, inherit, name), "event"); }
HANDLE WINAPI openEventW(DWORD access, BOOL inherit, LPCWSTR name) { return noteHeld(OpenEventW(access, inherit, name), "event"); }
HANDLE WINAPI mutexA(LPSECURITY_ATTRIBUTES s, BOOL owned, LPCSTR name) { return noteHeld(CreateMutexA(s, owned, name), "mutex"); }
HANDLE WINAPI mutexW(LPSECURITY_ATTRIBUTES s, BOOL owned, LPCWSTR name) { return noteHeld(CreateMutexW(s, owned, name), "mutex"); }
HANDLE WINAPI openMutexA(DWORD access, BOOL inherit, LPCSTR name) { return noteHeld(OpenMutexA(access, inherit, name), "mutex"); }
HANDLE WINAPI semaphoreA(LPSECURITY_ATTRIBUTES s, LONG initial, LONG maximum, LPCSTR name) {
    return noteHeld(CreateSemaphoreA(s, initial, maximum, name), "semaphore");
}
HANDLE WINAPI semaphoreW(LPSECURITY_ATTRIBUTES s, LONG initial, LONG maximum, LPCWSTR name) {
    return noteHeld(CreateSemaphoreW(s, initial, maximum, name), "semaphore");
}
HANDLE WINAPI waitableTimerA(LPSECURITY_ATTRIBUTES s, BOOL manual, LPCSTR name) {
    return noteHeld(CreateWaitableTimerA(s, manual, name), "waitable timer");
}
HANDLE WINAPI waitableTimerW(LPSECURITY_ATTRIBUTES s, BOOL manual, LPCWSTR name) {
    return noteHeld(CreateWaitableTimerW(s, manual, name), "waitable timer");
}
HANDLE WINAPI fileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s, DWORD how, DWORD flags, HANDLE like) {
    // Files are opened through the sandbox watch's function, not by CreateFileA directly, so both
    // watches see the call.
    return noteHeld(watchedCreateFileA(name, access, share, s, how, flags, like), "file handle");
}
HANDLE WINAPI fileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES s, DWORD how, DWORD flags, HANDLE like) {
    return noteHeld(watchedCreateFileW(name, access, share, s, how, flags, like), "file handle");
}
HANDLE WINAPI mappingA(HANDLE file, LPSECURITY_ATTRIBUTES s, DWORD protect, DWORD high, DWORD low, LPCSTR name) {
    return noteHeld(CreateFileMappingA(file, s, protect, high, low, name), "file mapping");
}
HANDLE WINAPI mappingW(HANDLE file, LPSECURITY_ATTRIBUTES s, DWORD protect, DWORD high, DWORD low, LPCWSTR name) {
    return noteHeld(CreateFileMappingW(file, s, protect, high, low, name), "file mapping");
}
HANDLE WINAPI openMappingA(DWORD access, BOOL inherit, LPCSTR name) {
    return noteHeld(OpenFileMappingA(access, inherit, name), "file mapping");
}
HANDLE WINAPI changesA(LPCSTR path, BOOL subtree, DWORD filter) {
    return noteHeld(FindFirstChangeNotificationA(path, subtree, filter), "change notification");
}
BOOL WINAPI closeChanges(HANDLE handle) {
    forgetHeld(handle);
    return FindCloseChangeNotification(handle);
}
// Serves every kind of kernel handle, since the note is found by value alone. Closing a thread's
// handle does not end the thread, so its entry in threads stays.
BOOL WINAPI closeHandle(HANDLE handle) {
    forgetHeld(handle);
    return CloseHandle(handle);
}

// Heaps.
HANDLE WINAPI heapCreate(DWORD options, SIZE_T initial, SIZE_T maximum) {
    // Marked as a heap, so that it is later looked for among the process's heaps.
    return noteHeld(HeapCreate(options, initial, maximum), "heap", true);
}
BOOL WINAPI heapDestroy(HANDLE heap) {
    forgetHeld(heap);
    return HeapDestroy(heap);
}

// Looks for the heap in the process's own list. The count returned can be larger than the array,
// so the loop is bounded by both.
bool heapStillThere(HANDLE heap) {
    HANDLE heaps[512];
    const DWORD count = GetProcessHeaps(512, heaps);
    for (DWORD i = 0; i < count && i < 512; ++i)
        if (heaps[i] == heap) return true;
    return false;
}

// Adds one object to the group with the same routine and kind, or starts a group. Three events
// left by one routine become one entry with count 3; the detail is that of the first.
void addLeft(std::vector<LeftObjects>* left, const RoutineKey& routine, const std::string& kind, const std::string& detail) {
    for (LeftObjects& group : *left)
        if (group.routine == routine && group.kind == kind) {
            ++group.count;
            return;
        }
    left->push_back({routine, kind, 1, detail});
}

}  // namespace

std::vector<ImportCounters::Substitute> lifetimeObjectSubstitutes() {
    // Registered along with the substitutes, so the guard can name a thread of the module's before
    // the module can start one through them.
    nameThreadsThrough(nameThread);
    return {
        {"SetTimer", reinterpret_cast<void*>(&setTimer)},
        {"KillTimer", reinterpret_cast<void*>(&killTimer)},
        {"timeSetEvent", reinterpret_cast<void*>(&setMultimediaTimer)},
        {"timeKillEvent", reinterpret_cast<void*>(&killMultimediaTimer)},
        {"CreateThread", reinterpret_cast<void*>(&startThread)},
        {"SetWindowsHookExA", reinterpret_cast<void*>(&setHookA)},
        {"SetWindowsHookExW", reinterpret_cast<void*>(&setHookW)},
        {"UnhookWindowsHookEx", reinterpret_cast<void*>(&unhook)},
        {"CreateEventA", reinterpret_cast<void*>(&eventA)},
        {"CreateEventW", reinterpret_cast<void*>(&eventW)},
        {"OpenEventA", reinterpret_cast<void*>(&openEventA)},
        {"OpenEventW", reinterpret_cast<void*>(&openEventW)},
        {"CreateMutexA", reinterpret_cast<void*>(&mutexA)},
        {"CreateMutexW", reinterpret_cast<void*>(&mutexW)},
        {"OpenMutexA", reinterpret_cast<void*>(&openMutexA)},
        {"CreateSemaphoreA", reinterpret_cast<void*>(&semaphoreA)},
        {"CreateSemaphoreW", reinterpret_cast<void*>(&semaphoreW)},
        {"CreateWaitableTimerA", reinterpret_cast<void*>(&waitableTimerA)},
        {"CreateWaitableTimerW", reinterpret_cast<void*>(&waitableTimerW)},
        {"CreateFileA", reinterpret_cast<void*>(&fileA)},
        {"CreateFileW", reinterpret_cast<void*>(&fileW)},
        {"CreateFileMappingA", reinterpret_cast<void*>(&mappingA)},
        {"CreateFileMappingW", reinterpret_cast<void*>(&mappingW)},
        {"OpenFileMappingA", reinterpret_cast<void*>(&openMappingA)},
        {"FindFirstChangeNotificationA", reinterpret_cast<void*>(&changesA)},
        {"FindCloseChangeNotification", reinterpret_cast<void*>(&closeChanges)},
        {"CloseHandle", reinterpret_cast<void*>(&closeHandle)},
        {"HeapCreate", reinterpret_cast<void*>(&heapCreate)},
        {"HeapDestroy", reinterpret_cast<void*>(&heapDestroy)},
    };
}

// Starts a fresh record. What could still call the module is really ended, and the list of it is
// dropped; handles and heaps are only forgotten, not closed.
void resetLifetimeObjects() {
    endWhatWouldCallTheModule();
    ObjectWatchLock locked;
    held.clear();
    made = 0;
}

int lifetimeObjectsMade() { return made; }

// Ends the threads, timers and hooks still on record and returns them in groups. The lists are
// empty afterwards, so a second call returns only what was made in between.
std::vector<LeftObjects> endWhatWouldCallTheModule() {
    std::vector<LeftObjects> left;
    ObjectWatchLock locked;
    for (const Thread& thread : threads) {
        // A timeout after 0 ms means the thread is still running. One that has ended by itself is
        // not reported; only the checker's handle to it is closed.
        if (WaitForSingleObject(thread.own, 0) == WAIT_TIMEOUT) {
            TerminateThread(thread.own, 0);
            // TerminateThread returns before the thread is gone, so its end is waited for, but for
            // no more than 2 seconds.
            WaitForSingleObject(thread.own, 2000);
            addLeft(&left, thread.routine, "thread", thread.detail);
        }
        CloseHandle(thread.own);
    }
    threads.clear();
    for (const Timer& timer : timers) {
        // The two kinds are ended by different calls, and each takes the id stored when the timer
        // was set.
        if (timer.multimedia)
            timeKillEvent(static_cast<UINT>(timer.id));
        else
            KillTimer(timer.window, timer.id);
        // A timer the module killed through its imports was struck out then, so what is still
        // listed here counts as left.
        addLeft(&left, timer.routine, timer.multimedia ? "multimedia timer" : "timer", timer.detail);
    }
    timers.clear();
    for (const Hook& hook : hooks) {
        UnhookWindowsHookEx(hook.hook);
        addLeft(&left, hook.routine, "hook", hook.detail);
    }
    hooks.clear();
    return left;
}

// Reports without closing anything or changing the notes, so it can be asked again.
std::vector<LeftObjects> leftLifetimeObjects() {
    std::vector<LeftObjects> left;
    ObjectWatchLock locked;
    for (const auto& [value, object] : held) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        const bool there = object.heap ? heapStillThere(handle) : GetHandleInformation(handle, &flags) != 0;
        if (there) addLeft(&left, object.routine, object.kind, "");
    }
    return left;
}

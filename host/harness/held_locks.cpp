#include "held_locks.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>

#include "object_watch.h"

namespace {

struct Lock {
    bool mutex;
    int depth = 0;
    // Set when the depth rises from 0 and kept through nested takes, so the first taker is the one
    // named.
    RoutineKey by;  // what took it from free
    DWORD owner = 0;  // the thread that holds it
    bool told = false;
};
std::map<uintptr_t, Lock> locks;

// Notes one successful take by the current thread. Entering twice and leaving once gives depth 2,
// then 1, so the lock still counts as held by its first taker.
void taken(uintptr_t key, bool mutex) {
    const RoutineKey by = routineMakingObjects();
    ObjectWatchLock locked;
    Lock& lock = locks[key];
    lock.mutex = mutex;
    if (lock.depth++ == 0) {
        lock.by = by;
        lock.owner = GetCurrentThreadId();
        lock.told = false;
    }
}

// Undoes one take and drops the entry at depth 0, so the next take starts afresh and can be told
// again. A key that was never noted is ignored.
void left(uintptr_t key) {
    ObjectWatchLock locked;
    const auto found = locks.find(key);
    if (found == locks.end()) return;
    if (--found->second.depth <= 0) locks.erase(found);
}

// Noted only after the real call returns: until then another thread may own the section, and the
// table's lock must not be held while this one waits.
void WINAPI enterSection(LPCRITICAL_SECTION section) {
    EnterCriticalSection(section);
    taken(reinterpret_cast<uintptr_t>(section), false);
}

BOOL WINAPI tryEnterSection(LPCRITICAL_SECTION section) {
    const BOOL entered = TryEnterCriticalSection(section);
    if (entered) taken(reinterpret_cast<uintptr_t>(section), false);
    return entered;
}

// The note goes first, while this thread still owns the section. Once it is left, another thread
// could enter and have its own take counted down.
void WINAPI leaveSection(LPCRITICAL_SECTION section) {
    left(reinterpret_cast<uintptr_t>(section));
    LeaveCriticalSection(section);
}

// A deleted section's address may be reused, so its entry goes whatever its depth.
void WINAPI deleteSection(LPCRITICAL_SECTION section) {
    {
        ObjectWatchLock locked;
        locks.erase(reinterpret_cast<uintptr_t>(section));
    }
    DeleteCriticalSection(section);
}

// Whether a handle is a mutex, asked of the system: a wait on anything else takes no lock.
bool isMutex(HANDLE handle) {
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const Query query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    // Without the query no handle counts as a mutex, so waits are passed through unnoted.
    if (!query) return false;
    // OBJECT_TYPE_INFORMATION begins with the type's name as a UNICODE_STRING.
    alignas(8) unsigned char information[1024];
    ULONG bytes = 0;
    // Information class 2 asks for the object's type; a negative status is a failure.
    if (query(handle, 2, information, sizeof information, &bytes) < 0) return false;
    struct TypeName {
        USHORT length, room;
        const wchar_t* text;
    };
    const auto* name = reinterpret_cast<const TypeName*>(information);
    // The kernel calls a mutex "Mutant". The length is in bytes, 6 characters of 2 bytes making
    // 12, and the text is compared by that length.
    return name->text && name->length == 12 && !wcsncmp(name->text, L"Mutant", 6);
}

// An abandoned mutex is owned by the waiter just as a signalled one is; a timeout or a failed wait
// takes nothing. The result is passed on unchanged.
DWORD noteWait(HANDLE handle, DWORD result) {
    if ((result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) && isMutex(handle))
        taken(reinterpret_cast<uintptr_t>(handle), true);
    return result;
}

DWORD WINAPI waitFor(HANDLE handle, DWORD milliseconds) { return noteWait(handle, WaitForSingleObject(handle, milliseconds)); }

DWORD WINAPI waitForEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    return noteWait(handle, WaitForSingleObjectEx(handle, milliseconds, alertable));
}

// ReleaseMutex fails for a thread that does not own the mutex, and then the depth must stay as it
// is.
BOOL WINAPI releaseMutex(HANDLE mutex) {
    const BOOL released = ReleaseMutex(mutex);
    if (released) left(reinterpret_cast<uintptr_t>(mutex));
    return released;
}

}  // namespace

std::vector<ImportCounters::Substitute> heldLockSubstitutes() {
    return {
        {"EnterCriticalSection", reinterpret_cast<void*>(&enterSection)},
        {"TryEnterCriticalSection", reinterpret_cast<void*>(&tryEnterSection)},
        {"LeaveCriticalSection", reinterpret_cast<void*>(&leaveSection)},
        {"DeleteCriticalSection", reinterpret_cast<void*>(&deleteSection)},
        {"WaitForSingleObject", reinterpret_cast<void*>(&waitFor)},
        {"WaitForSingleObjectEx", reinterpret_cast<void*>(&waitForEx)},
        {"ReleaseMutex", reinterpret_cast<void*>(&releaseMutex)},
    };
}

std::vector<HeldLock> takeNewlyHeldLocks(const ModuleImage* module) {
    std::vector<HeldLock> held;
    ObjectWatchLock locked;
    for (auto& [key, lock] : locks) {
        // A thread of the module's own may hold a lock across the panel's calls; the panel's thread may not.
        if (lock.told || lock.depth <= 0 || lock.owner != GetCurrentThreadId()) continue;
        // Marked before it is described, so later calls skip this lock until its depth has gone to
        // 0 and risen again.
        lock.told = true;
        char words[160];
        const void* address = reinterpret_cast<const void*>(key);
        // Only a critical section inside the module's image gets a module name and offset. A mutex
        // key is a handle value, not an address, so it is printed as a number.
        const std::string where = !lock.mutex && module && module->contains(address, 1)
                                      ? module->where(address)
                                      : [&] {
                                            char text[16];
                                            std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(key));
                                            return std::string(text);
                                        }();
        std::snprintf(words, sizeof words, "%s %s, %s %d time%s more than %s", lock.mutex ? "the mutex with handle" : "the critical section at",
                      where.c_str(), lock.mutex ? "waited for" : "entered", lock.depth, lock.depth == 1 ? "" : "s",
                      lock.mutex ? "released" : "left");
        held.push_back({lock.by, words});
    }
    return held;
}

// Forgets the locks without releasing them.
void resetHeldLocks() {
    ObjectWatchLock locked;
    locks.clear();
}

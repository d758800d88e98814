/*
 * Guards the watchers' notes with one process-wide critical section, set up on first use and
 * re-enterable by its owner; the maker's name comes from routineOfThisThread.
 */
#include "object_watch.h"

#include <windows.h>

#include "guard.h"

namespace {

CRITICAL_SECTION* watchLock() {
    static CRITICAL_SECTION section;
    static const bool ready = [] {
        InitializeCriticalSection(&section);
        return true;
    }();
    (void)ready;
    return &section;
}

}  // namespace

ObjectWatchLock::ObjectWatchLock() { EnterCriticalSection(watchLock()); }

ObjectWatchLock::~ObjectWatchLock() { LeaveCriticalSection(watchLock()); }

RoutineKey routineMakingObjects() { return routineOfThisThread(); }

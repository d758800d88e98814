// The locks a module takes through its imports: critical sections and
// mutexes. A routine that returns holding one leaves the host a lock that a
// host thread calling the gauge would wait on forever (on the one thread the
// checker calls from, re-entry never blocks, so nothing would show it); a
// lock taken and left in the same routine is the gauge's own business.
#pragma once

#include <string>
#include <vector>

#include "import_counters.h"
#include "routine_call.h"
#include "stand_in/module_image.h"

std::vector<ImportCounters::Substitute> heldLockSubstitutes();

struct HeldLock {
    RoutineKey by;      // the routine that took it
    std::string words;  // "the critical section at Fixture.gau+0x3010, entered 1 time more than left"
};
// The locks the calling thread (the panel's) holds now, each told once until it is left and taken again.
std::vector<HeldLock> takeNewlyHeldLocks(const ModuleImage* module);
void resetHeldLocks();

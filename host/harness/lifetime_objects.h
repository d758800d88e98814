// The objects with a lifetime that a module makes through the system, beside
// the GDI and USER objects of window_objects.h: USER and multimedia timers,
// threads, hooks, kernel handles (events, mutexes, semaphores, waitable
// timers, files, mappings, searches), heaps and libraries, each with the
// routine that made it (or the module's thread that did). As there, the
// module's own imports are watched: every creating function it imports is
// handed over to one that notes what it made, and the functions that end an
// object take it off.
//
// Timers, threads and hooks call the module's code on their own, so none may
// outlive the module: what is still set or running once moduleDeinit has run
// is ended before the module is unloaded, and named. The other objects only
// cost the process; what is left of them after the unload is asked of the
// system before it counts as left.
#pragma once

#include <string>
#include <vector>

#include "import_counters.h"
#include "window_objects.h"

// The substitutes for every creating and ending function watched.
std::vector<ImportCounters::Substitute> lifetimeObjectSubstitutes();

// Forgets every object noted so far (what still runs is ended first).
void resetLifetimeObjects();

// Ends every timer still set, thread still running and hook still set, and
// says what each was: for the moment between moduleDeinit and the unload.
std::vector<LeftObjects> endWhatWouldCallTheModule();

// The kernel handles, heaps and libraries noted since the reset that the
// system still holds, grouped by routine and kind.
std::vector<LeftObjects> leftLifetimeObjects();
// How many objects were noted since the reset.
int lifetimeObjectsMade();

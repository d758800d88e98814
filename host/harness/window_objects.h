// The GDI and USER objects a module makes, each with the routine that made
// it, so that what is left when the gauge is done can be named per routine
// and kind. Under Wine GetGuiResources counts nothing, so the module's own
// imports are watched instead: every creating function it imports is handed
// over (ImportCounters' substitutes) to one that notes what it made, and the
// functions that delete or release an object take it off. An object whose
// deletion was not seen (the module deleted it while its imports were no
// longer watched) is asked of the system before it counts as left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import_counters.h"
#include "routine_call.h"

// The substitutes for every creating and deleting function watched.
std::vector<ImportCounters::Substitute> windowObjectSubstitutes();

// Forgets every object noted so far.
void resetWindowObjects();

struct LeftObjects {
    RoutineKey routine;   // what made them: onInitialise of gauge Tavrin
    std::string kind;     // "brush", "window", "device context" ...
    int count;
    std::string detail = "";  // of the first: "every 10 ms, calling Fixture.gau+0x1040", or ""
};
// The objects noted since the reset that still exist, grouped by routine and kind.
std::vector<LeftObjects> leftWindowObjects();
// How many objects were noted since the reset.
int windowObjectsMade();

// The machine's performance counter: the one clock every timing in panelhost
// reads (pacing, the watch of module files, time budgets, the bench).
#pragma once

#include <cstdint>

int64_t counterTicks();           // from an arbitrary start
int64_t counterTicksPerSecond();  // fixed while the machine runs
double secondsNow();              // the ticks in seconds, from the same start

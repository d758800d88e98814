// The import table every gauge exports, and the one way the gauge code
// reaches the host's services through it.
#pragma once

#include "host_services.h"

extern "C" ImportEntry ImportTable[2];

// Read afresh for every service call: the host may replace the address at any
// time between calls, so no copy of it is ever kept.
inline HostServices* currentHostServices() {
    return static_cast<HostServices*>(*static_cast<void* volatile*>(&ImportTable[0].address));
}

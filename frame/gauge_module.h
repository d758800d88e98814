// What a gauge module hands the frame: its records and its own steps. The
// seven gauge routines (gauge_routines.h) are the frame's and drive the host's
// services with these in a fixed order.
#pragma once

#include "panel_records.h"

struct GaugeModule {
    GaugeDescriptor* descriptor;
    MouseRegion* mouseRegions;
    HostVariable* const* variables;  // the module's own variables in their fixed order, then null
    void (*startOfWork)();           // runs inside onInitialise; null when the gauge has none
    void (*cleanUp)();               // runs first in onKill; null when the gauge has none
};

// Defined once by each module.
extern const GaugeModule gaugeModule;

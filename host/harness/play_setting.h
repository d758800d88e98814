// Which variable makes a gauge play its sound. A module says nothing of it,
// so the checker looks: each variable the gauge reads set to 1.0 in turn,
// the others at 0.0, until a stand-in buffer is played within 64 passes.
#pragma once

#include <cstdint>
#include <string>

#include "gauge_session.h"

struct PlaySetting {
    bool found = false;
    uint32_t id = 0;
    double value = 0;
    std::string describe() const;  // "variable 60 at 1"
};

// For a gauge already initialised; leaves its variables as the setting found has them.
PlaySetting findPlaySetting(GaugeSession& session, SessionGauge& gauge);
// Whether the module may open a DirectSound device at all.
bool importsDirectSound(GaugeSession& session);

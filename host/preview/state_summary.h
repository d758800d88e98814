// Gauge states in words, for the terminal and the report:
//   Brenlow: "NOSE" red, "LEFT" red, "CENT" green, RIGHT hidden
// A hidden element shows nothing, so it is named by the last text it showed
// (or by its place when it has shown none) and "hidden".
#pragma once

#include <string>

#include "panel.h"

std::string describeText(const TextState& text);
std::string describeGaugeState(const GaugeState& state);

// Gauge states in words, for the terminal and the report:
//   Brenlow: "NOSE" red, "LEFT" red, "CENT" green, RIGHT dark
#pragma once

#include <cstdint>
#include <string>

#include "panel_session.h"

// "red", "green", or "#RRGGBB" for a 0x00BBGGRR colour.
std::string colourName(uint32_t colour);
// "#RRGGBB" for a 0x00BBGGRR colour, for HTML.
std::string colourHex(uint32_t colour);

std::string describeText(const TextState& text, size_t index);
std::string describeGaugeState(const GaugeState& state);

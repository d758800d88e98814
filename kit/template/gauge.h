// The @NAME@ gauge: what its records, its readout and its click region share.
#pragma once

#include "frame/panel_records.h"

// The simulator's numbers for its variables and events are its own. These two
// are the trim position and the trim reset event, the ones Quillet uses; put
// your gauge's own here.
constexpr uint32_t shownVariableId = 318;
constexpr uint32_t clickEvent = 0x000100E6;

extern TextElement readout;

double HOST_CALL readoutText(double shownValue);
uint32_t HOST_CALL sendClickEvent(uint32_t first, uint32_t second);

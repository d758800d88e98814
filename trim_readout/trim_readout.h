// The Tavrin trim readout: what its records and its two routines share.
#pragma once

#include "frame/panel_records.h"

constexpr uint32_t trimPositionVariableId = 318;
constexpr uint32_t trimResetEvent = 0x000100E6;

extern HostVariable trimVariable;
extern TextElement readoutElement;

double HOST_CALL trimTextCallback(double firstSourceValue);
uint32_t HOST_CALL resetTrim(uint32_t first, uint32_t second);

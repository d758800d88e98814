// A gauge descriptor names the frame's seven routines; a module gives only its
// gauge's name, elements and size value.
#pragma once

#include "gauge_routines.h"
#include "panel_records.h"

constexpr GaugeDescriptor frameGaugeDescriptor(const char* name, ElementCommon** elements, uint32_t sizeValue) {
    GaugeDescriptor descriptor{};
    descriptor.headerValue = gaugeHeaderValue;
    descriptor.name = name;
    descriptor.elements = elements;
    descriptor.onQuery = onQuery;
    descriptor.onInstall = onInstall;
    descriptor.onInitialise = onInitialise;
    descriptor.onUpdate = onUpdate;
    descriptor.onRender = onRender;
    descriptor.onDraw = onDraw;
    descriptor.onKill = onKill;
    descriptor.sizeValue = sizeValue;
    return descriptor;
}

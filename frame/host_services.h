// The host's service record: a table of slot addresses, slot n at offset 4n.
// Only the slots a gauge calls are named; every slot returns a 32-bit value
// that the gauges ignore, except queryElements.
#pragma once

#include "panel_records.h"

#pragma pack(push, 4)

// Gauge routines reach the host by calling through these pointers, with the record's address
// fetched anew for each call. Position alone selects a service, so the unused slots must stay:
// dropping one would shift every later call onto its neighbour.
struct HostServices {
    void* unusedSlots0[24];
    uint32_t(HOST_CALL* queryElements)(ElementCommon* first);                       // 24
    // Must precede installMouseRegions, whose third argument onInstall computes from the imageRef
    // filled here.
    uint32_t(HOST_CALL* installElements)(ElementCommon* first, uint32_t parameter);  // 25
    uint32_t(HOST_CALL* initialiseElements)(ElementCommon* first);                  // 26
    uint32_t(HOST_CALL* updateElements)(ElementCommon* first);                      // 27
    uint32_t(HOST_CALL* renderElements)(ElementCommon* first, uint32_t parameter);  // 28
    uint32_t(HOST_CALL* drawElements)(ElementCommon* first);                        // 29
    // Keeps killElements at 4 * 31 = 124, or 0x7C.
    void* unusedSlot30;
    uint32_t(HOST_CALL* killElements)(ElementCommon* first);  // 31
    uint32_t(HOST_CALL* installMouseRegions)(MouseRegion* list, GaugeDescriptor* descriptor,
                                             void* imageRecordPlus4);                // 32
    uint32_t(HOST_CALL* registerMouseRegions)(MouseRegion* list, GaugeDescriptor* descriptor);    // 33
    // onKill passes the same list and descriptor that onInstall registered, before it calls
    // killElements.
    uint32_t(HOST_CALL* unregisterMouseRegions)(MouseRegion* list, GaugeDescriptor* descriptor);  // 34
    void* unusedSlot35;
    uint32_t(HOST_CALL* sendEvent)(uint32_t event, uint32_t parameter);  // 36
    void* unusedSlot37;
    uint32_t(HOST_CALL* initialiseVariable)(HostVariable* variable);  // 38
    void* unusedSlot39;
    // Takes one variable per call; onUpdate walks the module's list up to its null.
    uint32_t(HOST_CALL* refreshVariable)(HostVariable* variable);  // 40
};

#pragma pack(pop)

// Slots count from zero, so the last one, 40, makes 41.
constexpr uint32_t hostServicesSlotCount = 41;

static_assert(sizeof(HostServices) == 4 * hostServicesSlotCount);
// The size check alone would miss two swapped slots; these offsets catch that. Here 24 * 4 = 96,
// or 0x60.
static_assert(offsetof(HostServices, queryElements) == 0x60);
static_assert(offsetof(HostServices, installElements) == 0x64);
static_assert(offsetof(HostServices, initialiseElements) == 0x68);
static_assert(offsetof(HostServices, updateElements) == 0x6C);
static_assert(offsetof(HostServices, renderElements) == 0x70);
static_assert(offsetof(HostServices, drawElements) == 0x74);
static_assert(offsetof(HostServices, killElements) == 0x7C);
static_assert(offsetof(HostServices, installMouseRegions) == 0x80);
static_assert(offsetof(HostServices, registerMouseRegions) == 0x84);
static_assert(offsetof(HostServices, unregisterMouseRegions) == 0x88);
static_assert(offsetof(HostServices, sendEvent) == 0x90);
static_assert(offsetof(HostServices, initialiseVariable) == 0x98);
static_assert(offsetof(HostServices, refreshVariable) == 0xA0);

/*
 * Builds one static function for each pair of copy and service, which reports the call to the
 * test's hook and then calls the host's slot. Copy, service and slot offset are template
 * arguments, because a plain function pointer carries no context; the relay object itself is found
 * through activeRelay. The constructor fills the copies, putInto hands one to the module, and the
 * destructor restores the host's record.
 */
#include "relayed_services.h"

#include <cstddef>

namespace {

RelayedServices* activeRelay = nullptr;

// These two overloads turn integer and pointer arguments alike into the 32-bit words the hook
// receives.
uint32_t word(uint32_t value) { return value; }
template <typename T>
uint32_t word(T* address) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

template <typename Slot>
struct SlotRelay;

// One slot of one copy: note the call, then hand it to the same slot of the host's record.
template <typename Result, typename... Arguments>
struct SlotRelay<Result(HOST_CALL*)(Arguments...)> {
    using Slot = Result(HOST_CALL*)(Arguments...);

    template <int copy, HostService service, size_t offset>
    static Result HOST_CALL relay(Arguments... arguments) {
        activeRelay->relay(copy, service, {word(arguments)...});
        // The slot is read from the host's record, not from the copy, where the same offset holds
        // this very function and the call would never end.
        const auto* hostRecord = reinterpret_cast<const char*>(activeRelay->hostRecord());
        return (*reinterpret_cast<const Slot*>(hostRecord + offset))(arguments...);
    }
};

// The slot name serves as both the HostServices member and the HostService value, so the two must
// be spelled alike.
#define RELAY_SLOT(record, copy, slot)                                                                         \
    (record).slot = SlotRelay<decltype(HostServices::slot)>::relay<copy, HostService::slot,                    \
                                                                   offsetof(HostServices, slot)>

template <int copy>
void relayOfferedSlots(HostServices& record) {
    RELAY_SLOT(record, copy, queryElements);
    RELAY_SLOT(record, copy, installElements);
    RELAY_SLOT(record, copy, initialiseElements);
    RELAY_SLOT(record, copy, updateElements);
    RELAY_SLOT(record, copy, renderElements);
    RELAY_SLOT(record, copy, drawElements);
    RELAY_SLOT(record, copy, killElements);
    RELAY_SLOT(record, copy, installMouseRegions);
    RELAY_SLOT(record, copy, registerMouseRegions);
    RELAY_SLOT(record, copy, unregisterMouseRegions);
    RELAY_SLOT(record, copy, sendEvent);
    RELAY_SLOT(record, copy, initialiseVariable);
    RELAY_SLOT(record, copy, refreshVariable);
}

#undef RELAY_SLOT

}  // namespace

RelayedServices::RelayedServices(StandInHost& host) : host_(host) {
    // The slots the host does not offer stay the host's: they stop the program and say which slot it was.
    for (HostServices& record : copies_) record = *host.services();
    relayOfferedSlots<0>(copies_[0]);
    relayOfferedSlots<1>(copies_[1]);
    // The copy number is fixed at compile time, so raising copies needs another relayOfferedSlots
    // line above.
    static_assert(copies == 2);
    activeRelay = this;
}

RelayedServices::~RelayedServices() {
    // The table is null if putInto was never called.
    if (table_) table_[0].address = host_.services();
    if (activeRelay == this) activeRelay = nullptr;
}

void RelayedServices::putInto(ImportEntry* table, int which) {
    table_ = table;
    table[0].address = copy(which);
}

void RelayedServices::relay(int copy, HostService service, const std::vector<uint32_t>& arguments) {
    // Calling an empty std::function would throw, so a test may leave the hook unset.
    if (beforeCall) beforeCall(copy, service, arguments);
}

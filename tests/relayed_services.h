// Copies of the stand-in host's service record whose every offered slot first
// tells the test of the call (which copy it came through, which service, the
// arguments) and then hands it on to the host's own slot. A test puts a copy's
// address into the module's ImportTable, as a host may at any time, to see
// which record each call reaches and to act between calls.
//
// The slots carry no context, so one relay at a time, with two copies.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "stand_in/stand_in_host.h"

class RelayedServices {
public:
    static constexpr int copies = 2;
    using Hook = std::function<void(int copy, HostService service, const std::vector<uint32_t>& arguments)>;

    explicit RelayedServices(StandInHost& host);
    // Puts the host's own record back into the table it was put in.
    ~RelayedServices();
    RelayedServices(const RelayedServices&) = delete;
    RelayedServices& operator=(const RelayedServices&) = delete;

    HostServices* copy(int which) { return &copies_[which]; }
    // Writes copy `which` into entry 0 of `table`; the relay puts the host's
    // record back there when it ends.
    void putInto(ImportEntry* table, int which = 0);

    // Runs before the host sees each call.
    Hook beforeCall;

    // Called by the relaying slots.
    void relay(int copy, HostService service, const std::vector<uint32_t>& arguments);
    HostServices* hostRecord() { return host_.services(); }

private:
    StandInHost& host_;
    HostServices copies_[copies];
    ImportEntry* table_ = nullptr;
};

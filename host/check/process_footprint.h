// How much of the machine the process holds, for the checks that run a
// module through many cycles and watch for growth.
//
// Under Wine GetProcessHandleCount and the private-usage counter read 0, so
// handles are watched through the value of a handle made on the spot (the
// handle table hands out the lowest free entry, so the value climbs only
// while handles stay open), and memory through the pagefile usage and the
// committed bytes found by walking the address space, which both move there
// as they do on Windows.
#pragma once

#include <cstdint>
#include <string>

struct ProcessFootprint {
    uint64_t workingSet = 0;
    uint64_t pagefileUsage = 0;
    uint64_t committedBytes = 0;  // every committed region: private, mapped and image
    uint32_t handleCount = 0;     // 0 where the system does not count them
    uint32_t newHandleValue = 0;
};

ProcessFootprint measureProcessFootprint();

// Growth allowed over one whole run of cycles. A module that gives back what
// it takes moves these by a few kilobytes and no handles (the host's and the
// loader's own bookkeeping, settled by the warm-up cycles first); a leak of
// 256 bytes or one handle per cycle passes them within a thousand cycles.
constexpr uint64_t memoryGrowthAllowed = 256 * 1024;
constexpr uint32_t handleGrowthAllowed = 16;

struct FootprintGrowth {
    int64_t pagefile, committed, workingSet;
    int32_t handles;  // from the count where there is one, else from the new handle's value
    bool withinLimits() const;
    std::string describe() const;  // "pagefile +12 KB, committed +0 KB, handles +0 (working set +4 KB)"
};

FootprintGrowth footprintGrowth(const ProcessFootprint& before, const ProcessFootprint& after);

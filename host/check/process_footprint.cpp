/*
 * Takes snapshots of the process's memory and handles and turns two of them into a growth that is
 * judged against fixed limits. A snapshot holds the handle count and also the value of a fresh
 * handle, which stands in where the count could not be had.
 */
#include "process_footprint.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace {

// Walks the address space from 0, one region at a time, until VirtualQuery no longer answers.
uint64_t committedBytes() {
    uint64_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // An address that does not move forward, as on a wrap at the top, would loop forever.
        if (next <= at) break;
        at = next;
    }
    return total;
}

// Rounds towards zero: 1023 bytes give +0 KB, -2048 give -2 KB.
std::string kilobytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%+lld KB", static_cast<long long>(bytes / 1024));
    return text;
}

}  // namespace

ProcessFootprint measureProcessFootprint() {
    ProcessFootprint footprint;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        footprint.workingSet = counters.WorkingSetSize;
        footprint.pagefileUsage = counters.PagefileUsage;
    }
    footprint.committedBytes = committedBytes();
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles)) footprint.handleCount = handles;
    // Closed again at once, so measuring adds no handle of its own.
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    footprint.newHandleValue = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(probe));
    CloseHandle(probe);
    return footprint;
}

FootprintGrowth footprintGrowth(const ProcessFootprint& before, const ProcessFootprint& after) {
    FootprintGrowth growth;
    growth.pagefile = static_cast<int64_t>(after.pagefileUsage) - static_cast<int64_t>(before.pagefileUsage);
    growth.committed = static_cast<int64_t>(after.committedBytes) - static_cast<int64_t>(before.committedBytes);
    growth.workingSet = static_cast<int64_t>(after.workingSet) - static_cast<int64_t>(before.workingSet);
    if (before.handleCount && after.handleCount)
        growth.handles = static_cast<int32_t>(after.handleCount) - static_cast<int32_t>(before.handleCount);
    else  // handle values step by 4
        growth.handles = (static_cast<int32_t>(after.newHandleValue) - static_cast<int32_t>(before.newHandleValue)) / 4;
    return growth;
}

// The working set is shown, not judged: the system trims and refills it as it likes.
bool FootprintGrowth::withinLimits() const {
    // The limits are cast to signed so that a shrinking process, with negative growth, passes.
    return pagefile <= static_cast<int64_t>(memoryGrowthAllowed) &&
           committed <= static_cast<int64_t>(memoryGrowthAllowed) && handles <= static_cast<int32_t>(handleGrowthAllowed);
}

std::string FootprintGrowth::describe() const {
    return "pagefile " + kilobytes(pagefile) + ", committed " + kilobytes(committed) + ", handles " +
           (handles >= 0 ? "+" : "") + std::to_string(handles) + " (working set " + kilobytes(workingSet) + ")";
}

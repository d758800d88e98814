// What the process of a check child is like between two checks: the next
// check may run in the same process only if the last one left it as it was
// before the first, so no check meets what a module left in an earlier one.
// Whatever differs sends the rest of the battery to a fresh child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/fpu_state.h"
#include "harness/process_state.h"

struct StateAtRest {
    FpuState fpu;
    std::vector<uint32_t> threads;      // the process's threads, by id, sorted
    std::vector<std::string> modules;   // what is loaded from outside the system's folder, sorted
    // The stand-in DirectSound's devices and buffers still held: its pool is the process's.
    uint32_t soundDevices = 0, soundBuffers = 0;
    // The process-wide state a gauge can change (filter, error mode, directory, window procedures, ...).
    ProcessState process;
};

StateAtRest takeStateAtRest();
// What differs in `now` from `before`, in words ("a thread more (id 0x2A)"), or "".
std::string stateAtRestChange(const StateAtRest& before, const StateAtRest& now);

// panelhost bench: what one update pass, an initialise and a play cost, and
// how big the file is, for one module or several side by side.
#pragma once

#include <string>
#include <vector>

#include "bench_measures.h"

// Prints the table; the exit code is exitContractBroken when a module could not
// be measured. floors[i], where given, is the floor module of modules[i].
int runBench(const BenchOptions& options, const std::vector<std::string>& modules,
             const std::vector<std::string>& floors);

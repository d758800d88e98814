// Whether a loaded module's records can be read at all: every address the
// host follows from Linkage (descriptors, names, element trees) must lie
// inside the module's image, so a corrupted pointer is refused by name
// instead of crashing the host that reads it.
#pragma once

#include <string>

#include "gauge_module_file.h"

// "" when every record the host reads lies inside the image, else what does not,
// e.g. "Linkage names gauge descriptor 1 at 0x12345678, outside the module".
std::string recordsOutsideImage(const LoadedGaugeModule& loaded);

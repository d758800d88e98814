// A check child's standard output, as the unit tests see it: the lines
// writeChildMessage writes (the real one writes to the process's handle).
#pragma once

#include <string>

// Everything written since the last call, and starts afresh.
std::string takeChildOutput();

// What the unit tests share.
#pragma once

#include <string>

// The module file named on the command line, or empty when none was.
const std::string& builtModulePath();

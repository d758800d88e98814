// What the panel and scenario readers read while the sandbox takes the
// files a command line names (native_files.cpp).
#pragma once

#include <string>
#include <vector>

#include "run_files.h"

// From now on paths are taken as Wine shows them from these places, and each file read is noted.
void readFilesFrom(const RunPlaces* places);
std::vector<std::string> filesRead();  // as Linux names them

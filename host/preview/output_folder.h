// The folder a command writes its outputs into (run's snapshots and report,
// diff's report): made when it is not there; CommandError (exitCannotWrite)
// with the system's reason, or "a file is in the way", when it cannot be.
#pragma once

#include <string>

void makeOutputFolder(const std::string& folder);

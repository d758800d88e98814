// The lines of a panel or scenario file, read whole up to its kind's size
// limit (common/input_limits.h) and split at any line ending
// (common/text_lines.h). Throws CommandError (exitBadInputFile) with the
// reason: "cannot read the panel file PATH: it is a folder, not a file".
#pragma once

#include <string>
#include <vector>

#include "common/input_limits.h"

// `what` names the file in the message ("the panel file").
std::vector<std::string> readInputLines(const std::string& path, const FileLimit& limit, const char* what);

// A Windows command line is one string that each program splits itself;
// these are the rules CommandLineToArgvW and the C runtime split it by.
#pragma once

#include <string>
#include <vector>

// One argument, quoted only when it needs to be, so that it splits back unchanged:
// backslashes double only before a quote, including the closing one.
std::string quotedArgument(const std::string& argument);
// The arguments joined into a command line, each quoted as needed.
std::string commandLine(const std::vector<std::string>& arguments);

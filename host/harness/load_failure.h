// Why Windows would not load a module, in words a gauge maker can act on:
// the file is not a DLL, a DLL it needs is missing (or lacks a function), its
// DllMain crashed (and where), or its DllMain refused the load.
#pragma once

#include <windows.h>

#include <string>

// Loads the module once more, watching for a crash inside it on the way
// (Windows' loader catches an exception in DllMain itself and only fails the
// load), and gives the reason it would not load; "" when it loaded this time.
std::string whyModuleWillNotLoad(const std::string& path);

// Why Windows would not load a module, in words a gauge maker can act on:
// its DllMain crashed (and where), its DllMain refused the load, or what
// Windows said. What the file holds (not a DLL, a DLL it needs missing) the
// judgement refuses before any load (gauge_module_file.h's judgeModuleFile).
#pragma once

#include <string>

#include "stand_in/gauge_module_file.h"

// The reason for a load of the module at `path` that Windows refused with
// `refusal` and error `code`, from the loader's answer and the exception the
// guard saw inside the module during that load. Nothing is loaded again.
std::string whyTheLoaderRefused(const std::string& path, LoadRefusal refusal, unsigned long code);

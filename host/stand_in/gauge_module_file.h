// Loading a gauge module the way the simulator does: by path, through its two
// exported records, with the host's service record written into its import table.
#pragma once

#include <windows.h>

#include <string>

#include "frame/host_services.h"
#include "module_judgement.h"

enum class LoadPlacement {
    preferredBase,  // wherever the loader puts it, normally its preferred base
    elsewhere,      // its preferred base is taken first, so the loader must move it
};

struct LoadedGaugeModule {
    HMODULE module = nullptr;
    ModuleLinkage* linkage = nullptr;
    ImportEntry* importTable = nullptr;
    uintptr_t preferredBase = 0;
    unsigned long loaderError = 0;  // the error Windows' loader refused it with, kept after a failed load
};

// Reads the module file at `path` (up to its size limit) and judges it
// (module_judgement.h), its imports against this machine's DLLs. Every
// command calls this before it loads a module, and refuses one whose
// judgement's refusal() is not empty, with those words and exitBadModule.
ModuleJudgement judgeModuleFile(const std::string& path);

// Why a load failed, beside its words: what a caller may act on.
enum class LoadRefusal {
    none,
    unreadable,      // the file could not be read as a module
    placement,       // its preferred base could not be taken to move it
    windowsRefused,  // Windows' loader would not load it
    entryRefused,    // Windows' loader ran its DllMain, which failed the load
    records,         // loaded, but its exports or records cannot serve
};

// Loads the module, finds "Linkage" and "ImportTable", writes `services` into
// the entry whose id asks for the host's services and calls moduleInit.
// On failure returns false with the reason in *error (and *cause, when
// given) and nothing left loaded.
bool loadGaugeModule(const std::string& path, HostServices* services, LoadPlacement placement,
                     LoadedGaugeModule* loaded, std::string* error, LoadRefusal* cause = nullptr);

// Why Windows refused to load the module at `path` with this error code, in
// words that name the file (never the system's "%1").
std::string describeLoadFailure(unsigned long code, const std::string& path);

// moduleDeinit, then unload; `afterDeinit`, when given, runs between the two
// (the checker ends there what the module left running, before its code goes).
void unloadGaugeModule(LoadedGaugeModule* loaded, void (*afterDeinit)(void*) = nullptr, void* context = nullptr);

// The descriptor of the gauge with this name, or null.
GaugeDescriptor* findGauge(const LoadedGaugeModule& loaded, const char* name);

// The module's base address as loaded.
inline uintptr_t loadedBase(const LoadedGaugeModule& loaded) { return reinterpret_cast<uintptr_t>(loaded.module); }

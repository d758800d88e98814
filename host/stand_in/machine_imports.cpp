#include "machine_imports.h"

#include <windows.h>

namespace {

// The name GetProcAddress takes for it; null for one no DLL can export.
const char* exportName(const PeImportedFunction& function) {
    switch (function.by) {
    case ImportedBy::name: return function.name.c_str();
    case ImportedBy::ordinal: return function.ordinal ? MAKEINTRESOURCEA(function.ordinal) : nullptr;
    case ImportedBy::unknown: break;
    }
    return nullptr;
}

}  // namespace

const PeImportedFunction* DllOnMachine::firstAbsent(const PeImportedDll& dll) const {
    if (!found) return nullptr;
    for (size_t i = 0; i < exports.size() && i < dll.functions.size(); ++i)
        if (!exports[i]) return &dll.functions[i];
    return nullptr;
}

DllOnMachine lookUpOnMachine(const PeImportedDll& dll) {
    DllOnMachine on;
    if (dll.name.empty()) return on;
    // A DLL already loaded is asked as it is; another is mapped without
    // running or binding anything of it, and let go again at once, so a
    // later load of it is the loader's own.
    HMODULE library = GetModuleHandleA(dll.name.c_str());
    const bool mappedHere = !library;
    if (mappedHere) library = LoadLibraryExA(dll.name.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!library) return on;
    on.found = true;
    for (const PeImportedFunction& function : dll.functions) {
        const char* name = exportName(function);
        on.exports.push_back(name && GetProcAddress(library, name));
    }
    if (mappedHere) FreeLibrary(library);
    return on;
}

std::string MachineImports::missing(const PeImportedDll& dll) const {
    if (dll.name.empty()) return std::string();  // its unreadable name is a damage of its own
    const DllOnMachine on = lookUpOnMachine(dll);
    if (!on.found) return "it needs " + dll.name + ", a DLL this machine does not have";
    if (const PeImportedFunction* absent = on.firstAbsent(dll))
        return "it needs " + absent->inWords() + " from " + dll.name + ", which that DLL does not have";
    return std::string();
}

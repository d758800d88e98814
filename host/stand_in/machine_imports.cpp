#include "machine_imports.h"

#include <windows.h>

#include <cstdlib>

std::string MachineImports::missing(const PeImportedDll& dll) const {
    if (dll.name.empty()) return std::string();  // its unreadable name is a damage of its own
    // A DLL already loaded is asked as it is; another is mapped without
    // running or binding anything of it, and let go again at once, so a
    // later load of it is the loader's own.
    HMODULE library = GetModuleHandleA(dll.name.c_str());
    const bool mappedHere = !library;
    if (mappedHere) library = LoadLibraryExA(dll.name.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!library) return "it needs " + dll.name + ", a DLL this machine does not have";
    std::string missing;
    for (const PeImportedFunction& function : dll.functions) {
        const bool byNumber = !function.name.empty() && function.name[0] == '#';
        const int ordinal = byNumber ? std::atoi(function.name.c_str() + 1) : 0;
        const char* name = byNumber ? MAKEINTRESOURCEA(ordinal) : function.name.c_str();
        if ((byNumber && (ordinal <= 0 || ordinal > 0xFFFF)) || !GetProcAddress(library, name)) {
            missing = "it needs " + function.name + " from " + dll.name + ", which that DLL does not have";
            break;
        }
    }
    if (mappedHere) FreeLibrary(library);
    return missing;
}

// Swaps one entry of a loaded module's import address table, the word through
// which the module calls a function of another DLL, for as long as a swap
// lives, so a test sees the module's own calls to Windows among the others.
#pragma once

#include <windows.h>

class ModuleImportSwap {
public:
    // `dll` as the module names it ("USER32.dll"), compared without regard to case.
    ModuleImportSwap(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ModuleImportSwap();
    ModuleImportSwap(const ModuleImportSwap&) = delete;
    ModuleImportSwap& operator=(const ModuleImportSwap&) = delete;

    // Null when the module does not import the function by that name.
    void* original() const { return original_; }

private:
    void** entry_ = nullptr;
    void* original_ = nullptr;
};

// This machine's DLLs as Windows' loader binds a module's imports to them: a
// DLL it cannot find, or a function the DLL does not export, is named before
// the loader meets it (Wine's would bind a missing function to a stub that
// crashes when called).
#pragma once

#include <vector>

#include "module_judgement.h"

// What this machine has of the functions a module imports from one DLL.
struct DllOnMachine {
    bool found = false;         // the DLL is there (its functions are looked up only then)
    std::vector<bool> exports;  // beside the DLL's functions: whether the DLL exports each
    // The first function the DLL lacks, null when it has them all (or is not there).
    const PeImportedFunction* firstAbsent(const PeImportedDll& dll) const;
};

// Looks the DLL and its functions up without running or binding anything of
// it. An ordinal outside 1 to 65535, or a function whose name the loader has
// bound over, is one no DLL exports.
DllOnMachine lookUpOnMachine(const PeImportedDll& dll);

class MachineImports : public ImportResolver {
public:
    // "it needs AbsentHelper.dll, a DLL this machine does not have", "it
    // needs wsprintfZ from USER32.dll, which that DLL does not have", or "".
    std::string missing(const PeImportedDll& dll) const override;
};

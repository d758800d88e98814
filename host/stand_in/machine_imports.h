// This machine's DLLs as Windows' loader binds a module's imports to them: a
// DLL it cannot find, or a function the DLL does not export, is named before
// the loader meets it (Wine's would bind a missing function to a stub that
// crashes when called).
#pragma once

#include "module_judgement.h"

class MachineImports : public ImportResolver {
public:
    // "it needs AbsentHelper.dll, a DLL this machine does not have", "it
    // needs wsprintfZ from USER32.dll, which that DLL does not have", or "".
    std::string missing(const PeImportedDll& dll) const override;
};

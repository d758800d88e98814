#include "load_failure.h"

#include <cctype>
#include <cstdio>

#include "common/file_paths.h"
#include "common/wide_text.h"
#include "guard.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/loaded_module.h"
#include "stand_in/machine_imports.h"
#include "stand_in/pe_image.h"

namespace {

std::string watchedPath;
char crashSeen[700];  // the first exception inside the module during the load, in words

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

LONG WINAPI noteCrashInModule(EXCEPTION_POINTERS* exception) {
    if (crashSeen[0]) return EXCEPTION_CONTINUE_SEARCH;
    char name[4 * MAX_PATH];
    uintptr_t base = 0;
    if (moduleNameAt(exception->ExceptionRecord->ExceptionAddress, name, sizeof name, &base) &&
        lower(name) == lower(fileNameOf(watchedPath)))
        describeException(exception->ExceptionRecord, nullptr, crashSeen, sizeof crashSeen);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

std::string whyModuleWillNotLoad(const std::string& path) {
    PeFile file;
    std::string error;
    if (!readPeFile(path, &file, &error)) return "the file is not a DLL: " + error;
    const PeImage& layout = file.image;
    const ModuleKind kind = moduleKindOf(layout);
    if (!kind.x86) return "the file is not a 32-bit x86 DLL";
    if (!kind.dll) return "the file is a program, not a DLL";
    const MachineImports machine;
    for (const PeImportedDll& dll : layout.imports) {
        const std::string missing = machine.missing(dll);
        if (!missing.empty()) return missing;
    }

    watchedPath = path;
    crashSeen[0] = 0;
    void* handler = AddVectoredExceptionHandler(1, noteCrashInModule);
    HMODULE module = LoadLibraryW(wideFromUtf8(path).c_str());
    const DWORD code = GetLastError();
    if (handler) RemoveVectoredExceptionHandler(handler);
    if (module) {
        FreeLibrary(module);
        return "";
    }
    if (crashSeen[0]) return std::string("its DllMain crashed: ") + crashSeen;
    if (code == ERROR_DLL_INIT_FAILED) return "its DllMain refused the load (returned FALSE)";
    return "Windows would not load it: " + describeLoadFailure(code, path);
}

/*
 * Brings a gauge module into this process and takes it out again. Loading reads the file for its
 * preferred base, lets Windows' loader map it, then checks the exported records inside the loaded
 * image before it writes the host's services into the import table and runs moduleInit. Until
 * those checks have passed, LoadedGaugeModule has no module handle, which is what unloading looks
 * at. Looking up a gauge walks the loaded records afresh on each call.
 */
#include "gauge_module_file.h"

#include <cstring>

#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/input_in_use.h"
#include "common/wide_text.h"
#include "loaded_module.h"
#include "machine_imports.h"
#include "pe_image.h"
#include "record_walk.h"

namespace {

// Words for the calling thread's last error, so it has to be called before anything else can
// replace that error. If the system has no message, the buffer stays empty and so does the result.
std::string lastErrorText() {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    size_t length = std::strlen(text);
    // System messages usually end with a full stop and a line break, which would break up a longer
    // line.
    while (length && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        text[--length] = 0;
    return text;
}

}  // namespace

ModuleJudgement judgeModuleFile(const std::string& path) {
    InputInUse reading("the module " + path);
    ModuleJudgement judgement;
    PeFile file;
    // A file that cannot be read comes back with only `unreadable` filled in; nothing is judged.
    if (!readPeFile(path, &file, &judgement.unreadable)) return judgement;
    const MachineImports imports;
    judgement = judgeModule(file.image, fileNameOf(path), &imports);
    return judgement;
}

bool loadGaugeModule(const std::string& path, HostServices* services, LoadPlacement placement,
                     LoadedGaugeModule* loaded, std::string* error, LoadRefusal* cause) {
    *loaded = LoadedGaugeModule{};
    LoadRefusal ignored;
    LoadRefusal& refusal = cause ? *cause : ignored;
    // Set ahead of a stage to the cause its failures share, so that an early return already
    // carries it.
    refusal = LoadRefusal::unreadable;
    PeFile file;
    if (!readPeFile(path, &file, error)) return false;
    const PeImage& image = file.image;
    loaded->preferredBase = image.imageBase;

    // Holding the preferred range makes the loader relocate the module.
    void* blocker = nullptr;
    if (placement == LoadPlacement::elsewhere) {
        blocker = VirtualAlloc(reinterpret_cast<void*>(uintptr_t{image.imageBase}), image.sizeOfImage, MEM_RESERVE,
                               PAGE_NOACCESS);
        // Refused when something already lies there, which moves the module just as well.
        if (!blocker && GetLastError() != ERROR_INVALID_ADDRESS) {
            *error = "could not take the module's preferred base to force a move: " + lastErrorText();
            refusal = LoadRefusal::placement;
            return false;
        }
    }
    HMODULE module = LoadLibraryW(wideFromUtf8(path).c_str());
    // Read at once, because the VirtualFree below may overwrite the last error.
    loaded->loaderError = module ? 0 : GetLastError();
    // The reservation matters only while the loader picks an address, and goes whether or not the
    // load succeeded.
    if (blocker) VirtualFree(blocker, 0, MEM_RELEASE);
    if (!module) {
        *error = "Windows would not load it: " + describeLoadFailure(loaded->loaderError, path);
        refusal = loaded->loaderError == ERROR_DLL_INIT_FAILED ? LoadRefusal::entryRefused : LoadRefusal::windowsRefused;
        return false;
    }
    refusal = LoadRefusal::records;

    auto* linkage = reinterpret_cast<ModuleLinkage*>(GetProcAddress(module, "Linkage"));
    auto* importTable = reinterpret_cast<ImportEntry*>(GetProcAddress(module, "ImportTable"));
    if (!linkage || !importTable) {
        FreeLibrary(module);
        *error = std::string("it does not export ") + (!linkage ? "Linkage" : "ImportTable");
        return false;
    }
    // The host writes into the table; a read-only one would crash the host, not the module.
    MEMORY_BASIC_INFORMATION memory = {};
    if (VirtualQuery(importTable, &memory, sizeof memory) &&
        !(memory.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY))) {
        FreeLibrary(module);
        *error = readOnlyImportTable;
        return false;
    }
    // Judged before the load, and read here only where the image holds it all the same.
    const ModuleImage loadedImage = imageOfLoadedModule(module);
    const ImportTableWalk table = walkImportTable(loadedImage, ModuleImage::word(importTable));
    // The order counts: the Linkage has to lie in the image before its moduleInit is read. A null
    // moduleInit is accepted, and skipped below.
    const char* unreadable =
        !loadedImage.contains(linkage, sizeof *linkage) ? "its Linkage does not lie in the module"
        : !table.ended ? "its ImportTable does not end with an entry of id 0 inside the module"
        : linkage->moduleInit && !loadedImage.executable(reinterpret_cast<const void*>(linkage->moduleInit))
                                 ? "its moduleInit is not code of the module"
                                 : nullptr;
    if (unreadable) {
        FreeLibrary(module);
        *error = unreadable;
        return false;
    }
    loaded->module = module;
    loaded->linkage = linkage;
    loaded->importTable = importTable;

    // Must come before moduleInit, which may already call the host. The entry keeps the pointer
    // itself, so `services` has to outlive the module's use of it.
    for (const WalkedImportEntry& entry : table.entries)
        if (entry.id == hostServicesModuleId)
            reinterpret_cast<ImportEntry*>(static_cast<uintptr_t>(entry.address))->address = services;
    refusal = LoadRefusal::none;
    if (linkage->moduleInit) linkage->moduleInit();
    return true;
}

void unloadGaugeModule(LoadedGaugeModule* loaded, void (*afterDeinit)(void*), void* context) {
    if (!loaded->module) return;
    // The Linkage lies in the module's own memory, so it is read before FreeLibrary; clearing
    // *loaded afterwards makes a second unload do nothing.
    if (loaded->linkage->moduleDeinit) loaded->linkage->moduleDeinit();
    if (afterDeinit) afterDeinit(context);
    FreeLibrary(loaded->module);
    *loaded = LoadedGaugeModule{};
}

// The result points into the module and is dead once the module is unloaded.
GaugeDescriptor* findGauge(const LoadedGaugeModule& loaded, const char* name) {
    const ModuleImage image = imageOfLoadedModule(loaded.module);
    const ModuleRecords records = walkRecords(image, ModuleImage::word(loaded.linkage));
    const WalkedGauge* gauge = records.gauge(name);
    return gauge ? reinterpret_cast<GaugeDescriptor*>(static_cast<uintptr_t>(gauge->address)) : nullptr;
}

std::string describeLoadFailure(unsigned long code, const std::string& path) {
    const std::string name = fileNameOf(path);
    switch (code) {
        case ERROR_BAD_EXE_FORMAT:
            return name + " is not a complete 32-bit Windows module (cut short or damaged?)";
        case ERROR_MOD_NOT_FOUND: return "a DLL that " + name + " imports is missing";
        case ERROR_PROC_NOT_FOUND: return "a routine that " + name + " imports is missing from its DLL";
        case ERROR_DLL_INIT_FAILED: return "the DllMain of " + name + " refused to load";
        default: {
            // Other codes get the system's own message, with the file name added at the end.
            std::string message = systemMessage(code);
            for (size_t at; (at = message.find("%1")) != std::string::npos;) message.replace(at, 2, name);
            return message + " (" + name + ")";
        }
    }
}

#include "module_import_swap.h"

#include <cstdint>
#include <cstring>

namespace {

void** importEntry(HMODULE module, const char* dll, const char* function) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return nullptr;
    for (const auto* named = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         named->Name; ++named) {
        // The lookup table keeps the names; the address table beside it is what the loader filled.
        if (!named->OriginalFirstThunk || _stricmp(reinterpret_cast<const char*>(base + named->Name), dll) != 0)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + named->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA32*>(const_cast<uint8_t*>(base) + named->FirstThunk);
        for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
            if (names[i].u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&addresses[i].u1.Function);
        }
    }
    return nullptr;
}

void writeEntry(void** entry, void* routine) {
    DWORD protection;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    *entry = routine;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
}

}  // namespace

ModuleImportSwap::ModuleImportSwap(HMODULE module, const char* dll, const char* function, void* replacement)
    : entry_(importEntry(module, dll, function)) {
    if (!entry_) return;
    original_ = *entry_;
    writeEntry(entry_, replacement);
}

ModuleImportSwap::~ModuleImportSwap() {
    if (entry_) writeEntry(entry_, original_);
}

/*
 * Tells which module lies at an address, reads a loaded module's headers from memory and checks
 * that a stretch of memory can be read before it is used. ProcessMemory keeps one readable region
 * from remember(); at() answers from it when it can and otherwise asks Windows region by region.
 */
#include "loaded_module.h"

#include <algorithm>

bool moduleFileName(HMODULE module, char* text, size_t room) {
    wchar_t path[MAX_PATH] = L"";
    char utf8[4 * MAX_PATH] = "";
    if (!room || !GetModuleFileNameW(module, path, MAX_PATH) ||
        !WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr))
        return false;
    const char* name = utf8;
    // Works byte by byte, as no byte of a longer UTF-8 character equals a slash or backslash.
    for (const char* p = utf8; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    lstrcpynA(text, name, static_cast<int>(room));
    return true;
}

bool moduleNameAt(const void* address, char* text, size_t room, uintptr_t* base) {
    HMODULE holder = nullptr;
    // The reference count is left alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &holder) ||
        !moduleFileName(holder, text, room))
        return false;
    *base = reinterpret_cast<uintptr_t>(holder);
    return true;
}

ModuleImage imageOfLoadedModule(HMODULE module) {
    PeImage pe;
    std::string error;
    if (!module || !pe.readMapped(reinterpret_cast<const uint8_t*>(module), &error)) return ModuleImage();
    char name[4 * MAX_PATH] = "";
    moduleFileName(module, name, sizeof name);
    return ModuleImage(pe, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)), name);
}

namespace {

bool queryReadable(uint64_t address, MEMORY_BASIC_INFORMATION* region) {
    constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    *region = {};
    // A guard page is refused because the first touch of it raises an exception.
    return VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), region, sizeof *region) &&
           region->State == MEM_COMMIT && (region->Protect & readable) &&
           !(region->Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

}  // namespace

bool ProcessMemory::remember(uint32_t address) {
    MEMORY_BASIC_INFORMATION region;
    if (!address || !queryReadable(address, &region)) return false;
    const uint64_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
    knownBase_ = static_cast<uint32_t>(base);
    // A region ending at 4 GiB would wrap to 0 in 32 bits, so its end is held at 0xFFFFFFFF.
    knownEnd_ = static_cast<uint32_t>(std::min<uint64_t>(base + region.RegionSize, 0xFFFFFFFFull));
    return true;
}

const uint8_t* ProcessMemory::at(uint32_t address, uint32_t count) const {
    // Added in 64 bits: 0xFFFFFFF0 plus 0x20 is refused instead of wrapping to 0x10.
    const uint64_t end = uint64_t{address} + count;
    if (!address || end > 0xFFFFFFFFull) return nullptr;
    if (holds(address) && end <= knownEnd_) return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    // Each turn jumps to the end of the region found, so 0x20 bytes from 0x1FF0 take a second
    // query if the first region ends at 0x2000. With a count of 0 the address itself is still
    // checked, once.
    for (uint64_t at = address; at < end || (count == 0 && at == address);) {
        MEMORY_BASIC_INFORMATION region;
        if (!queryReadable(at, &region)) return nullptr;
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (count == 0) break;
    }
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
}

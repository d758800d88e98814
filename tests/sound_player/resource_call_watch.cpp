/*
 * Counts the resource calls this module makes and can make two of them fail, by swapping its
 * import table entries for routines that note the call and pass it on. The constructor saves the
 * real addresses and puts the watching routines in; the destructor puts the real ones back.
 * Counts, failure switches and saved addresses share one static record, because the replacement
 * routines have no object to reach. Calls that other modules make through their own import tables
 * are not seen.
 */
#include "resource_call_watch.h"

// The import table entries, by their linker names.
extern HMODULE(WINAPI* importedGetModuleHandleA)(LPCSTR) __asm__("__imp__GetModuleHandleA@4");
// The number after @ is the argument bytes of a 32-bit stdcall routine: three arguments of 4 bytes
// make 12. The label must match exactly or the program won't link.
extern HRSRC(WINAPI* importedFindResourceA)(HMODULE, LPCSTR, LPCSTR) __asm__("__imp__FindResourceA@12");
extern HGLOBAL(WINAPI* importedLoadResource)(HMODULE, HRSRC) __asm__("__imp__LoadResource@8");
extern LPVOID(WINAPI* importedLockResource)(HGLOBAL) __asm__("__imp__LockResource@4");
extern DWORD(WINAPI* importedSizeofResource)(HMODULE, HRSRC) __asm__("__imp__SizeofResource@8");

namespace {

// One record for the program, so only one watch may live at a time: a second would save the
// watching routines as the real ones, and they would then call themselves without end.
struct Watched {
    ResourceCalls calls;
    std::string lastModulePath;
    bool failLoad = false;
    bool failLock = false;
    decltype(importedGetModuleHandleA) getModuleHandleA;
    decltype(importedFindResourceA) findResourceA;
    decltype(importedLoadResource) loadResource;
    decltype(importedLockResource) lockResource;
    decltype(importedSizeofResource) sizeofResource;
} watched;

HMODULE WINAPI watchGetModuleHandleA(LPCSTR name) {
    ++watched.calls.getModuleHandle;
    // A null name is valid and asks for the program's own module, but a std::string can't be built
    // from null.
    watched.lastModulePath = name ? name : "(null)";
    return watched.getModuleHandleA(name);
}
HRSRC WINAPI watchFindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    ++watched.calls.findResource;
    return watched.findResourceA(module, name, type);
}
HGLOBAL WINAPI watchLoadResource(HMODULE module, HRSRC resource) {
    ++watched.calls.loadResource;
    // A forced failure is still counted, and the real routine is not called.
    return watched.failLoad ? nullptr : watched.loadResource(module, resource);
}
LPVOID WINAPI watchLockResource(HGLOBAL loaded) {
    ++watched.calls.lockResource;
    return watched.failLock ? nullptr : watched.lockResource(loaded);
}
DWORD WINAPI watchSizeofResource(HMODULE module, HRSRC resource) {
    ++watched.calls.sizeofResource;
    return watched.sizeofResource(module, resource);
}

template <typename Routine>
void replaceEntry(Routine* entry, Routine routine) {
    DWORD protection;
    // Import entries may sit on read-only pages, where a plain write would fault.
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    *entry = routine;
    // VirtualProtect fails without somewhere to store the old protection, so the variable is
    // passed again though its new value is unused.
    VirtualProtect(entry, sizeof *entry, protection, &protection);
}

}  // namespace

ResourceCallWatch::ResourceCallWatch() {
    // Must come before the saves below, since it also clears the saved addresses. It drops the
    // counts and failure switches of an earlier watch.
    watched = Watched{};
    watched.getModuleHandleA = importedGetModuleHandleA;
    watched.findResourceA = importedFindResourceA;
    watched.loadResource = importedLoadResource;
    watched.lockResource = importedLockResource;
    watched.sizeofResource = importedSizeofResource;
    // Entries are swapped only once the real addresses are saved, because each watching routine
    // calls through them.
    replaceEntry(&importedGetModuleHandleA, watchGetModuleHandleA);
    replaceEntry(&importedFindResourceA, watchFindResourceA);
    replaceEntry(&importedLoadResource, watchLoadResource);
    replaceEntry(&importedLockResource, watchLockResource);
    replaceEntry(&importedSizeofResource, watchSizeofResource);
}

ResourceCallWatch::~ResourceCallWatch() {
    replaceEntry(&importedGetModuleHandleA, watched.getModuleHandleA);
    replaceEntry(&importedFindResourceA, watched.findResourceA);
    replaceEntry(&importedLoadResource, watched.loadResource);
    replaceEntry(&importedLockResource, watched.lockResource);
    replaceEntry(&importedSizeofResource, watched.sizeofResource);
}

// Refers to the shared record, so the numbers keep changing as calls arrive and restart with the
// next watch.
const ResourceCalls& ResourceCallWatch::calls() const { return watched.calls; }
const std::string& ResourceCallWatch::lastModulePath() const { return watched.lastModulePath; }
// Stays on for each later load until another watch is constructed.
void ResourceCallWatch::failLoadResource() { watched.failLoad = true; }
void ResourceCallWatch::failLockResource() { watched.failLock = true; }

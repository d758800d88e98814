/*
 * Counts a module's calls by replacing each address in its import table with a small piece of code
 * that raises a count and jumps on. attach gathers the imports, builds one thunk for each in a
 * single block and patches the slots; the counts live in the thunks, and imports_ points at them.
 * detach puts the old addresses back and frees the block, so it must run while the module is still
 * loaded.
 */
#include "import_counters.h"

#include <cstring>

namespace {

// One thunk per import: the count, the target, and the code
//     inc dword [count] ; jmp dword [target]
struct Thunk {
    // Both this and the target are read by the code through their absolute addresses, so a thunk
    // cannot be moved once built.
    uint32_t count;
    void* target;
    // Two instructions of 6 bytes, each a 2-byte opcode and a 4-byte address.
    uint8_t code[12];
};

// Matched whole and by exact case. The decorated names are the C++ operators new and new[] as
// Microsoft's and GCC's compilers write them.
constexpr const char* allocators[] = {
    "HeapAlloc", "HeapReAlloc", "HeapCreate", "GlobalAlloc", "GlobalReAlloc", "LocalAlloc", "LocalReAlloc",
    "VirtualAlloc", "VirtualAllocEx", "CoTaskMemAlloc", "CoTaskMemRealloc", "SysAllocString", "SysAllocStringLen",
    "SysAllocStringByteLen", "RtlAllocateHeap", "RtlReAllocateHeap", "malloc", "calloc", "realloc", "_malloc_dbg",
    "_calloc_dbg", "_realloc_dbg", "strdup", "_strdup", "_wcsdup", "_aligned_malloc", "??2@YAPAXI@Z", "??_U@YAPAXI@Z",
    "_Znwj", "_Znaj", "GlobalAllocPtr", "CreateFileMappingA", "CreateFileMappingW"};

}  // namespace

bool isAllocator(const std::string& function) {
    for (const char* name : allocators)
        if (function == name) return true;
    return false;
}

ImportCounters::~ImportCounters() { detach(); }

bool ImportCounters::attach(const ModuleImage& image, const std::vector<Substitute>& substitutes, std::string* error) {
    // Attaching again first undoes the earlier patches, so a thunk never takes another thunk of
    // this object for its target.
    detach();
    struct Found {
        std::string dll, function;
        void** slot;
    };
    // Gathered before anything is patched, because the number found sets the size of the block.
    std::vector<Found> found;
    for (const PeImportedDll& dll : image.pe().imports)
        for (const PeImportedFunction& function : dll.functions)
            found.push_back({dll.name, function.inWords(),
                             reinterpret_cast<void**>(static_cast<uintptr_t>(image.base() + function.slotRva))});
    // A module without imports has nothing to count, which is no error.
    if (found.empty()) return true;

    // Writable as well as executable, since the counts change beside the code that changes them.
    thunks_ = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, sizeof(Thunk) * found.size(), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!thunks_) {
        *error = "no memory for the import counters";
        return false;
    }
    auto* thunks = reinterpret_cast<Thunk*>(thunks_);
    for (size_t i = 0; i < found.size(); ++i) {
        Thunk& thunk = thunks[i];
        thunk.count = 0;
        // The loader's address is the target unless a substitute has the same function name. The
        // DLL's name is not compared.
        thunk.target = *found[i].slot;
        for (const Substitute& substitute : substitutes)
            if (found[i].function == substitute.function) thunk.target = substitute.replacement;
        const uint32_t countAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&thunk.count));
        const uint32_t targetAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&thunk.target));
        const uint8_t code[12] = {0xFF, 0x05, 0, 0, 0, 0, 0xFF, 0x25, 0, 0, 0, 0};
        std::memcpy(thunk.code, code, sizeof code);
        // The count's address fills bytes 2 to 5 and the target's bytes 8 to 11, after the two
        // opcodes.
        std::memcpy(thunk.code + 2, &countAddress, 4);
        std::memcpy(thunk.code + 8, &targetAddress, 4);

        DWORD old;
        // The import table may lie in read-only pages, so the slot is opened for the write and its
        // old protection put back after.
        VirtualProtect(found[i].slot, sizeof(void*), PAGE_READWRITE, &old);
        // Saved before the slot is overwritten; detach has no other source for it.
        bound_.push_back(*found[i].slot);
        *found[i].slot = thunk.code;
        VirtualProtect(found[i].slot, sizeof(void*), old, &old);
        slots_.push_back(found[i].slot);
        imports_.push_back({found[i].dll, found[i].function, isAllocator(found[i].function), &thunk.count});
    }
    FlushInstructionCache(GetCurrentProcess(), thunks_, sizeof(Thunk) * found.size());
    return true;
}

// The slots are restored before the thunks are freed, or a call in between would jump into
// released memory. With nothing attached it does nothing, so it can be called twice.
void ImportCounters::detach() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        DWORD old;
        VirtualProtect(slots_[i], sizeof(void*), PAGE_READWRITE, &old);
        *slots_[i] = bound_[i];
        VirtualProtect(slots_[i], sizeof(void*), old, &old);
    }
    if (thunks_) VirtualFree(thunks_, 0, MEM_RELEASE);
    thunks_ = nullptr;
    slots_.clear();
    bound_.clear();
    imports_.clear();
}

// Clears the counts only; the patches stay in place.
void ImportCounters::reset() {
    for (CountedImport& import : imports_) *import.count = 0;
}

uint32_t ImportCounters::allocatorCalls() const {
    uint32_t calls = 0;
    for (const CountedImport& import : imports_)
        if (import.allocates) calls += *import.count;
    return calls;
}

// Imports with a count of 0 are left out, and "none" stands for an empty list.
std::string ImportCounters::describeCalls() const {
    std::string text;
    for (const CountedImport& import : imports_)
        if (*import.count) text += (text.empty() ? "" : ", ") + import.function + " " + std::to_string(*import.count);
    return text.empty() ? "none" : text;
}

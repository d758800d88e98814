// Counts every call a loaded module makes through its import address table,
// by pointing each entry at a four-instruction thunk that adds one to that
// import's count and jumps on to the function the loader bound. Registers and
// stack are untouched, so it serves every calling convention, wsprintfA's too.
//
// The same table can hand the module a stand-in for an import (the checker's
// DirectSoundCreate), which is then counted like any other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stand_in/module_image.h"

struct CountedImport {
    std::string dll;
    std::string function;  // or "#ordinal"
    bool allocates;        // a heap, global, local or virtual memory allocator, or a C runtime one
    uint32_t* count;
};

class ImportCounters {
public:
    ImportCounters() = default;
    ~ImportCounters();
    ImportCounters(const ImportCounters&) = delete;
    ImportCounters& operator=(const ImportCounters&) = delete;

    struct Substitute {
        const char* function;
        void* replacement;
    };
    // Patches every import of the loaded module; false with the reason when the table cannot be reached.
    bool attach(const ModuleImage& image, const std::vector<Substitute>& substitutes, std::string* error);
    // Puts the loader's addresses back, so the module can be unloaded cleanly.
    void detach();

    const std::vector<CountedImport>& imports() const { return imports_; }
    void reset();
    uint32_t allocatorCalls() const;
    // "wsprintfA 4, GetActiveWindow 1", the imports called since the last reset.
    std::string describeCalls() const;

private:
    uint8_t* thunks_ = nullptr;
    std::vector<CountedImport> imports_;
    std::vector<void**> slots_;
    std::vector<void*> bound_;  // what the loader had put in each slot
};

// Whether a function of this name allocates memory.
bool isAllocator(const std::string& function);

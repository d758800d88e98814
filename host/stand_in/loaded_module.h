// A module Windows has loaded, as the host's tools see it: its image read in
// place, and its file's name in UTF-8 (so a path outside the code page reads
// right in every message).
#pragma once

#include <windows.h>

#include <cstddef>

#include "module_image.h"

// Records the host made in its own memory (the bench's copy of a gauge's
// tree), read where Windows says they are readable.
class ProcessMemory : public RecordMemory {
public:
    const uint8_t* at(uint32_t address, uint32_t count) const override;

    // Whether `address` lies in the last readable region outside every module
    // that `remember` was asked about: the bench's gauge calls a variable
    // service for every pass, and asking Windows each time costs more than
    // the callback it measures. Forgotten whenever a new tree is installed.
    bool holds(uint32_t address) const { return address >= knownBase_ && address < knownEnd_; }
    // Asks Windows for the region holding `address`; true when it is readable.
    bool remember(uint32_t address);
    void forget() { knownBase_ = knownEnd_ = 0; }

private:
    uint32_t knownBase_ = 0;
    uint32_t knownEnd_ = 0;
};

// The image of a loaded module, named by its file; an empty image for null.
ModuleImage imageOfLoadedModule(HMODULE module);

// The file name (no folder) of the module holding `address`, in UTF-8, into
// `text`; its base in *base. False when no module holds it. No heap: it
// serves while the process is crashing.
bool moduleNameAt(const void* address, char* text, size_t room, uintptr_t* base);
// The same for a module handle.
bool moduleFileName(HMODULE module, char* text, size_t room);

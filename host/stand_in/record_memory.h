// Memory that records are read from, by the addresses the records hold: a
// module's image (ModuleImage), or records the host made itself. Every read
// is of bytes the memory holds, so a pointer into nowhere reads as nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class RecordMemory {
public:
    virtual ~RecordMemory() = default;
    // The `count` bytes at `address`, all of them readable; null otherwise.
    virtual const uint8_t* at(uint32_t address, uint32_t count) const = 0;

    bool readWord(uint32_t address, uint32_t* value) const;
    // A zero-terminated string of at most `limit` characters.
    bool readString(uint32_t address, size_t limit, std::string* text) const;
};

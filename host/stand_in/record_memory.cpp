/*
 * Builds little-endian words and zero-terminated strings from the bytes that at() hands out, so
 * the derived memory alone decides what is readable.
 */
#include "record_memory.h"

bool RecordMemory::readWord(uint32_t address, uint32_t* value) const {
    const uint8_t* bytes = at(address, 4);
    if (!bytes) return false;
    *value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

bool RecordMemory::readString(uint32_t address, size_t limit, std::string* text) const {
    text->clear();
    // The extra pass is for the terminator: with a limit of 3, "abc" takes four reads.
    for (size_t i = 0; i <= limit; ++i) {
        const uint8_t* byte = at(address + static_cast<uint32_t>(i), 1);
        if (!byte) return false;
        if (!*byte) return true;
        *text += static_cast<char>(*byte);
    }
    return false;
}

// Panel records laid out in memory as a module's image holds them, for the
// record walk to follow: a bump allocator over bytes at a base address, and
// writers of each record by the offsets of stand_in/record_layout.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stand_in/record_layout.h"
#include "stand_in/record_memory.h"

class RecordBuilder : public RecordMemory {
public:
    static constexpr uint32_t defaultBase = 0x10000000;
    explicit RecordBuilder(uint32_t size = 0x10000, uint32_t base = defaultBase);

    // What a module image holds: the bytes wholly inside [base, base + size).
    const uint8_t* at(uint32_t address, uint32_t count) const override;

    uint32_t base() const { return base_; }
    uint32_t end() const { return base_ + static_cast<uint32_t>(bytes_.size()); }
    // An address no record lies at: past the end of the image.
    uint32_t outside() const { return end() + 0x1000; }

    // `bytes` of zeros at the next free address (word-aligned).
    uint32_t reserve(uint32_t bytes);
    void setWord(uint32_t address, uint32_t value);
    void setBytes(uint32_t address, const std::string& bytes);

    // A zero-terminated string.
    uint32_t string(const std::string& text);
    // Addresses and a null to end them (`ended` false leaves the null out).
    uint32_t list(const std::vector<uint32_t>& entries, bool ended = true);
    // Linkage with its gauge list (ended by a null).
    uint32_t linkage(const std::vector<uint32_t>& descriptors);
    // A gauge descriptor: its name (an address, 0 for none) and element list.
    uint32_t descriptor(uint32_t name, uint32_t elements);
    // An element of `kind` (a text or bitmap record is sized as such), under `descriptor`.
    uint32_t element(uint32_t kind, uint32_t children = 0, uint32_t descriptor = 0);
    uint32_t text(uint32_t children = 0) { return element(recordLayout::kindText, children); }
    uint32_t bitmap(uint32_t children = 0) { return element(recordLayout::kindBitmap, children); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t base_;
    uint32_t next_;
};

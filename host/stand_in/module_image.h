// A module's image at the addresses its records hold: where it lies, which
// of its sections may be read, written or run, and the bytes at an address.
// For a module Windows has loaded the addresses are the live ones; for a file
// they are those of its preferred base, where the file's own records point.
// Records are only ever followed where they point into the image, so a
// damaged module is reported, not followed off into the process.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "pe_image.h"
#include "record_memory.h"

class ModuleImage : public RecordMemory {
public:
    ModuleImage() = default;
    // The image `pe` describes, lying at `base`, named `name` in words ("Quillet.gau").
    ModuleImage(const PeImage& pe, uint32_t base, std::string name) : pe_(pe), base_(base), name_(std::move(name)) {}

    const PeImage& pe() const { return pe_; }
    uint32_t base() const { return base_; }
    uint32_t size() const { return pe_.sizeOfImage; }
    const std::string& name() const { return name_; }
    bool loaded() const { return pe_.mapped(); }

    bool contains(uint32_t address, uint32_t bytes) const;
    bool executable(uint32_t address) const;
    bool writable(uint32_t address, uint32_t bytes) const;
    // "Quillet.gau+0x2040", or "0x00001234 (outside Quillet.gau)": an address for findings.
    std::string where(uint32_t address) const;

    // The bytes of `count` at an address, held wholly by the image; null otherwise.
    const uint8_t* at(uint32_t address, uint32_t count) const override;

#if UINTPTR_MAX == 0xFFFFFFFF
    // The same for the live addresses of a loaded module.
    bool contains(const void* address, size_t bytes) const { return contains(word(address), static_cast<uint32_t>(bytes)); }
    bool executable(const void* address) const { return executable(word(address)); }
    bool writable(const void* address, size_t bytes) const { return writable(word(address), static_cast<uint32_t>(bytes)); }
    std::string where(const void* address) const { return where(word(address)); }
    static uint32_t word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }
#endif

private:
    const PeSection* sectionAt(uint32_t address) const;

    PeImage pe_;
    uint32_t base_ = 0;
    std::string name_;
};

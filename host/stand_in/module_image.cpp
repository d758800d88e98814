/*
 * Answers where an address lies in a module's image by turning it into an offset from the base;
 * the section questions share sectionAt, and the byte lookup passes contains before it asks the PE
 * image.
 */
#include "module_image.h"

#include <cstdio>

bool ModuleImage::contains(uint32_t address, uint32_t bytes) const {
    // Subtracting instead of adding keeps a huge count from wrapping round; zero bytes at the very
    // end still count as inside.
    return address >= base_ && address - base_ <= size() && bytes <= size() - (address - base_);
}

const PeSection* ModuleImage::sectionAt(uint32_t address) const {
    if (address < base_ || address - base_ >= size()) return nullptr;
    return pe_.sectionOf(address - base_);
}

bool ModuleImage::executable(uint32_t address) const {
    const PeSection* section = sectionAt(address);
    return section && section->executable();
}

bool ModuleImage::writable(uint32_t address, uint32_t bytes) const {
    const PeSection* first = sectionAt(address);
    // Both ends must share one section; zero bytes are tested as one.
    const PeSection* last = sectionAt(address + (bytes ? bytes - 1 : 0));
    return first && first == last && first->writable();
}

std::string ModuleImage::where(uint32_t address) const {
    char text[64];
    if (contains(address, 0))
        std::snprintf(text, sizeof text, "+0x%X", static_cast<unsigned>(address - base_));
    else
        std::snprintf(text, sizeof text, "0x%08X (outside ", static_cast<unsigned>(address));
    return contains(address, 0) ? name_ + text : text + name_ + ")";
}

const uint8_t* ModuleImage::at(uint32_t address, uint32_t count) const {
    if (!contains(address, count)) return nullptr;
    return pe_.at(address - base_, count);
}


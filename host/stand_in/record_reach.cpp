/*
 * Checks that the records a loaded gauge module points to lie inside its own image.
 * recordsOutsideImage takes the image's range from the mapped headers, then walks Linkage, the
 * descriptors with their names, and the element trees through checkElements. Each record, list
 * slot and character is tested against that range before it is read. The first that fails ends the
 * walk with a sentence about it; an empty string means none did.
 */
#include "record_reach.h"

#include <cstdint>

#include "common/text_format.h"

namespace {

// Deep or wide element trees are not panels; they are corrupted lists.
constexpr int deepestTree = 16;
// Counted over all gauges of the module together, not for each one.
constexpr int mostElements = 4096;

struct Image {
    uintptr_t base;
    uintptr_t size;

    bool holds(const void* address, size_t bytes) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        // Subtraction keeps an address near the top of memory from wrapping. With base 0x1000 and
        // size 0x100, 4 bytes at 0x10FC pass and at 0x10FD fail.
        return at >= base && at - base <= size && bytes <= size - (at - base);
    }
    // A list of pointers ended by null, all of it inside.
    bool holdsList(const void* const* list) const {
        for (;; ++list) {
            // Each slot is tested before it is read, so a list without a null stops at the image's
            // end.
            if (!holds(list, sizeof *list)) return false;
            if (!*list) return true;
        }
    }
    bool holdsString(const char* text) const {
        for (;; ++text) {
            if (!holds(text, 1)) return false;
            if (!*text) return true;
        }
    }
};

std::string outside(const std::string& what, const void* address) {
    return what + " at " + hexAddress(address) + ", outside the module";
}

std::string checkElements(const Image& image, ElementCommon* const* list, const std::string& owner, int depth,
                          int* count) {
    if (!image.holdsList(reinterpret_cast<const void* const*>(list)))
        return outside("the element list of " + owner + ", or its end,", list);
    // Stops a child list that leads back to an ancestor, which would otherwise recurse without
    // end. A gauge's own elements are at depth 1.
    if (depth > deepestTree) return owner + " lies more than " + std::to_string(deepestTree) + " elements deep";
    for (int i = 0; list[i]; ++i) {
        const ElementCommon* element = list[i];
        const std::string name = "element " + std::to_string(i + 1) + " of " + owner;
        // Depth alone does not bound the work: 16 levels of two elements that share the next list
        // would take 2 + 4 + ... + 65536 = 131070 visits.
        if (++*count > mostElements) return "more than " + std::to_string(mostElements) + " elements";
        if (!image.holds(element, sizeof(ElementCommon))) return outside(name, element);
        // The kind decides the full size, and it can be read because the common part was tested
        // first. An element of another kind is held to the common part.
        const size_t size = element->kind == elementKindText     ? sizeof(TextElement)
                            : element->kind == elementKindBitmap ? sizeof(BitmapElement)
                                                                 : sizeof(ElementCommon);
        if (!image.holds(element, size)) return outside(name, element);
        if (element->children) {
            const std::string problem = checkElements(image, element->children, name, depth + 1, count);
            if (!problem.empty()) return problem;
        }
    }
    return std::string();
}

}  // namespace

std::string recordsOutsideImage(const LoadedGaugeModule& loaded) {
    // A module's handle is the address of its mapped headers, and SizeOfImage is its extent in
    // memory, not in the file.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(loaded.module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const char*>(loaded.module) + dos->e_lfanew);
    const Image image{loadedBase(loaded), nt->OptionalHeader.SizeOfImage};
    if (!image.holds(loaded.linkage, sizeof(ModuleLinkage))) return outside("Linkage", loaded.linkage);
    const auto* descriptors = reinterpret_cast<const void* const*>(loaded.linkage->descriptors);
    if (!image.holdsList(descriptors)) return "Linkage's list of gauge descriptors runs past the end of the module";
    int count = 0;
    for (int i = 0; descriptors[i]; ++i) {
        const auto* descriptor = static_cast<const GaugeDescriptor*>(descriptors[i]);
        const std::string name = "gauge descriptor " + std::to_string(i + 1);
        if (!image.holds(descriptor, sizeof(GaugeDescriptor))) return outside("Linkage names " + name, descriptor);
        // A null name is accepted, as findGauge passes over it.
        if (descriptor->name && !image.holdsString(descriptor->name))
            return outside("the name of " + name + ", or its end,", descriptor->name);
        if (descriptor->elements) {
            const std::string problem = checkElements(image, descriptor->elements, name, 1, &count);
            if (!problem.empty()) return problem;
        }
    }
    return std::string();
}

/*
 * Answers whether addresses lie inside a loaded module and walks the gauge structures found there.
 * ModuleImage takes its base, size and section bounds from the mapped headers once, at
 * construction. The walks below ask contains before they read through a pointer, so a stray
 * address in a gauge's data ends or shortens a walk instead of crashing it. gaugeElements quietly
 * stops at its limits, while gaugeListsEnd applies the same limits to tell whether the lists are
 * properly ended.
 */
#include "module_image.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "common/wide_text.h"

ModuleImage::ModuleImage(HMODULE module) : base_(reinterpret_cast<uintptr_t>(module)) {
    auto* bytes = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes + dos->e_lfanew);
    size_ = nt->OptionalHeader.SizeOfImage;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        // Section bounds are kept as offsets from the base, with end exclusive. A zero VirtualSize
        // falls back to the size of the raw data.
        const uint32_t span = section->Misc.VirtualSize ? section->Misc.VirtualSize : section->SizeOfRawData;
        sections_.push_back({section->VirtualAddress, section->VirtualAddress + span, section->Characteristics});
    }
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    name_ = utf8FromWide(name);
}

bool ModuleImage::contains(const void* address, size_t bytes) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // Compares by subtraction, so a large byte count cannot wrap around. In an image of 0x5000
    // bytes, offset 0x4FFC passes with 4 bytes and fails with 8. With 0 bytes, the address just
    // past the end passes as well.
    return at >= base_ && at - base_ <= size_ && bytes <= size_ - (at - base_);
}

const ModuleImage::Section* ModuleImage::sectionAt(uintptr_t address) const {
    if (address < base_ || address - base_ >= size_) return nullptr;
    const uint32_t rva = static_cast<uint32_t>(address - base_);
    for (const Section& section : sections_)
        if (rva >= section.start && rva < section.end) return &section;
    // Inside the image but in no section, such as the headers; executable and writable both answer
    // false for it.
    return nullptr;
}

bool ModuleImage::executable(const void* address) const {
    const Section* section = sectionAt(reinterpret_cast<uintptr_t>(address));
    return section && (section->characteristics & IMAGE_SCN_MEM_EXECUTE);
}

bool ModuleImage::writable(const void* address, size_t bytes) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const Section* first = sectionAt(at);
    const Section* last = sectionAt(at + (bytes ? bytes - 1 : 0));
    // Both ends must fall in the same section, so a range that crosses from one writable section
    // into another is refused.
    return first && first == last && (first->characteristics & IMAGE_SCN_MEM_WRITE);
}

std::string ModuleImage::where(const void* address) const {
    char text[300];
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (contains(address, 0))
        std::snprintf(text, sizeof text, "%s+0x%X", name_.c_str(), static_cast<unsigned>(at - base_));
    else
        std::snprintf(text, sizeof text, "0x%08X (outside %s)", static_cast<unsigned>(at), name_.c_str());
    return text;
}

bool ModuleImage::holdsString(const char* text, size_t limit) const {
    // Up to limit characters plus the null: with a limit of 3, "abc" passes and "abcd" does not.
    // Each byte is checked before it is read.
    for (size_t i = 0; i <= limit; ++i) {
        if (!contains(text + i, 1)) return false;
        if (!text[i]) return true;
    }
    return false;
}

namespace {

constexpr int listLimit = 64;

void visit(const ModuleImage& image, ElementCommon* element, int depth, std::set<ElementCommon*>* seen,
           std::vector<ElementCommon*>* order) {
    // Inserting into seen stops loops and lists a shared element once, where it is first met.
    // Depths 0 to 8 are followed, and a parent comes before its children.
    if (depth > 8 || !image.contains(element, sizeof(ElementCommon)) || !seen->insert(element).second) return;
    order->push_back(element);
    if (!element->children) return;
    for (int i = 0; i < listLimit && image.contains(element->children + i, sizeof(void*)) && element->children[i]; ++i)
        visit(image, element->children[i], depth + 1, seen, order);
}

}  // namespace

std::vector<ElementCommon*> gaugeElements(const ModuleImage& image, GaugeDescriptor* gauge) {
    std::vector<ElementCommon*> order;
    std::set<ElementCommon*> seen;
    if (!image.contains(gauge, sizeof *gauge) || !gauge->elements) return order;
    for (int i = 0; i < listLimit && image.contains(gauge->elements + i, sizeof(void*)) && gauge->elements[i]; ++i)
        visit(image, gauge->elements[i], 0, &seen, &order);
    return order;
}

std::vector<GaugeDescriptor*> linkageGauges(const ModuleImage& image, ModuleLinkage* linkage) {
    std::vector<GaugeDescriptor*> gauges;
    if (!image.contains(linkage, sizeof *linkage)) return gauges;
    // A descriptor outside the image is skipped, but the walk goes on to the next one; only a
    // null, an unreadable slot or the limit of 16 ends it.
    for (int i = 0; i < 16 && image.contains(linkage->descriptors + i, sizeof(void*)) && linkage->descriptors[i]; ++i)
        if (image.contains(linkage->descriptors[i], sizeof(GaugeDescriptor))) gauges.push_back(linkage->descriptors[i]);
    return gauges;
}

namespace {

bool listEnds(const ModuleImage& image, ElementCommon* const* list) {
    // Runs one step past listLimit, so 64 elements followed by a null still count as ended,
    // matching the 64 that gaugeElements will take.
    for (int i = 0; i <= listLimit; ++i) {
        if (!image.contains(list + i, sizeof(void*))) return false;
        if (!list[i]) return true;
    }
    return false;
}

bool childrenEnd(const ModuleImage& image, ElementCommon* element, int depth, std::set<ElementCommon*>* seen) {
    // True here means nothing to object to: an element outside the image, already seen or too deep
    // is passed over, just as visit passes over it.
    if (depth > 8 || !image.contains(element, sizeof(ElementCommon)) || !seen->insert(element).second) return true;
    if (!element->children) return true;
    if (!listEnds(image, element->children)) return false;
    // Needs no limit of its own, because listEnds has just found the null within reach.
    for (int i = 0; element->children[i]; ++i)
        if (!childrenEnd(image, element->children[i], depth + 1, seen)) return false;
    return true;
}

}  // namespace

bool gaugeListsEnd(const ModuleImage& image, GaugeDescriptor* gauge) {
    if (!image.contains(gauge, sizeof *gauge) || !gauge->elements) return true;
    if (!listEnds(image, gauge->elements)) return false;
    std::set<ElementCommon*> seen;
    for (int i = 0; gauge->elements[i]; ++i)
        if (!childrenEnd(image, gauge->elements[i], 0, &seen)) return false;
    return true;
}

std::string unendedListsCause(const std::string& gauge) {
    return "an element or children list of " + gauge + " does not end with a null address";
}

// A loaded module's image as the checks see it: where it lies and which of
// its sections may be read, written or run. Records are only followed where
// they point into the image, so a damaged module is reported, not followed
// off into the process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/panel_records.h"

class ModuleImage {
public:
    ModuleImage() = default;
    explicit ModuleImage(HMODULE module);

    uintptr_t base() const { return base_; }
    uint32_t size() const { return size_; }
    bool contains(const void* address, size_t bytes) const;
    bool executable(const void* address) const;
    bool writable(const void* address, size_t bytes) const;
    // "Quillet.gau+0x2040", for findings.
    std::string where(const void* address) const;
    // A zero-terminated string of at most `limit` characters wholly inside the image.
    bool holdsString(const char* text, size_t limit) const;

private:
    struct Section {
        uint32_t start, end, characteristics;
    };
    const Section* sectionAt(uintptr_t address) const;

    uintptr_t base_ = 0;
    uint32_t size_ = 0;
    std::string name_;
    std::vector<Section> sections_;
};

// The elements of a gauge in tree order (each top-level element, then its
// children), following only pointers into the image and each element once.
std::vector<ElementCommon*> gaugeElements(const ModuleImage& image, GaugeDescriptor* gauge);
// The gauges of the module's Linkage, as far as its list lies in the image.
std::vector<GaugeDescriptor*> linkageGauges(const ModuleImage& image, ModuleLinkage* linkage);
// Whether the gauge's element list and every children list under it end with
// a null address inside the image (within the 64 entries a gauge may have).
bool gaugeListsEnd(const ModuleImage& image, GaugeDescriptor* gauge);
// The fault of a gauge whose lists do not all end, as every check names it;
// `gauge` as the findings name it ("gauge Tavrin").
std::string unendedListsCause(const std::string& gauge);

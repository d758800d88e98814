/*
 * Loads a gauge module on its own handle, walks its tables and copies each record's bytes beside a
 * mask of the bits that may change. The walk starts from the exports Linkage and ImportTable and
 * descends through descriptors, elements and their children. The mouse regions and variables are
 * found by offsets that serviceRecordPlaces measured in an earlier load. Lists are stored with
 * their end entry, so an overwritten terminator shows as well. changes() later compares the live
 * memory with the copies, which works because the handle is held until the destructor.
 */
#include "record_snapshot.h"

#include <cstdio>
#include <cstring>

#include "common/wide_text.h"

namespace {

// An offset outlives the load it was measured in, whereas the next load may use another base:
// 0x10003040 in a module at 0x10000000 gives 0x3040.
uintptr_t offsetInModule(const LoadedGaugeModule& module, const void* at) {
    return reinterpret_cast<uintptr_t>(at) - loadedBase(module);
}

// Sets all eight bits of each byte, so any new value is accepted. The caller keeps offset + bytes
// within the record, as nothing here checks it.
void mayChangeBytes(std::vector<uint8_t>& mayChange, size_t offset, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) mayChange[offset + i] = 0xFF;
}

// Spreads the mask over four bytes in little-endian order, so 0x00000100 frees only the lowest bit
// of the second byte. It replaces whatever mask those bytes had.
void mayChangeBits(std::vector<uint8_t>& mayChange, size_t offset, uint32_t bits) {
    for (size_t i = 0; i < 4; ++i) mayChange[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

ServiceRecordPlaces serviceRecordPlaces(const LoadedGaugeModule& module, const StandInHost& host) {
    ServiceRecordPlaces places;
    places.mouseRegions = offsetInModule(module, host.installedMouseRegions());
    for (const HostVariable* variable : host.moduleVariables())
        places.variables.push_back(offsetInModule(module, variable));
    return places;
}

RecordSnapshot::~RecordSnapshot() {
    if (module_) FreeLibrary(module_);
}

// The reference points into a vector that may move its contents, so it is good only until the next
// add. Callers set their masks before adding another record; the mask starts at zero, which
// permits no change.
RecordSnapshot::Record& RecordSnapshot::add(std::string what, const void* at, size_t bytes) {
    const auto* start = static_cast<const uint8_t*>(at);
    records_.push_back(Record{std::move(what), start, std::vector<uint8_t>(start, start + bytes),
                              std::vector<uint8_t>(bytes, 0)});
    bytes_ += bytes;
    return records_.back();
}

bool RecordSnapshot::seen(const void* at) const {
    for (const Record& record : records_)
        if (record.at == at) return true;
    return false;
}

RecordSnapshot::RecordSnapshot(const std::string& path, const ServiceRecordPlaces& places, TextElementChanges allowed)
    : module_(LoadLibraryW(wideFromUtf8(path).c_str())) {
    // On a failed load, or a missing export below, the snapshot stays empty: bytes() is 0 and
    // changes() finds nothing.
    if (!module_) return;
    const auto* base = reinterpret_cast<const uint8_t*>(module_);
    const auto* linkage = reinterpret_cast<const ModuleLinkage*>(GetProcAddress(module_, "Linkage"));
    const auto* table = reinterpret_cast<const ImportEntry*>(GetProcAddress(module_, "ImportTable"));
    if (!linkage || !table) return;
    add("Linkage", linkage, sizeof *linkage);

    // Counts the end entry too: with one import followed by a zero moduleId, entries ends at 2.
    size_t entries = 1;
    while (table[entries - 1].moduleId != 0) ++entries;
    Record& imports = add("ImportTable", table, entries * sizeof *table);
    for (size_t i = 0; i < entries; ++i)
        if (table[i].moduleId == hostServicesModuleId)
            mayChangeBytes(imports.mayChange, i * sizeof *table + offsetof(ImportEntry, address), 4);

    // One counter serves all descriptors and nested children, so each text element gets its own
    // number in the report.
    int texts = 0;
    for (const GaugeDescriptor* const* gauge = linkage->descriptors; *gauge; ++gauge) {
        const std::string name = (*gauge)->name;
        add("descriptor " + name, *gauge, sizeof **gauge);
        add("the name of descriptor " + name, (*gauge)->name, name.size() + 1);
        size_t count = 1;
        while ((*gauge)->elements[count - 1]) ++count;
        add("the element list of descriptor " + name, (*gauge)->elements, count * sizeof(void*));
        for (ElementCommon* const* element = (*gauge)->elements; *element; ++element)
            addElement(*element, allowed, &texts);
    }

    size_t regions = 1;
    const auto* region = reinterpret_cast<const MouseRegion*>(base + places.mouseRegions);
    while (region[regions - 1].kind != mouseRegionEnd) ++regions;
    add("the mouse region list", region, regions * sizeof *region);

    for (size_t i = 0; i < places.variables.size(); ++i) {
        const auto* variable = reinterpret_cast<const HostVariable*>(base + places.variables[i]);
        Record& record = add("module variable " + std::to_string(variable->id), variable, sizeof *variable);
        // Only the value is left out; a change to the id or another field of the variable is still
        // reported.
        mayChangeBytes(record.mayChange, offsetof(HostVariable, value), sizeof variable->value);
    }
}

// Adds one element, then its failure list and its children by recursion. Any kind other than
// bitmap is read as a TextElement, and the children must form no cycle or the walk would not end.
void RecordSnapshot::addElement(const ElementCommon* element, TextElementChanges allowed, int* texts) {
    if (element->kind == elementKindBitmap) {
        Record& record = add("bitmap element", element, sizeof(BitmapElement));
        mayChangeBytes(record.mayChange, offsetof(BitmapElement, imageRef), 4);
    } else {
        Record& record = add("text element " + std::to_string(++*texts), element, sizeof(TextElement));
        mayChangeBytes(record.mayChange, offsetof(TextElement, textBuffer), 4);
        // Each of the three sources holds a whole HostVariable, so the value of source 2 lies two
        // of those records beyond the first.
        for (int source = 0; source < 3; ++source) {
            const size_t sourceAt = offsetof(TextElement, sources) + source * sizeof(HostVariable);
            mayChangeBytes(record.mayChange, sourceAt + offsetof(HostVariable, value), sizeof(double));
        }
        if (allowed == TextElementChanges::foregroundColourAndHiddenBit) {
            mayChangeBytes(record.mayChange, offsetof(TextElement, foregroundColour), 4);
            mayChangeBits(record.mayChange, offsetof(ElementCommon, flags), elementHiddenBit);
        }
    }
    // A failure list already recorded through another element is skipped, so a change in it is
    // reported once.
    if (element->failures && !seen(element->failures)) {
        size_t count = 1;
        while (element->failures[count - 1].failureKey || element->failures[count - 1].action ||
               element->failures[count - 1].reserved)
            ++count;
        add("the failure list", element->failures, count * sizeof(FailureBinding));
    }
    if (element->children) {
        size_t count = 1;
        while (element->children[count - 1]) ++count;
        add("a children list", element->children, count * sizeof(void*));
        for (ElementCommon* const* child = element->children; *child; ++child) addElement(*child, allowed, texts);
    }
}

std::string RecordSnapshot::changes() const {
    std::string found;
    for (const Record& record : records_)
        for (size_t i = 0; i < record.before.size(); ++i) {
            const uint8_t now = record.at[i];
            // The exclusive or leaves the differing bits and the mask drops the permitted ones.
            // 0x10 becoming 0x11 is reported under mask 0x00 but passes under mask 0x01.
            if (!((now ^ record.before[i]) & ~record.mayChange[i])) continue;
            char line[160];
            std::snprintf(line, sizeof line, "%s (offset %u): 0x%02X became 0x%02X\n", record.what.c_str(),
                          static_cast<unsigned>(i), record.before[i], now);
            found += line;
        }
    return found;
}

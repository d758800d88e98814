// The bytes of every record of a loaded gauge module, taken once and compared
// with the same records later: what changed that neither the host wrote nor
// the module may change.
//
// The host reaches most records from Linkage; the mouse region list and the
// module variables it learns only from the services (installMouseRegions,
// initialiseVariable), so a test finds where they lie in one load and takes
// the snapshot in the next.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stand_in/gauge_module_file.h"
#include "stand_in/stand_in_host.h"

// Where the records the services hand over lie, as offsets from the module's base.
struct ServiceRecordPlaces {
    uintptr_t mouseRegions = 0;
    std::vector<uintptr_t> variables;
};

// From a module the host has installed and initialised.
ServiceRecordPlaces serviceRecordPlaces(const LoadedGaugeModule& module, const StandInHost& host);

// What a text callback may change in its own element, beyond what the host writes.
enum class TextElementChanges { none, foregroundColourAndHiddenBit };

// The records of the module at `path` in their load state: the snapshot loads
// it as Windows alone would, so only its entry routine has run, and holds it
// for as long as it lives, so the records can still be read after a host has
// loaded, driven and unloaded the same module (moduleDeinit included).
class RecordSnapshot {
public:
    // The bytes the host writes (the ImportTable address, imageRef, text
    // buffer addresses, variable values) are left out.
    RecordSnapshot(const std::string& path, const ServiceRecordPlaces& places, TextElementChanges allowed);
    ~RecordSnapshot();
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;

    HMODULE module() const { return module_; }
    size_t bytes() const { return bytes_; }
    // Every byte that differs now, one a line: "text element 1 (offset 216): 0x51 became 0x00".
    std::string changes() const;

private:
    struct Record {
        std::string what;
        const uint8_t* at;
        std::vector<uint8_t> before;
        std::vector<uint8_t> mayChange;  // per byte, the bits that may differ
    };
    Record& add(std::string what, const void* at, size_t bytes);
    void addElement(const ElementCommon* element, TextElementChanges allowed, int* texts);
    bool seen(const void* at) const;

    HMODULE module_ = nullptr;
    std::vector<Record> records_;
    size_t bytes_ = 0;
};

// The one reading of what a module's records are: from Linkage to each gauge
// descriptor, its name and routines, and its element tree in tree order (each
// element, then its children, the order in which the host runs the text
// callbacks), and the lists the routines hand over (mouse regions) and the
// records beside them (failure lists, ImportTable). Every tool takes the
// records from here: the stand-in host, the painter, preview, run, live, the
// checks and the bench.
//
// The walk is bounded: it reads only bytes the image holds, stops at the
// limits below, and names what lies outside the image, does not end, loops or
// runs too deep as a problem in words, where a host following the same
// pointers would have crashed or read on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_image.h"
#include "record_memory.h"

namespace walkLimits {
constexpr int gauges = 16;         // gauge descriptors in Linkage
constexpr int depth = 8;           // levels of elements below the element list
constexpr int listEntries = 64;    // entries of one element or children list
constexpr int elements = 1024;     // elements of one module
constexpr size_t nameLength = 64;  // characters of a gauge's name
constexpr int failureRecords = 64;
constexpr int regionRecords = 256;
constexpr int importEntries = 32;
}  // namespace walkLimits

// What the walk could not follow, in words ("Linkage names gauge descriptor 1
// at 0x00001234, outside the module"). `unended` marks a list without its end,
// which every check that meets the gauge names as one cause.
struct RecordProblem {
    enum class Kind { outside, unended, loop, tooDeep, tooMany, unknownKind };
    Kind kind;
    std::string words;
    std::string gauge;  // the gauge it lies in, "" for Linkage itself
    int depth = -1;     // of an element list (0) or children list (1 and on) it concerns; -1 for none
};

struct WalkedElement {
    uint32_t address = 0;
    int depth = 0;    // 0 for an entry of the gauge's element list
    int parent = -1;  // index in the gauge's elements, -1 for a top-level element
    int place = 0;    // among all the gauge's elements, from 1
    int number = 0;   // among elements of its kind (text or bitmap), from 1
    std::string name;  // "Tavrin 1", "Brenlow bitmap 1"
    uint32_t kind = 0;
    int32_t resource = 0, x = 0, y = 0;
    uint32_t descriptor = 0, children = 0, failures = 0, flags = 0;
    bool reservedZero = true;  // every reserved word of the record
    // A bitmap element:
    uint32_t imageRef = 0;
    // A text element:
    uint32_t sourceIds[3] = {0, 0, 0};
    uint32_t callback = 0, textBuffer = 0;
    int32_t width = 0, height = 0;
    uint32_t foreground = 0, background = 0, highlight = 0;
    uint8_t fontFace[32] = {};
    uint32_t fontWeight = 0, charset = 0, formatFlags = 0, maximumTextLength = 0;

    bool isText() const;
    bool isBitmap() const;
    // The face name up to its terminator; `terminated` false when none lies in its 32 bytes.
    std::string faceName(bool* terminated = nullptr) const;
};

struct WalkedGauge {
    uint32_t address = 0;
    int place = 0;            // in Linkage, from 1
    std::string name;         // as the descriptor gives it, or its place when it gives none
    bool nameReadable = false;
    uint32_t nameAddress = 0;
    uint32_t headerValue = 0, sizeValue = 0;
    uint32_t elementList = 0;
    uint32_t routines[7] = {};  // onQuery ... onKill
    bool reservedZero = true;
    std::vector<WalkedElement> elements;  // in tree order
    bool listsEnd = true;                 // every element and children list ends inside the image

    std::vector<const WalkedElement*> textElements() const;
    const WalkedElement* firstElement() const;  // the element list's first entry, which the routines hand over
};

struct ModuleRecords {
    uint32_t linkage = 0;
    bool linkageInside = false;
    uint32_t moduleKind = 0, moduleInit = 0, moduleDeinit = 0;
    bool reservedZero = true;
    int gaugesListed = 0;  // entries of Linkage's list before its end
    bool gaugeListEnds = false;
    std::vector<WalkedGauge> gauges;     // those that lie in the image
    std::vector<RecordProblem> problems;  // in the order met

    // The gauge of this name, or null; it lives as long as these records, so never of a temporary.
    const WalkedGauge* gauge(const std::string& name) const&;
    const WalkedGauge* gauge(const std::string& name) const&& = delete;
    // Words for everything the walk could not follow, joined; "" when it followed everything.
    std::string firstProblem() const { return problems.empty() ? std::string() : problems.front().words; }
};

// Walks everything reachable from the Linkage record at `linkage`.
ModuleRecords walkRecords(const RecordMemory& image, uint32_t linkage);
// The element tree under one first element, as the host's element services
// are handed it: that element and its children (its own siblings are not the
// host's to see). Problems as above; `gauge` names the elements.
std::vector<WalkedElement> walkElementTree(const RecordMemory& image, uint32_t first, const std::string& gauge,
                                           std::vector<RecordProblem>* problems);

// The name of the gauge an element names as its own (its descriptor's), as
// the walk names gauges; for a host that is handed an element and nothing else.
std::string gaugeNameAt(const RecordMemory& memory, uint32_t element);

// The cause every check names a gauge with lists that do not end by.
std::string unendedListsCause(const std::string& gauge);

struct WalkedRegion {
    uint32_t address = 0;
    int record = 0;  // from 1
    uint32_t kind = 0;
    int32_t x = 0, y = 0, width = 0, height = 0, cursor = 0;
    uint32_t eventMask = 0, handler = 0;
};

// A mouse region list as onInstall hands it over.
struct MouseRegionList {
    std::vector<WalkedRegion> records;  // up to the end record, which is not among them
    bool ended = false;                 // a kind 0 record ends it inside the image
    int leftOpen = 0;                   // regions open at the end
    std::vector<std::string> problems;  // records outside the image, of unknown kinds, closing what was never opened
};
MouseRegionList walkMouseRegions(const RecordMemory& image, uint32_t list, const std::string& gauge);

struct WalkedFailure {
    uint32_t key = 0, action = 0, reserved = 0;
};
struct FailureList {
    std::vector<WalkedFailure> records;  // before the all-zero end
    bool ended = false;
};
FailureList walkFailureList(const RecordMemory& image, uint32_t list);

struct WalkedImportEntry {
    uint32_t address = 0;  // of the entry
    uint32_t id = 0, value = 0;
};
struct ImportTableWalk {
    std::vector<WalkedImportEntry> entries;  // before the entry of id 0
    bool ended = false;
};
ImportTableWalk walkImportTable(const RecordMemory& image, uint32_t table);

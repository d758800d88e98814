// A module's layout as the PE format gives it: headers, sections, exports,
// imports with their functions and the address-table slot of each, base
// relocations and resources. Every part of the host that asks what a module
// is made of asks here, for a file (read from its bytes alone, bounded by
// them, so a damaged file gives problems in words, not crashes) or for a
// module Windows has mapped (read in place; see ModuleImage).
//
// The reading is plain C++ over the format's own records (pe_format.h), so
// it builds natively as well, for the fuzzers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe_format.h"
#include "record_memory.h"

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0, characteristics = 0;
    bool executable() const { return characteristics & pe::sectionExecute; }
    bool writable() const { return characteristics & pe::sectionWrite; }
    bool readable() const { return characteristics & pe::sectionRead; }
    // The bytes the section spans in memory.
    uint32_t span() const { return virtualSize ? virtualSize : rawSize; }
};

// How a module names a function it imports.
enum class ImportedBy {
    name,
    ordinal,  // its number in the DLL's export table
    unknown,  // a mapped module without a lookup table: the loader has bound the slot over its name
};

struct PeImportedFunction {
    ImportedBy by = ImportedBy::name;
    std::string name;      // when by name
    uint16_t ordinal = 0;  // when by ordinal
    uint32_t slotRva = 0;  // its entry in the import address table, which the loader fills

    // The name, or "#ordinal" ("#?" when unknown): for words only.
    std::string inWords() const;
};

struct PeImportedDll {
    std::string name;
    std::vector<PeImportedFunction> functions;
};

struct PeNamedExport {
    std::string name;
    uint32_t rva = 0;
};

struct PeRelocations {
    uint32_t blocks = 0;
    uint32_t addressFixups = 0;  // 32-bit HIGHLOW entries
    uint32_t padding = 0;        // ABSOLUTE entries, which only pad a block
    std::vector<std::string> problems;
    std::vector<uint32_t> fixupRvas;
    std::vector<uint32_t> fixupValues;  // the address stored at each fixup, as the image holds it (0 when unreadable)
};

// A resource by its type, its id (or name) and its language.
struct PeResource {
    uint32_t type = 0;          // an id, or 0 with typeName set
    std::string typeName;       // "WAV"
    uint32_t id = 0;            // an id, or 0 with name set
    std::string name;           // "GEAR_WARNING"
    uint32_t language = 0;
    uint32_t rva = 0, size = 0;  // of its data
};

// Addresses into it (RecordMemory's) are RVAs.
class PeImage : public RecordMemory {
public:
    // The file as it lies on disk. False with the reason in *error when it is
    // no 32-bit Windows module at all; what is damaged inside is in problems.
    bool readFile(const std::vector<uint8_t>& bytes, std::string* error);
    // A module as Windows mapped it, at `base`. Its headers were checked by the loader.
    bool readMapped(const uint8_t* base, std::string* error);

    bool mapped() const { return mapped_; }
    uint64_t fileSize = 0;  // of a file; 0 when mapped
    uint16_t machine = 0, characteristics = 0, optionalMagic = 0, dllCharacteristics = 0;
    uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfImage = 0, sizeOfHeaders = 0;
    uint32_t imageBase = 0, entryPoint = 0, directoryCount = 0;
    uint16_t subsystemMajor = 0, subsystemMinor = 0;
    uint32_t ntHeadersOffset = 0;
    pe::DataDirectory directories[pe::directoryCount] = {};
    std::vector<PeSection> sections;

    bool hasExportDirectory = false;
    std::string exportName;
    uint32_t exportFunctionCount = 0;
    std::vector<PeNamedExport> exports;

    std::vector<PeImportedDll> imports;
    PeRelocations relocations;
    std::vector<PeResource> resources;

    uint64_t endOfSections = 0;         // of a file: the offset after the last section's raw data
    std::vector<std::string> problems;  // what could not be read, in words

    const PeSection* sectionOf(uint32_t rva) const;
    // The raw bytes of the section that holds the resource directory (0 without one).
    uint32_t resourceSectionBytes() const;
    // The RVA of an export, 0 when there is none of that name.
    uint32_t exportRva(const std::string& name) const;
    // A resource by numeric type and id, in any language; null when absent.
    const PeResource* findResource(uint32_t type, uint32_t id) const;

    // `count` bytes at `rva`, wholly inside what the image holds there (a
    // section's raw data or the headers, for a file; the image, when mapped);
    // null otherwise. Zero bytes a section leaves to memory (its .bss) are
    // not held by a file.
    const uint8_t* at(uint32_t rva, uint32_t count) const override;

private:
    bool readHeaders(std::string* error);
    void readExports();
    void readImports();
    void readRelocations();
    void readResources();

    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    bool mapped_ = false;
};

// What a module must be before anything else about it matters: a DLL for a
// 32-bit x86 machine. The two halves are told apart, so each place can say
// which one a file fails.
struct ModuleKind {
    bool x86 = false;  // built for a 32-bit x86 machine
    bool dll = false;  // marked as a DLL, not a program
    bool x86Dll() const { return x86 && dll; }
};
ModuleKind moduleKindOf(const PeImage& image);

// DLL names compare without regard to case, as Windows' loader compares them.
bool sameDllName(const std::string& a, const std::string& b);

// Reads the file at `path` (a UTF-8 path) and its layout into *image, which
// keeps the bytes. False with the reason in *error.
struct PeFile {
    PeFile() = default;
    PeFile(const PeFile&) = delete;  // the image reads the bytes in place
    PeFile& operator=(const PeFile&) = delete;
    std::vector<uint8_t> bytes;
    PeImage image;
};
bool readPeFile(const std::string& path, PeFile* file, std::string* error);

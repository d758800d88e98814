// A module file's layout, read from the file alone: headers, sections,
// exports, imports with their functions, base relocations. The loader, the
// file checks, the bench and the tests all read modules through it. Every
// read is bounded by the file, so a damaged file gives problems, not crashes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0, virtualSize = 0, rawOffset = 0, rawSize = 0, characteristics = 0;
    bool executable() const { return characteristics & 0x20000000; }
    bool writable() const { return characteristics & 0x80000000; }
    bool readable() const { return characteristics & 0x40000000; }
};

struct PeImportedDll {
    std::string name;
    std::vector<std::string> functions;  // by name, or "#ordinal"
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
    std::vector<uint32_t> fixupValues;  // the address stored at each fixup, as the file holds it (0 when outside)
};

struct PeLayout {
    uint64_t fileSize = 0;
    uint16_t machine = 0, characteristics = 0, optionalMagic = 0, dllCharacteristics = 0;
    uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfImage = 0, sizeOfHeaders = 0;
    uint32_t imageBase = 0, entryPoint = 0, directoryCount = 0;
    uint16_t subsystemMajor = 0, subsystemMinor = 0;
    uint32_t peHeaderOffset = 0;
    struct Directory {
        uint32_t rva = 0, size = 0;
    } directories[16];
    std::vector<PeSection> sections;

    bool hasExportDirectory = false;
    std::string exportName;
    uint32_t exportFunctionCount = 0;
    std::vector<PeNamedExport> exports;

    std::vector<PeImportedDll> imports;
    PeRelocations relocations;

    uint64_t endOfSections = 0;  // the file offset after the last section's raw data
    std::vector<std::string> problems;  // what could not be read, in words

    const PeSection* sectionOf(uint32_t rva) const;
    // The raw bytes of the section that holds the resource directory (0 without one).
    uint32_t resourceSectionBytes() const;
};

// DLL names compare without regard to case, as Windows' loader compares them.
bool sameDllName(const std::string& a, const std::string& b);

bool readPeLayout(const std::string& path, PeLayout* layout, std::string* error);
bool parsePeLayout(const std::vector<uint8_t>& file, PeLayout* layout, std::string* error);

enum PeDirectory { peExports = 0, peImports = 1, peResources = 2, peBaseRelocations = 5, peTls = 9, peLoadConfig = 10 };

// Small PE32 module files made in memory, for the PE reader to read: headers,
// a section table and sections, and a sample module with exports, imports,
// base relocations and resources whose parts a test can then damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stand_in/pe_format.h"

class PeBuilder {
public:
    static constexpr uint32_t imageBase = 0x10000000;
    static constexpr uint32_t ntOffset = 0x80;  // e_lfanew
    static constexpr uint32_t sectionTable = ntOffset + sizeof(pe::NtHeaders32);
    static constexpr uint32_t headersSize = 0x400;

    struct Section {
        std::string name;
        uint32_t rva = 0, characteristics = 0, virtualSize = 0;
        std::vector<uint8_t> data;  // its raw data
        uint32_t used = 0;          // of data, by add()
    };

    PeBuilder();

    // A section of `rawSize` bytes of raw data (and `virtualSize` in memory,
    // 0 for as many) at the next free RVA; returns its RVA.
    uint32_t addSection(const std::string& name, uint32_t characteristics, uint32_t rawSize, uint32_t virtualSize = 0);
    // `bytes` at the next free place of the section at `sectionRva`, 4-aligned; returns their RVA.
    uint32_t add(uint32_t sectionRva, const std::vector<uint8_t>& bytes);
    uint32_t addString(uint32_t sectionRva, const std::string& text);  // zero-terminated
    uint32_t addWords(uint32_t sectionRva, const std::vector<uint32_t>& words);
    void put32(uint32_t rva, uint32_t value);
    void put16(uint32_t rva, uint16_t value);
    void directory(pe::Directory which, uint32_t rva, uint32_t size);

    pe::FileHeader fileHeader = {};
    pe::OptionalHeader32 optional = {};
    std::vector<Section> sections;

    // The file: headers, section table, each section's raw data at a file-aligned offset.
    std::vector<uint8_t> bytes() const;

private:
    uint8_t* place(uint32_t rva, uint32_t count);
};

// A module as a gauge build makes one, with every part the reader reads, and
// where each part lies so a test can damage it.
struct SampleModule {
    PeBuilder pe;
    uint32_t text = 0, rdata = 0, data = 0, rsrc = 0, reloc = 0;  // the sections' RVAs
    uint32_t exportDirectory = 0;
    uint32_t importDirectory = 0;
    uint32_t kernelName = 0;      // "KERNEL32.dll"
    uint32_t kernelLookup = 0;    // its import lookup table
    uint32_t kernelHintName = 0;  // the hint and name of its first function
    uint32_t relocationBlock = 0;
    uint32_t resourceRoot = 0;
};
SampleModule sampleModule();

// Little-endian words in and out of file bytes, for damaging a built file.
void setFileWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value);
void setFileHalf(std::vector<uint8_t>& bytes, uint32_t offset, uint16_t value);

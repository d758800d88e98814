// A built module's bytes, damaged on purpose: each damage is aimed at one
// field, found through the host's own PE reader and record walk, so a test
// says what it breaks ("the maximum text length of Tavrin 1") rather than
// where it lies in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stand_in/pe_image.h"
#include "stand_in/record_walk.h"

class ModuleBytes {
public:
    // The module file at `path`; ok() is false (with why()) when it cannot be read.
    explicit ModuleBytes(const std::string& path);
    ModuleBytes(const ModuleBytes&) = delete;
    ModuleBytes& operator=(const ModuleBytes&) = delete;
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // The file's layout and its records as they were read, before any damage.
    const PeImage& pe() const { return file_.image; }
    const ModuleRecords& records() const { return records_; }
    const WalkedGauge& gauge() const { return records_.gauges.front(); }
    // The first gauge's text elements from 0, and its first bitmap element.
    const WalkedElement& text(size_t index) const;
    const WalkedElement& bitmap() const;
    const PeSection& section(const std::string& name) const;

    // Where a record's field lies in the file: the address is one the records
    // hold (at the preferred base). -1 when the file holds no byte there.
    int64_t offsetOfAddress(uint32_t address) const;
    int64_t offsetOfRva(uint32_t rva) const;
    // The file offset of section header `index` in the section table.
    uint64_t sectionHeaderOffset(size_t index) const;
    // The file offset of the data of the first resource of this type and id.
    int64_t resourceOffset(uint32_t type, uint32_t id) const;

    // The file offset of the first place in the section's raw data that holds
    // these words in a row (at a multiple of 4 from its start), or these
    // bytes; -1 when none does.
    int64_t findWords(const std::string& section, const std::vector<uint32_t>& words) const;
    int64_t findBytes(const std::string& section, const std::string& bytes) const;

    uint32_t word(uint64_t offset) const;
    void putWord(uint64_t offset, uint32_t value);
    void putByte(uint64_t offset, uint8_t value);
    // A field of the record at `address`.
    void putField(uint32_t address, uint32_t field, uint32_t value);
    void truncate(uint64_t length);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The damaged copy, written to `path`; its path again.
    std::string write(const std::string& path) const;

private:
    PeFile file_;
    ModuleRecords records_;
    std::vector<uint8_t> bytes_;  // what is damaged: the file's bytes as read, apart from file_'s
    std::string why_;
};

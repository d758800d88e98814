/*
 * Reads a 32-bit PE file into a PeLayout without loading it. parsePeLayout goes from the MZ header
 * to the PE and optional headers and the section table, then uses the sections to turn RVAs into
 * file offsets for exports, imports and relocations. Damage met up to the section table makes it
 * return false with an error; damage in the later tables is noted as a problem and the result is
 * still true. readPeLayout adds the step of fetching the bytes.
 */
#include "pe_layout.h"

#include "common/file_bytes.h"

#include <cstdio>

namespace {

// Reads numbers and names from the file's bytes. A byte past the end reads as 0, so where 0 and
// missing must differ, call has first. It keeps a reference, so the vector must outlive it.
class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Compares count with what is left instead of adding it to offset, so a huge value cannot wrap
    // round and pass. In 100 bytes, 4 at offset 96 fit and 5 do not.
    bool has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    uint32_t u8(uint64_t at) const { return has(at, 1) ? bytes_[at] : 0; }
    // Built from single bytes, lowest first, so the offset needs no alignment.
    uint32_t u16(uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(uint64_t at) const { return u16(at) | u16(at + 2) << 16; }
    // A zero-terminated name of at most `limit` characters; false when unterminated.
    bool name(uint64_t at, std::string* text, size_t limit = 256) const {
        text->clear();
        // One more round is allowed at the limit, so a name of exactly 256 characters still has
        // its terminator read.
        while (has(at, 1) && text->size() <= limit) {
            if (!bytes_[at]) return true;
            *text += static_cast<char>(bytes_[at++]);
        }
        return false;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

// Greater than any file offset, so has refuses it and a name read from it fails.
constexpr uint64_t nowhere = ~uint64_t{0};

}  // namespace

const PeSection* PeLayout::sectionOf(uint32_t rva) const {
    for (const PeSection& section : sections) {
        // A virtual size of 0 falls back on the raw size. A section at 0x1000 with a span of 0x200
        // holds 0x11FF but not 0x1200.
        const uint32_t span = section.virtualSize ? section.virtualSize : section.rawSize;
        if (rva >= section.virtualAddress && rva - section.virtualAddress < span) return &section;
    }
    return nullptr;
}

uint32_t PeLayout::resourceSectionBytes() const {
    // An RVA of 0 means the module has no such directory.
    const PeSection* section = directories[peResources].rva ? sectionOf(directories[peResources].rva) : nullptr;
    return section ? section->rawSize : 0;
}

bool parsePeLayout(const std::vector<uint8_t>& file, PeLayout* layout, std::string* error) {
    *layout = PeLayout{};
    Bytes view(file);
    layout->fileSize = file.size();
    // The MZ header takes 64 bytes, and its last field, at 0x3C, holds the offset of the PE
    // header.
    if (!view.has(0, 64) || view.u16(0) != 0x5A4D) {
        *error = "not a Windows module: no MZ header";
        return false;
    }
    const uint32_t pe = view.u32(0x3C);
    layout->peHeaderOffset = pe;
    // The 24 bytes are the 4-byte signature and the 20-byte file header; the optional header
    // follows them.
    if (!view.has(pe, 24) || view.u32(pe) != 0x00004550) {
        *error = "not a Windows module: no PE header";
        return false;
    }
    layout->machine = static_cast<uint16_t>(view.u16(pe + 4));
    const uint32_t sectionCount = view.u16(pe + 6);
    const uint32_t optionalSize = view.u16(pe + 20);
    layout->characteristics = static_cast<uint16_t>(view.u16(pe + 22));
    const uint32_t optional = pe + 24;
    layout->optionalMagic = static_cast<uint16_t>(view.u16(optional));
    if (layout->optionalMagic != 0x10B) {
        *error = "not a 32-bit module: its optional header is not PE32";
        return false;
    }
    // PE32 has 96 bytes of fixed fields before its directories, so the fixed fields read below lie
    // inside the header.
    if (!view.has(optional, optionalSize) || optionalSize < 96) {
        *error = "its optional header is cut short";
        return false;
    }
    layout->entryPoint = view.u32(optional + 16);
    layout->imageBase = view.u32(optional + 28);
    layout->sectionAlignment = view.u32(optional + 32);
    layout->fileAlignment = view.u32(optional + 36);
    layout->sizeOfImage = view.u32(optional + 56);
    layout->subsystemMajor = static_cast<uint16_t>(view.u16(optional + 48));
    layout->subsystemMinor = static_cast<uint16_t>(view.u16(optional + 50));
    layout->sizeOfHeaders = view.u32(optional + 60);
    layout->dllCharacteristics = static_cast<uint16_t>(view.u16(optional + 70));
    layout->directoryCount = view.u32(optional + 92);
    // Three limits apply: the array's 16 slots, the count the file states and the header's size.
    // An optional header of 112 bytes has room for entries 0 and 1 (96 + 16 = 112); the others
    // stay zero, which the code below takes as absent.
    for (uint32_t i = 0; i < 16 && i < layout->directoryCount && 96 + 8 * i + 8 <= optionalSize; ++i)
        layout->directories[i] = {view.u32(optional + 96 + 8 * i), view.u32(optional + 100 + 8 * i)};

    // The sections begin where the stated size of the optional header ends, however many
    // directories were read.
    const uint32_t table = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = table + 40 * i;
        if (!view.has(at, 40)) {
            *error = "its section table is cut short";
            return false;
        }
        PeSection section;
        // A name that fills all 8 bytes has no terminator, so the loop ends at either.
        for (uint32_t c = 0; c < 8 && view.u8(at + c); ++c) section.name += static_cast<char>(view.u8(at + c));
        section.virtualSize = view.u32(at + 8);
        section.virtualAddress = view.u32(at + 12);
        section.rawSize = view.u32(at + 16);
        section.rawOffset = view.u32(at + 20);
        section.characteristics = view.u32(at + 36);
        // Keeps the furthest end, since sections need not lie in file order. The sum is taken in
        // 64 bits because two 32-bit values could wrap.
        if (section.rawSize && uint64_t{section.rawOffset} + section.rawSize > layout->endOfSections)
            layout->endOfSections = uint64_t{section.rawOffset} + section.rawSize;
        layout->sections.push_back(section);
    }

    // File offset of an RVA, or nowhere when no section's raw data holds it.
    auto offsetOf = [&](uint32_t rva) -> uint64_t {
        // The bound is the raw size, since a section's memory beyond it has no bytes in the file.
        // With a section at 0x1000 stored from 0x400, RVA 0x1010 is at offset 0x410.
        for (const PeSection& section : layout->sections)
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
                return uint64_t{section.rawOffset} + (rva - section.virtualAddress);
        // The headers are mapped at the start of the image, so there an RVA equals its file
        // offset.
        if (rva < layout->sizeOfHeaders) return rva;
        return nowhere;
    };
    auto problem = [&](const std::string& what) { layout->problems.push_back(what); };

    const PeLayout::Directory exportsDirectory = layout->directories[peExports];
    if (exportsDirectory.rva && exportsDirectory.size) {
        const uint64_t at = offsetOf(exportsDirectory.rva);
        if (at == nowhere || !view.has(at, 40)) {
            problem("its export directory lies outside the file");
        } else {
            layout->hasExportDirectory = true;
            if (!view.name(offsetOf(view.u32(at + 12)), &layout->exportName)) problem("its export directory's name is unreadable");
            layout->exportFunctionCount = view.u32(at + 20);
            uint32_t nameCount = view.u32(at + 24);
            const uint64_t functions = offsetOf(view.u32(at + 28));
            const uint64_t names = offsetOf(view.u32(at + 32));
            const uint64_t ordinals = offsetOf(view.u32(at + 36));
            // The tables matter when there are names. Setting the count to 0 skips the loop below
            // and keeps the rest of the layout.
            if (nameCount && (functions == nowhere || names == nowhere || ordinals == nowhere)) {
                problem("its export tables lie outside the file");
                nameCount = 0;
            }
            // The cap keeps a damaged count from running the loop for billions of rounds.
            for (uint32_t i = 0; i < nameCount && i < 1024; ++i) {
                PeNamedExport named;
                if (!view.name(offsetOf(view.u32(names + 4 * i)), &named.name)) {
                    problem("export name " + std::to_string(i) + " is unreadable");
                    continue;
                }
                // Names and ordinals run in parallel, and the 16-bit ordinal entry is an index
                // into the functions. For name 2 it is read at ordinals + 4; an index of 5 then
                // leads to the RVA at functions + 20.
                const uint32_t index = view.u16(ordinals + 2 * i);
                if (index >= layout->exportFunctionCount) problem("export " + named.name + " names no function slot");
                named.rva = view.u32(functions + 4 * index);
                layout->exports.push_back(named);
            }
        }
    }

    const PeLayout::Directory importsDirectory = layout->directories[peImports];
    if (importsDirectory.rva && importsDirectory.size) {
        uint64_t at = offsetOf(importsDirectory.rva);
        for (int count = 0; at != nowhere && view.has(at, 20) && count < 64; ++count, at += 20) {
            // The lookup table is preferred. Where its field is 0, the address table named at
            // offset 16 serves, as it holds the same entries until the loader fills it.
            const uint32_t lookup = view.u32(at) ? view.u32(at) : view.u32(at + 16);
            const uint32_t nameRva = view.u32(at + 12);
            if (!nameRva && !lookup) break;
            PeImportedDll dll;
            if (!view.name(offsetOf(nameRva), &dll.name)) problem("an imported DLL's name is unreadable");
            uint64_t thunk = offsetOf(lookup);
            for (int n = 0; thunk != nowhere && view.has(thunk, 4) && view.u32(thunk) && n < 4096; ++n, thunk += 4) {
                const uint32_t entry = view.u32(thunk);
                std::string function;
                // The top bit marks an import by ordinal: 0x80000005 gives "#5". Otherwise the
                // entry is the RVA of a 2-byte hint with the name after it, hence the + 2.
                if (entry & 0x80000000)
                    function = "#" + std::to_string(entry & 0xFFFF);
                else if (offsetOf(entry) == nowhere || !view.name(offsetOf(entry) + 2, &function))
                    problem("a function imported from " + dll.name + " has an unreadable name");
                // Added even when its name was unreadable, so the list keeps one item per entry
                // read.
                dll.functions.push_back(function);
            }
            layout->imports.push_back(dll);
        }
        if (at == nowhere) problem("its import directory lies outside the file");
    }

    const PeLayout::Directory relocDirectory = layout->directories[peBaseRelocations];
    if (relocDirectory.rva && relocDirectory.size) {
        PeRelocations& relocations = layout->relocations;
        const uint64_t start = offsetOf(relocDirectory.rva);
        // The whole table must be in the file, so the block reads below need no check of their
        // own.
        if (start == nowhere || !view.has(start, relocDirectory.size)) {
            relocations.problems.push_back("the base relocation table lies outside the file");
        } else {
            uint64_t at = start;
            const uint64_t end = start + relocDirectory.size;
            while (at + 8 <= end) {
                const uint32_t page = view.u32(at), blockSize = view.u32(at + 4);
                // A size of 0 would keep the loop in place for ever, an odd one would split a
                // 2-byte entry, and one past the end would read bytes that are not relocations.
                if (blockSize < 8 || blockSize % 2 || at + blockSize > end) {
                    relocations.problems.push_back("relocation block " + std::to_string(relocations.blocks) +
                                                   " has a size of " + std::to_string(blockSize) + " bytes");
                    break;
                }
                ++relocations.blocks;
                for (uint64_t entry = at + 8; entry < at + blockSize; entry += 2) {
                    // The top four bits are the type, the low twelve the offset in the page:
                    // 0x3010 in page 0x2000 is a type 3 fixup at RVA 0x2010.
                    const uint32_t value = view.u16(entry), type = value >> 12, offset = value & 0xFFF;
                    if (type == 0) {
                        ++relocations.padding;
                    } else if (type == 3) {
                        ++relocations.addressFixups;
                        relocations.fixupRvas.push_back(page + offset);
                        const uint64_t stored = offsetOf(page + offset);
                        // Pushed even when the file holds no such bytes, so fixupRvas and
                        // fixupValues keep matching indexes.
                        relocations.fixupValues.push_back(stored == nowhere ? 0 : view.u32(stored));
                    } else {
                        relocations.problems.push_back("a relocation of type " + std::to_string(type) +
                                                       ", which 32-bit x86 has no use for");
                    }
                }
                at += blockSize;
            }
            // Also reported after the break above, which leaves at short of the end, and when
            // fewer than 8 bytes remain.
            if (at != end) relocations.problems.push_back("the relocation table ends inside a block");
        }
    }
    return true;
}

bool sameDllName(const std::string& a, const std::string& b) {
    // Folds A to Z by hand, so the result does not depend on the C locale as tolower's would.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool readPeLayout(const std::string& path, PeLayout* layout, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readFileBytes(path, &bytes, &why)) {
        *error = "cannot open " + path + ": " + why;
        return false;
    }
    return parsePeLayout(bytes, layout, error);
}

/*
 * Turns the bytes of a 32-bit Windows module, either a file or a mapped image, into lists of
 * sections, exports, imports, relocations and resources. The headers come first, because they
 * supply the section table and the directories that the later passes look up. Those passes find
 * their bytes through PeImage::at, which translates an RVA according to how the module is held. A
 * header failure ends the reading with an error, while damage found afterwards is put in words in
 * a problem list and what was read so far is kept. Names, addresses and counts are copied out, but
 * at() goes on reading the caller's memory, which must outlive the image.
 */
#include "pe_image.h"

#include <cstring>

namespace {

// Copies a record of the format out of the image; false when it is not wholly there.
template <typename Record>
bool readRecord(const PeImage& image, uint32_t rva, Record* record) {
    // On false *record keeps what it held, so a caller that needs the fields must test the result
    // first.
    const uint8_t* bytes = image.at(rva, sizeof(Record));
    if (!bytes) return false;
    std::memcpy(record, bytes, sizeof(Record));
    return true;
}

// The name field is padded with zeros but has no terminator when all 8 bytes are used: ".text"
// stops at the zero after 5 characters, while ".textbss" has no zero and takes the full 8.
std::string sectionName(const pe::SectionHeader& header) {
    const void* end = std::memchr(header.name, 0, sizeof header.name);
    return std::string(header.name, end ? static_cast<const char*>(end) - header.name : sizeof header.name);
}

// Deep enough for any module a compiler makes; a loop or damage meets them first.
constexpr uint32_t mostExportNames = 1024;
// The end marker counts toward both import limits: with 64 here, the empty descriptor must be
// among the first 64, which leaves room for 63 DLLs.
constexpr int mostImportedDlls = 64;
constexpr int mostImportsPerDll = 4096;
// Counted over the whole resource tree, not for each directory.
constexpr uint32_t mostResourceEntries = 1024;
// Bounds the names of exports, imported DLLs and imported functions; resource names carry their
// own length instead.
constexpr size_t longestName = 256;
// Windows' own loader maps no more sections than this.
constexpr uint32_t mostSections = 96;
// Addresses the base relocations move: Quillet's are 34.
constexpr uint32_t mostAddressFixups = 1u << 20;

}  // namespace

// A mapped image is indexed by RVA directly; a file needs the section table to turn the RVA into
// an offset. With a section at RVA 0x1000 whose 0x200 raw bytes start at offset 0x400, RVA 0x1010
// gives offset 0x410. Sums are made in 64 bits so that a huge RVA or count cannot wrap round and
// pass the checks.
const uint8_t* PeImage::at(uint32_t rva, uint32_t count) const {
    if (!data_) return nullptr;
    if (mapped_) return uint64_t{rva} + count <= size_ ? data_ + rva : nullptr;
    for (const PeSection& section : sections)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
            const uint32_t into = rva - section.virtualAddress;
            // A range must end in the section it starts in, since the next section's bytes need
            // not follow in the file as they do in memory.
            if (uint64_t{into} + count > section.rawSize) return nullptr;
            const uint64_t offset = uint64_t{section.rawOffset} + into;
            return offset + count <= size_ ? data_ + offset : nullptr;
        }
    // RVAs outside the sections' raw data can still lie in the headers, whose file offsets equal
    // their RVAs.
    if (uint64_t{rva} + count <= sizeOfHeaders && uint64_t{rva} + count <= size_) return data_ + rva;
    return nullptr;
}

// Starts from an empty image, so nothing of an earlier module remains. Only a pointer to the
// vector's bytes is kept: resizing or freeing the vector leaves at() with a dangling pointer.
bool PeImage::readFile(const std::vector<uint8_t>& bytes, std::string* error) {
    *this = PeImage{};
    data_ = bytes.data();
    size_ = bytes.size();
    fileSize = bytes.size();
    if (!readHeaders(error)) return false;
    readExports();
    readImports();
    readRelocations();
    readResources();
    return true;
}

// The image's size is known only from its own headers, so the reading goes in two steps: one page
// for the headers and section table, then, with size_ widened to sizeOfImage, the directories.
// Widening must come before the read passes, whose tables usually lie beyond the first page.
bool PeImage::readMapped(const uint8_t* base, std::string* error) {
    *this = PeImage{};
    data_ = base;
    mapped_ = true;
    size_ = 4096;  // the loader maps the headers' page first of all
    if (!readHeaders(error)) return false;
    size_ = sizeOfImage;
    readExports();
    readImports();
    readRelocations();
    readResources();
    return true;
}

// Checks each header's extent before copying it, in file order: DOS header, signature and file
// header, optional header, section table. On false the fields read up to then stay filled in, so
// the image should not be used.
bool PeImage::readHeaders(std::string* error) {
    // Until the section table is read, RVAs below the headers' end are file offsets.
    sizeOfHeaders = static_cast<uint32_t>(size_ < 4096 ? size_ : 4096);
    pe::DosHeader dos;
    if (!readRecord(*this, 0, &dos) || dos.magic != pe::dosMagic) {
        *error = "not a Windows module: no MZ header";
        return false;
    }
    ntHeadersOffset = dos.ntHeadersOffset;
    pe::NtHeaders32 nt = {};
    const uint32_t fixedPart = offsetof(pe::NtHeaders32, optionalHeader);
    // An offset at or past the end gives null here, which also keeps the subtraction in the next
    // test from wrapping below zero.
    const uint8_t* start = ntHeadersOffset < size_ ? data_ + ntHeadersOffset : nullptr;
    if (!start || size_ - ntHeadersOffset < fixedPart) {
        *error = "not a Windows module: no PE header";
        return false;
    }
    std::memcpy(&nt, start, fixedPart);
    if (nt.signature != pe::ntSignature) {
        *error = "not a Windows module: no PE header";
        return false;
    }
    machine = nt.fileHeader.machine;
    characteristics = nt.fileHeader.characteristics;
    const uint32_t optionalSize = nt.fileHeader.sizeOfOptionalHeader;
    const uint64_t optionalAt = uint64_t{ntHeadersOffset} + fixedPart;
    // When these two bytes are not there, optionalMagic stays 0 and the PE32 test below rejects
    // the module.
    if (optionalAt + 2 <= size_) std::memcpy(&optionalMagic, data_ + optionalAt, 2);
    if (optionalMagic != pe::optionalMagic32) {
        *error = "not a 32-bit module: its optional header is not PE32";
        return false;
    }
    constexpr uint32_t beforeDirectories = offsetof(pe::OptionalHeader32, dataDirectory);
    // Everything before the directory array (96 bytes) is required; the directories themselves may
    // be fewer than 16.
    if (optionalSize < beforeDirectories || optionalAt + optionalSize > size_) {
        *error = "its optional header is cut short";
        return false;
    }
    pe::OptionalHeader32& optional = nt.optionalHeader;
    // Copies no more than the module has and no more than the record holds. nt was zeroed, so
    // fields beyond a short header read as 0.
    std::memcpy(&optional, data_ + optionalAt,
                optionalSize < sizeof(pe::OptionalHeader32) ? optionalSize : sizeof(pe::OptionalHeader32));
    entryPoint = optional.addressOfEntryPoint;
    imageBase = optional.imageBase;
    sectionAlignment = optional.sectionAlignment;
    fileAlignment = optional.fileAlignment;
    sizeOfImage = optional.sizeOfImage;
    subsystemMajor = optional.majorSubsystemVersion;
    subsystemMinor = optional.minorSubsystemVersion;
    sizeOfHeaders = optional.sizeOfHeaders;
    dllCharacteristics = optional.dllCharacteristics;
    directoryCount = optional.numberOfRvaAndSizes;
    // A directory counts only when it is within the array of 16, within the number the header
    // claims and within the header's stated size. A size of 104 holds just one: 96 + 8 * 1 fits,
    // 96 + 8 * 2 does not. The others stay zero, which the read passes take as absent.
    for (uint32_t i = 0; i < pe::directoryCount && i < directoryCount &&
                         beforeDirectories + sizeof(pe::DataDirectory) * (i + 1) <= optionalSize;
         ++i)
        directories[i] = optional.dataDirectory[i];

    // The section table starts after the optional header's stated size, which may differ from
    // sizeof(OptionalHeader32).
    const uint64_t table = optionalAt + optionalSize;
    if (nt.fileHeader.numberOfSections > mostSections) {
        *error = "it has " + std::to_string(nt.fileHeader.numberOfSections) + " sections, more than the " +
                 std::to_string(mostSections) + " Windows maps";
        return false;
    }
    for (uint32_t i = 0; i < nt.fileHeader.numberOfSections; ++i) {
        const uint64_t at = table + sizeof(pe::SectionHeader) * i;
        if (at + sizeof(pe::SectionHeader) > size_) {
            *error = "its section table is cut short";
            return false;
        }
        pe::SectionHeader header;
        std::memcpy(&header, data_ + at, sizeof header);
        PeSection section;
        section.name = sectionName(header);
        section.virtualSize = header.virtualSize;
        section.virtualAddress = header.virtualAddress;
        section.rawSize = header.sizeOfRawData;
        section.rawOffset = header.pointerToRawData;
        section.characteristics = header.characteristics;
        // Sections need not be stored in file order, so the furthest end is kept. One without raw
        // data takes no room in the file, and its offset is ignored.
        if (section.rawSize && uint64_t{section.rawOffset} + section.rawSize > endOfSections)
            endOfSections = uint64_t{section.rawOffset} + section.rawSize;
        sections.push_back(section);
    }
    // Raw offsets describe the file, not the mapped image, so the value has no meaning here.
    if (mapped_) endOfSections = 0;
    return true;
}

// Joins three parallel tables: entry i of the name table goes with entry i of the ordinal table,
// whose 16-bit value is an index into the function table. Functions exported by ordinal alone are
// counted in exportFunctionCount but do not appear in exports.
void PeImage::readExports() {
    const pe::DataDirectory directory = directories[pe::exports];
    if (!directory.virtualAddress || !directory.size) return;
    pe::ExportDirectory exported;
    if (!readRecord(*this, directory.virtualAddress, &exported)) {
        problems.push_back("its export directory lies outside the file");
        return;
    }
    hasExportDirectory = true;
    if (!readString(exported.name, longestName, &exportName)) problems.push_back("its export directory's name is unreadable");
    exportFunctionCount = exported.numberOfFunctions;
    if (exported.numberOfNames > mostExportNames)
        problems.push_back("its export directory names " + std::to_string(exported.numberOfNames) +
                           " exports, more than the " + std::to_string(mostExportNames) + " read");
    for (uint32_t i = 0; i < exported.numberOfNames && i < mostExportNames; ++i) {
        uint32_t nameRva = 0, functionRva = 0;
        const uint8_t* ordinal = at(exported.addressOfNameOrdinals + 2 * i, 2);
        if (!readWord(exported.addressOfNames + 4 * i, &nameRva) || !ordinal) {
            problems.push_back("its export tables lie outside the file");
            return;
        }
        PeNamedExport named;
        if (!readString(nameRva, longestName, &named.name)) {
            problems.push_back("export name " + std::to_string(i) + " is unreadable");
            // One bad name does not spoil the rest, unlike a table that cannot be read, which ends
            // the pass.
            continue;
        }
        // Little-endian, and already counted from 0 without the directory's ordinal base: bytes 05
        // 00 select slot 5, at 4 * 5 = 20 bytes into the function table.
        const uint32_t index = uint32_t{ordinal[0]} | uint32_t{ordinal[1]} << 8;
        if (index >= exportFunctionCount) problems.push_back("export " + named.name + " names no function slot");
        if (!readWord(exported.addressOfFunctions + 4 * index, &functionRva)) {
            problems.push_back("its export tables lie outside the file");
            return;
        }
        named.rva = functionRva;
        exports.push_back(named);
    }
}

// Walks the descriptors, one for each DLL, up to an empty one, and for each DLL its
// zero-terminated list of functions. The lists carry no length, so the limits and at()'s bounds
// are what stop a damaged one.
void PeImage::readImports() {
    const pe::DataDirectory directory = directories[pe::imports];
    if (!directory.virtualAddress || !directory.size) return;
    for (int count = 0;; ++count) {
        if (count == mostImportedDlls) {
            problems.push_back("its import directory does not end within " + std::to_string(mostImportedDlls) + " DLLs");
            return;
        }
        pe::ImportDescriptor descriptor;
        if (!readRecord(*this, directory.virtualAddress + sizeof descriptor * count, &descriptor)) {
            problems.push_back("its import directory lies outside the file");
            return;
        }
        // Without a lookup table the address table names the functions, until the loader binds it.
        const uint32_t lookup = descriptor.originalFirstThunk ? descriptor.originalFirstThunk
                                : mapped_                     ? 0
                                                              : descriptor.firstThunk;
        // The directory's stated size is not used to find the end; a descriptor with all three of
        // these fields zero marks it.
        if (!descriptor.name && !descriptor.originalFirstThunk && !descriptor.firstThunk) return;
        PeImportedDll dll;
        if (!readString(descriptor.name, longestName, &dll.name)) problems.push_back("an imported DLL's name is unreadable");
        for (int n = 0;; ++n) {
            uint32_t entry = 0;
            // Lookup and address tables run in parallel, so function n has its slot at the same
            // index in the address table, whichever of the two names it.
            const uint32_t slotRva = descriptor.firstThunk + 4 * n;
            // With lookup 0 the bound slot is read instead, only to see whether it is the zero
            // that ends the list; its value is an address and names nothing.
            if (n == mostImportsPerDll || (lookup ? !readWord(lookup + 4 * n, &entry) : !readWord(slotRva, &entry))) {
                // A loader would read on past it.
                problems.push_back("the list of functions it imports from " + dll.name + " does not end inside the file");
                break;
            }
            if (!entry) break;
            PeImportedFunction function;
            function.slotRva = slotRva;
            if (!lookup) {
                function.by = ImportedBy::unknown;
            } else if (entry & pe::ordinalFlag) {
                function.by = ImportedBy::ordinal;
                // The top bit marks an import by number and the low 16 bits hold it: 0x80000011 is
                // ordinal 17. Otherwise the entry is the RVA of a 2-byte hint with the name behind
                // it, hence the + 2 below.
                function.ordinal = static_cast<uint16_t>(entry & 0xFFFF);
            } else if (!readString(entry + 2, longestName, &function.name))
                problems.push_back("a function imported from " + dll.name + " has an unreadable name");
            // A function whose name could not be read is added too, so its slot is still listed.
            dll.functions.push_back(function);
        }
        imports.push_back(dll);
    }
}

// Each block covers one page: an 8-byte header with the page's RVA, then 16-bit entries with the
// type in the top 4 bits and the offset in the low 12. In a block for 0x1000, the entry 0x3010 is
// type 3 at offset 0x010, so the address at RVA 0x1010 is moved.
void PeImage::readRelocations() {
    const pe::DataDirectory directory = directories[pe::baseRelocations];
    if (!directory.virtualAddress || !directory.size) return;
    // The reads of block headers and entries below do not test for null; they rely on this check
    // of the whole table.
    if (!at(directory.virtualAddress, directory.size)) {
        relocations.problems.push_back("the base relocation table lies outside the file");
        return;
    }
    uint64_t at = directory.virtualAddress;
    const uint64_t end = at + directory.size;
    while (at + sizeof(pe::BaseRelocationBlock) <= end) {
        pe::BaseRelocationBlock block;
        readRecord(*this, static_cast<uint32_t>(at), &block);
        // A size below 8 would not cover the block's own header, and 0 would keep the loop on the
        // same block for ever. An odd size would split the last entry.
        if (block.sizeOfBlock < 8 || block.sizeOfBlock % 2 || at + block.sizeOfBlock > end) {
            relocations.problems.push_back("relocation block " + std::to_string(relocations.blocks) + " has a size of " +
                                           std::to_string(block.sizeOfBlock) + " bytes");
            break;
        }
        ++relocations.blocks;
        for (uint64_t entry = at + 8; entry < at + block.sizeOfBlock; entry += 2) {
            // The local offset named at hides the method, hence this->at.
            const uint8_t* bytes = this->at(static_cast<uint32_t>(entry), 2);
            const uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8, type = value >> 12, offset = value & 0xFFF;
            if (type == pe::relocationAbsolute) {
                ++relocations.padding;
            } else if (type == pe::relocationHighLow) {
                if (relocations.addressFixups == mostAddressFixups) {
                    relocations.problems.push_back("the base relocation table moves more than " +
                                                   std::to_string(mostAddressFixups) + " addresses");
                    return;
                }
                ++relocations.addressFixups;
                const uint32_t rva = block.virtualAddress + offset;
                uint32_t stored = 0;
                readWord(rva, &stored);
                // The two lists are parallel: index i of both describes the same fixup, so they
                // must grow together. An address that cannot be read still gets its entry, with 0
                // as the value.
                relocations.fixupRvas.push_back(rva);
                relocations.fixupValues.push_back(stored);
            } else {
                relocations.problems.push_back("a relocation of type " + std::to_string(type) +
                                               ", which 32-bit x86 has no use for");
            }
        }
        at += block.sizeOfBlock;
    }
    // Reached with fewer than 8 bytes left over, or after the break on a bad block size, which
    // therefore reports two problems.
    if (at != end) relocations.problems.push_back("the relocation table ends inside a block");
}

namespace {

// A resource directory entry's name: a counted UTF-16 string, kept as the ASCII it is in practice.
bool readResourceName(const PeImage& image, uint32_t rva, std::string* name) {
    // The name is a 16-bit count of UTF-16 units followed by the units, without a terminator. A
    // unit outside ASCII becomes one '?', so different names can end up the same.
    const uint8_t* length = image.at(rva, 2);
    if (!length) return false;
    const uint32_t characters = uint32_t{length[0]} | uint32_t{length[1]} << 8;
    const uint8_t* text = image.at(rva + 2, characters * 2);
    if (!text) return false;
    name->clear();
    for (uint32_t i = 0; i < characters; ++i) {
        const uint32_t unit = uint32_t{text[2 * i]} | uint32_t{text[2 * i + 1]} << 8;
        *name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return true;
}

// Walks the resource tree depth first, gathering type, id and language on the way down and adding
// a resource at each data entry. The level limits the recursion to three directories, so offsets
// that point back at a parent cannot make it endless.
struct ResourceWalk {
    const PeImage& image;
    uint32_t root;  // the RVA every directory offset counts from
    std::vector<PeResource>& found;
    std::vector<std::string>& problems;
    uint32_t entries = 0;

    // Level 0 lists types, 1 ids or names, 2 languages, which point at data.
    void directory(uint32_t offset, int level, PeResource resource) {
        pe::ResourceDirectory header;
        if (!readRecord(image, root + offset, &header)) {
            problems.push_back("its resource directory lies outside the file");
            return;
        }
        const uint32_t count = uint32_t{header.numberOfNamedEntries} + header.numberOfIdEntries;
        for (uint32_t i = 0; i < count; ++i) {
            // The counter is shared by all levels, so it also bounds the work when many entries
            // point at the same directory.
            if (++entries > mostResourceEntries) {
                problems.push_back("its resource directory holds more than " + std::to_string(mostResourceEntries) +
                                   " entries");
                return;
            }
            pe::ResourceDirectoryEntry entry;
            if (!readRecord(image, root + offset + sizeof header + sizeof entry * i, &entry)) {
                problems.push_back("its resource directory lies outside the file");
                return;
            }
            // Each entry starts from a copy of what its parents supplied, so one entry's id or
            // name does not leak into the next.
            PeResource named = resource;
            std::string name;
            // A named entry gets id 0 and an id entry gets an empty name, which is how
            // findResource tells them apart.
            const uint32_t id = entry.name & pe::resourceNamed ? 0 : entry.name;
            if (entry.name & pe::resourceNamed && !readResourceName(image, root + (entry.name & ~pe::resourceNamed), &name)) {
                problems.push_back("a resource's name lies outside the file");
                continue;
            }
            if (level == 0) {
                named.type = id;
                named.typeName = name;
            } else if (level == 1) {
                named.id = id;
                named.name = name;
            } else {
                named.language = id;
            }
            const bool subdirectory = entry.offsetToData & pe::resourceSubdirectory;
            if (level < 2 && subdirectory) {
                directory(entry.offsetToData & ~pe::resourceSubdirectory, level + 1, named);
            } else if (level == 2 && !subdirectory) {
                pe::ResourceDataEntry data;
                if (!readRecord(image, root + entry.offsetToData, &data)) {
                    problems.push_back("a resource's data entry lies outside the file");
                    continue;
                }
                // Unlike the offsets inside the tree, this one is an RVA and is not added to root.
                // The range is stored unchecked, so reading the data needs at(), which may return
                // null.
                named.rva = data.offsetToData;
                named.size = data.size;
                found.push_back(named);
            } else {
                problems.push_back("its resource directory is not three levels deep");
            }
        }
    }
};

}  // namespace

// The directory's size only tells whether there is one; the walk is bounded by at() and the entry
// limit.
void PeImage::readResources() {
    const pe::DataDirectory directory = directories[pe::resources];
    if (!directory.virtualAddress || !directory.size) return;
    ResourceWalk walk{*this, directory.virtualAddress, resources, problems};
    walk.directory(0, 0, PeResource{});
}

// Goes by the span in memory, whereas at() goes by the raw data for a file: an RVA in a section's
// zero-filled tail has a section here but no bytes there.
const PeSection* PeImage::sectionOf(uint32_t rva) const {
    for (const PeSection& section : sections)
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.span()) return &section;
    return nullptr;
}

// Counts the whole section, including whatever else shares it with the resources.
uint32_t PeImage::resourceSectionBytes() const {
    const PeSection* section = directories[pe::resources].virtualAddress ? sectionOf(directories[pe::resources].virtualAddress)
                                                                          : nullptr;
    return section ? section->rawSize : 0;
}

// Compares the exact case and returns the first match. A listed export whose function slot holds 0
// looks the same as a missing one.
uint32_t PeImage::exportRva(const std::string& name) const {
    for (const PeNamedExport& named : exports)
        if (named.name == name) return named.rva;
    return 0;
}

// The empty-name tests matter for id 0, which named resources carry as well. With several
// languages the first in directory order is returned.
const PeResource* PeImage::findResource(uint32_t type, uint32_t id) const {
    for (const PeResource& resource : resources)
        if (resource.typeName.empty() && resource.type == type && resource.name.empty() && resource.id == id)
            return &resource;
    return nullptr;
}

std::string PeImportedFunction::inWords() const {
    switch (by) {
    case ImportedBy::name: return name;
    case ImportedBy::ordinal: return "#" + std::to_string(ordinal);
    case ImportedBy::unknown: break;
    }
    return "#?";
}

// Reads only two header fields, so the image's headers must have been read; an empty image gives
// false for both.
ModuleKind moduleKindOf(const PeImage& image) {
    ModuleKind kind;
    kind.x86 = image.machine == pe::machineI386;
    kind.dll = (image.characteristics & pe::fileDll) != 0;
    return kind;
}

// Folds ASCII letters only, independent of the locale. The extension takes part: "KERNEL32.dll"
// equals "kernel32.DLL" but not "kernel32".
bool sameDllName(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

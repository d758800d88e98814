/*
 * Lays out a 32-bit Windows DLL in two stages: sections are reserved with addSection() and filled
 * by RVA, then bytes() turns them into a file. place() maps an RVA to a section's raw data, and
 * add(), put32() and put16() write through it, so a write that raw data doesn't cover throws.
 * sampleModule() makes its sections first, because the helpers from addExports() to addResources()
 * need their RVAs, and they record where the parts landed. As bytes() works out counts, sizes and
 * file offsets afresh on a copy of the headers, a module can be changed and built again.
 */
#include "pe_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr uint32_t sectionAlignment = 0x1000, fileAlignment = 0x200;

// Rounds up through integer division: 0x1200 to 0x1000 gives 0x2000, while 0x1000 stays as it is
// and 0 stays 0.
uint32_t alignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

std::vector<uint8_t> wordBytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(4 * words.size());
    std::memcpy(bytes.data(), words.data(), bytes.size());  // the build machine is little-endian, as the format
    return bytes;
}

// Copies the record's memory as it stands, so Record must be a plain struct whose layout in memory
// is its layout in the file.
template <typename Record>
std::vector<uint8_t> recordBytes(const Record& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

}  // namespace

// Sets what holds for each module built here. The section count and the image size stay zero,
// since bytes() fills them in; the entry point and the directories are the caller's to set.
PeBuilder::PeBuilder() {
    fileHeader.machine = pe::machineI386;
    fileHeader.sizeOfOptionalHeader = sizeof(pe::OptionalHeader32);
    fileHeader.characteristics = pe::fileExecutable | pe::file32BitMachine | pe::fileDll;
    optional.magic = pe::optionalMagic32;
    optional.imageBase = imageBase;
    optional.sectionAlignment = sectionAlignment;
    optional.fileAlignment = fileAlignment;
    optional.majorSubsystemVersion = 4;
    optional.sizeOfHeaders = headersSize;
    optional.subsystem = 2;
    optional.numberOfRvaAndSizes = pe::directoryCount;
}

uint32_t PeBuilder::addSection(const std::string& name, uint32_t characteristics, uint32_t rawSize, uint32_t virtualSize) {
    Section section;
    section.name = name;
    section.characteristics = characteristics;
    section.virtualSize = virtualSize ? virtualSize : rawSize;
    section.data.resize(rawSize);
    // The next RVA follows from the size in memory, not the raw size. The first section starts at
    // 0x1000, past the headers; one at 0x3000 with 0x800 bytes in memory puts the next at 0x4000.
    section.rva = sections.empty() ? sectionAlignment
                                   : alignUp(sections.back().rva + sections.back().virtualSize, sectionAlignment);
    sections.push_back(section);
    return section.rva;
}

// Finds `count` writable bytes at an RVA. The range must lie in one section's raw data: the
// headers and the part of a section that exists just in memory are refused. The sum is made in 64
// bits so that a huge count can't wrap round and pass.
uint8_t* PeBuilder::place(uint32_t rva, uint32_t count) {
    for (Section& section : sections)
        if (rva >= section.rva && rva - section.rva + uint64_t{count} <= section.data.size())
            return section.data.data() + (rva - section.rva);
    throw std::out_of_range("no section of the test's module holds that");
}

uint32_t PeBuilder::add(uint32_t sectionRva, const std::vector<uint8_t>& bytes) {
    for (Section& section : sections) {
        if (section.rva != sectionRva) continue;
        // `used` counts from the section's start and moves on by add() alone; put32() and put16()
        // leave it, so they can overwrite what was added or write into space not yet handed out.
        const uint32_t rva = section.rva + section.used;
        std::memcpy(place(rva, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
        // Rounding here keeps the next part 4-aligned: "Tavrin.gau" with its zero takes 11 bytes,
        // and the next part starts at 12. When the bytes don't fit, place() has thrown before this
        // and `used` is unchanged.
        section.used = alignUp(section.used + static_cast<uint32_t>(bytes.size()), 4);
        return rva;
    }
    throw std::out_of_range("no section of the test's module starts there");
}

uint32_t PeBuilder::addString(uint32_t sectionRva, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return add(sectionRva, bytes);
}

uint32_t PeBuilder::addWords(uint32_t sectionRva, const std::vector<uint32_t>& words) {
    return add(sectionRva, wordBytes(words));
}

void PeBuilder::put32(uint32_t rva, uint32_t value) { std::memcpy(place(rva, 4), &value, 4); }
void PeBuilder::put16(uint32_t rva, uint16_t value) { std::memcpy(place(rva, 2), &value, 2); }

void PeBuilder::directory(pe::Directory which, uint32_t rva, uint32_t size) {
    optional.dataDirectory[which] = {rva, size};
}

// Builds the file from the current state without changing it, so it can be called again after
// further damage.
std::vector<uint8_t> PeBuilder::bytes() const {
    std::vector<uint8_t> file(headersSize);
    pe::DosHeader dos = {};
    dos.magic = pe::dosMagic;
    dos.ntHeadersOffset = ntOffset;
    std::memcpy(file.data(), &dos, sizeof dos);

    pe::NtHeaders32 nt = {};
    nt.signature = pe::ntSignature;
    nt.fileHeader = fileHeader;
    nt.fileHeader.numberOfSections = static_cast<uint16_t>(sections.size());
    nt.optionalHeader = optional;
    uint32_t imageEnd = headersSize;
    // RVAs rise in the order the sections were added, so the last one decides the end: .reloc at
    // 0x5000 with 0x200 bytes gives 0x6000. With no sections the headers alone count, and the line
    // below rounds them to 0x1000.
    for (const Section& section : sections) imageEnd = alignUp(section.rva + section.virtualSize, sectionAlignment);
    nt.optionalHeader.sizeOfImage = alignUp(imageEnd, sectionAlignment);
    std::memcpy(file.data() + ntOffset, &nt, sizeof nt);

    // The first raw data follows the headers, whose 0x400 bytes are already a multiple of the file
    // alignment.
    uint32_t raw = headersSize;
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& section = sections[i];
        pe::SectionHeader header = {};
        // The field holds 8 bytes. A longer name is cut, and one of exactly 8 has no terminating
        // zero, as the format allows.
        std::memcpy(header.name, section.name.data(), std::min(section.name.size(), sizeof header.name));
        header.virtualSize = section.virtualSize;
        header.virtualAddress = section.rva;
        header.sizeOfRawData = static_cast<uint32_t>(section.data.size());
        header.pointerToRawData = raw;
        header.characteristics = section.characteristics;
        // The table has to end inside the headers' 0x400 bytes, since raw data starts right after
        // them. With 40-byte headers from 0x178 there is room for 16 sections.
        std::memcpy(file.data() + sectionTable + sizeof header * i, &header, sizeof header);
        // Growing the file first makes room for the copy and pads the section with zeros to 0x200.
        // It may move the buffer, which is why file.data() is asked for anew each time.
        file.resize(raw + alignUp(header.sizeOfRawData, fileAlignment));
        std::memcpy(file.data() + raw, section.data.data(), section.data.size());
        raw = static_cast<uint32_t>(file.size());
    }
    return file;
}

// at() checks the last byte to be written and the pointer then steps back to the first, so an
// offset too near the end throws instead of writing past the buffer. The half below does the same
// with two bytes.
void setFileWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) { std::memcpy(&bytes.at(offset + 3) - 3, &value, 4); }
void setFileHalf(std::vector<uint8_t>& bytes, uint32_t offset, uint16_t value) { std::memcpy(&bytes.at(offset + 1) - 1, &value, 2); }

namespace {

// Two functions exported by name. A name's index leads to its ordinal entry, and that to a
// function slot: Linkage is name 1, its ordinal entry is 1, and slot 1 holds the start of .text.
// The names stand in sorted order because a loader may search them by halves.
void addExports(SampleModule& module) {
    // This local shares its name with the namespace, but a name before :: is looked up among
    // namespaces and types, so pe::exports still means the namespace's.
    PeBuilder& pe = module.pe;
    const uint32_t name = pe.addString(module.rdata, "Tavrin.gau");
    const uint32_t functions = pe.addWords(module.rdata, {module.text + 0x40, module.text});
    const uint32_t importTable = pe.addString(module.rdata, "ImportTable");
    const uint32_t linkage = pe.addString(module.rdata, "Linkage");
    const uint32_t names = pe.addWords(module.rdata, {importTable, linkage});
    // Two 16-bit indexes, 0 and 1, low byte first. They count from the function table's start,
    // without the directory's base of 1.
    const uint32_t ordinals = pe.add(module.rdata, {0, 0, 1, 0});
    pe::ExportDirectory directory = {};
    directory.name = name;
    directory.base = 1;
    directory.numberOfFunctions = 2;
    directory.numberOfNames = 2;
    directory.addressOfFunctions = functions;
    directory.addressOfNames = names;
    directory.addressOfNameOrdinals = ordinals;
    module.exportDirectory = pe.add(module.rdata, recordBytes(directory));
    pe.directory(pe::exports, module.exportDirectory, sizeof directory);
}

// A two-byte hint of 0, then the name and its zero. An import table entry points at the hint, not
// at the name.
uint32_t hintName(PeBuilder& pe, uint32_t section, const std::string& name) {
    std::vector<uint8_t> bytes = {0, 0};
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    return pe.add(section, bytes);
}

void addImports(SampleModule& module) {
    PeBuilder& pe = module.pe;
    module.kernelName = pe.addString(module.rdata, "KERNEL32.dll");
    const uint32_t userName = pe.addString(module.rdata, "USER32.dll");
    module.kernelHintName = hintName(pe, module.rdata, "GetTickCount");
    const uint32_t wsprintf = hintName(pe, module.rdata, "wsprintfA");
    // An entry with the ordinal flag imports by number, here 300; one without it holds the RVA of
    // a hint and name. The zero ends each list.
    const std::vector<uint32_t> kernel = {module.kernelHintName, pe::ordinalFlag | 300, 0}, user = {wsprintf, 0};
    module.kernelLookup = pe.addWords(module.rdata, kernel);
    const uint32_t userLookup = pe.addWords(module.rdata, user);
    // The same lists a second time: a loader overwrites these slots with function addresses, while
    // the lookup tables keep the names.
    const uint32_t kernelSlots = pe.addWords(module.rdata, kernel);
    const uint32_t userSlots = pe.addWords(module.rdata, user);
    // The empty third descriptor ends the list, and the directory's size of 60 bytes counts it.
    const pe::ImportDescriptor descriptors[3] = {
        {module.kernelLookup, 0, 0, module.kernelName, kernelSlots}, {userLookup, 0, 0, userName, userSlots}, {}};
    std::vector<uint8_t> bytes(sizeof descriptors);
    std::memcpy(bytes.data(), descriptors, sizeof descriptors);
    module.importDirectory = pe.add(module.rdata, bytes);
    pe.directory(pe::imports, module.importDirectory, sizeof descriptors);
}

// One block for .text: two addresses to move and a pad.
void addRelocations(SampleModule& module) {
    PeBuilder& pe = module.pe;
    // The places to be moved must hold addresses for the preferred base, here 0x10003000 and
    // 0x10003008, as a loader adds the distance moved to what it finds.
    pe.put32(module.text + 0x10, PeBuilder::imageBase + module.data);
    pe.put32(module.text + 0x24, PeBuilder::imageBase + module.data + 8);
    // Each entry has its type in the top 4 bits and the offset in the page below: 0x3010 is type 3
    // at 0x10. The size of 14 is 8 bytes of header and three entries. The page is written out as
    // 0x1000, so .text has to stay the first section.
    const std::vector<uint8_t> block = {0x00, 0x10, 0x00, 0x00,  // the page: .text
                                        14,   0,    0,    0,     // the block's size
                                        0x10, 0x30, 0x24, 0x30, 0x00, 0x00};
    module.relocationBlock = pe.add(module.reloc, block);
    pe.directory(pe::baseRelocations, module.relocationBlock, static_cast<uint32_t>(block.size()));
}

// Type WAV (named) / GEAR_WARNING / language 0, and type bitmap / 101 / language 0x409.
void addResources(SampleModule& module) {
    PeBuilder& pe = module.pe;
    const uint32_t root = module.rsrc;
    auto directory = [](uint16_t named, uint16_t ids) {
        pe::ResourceDirectory header = {};
        header.numberOfNamedEntries = named;
        header.numberOfIdEntries = ids;
        return recordBytes(header);
    };
    auto entry = [](uint32_t name, uint32_t offset) { return recordBytes(pe::ResourceDirectoryEntry{name, offset}); };
    // A resource name is a 16-bit count of characters and then UTF-16 with no terminator. The
    // count's high byte is fixed at 0, so names stay under 256 characters.
    auto name = [](const std::string& text) {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(text.size()), 0};
        for (char c : text) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), 0});
        return bytes;
    };
    // Offsets from the root, each record laid out as the offsets below say.
    const uint32_t typesAt = 0, wavNamesAt = 32, bitmapIdsAt = 56, wavLanguagesAt = 80, bitmapLanguagesAt = 104,
                   wavDataAt = 128, bitmapDataAt = 144, wavTypeName = 160, wavName = 168;
    std::vector<uint8_t> tree;
    auto append = [&tree](uint32_t at, const std::vector<uint8_t>& bytes) {
        if (tree.size() < at + bytes.size()) tree.resize(at + bytes.size());
        std::memcpy(tree.data() + at, bytes.data(), bytes.size());
    };
    // The top bit of an entry's first field says it is a name's offset and not an id; in the
    // second field it says that another directory follows and not a data entry. Named entries come
    // before ids.
    std::vector<uint8_t> types = directory(1, 1), wavEntry = entry(pe::resourceNamed | wavTypeName,
                                                                     pe::resourceSubdirectory | wavNamesAt),
                         bitmapEntry = entry(pe::resourceBitmap, pe::resourceSubdirectory | bitmapIdsAt);
    types.insert(types.end(), wavEntry.begin(), wavEntry.end());
    types.insert(types.end(), bitmapEntry.begin(), bitmapEntry.end());
    append(typesAt, types);
    std::vector<uint8_t> wavNames = directory(1, 0), wavNameEntry = entry(pe::resourceNamed | wavName,
                                                                          pe::resourceSubdirectory | wavLanguagesAt);
    wavNames.insert(wavNames.end(), wavNameEntry.begin(), wavNameEntry.end());
    append(wavNamesAt, wavNames);
    std::vector<uint8_t> bitmapIds = directory(0, 1), idEntry = entry(101, pe::resourceSubdirectory | bitmapLanguagesAt);
    bitmapIds.insert(bitmapIds.end(), idEntry.begin(), idEntry.end());
    append(bitmapIdsAt, bitmapIds);
    std::vector<uint8_t> wavLanguages = directory(0, 1), wavLanguage = entry(0, wavDataAt);
    wavLanguages.insert(wavLanguages.end(), wavLanguage.begin(), wavLanguage.end());
    append(wavLanguagesAt, wavLanguages);
    std::vector<uint8_t> bitmapLanguages = directory(0, 1), bitmapLanguage = entry(0x409, bitmapDataAt);
    bitmapLanguages.insert(bitmapLanguages.end(), bitmapLanguage.begin(), bitmapLanguage.end());
    append(bitmapLanguagesAt, bitmapLanguages);
    // Unlike the offsets in the tree, a data entry holds an RVA. The data lies past the tree's 194
    // bytes and is left as zeros.
    append(wavDataAt, recordBytes(pe::ResourceDataEntry{root + 0x200, 44, 0, 0}));
    append(bitmapDataAt, recordBytes(pe::ResourceDataEntry{root + 0x240, 40, 0, 0}));
    append(wavTypeName, name("WAV"));
    append(wavName, name("GEAR_WARNING"));
    module.resourceRoot = pe.add(root, tree);
    pe.directory(pe::resources, module.resourceRoot, static_cast<uint32_t>(tree.size()));
}

}  // namespace

// All five sections come before the parts: the relocations, for one, need the RVA of .data. With
// 0x200 raw bytes and 0x800 in memory, .data gives the tests a stretch that the file doesn't hold.
SampleModule sampleModule() {
    SampleModule module;
    PeBuilder& pe = module.pe;
    module.text = pe.addSection(".text", pe::sectionExecute | pe::sectionRead | 0x20, 0x200);
    module.rdata = pe.addSection(".rdata", pe::sectionRead | 0x40, 0x400);
    module.data = pe.addSection(".data", pe::sectionRead | pe::sectionWrite | 0x40, 0x200, 0x800);
    module.rsrc = pe.addSection(".rsrc", pe::sectionRead | 0x40, 0x400);
    module.reloc = pe.addSection(".reloc", pe::sectionRead | 0x40, 0x200);
    pe.optional.addressOfEntryPoint = module.text;
    addExports(module);
    addImports(module);
    addRelocations(module);
    addResources(module);
    return module;
}

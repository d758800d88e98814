// The PE reader on module files made in memory, good and damaged, and on the
// Quillet.gau the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "pe_builder.h"
#include "stand_in/module_image.h"
#include "stand_in/pe_image.h"
#include "stand_in/record_walk.h"
#include "unit_support.h"

namespace {

// Keep the two together: changing or resizing `bytes` after a read pulls the data out from under
// `image`.
struct Read {
    std::vector<uint8_t> bytes;  // the image reads them in place
    PeImage image;
    bool read = false;
    std::string error;
};

// The bytes move into the Read before the image is read from there; reading from the parameter
// would leave the image pointing at storage that ends with this call. A Read may be used again,
// which counts on readFile() to drop what an earlier read left.
void readBytes(std::vector<uint8_t> bytes, Read* into) {
    into->bytes = std::move(bytes);
    into->read = into->image.readFile(into->bytes, &into->error);
}

// Gives the functions in table order, as the tests expect them: a name, "#300" for an ordinal, ""
// where the name can't be read and "#?" where nothing tells the name.
std::vector<std::string> functionNames(const PeImportedDll& dll) {
    std::vector<std::string> names;
    for (const PeImportedFunction& function : dll.functions) names.push_back(function.inWords());
    return names;
}

// Looks for the whole sentence, so a change of wording in the reader fails the tests. Other
// problems beside it do no harm.
bool has(const std::vector<std::string>& problems, const std::string& words) {
    return std::find(problems.begin(), problems.end(), words) != problems.end();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all.empty() ? " (none)" : all;
}

// The image a loader would map from the file: headers and each section's raw data at its RVA.
std::vector<uint8_t> mapped(const PeImage& file, const std::vector<uint8_t>& bytes) {
    // Starts as zeros, so the gaps between sections and the part of .data without raw data read as
    // zero, as they do in a loaded module.
    std::vector<uint8_t> image(file.sizeOfImage);
    std::memcpy(image.data(), bytes.data(), file.sizeOfHeaders);
    // No range is checked here, so pass just a file that was read without problems. For .data this
    // copies 0x200 bytes from file offset 0xA00 to 0x3000 and leaves the other 0x600 zero.
    for (const PeSection& section : file.sections)
        std::memcpy(image.data() + section.virtualAddress, bytes.data() + section.rawOffset, section.rawSize);
    return image;
}

const uint32_t sectionHeader = PeBuilder::sectionTable;  // the first section's header in the file
// The PE signature takes 4 bytes and the file header 20, which puts the file header at 0x84 and
// the optional header at 0x98.
constexpr uint32_t fileHeaderAt = PeBuilder::ntOffset + 4;
constexpr uint32_t optionalAt = PeBuilder::ntOffset + 24;

}  // namespace

// Checks what sampleModule() wrote against what the reader gives back, so a change to the sample's
// layout has to be followed here.
TEST(PeImage, ReadsEveryPartOfAModule) {
    SampleModule module = sampleModule();
    Read file;
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read) << file.error;
    const PeImage& pe = file.image;
    EXPECT_TRUE(pe.problems.empty()) << joined(pe.problems);
    EXPECT_TRUE(pe.relocations.problems.empty()) << joined(pe.relocations.problems);

    EXPECT_EQ(pe.machine, pe::machineI386);
    EXPECT_TRUE(pe.characteristics & pe::fileDll);
    EXPECT_EQ(pe.optionalMagic, pe::optionalMagic32);
    EXPECT_EQ(pe.imageBase, PeBuilder::imageBase);
    EXPECT_EQ(pe.entryPoint, module.text);
    // The last section, .reloc, starts at 0x5000 and its 0x200 bytes round up to a whole 0x1000.
    EXPECT_EQ(pe.sizeOfImage, 0x6000u);
    EXPECT_EQ(pe.sizeOfHeaders, PeBuilder::headersSize);
    EXPECT_EQ(pe.ntHeadersOffset, PeBuilder::ntOffset);
    EXPECT_EQ(pe.directoryCount, 16u);
    EXPECT_EQ(pe.fileSize, file.bytes.size());
    // The builder puts nothing behind the last section's raw data, so both are 0x1200: 0x400 of
    // headers and 0xE00 of sections.
    EXPECT_EQ(pe.endOfSections, file.bytes.size());
    EXPECT_FALSE(pe.mapped());

    std::vector<std::string> sections;
    for (const PeSection& section : pe.sections) sections.push_back(section.name);
    EXPECT_EQ(sections, (std::vector<std::string>{".text", ".rdata", ".data", ".rsrc", ".reloc"}));
    EXPECT_TRUE(pe.sections[0].executable() && !pe.sections[0].writable());
    EXPECT_TRUE(pe.sections[2].writable() && pe.sections[2].readable() && !pe.sections[2].executable());
    // The size in memory, which for .data is larger than its 0x200 raw bytes.
    EXPECT_EQ(pe.sections[2].span(), 0x800u);

    EXPECT_TRUE(pe.hasExportDirectory);
    EXPECT_EQ(pe.exportName, "Tavrin.gau");
    EXPECT_EQ(pe.exportFunctionCount, 2u);
    EXPECT_EQ(pe.exportRva("Linkage"), module.text);
    EXPECT_EQ(pe.exportRva("ImportTable"), module.text + 0x40);
    // Export names are matched by case, and 0 stands for a name that isn't exported.
    EXPECT_EQ(pe.exportRva("linkage"), 0u);

    ASSERT_EQ(pe.imports.size(), 2u);
    EXPECT_EQ(pe.imports[0].name, "KERNEL32.dll");
    EXPECT_EQ(functionNames(pe.imports[0]), (std::vector<std::string>{"GetTickCount", "#300"}));
    EXPECT_EQ(pe.imports[1].name, "USER32.dll");
    EXPECT_EQ(functionNames(pe.imports[1]), (std::vector<std::string>{"wsprintfA"}));
    // Each function's slot is its entry in the address table, not in the lookup table.
    EXPECT_NE(pe.imports[0].functions[0].slotRva, module.kernelLookup);
    // The second function is imported by ordinal and still has a slot of its own, one 4-byte entry
    // on.
    EXPECT_EQ(pe.imports[0].functions[1].slotRva, pe.imports[0].functions[0].slotRva + 4);

    EXPECT_EQ(pe.relocations.blocks, 1u);
    EXPECT_EQ(pe.relocations.addressFixups, 2u);
    // The pad entry is counted apart and gives no RVA or value in the two lists below.
    EXPECT_EQ(pe.relocations.padding, 1u);
    EXPECT_EQ(pe.relocations.fixupRvas, (std::vector<uint32_t>{module.text + 0x10, module.text + 0x24}));
    // The values are what the fixed-up places hold in the file, so they are addresses at the
    // preferred base and not RVAs.
    EXPECT_EQ(pe.relocations.fixupValues,
              (std::vector<uint32_t>{PeBuilder::imageBase + module.data, PeBuilder::imageBase + module.data + 8}));

    ASSERT_EQ(pe.resources.size(), 2u);
    // The named type comes first because the tree lists it before the bitmap's id.
    EXPECT_EQ(pe.resources[0].typeName, "WAV");
    EXPECT_EQ(pe.resources[0].name, "GEAR_WARNING");
    EXPECT_EQ(pe.resources[0].size, 44u);
    const PeResource* bitmap = pe.findResource(pe::resourceBitmap, 101);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->language, 0x409u);
    // The data entry gives an RVA, 0x4240, and the reader must not add the resource root to it a
    // second time.
    EXPECT_EQ(bitmap->rva, module.rsrc + 0x240);
    EXPECT_EQ(bitmap->size, 40u);
    EXPECT_EQ(pe.findResource(pe::resourceBitmap, 102), nullptr);
    EXPECT_EQ(pe.findResource(pe::resourceVersion, 101), nullptr);
    // The whole section counts, not the 194 bytes that the resource directory gives as its size.
    EXPECT_EQ(pe.resourceSectionBytes(), 0x400u);
}

// What the file holds at an RVA: a section's raw data or the headers, never
// the zeros a section leaves to memory, nor past what the file has.
TEST(PeImage, HoldsOnlyTheBytesTheFileHas) {
    SampleModule module = sampleModule();
    Read file;
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read) << file.error;
    const PeImage& pe = file.image;
    struct Case {
        const char* what;
        uint32_t rva, count;
        bool held;
    };
    // The headers end at 0x400 and the first section starts at 0x1000, so 0x400 belongs to
    // nothing. Four bytes from 0x3FE end at 0x402, two past the raw data of .rdata. The last case
    // has 0x1000 plus 0xFFFFFFFF, which is 0xFFF in 32 bits and would look like an end before the
    // start.
    const Case cases[] = {
        {"the headers", 0, 64, true},
        {"the last bytes of the headers", PeBuilder::headersSize - 4, 4, true},
        {"past the headers, before the first section", PeBuilder::headersSize, 4, false},
        {"a section's start", module.text, 4, true},
        {"a section's last word", module.rdata + 0x3FC, 4, true},
        {"across a section's end", module.rdata + 0x3FE, 4, false},
        {"the part of .data left to memory", module.data + 0x200, 4, false},
        {"past the image", 0x7000, 1, false},
        {"a count that wraps", module.text, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pe.at(c.rva, c.count) != nullptr, c.held) << c.what;
    // sectionOf() goes by the size in memory where at() goes by raw data: 0x700 into .data has a
    // section but no bytes in the file. At 0x800 the section is over, though its page runs on to
    // 0x1000.
    EXPECT_EQ(pe.sectionOf(module.data + 0x700)->name, ".data");
    EXPECT_EQ(pe.sectionOf(module.data + 0x800), nullptr);
}

// A file that is no 32-bit Windows module at all is refused, and says why.
TEST(PeImage, RefusesAFileThatIsNoModule) {
    struct Case {
        const char* what;
        // Works on the finished file and not on the builder, since these cases cut the file short
        // or break headers that PeBuilder writes itself.
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string error;
    };
    // Values go in low byte first: 0x4D5A lands as "ZM", and 0x00004551 as "QE" where "PE"
    // belongs. 0x3C is where the DOS header keeps the PE header's offset; set to 10 bytes before
    // the end, the header starts inside the file but doesn't fit. The file header's fields at 2
    // and 16 are the section count and the optional header's size. The last case leaves two
    // section headers and 8 bytes of the five that the count promises.
    const Case cases[] = {
        {"an empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "not a Windows module: no MZ header"},
        {"a file shorter than the DOS header", [](std::vector<uint8_t>& b) { b.resize(40); },
         "not a Windows module: no MZ header"},
        {"no MZ", [](std::vector<uint8_t>& b) { setFileHalf(b, 0, 0x4D5A); }, "not a Windows module: no MZ header"},
        {"the PE header past the file's end", [](std::vector<uint8_t>& b) { setFileWord(b, 0x3C, 0x10000000); },
         "not a Windows module: no PE header"},
        {"the PE header cut short by the file's end",
         [](std::vector<uint8_t>& b) { setFileWord(b, 0x3C, static_cast<uint32_t>(b.size()) - 10); },
         "not a Windows module: no PE header"},
        {"no PE signature", [](std::vector<uint8_t>& b) { setFileWord(b, PeBuilder::ntOffset, 0x00004551); },
         "not a Windows module: no PE header"},
        {"a PE32+ optional header", [](std::vector<uint8_t>& b) { setFileHalf(b, optionalAt, 0x20B); },
         "not a 32-bit module: its optional header is not PE32"},
        {"an optional header too small for its fields", [](std::vector<uint8_t>& b) { setFileHalf(b, fileHeaderAt + 16, 64); },
         "its optional header is cut short"},
        {"an optional header past the file's end", [](std::vector<uint8_t>& b) { b.resize(optionalAt + 100); },
         "its optional header is cut short"},
        {"97 sections", [](std::vector<uint8_t>& b) { setFileHalf(b, fileHeaderAt + 2, 97); },
         "it has 97 sections, more than the 96 Windows maps"},
        {"a section table past the file's end",
         [](std::vector<uint8_t>& b) { b.resize(sectionHeader + 2 * sizeof(pe::SectionHeader) + 8); },
         "its section table is cut short"},
    };
    for (const Case& c : cases) {
        // A new file for each case, so that no damage carries over to the next.
        std::vector<uint8_t> bytes = sampleModule().pe.bytes();
        c.damage(bytes);
        Read file;
        readBytes(bytes, &file);
        EXPECT_FALSE(file.read) << c.what;
        // A refusal gives one error, compared in full; damage that doesn't stop the read goes to
        // the image's lists of problems, tested below.
        EXPECT_EQ(file.error, c.error) << c.what;
    }
}

// Damage inside a module that is one: read as far as it goes, named in words.
TEST(PeImage, NamesTheDamageInsideAModule) {
    struct Case {
        const char* what;
        std::function<void(SampleModule&)> damage;
        std::string problem;
        // The sample's block and table are both 14 bytes. A block size of 16 therefore runs past
        // the table, and a table of 18 leaves 4 bytes after the block, too few for another 8-byte
        // header. The entry at 12 is the pad, which 0xA000 turns into type 10 at offset 0.
        bool ofRelocations = false;  // in relocations.problems rather than problems
    };
    auto exportField = [](SampleModule& m, uint32_t offset, uint32_t value) { m.pe.put32(m.exportDirectory + offset, value); };
    // The sample's image ends at 0x6000, so no section reaches this RVA.
    const uint32_t outside = 0x9000;
    // With one function slot left, Linkage's index of 1 has nowhere to point. The import directory
    // without a null entry fills the last 20 bytes of .rdata, so the next descriptor would start
    // where the raw data ends. In the resource tree, 104 + 16 + 4 is the second field of the
    // bitmap's language entry: pointed back at directory 104 it makes a loop, which shows as a
    // fourth level. 56 + 16 + 4 is the same field one level up, and 144 without the directory flag
    // puts a data entry there too early.
    const Case cases[] = {
        {"the export directory outside", [=](SampleModule& m) { m.pe.directory(pe::exports, outside, 40); },
         "its export directory lies outside the file"},
        {"the export name outside",
         [=](SampleModule& m) { exportField(m, offsetof(pe::ExportDirectory, name), outside); },
         "its export directory's name is unreadable"},
        {"the name table outside",
         [=](SampleModule& m) { exportField(m, offsetof(pe::ExportDirectory, addressOfNames), outside); },
         "its export tables lie outside the file"},
        {"the function table outside",
         [=](SampleModule& m) { exportField(m, offsetof(pe::ExportDirectory, addressOfFunctions), outside); },
         "its export tables lie outside the file"},
        {"more names than are read",
         [=](SampleModule& m) { exportField(m, offsetof(pe::ExportDirectory, numberOfNames), 2000); },
         "its export directory names 2000 exports, more than the 1024 read"},
        {"an export naming no function slot",
         [=](SampleModule& m) { exportField(m, offsetof(pe::ExportDirectory, numberOfFunctions), 1); },
         "export Linkage names no function slot"},
        {"the import directory outside", [=](SampleModule& m) { m.pe.directory(pe::imports, outside, 60); },
         "its import directory lies outside the file"},
        {"an import directory without its null entry",
         [](SampleModule& m) { m.pe.directory(pe::imports, m.rdata + 0x400 - 20, 20); m.pe.put32(m.rdata + 0x400 - 20 + 12, m.kernelName); },
         "its import directory lies outside the file"},
        {"an imported DLL's name outside",
         [=](SampleModule& m) { m.pe.put32(m.importDirectory + offsetof(pe::ImportDescriptor, name), outside); },
         "an imported DLL's name is unreadable"},
        {"an imported function's name outside", [=](SampleModule& m) { m.pe.put32(m.kernelLookup, outside); },
         "a function imported from KERNEL32.dll has an unreadable name"},
        {"an imported function's name past the section's end",
         [](SampleModule& m) {
             // Two bytes of hint and four of text fill .rdata to its last byte, so a zero would
             // have to come from beyond the section.
             const uint32_t name = m.rdata + 0x400 - 6;
             m.pe.put32(name + 2, 0x41414141);  // after its hint, "AAAA" and no end
             m.pe.put32(m.kernelLookup, name);
         },
         "a function imported from KERNEL32.dll has an unreadable name"},
        {"a lookup table without end",
         [](SampleModule& m) {
             // The last word of .rdata names a good function, so the first entry reads well and
             // the missing end is the one thing wrong with the list.
             m.pe.put32(m.rdata + 0x3FC, m.kernelHintName);
             m.pe.put32(m.importDirectory + offsetof(pe::ImportDescriptor, originalFirstThunk), m.rdata + 0x3FC);
         },
         "the list of functions it imports from KERNEL32.dll does not end inside the file"},
        {"the relocation table outside", [=](SampleModule& m) { m.pe.directory(pe::baseRelocations, outside, 14); },
         "the base relocation table lies outside the file", true},
        {"a relocation block of an odd size", [](SampleModule& m) { m.pe.put32(m.relocationBlock + 4, 11); },
         "relocation block 0 has a size of 11 bytes", true},
        {"a relocation block of no size", [](SampleModule& m) { m.pe.put32(m.relocationBlock + 4, 0); },
         "relocation block 0 has a size of 0 bytes", true},
        {"a relocation block past the table's end", [](SampleModule& m) { m.pe.put32(m.relocationBlock + 4, 16); },
         "relocation block 0 has a size of 16 bytes", true},
        {"a relocation of a type x86 has no use for", [](SampleModule& m) { m.pe.put16(m.relocationBlock + 12, 0xA000); },
         "a relocation of type 10, which 32-bit x86 has no use for", true},
        {"a table that ends inside a block", [](SampleModule& m) { m.pe.directory(pe::baseRelocations, m.relocationBlock, 18); },
         "the relocation table ends inside a block", true},
        {"the resource directory outside", [=](SampleModule& m) { m.pe.directory(pe::resources, outside, 16); },
         "its resource directory lies outside the file"},
        {"a resource's name outside",
         [](SampleModule& m) { m.pe.put32(m.resourceRoot + 16, pe::resourceNamed | 0x10000); },
         "a resource's name lies outside the file"},
        {"a resource's data entry outside", [](SampleModule& m) { m.pe.put32(m.resourceRoot + 104 + 16 + 4, 0x5000); },
         "a resource's data entry lies outside the file"},
        {"a resource tree four levels deep",
         [](SampleModule& m) { m.pe.put32(m.resourceRoot + 104 + 16 + 4, pe::resourceSubdirectory | 104); },
         "its resource directory is not three levels deep"},
        {"a resource tree two levels deep", [](SampleModule& m) { m.pe.put32(m.resourceRoot + 56 + 16 + 4, 144); },
         "its resource directory is not three levels deep"},
    };
    for (const Case& c : cases) {
        SampleModule module = sampleModule();
        // Damage goes in by RVA before the file is made, so directory sizes can be changed through
        // the builder as well.
        c.damage(module);
        Read file;
        readBytes(module.pe.bytes(), &file);
        // These modules must still be read: a case that came back refused would have no list of
        // problems to look in.
        ASSERT_TRUE(file.read) << c.what << ": " << file.error;
        const std::vector<std::string>& problems = c.ofRelocations ? file.image.relocations.problems : file.image.problems;
        EXPECT_TRUE(has(problems, c.problem)) << c.what << ": expected \"" << c.problem << "\" among" << joined(problems);
    }
}

// A loader reads on past a list that does not end; the reader stops and keeps what it read.
TEST(PeImage, KeepsWhatItReadBeforeTheDamage) {
    SampleModule module = sampleModule();
    // This entry was ordinal 300. The new value has its top bit clear, so it is taken as the RVA
    // of a hint and name.
    module.pe.put32(module.kernelLookup + 4, 0x9000);  // the second function's name outside
    Read file;
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read);
    ASSERT_EQ(file.image.imports.size(), 2u);
    // The unreadable function keeps its place with an empty name, and the DLL after it is still
    // read.
    EXPECT_EQ(functionNames(file.image.imports[0]), (std::vector<std::string>{"GetTickCount", ""}));
    EXPECT_EQ(functionNames(file.image.imports[1]), (std::vector<std::string>{"wsprintfA"}));
}

// Raw data the section table places past the file's end is not there to read.
TEST(PeImage, ReadsNothingOfASectionBeyondTheFile) {
    SampleModule module = sampleModule();
    std::vector<uint8_t> bytes = module.pe.bytes();
    // .rsrc is the fourth section added, so its header is at index 3.
    const uint32_t rsrcHeader = sectionHeader + 3 * sizeof(pe::SectionHeader);
    // The file has 0x1200 bytes, so the raw data is said to start at 0x2200.
    const uint32_t beyond = static_cast<uint32_t>(bytes.size()) + 0x1000;
    setFileWord(bytes, rsrcHeader + offsetof(pe::SectionHeader, pointerToRawData), beyond);
    Read file;
    readBytes(bytes, &file);
    ASSERT_TRUE(file.read) << file.error;
    EXPECT_EQ(file.image.at(module.rsrc, 4), nullptr);
    // This is the end that the section table claims, 0x2600, even though the file stops before it.
    // Comparing it with the file's size shows that the file was cut.
    EXPECT_EQ(file.image.endOfSections, uint64_t{beyond} + 0x400);
    EXPECT_GT(file.image.endOfSections, file.image.fileSize);
    EXPECT_TRUE(file.image.resources.empty());
    // The directory's RVA still falls inside .rsrc, but there are no bytes behind it, so it counts
    // as outside the file.
    EXPECT_TRUE(has(file.image.problems, "its resource directory lies outside the file")) << joined(file.image.problems);
    // The rest is read as ever.
    EXPECT_EQ(file.image.exportRva("Linkage"), module.text);
}

// Mapped by a loader, the image reads the same, in place; with no lookup
// table the bound address table names no function.
TEST(PeImage, ReadsAMappedImageAsTheFile) {
    SampleModule module = sampleModule();
    Read file;
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read);
    // `loaded` reads from this buffer in place, so it has to live as long as the image is used.
    const std::vector<uint8_t> image = mapped(file.image, file.bytes);
    PeImage loaded;
    std::string error;
    // readMapped() gets no length, so the headers in the image have to be good: they alone say how
    // far it reaches.
    ASSERT_TRUE(loaded.readMapped(image.data(), &error)) << error;
    EXPECT_TRUE(loaded.mapped());
    // A mapped image has no file behind it, so both file measures are zero.
    EXPECT_EQ(loaded.fileSize, 0u);
    EXPECT_EQ(loaded.endOfSections, 0u);
    EXPECT_TRUE(loaded.problems.empty()) << joined(loaded.problems);
    EXPECT_EQ(loaded.exportRva("Linkage"), file.image.exportRva("Linkage"));
    ASSERT_EQ(loaded.imports.size(), 2u);
    EXPECT_EQ(functionNames(loaded.imports[0]), functionNames(file.image.imports[0]));
    EXPECT_EQ(loaded.relocations.fixupRvas, file.image.relocations.fixupRvas);
    EXPECT_EQ(loaded.resources.size(), 2u);
    // In memory, the part of .data left to memory is there.
    EXPECT_NE(loaded.at(module.data + 0x700, 4), nullptr);
    // Four bytes from two before the end would reach two past the image.
    EXPECT_EQ(loaded.at(loaded.sizeOfImage - 2, 4), nullptr);

    // Clears the first descriptor's lookup table, leaving KERNEL32.dll with its address table
    // alone.
    module.pe.put32(module.importDirectory + offsetof(pe::ImportDescriptor, originalFirstThunk), 0);
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read);
    // A file's address table still names them, until a loader binds it.
    EXPECT_EQ(functionNames(file.image.imports[0]), (std::vector<std::string>{"GetTickCount", "#300"}));
    // Nothing has been bound in this buffer; its slots still hold the file's values. The reader
    // gives no names all the same, because in a mapped image a slot is expected to hold a
    // function's address.
    const std::vector<uint8_t> bound = mapped(file.image, file.bytes);
    ASSERT_TRUE(loaded.readMapped(bound.data(), &error)) << error;
    ASSERT_EQ(loaded.imports.size(), 2u);
    EXPECT_EQ(functionNames(loaded.imports[0]), (std::vector<std::string>{"#?", "#?"}));
}

TEST(PeImage, ComparesDllNamesAsTheLoaderDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Case is ignored for letters alone: "[" and "{" differ by 0x20 just as "A" and "a" do, so a
    // comparison that masks that bit in each character would wrongly match the last pair. A
    // missing ".dll" is not filled in.
    const Case cases[] = {{"KERNEL32.dll", "kernel32.DLL", true}, {"USER32.dll", "USER32.dll", true},
                          {"USER32.dll", "USER32", false},         {"USER32.dll", "USER33.dll", false},
                          {"", "", true},                          {"A[", "a{", false}};
    for (const Case& c : cases) EXPECT_EQ(sameDllName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(ModuleImage, KnowsWhatLiesInsideTheModule) {
    SampleModule module = sampleModule();
    Read file;
    readBytes(module.pe.bytes(), &file);
    ASSERT_TRUE(file.read);
    const uint32_t base = 0x20000000;  // not the preferred base: addresses follow where it lies
    const ModuleImage image(file.image, base, "Tavrin.gau");
    const uint32_t size = image.size();
    struct Case {
        const char* what;
        uint32_t address, bytes;
        bool contains;
    };
    // The range includes its end for zero bytes but not for one. In the wrapping case 0x20000010
    // plus 0xFFFFFFF8 comes to 0x20000008 in 32 bits, which a plain comparison of ends would take
    // as inside.
    const Case cases[] = {{"its first byte", base, 1, true},
                          {"all of it", base, size, true},
                          {"its end, no bytes", base + size, 0, true},
                          {"its end, a byte", base + size, 1, false},
                          {"a byte before it", base - 1, 1, false},
                          {"more bytes than it has", base + 0x10, size, false},
                          {"a count that wraps", base + 0x10, 0xFFFFFFF8, false},
                          {"the preferred base", PeBuilder::imageBase, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(image.contains(c.address, c.bytes), c.contains) << c.what;

    EXPECT_TRUE(image.executable(base + module.text));
    EXPECT_FALSE(image.executable(base + module.rdata));
    EXPECT_FALSE(image.executable(base + 0x9000));
    // Writability follows the section's size in memory, so the whole 0x800 bytes count though the
    // file holds 0x200. The next check runs from 0x7FC to 0x804, four bytes too far.
    EXPECT_TRUE(image.writable(base + module.data, 0x800));
    EXPECT_FALSE(image.writable(base + module.data + 0x7FC, 8)) << "past .data's end";
    EXPECT_FALSE(image.writable(base + module.rdata, 4));
    EXPECT_EQ(image.where(base + 0x1024), "Tavrin.gau+0x1024");
    // An address outside is given as it is, since an offset from the base would mean nothing
    // there.
    EXPECT_EQ(image.where(base - 4), "0x1FFFFFFC (outside Tavrin.gau)");
    EXPECT_NE(image.at(base + module.text, 4), nullptr);
    EXPECT_EQ(image.at(module.text, 4), nullptr) << "an RVA is no address";
    // 0x400 into .data is past its 0x200 raw bytes but inside its 0x800 in memory, so the same
    // address can be writable and still have no bytes to read here.
    EXPECT_EQ(image.at(base + module.data + 0x400, 4), nullptr) << "a file holds no .bss";
}

// The module the build made, read natively: what the stand-in host and every command rely on.
TEST(BuiltModule, ReadsAsASoundGaugeModule) {
    // Without a path the test is skipped; a path that can't be opened fails it two lines on.
    if (builtModulePath().empty()) GTEST_SKIP() << "no module file named on the command line";
    std::ifstream in(builtModulePath(), std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << builtModulePath();
    Read file;
    readBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), &file);
    ASSERT_TRUE(file.read) << file.error;
    const PeImage& pe = file.image;
    EXPECT_TRUE(pe.problems.empty()) << joined(pe.problems);
    EXPECT_TRUE(pe.relocations.problems.empty()) << joined(pe.relocations.problems);
    EXPECT_EQ(pe.machine, pe::machineI386);
    EXPECT_TRUE(pe.characteristics & pe::fileDll);
    // The last section's raw data ends where the file does: nothing is cut off and nothing is
    // appended.
    EXPECT_EQ(pe.endOfSections, pe.fileSize);
    EXPECT_EQ(pe.exportName, "Quillet.gau");
    const uint32_t linkage = pe.exportRva("Linkage");
    // Stops here on 0, the answer for a missing export, because the walk below starts from this
    // RVA.
    ASSERT_NE(linkage, 0u);
    ASSERT_NE(pe.exportRva("ImportTable"), 0u);
    ASSERT_FALSE(pe.imports.empty());
    for (const PeImportedDll& dll : pe.imports) {
        EXPECT_FALSE(dll.functions.empty()) << dll.name;
        for (const PeImportedFunction& function : dll.functions) {
            EXPECT_FALSE(function.name.empty()) << dll.name;
            // A loader writes the function's address into the slot, so it must lie in a section.
            EXPECT_NE(pe.sectionOf(function.slotRva), nullptr) << function.name;
        }
    }
    // A module without address fixups couldn't be moved from its preferred base.
    EXPECT_GT(pe.relocations.addressFixups, 0u);
    // Each value must be an address in the module at its preferred base. The upper bound is
    // included, as a pointer to just past the end is still a proper one.
    for (uint32_t value : pe.relocations.fixupValues) {
        EXPECT_GE(value, pe.imageBase);
        EXPECT_LE(value, pe.imageBase + pe.sizeOfImage);
    }
    EXPECT_FALSE(pe.resources.empty());
    // Each resource's data must be in the file to its last byte, not merely start there.
    for (const PeResource& resource : pe.resources) EXPECT_NE(pe.at(resource.rva, resource.size), nullptr);

    // Its records, followed at its preferred base where the file's pointers point.
    const ModuleImage image(pe, pe.imageBase, "Quillet.gau");
    const ModuleRecords records = walkRecords(image, pe.imageBase + linkage);
    EXPECT_TRUE(records.problems.empty()) << records.firstProblem();
    const WalkedGauge* tavrin = records.gauge("Tavrin");
    ASSERT_NE(tavrin, nullptr);
    EXPECT_FALSE(tavrin->textElements().empty());
    for (const WalkedElement* text : tavrin->textElements()) EXPECT_TRUE(image.executable(text->callback)) << text->name;
    // A routine of 0 is an empty slot and passes; one that is set must point into executable code.
    for (uint32_t routine : tavrin->routines) EXPECT_TRUE(!routine || image.executable(routine));
}

/*
 * Google Test helpers that hold a built gauge module to expected values, from two sides. One reads
 * the module file from disk and checks its PE structure; the others take a version block or
 * element records already in memory and compare them field by field. Expectations that differ
 * between gauges come in as arguments, while those shared by the gauges are written here as
 * literals. A failed ASSERT ends only the helper it stands in, so the calling test carries on
 * unless it checks for fatal failures itself.
 */
#include "gauge_expectations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gauge_fixture.h"
#include "stand_in/loaded_module.h"
#include "stand_in/pe_image.h"

// Asks about a single byte, so it proves where an address starts, not that a whole record or
// routine fits in the image.
bool insideModule(const LoadedGaugeModule& module, const void* address) {
    return imageOfLoadedModule(module.module).contains(address, 1);
}

void expectGaugeModuleFile(const std::string& path, const char* exportName, const std::vector<std::string>& dlls) {
    PeFile file;
    std::string error;
    ASSERT_TRUE(readPeFile(path, &file, &error)) << error;
    const PeImage& image = file.image;
    EXPECT_EQ(image.machine, 0x014C) << "a 32-bit x86 module";
    EXPECT_TRUE(image.characteristics & 0x2000) << "a DLL";
    EXPECT_EQ(image.exportName, exportName);
    std::set<std::string> exports;
    for (const PeNamedExport& e : image.exports) {
        exports.insert(e.name);
        // An export whose address falls in no section gives null here and fails the check rather
        // than being dereferenced.
        const PeSection* section = image.sectionOf(e.rva);
        EXPECT_TRUE(section && !section->executable()) << e.name << " should be a data record, not a routine";
    }
    // Compared as sets: the export order is free, but one name too many or too few fails.
    EXPECT_EQ(exports, (std::set<std::string>{"Linkage", "ImportTable"}));
    for (const PeImportedDll& imported : image.imports) {
        bool named = false;
        // The check runs one way: each import must be listed in `dlls`, but a listed DLL that the
        // module doesn't import passes.
        for (const std::string& dll : dlls) named = named || sameDllName(imported.name, dll);
        EXPECT_TRUE(named) << "imports " << imported.name;
    }
    EXPECT_TRUE(image.directories[pe::baseRelocations].size != 0) << "without relocations the module cannot be moved";
    // The resources are read, never written; GNU ld marks them writable unless the build clears the flag.
    const PeSection* resources = image.sectionOf(image.directories[pe::resources].virtualAddress);
    // Fatal, because the next two checks dereference the pointer.
    ASSERT_TRUE(resources) << "no resource section";
    EXPECT_FALSE(resources->writable()) << "resource section " << resources->name << " is writable";
    EXPECT_FALSE(resources->executable()) << "resource section " << resources->name << " is executable";
}

void expectGaugeVersionBlock(const VersionBlock& version,
                             const std::vector<std::pair<std::string, std::string>>& strings) {
    ASSERT_TRUE(version.present) << "no version block 1 under the module's language";
    expectGaugeVersionFixedPart(version.fixed);
    EXPECT_EQ(version.strings, strings);
    // The language is the low word and the code page the high one: 1200 is 0x04B0, so the value is
    // 0x04B00409.
    EXPECT_EQ(version.translations, (std::vector<uint32_t>{0x0409 | 1200u << 16}));
}

void expectBitmapElement(const BitmapElement& bitmap, const BitmapExpected& expected, const GaugeDescriptor* gauge) {
    EXPECT_EQ(bitmap.common.kind, 0u);
    EXPECT_EQ(bitmap.common.resource, expected.resource);
    EXPECT_EQ(bitmap.common.x, expected.x);
    EXPECT_EQ(bitmap.common.y, expected.y);
    EXPECT_EQ(bitmap.common.descriptor, gauge);
    EXPECT_EQ(bitmap.common.flags, expected.flags);
    EXPECT_EQ(bitmap.imageRef, nullptr) << "null until installElements";
    EXPECT_TRUE(allZero(bitmap.common.reserved16, 16) && bitmap.common.reserved36 == 0 &&
                allZero(bitmap.common.reserved52, 8) && allZero(bitmap.reserved64, 16));
    ASSERT_NE(bitmap.common.children, nullptr);
    for (size_t i = 0; i < expected.children; ++i) EXPECT_NE(bitmap.common.children[i], nullptr) << "child " << i;
    // With two expected children, entries 0 and 1 must be set and entry 2 null; with none, entry 0
    // itself must be null.
    EXPECT_EQ(bitmap.common.children[expected.children], nullptr) << "the children end after " << expected.children;
}

void expectTextElement(const TextElement& text, const TextExpected& expected, const GaugeDescriptor* gauge,
                       const FailureBinding* failures, const LoadedGaugeModule& module) {
    SCOPED_TRACE(expected.what);
    EXPECT_EQ(text.common.kind, 2u);
    EXPECT_EQ(text.common.resource, -1);
    EXPECT_EQ(text.common.x, expected.x);
    EXPECT_EQ(text.common.y, expected.y);
    EXPECT_EQ(text.common.descriptor, gauge);
    EXPECT_EQ(text.common.children, nullptr);
    // Compares addresses, so a separate list with equal contents fails.
    EXPECT_EQ(text.common.failures, failures) << "every element of the gauge shares one failure list";
    EXPECT_EQ(text.common.flags, 0x6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text.sources[i].id, expected.sources[i]) << "source " << i + 1;
    EXPECT_TRUE(insideModule(module, reinterpret_cast<const void*>(text.callback))) << "a callback of the module";
    EXPECT_EQ(text.textBuffer, nullptr) << "null until the host gives one";
    EXPECT_EQ(text.width, expected.width);
    EXPECT_EQ(text.height, expected.height);
    EXPECT_EQ(text.foregroundColour, expected.foreground);
    EXPECT_EQ(text.backgroundColour, expected.background);
    EXPECT_EQ(text.highlightColour, expected.highlight);
    // Zeroed first and filled with at most 31 characters, so a terminator always remains. All 32
    // bytes are compared: for "Arial", the 27 bytes after the name must be zero too.
    char face[32] = {};
    std::strncpy(face, expected.fontFace, sizeof face - 1);
    EXPECT_EQ(std::memcmp(text.fontFace, face, sizeof face), 0)
        << "\"" << expected.fontFace << "\", zero-filled to 32 bytes";
    EXPECT_EQ(text.fontWeight, 400u);
    EXPECT_EQ(text.charset, 1u);
    // 0x25 is DT_CENTER (0x1), DT_VCENTER (0x4) and DT_SINGLELINE (0x20) together.
    EXPECT_EQ(text.textFormatFlags, 0x25u);
    EXPECT_EQ(text.maximumTextLength, expected.maximumTextLength);
    EXPECT_TRUE(allZero(text.common.reserved16, 16) && text.common.reserved36 == 0 &&
                allZero(text.common.reserved52, 8) && allZero(text.reserved144, 36) && text.reserved188 == 0 &&
                allZero(text.reserved200, 8) && allZero(text.reserved220, 28) && allZero(text.reserved296, 16));
    for (const HostVariable& source : text.sources)
        EXPECT_TRUE(source.value == 0.0 && allZero(source.reserved4, 8) && allZero(source.reserved20, 8));
}

// Quillet.gau as a file: what it exports and imports, and its resources.
#include <gtest/gtest.h>

#include <set>

#include "gauge_expectations.h"
#include "gauge_fixture.h"
#include "module_resources.h"

namespace {

// Works out as 0x01 << 10 | 0x07 = 0x0407, the language number that the messages and the resource
// list below spell out.
constexpr WORD german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

TEST(QuilletFile, ExportsTwoDataRecordsAndImportsOnlySystemDlls) {
    expectGaugeModuleFile(gaugeModulePath(), "Quillet.gau", {"KERNEL32.dll", "USER32.dll"});
}

class QuilletResources : public GaugeTest {
protected:
    QuilletResources() : GaugeTest("Tavrin") {}
};

TEST_F(QuilletResources, FaceBitmapIsAPlainWarmGreyRectangle) {
    const std::vector<uint8_t> dib = resourceBytes(module.module, RT_BITMAP, MAKEINTRESOURCEA(4096), german);
    // 40 bytes of header, 256 palette entries of 4 bytes and 100 x 30 one-byte pixels make 40 +
    // 1024 + 3000 = 4064. Rows of 100 bytes are already a multiple of four, so they carry no
    // padding. The test stops here on another size, because the reads below rely on it.
    ASSERT_EQ(dib.size(), 4064u) << "bitmap 4096 under language 0x0407";
    const struct {
        const char* field;
        size_t offset, bytes;
        uint32_t value;
    } header[] = {
        {"header size", 0, 4, 40},  {"width", 4, 4, 100},           {"height", 8, 4, 30},
        {"planes", 12, 2, 1},       {"bits per pixel", 14, 2, 8},   {"compression", 16, 4, 0},
        {"image size", 20, 4, 3000}, {"x pixels per metre", 24, 4, 2952}, {"y pixels per metre", 28, 4, 2952},
        {"colours used", 32, 4, 0}, {"colours important", 36, 4, 0},
    };
    // The two-byte fields need the narrower read: four bytes at offset 12 would take in the bits
    // per pixel too and give 0x80001 instead of 1.
    for (const auto& field : header)
        EXPECT_EQ(field.bytes == 4 ? littleEndian32(dib, field.offset) : littleEndian16(dib, field.offset),
                  field.value)
            << field.field;

    auto colour = [&](int index) { return littleEndian32(dib, 40 + 4 * index); };  // 0x00RRGGBB as stored
    // Swaps red and blue, which makes blue the most significant byte for the comparisons below.
    // Entry 179 is stored as 0x00948B83 and becomes 0x838B94.
    auto bbggrr = [&](int index) {
        const uint32_t c = colour(index);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    };
    std::set<uint32_t> distinct;
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colour(i);
        EXPECT_EQ(c >> 24, 0u) << "palette entry " << i;
        const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        EXPECT_TRUE(std::abs(r - g) <= 50 && std::abs(g - b) <= 50 && std::abs(r - b) <= 50)
            << "palette entry " << i << " is not near-neutral";
        // Entries 0 to 253 climb strictly from black to white when compared with blue first. The
        // last two stand outside that order: 0x45445C at 254 is far below the white at 253.
        if (i > 0 && i <= 253) {
            EXPECT_GT(bbggrr(i), bbggrr(i - 1)) << "palette entry " << i << " does not rise";
        }
        distinct.insert(c);
    }
    // The climb already proves the first 254 entries differ; the set extends this to 254 and 255,
    // which must repeat none of the others.
    EXPECT_EQ(distinct.size(), 256u);
    EXPECT_EQ(bbggrr(0), 0x000000u);
    EXPECT_EQ(bbggrr(253), 0xFFFFFFu);
    EXPECT_EQ(bbggrr(179), 0x838B94u) << "red 148, green 139, blue 131";
    EXPECT_EQ(bbggrr(254), 0x45445Cu) << "red 92, green 68, blue 69";
    EXPECT_EQ(bbggrr(255), 0x545356u) << "red 86, green 83, blue 84";
    size_t notFace = 0;
    // Pixels start at byte 1064, after header and palette. Counting the mismatches gives one
    // failure at most, where a check per pixel could give 3000.
    for (size_t i = 40 + 1024; i < dib.size(); ++i) notFace += dib[i] != 179;
    EXPECT_EQ(notFace, 0u) << "every pixel is palette index 179";
}

TEST_F(QuilletResources, CarriesItsFaceAndVersionBlockAndNothingElse) {
    // Comparing the whole list makes an added resource fail as surely as a missing one, and ties
    // each entry to its language as well.
    EXPECT_EQ(resourceList(module.module),
              (std::vector<std::string>{"RT_BITMAP 4096, language 0x0407", "RT_VERSION 1, language 0x0407"}));
}

TEST_F(QuilletResources, VersionBlock) {
    expectGaugeVersionBlock(versionBlock(module.module, german),
                            {{"CompanyName", "Quillet Gauges"},
                             {"FileDescription", "Flight Simulator 98 Gauge"},
                             {"FileVersion", "1.0.0"},
                             {"LegalCopyright", "Copyright (C) Quillet Gauges"},
                             {"ProductName", "Tavrin"},
                             {"ProductVersion", "1.0.0"}});
}

}  // namespace

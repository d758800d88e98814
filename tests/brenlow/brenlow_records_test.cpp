// The records a host reads from Brenlow.gau, at load, before any routine runs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gauge_expectations.h"
#include "gauge_fixture.h"
#include "module_resources.h"

namespace {

// Compares the records a host reads from the loaded module with fixed expectations: the linkage
// and its descriptor, the background bitmap with its failure list, the four lights, and the
// resources. The fixture loads the module and supplies `module`, `gauge` and `host` to the tests.
// Only the mouse region check calls start(), because it takes the list's address from the calls
// the host recorded. The language here comes to 0x0409 (sublanguage 1 shifted left by 10 bits,
// plus 9), the same number the resource list spells out.
constexpr WORD usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class BrenlowRecords : public GaugeTest {
protected:
    BrenlowRecords() : GaugeTest("Brenlow") {}
};

TEST_F(BrenlowRecords, LinkageImportTableAndDescriptor) {
    const ModuleLinkage& linkage = *module.linkage;
    EXPECT_EQ(linkage.moduleKind, 0x13u);
    EXPECT_NE(linkage.moduleInit, nullptr);
    EXPECT_NE(linkage.moduleDeinit, nullptr);
    EXPECT_NE(linkage.moduleDeinit, linkage.moduleInit) << "two separate routines";
    EXPECT_TRUE(allZero(linkage.reserved, sizeof linkage.reserved));
    EXPECT_EQ(linkage.descriptors[0], gauge);
    EXPECT_EQ(linkage.descriptors[1], nullptr);
    EXPECT_EQ(module.importTable[0].moduleId, 0x0Fu);
    EXPECT_EQ(module.importTable[1].moduleId, 0u);
    EXPECT_EQ(module.importTable[1].address, nullptr);

    EXPECT_EQ(gauge->headerValue, 0x262u);
    EXPECT_STREQ(gauge->name, "Brenlow");
    EXPECT_EQ(gauge->elements[0], &background()->common);
    EXPECT_EQ(gauge->elements[1], nullptr);
    // The routines do not all share one signature, so each is cast to a plain address. The loop
    // checks only that it points into this module; none of them is called.
    const void* routines[] = {reinterpret_cast<void*>(gauge->onQuery),    reinterpret_cast<void*>(gauge->onInstall),
                              reinterpret_cast<void*>(gauge->onInitialise), reinterpret_cast<void*>(gauge->onUpdate),
                              reinterpret_cast<void*>(gauge->onRender),   reinterpret_cast<void*>(gauge->onDraw),
                              reinterpret_cast<void*>(gauge->onKill)};
    for (const void* routine : routines) EXPECT_TRUE(insideModule(module, routine));
    EXPECT_EQ(gauge->reserved40, 0u);
    EXPECT_EQ(gauge->sizeValue, 100u);
    EXPECT_TRUE(allZero(gauge->reserved48, sizeof gauge->reserved48));
}

TEST_F(BrenlowRecords, BackgroundFailuresAndMouseRegions) {
    const BitmapElement& bitmap = *background();
    // Compared before start(), so the bitmap is seen before this test has the host install
    // anything.
    expectBitmapElement(bitmap, {255, 0, 0, 0x13u, 4}, gauge);

    const FailureBinding* failures = bitmap.common.failures;
    EXPECT_TRUE(failures[0].failureKey == 1 && failures[0].action == 2 && failures[0].reserved == 0);
    EXPECT_TRUE(allZero(&failures[1], sizeof failures[1])) << "the list ends after one binding";

    start();
    // Install makes three calls: installElements at index 0, installMouseRegions at 1,
    // registerMouseRegions at 2. Index 1 therefore carries the region list as its first argument,
    // a number cast back to a pointer; another call ahead of it would shift the index.
    const auto* regions = reinterpret_cast<const MouseRegion*>(host.calls()[1].arguments[0]);
    const uint32_t kinds[] = {1, 3, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("mouse region record " + std::to_string(i + 1));
        EXPECT_EQ(regions[i].kind, kinds[i]);
        EXPECT_EQ(regions[i].cursor, -1);
        EXPECT_TRUE(regions[i].x == 0 && regions[i].y == 0 && regions[i].width == 0 && regions[i].height == 0);
        EXPECT_TRUE(regions[i].eventMask == 0 && regions[i].handler == nullptr);
    }
}

TEST_F(BrenlowRecords, FourLights) {
    constexpr uint32_t green = 0x0000FF00, lampGrey = 0x00515151;
    // Rows follow the order of textElement(i). The last number equals the length of the word, 4
    // for NOSE and 5 for RIGHT. Colours are 0x00BBGGRR, so 0x0000FF00 is pure green and 0x00515151
    // has 81 in all three parts.
    const TextExpected lights[] = {
        {"NOSE", 49, 16, 34, 12, {332, 1, 0}, green, lampGrey, lampGrey, "Small Fonts", 4},
        {"LEFT", 7, 56, 33, 12, {333, 1, 0}, green, lampGrey, lampGrey, "Small Fonts", 4},
        {"CENT", 49, 56, 34, 12, {333, 1, 0}, green, lampGrey, lampGrey, "Small Fonts", 4},  // LEFT's leg variable
        {"RIGHT", 88, 56, 38, 12, {334, 1, 0}, green, lampGrey, lampGrey, "Small Fonts", 5},
    };
    // A set keeps equal addresses once, so two lights sharing a callback would leave fewer than
    // four entries.
    std::set<const void*> callbacks;
    for (int i = 0; i < 4; ++i) {
        expectTextElement(*textElement(i), lights[i], gauge, background()->common.failures, module);
        callbacks.insert(reinterpret_cast<const void*>(textElement(i)->callback));
    }
    EXPECT_EQ(callbacks.size(), 4u) << "one callback per light";
}

TEST(BrenlowFile, ExportsTwoDataRecordsAndImportsOnlySystemDlls) {
    expectGaugeModuleFile(gaugeModulePath(), "Brenlow.gau", {"KERNEL32.dll", "USER32.dll", "DSOUND.dll"});
}

TEST_F(BrenlowRecords, VersionBlock) {
    expectGaugeVersionBlock(versionBlock(module.module, usEnglish),
                            {{"CompanyName", "Brenlow Gauges"},
                             {"FileDescription", "FS98 Gauge"},
                             {"FileVersion", "1.0"},
                             {"LegalCopyright", "Copyright (C) Brenlow Gauges"},
                             {"ProductName", "Brenlow"},
                             {"ProductVersion", "1.0"}});
}

TEST_F(BrenlowRecords, ResourcesAreAllUsEnglish) {
    EXPECT_FALSE(resourceBytes(module.module, RT_BITMAP, MAKEINTRESOURCEA(255), usEnglish).empty());
    EXPECT_EQ(resourceBytes(module.module, "WAV", "GEAR_WARNING", usEnglish).size(), 56872u);
}

TEST_F(BrenlowRecords, CarriesItsPanelSoundAndVersionBlockAndNothingElse) {
    // The whole list is compared, so an extra, missing or reordered entry fails, and so does a
    // resource in another language.
    EXPECT_EQ(resourceList(module.module),
              (std::vector<std::string>{"RT_BITMAP 255, language 0x0409", "RT_VERSION 1, language 0x0409",
                                        "WAV GEAR_WARNING, language 0x0409"}));
}

}  // namespace

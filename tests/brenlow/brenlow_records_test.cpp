// The records a host reads from Brenlow.gau, at load, before any routine runs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gauge_fixture.h"
#include "module_resources.h"
#include "stand_in/pe_layout.h"

namespace {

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
    EXPECT_TRUE(gauge->onQuery && gauge->onInstall && gauge->onInitialise && gauge->onUpdate && gauge->onRender &&
                gauge->onDraw && gauge->onKill);
    EXPECT_EQ(gauge->reserved40, 0u);
    EXPECT_EQ(gauge->sizeValue, 100u);
    EXPECT_TRUE(allZero(gauge->reserved48, sizeof gauge->reserved48));
}

TEST_F(BrenlowRecords, BackgroundFailuresAndMouseRegions) {
    const BitmapElement& bitmap = *background();
    EXPECT_EQ(bitmap.common.kind, 0u);
    EXPECT_EQ(bitmap.common.resource, 255);
    EXPECT_EQ(bitmap.common.x, 0);
    EXPECT_EQ(bitmap.common.y, 0);
    EXPECT_EQ(bitmap.common.descriptor, gauge);
    EXPECT_EQ(bitmap.common.flags, 0x13u);
    EXPECT_EQ(bitmap.imageRef, nullptr);
    EXPECT_TRUE(allZero(bitmap.common.reserved16, 16) && bitmap.common.reserved36 == 0 &&
                allZero(bitmap.common.reserved52, 8) && allZero(bitmap.reserved64, 16));
    EXPECT_EQ(bitmap.common.children[4], nullptr) << "four lights";

    const FailureBinding* failures = bitmap.common.failures;
    EXPECT_TRUE(failures[0].failureKey == 1 && failures[0].action == 2 && failures[0].reserved == 0);
    EXPECT_TRUE(allZero(&failures[1], sizeof failures[1])) << "the list ends after one binding";

    start();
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
    const struct {
        const char* label;
        int32_t x, y, width;
        uint32_t legVariable, maximumLength;
    } lights[] = {
        {"NOSE", 49, 16, 34, 332, 4},
        {"LEFT", 7, 56, 33, 333, 4},
        {"CENT", 49, 56, 34, 333, 4},  // the same leg variable as LEFT
        {"RIGHT", 88, 56, 38, 334, 5},
    };
    std::set<const void*> callbacks;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lights[i].label);
        const TextElement& light = *textElement(i);
        EXPECT_EQ(light.common.kind, 2u);
        EXPECT_EQ(light.common.resource, -1);
        EXPECT_EQ(light.common.x, lights[i].x);
        EXPECT_EQ(light.common.y, lights[i].y);
        EXPECT_EQ(light.width, lights[i].width);
        EXPECT_EQ(light.height, 12);
        EXPECT_EQ(light.common.descriptor, gauge);
        EXPECT_EQ(light.common.children, nullptr);
        EXPECT_EQ(light.common.failures, background()->common.failures);
        EXPECT_EQ(light.common.flags, 0x6u);
        EXPECT_EQ(light.sources[0].id, lights[i].legVariable);
        EXPECT_EQ(light.sources[1].id, 1u);
        EXPECT_EQ(light.sources[2].id, 0u);
        EXPECT_NE(light.callback, nullptr);
        callbacks.insert(reinterpret_cast<const void*>(light.callback));
        EXPECT_EQ(light.textBuffer, nullptr);
        EXPECT_EQ(light.foregroundColour, 0x0000FF00u);
        EXPECT_EQ(light.backgroundColour, 0x00515151u);
        EXPECT_EQ(light.highlightColour, 0x00515151u);
        char face[32] = "Small Fonts";
        EXPECT_EQ(std::memcmp(light.fontFace, face, sizeof face), 0);
        EXPECT_EQ(light.fontWeight, 400u);
        EXPECT_EQ(light.charset, 1u);
        EXPECT_EQ(light.textFormatFlags, 0x25u);
        EXPECT_EQ(light.maximumTextLength, lights[i].maximumLength);
        EXPECT_EQ(light.maximumTextLength, std::strlen(lights[i].label)) << "room for the label";
        EXPECT_TRUE(allZero(light.reserved144, 36) && light.reserved188 == 0 && allZero(light.reserved200, 8) &&
                    allZero(light.reserved220, 28) && allZero(light.reserved296, 16) &&
                    light.common.reserved36 == 0 && allZero(light.common.reserved16, 16));
        for (const HostVariable& source : light.sources)
            EXPECT_TRUE(source.value == 0.0 && allZero(source.reserved4, 8) && allZero(source.reserved20, 8));
    }
    EXPECT_EQ(callbacks.size(), 4u) << "one callback per light";
}

TEST(BrenlowFile, ExportsTwoDataRecordsAndImportsOnlySystemDlls) {
    PeLayout image;
    std::string error;
    ASSERT_TRUE(readPeLayout(gaugeModulePath(), &image, &error)) << error;
    EXPECT_EQ(image.machine, 0x014C);
    EXPECT_TRUE(image.characteristics & 0x2000) << "a DLL";
    EXPECT_EQ(image.exportName, "Brenlow.gau");
    std::set<std::string> exports;
    for (const PeNamedExport& e : image.exports) {
        exports.insert(e.name);
        const PeSection* section = image.sectionOf(e.rva);
        EXPECT_TRUE(section && !section->executable()) << e.name << " should be a data record";
    }
    EXPECT_EQ(exports, (std::set<std::string>{"Linkage", "ImportTable"}));
    for (const PeImportedDll& imported : image.imports)
        EXPECT_TRUE(sameDllName(imported.name, "KERNEL32.dll") || sameDllName(imported.name, "USER32.dll") ||
                    sameDllName(imported.name, "DSOUND.dll"))
            << "imports " << imported.name;
    EXPECT_TRUE(image.directories[peBaseRelocations].size != 0);
}

TEST_F(BrenlowRecords, VersionBlock) {
    const VersionBlock version = versionBlock(module.module, usEnglish);
    ASSERT_TRUE(version.present) << "version block 1 under language 0x0409";
    expectGaugeVersionFixedPart(version.fixed);
    ASSERT_EQ(version.strings.size(), 6u);
    const std::pair<std::string, std::string> expected[] = {
        {"CompanyName", version.strings[0].second}, {"FileDescription", "FS98 Gauge"},
        {"FileVersion", "1.0"},                     {"LegalCopyright", version.strings[3].second},
        {"ProductName", "Brenlow"},                 {"ProductVersion", "1.0"},
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(version.strings[i], expected[i]);
    EXPECT_EQ(version.translations, (std::vector<uint32_t>{0x0409 | 1200u << 16}));
}

TEST_F(BrenlowRecords, ResourcesAreAllUsEnglish) {
    EXPECT_FALSE(resourceBytes(module.module, RT_BITMAP, MAKEINTRESOURCEA(255), usEnglish).empty());
    EXPECT_EQ(resourceBytes(module.module, "WAV", "GEAR_WARNING", usEnglish).size(), 56872u);
}

}  // namespace

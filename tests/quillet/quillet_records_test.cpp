// The records a host reads from Quillet.gau, at load, before any routine runs.
#include <gtest/gtest.h>

#include <cstring>

#include "gauge_fixture.h"

namespace {

class QuilletRecords : public GaugeTest {
protected:
    QuilletRecords() : GaugeTest("Tavrin") {}
};

bool insideModule(const LoadedGaugeModule& module, const void* address, uint32_t sizeOfImage) {
    auto at = reinterpret_cast<uintptr_t>(address);
    return at >= loadedBase(module) && at < loadedBase(module) + sizeOfImage;
}

TEST_F(QuilletRecords, LinkageAndImportTable) {
    const ModuleLinkage& linkage = *module.linkage;
    EXPECT_EQ(linkage.moduleKind, 0x13u);
    EXPECT_NE(linkage.moduleInit, nullptr);
    EXPECT_EQ(linkage.moduleDeinit, linkage.moduleInit) << "one empty routine serves as both";
    EXPECT_TRUE(allZero(linkage.reserved, sizeof linkage.reserved));
    EXPECT_EQ(linkage.descriptors[0], gauge);
    EXPECT_EQ(linkage.descriptors[1], nullptr);

    EXPECT_EQ(module.importTable[0].moduleId, 0x0Fu);
    EXPECT_EQ(module.importTable[0].address, host.services()) << "the loader fills it";
    EXPECT_EQ(module.importTable[1].moduleId, 0u);
    EXPECT_EQ(module.importTable[1].address, nullptr);
}

TEST_F(QuilletRecords, Descriptor) {
    EXPECT_EQ(gauge->headerValue, 0x262u);
    EXPECT_STREQ(gauge->name, "Tavrin");
    EXPECT_EQ(gauge->elements[1], nullptr) << "one top-level element";
    const void* routines[] = {reinterpret_cast<void*>(gauge->onQuery),    reinterpret_cast<void*>(gauge->onInstall),
                              reinterpret_cast<void*>(gauge->onInitialise), reinterpret_cast<void*>(gauge->onUpdate),
                              reinterpret_cast<void*>(gauge->onRender),   reinterpret_cast<void*>(gauge->onDraw),
                              reinterpret_cast<void*>(gauge->onKill)};
    for (const void* routine : routines) EXPECT_TRUE(insideModule(module, routine, 1u << 20));
    EXPECT_EQ(gauge->reserved40, 0u);
    EXPECT_EQ(gauge->sizeValue, 57u);
    EXPECT_TRUE(allZero(gauge->reserved48, sizeof gauge->reserved48));
}

TEST_F(QuilletRecords, BackgroundAndReadout) {
    const BitmapElement& bitmap = *background();
    EXPECT_EQ(bitmap.common.kind, 0u);
    EXPECT_EQ(bitmap.common.resource, 4096);
    EXPECT_EQ(bitmap.common.x, 1);
    EXPECT_EQ(bitmap.common.y, 1);
    EXPECT_EQ(bitmap.common.descriptor, gauge);
    EXPECT_EQ(bitmap.common.flags, 0x2u);
    EXPECT_EQ(bitmap.imageRef, nullptr) << "null until installElements";
    EXPECT_TRUE(allZero(bitmap.common.reserved16, 16) && bitmap.common.reserved36 == 0 &&
                allZero(bitmap.common.reserved52, 8) && allZero(bitmap.reserved64, 16));
    ASSERT_NE(bitmap.common.children, nullptr);
    EXPECT_EQ(bitmap.common.children[1], nullptr) << "one child";

    const TextElement& readout = *textElement(0);
    EXPECT_EQ(readout.common.kind, 2u);
    EXPECT_EQ(readout.common.resource, -1);
    EXPECT_EQ(readout.common.x, 2);
    EXPECT_EQ(readout.common.y, 2);
    EXPECT_EQ(readout.common.descriptor, gauge);
    EXPECT_EQ(readout.common.children, nullptr);
    EXPECT_EQ(readout.common.failures, bitmap.common.failures) << "both elements share one failure list";
    EXPECT_EQ(readout.common.flags, 0x6u);
    for (const HostVariable& source : readout.sources) EXPECT_EQ(source.id, 0u) << "no source variable";
    EXPECT_TRUE(insideModule(module, reinterpret_cast<void*>(readout.callback), 1u << 20));
    EXPECT_EQ(readout.textBuffer, nullptr);
    EXPECT_EQ(readout.width, 100);
    EXPECT_EQ(readout.height, 30);
    EXPECT_EQ(readout.foregroundColour, 0x0000FF00u);
    EXPECT_EQ(readout.backgroundColour, 0x00000000u);
    EXPECT_EQ(readout.highlightColour, 0x005C5C5Cu);
    char arial[32] = "Arial";
    EXPECT_EQ(std::memcmp(readout.fontFace, arial, sizeof arial), 0) << "\"Arial\", zero-filled to 32 bytes";
    EXPECT_EQ(readout.fontWeight, 400u);
    EXPECT_EQ(readout.charset, 1u);
    EXPECT_EQ(readout.textFormatFlags, 0x25u);
    EXPECT_EQ(readout.maximumTextLength, 3u);
    EXPECT_TRUE(allZero(readout.sources, sizeof readout.sources) && allZero(readout.reserved144, 36) &&
                readout.reserved188 == 0 && allZero(readout.reserved200, 8) && allZero(readout.reserved220, 28) &&
                allZero(readout.reserved296, 16));
}

TEST_F(QuilletRecords, FailureList) {
    const FailureBinding* failures = background()->common.failures;
    const FailureBinding expected[] = {{1, 2, 0}, {10, 1, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(failures[i].failureKey, expected[i].failureKey) << "record " << i;
        EXPECT_EQ(failures[i].action, expected[i].action) << "record " << i;
        EXPECT_EQ(failures[i].reserved, 0u) << "record " << i;
    }
}

TEST_F(QuilletRecords, MouseRegionList) {
    start();
    ASSERT_GE(host.calls().size(), 2u);
    const auto* regions = reinterpret_cast<const MouseRegion*>(host.calls()[1].arguments[0]);
    struct Expected {
        uint32_t kind;
        int32_t x, y, width, height, cursor;
        uint32_t eventMask;
        bool hasHandler;
    } const expected[] = {
        {1, 0, 0, 0, 0, -1, 0, false},  {1, 1, 1, 100, 30, 5, 0x20000000, true}, {3, 0, 0, 0, 0, -1, 0, false},
        {3, 0, 0, 0, 0, -1, 0, false},  {0, 0, 0, 0, 0, -1, 0, false},
    };
    for (int i = 0; i < 5; ++i) {
        const MouseRegion& r = regions[i];
        SCOPED_TRACE("mouse region record " + std::to_string(i + 1));
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.x, expected[i].x);
        EXPECT_EQ(r.y, expected[i].y);
        EXPECT_EQ(r.width, expected[i].width);
        EXPECT_EQ(r.height, expected[i].height);
        EXPECT_EQ(r.cursor, expected[i].cursor);
        EXPECT_EQ(r.eventMask, expected[i].eventMask);
        EXPECT_EQ(r.handler != nullptr, expected[i].hasHandler);
        EXPECT_TRUE(r.reserved24 == 0 && r.reserved32 == 0 && r.reserved40 == 0);
    }
}

}  // namespace

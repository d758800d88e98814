// The records a host reads from Quillet.gau, at load, before any routine runs.
#include <gtest/gtest.h>

#include <cstring>

#include "gauge_expectations.h"
#include "gauge_fixture.h"

namespace {

class QuilletRecords : public GaugeTest {
protected:
    QuilletRecords() : GaugeTest("Tavrin") {}
};

TEST_F(QuilletRecords, LinkageAndImportTable) {
    const ModuleLinkage& linkage = *module.linkage;
    EXPECT_EQ(linkage.moduleKind, 0x13u);
    EXPECT_NE(linkage.moduleInit, nullptr);
    EXPECT_EQ(linkage.moduleDeinit, linkage.moduleInit) << "one empty routine serves as both";
    EXPECT_TRUE(allZero(linkage.reserved, sizeof linkage.reserved));
    EXPECT_EQ(linkage.descriptors[0], gauge);
    // The list carries no count; the null after the single descriptor is what ends it.
    EXPECT_EQ(linkage.descriptors[1], nullptr);

    EXPECT_EQ(module.importTable[0].moduleId, 0x0Fu);
    // The zero entry closes the table after its one import. The address in entry 0 is left to the
    // load-state test below, which looks at it before a host has written there.
    EXPECT_EQ(module.importTable[1].moduleId, 0u);
    EXPECT_EQ(module.importTable[1].address, nullptr);
}

// The module's own value, read before any host writes its services' address there.
TEST(QuilletLoadState, TheImportTableEntryIsNullUntilTheHostFillsIt) {
    // Loaded directly, not through the fixture, so that no host has filled the table. Windows
    // hands back the same copy of a module that is still loaded, so the null seen below also
    // depends on nobody else in the process holding this one.
    HMODULE quillet = loadLibraryByUtf8Path(gaugeModulePath());
    ASSERT_NE(quillet, nullptr) << gaugeModulePath();
    const auto* table = reinterpret_cast<const ImportEntry*>(GetProcAddress(quillet, "ImportTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].moduleId, 0x0Fu);
    EXPECT_EQ(table[0].address, nullptr);
    FreeLibrary(quillet);
}

TEST_F(QuilletRecords, Descriptor) {
    EXPECT_EQ(gauge->headerValue, 0x262u);
    EXPECT_STREQ(gauge->name, "Tavrin");
    EXPECT_EQ(gauge->elements[1], nullptr) << "one top-level element";
    // The seven routines have different signatures, so they are cast to plain addresses to go
    // through one loop.
    const void* routines[] = {reinterpret_cast<void*>(gauge->onQuery),    reinterpret_cast<void*>(gauge->onInstall),
                              reinterpret_cast<void*>(gauge->onInitialise), reinterpret_cast<void*>(gauge->onUpdate),
                              reinterpret_cast<void*>(gauge->onRender),   reinterpret_cast<void*>(gauge->onDraw),
                              reinterpret_cast<void*>(gauge->onKill)};
    for (const void* routine : routines) EXPECT_TRUE(insideModule(module, routine));
    EXPECT_EQ(gauge->reserved40, 0u);
    EXPECT_EQ(gauge->sizeValue, 57u);
    EXPECT_TRUE(allZero(gauge->reserved48, sizeof gauge->reserved48));
}

TEST_F(QuilletRecords, BackgroundAndReadout) {
    const BitmapElement& bitmap = *background();
    expectBitmapElement(bitmap, {4096, 1, 1, 0x2u, 1}, gauge);
    // The readout's check is given the bitmap's own failure list pointer, so the list compared
    // record by record in the next test is the one expected here too.
    expectTextElement(*textElement(0),
                      {"the readout", 2, 2, 100, 30, {0, 0, 0}, 0x0000FF00, 0x00000000, 0x005C5C5C, "Arial", 3},
                      gauge, bitmap.common.failures, module);
}

TEST_F(QuilletRecords, FailureList) {
    const FailureBinding* failures = background()->common.failures;
    const FailureBinding expected[] = {{1, 2, 0}, {10, 1, 0}, {0, 0, 0}};
    // The third pass reads the all-zero record that ends the list, so a missing terminator fails
    // as well.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(failures[i].failureKey, expected[i].failureKey) << "record " << i;
        EXPECT_EQ(failures[i].action, expected[i].action) << "record " << i;
        EXPECT_EQ(failures[i].reserved, 0u) << "record " << i;
    }
}

TEST_F(QuilletRecords, MouseRegionList) {
    // The region list is reached through what the gauge passes to the host: after the start, the
    // first argument of the second recorded call holds its address. The size check keeps the index
    // valid if fewer calls were made.
    start();
    ASSERT_GE(host.calls().size(), 2u);
    const auto* regions = reinterpret_cast<const MouseRegion*>(host.calls()[1].arguments[0]);
    struct Expected {
        uint32_t kind;
        int32_t x, y, width, height, cursor;
        uint32_t eventMask;
        // Two records of kind 1 are matched by two of kind 3, and a kind 0 record comes last. Just
        // the second has an area and a handler: 100 x 30 from (1, 1), so x runs from 1 to 100 and
        // y from 1 to 30.
        bool hasHandler;
    } const expected[] = {
        {1, 0, 0, 0, 0, -1, 0, false},  {1, 1, 1, 100, 30, 5, 0x20000000, true}, {3, 0, 0, 0, 0, -1, 0, false},
        {3, 0, 0, 0, 0, -1, 0, false},  {0, 0, 0, 0, 0, -1, 0, false},
    };
    for (int i = 0; i < 5; ++i) {
        const MouseRegion& r = regions[i];
        // The trace names the record in every failure of this pass, counting from one: index 1,
        // the record with the handler, is reported as record 2.
        SCOPED_TRACE("mouse region record " + std::to_string(i + 1));
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.x, expected[i].x);
        EXPECT_EQ(r.y, expected[i].y);
        EXPECT_EQ(r.width, expected[i].width);
        EXPECT_EQ(r.height, expected[i].height);
        EXPECT_EQ(r.cursor, expected[i].cursor);
        EXPECT_EQ(r.eventMask, expected[i].eventMask);
        // Presence alone is compared, since the handler's address depends on the build and on
        // where the module is loaded.
        EXPECT_EQ(r.handler != nullptr, expected[i].hasHandler);
        EXPECT_TRUE(r.reserved24 == 0 && r.reserved32 == 0 && r.reserved40 == 0);
    }
}

}  // namespace

// The list builders of frame/record_lists.h: each list ends itself, and a
// mouse region list closes every region it opens, nested ones included.
#include <gtest/gtest.h>

#include "frame/record_lists.h"

namespace {

// Static objects have fixed addresses, which is what allows the lists below to point to them from
// a constant initialiser. Their contents play no part in the tests.
BitmapElement face;
TextElement first;
TextElement second;
HostVariable one, two;

// Neither handler is called here; the tests only compare their addresses with what the records
// hold.
uint32_t HOST_CALL handlerA(uint32_t, uint32_t) { return 0; }
uint32_t HOST_CALL handlerB(uint32_t, uint32_t) { return 0; }

// Static data, as in a module: the builders must work in a constant initialiser.
auto children = childList(first, second);
auto elements = elementList(face);
auto noChildren = childList();
const auto variables = variableList(one, two);
auto noRegions = mouseRegionList();
// A region takes x, y, width, height, cursor, event mask and handler, in that order. The numbers
// differ from one another so that swapped fields would show.
auto twoRegions = mouseRegionList(clickRegion(1, 2, 30, 40, 5, 0x20000000, handlerA),
                                  clickRegion(50, 0, 10, 10, 7, 0x1, handlerB));
// An inner region follows the handler of the region that contains it.
auto nestedRegions = mouseRegionList(clickRegion(0, 0, 100, 50, 5, 0x20000000, handlerA,
                                                 clickRegion(10, 10, 20, 20, 6, 0x20000000, handlerB)));

TEST(ElementLists, HoldTheElementsInOrderThenNull) {
    // Checked when the file is compiled: two elements and the closing null make three pointers, so
    // the list carries no count or other data beside them.
    static_assert(sizeof children == 3 * sizeof(void*));
    // An entry is the address of the element's common part, whichever kind of element it belongs
    // to.
    EXPECT_EQ(children.entries[0], &first.common);
    EXPECT_EQ(children.entries[1], &second.common);
    EXPECT_EQ(children.entries[2], nullptr);
    EXPECT_EQ(elements.entries[0], &face.common);
    EXPECT_EQ(elements.entries[1], nullptr);
    static_assert(sizeof noChildren == sizeof(void*));
    EXPECT_EQ(noChildren.entries[0], nullptr);
    EXPECT_EQ(variables.entries[0], &one);
    EXPECT_EQ(variables.entries[1], &two);
    EXPECT_EQ(variables.entries[2], nullptr);
}

// The fields of a region record that vary, in the order in which the tables below write them. The
// reserved ones are left out because they must be 0 in every record.
struct ExpectedRegion {
    uint32_t kind;
    int32_t x, y, width, height, cursor;
    uint32_t eventMask;
    MouseHandler handler;
};

// The list and the table share count, so a table with more or fewer rows than the list has records
// does not compile.
template <size_t count>
void expectRegions(const MouseRegionRecords<count>& list, const ExpectedRegion (&expected)[count]) {
    for (size_t i = 0; i < count; ++i) {
        // Names the record in every failure below, counting from 1.
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const MouseRegion& r = list.records[i];
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_EQ(r.x, expected[i].x);
        EXPECT_EQ(r.y, expected[i].y);
        EXPECT_EQ(r.width, expected[i].width);
        EXPECT_EQ(r.height, expected[i].height);
        EXPECT_EQ(r.cursor, expected[i].cursor);
        EXPECT_EQ(r.eventMask, expected[i].eventMask);
        EXPECT_EQ(r.handler, expected[i].handler);
        EXPECT_TRUE(r.reserved24 == 0 && r.reserved32 == 0 && r.reserved40 == 0);
    }
}

TEST(MouseRegionLists, OpenTheOuterRegionCloseEveryRegionAndEnd) {
    // Kind 1 opens a region, 3 closes it and 0 ends the list. With no regions given, three records
    // remain: an outer region without size or handler, its close, and the end.
    expectRegions(noRegions, {{1, 0, 0, 0, 0, -1, 0, nullptr},
                              {3, 0, 0, 0, 0, -1, 0, nullptr},
                              {0, 0, 0, 0, 0, -1, 0, nullptr}});
    // Two regions side by side: the outer open, an open and a close for each, the outer close and
    // the end, 1 + 2 * 2 + 1 + 1 = 7 records.
    expectRegions(twoRegions, {{1, 0, 0, 0, 0, -1, 0, nullptr},
                               {1, 1, 2, 30, 40, 5, 0x20000000, handlerA},
                               {3, 0, 0, 0, 0, -1, 0, nullptr},
                               {1, 50, 0, 10, 10, 7, 0x1, handlerB},
                               {3, 0, 0, 0, 0, -1, 0, nullptr},
                               {3, 0, 0, 0, 0, -1, 0, nullptr},
                               {0, 0, 0, 0, 0, -1, 0, nullptr}});
    // Also seven records, but the kinds run 1, 1, 1, 3, 3, 3, 0 where the list above has 1, 1, 3,
    // 1, 3, 3, 0: the inner region opens and closes before the one around it closes.
    expectRegions(nestedRegions, {{1, 0, 0, 0, 0, -1, 0, nullptr},
                                  {1, 0, 0, 100, 50, 5, 0x20000000, handlerA},
                                  {1, 10, 10, 20, 20, 6, 0x20000000, handlerB},
                                  {3, 0, 0, 0, 0, -1, 0, nullptr},
                                  {3, 0, 0, 0, 0, -1, 0, nullptr},
                                  {3, 0, 0, 0, 0, -1, 0, nullptr},
                                  {0, 0, 0, 0, 0, -1, 0, nullptr}});
}

}  // namespace

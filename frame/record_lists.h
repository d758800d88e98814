// Builders for the lists in a gauge's records. Each builder writes the list's
// end itself: the null address after the elements of an element or children
// list, and for a mouse region list the close record of every region it
// opens and the end record. A list written out by hand that misses its end
// can still work by luck, whenever the bytes after it happen to be zero.
//
// The builders are constexpr, so a list is static data fixed at load, byte for
// byte what the same list written out by hand would be:
//
//   auto backgroundChildren = childList(readoutElement);   // {&readoutElement.common, nullptr}
//   auto gaugeElements = elementList(background);          // {&background.common, nullptr}
//   auto mouseRegions = mouseRegionList(                    // open the outer region,
//       clickRegion(1, 1, 100, 30, handCursor, clickEventMask, resetTrim));  // open, close,
//                                                           // close the outer region, end
//
// and the records take `backgroundChildren.entries` and `mouseRegions.records`.
#pragma once

#include "panel_records.h"

// Addresses of elements, then the null address that ends the list.
template <size_t count>
struct ElementList {
    ElementCommon* entries[count + 1];
};
static_assert(sizeof(ElementList<2>) == 3 * sizeof(ElementCommon*), "a list is the bare array");

// The top-level elements of a gauge descriptor, in the order given. Takes the
// element records themselves (bitmap or text elements).
template <typename... Element>
constexpr ElementList<sizeof...(Element)> elementList(Element&... elements) {
    return ElementList<sizeof...(Element)>{{&elements.common..., nullptr}};
}

// The children of an element, drawn on it in the order given.
template <typename... Element>
constexpr ElementList<sizeof...(Element)> childList(Element&... elements) {
    return elementList(elements...);
}

// Addresses of a module's own variables, in the order the frame initialises
// and refreshes them, then the null address.
template <size_t count>
struct VariableList {
    HostVariable* entries[count + 1];
};

template <typename... Variable>
constexpr VariableList<sizeof...(Variable)> variableList(Variable&... variables) {
    return VariableList<sizeof...(Variable)>{{&variables..., nullptr}};
}

// A run of mouse region records.
template <size_t count>
struct MouseRegionRecords {
    MouseRegion records[count];
};
static_assert(sizeof(MouseRegionRecords<3>) == 3 * sizeof(MouseRegion), "a list is the bare array");

namespace record_lists {

// Sums the lengths of runs; zero for none.
template <size_t... counts>
constexpr size_t total() {
    return (size_t{0} + ... + counts);
}

template <size_t count>
struct RecordWriter {
    MouseRegionRecords<count> list{};
    size_t next = 0;

    constexpr void put(const MouseRegion& record) { list.records[next++] = record; }
    template <size_t runLength>
    constexpr void put(const MouseRegionRecords<runLength>& run) {
        for (size_t i = 0; i < runLength; ++i) put(run.records[i]);
    }
};

}  // namespace record_lists

// A region that takes clicks: it opens, holds the regions nested in it (if
// any), and closes. A click lands on the innermost region under it.
template <size_t... nestedCounts>
constexpr MouseRegionRecords<2 + record_lists::total<nestedCounts...>()> clickRegion(
    int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursor, uint32_t eventMask, MouseHandler handler,
    const MouseRegionRecords<nestedCounts>&... nested) {
    record_lists::RecordWriter<2 + record_lists::total<nestedCounts...>()> writer;
    MouseRegion open = mouseRegionWithoutHandler(mouseRegionOpen);
    open.x = x;
    open.y = y;
    open.width = width;
    open.height = height;
    open.cursor = cursor;
    open.eventMask = eventMask;
    open.handler = handler;
    writer.put(open);
    (writer.put(nested), ...);
    writer.put(mouseRegionWithoutHandler(mouseRegionClose));
    return writer.list;
}

// A gauge's whole mouse region list: the empty outer region at 0, 0 opened,
// the regions given, the outer region closed, the end record. With no region
// given it is the list of a gauge that takes no clicks.
template <size_t... regionCounts>
constexpr MouseRegionRecords<3 + record_lists::total<regionCounts...>()> mouseRegionList(
    const MouseRegionRecords<regionCounts>&... regions) {
    record_lists::RecordWriter<3 + record_lists::total<regionCounts...>()> writer;
    writer.put(mouseRegionWithoutHandler(mouseRegionOpen));
    (writer.put(regions), ...);
    writer.put(mouseRegionWithoutHandler(mouseRegionClose));
    writer.put(mouseRegionWithoutHandler(mouseRegionEnd));
    return writer.list;
}

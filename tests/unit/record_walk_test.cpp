// The record walk over records built in memory: what it finds, in which
// order and by which names, and what it names when it cannot follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "record_builder.h"
#include "stand_in/record_walk.h"

namespace layout = recordLayout;
using Kind = RecordProblem::Kind;

namespace {

// Linkage with the one gauge Tavrin and its element list; returns Linkage.
uint32_t tavrin(RecordBuilder& records, uint32_t elementList) {
    // Built from the inside out, because each record stores the address of the one before: the
    // text first, then the descriptor that names it, then Linkage. The caller has already built
    // the element list.
    return records.linkage({records.descriptor(records.string("Tavrin"), elementList)});
}

// A chain of `levels` elements, each the only child of the one before; returns the element list.
uint32_t chain(RecordBuilder& records, int levels) {
    // Works from the deepest element upwards: the first pass makes a leaf with no children, and
    // each later pass wraps the list so far in a new parent. Depth counts from 0, so the walk's
    // depth limit of 8 admits nine levels (depths 0 to 8), and a chain of ten is the shortest it
    // refuses.
    uint32_t children = 0;
    for (int i = 0; i < levels; ++i) children = records.list({records.bitmap(children)});
    return children;
}

// Each call to bitmap reserves a record of its own. Repeating one address would make the walk
// report a loop instead of the count or limit a test is after.
std::vector<uint32_t> bitmaps(RecordBuilder& records, int count) {
    std::vector<uint32_t> elements;
    for (int i = 0; i < count; ++i) elements.push_back(records.bitmap());
    return elements;
}

// Upper case and padded to eight digits, because the result is compared with the walk's own
// wording character by character. The longest text is 10 characters and its zero, which fits the
// 16 bytes.
std::string hex(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(address));
    return text;
}

// Gives the names in the order the walk stored the elements, so one comparison checks the order,
// the count and the numbering together.
std::vector<std::string> names(const WalkedGauge& gauge) {
    std::vector<std::string> named;
    for (const WalkedElement& element : gauge.elements) named.push_back(element.name);
    return named;
}

}  // namespace

// Tavrin: bitmap (text, bitmap (text)), text. Elements in tree order, text and bitmaps numbered apart.
TEST(RecordWalk, FindsTheTreeInTreeOrderAndNamesEachElement) {
    RecordBuilder records;
    // The lists are built bottom up, so the order of records in memory differs from the order of
    // the tree. The expected order can therefore only come from following the lists.
    const uint32_t inner = records.list({records.text()});
    const uint32_t children = records.list({records.text(), records.bitmap(inner)});
    const uint32_t linkage = tavrin(records, records.list({records.bitmap(children), records.text()}));

    const ModuleRecords walked = walkRecords(records, linkage);
    EXPECT_TRUE(walked.problems.empty()) << walked.firstProblem();
    EXPECT_TRUE(walked.linkageInside && walked.gaugeListEnds);
    ASSERT_EQ(walked.gauges.size(), 1u);
    const WalkedGauge& gauge = walked.gauges[0];
    EXPECT_EQ(gauge.name, "Tavrin");
    EXPECT_TRUE(gauge.nameReadable && gauge.listsEnd);

    struct Expected {
        // The parent is an index into the gauge's elements, or -1 at the top. The place counts
        // elements of both kinds from 1, while the number counts only those of the element's own
        // kind.
        const char* name;
        int depth, parent, place, number;
    };
    // Each element comes before its children, and the children come before its next sibling. The
    // last text is at the top level, yet it is the fifth place and the third text, since the two
    // nested texts were counted before it.
    const Expected expected[] = {{"Tavrin bitmap 1", 0, -1, 1, 1},
                                 {"Tavrin 1", 1, 0, 2, 1},
                                 {"Tavrin bitmap 2", 1, 0, 3, 2},
                                 {"Tavrin 2", 2, 2, 4, 2},
                                 {"Tavrin 3", 0, -1, 5, 3}};
    // Stops the test on a wrong count, since the loop below indexes both arrays by the same i.
    ASSERT_EQ(gauge.elements.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const WalkedElement& element = gauge.elements[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(element.name, expected[i].name);
        EXPECT_EQ(element.depth, expected[i].depth);
        EXPECT_EQ(element.parent, expected[i].parent);
        EXPECT_EQ(element.place, expected[i].place);
        EXPECT_EQ(element.number, expected[i].number);
    }
    // Compares addresses, not contents: the result must point into the gauge's own list of
    // elements.
    EXPECT_EQ(gauge.firstElement(), &gauge.elements[0]);
    ASSERT_EQ(gauge.textElements().size(), 3u);
    // The text elements keep their tree order, so the second is the one at depth 2, not the later
    // one at the top level.
    EXPECT_EQ(gauge.textElements()[1]->name, "Tavrin 2");
    EXPECT_EQ(walked.gauge("Tavrin"), &gauge);
    EXPECT_EQ(walked.gauge("Brenlow"), nullptr);
}

// Each field comes from its own offset: a distinct value at every one.
TEST(RecordWalk, ReadsEachFieldFromItsOffset) {
    RecordBuilder records;
    // The records are made first and filled in afterwards. Their addresses are fixed once
    // reserved, so words can be set at any time before the walk reads them.
    const uint32_t text = records.text();
    const uint32_t bitmap = records.bitmap();
    // Pairs the place a value is written with the way it is read back. A new field needs one row
    // here, with a value no other row uses; otherwise two swapped offsets could go unnoticed.
    struct Field {
        uint32_t record, offset, value;
        std::function<uint32_t(const WalkedElement&)> read;
    };
    const Field fields[] = {
        {text, layout::elementResource, 101, [](const WalkedElement& e) { return uint32_t(e.resource); }},
        {text, layout::elementX, 102, [](const WalkedElement& e) { return uint32_t(e.x); }},
        {text, layout::elementY, 103, [](const WalkedElement& e) { return uint32_t(e.y); }},
        {text, layout::elementFailures, 104, [](const WalkedElement& e) { return e.failures; }},
        {text, layout::elementFlags, 105, [](const WalkedElement& e) { return e.flags; }},
        {text, layout::textSources + layout::variableSize * 2 + layout::variableId, 106,
         [](const WalkedElement& e) { return e.sourceIds[2]; }},
        {text, layout::textCallback, 107, [](const WalkedElement& e) { return e.callback; }},
        {text, layout::textBuffer, 108, [](const WalkedElement& e) { return e.textBuffer; }},
        {text, layout::textWidth, 109, [](const WalkedElement& e) { return uint32_t(e.width); }},
        {text, layout::textHeight, 110, [](const WalkedElement& e) { return uint32_t(e.height); }},
        {text, layout::textForeground, 111, [](const WalkedElement& e) { return e.foreground; }},
        {text, layout::textBackground, 112, [](const WalkedElement& e) { return e.background; }},
        {text, layout::textHighlight, 113, [](const WalkedElement& e) { return e.highlight; }},
        {text, layout::textFontWeight, 114, [](const WalkedElement& e) { return e.fontWeight; }},
        {text, layout::textCharset, 115, [](const WalkedElement& e) { return e.charset; }},
        {text, layout::textFormatFlags, 116, [](const WalkedElement& e) { return e.formatFlags; }},
        {text, layout::textMaximumLength, 117, [](const WalkedElement& e) { return e.maximumTextLength; }},
        {bitmap, layout::bitmapImageRef, 118, [](const WalkedElement& e) { return e.imageRef; }},
        {bitmap, layout::elementX, 0xFFFFFFF6, [](const WalkedElement& e) { return uint32_t(e.x); }},  // -10
    };
    for (const Field& field : fields) records.setWord(field.record + field.offset, field.value);
    // Five letters are written into a zeroed field, so the byte after them ends the name and
    // faceName should report it as terminated.
    records.setBytes(text + layout::textFontFace, "Arial");

    const ModuleRecords walked = walkRecords(records, tavrin(records, records.list({text, bitmap})));
    ASSERT_EQ(walked.gauges.size(), 1u);
    const std::vector<WalkedElement>& elements = walked.gauges[0].elements;
    ASSERT_EQ(elements.size(), 2u);
    // The list below Tavrin holds the text first and the bitmap second, so the record address is
    // enough to choose the element. Changing the order of that list means changing this choice
    // too.
    for (const Field& field : fields)
        EXPECT_EQ(field.read(elements[field.record == text ? 0 : 1]), field.value) << "offset " << field.offset;
    // The table compares bit patterns; this checks the sign. 0xFFFFFFF6 is 2^32 - 10, which a
    // signed 32-bit coordinate holds as -10.
    EXPECT_EQ(elements[1].x, -10);
    // Starts as false, so the check after the call passes only if faceName sets it.
    bool terminated = false;
    EXPECT_EQ(elements[0].faceName(&terminated), "Arial");
    EXPECT_TRUE(terminated);
    // None of the values written above may land in a word the walk takes for reserved, so this
    // also catches a field offset that overlaps one.
    EXPECT_TRUE(elements[0].reservedZero && elements[1].reservedZero);
}

// With all 32 bytes in use there is no zero to stop at, so the length of the array has to bound
// the name. The flag starts as true, so faceName must clear it for the test to pass.
TEST(RecordWalk, NamesAFaceWithoutEndByAllItsBytes) {
    WalkedElement element;
    for (uint8_t& byte : element.fontFace) byte = 'F';
    bool terminated = true;
    EXPECT_EQ(element.faceName(&terminated), std::string(32, 'F'));
    EXPECT_FALSE(terminated);
}

// Records start as zeros, so the single 1 written in each case is the only thing that can turn
// reservedZero off.
TEST(RecordWalk, NoticesAReservedWordThatIsNotZero) {
    struct Case {
        const char* what;
        bool text;
        uint32_t offset;
    };
    // Three of the offsets point past the first word of their reserved run, such as 12 bytes in,
    // which is its fourth word. A check that looked at the first word alone would miss them.
    const Case cases[] = {{"element word 16", false, layout::elementReserved16 + 12},
                          {"element word 36", false, layout::elementReserved36},
                          {"element word 52", true, layout::elementReserved52 + 4},
                          {"bitmap word 64", false, layout::bitmapReserved64 + 12}};
    for (const Case& c : cases) {
        // A new builder for each case, so that a word set for one case cannot make the next one
        // pass.
        RecordBuilder records;
        const uint32_t element = c.text ? records.text() : records.bitmap();
        records.setWord(element + c.offset, 1);
        const ModuleRecords walked = walkRecords(records, tavrin(records, records.list({element})));
        ASSERT_EQ(walked.gauges.size(), 1u) << c.what;
        ASSERT_EQ(walked.gauges[0].elements.size(), 1u) << c.what;
        EXPECT_FALSE(walked.gauges[0].elements[0].reservedZero) << c.what;
    }
}

// Everything the walk cannot follow, named as one problem of its kind.
TEST(RecordWalk, NamesWhatItCannotFollow) {
    // The gauge is empty where the problem lies in Linkage or its list, before any gauge is known.
    // The depth is that of the entries of the list that has no end: 0 for a gauge's element list,
    // 1 for the children of a top element. Other problems carry -1.
    struct Case {
        const char* what;
        std::function<uint32_t(RecordBuilder&)> build;  // returns Linkage
        Kind kind;
        std::string words;
        std::string gauge;
        int depth;
    };
    const Case cases[] = {
        {"Linkage outside", [](RecordBuilder& r) { return r.outside(); }, Kind::outside,
         "Linkage at 0x10011000, outside the module", "", -1},
        {"Linkage's gauge list runs off the image",
         [](RecordBuilder& r) {
             const uint32_t descriptor = r.descriptor(r.string("Tavrin"), 0);
             // Placed by hand against the image's end rather than reserved. Linkage itself lies
             // inside, but the two descriptors fill its list up to the last word, leaving no room
             // for a null.
             const uint32_t linkage = r.end() - layout::linkageSize;
             r.setWord(linkage + layout::linkageDescriptors, descriptor);
             // Naming one descriptor twice causes no second problem, because a list without an end
             // is not followed.
             r.setWord(linkage + layout::linkageDescriptors + 4, descriptor);
             return linkage;
         },
         Kind::unended, "the gauge list of Linkage does not end with a null address inside the module", "", -1},
        {"17 gauges",
         [](RecordBuilder& r) {
             std::vector<uint32_t> descriptors;
             // One more than the 16 the walk accepts. The builder does write room for a null after
             // them, but it comes too late to count, so the list is reported as unended.
             // Descriptors with neither name nor elements add no problem of their own.
             for (int i = 0; i < walkLimits::gauges + 1; ++i) descriptors.push_back(r.descriptor(0, 0));
             return r.linkage(descriptors);
         },
         Kind::unended, "the gauge list of Linkage does not end with a null address inside the module", "", -1},
        {"a descriptor outside",
         [](RecordBuilder& r) { return r.linkage({r.descriptor(r.string("Tavrin"), 0), r.outside()}); }, Kind::outside,
         "Linkage names gauge descriptor 2 at 0x10011000, outside the module", "", -1},
        {"a descriptor cut short by the image's end",
         [](RecordBuilder& r) { return r.linkage({r.end() - layout::descriptorSize + 4}); }, Kind::outside,
         "Linkage names gauge descriptor 1 at 0x1000FFAC, outside the module", "", -1},
        {"a name without end within 64 characters",
         [](RecordBuilder& r) { return r.linkage({r.descriptor(r.string(std::string(65, 'x')), 0)}); }, Kind::outside,
         "the name of gauge descriptor 1, or its end, at 0x10000010, outside the module", "gauge descriptor 1", -1},
        {"a name that runs off the image",
         [](RecordBuilder& r) {
             // The three letters take the last three bytes of the image, 0x1000FFFD to 0x1000FFFF,
             // so the zero that should end the name would lie outside. The problem gives the
             // address where the name starts.
             r.setBytes(r.end() - 3, "abc");
             return r.linkage({r.descriptor(r.end() - 3, 0)});
         },
         Kind::outside, "the name of gauge descriptor 1, or its end, at 0x1000FFFD, outside the module",
         "gauge descriptor 1", -1},
        {"an element list without end",
         [](RecordBuilder& r) {
             const uint32_t element = r.bitmap();
             // The last two words of the image, both filled with an element, so the null would
             // have to lie outside. The repeated element is no loop here, since the list is not
             // followed.
             const uint32_t list = r.end() - 8;
             r.setWord(list, element);
             r.setWord(list + 4, element);
             return tavrin(r, list);
         },
         Kind::unended, "the element list of gauge Tavrin does not end with a null address inside the module", "Tavrin",
         0},
        {"65 entries in an element list",
         [](RecordBuilder& r) { return tavrin(r, r.list(bitmaps(r, walkLimits::listEntries + 1))); }, Kind::unended,
         "the element list of gauge Tavrin does not end with a null address inside the module", "Tavrin", 0},
        {"a children list without end",
         [](RecordBuilder& r) {
             // The very last word of the image: one entry fits and its null does not. The parent
             // is intact, so the problem can name it as Tavrin 1.
             const uint32_t children = r.end() - 4;
             r.setWord(children, r.bitmap());
             return tavrin(r, r.list({r.text(children)}));
         },
         Kind::unended, "the children list of Tavrin 1 does not end with a null address inside the module", "Tavrin", 1},
        {"an element outside", [](RecordBuilder& r) { return tavrin(r, r.list({r.bitmap(), r.outside()})); },
         Kind::outside, "element 2 of gauge Tavrin at 0x10011000, outside the module", "Tavrin", -1},
        {"a text element cut short by the image's end",
         [](RecordBuilder& r) {
             // The 100 bytes left are enough for the walk to read the kind and give the element
             // its name, but not enough for a whole text record. This is why the words name Tavrin
             // 1 instead of an address.
             const uint32_t text = r.end() - 100;
             r.setWord(text + layout::elementKind, layout::kindText);
             return tavrin(r, r.list({text}));
         },
         Kind::outside, "Tavrin 1 runs past the end of the module", "Tavrin", -1},
        {"an element of an unknown kind", [](RecordBuilder& r) { return tavrin(r, r.list({r.element(5)})); },
         Kind::unknownKind, "Tavrin element 1 has kind 5, which the frame does not know (0 is a bitmap, 2 is text)",
         "Tavrin", -1},
        {"ten levels of elements", [](RecordBuilder& r) { return tavrin(r, chain(r, walkLimits::depth + 2)); },
         Kind::tooDeep, "the element tree of gauge Tavrin is more than 8 levels deep", "Tavrin", -1},
        {"1025 elements",
         [](RecordBuilder& r) {
             // 64 entries of 16 children each, and their parents: 1088 elements.
             std::vector<uint32_t> top;
             // Both kinds of list stay within the 64 entries allowed to one list, so the only
             // limit crossed is the one on the elements of a gauge: 64 x (1 + 16) = 1088, above
             // 1024.
             for (int i = 0; i < 64; ++i) top.push_back(r.bitmap(r.list(bitmaps(r, 16))));
             return tavrin(r, r.list(top));
         },
         Kind::tooMany, "gauge Tavrin has more than 1024 elements", "Tavrin", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder records(0x10000);
        // Must come before build, which takes its addresses from the builder it is given. The
        // other cases keep the 0x10000 image because their expected words depend on it: outside()
        // is 0x10000000 + 0x10000 + 0x1000 = 0x10011000. The words for too many elements hold no
        // address, so that case can use a larger image.
        if (c.kind == Kind::tooMany) records = RecordBuilder(0x40000);
        const uint32_t linkage = c.build(records);
        // Bounded however the records lie: one problem, not one for each step of a runaway.
        const ModuleRecords walked = walkRecords(records, linkage);
        // Exactly one problem is required, which also makes the access to the first one below
        // valid.
        ASSERT_EQ(walked.problems.size(), 1u) << walked.firstProblem();
        const RecordProblem& problem = walked.problems[0];
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(problem.words, c.words);
        EXPECT_EQ(problem.gauge, c.gauge);
        EXPECT_EQ(problem.depth, c.depth);
        EXPECT_EQ(walked.firstProblem(), c.words);
    }
}

// At each limit itself the walk follows everything.
TEST(RecordWalk, FollowsRecordsRightUpToItsLimits) {
    // The counterpart of the cases that go one step too far: together they pin each limit from
    // both sides. A change to a limit in walkLimits has to be matched by the plain numbers
    // expected here.
    struct Case {
        const char* what;
        std::function<uint32_t(RecordBuilder&)> build;
        size_t gauges, elements;
    };
    // The last case writes nothing into its element. The zeros there read as kind 0, a bitmap,
    // without children, and its last byte is the last byte of the image, so it shows that the end
    // bound is inclusive.
    const Case cases[] = {
        {"16 gauges",
         [](RecordBuilder& r) {
             std::vector<uint32_t> descriptors;
             // The null after these sixteen is the seventeenth word of the list, and the walk must
             // still look at it to know that the list ends.
             for (int i = 0; i < walkLimits::gauges; ++i) descriptors.push_back(r.descriptor(0, 0));
             return r.linkage(descriptors);
         },
         16, 0},
        {"a name of 64 characters",
         [](RecordBuilder& r) { return r.linkage({r.descriptor(r.string(std::string(64, 'x')), 0)}); }, 1, 0},
        {"64 entries in an element list",
         [](RecordBuilder& r) { return tavrin(r, r.list(bitmaps(r, walkLimits::listEntries))); }, 1, 64},
        {"nine levels of elements", [](RecordBuilder& r) { return tavrin(r, chain(r, walkLimits::depth + 1)); }, 1, 9},
        {"1024 elements",
         [](RecordBuilder& r) {
             std::vector<uint32_t> top;
             // Each top element brings 15 children and itself, 16 in all, so the 64 of them make
             // exactly 1024.
             for (int i = 0; i < 64; ++i) top.push_back(r.bitmap(r.list(bitmaps(r, 15))));
             return tavrin(r, r.list(top));
         },
         1, 1024},
        {"a bitmap element ending where the image ends",
         [](RecordBuilder& r) { return tavrin(r, r.list({r.end() - layout::bitmapSize})); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One size serves every case, since nothing expected here depends on the address of the
        // image's end.
        RecordBuilder records(0x40000);
        // The argument is evaluated before walkRecords is entered, so the records are complete
        // when the walk begins.
        const ModuleRecords walked = walkRecords(records, c.build(records));
        EXPECT_TRUE(walked.problems.empty()) << walked.firstProblem();
        EXPECT_TRUE(walked.gaugeListEnds);
        ASSERT_EQ(walked.gauges.size(), c.gauges);
        if (c.gauges) {
            EXPECT_EQ(walked.gauges[0].elements.size(), c.elements);
        }
    }
}

TEST(RecordWalk, KeepsTheGaugesItCanFollowBesideThoseItCannot) {
    RecordBuilder records;
    // Three entries: one outside the image, one sound, and one that has no name and an element
    // that lies outside. The first must not stop the walk from reaching the others.
    const uint32_t linkage = records.linkage({records.outside(), records.descriptor(records.string("Tavrin"), 0),
                                              records.descriptor(0, records.list({records.outside()}))});
    const ModuleRecords walked = walkRecords(records, linkage);
    // Counts the entries of the list, including the one that could not be read, while gauges holds
    // only the two whose descriptors were inside.
    EXPECT_EQ(walked.gaugesListed, 3);
    ASSERT_EQ(walked.gauges.size(), 2u);
    // The place is the position in Linkage's list, counted from 1, not the index in gauges: Tavrin
    // is at index 0 but has place 2.
    EXPECT_EQ(walked.gauges[0].place, 2);
    EXPECT_EQ(walked.gauges[0].name, "Tavrin");
    // A gauge without a name is named by its place, and no problem for that.
    EXPECT_EQ(walked.gauges[1].name, "gauge descriptor 3");
    EXPECT_FALSE(walked.gauges[1].nameReadable);
    ASSERT_EQ(walked.problems.size(), 2u);
    EXPECT_EQ(walked.problems[0].words, "Linkage names gauge descriptor 1 at 0x10011000, outside the module");
    // The word gauge appears twice because the message puts it before the name, and the name made
    // from the place begins with it as well.
    EXPECT_EQ(walked.problems[1].words, "element 1 of gauge gauge descriptor 3 at 0x10011000, outside the module");
    EXPECT_EQ(walked.problems[1].gauge, "gauge descriptor 3");
    // A name taken from the place is no gauge's own: asking for it finds none.
    EXPECT_EQ(walked.gauge("gauge descriptor 3"), nullptr);
}

// An unended list is not followed at all: where it ends is anyone's guess.
TEST(RecordWalk, FollowsNoEntryOfAListWithoutEnd) {
    RecordBuilder records;
    // Room for two words at the very end of the image. Both get a real text element, which would
    // show up among the names if the walk followed the list.
    const uint32_t children = records.end() - 8;
    records.setWord(children, records.text());
    records.setWord(children + 4, records.text());
    const ModuleRecords walked = walkRecords(records, tavrin(records, records.list({records.bitmap(children), records.text()})));
    ASSERT_EQ(walked.gauges.size(), 1u);
    // The walk goes on with the bitmap's sibling. That text is number 1, which shows that the two
    // texts in the unended list were not counted either.
    EXPECT_EQ(names(walked.gauges[0]), (std::vector<std::string>{"Tavrin bitmap 1", "Tavrin 1"}));
    EXPECT_FALSE(walked.gauges[0].listsEnd);
}

// A list that leads back to an element already walked ends there, whichever way it loops.
TEST(RecordWalk, StopsAtALoop) {
    // The elements are those kept after the walk: each record once, however often the lists lead
    // to it.
    struct Case {
        const char* what;
        std::function<uint32_t(RecordBuilder&)> build;  // the element list
        size_t elements;
    };
    const Case cases[] = {
        {"an element its own child",
         [](RecordBuilder& r) {
             // The element has to exist before a list can hold its address, so it is made without
             // children and the link back is set afterwards.
             const uint32_t element = r.text();
             r.setWord(element + layout::elementChildren, r.list({element}));
             return r.list({element});
         },
         1},
        {"an element twice in one list",
         [](RecordBuilder& r) {
             // No cycle here, only a repeated address. It is reported in the same way, because
             // what counts is whether the element was met before.
             const uint32_t element = r.bitmap();
             return r.list({element, element});
         },
         1},
        {"a grandchild that is the top element",
         [](RecordBuilder& r) {
             const uint32_t top = r.bitmap();
             const uint32_t child = r.text();
             // Top leads to child and child back to top, so the walk keeps two elements and stops
             // on meeting top again one level down.
             r.setWord(top + layout::elementChildren, r.list({child}));
             r.setWord(child + layout::elementChildren, r.list({top}));
             return r.list({top});
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder records;
        const ModuleRecords walked = walkRecords(records, tavrin(records, c.build(records)));
        // A single problem shows that the walk does not go round the loop again after reporting
        // it.
        ASSERT_EQ(walked.problems.size(), 1u);
        EXPECT_EQ(walked.problems[0].kind, Kind::loop);
        EXPECT_EQ(walked.problems[0].gauge, "Tavrin");
        // Looks for a phrase only, so the rest of the message may differ from case to case.
        EXPECT_NE(walked.problems[0].words.find("appears twice in the element tree"), std::string::npos)
            << walked.problems[0].words;
        ASSERT_EQ(walked.gauges.size(), 1u);
        EXPECT_EQ(walked.gauges[0].elements.size(), c.elements);
    }
}

// An element outside still takes its place, so the names after it stay those the host would give.
TEST(RecordWalk, CountsAnElementOutsideInThePlacesAfterIt) {
    RecordBuilder records;
    // Place 1 lies outside, place 2 has an unknown kind and place 3 is a text. The unknown kind is
    // still kept as an element, named by its place; the one outside is not kept, so the text is at
    // index 1 although its place is 3. It is also the first text, hence Tavrin 1.
    const ModuleRecords walked = walkRecords(
        records, tavrin(records, records.list({records.outside(), records.element(7), records.text()})));
    ASSERT_EQ(walked.gauges.size(), 1u);
    EXPECT_EQ(names(walked.gauges[0]), (std::vector<std::string>{"Tavrin element 2", "Tavrin 1"}));
    EXPECT_EQ(walked.gauges[0].elements[1].place, 3);
}

TEST(RecordWalk, WalksTheTreeUnderOneElementWithoutItsSiblings) {
    RecordBuilder records;
    const uint32_t first = records.bitmap(records.list({records.text(), records.text()}));
    // The address of this list is not needed. It only puts a sibling beside the first element in
    // memory, and the names expected below must not include that third text.
    records.list({first, records.text()});
    std::vector<RecordProblem> problems;
    const std::vector<WalkedElement> tree = walkElementTree(records, first, "Tavrin", &problems);
    EXPECT_TRUE(problems.empty());
    std::vector<std::string> named;
    for (const WalkedElement& element : tree) named.push_back(element.name);
    EXPECT_EQ(named, (std::vector<std::string>{"Tavrin bitmap 1", "Tavrin 1", "Tavrin 2"}));

    // Uses the same vector, which was just checked to be empty, so the one problem found
    // afterwards comes from this call. The element the walk starts from counts as place 1.
    walkElementTree(records, records.outside(), "Tavrin", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].words, "element 1 of gauge Tavrin at 0x10011000, outside the module");
}

// Goes from an element to its descriptor and on to the name. Where a step of that path fails, the
// result is a phrase with the element's own address, so a caller gets a usable text in each of
// these cases.
TEST(RecordWalk, NamesTheGaugeOfAnElementByItsDescriptor) {
    RecordBuilder records;
    const uint32_t descriptor = records.descriptor(records.string("Tavrin"), 0);
    // A name address of 0 means the gauge has none; the descriptor itself can be read.
    const uint32_t unnamed = records.descriptor(0, 0);
    // These two are kept in variables because the expected text contains their addresses, which
    // depend on what was reserved before them.
    const uint32_t withoutName = records.element(layout::kindText, 0, unnamed);
    const uint32_t descriptorOutside = records.element(layout::kindText, 0, records.outside());
    struct Case {
        uint32_t element;
        std::string name;
    };
    const Case cases[] = {
        {records.element(layout::kindText, 0, descriptor), "Tavrin"},
        {withoutName, "the gauge of the element at " + hex(withoutName)},
        {descriptorOutside, "the gauge of the element at " + hex(descriptorOutside)},
        {records.outside(), "the gauge of the element at 0x10011000"},
    };
    for (const Case& c : cases) EXPECT_EQ(gaugeNameAt(records, c.element), c.name);
}

// Checks how opening and closing records are paired, and what is reported when they do not match
// or the list does not end.
TEST(RecordWalk, ReadsAMouseRegionList) {
    struct Case {
        const char* what;
        std::vector<uint32_t> kinds;  // the records' kinds, in order
        bool atImageEnd;              // the list ends where the image does, with no end record after it
        // Records read before the end record, which is not counted itself: kinds 1, 3, 0 give 2.
        size_t records;
        bool ended;
        // Regions opened and not closed by the end of the list. Kinds 1, 1, 3 leave one open,
        // which is given here and not as a problem. A close with nothing open leaves the count at
        // 0 instead of taking it to -1, so 3, 1, 3 ends at 0.
        int leftOpen;
        std::vector<std::string> problems;
    };
    // A stray close and an unknown kind are reported but still kept as records, and reading goes
    // on after them. Only the record that falls outside the image stops the list early.
    const Case cases[] = {
        {"one region", {1, 3, 0}, false, 2, true, 0, {}},
        {"an empty list", {0}, false, 0, true, 0, {}},
        {"a region left open", {1, 1, 3, 0}, false, 3, true, 1, {}},
        {"a close with nothing open",
         {3, 1, 3, 0},
         false,
         3,
         true,
         0,
         {"mouse region record 1 of gauge Tavrin closes a region that was never opened"}},
        {"a kind the frame does not know",
         {1, 7, 3, 0},
         false,
         3,
         true,
         0,
         {"mouse region record 2 of gauge Tavrin has kind 7, which the frame does not know (1 opens, 3 closes, 0 ends)"}},
        {"no end record before the image ends",
         {1, 3},
         true,
         2,
         false,
         0,
         {"mouse region record 3 of gauge Tavrin lies outside the module"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder records;
        const uint32_t size = layout::regionSize * static_cast<uint32_t>(c.kinds.size());
        // Placed by hand, the last record ends on the last byte of the image, so the next one
        // would start exactly at its end. Reserved space would be followed by zeros, which read as
        // an end record.
        const uint32_t list = c.atImageEnd ? records.end() - size : records.reserve(size);
        for (size_t i = 0; i < c.kinds.size(); ++i)
            records.setWord(list + layout::regionSize * static_cast<uint32_t>(i) + layout::regionKind, c.kinds[i]);
        const MouseRegionList regions = walkMouseRegions(records, list, "Tavrin");
        EXPECT_EQ(regions.records.size(), c.records);
        EXPECT_EQ(regions.ended, c.ended);
        EXPECT_EQ(regions.leftOpen, c.leftOpen);
        EXPECT_EQ(regions.problems, c.problems);
    }
}

TEST(RecordWalk, ReadsEachFieldOfAMouseRegion) {
    RecordBuilder records;
    // Room for two records, of which only the first is filled. The second stays zero, and its kind
    // of 0 ends the list.
    const uint32_t list = records.reserve(2 * layout::regionSize);
    const uint32_t values[][2] = {{layout::regionKind, 1},      {layout::regionX, 11},       {layout::regionY, 12},
                                  {layout::regionWidth, 13},    {layout::regionHeight, 14},  {layout::regionCursor, 15},
                                  {layout::regionEventMask, 16}, {layout::regionHandler, 17}};
    for (const auto& [offset, value] : values) records.setWord(list + offset, value);
    const MouseRegionList regions = walkMouseRegions(records, list, "Tavrin");
    ASSERT_EQ(regions.records.size(), 1u);
    const WalkedRegion& region = regions.records[0];
    EXPECT_EQ(region.address, list);
    // Records are numbered from 1, as in the wording of the problems.
    EXPECT_EQ(region.record, 1);
    // Signed 64-bit values hold both signed and unsigned 32-bit fields unchanged, so one
    // comparison can cover them all and print every value when it fails.
    EXPECT_EQ((std::vector<int64_t>{region.kind, region.x, region.y, region.width, region.height, region.cursor,
                                    region.eventMask, region.handler}),
              (std::vector<int64_t>{1, 11, 12, 13, 14, 15, 16, 17}));
}

// A list that never ends is read up to the limit, and no further.
TEST(RecordWalk, StopsAMouseRegionListWithoutEndAtItsLimit) {
    RecordBuilder records(0x20000);
    // One record more than the walk may read. None of them is an end record, but the zeros after
    // them would read as one, so a walk that ran on past the limit would report the list as ended.
    const uint32_t list = records.reserve(layout::regionSize * (walkLimits::regionRecords + 1));
    for (int i = 0; i <= walkLimits::regionRecords; ++i)
        records.setWord(list + layout::regionSize * i, i % 2 ? layout::regionClose : layout::regionOpen);
    const MouseRegionList regions = walkMouseRegions(records, list, "Tavrin");
    EXPECT_EQ(regions.records.size(), static_cast<size_t>(walkLimits::regionRecords));
    EXPECT_FALSE(regions.ended);
}

// A failure record is three words, and the list ends at one in which all three are zero. The case
// with 9 in the reserved word shows that a zero key and action are not enough.
TEST(RecordWalk, ReadsAFailureList) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> records;  // key, action, reserved
        bool atImageEnd;
        size_t read;
        bool ended;
    };
    const std::vector<uint32_t> end = {0, 0, 0}, some = {4, 2, 0};
    // The last case holds 65 records so that the limit of 64 is what stops the walk, well before
    // the end of the image.
    const Case cases[] = {
        {"empty", {end}, false, 0, true},
        {"two and the end", {some, {5, 1, 0}, end}, false, 2, true},
        {"a reserved word set is no end", {{0, 0, 9}, end}, false, 1, true},
        {"no end before the image ends", {some, some}, true, 2, false},
        {"64 without end", std::vector<std::vector<uint32_t>>(walkLimits::failureRecords + 1, some), false, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder records;
        const uint32_t size = layout::failureSize * static_cast<uint32_t>(c.records.size());
        // At the image's end there is no space after the last record, so the walk has to stop for
        // lack of bytes. Elsewhere the untouched zeros after the list would look like its end.
        const uint32_t list = c.atImageEnd ? records.end() - size : records.reserve(size);
        for (size_t i = 0; i < c.records.size(); ++i)
            for (uint32_t word = 0; word < 3; ++word)
                records.setWord(list + layout::failureSize * static_cast<uint32_t>(i) + 4 * word, c.records[i][word]);
        const FailureList failures = walkFailureList(records, list);
        EXPECT_EQ(failures.records.size(), c.read);
        EXPECT_EQ(failures.ended, c.ended);
        // The empty list has no first record to look at.
        if (c.read) {
            EXPECT_EQ(failures.records[0].key, c.records[0][0]);
        }
    }
}

// An import table has no count; it ends at an entry whose id is 0. The cases cover that end, the
// limit of 32 entries and a table cut off by the image.
TEST(RecordWalk, ReadsAnImportTable) {
    struct Case {
        const char* what;
        int entries;  // before the entry of id 0
        bool ended;   // an entry of id 0 follows them
        bool atImageEnd;
        // Entries kept by the walk, without the one that ends the table. With 33 entries all 33
        // are kept, one above the limit, and the table counts as unended although an end entry
        // follows them.
        size_t read;
        bool readEnded;
    };
    const Case cases[] = {
        {"the host's services and the end", 1, true, false, 1, true},
        {"32 entries and the end", walkLimits::importEntries, true, false, 32, true},
        {"33 entries", walkLimits::importEntries + 1, true, false, 33, false},
        {"no end before the image ends", 2, false, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuilder records;
        // Counts one entry more than are written below. It stays zero, so its id of 0 ends the
        // table.
        const uint32_t size = layout::importEntrySize * (c.entries + 1);
        // At the image's end only the written entries fit, which leaves no room for the one that
        // would end the table.
        const uint32_t table = c.atImageEnd ? records.end() - layout::importEntrySize * c.entries : records.reserve(size);
        for (int i = 0; i < c.entries; ++i) {
            // Ids count up from the host's own, so no written entry has the id 0 that would end
            // the table early.
            records.setWord(table + layout::importEntrySize * i + layout::importEntryId, layout::hostServicesId + i);
            records.setWord(table + layout::importEntrySize * i + layout::importEntryAddress, 0x100 + i);
        }
        const ImportTableWalk walk = walkImportTable(records, table);
        EXPECT_EQ(walk.entries.size(), std::min<size_t>(c.read, walkLimits::importEntries + 1));
        EXPECT_EQ(walk.ended, c.readEnded);
        // Stops here if nothing was read, since the checks below use the first entry.
        ASSERT_FALSE(walk.entries.empty());
        EXPECT_EQ(walk.entries[0].id, layout::hostServicesId);
        EXPECT_EQ(walk.entries[0].value, 0x100u);
        // The entry's address is where the entry itself lies, so the first one is at the start of
        // the table; what the entry holds is its value, 0x100 here.
        EXPECT_EQ(walk.entries[0].address, table);
    }
}

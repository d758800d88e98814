// A routine in flight as fields: the words every message has named it with,
// the key a hang is known by (whatever the routine was given), and the fields
// as they travel between a check child and its parent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "harness/routine_call.h"
#include "stand_in/record_names.h"

namespace {

// The call comes in by value, so a table row can build one, hand it in and use the result in
// place. Both fields are set together because `given` says which field holds what the routine was
// given; the other settings in these tests are `namedValue` with `valueName` and `twoWords` with
// `words`.
RoutineCall given(RoutineCall call, double value) {
    call.given = RoutineGiven::value;
    call.value = value;
    return call;
}

}  // namespace

TEST(RoutineCall, IsNamedInTheWordsOfEveryMessage) {
    RoutineCall named = RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1);
    // A value given by name is shown by `valueName` as it stands, while `RoutineGiven::value` has
    // the double itself put into words. That is how one row below ends in "given NaN" and this one
    // in "given a signalling NaN".
    named.given = RoutineGiven::namedValue;
    named.valueName = "a signalling NaN";
    RoutineCall handler = RoutineCall::ofGauge(RoutineKind::mouseHandler, "Tavrin", 2);
    handler.given = RoutineGiven::twoWords;
    // Two words are shown as hexadecimal of eight digits each, leading zeros kept and joined by
    // "and": 0x000F0032 must not shrink to 0xF0032.
    handler.words[0] = 0x000F0032;
    handler.words[1] = 0x20000000;
    RoutineCall during = RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Tavrin", 3);
    // The step a routine was in follows its name in brackets, apart from anything it was given,
    // which follows a comma.
    during.during = "line 6, pass 3";
    struct Case {
        RoutineCall call;
        const char* words;
    };
    // What the number means depends on the kind. For a gauge routine it picks the routine (0 is
    // onQuery, 3 onUpdate, 6 onKill), for a text callback it is the element, and for a mouse
    // handler the region record. An empty `RoutineCall` stands for the checker itself.
    const Case cases[] = {
        {RoutineCall(), "the checker itself"},
        {RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Tavrin", 0), "onQuery of gauge Tavrin"},
        {RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Tavrin", 6), "onKill of gauge Tavrin"},
        {during, "onUpdate of gauge Tavrin (line 6, pass 3)"},
        {RoutineCall::ofGauge(RoutineKind::textCallback, "Brenlow", 3), "the text callback of Brenlow 3"},
        {given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), std::numeric_limits<double>::quiet_NaN()),
         "the text callback of Fixture 1, given NaN"},
        {given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), -0.0),
         "the text callback of Fixture 1, given -0"},
        {given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), 1000.0),
         "the text callback of Fixture 1, given 1000"},
        {named, "the text callback of Fixture 1, given a signalling NaN"},
        {RoutineCall::ofGauge(RoutineKind::mouseHandler, "Tavrin", 2),
         "the mouse handler of region record 2 of gauge Tavrin"},
        {handler, "the mouse handler of region record 2 of gauge Tavrin, given 0x000F0032 and 0x20000000"},
        {RoutineCall::ofGauge(RoutineKind::anyMouseHandler, "Tavrin"), "a mouse handler of gauge Tavrin"},
        {RoutineCall::of(RoutineKind::loadChecked), "loading the module (its entry routine and moduleInit)"},
        {RoutineCall::of(RoutineKind::load), "its DllMain or moduleInit, while loading"},
        {RoutineCall::of(RoutineKind::unloadChecked), "unloading the module (moduleDeinit, then its entry routine)"},
        {RoutineCall::of(RoutineKind::unloadEntry), "unloading the module (its entry routine)"},
        {RoutineCall::of(RoutineKind::moduleDeinit), "moduleDeinit"},
        {RoutineCall::named("the panel's message loop"), "the panel's message loop"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeRoutine(c.call), c.words);
}

// The namers the describer shares with every other message agree with it.
TEST(RoutineCall, NamesAsTheRecordNamesDo) {
    // The table above pins the words as literals; here two ways of making the same words are held
    // against each other, so a wording changed in only one of them fails.
    EXPECT_EQ(describeRoutine(RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Tavrin", 3)), routineLabel("Tavrin", 3));
    EXPECT_EQ(describeRoutine(RoutineCall::ofGauge(RoutineKind::textCallback, "Tavrin", 2)),
              textCallbackOf(textElementName("Tavrin", 2)));
    EXPECT_EQ(describeRoutine(RoutineCall::ofGauge(RoutineKind::mouseHandler, "Tavrin", 4)), mouseHandlerLabel("Tavrin", 4));
    EXPECT_EQ(describeRoutine(RoutineCall::ofGauge(RoutineKind::anyMouseHandler, "Tavrin")), anyMouseHandlerLabel("Tavrin"));
}

TEST(RoutineCall, FormatsAValueAsTheFindingsDo) {
    struct Case {
        double value;
        const char* words;
    };
    // Zeros and infinities carry their sign even when positive, so +0 and -0 stay apart in a
    // message. Other values show up to 17 significant digits, enough to tell neighbouring doubles
    // apart: 0.1 becomes 0.10000000000000001, while 1.5 stays short because it is exact.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "-NaN"},
        {std::numeric_limits<double>::infinity(), "+infinity"},
        {-std::numeric_limits<double>::infinity(), "-infinity"},
        {0.0, "+0"},
        {-0.0, "-0"},
        {1.5, "1.5"},
        {0.1, "0.10000000000000001"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-2147483648.0, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeValue(c.value), c.words) << c.words;
}

// A hang is known by its routine, whatever it was given and in whichever step.
TEST(RoutineCall, KnowsARoutineAgainByItsFields) {
    // `first` and `again` share kind, gauge and element, and differ in the value given and the
    // step. Only the shared part may decide.
    const RoutineCall first = given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), 1.0);
    RoutineCall again = given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), -0.0);
    again.during = "line 3, pass 1";
    std::string gauge = "Fixture";  // the same name, elsewhere in memory
    // The name's characters sit at another address here, so a comparison of pointers instead of
    // text would fail the checks on `copied`.
    const RoutineCall copied = RoutineCall::ofGauge(RoutineKind::textCallback, gauge.c_str(), 1);
    EXPECT_TRUE(sameRoutine(first, again));
    EXPECT_TRUE(sameRoutine(first, copied));
    EXPECT_TRUE(RoutineKey(first).names(again));
    EXPECT_EQ(RoutineKey(first), RoutineKey(copied));
    EXPECT_EQ(RoutineKey(again).words(), "the text callback of Fixture 1");

    // The first three rows each change one thing: the element, the gauge or the kind. "Fixture2"
    // begins with "Fixture", so comparing only a prefix would wrongly match it.
    const RoutineCall others[] = {
        RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 2),
        RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture2", 1),
        RoutineCall::ofGauge(RoutineKind::mouseHandler, "Fixture", 1),
        RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Fixture", 1),
        RoutineCall::named("the text callback of Fixture 1"),  // the same words are not the same routine
    };
    for (const RoutineCall& other : others) {
        EXPECT_FALSE(sameRoutine(first, other)) << describeRoutine(other);
        EXPECT_NE(RoutineKey(first), RoutineKey(other)) << describeRoutine(other);
    }
    // A gauge's routines differ by routine only; an activity by its words only.
    EXPECT_FALSE(sameRoutine(RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "T", 3),
                             RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "T", 4)));
    EXPECT_TRUE(sameRoutine(RoutineCall::named("a thread the checker did not start"),
                            RoutineCall::named("a thread the checker did not start")));
}

TEST(RoutineCall, TravelsAsItsFields) {
    // The third name holds blanks, digits and a colon, the very characters that part the fields of
    // a code. It reads back because the name's length stands before it.
    const RoutineCall calls[] = {
        RoutineCall::ofGauge(RoutineKind::gaugeRoutine, "Tavrin", 3),
        RoutineCall::ofGauge(RoutineKind::textCallback, "Brenlow", 12),
        RoutineCall::ofGauge(RoutineKind::mouseHandler, "a name: with 1 2 3 and a colon", 64),
        RoutineCall::ofGauge(RoutineKind::anyMouseHandler, ""),
        RoutineCall::of(RoutineKind::loadChecked),
        RoutineCall::named("a thread onInitialise of gauge Tavrin started"),
        given(RoutineCall::ofGauge(RoutineKind::textCallback, "Fixture", 1), 5.0),  // travels without its value
    };
    for (const RoutineCall& call : calls) {
        const RoutineKey key(call);
        RoutineKey read;
        ASSERT_TRUE(readRoutineCode(routineCode(key), &read)) << routineCode(key);
        EXPECT_EQ(read, key);
        // `routineOnly` drops what the last row was given, so its words end at "Fixture 1" on both
        // sides, without the 5.
        EXPECT_EQ(read.words(), describeRoutine(routineOnly(call)));
    }
    // Refused are an empty code, plain words, fields with no name part, a length that does not fit
    // (7 for the six letters of Tavrin), a first field of -1 or 11, and a length that is no
    // number.
    const char* const notCodes[] = {"", "onUpdate of gauge Tavrin", "1 3 0", "1 3 0 7:Tavrin", "-1 0 0 0:", "11 0 0 0:",
                                    "1 3 0 x:Tavrin"};
    for (const char* code : notCodes) {
        RoutineKey key;
        EXPECT_FALSE(readRoutineCode(code, &key)) << "\"" << code << "\"";
    }
}

// The code is written into a fixed buffer (no heap after a crash): a name
// too long for it is cut with its length, so the code still reads back.
TEST(RoutineCall, CutsANameTooLongForItsCode) {
    const std::string name(2000, 'g');
    // The name's 2000 characters cannot fit in 300 bytes, so the cut is certain to happen.
    char code[300];
    RoutineKey read;
    ASSERT_TRUE(readRoutineCode(writeRoutineCode(RoutineCall::ofGauge(RoutineKind::textCallback, name.c_str(), 1), code,
                                                 sizeof code),
                                &read))
        << code;
    EXPECT_EQ(read.kind, RoutineKind::textCallback);
    EXPECT_EQ(read.number, 1);
    // The bound is loose on purpose of the check: it asks for more than 200 characters of the
    // name, not an exact count, so the fields before it may vary in width. The next check makes
    // sure that what is left is the name's beginning.
    EXPECT_GT(read.gauge.size(), 200u);
    EXPECT_EQ(read.gauge, name.substr(0, read.gauge.size()));
    // An activity's words are cut the same way, and are read into the key that still holds the
    // text callback from before.
    ASSERT_TRUE(readRoutineCode(writeRoutineCode(RoutineCall::named(name.c_str()), code, sizeof code), &read)) << code;
    EXPECT_EQ(read.activity, name.substr(0, read.activity.size()));
}

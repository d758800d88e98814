// The scenario language: each keyword's good and bad lines as the scenario
// file and live's standard input read them, the messages a user is shown, the
// writer live --record uses (a written line reads back as the same step), and
// the order rules of a whole scenario file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/device_names.h"
#include "preview/command_error.h"
#include "preview/scenario_file.h"
#include "preview/scenario_language.h"

namespace {

using Kind = ScenarioLine::Kind;

// NaN is handled first because the text printf gives it differs between C libraries. For the rest,
// 17 significant digits tell any two different doubles apart, and the longest such text, 24
// characters, fits the buffer.
std::string number(double value) {
    if (std::isnan(value)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Eight digits with leading zeros, so the texts in the tables have one fixed width: "0x" and the
// digits take 10 characters and the end mark one more, within the 16.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// A step's fields that its kind has, with brackets to show a text's edges.
std::string described(const ScenarioStep& step) {
    // The element's words are built before the kind is looked at, though only some expectations
    // use them. For other steps they come from the expectation's unused fields and are dropped.
    const Expectation& e = step.expectation;
    const std::string element = "gauge[" + e.gauge + "] element[" + std::to_string(e.element) + "]";
    switch (step.kind) {
        case StepKind::set: return "set " + std::to_string(step.variableId) + " " + number(step.value);
        case StepKind::passes: return "passes " + std::to_string(step.count);
        case StepKind::click: return "click " + std::to_string(step.x) + " " + std::to_string(step.y);
        case StepKind::snapshot: return "snapshot [" + step.name + "] caption[" + step.text + "]";
        case StepKind::note: return "note [" + step.text + "]";
        case StepKind::wait: return "wait " + number(step.value);
        // Leaves the first switch for the second, which tells the kinds of expectation apart. Each
        // other kind of step has already returned.
        case StepKind::expect: break;
    }
    switch (e.kind) {
        case ExpectKind::text: return "expect text " + element + " [" + e.text + "]";
        // Only the low 24 bits count. The writer's table has a colour of 0xFF0000FF that is
        // written as `red`, and red reads back as 0x000000FF; without the mask the two would not
        // match.
        case ExpectKind::colour: return "expect colour " + element + " " + hex(e.colour & 0xFFFFFF);
        case ExpectKind::hidden: return "expect hidden " + element;
        case ExpectKind::shown: return "expect shown " + element;
        case ExpectKind::event:
            // The parameter is shown only when it matters. With `anyParameter` set its value is
            // ignored, so leftovers in the field cannot make two equal steps look different.
            return "expect event " + hex(e.event) + " " + (e.anyParameter ? std::string("any") : hex(e.parameter));
        case ExpectKind::noEvent: return "expect no event";
        case ExpectKind::soundPlaying: return "expect sound playing";
        case ExpectKind::soundQuiet: return "expect sound quiet";
    }
    return "?";
}

// As with steps, only the fields of the heading's kind are shown. For a gauge heading `text` is
// the module or path and `gauge` the optional gauge name, which shows as [] when left out.
std::string described(const ScenarioHeading& heading) {
    switch (heading.kind) {
        case HeadingKind::title: return "title [" + heading.text + "]";
        case HeadingKind::gauge: return "gauge [" + heading.text + "] [" + heading.gauge + "]";
        case HeadingKind::panel: return "panel [" + heading.text + "]";
        case HeadingKind::rate: return "rate " + number(heading.passesPerSecond);
        case HeadingKind::name: return "name " + std::to_string(heading.variableId) + " [" + heading.text + "]";
    }
    return "?";
}

// Only a heading or a step has fields to show; the other kinds are named by one word.
std::string described(const ScenarioLine& line) {
    switch (line.kind) {
        case Kind::heading: return described(line.heading);
        case Kind::step: return described(line.step);
        case Kind::quit: return "quit";
        case Kind::unknown: return "unknown";
        case Kind::unreadable: return "unreadable";
    }
    return "?";
}

// The messages a user sees are written out here in full, not fetched from the language's own
// table, so a change to that table's wording or order shows up as a failed test.
const char fileKeywords[] =
    "a step (set, passes, click, snapshot, note, wait, expect) or a heading (title, gauge, panel, rate, name)";
// Live input takes `name` but none of the other headings, and has `quit`, which a scenario file
// does not know.
const char liveKeywords[] = "a step (set, passes, click, snapshot, note, wait, expect), `name ID TEXT` or `quit`";
const char setForm[] = "`set ID VALUE` or `set ID=VALUE` with a variable number (1 or more) and a number";
const char passesForm[] = "`passes N` with N a whole number from 1 to 1000000";
const char clickForm[] = "`click X Y` with whole numbers, pixels from the panel's top-left corner";
const char snapshotForm[] =
    "`snapshot NAME [CAPTION]` with a NAME of letters, digits, - and _ that names no device (NUL, CON, COM1, ...)";
const char waitForm[] = "`wait SECONDS` with a number above 0 and at most 600";
// All the forms at once, for an `expect` whose kind cannot be told from its words. When the kind
// is known, one of the single forms further down is expected instead.
const char expectForms[] =
    "`expect GAUGE ELEMENT text \"TEXT\"`, `expect GAUGE ELEMENT colour red|green|#RRGGBB`, "
    "`expect GAUGE ELEMENT hidden|shown`, `expect event EVENT [PARAMETER]`, `expect no event` or "
    "`expect sound playing|quiet`";
const char nameForm[] = "`name ID TEXT` with a variable number";

constexpr LinePlace file = LinePlace::scenarioFile;
constexpr LinePlace live = LinePlace::liveInput;

// `read` is what `described` makes of the line once it is read, so a row shows both what was typed
// and which fields came out of it.
struct GoodLine {
    LinePlace place;
    const char* line;
    const char* read;
};

// Keywords are read in any case and numbers in decimal or hexadecimal: 0x13E is 318, and 65766 is
// 0x000100E6. A colour is typed red first but kept with red in the lowest byte, so #FF8000 becomes
// 0x000080FF. A caption's words are joined by one blank, which is why two blanks before `now`
// become one, while a note keeps its blanks and quotes as typed.
const GoodLine goodLines[] = {
    {file, "set 318 8000", "set 318 8000"},
    {file, "SET 318=-2.5", "set 318 -2.5"},
    {file, "set 0x13E 1e3", "set 318 1000"},
    {file, "set 4294967295 nan", "set 4294967295 nan"},
    {file, "passes 1", "passes 1"},
    {file, "passes 1000000", "passes 1000000"},
    {file, "click -5 15", "click -5 15"},
    {file, "snapshot gear-down", "snapshot [gear-down] caption[]"},
    {file, "snapshot Gear_2 \"Gear down\"  now", "snapshot [Gear_2] caption[Gear down now]"},
    {file, "snapshot NULL", "snapshot [NULL] caption[]"},
    {file, "snapshot COM10", "snapshot [COM10] caption[]"},
    {file, "snapshot con-1", "snapshot [con-1] caption[]"},
    {file, "note The gear  goes \"down\"", "note [The gear  goes \"down\"]"},
    {file, "wait 0.5", "wait 0.5"},
    {file, "wait 600", "wait 600"},
    {file, "expect Tavrin 1 text \" 40\"", "expect text gauge[Tavrin] element[1] [ 40]"},
    {file, "expect \"Two words\" 2 TEXT \"\"", "expect text gauge[Two words] element[2] []"},
    {file, "expect Tavrin 1 text a\"b", "expect text gauge[Tavrin] element[1] [a\"b]"},
    {file, "expect Tavrin 1 colour #FF8000", "expect colour gauge[Tavrin] element[1] 0x000080FF"},
    {file, "expect Tavrin 1 colour Red", "expect colour gauge[Tavrin] element[1] 0x000000FF"},
    {file, "expect Tavrin 1 colour green", "expect colour gauge[Tavrin] element[1] 0x0000FF00"},
    {file, "expect Tavrin 3 hidden", "expect hidden gauge[Tavrin] element[3]"},
    {file, "expect Tavrin 3 Shown", "expect shown gauge[Tavrin] element[3]"},
    {file, "expect event 0x000100E6", "expect event 0x000100E6 any"},
    {file, "expect event 65766 7", "expect event 0x000100E6 0x00000007"},
    {file, "expect no event", "expect no event"},
    {file, "expect sound playing", "expect sound playing"},
    {file, "expect Sound QUIET", "expect sound quiet"},
    {file, "title Gear cycle, recorded", "title [Gear cycle, recorded]"},
    {file, "gauge Brenlow", "gauge [Brenlow] []"},
    {file, "Gauge \"my gauges/Quillet.gau\" Tavrin", "gauge [my gauges/Quillet.gau] [Tavrin]"},
    {file, "panel both.cfg", "panel [both.cfg]"},
    {file, "rate 24.5", "rate 24.5"},
    {file, "name 331 \"gear handle\"", "name 331 [gear handle]"},
    {file, "name 331 gear  handle", "name 331 [gear handle]"},
    // live's standard input: the steps, `name` and `quit`.
    {live, "passes 2", "passes 2"},
    {live, "expect Tavrin 1 text \" 40\"", "expect text gauge[Tavrin] element[1] [ 40]"},
    {live, "name 0x14B gear handle", "name 331 [gear handle]"},
    {live, "quit", "quit"},
    {live, "QUIT", "quit"},
};

TEST(ScenarioLanguage, ReadsEachFormOfEachKeyword) {
    for (const GoodLine& good : goodLines) {
        SCOPED_TRACE(good.line);
        ScenarioLine line;
        std::string expected;
        // A line that fails to read ends the whole test here, since its fields would mean nothing.
        // Rows after it are then not tried.
        ASSERT_TRUE(readScenarioLine(good.line, good.place, &line, &expected)) << expected;
        EXPECT_EQ(described(line), good.read);
        if (line.kind == Kind::step) {
            // A step keeps the typed line unchanged, capitals and extra blanks included; "SET
            // 318=-2.5" stays as it is even though it is described as "set 318 -2.5".
            EXPECT_EQ(line.step.source, good.line);
        }
    }
}

TEST(ScenarioLanguage, KeepsWhatAnExpectationSaysAsWritten) {
    ScenarioLine line;
    std::string expected;
    ASSERT_TRUE(readScenarioLine("EXPECT  Tavrin 1 text \"  0\"", file, &line, &expected));
    // The keyword and the two blanks after it are gone, but the two blanks inside the quotes stay:
    // they are part of the text that is expected.
    EXPECT_EQ(line.step.expectation.what, "Tavrin 1 text \"  0\"");
}

// A row names the whole message, not a part of it, and the kind: a line with a known keyword but
// bad arguments still counts as that keyword's kind.
struct BadLine {
    LinePlace place;
    const char* line;
    const char* expected;
    Kind kind;              // what the line is taken for even so
    // Empty unless a row says otherwise, so rows without a hint also check that no guess was made.
    const char* hint = "";  // the keyword it nearly is
};

// A failed `expect` whose kind's word is known names that form alone.
const char textForm[] = "`expect GAUGE ELEMENT text \"TEXT\"`";
const char colourForm[] = "`expect GAUGE ELEMENT colour red|green|#RRGGBB`";
const char visibilityForm[] = "`expect GAUGE ELEMENT hidden|shown`";
const char eventForm[] = "`expect event EVENT [PARAMETER]`";
const char noEventForm[] = "`expect no event`";
const char soundForm[] = "`expect sound playing|quiet`";

// Limits are tried just outside what is allowed, such as 0 and 1000001 for passes or 600.5 for a
// wait. A text with a blank needs quotes, so `text a b` is refused. The place matters too: `quit`
// alone is unknown in a file, while `quit now` in live input is known but malformed.
const BadLine badLines[] = {
    {file, "set 0 1", setForm, Kind::step},
    {file, "set 318", setForm, Kind::step},
    {file, "set 318=", setForm, Kind::step},
    {file, "set 318 x", setForm, Kind::step},
    {file, "set 318 1 2", setForm, Kind::step},
    {file, "passes", passesForm, Kind::step},
    {file, "passes 0", passesForm, Kind::step},
    {file, "passes 1000001", passesForm, Kind::step},
    {file, "passes 2.5", passesForm, Kind::step},
    {file, "passes two", passesForm, Kind::step},
    {file, "click 1", clickForm, Kind::step},
    {file, "click 1.5 2", clickForm, Kind::step},
    {file, "snapshot", snapshotForm, Kind::step},
    {file, "snapshot a/b", snapshotForm, Kind::step},
    {file, "snapshot \"two words\"", snapshotForm, Kind::step},
    {file, "snapshot aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", snapshotForm, Kind::step},
    // Devices, which NAME.png would write to: nothing, the console, a port.
    {file, "snapshot NUL", snapshotForm, Kind::step},
    {file, "snapshot nul", snapshotForm, Kind::step},
    {file, "snapshot Con Caption", snapshotForm, Kind::step},
    {file, "snapshot PRN", snapshotForm, Kind::step},
    {file, "snapshot aux", snapshotForm, Kind::step},
    {file, "snapshot COM1", snapshotForm, Kind::step},
    {file, "snapshot lpt9", snapshotForm, Kind::step},
    {live, "snapshot NUL", snapshotForm, Kind::step},
    {live, "snapshot con", snapshotForm, Kind::step},
    {file, "note", "`note TEXT`", Kind::step},
    {file, "wait 0", waitForm, Kind::step},
    {file, "wait 600.5", waitForm, Kind::step},
    {file, "wait -1", waitForm, Kind::step},
    {file, "expect", expectForms, Kind::step},
    {file, "expect Tavrin", expectForms, Kind::step},
    {file, "expect Tavrin 0 text x", textForm, Kind::step},
    {file, "expect Tavrin 1 text", textForm, Kind::step},
    {file, "expect Tavrin 1 text a b", textForm, Kind::step},
    {file, "expect Tavrin 1 colour blue", colourForm, Kind::step},
    {file, "expect Tavrin 1 colour #12345G", colourForm, Kind::step},
    {file, "expect Tavrin 1 shown now", visibilityForm, Kind::step},
    {file, "expect event", eventForm, Kind::step},
    {file, "expect event 1 2 3", eventForm, Kind::step},
    {file, "expect event -1", eventForm, Kind::step},
    {file, "expect no events", noEventForm, Kind::step, "; did you mean `event`?"},
    {file, "expect sound loud", soundForm, Kind::step},
    // A word nearly one of the language's is named with it, and the form it belongs to.
    {file, "expect Tavrin 1 color red", colourForm, Kind::step, "; did you mean `colour`?"},
    {live, "expect Tavrin 1 colour gren", colourForm, Kind::step, "; did you mean `green`?"},
    {file, "expect Tavrin 1 txt \"-82\"", textForm, Kind::step, "; did you mean `text`?"},
    {file, "expect Tavrin 1 hiden", visibilityForm, Kind::step, "; did you mean `hidden`?"},
    {file, "expect evnt 0x000100E6", eventForm, Kind::step, "; did you mean `event`?"},
    {file, "expect sound playng", soundForm, Kind::step, "; did you mean `playing`?"},
    {file, "pases 2", fileKeywords, Kind::unknown, "; did you mean `passes`?"},
    {file, "titel Gear", fileKeywords, Kind::unknown, "; did you mean `title`?"},
    {live, "qit", liveKeywords, Kind::unknown, "; did you mean `quit`?"},
    // Not near enough to anything: no guess.
    {file, "expect Tavrin 1 bold", expectForms, Kind::step},
    {file, "note \"unclosed", "a closing double quote", Kind::unreadable},
    {file, "jump 3", fileKeywords, Kind::unknown},
    {file, "quit", fileKeywords, Kind::unknown},
    {file, "title", "`title TEXT`", Kind::heading},
    {file, "gauge", "`gauge MODULE [GAUGE]` (a module name or .gau path, then optionally a gauge name)", Kind::heading},
    {file, "gauge a b c", "`gauge MODULE [GAUGE]` (a module name or .gau path, then optionally a gauge name)",
     Kind::heading},
    {file, "panel", "`panel FILE.cfg`", Kind::heading},
    {file, "rate 0.5", "`rate N` with N passes a second, from 1 to 1000", Kind::heading},
    {file, "rate 1001", "`rate N` with N passes a second, from 1 to 1000", Kind::heading},
    {file, "name 331", nameForm, Kind::heading},
    {file, "name x gear", nameForm, Kind::heading},
    {live, "jump 3", liveKeywords, Kind::unknown},
    {live, "title Not here", liveKeywords, Kind::unknown},
    {live, "gauge Brenlow", liveKeywords, Kind::unknown},
    {live, "quit now", "`quit`", Kind::quit},
    {live, "name 331", nameForm, Kind::heading},
    {live, "passes two", passesForm, Kind::step},
    // No word at all: a line of an unclosed quote.
    {live, "\"", "a closing double quote", Kind::unreadable},
    {live, "\"set 1 2", "a closing double quote", Kind::unreadable},
};

TEST(ScenarioLanguage, SaysWhatWasExpectedOfABadLine) {
    for (const BadLine& bad : badLines) {
        SCOPED_TRACE(bad.line);
        // A new line and message for each row, so a hint or kind left from the row before cannot
        // make this one pass.
        ScenarioLine line;
        std::string expected;
        // Even when it refuses a line, the reader fills in the kind, the hint and the expected
        // form; the checks below rely on all three.
        EXPECT_FALSE(readScenarioLine(bad.line, bad.place, &line, &expected));
        EXPECT_EQ(expected, bad.expected);
        // As numbers, the two kinds can be read in a failure's message.
        EXPECT_EQ(static_cast<int>(line.kind), static_cast<int>(bad.kind));
        EXPECT_EQ(line.hint, bad.hint);
    }
}

TEST(ScenarioLanguage, StepLinesAreNoHeadings) {
    ScenarioStep step;
    std::string expected;
    // The step reader knows `title` no better than a made-up word. Its message still lists the
    // headings, since it is the same text a scenario file gets.
    EXPECT_FALSE(readStepLine("title Gear cycle", &step, &expected));
    EXPECT_EQ(expected, fileKeywords);
    ASSERT_TRUE(readStepLine("click 50 15", &step, &expected));
    EXPECT_EQ(described(step), "click 50 15");
}

// The table that describes the language and the reader that takes its lines must agree. This walks
// the table, hands each keyword to the reader in both places, and counts the forms by role.
TEST(ScenarioLanguage, TableNamesEveryKeywordItReads) {
    EXPECT_EQ(stepKeywords(), "set, passes, click, snapshot, note, wait, expect");
    EXPECT_EQ(liveInputSummary(),
              "scenario steps (set, passes, click, snapshot, note, wait, expect), name ID TEXT and quit");
    int steps = 0, headings = 0, expectations = 0;
    for (const LanguageForm& form : scenarioLanguage()) {
        SCOPED_TRACE(form.form);
        EXPECT_FALSE(form.meaning.empty());
        EXPECT_EQ(form.form.compare(0, form.keyword.size(), form.keyword), 0) << "a form starts with its keyword";
        // Each comparison adds 1 when it is true and 0 when not, so the three sums count the forms
        // by role.
        steps += form.role == LanguageForm::Role::step;
        headings += form.role == LanguageForm::Role::heading;
        expectations += form.role == LanguageForm::Role::expectation;
        // Each keyword is read where the table says, and is unknown elsewhere.
        for (LinePlace place : {file, live}) {
            // A scenario file takes each form but those of the control role; live input takes
            // those marked for it. `title`, for example, is taken in a file but not live.
            const bool taken = place == live ? form.liveInput : form.role != LanguageForm::Role::control;
            ScenarioLine line;
            std::string expected;
            // The result is left unchecked because most keywords alone are incomplete: `set`
            // without a variable is refused, yet its kind is step. Only a kind of unknown means
            // that the keyword itself was not taken.
            readScenarioLine(form.keyword, place, &line, &expected);
            EXPECT_EQ(line.kind != Kind::unknown, taken) << (place == live ? "live" : "file");
        }
    }
    // These counts hold the table to the lists above: seven step keywords, five headings and the
    // six forms in `expectForms`, where hidden and shown share one form, as do playing and quiet.
    // A new form needs its count raised here.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(headings, 5);
    EXPECT_EQ(expectations, 6);
}

// The start of the builders below. Each sets only the fields its kind uses and leaves the rest at
// their defaults.
ScenarioStep stepOf(StepKind kind) {
    ScenarioStep step;
    step.kind = kind;
    return step;
}

// Like the other builders it checks nothing, so the table of unwritable steps can ask for variable
// 0.
ScenarioStep set(uint32_t id, double value) {
    ScenarioStep step = stepOf(StepKind::set);
    step.variableId = id;
    step.value = value;
    return step;
}

ScenarioStep passes(int count) {
    ScenarioStep step = stepOf(StepKind::passes);
    step.count = count;
    return step;
}

ScenarioStep click(int x, int y) {
    ScenarioStep step = stepOf(StepKind::click);
    step.x = x;
    step.y = y;
    return step;
}

// The caption goes into `text`, the field a note uses for its words; `name` is the snapshot's
// alone.
ScenarioStep snapshot(const std::string& name, const std::string& caption) {
    ScenarioStep step = stepOf(StepKind::snapshot);
    step.name = name;
    step.text = caption;
    return step;
}

ScenarioStep note(const std::string& text) {
    ScenarioStep step = stepOf(StepKind::note);
    step.text = text;
    return step;
}

// The seconds share the `value` field with the number of a `set` step, so a wait is told from a
// set only by its kind.
ScenarioStep wait(double seconds) {
    ScenarioStep step = stepOf(StepKind::wait);
    step.value = seconds;
    return step;
}

// Gauge and element may be left out for expectations that name none, such as `no event` or the two
// about sound.
ScenarioStep expect(ExpectKind kind, const std::string& gauge = std::string(), int element = 0) {
    ScenarioStep step = stepOf(StepKind::expect);
    step.expectation.kind = kind;
    step.expectation.gauge = gauge;
    step.expectation.element = element;
    return step;
}

ScenarioStep expectText(const std::string& gauge, int element, const std::string& text) {
    ScenarioStep step = expect(ExpectKind::text, gauge, element);
    step.expectation.text = text;
    return step;
}

// The colour has red in its lowest byte: 0x000080FF is 0xFF red, 0x80 green and no blue, written
// as #FF8000. The gauge and element are fixed because only the colour matters in the rows that use
// this.
ScenarioStep expectColour(uint32_t colour) {
    ScenarioStep step = expect(ExpectKind::colour, "Tavrin", 1);
    step.expectation.colour = colour;
    return step;
}

// With `anyParameter` true the parameter is left at 0 and not written. With it false, a 0 is a
// real demand: the first gives `expect event 0x000100E6`, the second the same line with a 0 at its
// end.
ScenarioStep expectEvent(uint32_t event, bool anyParameter, uint32_t parameter = 0) {
    ScenarioStep step = expect(ExpectKind::event);
    step.expectation.event = event;
    step.expectation.anyParameter = anyParameter;
    step.expectation.parameter = parameter;
    return step;
}

// `line` is the exact text the writer must give, not just some line that reads back.
struct WrittenStep {
    ScenarioStep step;
    const char* line;
};

// Defined ahead of the table because objects at this level of one file are set up in the order
// they are written, and a row uses it.
const double infinity = std::numeric_limits<double>::infinity();

// The writer picks the plainest form that reads back. A number takes as few digits as it needs
// (0.1, not 0.10000000000000001), a colour uses its name if it has one, and a caption is quoted
// only when plain words would lose something, such as its second blank. An expected text is quoted
// as a rule; a\"b goes bare because a quote inside quotes would end the text.
const WrittenStep writtenSteps[] = {
    {set(318, -8192), "set 318 -8192"},
    {set(318, 0.1), "set 318 0.1"},
    {set(1, -0.0), "set 1 -0"},
    {set(1, std::nan("")), "set 1 nan"},
    {set(1, -infinity), "set 1 -inf"},
    {set(4294967295u, 1e300), "set 4294967295 1e+300"},
    {passes(7), "passes 7"},
    {passes(1000000), "passes 1000000"},
    {click(-3, 40), "click -3 40"},
    {snapshot("down-2", ""), "snapshot down-2"},
    {snapshot("a", "Gear down"), "snapshot a Gear down"},
    {snapshot("a", "two  blanks"), "snapshot a \"two  blanks\""},
    {snapshot("a", "5\" tall"), "snapshot a 5\" tall"},
    {note("The gear goes \"down\""), "note The gear goes \"down\""},
    {note("5\" tall"), "note 5\" tall"},
    {expectText("Tavrin", 1, "Gr\xC3\xBCn"), "expect Tavrin 1 text \"Gr\xC3\xBCn\""},
    {note("C:\\gauges\\tab\there"), "note C:\\gauges\\tab\there"},
    {wait(1.5), "wait 1.5"},
    {wait(600), "wait 600"},
    {expectText("Tavrin", 1, " 40"), "expect Tavrin 1 text \" 40\""},
    {expectText("Tavrin", 1, "NOSE"), "expect Tavrin 1 text \"NOSE\""},
    {expectText("Two words", 2, ""), "expect \"Two words\" 2 text \"\""},
    {expectText("Tavrin", 1, "a\"b"), "expect Tavrin 1 text a\"b"},
    {expectColour(0x0000FF00), "expect Tavrin 1 colour green"},
    {expectColour(0x000080FF), "expect Tavrin 1 colour #FF8000"},
    {expectColour(0xFF0000FF), "expect Tavrin 1 colour red"},
    {expect(ExpectKind::hidden, "Tavrin", 4), "expect Tavrin 4 hidden"},
    {expect(ExpectKind::shown, "Tavrin", 1), "expect Tavrin 1 shown"},
    {expectEvent(0x000100E6, true), "expect event 0x000100E6"},
    {expectEvent(0x000100E6, false, 0), "expect event 0x000100E6 0"},
    {expectEvent(0xFFFFFFFF, false, 4294967295u), "expect event 0xFFFFFFFF 4294967295"},
    {expect(ExpectKind::noEvent), "expect no event"},
    {expect(ExpectKind::soundPlaying), "expect sound playing"},
    {expect(ExpectKind::soundQuiet), "expect sound quiet"},
};

TEST(ScenarioLanguage, WritesEachStepAsALineThatReadsBackTheSame) {
    for (const WrittenStep& written : writtenSteps) {
        SCOPED_TRACE(written.line);
        std::string line;
        // Stops at the first step that cannot be written, since there would be no line to compare
        // or read back.
        ASSERT_TRUE(writeStepLine(written.step, &line));
        EXPECT_EQ(line, written.line);
        ScenarioStep read;
        std::string expected;
        ASSERT_TRUE(readStepLine(line, &read, &expected)) << expected;
        // The descriptions are compared, not the steps, because the read one also has its `source`
        // filled in and a NaN is unequal even to itself. As text, "nan" matches "nan", and a
        // colour's top byte plays no part.
        EXPECT_EQ(described(read), described(written.step));
        EXPECT_EQ(read.source, line);
    }
}

// Windows' device names, which no snapshot or output may take as its file.
TEST(DeviceNames, AreKnownInAnyCaseWithAnyExtension) {
    // The part before the first dot decides, in any case: "con.tar.gz" is a device and "x.nul" is
    // not. A blank before the dot does not hide the name, as "NUL .png" shows. The digit after COM
    // or LPT may be a superscript: the bytes C2 B9 and C2 B3 are superscript one and three, while
    // C2 B4 is an accent and no digit. Longer names such as COM10 are ordinary.
    const std::pair<const char*, bool> names[] = {
        {"NUL", true}, {"nul", true}, {"Nul.png", true}, {"CON", true}, {"Con.txt", true}, {"con.tar.gz", true},
        {"PRN", true}, {"AUX", true}, {"aux.html", true}, {"COM1", true}, {"com9.xml", true}, {"LPT1", true},
        {"Lpt9", true}, {"COM0", true}, {"NUL .png", true}, {"CONIN$", true}, {"conout$", true},
        {"COM\xC2\xB9", true}, {"lpt\xC2\xB3.png", true},
        {"NULL", false}, {"nul-1", false}, {"COM10", false}, {"LPT", false}, {"COMA", false}, {"CONSOLE", false},
        {"x.nul", false}, {"", false}, {".png", false}, {"report.html", false}, {"COM\xC2\xB4", false},
    };
    for (const auto& [name, device] : names) EXPECT_EQ(isDeviceName(name), device) << name;
}

// One row has room for the fields of each kind of heading; those its kind does not use are empty
// or 0.
struct WrittenHeading {
    HeadingKind kind;
    const char* text;
    const char* gauge;
    double passesPerSecond;
    uint32_t variableId;
    const char* line;
};

// A path with a blank is quoted, because a gauge line's second word would be taken for the gauge
// name. A title is written as it is. A name with single blanks needs no quotes, since the reader
// joins words with one blank, but two blanks do. An empty name is written as \"\" so that the line
// still has its text.
const WrittenHeading writtenHeadings[] = {
    {HeadingKind::title, "Quillet.gau, recorded in panelhost live", "", 0, 0,
     "title Quillet.gau, recorded in panelhost live"},
    {HeadingKind::gauge, "../dist/Quillet.gau", "", 0, 0, "gauge ../dist/Quillet.gau"},
    {HeadingKind::gauge, "my gauges/Quillet.gau", "Tavrin", 0, 0, "gauge \"my gauges/Quillet.gau\" Tavrin"},
    {HeadingKind::panel, "C:/panels/both gauges.cfg", "", 0, 0, "panel \"C:/panels/both gauges.cfg\""},
    {HeadingKind::rate, "", "", 18, 0, "rate 18"},
    {HeadingKind::rate, "", "", 24.5, 0, "rate 24.5"},
    {HeadingKind::name, "gear handle", "", 0, 331, "name 331 gear handle"},
    {HeadingKind::name, "two  blanks", "", 0, 331, "name 331 \"two  blanks\""},
    {HeadingKind::name, "", "", 0, 331, "name 331 \"\""},
};

TEST(ScenarioLanguage, WritesEachHeadingAsALineThatReadsBackTheSame) {
    for (const WrittenHeading& written : writtenHeadings) {
        SCOPED_TRACE(written.line);
        ScenarioHeading heading;
        heading.kind = written.kind;
        heading.text = written.text;
        heading.gauge = written.gauge;
        heading.passesPerSecond = written.passesPerSecond;
        heading.variableId = written.variableId;
        std::string line;
        ASSERT_TRUE(writeHeadingLine(heading, &line));
        EXPECT_EQ(line, written.line);
        ScenarioLine read;
        std::string expected;
        // Read as a line of a scenario file, because live input would refuse these headings except
        // for `name`.
        ASSERT_TRUE(readScenarioLine(line, file, &read, &expected)) << expected;
        // Only the fields of the heading's kind are compared, the same ones that `described`
        // shows.
        EXPECT_EQ(described(read), described(heading));
    }
}

// `why` only names the row in a failure's trace; no message is compared with it.
struct Unwritable {
    ScenarioStep step;
    const char* why;
};

// Two rows depend on how their literal is written. The NUL one gives its length, 3 + 1 + 4 = 8,
// because otherwise the string would end at the NUL. The C1 one is split before "2J" because a hex
// escape takes in each hex digit that follows, and the 2 would become part of it.
const Unwritable unwritableSteps[] = {
    {expectText("Tavrin", 1, "a \"b"), "a blank and a double quote"},
    {expectText("Tavrin", 1, "\"x"), "a double quote first"},
    {expectText("Tavrin", 1, "line\nbreak"), "a line feed"},
    {expectText("Tavrin", 1, "cr\rhere"), "a carriage return, which ends a line too"},
    {expectText("Two \"words\"", 1, "x"), "a gauge name of a blank and a quote"},
    {expect(ExpectKind::shown, "Tavrin", 0), "element 0"},
    {note("two\nlines"), "a line feed in a note"},
    {note(std::string("nul\0here", 8)), "a NUL, which the reader refuses"},
    {note(" padded"), "a blank first, which the reader trims"},
    {note(""), "an empty note"},
    {note("\"unclosed quote"), "an unclosed quote in a note"},
    {snapshot("two words", ""), "a snapshot name with a blank"},
    {snapshot("", ""), "no snapshot name"},
    {snapshot("a", "say \"hi\nthere\""), "a caption with a line break"},
    {snapshot("NUL", ""), "a device for a name"},
    // A recording shown in a terminal must not drive it: a text of such bytes is left out.
    {note("title \x1B]0;owned\x07"), "an escape sequence in a note"},
    {expectText("Tavrin", 1, "\x01\x7F"), "0x01 and DEL in a text"},
    {expectText("Tav\x1B[2Jrin", 1, "x"), "a clear-screen in a gauge name"},
    {note("csi \xC2\x9B" "2J"), "a C1 control"},
    {note("Gr\xFCn"), "a Latin-1 byte, no UTF-8"},
    {note("a\xE2\x80\xA8line"), "a line separator"},
    {passes(0), "no passes"},
    {wait(0), "no wait"},
    {wait(601), "a wait too long"},
    {set(0, 1), "variable 0"},
};

TEST(ScenarioLanguage, WritesNoLineForAStepNoLineReadsBackAs) {
    for (const Unwritable& unwritable : unwritableSteps) {
        SCOPED_TRACE(unwritable.why);
        // A known text goes in so the check after the call can tell that a refused step leaves the
        // caller's line alone, not emptied or half written.
        std::string line = "untouched";
        EXPECT_FALSE(writeStepLine(unwritable.step, &line));
        EXPECT_EQ(line, "untouched");
    }
    // What a recording's comment shows of a step left out.
    EXPECT_EQ(stepWords(passes(0)), "passes 0");
    // Unlike the writer, `stepWords` gives words even for a step that has no line. These would not
    // read back, because the quote inside the text ends it early, so they are for showing only.
    EXPECT_EQ(stepWords(expectText("Tavrin", 1, "a \"b")), "expect Tavrin 1 text \"a \"b\"");
    // The same refusals for headings: an empty title, a line feed, a path with both a blank and
    // quotes, variable 0, and a rate of 0, which is below the least that is read.
    const ScenarioHeading headings[] = {
        {HeadingKind::title, "", "", 0, 0},
        {HeadingKind::title, "a\nb", "", 0, 0},
        {HeadingKind::gauge, "a \"b\".gau", "", 0, 0},
        {HeadingKind::name, "x", "", 0, 0},
        {HeadingKind::rate, "", "", 0, 0},
    };
    for (const ScenarioHeading& heading : headings) {
        SCOPED_TRACE(described(heading));
        std::string line;
        EXPECT_FALSE(writeHeadingLine(heading, &line));
    }
}

// Builds a file's lines from plain literals. Each one ends at its first NUL, so the scenario that
// needs a NUL inside a line makes its list by hand and gives the length.
std::vector<std::string> lines(std::initializer_list<const char*> text) { return {text.begin(), text.end()}; }

// `message` is the whole error, starting with the file's name and, where one line is to blame, its
// number.
struct BadScenario {
    std::vector<std::string> lines;
    std::string message;
};

TEST(ScenarioFile, SaysFirstWhatIsOutOfPlace) {
    const BadScenario scenarios[] = {
        {lines({"set 1 2"}), "s.txt:1: expected a `gauge` or `panel` line before the first step, got `set 1 2`"},
        {lines({"jump 3"}), "s.txt:1: expected a `gauge` or `panel` line before the first step, got `jump 3`"},
        {lines({"\"set 1 2"}), "s.txt:1: expected a closing double quote, got `\"set 1 2`"},
        {lines({"gauge A", "jump 3"}), "s.txt:2: expected a step (set, passes, click, snapshot, note, wait, expect) "
                                       "or a heading (title, gauge, panel, rate, name), got `jump 3`"},
        {lines({"gauge A", "", "# passes", "passes 1", "TITLE Late"}),
         "s.txt:5: expected `title` before the first step, with the other headings, got `TITLE Late`"},
        {lines({"gauge A", "passes 1", "rate"}),
         "s.txt:3: expected `rate` before the first step, with the other headings, got `rate`"},
        {lines({"gauge A", "panel b.cfg"}), "s.txt:2: expected one `gauge` or `panel` line only, got `panel b.cfg`"},
        {lines({"gauge A", "gauge"}), "s.txt:2: expected one `gauge` or `panel` line only, got `gauge`"},
        {lines({"gauge A", "passes 0"}), std::string("s.txt:2: expected ") + passesForm + ", got `passes 0`"},
        {lines({"gauge A", "snapshot x", "snapshot X"}),
         "s.txt:3: expected a snapshot name not used before, got `snapshot X`"},
        {lines({"gauge A", "passes 600000", "passes 400001"}),
         "s.txt:3: expected passes that add up to at most 1000000 in a scenario, got `passes 400001`"},
        {{"gauge A", std::string("note a\0b", 8)}, "s.txt:2: expected a line without NUL bytes, got `note a\\0b`"},
        {lines({"title Only a title"}), "s.txt: no `gauge` or `panel` line: the scenario names no gauge"},
    };
    for (const BadScenario& bad : scenarios) {
        SCOPED_TRACE(bad.message);
        try {
            readScenarioLines(bad.lines, "s.txt", "modules");
            // Reached only when nothing was thrown, which means that a bad scenario was accepted.
            // The loop then goes on, so the other rows are still tried.
            ADD_FAILURE() << "read";
        } catch (const CommandError& error) {
            // The exit code is checked along with the words, since a caller of the program can
            // tell from it that the input file was bad.
            EXPECT_EQ(error.exitCode, exitBadInputFile);
            EXPECT_EQ(error.message, bad.message);
        }
    }
}

TEST(ScenarioFile, ReadsHeadingsAndNumbersTheSteps) {
    // The second argument is the scenario's own path, used for its folder and in places such as
    // "tests/s.txt:3"; the third is the folder where a module given by bare name is looked for.
    const Scenario scenario = readScenarioLines(
        lines({"# Gear cycle", "title Gear cycle", "gauge Brenlow Tavrin", "rate 24", "name 331 \"gear handle\"", "",
               "set 331 2", "passes 20", "expect Brenlow 1 text \"NOSE\""}),
        "tests/s.txt", "dist");
    EXPECT_EQ(scenario.title, "Gear cycle");
    ASSERT_EQ(scenario.layout.gauges.size(), 1u);
    // A bare name gets the module folder in front and .gau behind: Brenlow in dist becomes
    // dist/Brenlow.gau.
    EXPECT_EQ(scenario.layout.gauges[0].modulePath, "dist/Brenlow.gau");
    EXPECT_EQ(scenario.layout.gauges[0].gaugeName, "Tavrin");
    EXPECT_EQ(scenario.layout.gauges[0].namedAt, "tests/s.txt:3");
    EXPECT_EQ(scenario.passesPerSecond, 24.0);
    // Checked first because `at` throws when the number is missing, which would end the test
    // without saying why.
    ASSERT_EQ(scenario.variableNames.count(331), 1u);
    EXPECT_EQ(scenario.variableNames.at(331), "gear handle");
    // The checks below index up to the third step, so the count has to be certain before them.
    ASSERT_EQ(scenario.steps.size(), 3u);
    // The steps are numbered by their line in the file: the comment, the headings and the blank
    // line take 1 to 6, so the first step is on 7.
    EXPECT_EQ(scenario.steps[0].line, 7);
    EXPECT_EQ(described(scenario.steps[2]), "expect text gauge[Brenlow] element[1] [NOSE]");
    EXPECT_EQ(scenario.steps[2].line, 9);

    // A .gau path counts from the scenario's folder; with no title, the file's name is one.
    const Scenario byPath = readScenarioLines(lines({"gauge ../dist/Quillet.gau", "passes 1"}), "tests/s.txt", "dist");
    // The folder is simply put in front and the ".." stays in the path. The module folder, dist,
    // plays no part for a path that is written out.
    EXPECT_EQ(byPath.layout.gauges[0].modulePath, "tests/../dist/Quillet.gau");
    EXPECT_EQ(byPath.title, "s.txt");
    // Without a `rate` line the scenario runs at the simulator's own rate.
    EXPECT_EQ(byPath.passesPerSecond, simulatorPassesPerSecond);
}

}  // namespace

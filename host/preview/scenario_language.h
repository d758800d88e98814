// The scenario language: the lines of a scenario file, and of live's standard
// input, which takes the steps and `name` of a scenario and `quit`. Every
// heading, step and expectation is declared once, in the table of
// scenario_language.cpp (keyword, form, meaning); the reader of a line, the
// writer that turns a step or heading back into one (live --record) and the
// forms the messages and usage texts name all come from it.
//
// A line is its keyword and words split on blanks; a word in double quotes may
// hold blanks (there is no escape, so a quoted word holds no double quote).
// Keywords are read in any case. A line that starts with # is a comment.
//
// Plain C++ on the text functions of common/: the fuzzers and the native unit
// tests build it without Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The simulator runs its panels at about 18 update passes a second.
constexpr int simulatorPassesPerSecond = 18;

enum class StepKind { set, passes, click, snapshot, note, wait, expect };

enum class ExpectKind { text, colour, hidden, shown, event, noEvent, soundPlaying, soundQuiet };

struct Expectation {
    ExpectKind kind = ExpectKind::text;
    std::string what;   // as written after `expect`, for messages
    std::string gauge;  // text, colour, hidden, shown
    int element = 0;    // 1-based
    std::string text;
    uint32_t colour = 0;  // 0x00BBGGRR
    uint32_t event = 0;
    uint32_t parameter = 0;
    bool anyParameter = true;
};

struct ScenarioStep {
    StepKind kind = StepKind::set;
    int line = 0;
    std::string source;  // the line as written, trimmed
    uint32_t variableId = 0;
    double value = 0.0;  // set: the value; wait: the seconds
    int count = 0;       // passes
    int x = 0;           // click
    int y = 0;
    std::string name;  // snapshot
    std::string text;  // snapshot caption, note text
    Expectation expectation;
};

enum class HeadingKind { title, gauge, panel, rate, name };

// A heading as written; what it names (a module, a panel file) is the scenario reader's to find.
struct ScenarioHeading {
    HeadingKind kind = HeadingKind::title;
    std::string text;          // title: the title; gauge: the module; panel: the file; name: the name
    std::string gauge;         // gauge: the name of a gauge the module holds, or "" for its first
    double passesPerSecond = 0;  // rate
    uint32_t variableId = 0;   // name
};

// One row of the table: what a usage text or a reader's documentation shows.
struct LanguageForm {
    enum class Role { heading, step, expectation, control };
    Role role;
    std::string keyword;  // the line's first word
    std::string form;     // the whole line's form, as messages quote it: "set ID VALUE"
    std::string meaning;
    bool liveInput;       // live's standard input takes it
};
const std::vector<LanguageForm>& scenarioLanguage();

// "set, passes, click, snapshot, note, wait, expect": the steps, as usage texts list them.
std::string stepKeywords();
// "scenario steps (set, ...), name ID TEXT and quit": what live's standard input takes, for its usage.
std::string liveInputSummary();

// Where a line is read: a scenario file takes the headings and the steps; live's
// standard input the steps, `name` and `quit`.
enum class LinePlace { scenarioFile, liveInput };

struct ScenarioLine {
    // unreadable: an unclosed double quote, or no word; unknown: no keyword of the place.
    enum class Kind { unreadable, unknown, heading, step, quit };
    Kind kind = Kind::unreadable;
    std::string keyword;  // the table's, for a heading, step or quit
    // For a line not read: "; did you mean `colour`?" when a word of it is
    // nearly a keyword of the place (then *expected names that keyword's form
    // alone), else "".
    std::string hint;
    ScenarioHeading heading;
    ScenarioStep step;
};

// Reads one line, trimmed, that is no comment: false with the form that was
// expected in *expected. The kind is set even then (a heading with wrong
// words is still a heading), so the scenario reader can say first what is out
// of place. Sets everything of a step but the line number.
bool readScenarioLine(const std::string& trimmed, LinePlace place, ScenarioLine* line, std::string* expected);

// Reads one step line (a heading is not one) as readScenarioLine does.
bool readStepLine(const std::string& trimmed, ScenarioStep* step, std::string* expected);

// The line that reads back as this step or heading (the same kind and fields;
// a step's source and what are the line's): false when there is none, as for
// a text holding both a blank and a double quote, or a line break.
bool writeStepLine(const ScenarioStep& step, std::string* line);
bool writeHeadingLine(const ScenarioHeading& heading, std::string* line);
// The line the writer forms for a step, whether or not it reads back (for a
// comment that says what was left out; it may hold a line break).
std::string stepWords(const ScenarioStep& step);

// One scenario word for `text`: as it is, or in double quotes when it holds a
// blank, is empty or starts with a quote. Whether it reads back is the line
// writers' to make sure of.
std::string scenarioWord(const std::string& text);

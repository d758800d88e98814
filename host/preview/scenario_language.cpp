/*
 * Declares the scenario language in one table, and reads and writes its lines. The reader splits a
 * line into words, finds the table row of its keyword and lets that row's kind choose how the
 * other words are parsed; the messages, keyword lists and spelling hints come from the same rows.
 * The writer goes the other way: it builds a line from the fields, reads it back and compares, and
 * refuses a line that would come back as something else. A new step or heading therefore needs a
 * row, a case in the reader, one in the writer and one in the comparison.
 */
#include "scenario_language.h"

#include <cmath>

#include "common/device_names.h"
#include "common/nearest_word.h"
#include "common/text_fields.h"
#include "common/text_lines.h"
#include "common/text_format.h"

namespace {

// The bounds serve both the parsing and the table's messages, so the two cannot disagree. This one
// limits a single `passes` line; the sum over a scenario is limited where the file is read.
constexpr int mostPasses = 1000000;
constexpr double longestWait = 600.0;
constexpr double lowestRate = 1.0;
constexpr double highestRate = 1000.0;

using Role = LanguageForm::Role;

// A row of the language, with what the reader and writer key on.
struct Row {
    LanguageForm form;
    std::string detail;  // what a message adds after the form: "with N a whole number ..."
    // Meaningful only in a row of Role::step, as `heading` is only in one of Role::heading; other
    // rows keep the defaults, so the role must be looked at first.
    StepKind step = StepKind::set;
    HeadingKind heading = HeadingKind::title;
};

// The language. The order is the one messages and usage texts list it in.
const std::vector<Row>& rows() {
    // Built once, on first use. rowOf hands out pointers into the vector, so it must not change
    // afterwards.
    static const std::vector<Row> table = [] {
        std::vector<Row> r;
        // Headings are for scenario files unless liveInput is passed as true, which `name` alone
        // does.
        auto heading = [&](HeadingKind kind, const char* keyword, const char* form, const std::string& meaning,
                           std::string detail, bool liveInput = false) {
            Row row{{Role::heading, keyword, form, meaning, liveInput}, std::move(detail)};
            row.heading = kind;
            r.push_back(row);
        };
        auto step = [&](StepKind kind, const char* keyword, const char* form, const char* meaning, std::string detail) {
            Row row{{Role::step, keyword, form, meaning, true}, std::move(detail)};
            row.step = kind;
            r.push_back(row);
        };
        // These rows share the keyword `expect` with the step's row. They supply forms for
        // messages and hints; rowOf passes over them, so the step's row is the one a line is read
        // by.
        auto expectation = [&](const char* form, const char* meaning) {
            r.push_back(Row{{Role::expectation, "expect", form, meaning, true}, std::string()});
        };
        heading(HeadingKind::title, "title", "title TEXT", "the report's heading (else the file's name)", "");
        heading(HeadingKind::gauge, "gauge", "gauge MODULE [GAUGE]",
                "the gauge: a module in the modules folder (or a path to a .gau file) and, optionally, the name "
                "of a gauge it holds (else its first)",
                " (a module name or .gau path, then optionally a gauge name)");
        heading(HeadingKind::panel, "panel", "panel FILE.cfg", "the gauges of a panel file, instead of `gauge`", "");
        heading(HeadingKind::rate, "rate", "rate N",
                "update passes per second of sound (default " + std::to_string(simulatorPassesPerSecond) + ")",
                " with N passes a second, from " + numberWord(lowestRate) + " to " + numberWord(highestRate));
        heading(HeadingKind::name, "name", "name ID TEXT", "what to call a variable in the report",
                " with a variable number", true);
        step(StepKind::set, "set", "set ID VALUE", "set a simulator variable (or: set ID=VALUE, as --set writes it)",
             " or `set ID=VALUE` with a variable number (1 or more) and a number");
        step(StepKind::passes, "passes", "passes N", "run N update passes",
             " with N a whole number from 1 to " + std::to_string(mostPasses));
        step(StepKind::click, "click", "click X Y", "click at a point of the panel",
             " with whole numbers, pixels from the panel's top-left corner");
        step(StepKind::snapshot, "snapshot", "snapshot NAME [CAPTION]", "draw a frame and keep it as NAME.png",
             " with a NAME of letters, digits, - and _ that names no device (NUL, CON, COM1, ...)");
        step(StepKind::note, "note", "note TEXT", "a line of text for the report", "");
        step(StepKind::wait, "wait", "wait SECONDS", "let that many seconds of sound play",
             " with a number above 0 and at most " + numberWord(longestWait));
        // The detail is empty because readScenarioLine replaces this form in a message by the
        // forms of the expectations.
        step(StepKind::expect, "expect", "expect WHAT", "what the panel shows now, in one of the forms below", "");
        expectation("expect GAUGE ELEMENT text \"TEXT\"",
                    "text element ELEMENT of gauge GAUGE (numbered from 1 in tree order, as preview prints them) "
                    "shows exactly that text");
        expectation("expect GAUGE ELEMENT colour red|green|#RRGGBB", "the element has that foreground colour");
        expectation("expect GAUGE ELEMENT hidden|shown", "the element is hidden, or shown");
        expectation("expect event EVENT [PARAMETER]",
                    "the gauges sent this event (with this parameter) since the previous `expect event` or "
                    "`expect no event`");
        expectation("expect no event", "the gauges sent none since then");
        expectation("expect sound playing|quiet", "a sound is playing now, or none is");
        r.push_back(Row{{Role::control, "quit", "quit", "end the live session", true}, std::string()});
        return r;
    }();
    return table;
}

// The keyword must already be in lower case. A scenario file takes every row but Role::control,
// live input only the rows marked for it, so `quit` in a file and `title` in live input both give
// nullptr.
const Row* rowOf(const std::string& keyword, LinePlace place) {
    for (const Row& row : rows())
        if (row.form.role != Role::expectation && row.form.keyword == keyword &&
            (place == LinePlace::scenarioFile ? row.form.role != Role::control : row.form.liveInput))
            return &row;
    return nullptr;
}

// The detail brings its own leading blank: "`passes N` with N a whole number from 1 to 1000000".
std::string expectedForm(const Row& row) { return "`" + row.form.form + "`" + row.detail; }

std::string keywordList(Role role) {
    std::string list;
    for (const Row& row : rows())
        if (row.form.role == role) list += (list.empty() ? "" : ", ") + row.form.keyword;
    return list;
}

// "`A`, `B` or `C`" (quote "", last " and ": "A, B and C").
std::string alternatives(const std::vector<std::string>& forms, const char* quote = "`", const char* last = " or ") {
    std::string text;
    // The last form is tested for before the comma is chosen, so two forms give "`A` or `B`"
    // without a comma, and a single one stands alone.
    for (size_t i = 0; i < forms.size(); ++i)
        text += (i == 0 ? "" : i + 1 == forms.size() ? last : ", ") + (quote + forms[i] + quote);
    return text;
}

// The forms live's standard input takes besides the steps: `name ID TEXT`, `quit`.
std::vector<std::string> liveOnlyForms() {
    std::vector<std::string> forms;
    for (const Row& row : rows())
        if (row.form.liveInput && (row.form.role == Role::heading || row.form.role == Role::control))
            forms.push_back(row.form.form);
    return forms;
}

// What an unknown keyword is told.
std::string anyKeyword(LinePlace place) {
    if (place == LinePlace::scenarioFile)
        return "a step (" + keywordList(Role::step) + ") or a heading (" + keywordList(Role::heading) + ")";
    // Reads "a step (set, passes, ...), `name ID TEXT` or `quit`".
    return "a step (" + keywordList(Role::step) + "), " + alternatives(liveOnlyForms());
}

std::string expectForms() {
    std::vector<std::string> forms;
    for (const Row& row : rows())
        if (row.form.role == Role::expectation) forms.push_back(row.form.form);
    return alternatives(forms);
}

// The words of the expectations' forms, each with its form: "colour" and
// "red" with `expect GAUGE ELEMENT colour red|green|#RRGGBB`.
std::vector<std::pair<std::string, std::string>> expectationWords() {
    std::vector<std::pair<std::string, std::string>> words;
    for (const Row& row : rows()) {
        if (row.form.role != Role::expectation) continue;
        std::string word;
        // The blank added at the end flushes the last word, which would otherwise be lost.
        for (const char c : row.form.form + " ") {
            // A bar ends a word as a blank does, so `hidden|shown` yields two words with the same
            // form.
            if (c != ' ' && c != '|') {
                word += c;
                continue;
            }
            // Only the literal words: not EXPECT's capitals, nor "TEXT" in quotes, nor "#RRGGBB".
            if (!word.empty() && word != "expect" && lowerCase(word) == word && word[0] != '#')
                words.emplace_back(word, row.form.form);
            word.clear();
        }
    }
    return words;
}

// A word of an `expect` line that is nearly a word of the forms where that word
// belongs, with the form it belongs to: `color` in `expect Tavrin 1 color red`.
bool nearExpectationWord(const std::vector<std::string>& words, std::string* nearest, std::string* form) {
    // Where each word stands: after `expect` the kind (or a gauge), after a
    // gauge and element what is expected, then a colour's name.
    std::vector<std::pair<size_t, std::vector<std::string>>> places;
    // words[0] is `expect` itself, so the indices below count from the word after it as 1.
    const std::string first = words.size() > 1 ? lowerCase(words[1]) : std::string();
    if (first == "no") places.push_back({2, {"event"}});
    else if (first == "sound") places.push_back({2, {"playing", "quiet"}});
    else if (first != "event") {
        // Any other first word may be a misspelt kind or a gauge's name, so both readings are
        // tried: `expect sond quiet` is caught at word 1, `expect Tavrin 1 color red` at word 3.
        places.push_back({1, {"event", "sound"}});
        places.push_back({3, {"text", "colour", "hidden", "shown"}});
        // The colour names are looked at only once `colour` itself is right, since word 4 is free
        // text after `text`.
        if (words.size() > 3 && lowerCase(words[3]) == "colour") places.push_back({4, {"red", "green"}});
    }
    for (const auto& [at, known] : places) {
        if (at >= words.size()) continue;
        const std::string word = lowerCase(words[at]);
        // A word that is already right is no near miss; the search goes on to the next place,
        // where the mistake may be.
        bool isKnown = false;
        for (const std::string& each : known) isKnown = isKnown || each == word;
        if (isKnown) continue;
        *nearest = nearestWord(word, known);
        if (nearest->empty()) continue;
        // The first form with that word; after `no`, the one that has it after `no`.
        form->clear();
        // The loop runs on after a match because `event` stands in two forms. For `expect no evnt`
        // the form of `expect event` is taken first, then replaced by `expect no event`, the one
        // holding " no ".
        for (const auto& [literal, itsForm] : expectationWords())
            if (literal == *nearest && (form->empty() || (first == "no" && itsForm.find(" no ") != std::string::npos)))
                *form = itsForm;
        return true;
    }
    return false;
}

// The one form a failed `expect` line meant, by its kind's word (`event`,
// `no`, `sound`, or an element's `text`, `colour`, `hidden`, `shown`), or "".
std::string meantExpectationForm(const std::vector<std::string>& words) {
    const std::string first = words.size() > 1 ? lowerCase(words[1]) : std::string();
    // A first word that is none of the three kinds is taken for a gauge, which moves the telling
    // word to index 3, behind the element.
    const bool ofElement = first != "event" && first != "no" && first != "sound";
    const std::string kind = ofElement ? (words.size() > 3 ? lowerCase(words[3]) : std::string()) : first;
    if (kind.empty()) return std::string();
    // Colour names are among the words too, so `expect Tavrin 1 red` leads to the colour form.
    // Plain `event` skips the form with " no ", whatever the order of the table.
    for (const auto& [literal, form] : expectationWords())
        if (literal == kind && (kind != "event" || form.find(" no ") == std::string::npos)) return form;
    return std::string();
}

// "red", "green" or "#RRGGBB" as 0x00BBGGRR.
bool parseColour(const std::string& word, uint32_t* colour) {
    const std::string name = lowerCase(word);
    if (name == "red" || name == "green") {
        *colour = name == "red" ? 0x000000FF : 0x0000FF00;
        return true;
    }
    // Exactly six digits after the #; a three-digit colour is refused.
    if (name.size() != 7 || name[0] != '#') return false;
    // Collected as RRGGBB, then red and blue change places: #FF8000 gives 0xFF8000 here and
    // 0x000080FF in *colour.
    uint32_t rgb = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    *colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

// The words after `expect`; false when they are none of its forms.
bool parseExpectation(const std::vector<std::string>& words, Expectation* expectation) {
    // words must hold at least `expect`, or the unsigned subtraction would wrap.
    const size_t arguments = words.size() - 1;
    // The shortest forms, such as `no event`, have two arguments. Past this test words[2] can be
    // read without another check.
    if (arguments < 2) return false;
    const std::string first = lowerCase(words[1]);
    // The kinds are matched before gauges and in any case, so an element of a gauge named `event`,
    // `no` or `sound` cannot be asked about.
    if (first == "event") {
        expectation->kind = ExpectKind::event;
        if (arguments != 2 && arguments != 3) return false;
        if (!parseWord32(words[2], &expectation->event)) return false;
        expectation->anyParameter = arguments == 2;
        return expectation->anyParameter || parseWord32(words[3], &expectation->parameter);
    }
    if (first == "no") {
        expectation->kind = ExpectKind::noEvent;
        return arguments == 2 && lowerCase(words[2]) == "event";
    }
    if (first == "sound") {
        const std::string state = lowerCase(words[2]);
        // The kind is filled in before the state is known to be valid; the result decides whether
        // it counts.
        expectation->kind = state == "playing" ? ExpectKind::soundPlaying : ExpectKind::soundQuiet;
        return arguments == 2 && (state == "playing" || state == "quiet");
    }
    // Kept in the case it was written in, unlike the words of the language.
    expectation->gauge = words[1];
    // The count is tested first, which also makes words[3] below exist. Elements are numbered from
    // 1, so 0 is refused.
    if (arguments < 3 || !parseWholeNumber(words[2], &expectation->element) || expectation->element < 1)
        return false;
    const std::string what = lowerCase(words[3]);
    if (what == "text") {
        expectation->kind = ExpectKind::text;
        // The text must be one word: `text "GEAR DOWN"` gives four arguments, while the same
        // without quotes gives five and fails.
        if (arguments != 4) return false;
        expectation->text = words[4];
        return true;
    }
    if (what == "colour") {
        expectation->kind = ExpectKind::colour;
        return arguments == 4 && parseColour(words[4], &expectation->colour);
    }
    if (what == "hidden" || what == "shown") {
        expectation->kind = what == "hidden" ? ExpectKind::hidden : ExpectKind::shown;
        return arguments == 3;
    }
    return false;
}

bool isSnapshotName(const std::string& name) {
    // NAME.png is written on Windows, where NUL.png writes nothing and CON.png the console.
    if (name.empty() || name.size() > 64 || isDeviceName(name)) return false;
    // Neither a dot nor a slash or backslash passes, so the name remains one plain part of a file
    // name.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// What follows the keyword, as written.
std::string restOfLine(const std::string& line, const std::string& keyword) {
    // The keyword must be passed as typed, not in lower case, or find would miss it. Blanks inside
    // the rest and its quotes are kept: `NOTE Gear  down` leaves both blanks.
    return trim(line.substr(line.find(keyword) + keyword.size()));
}

// Words from `first` on, joined by one blank.
std::string joinedWords(const std::vector<std::string>& words, size_t first) {
    std::string text;
    // The quotes are already gone and runs of blanks between words shrink to one, so `Gear   down`
    // becomes `Gear down`.
    for (size_t i = first; i < words.size(); ++i) text += (i > first ? " " : "") + words[i];
    return text;
}

// The words of a step after its keyword, read into *step.
bool readStepWords(StepKind kind, const std::vector<std::string>& words, const std::string& trimmed,
                   ScenarioStep* step) {
    // words[0] is the keyword. The fields are parsed straight into *step, so after a false result
    // some may be filled and others not.
    const size_t arguments = words.size() - 1;
    switch (kind) {
        case StepKind::set: {
            // `set 318 8000`, or `set 318=8000` as --set writes it.
            std::string id, value;
            if (arguments == 2) {
                id = words[1];
                value = words[2];
            } else if (arguments == 1 && words[1].find('=') != std::string::npos) {
                // Cut at the first `=`: `318=8000` gives the id 318 and the value 8000.
                id = words[1].substr(0, words[1].find('='));
                value = words[1].substr(words[1].find('=') + 1);
            }
            return parseVariableId(id, &step->variableId) && parseNumber(value, &step->value);
        }
        case StepKind::passes:
            return arguments == 1 && parseWholeNumber(words[1], &step->count) && step->count >= 1 &&
                   step->count <= mostPasses;
        case StepKind::click:
            // The size of the panel is not known here, so a point outside it is not refused for
            // that.
            return arguments == 2 && parseWholeNumber(words[1], &step->x) && parseWholeNumber(words[2], &step->y);
        case StepKind::snapshot:
            if (arguments < 1 || !isSnapshotName(words[1])) return false;
            step->name = words[1];
            // Without further words the caption is empty.
            step->text = joinedWords(words, 2);
            return true;
        case StepKind::note:
            if (arguments < 1) return false;
            // Taken from the raw line, so quotes and inner blanks stay in the note. The line has
            // been split into words before this all the same, so a note with an unclosed quote
            // does not get here.
            step->text = restOfLine(trimmed, words[0]);
            return true;
        case StepKind::wait:
            // Above 0 and up to 600 inclusive. A NaN fails both comparisons and is refused with
            // the rest.
            return arguments == 1 && parseNumber(words[1], &step->value) && step->value > 0.0 &&
                   step->value <= longestWait;
        case StepKind::expect:
            if (!parseExpectation(words, &step->expectation)) return false;
            // The expectation as the user wrote it; sameExpectation leaves it out, as the same
            // expectation can be worded in several ways.
            step->expectation.what = restOfLine(trimmed, words[0]);
            return true;
    }
    return false;
}

bool readHeadingWords(HeadingKind kind, const std::vector<std::string>& words, const std::string& trimmed,
                      ScenarioHeading* heading) {
    const size_t arguments = words.size() - 1;
    switch (kind) {
        case HeadingKind::title:
            if (arguments < 1) return false;
            heading->text = restOfLine(trimmed, words[0]);
            return true;
        case HeadingKind::gauge:
            // A gauge name with a blank has to be quoted, or its second word becomes a third
            // argument and the line fails.
            if (arguments != 1 && arguments != 2) return false;
            heading->text = words[1];
            heading->gauge = arguments == 2 ? words[2] : std::string();
            return true;
        case HeadingKind::panel:
            if (arguments != 1) return false;
            heading->text = words[1];
            return true;
        case HeadingKind::rate:
            // Both ends are allowed, 1 and 1000; a NaN fails the comparisons.
            return arguments == 1 && parseNumber(words[1], &heading->passesPerSecond) &&
                   heading->passesPerSecond >= lowestRate && heading->passesPerSecond <= highestRate;
        case HeadingKind::name:
            // At least one word must follow the number, so a variable cannot be given a name by
            // leaving it out.
            if (arguments < 2 || !parseVariableId(words[1], &heading->variableId)) return false;
            heading->text = joinedWords(words, 2);
            return true;
    }
    return false;
}

// Written forms of one text field, tried in turn: the first whose words read back as `text` is taken.
std::vector<std::string> writtenForms(const std::string& text, bool quotedFirst) {
    // Nothing is escaped, so a text that holds a double quote may fail to read back; writeField
    // finds that out by trying.
    const std::string quoted = "\"" + text + "\"";
    if (quotedFirst) return {quoted, text};
    return {text, quoted};
}

// `text` written as one word (wholeLine: as the words that end the line,
// joined by one blank); false when no form of it reads back, with the
// quoted one in *written all the same.
bool writeField(const std::string& text, bool wholeLine, bool quotedFirst, std::string* written) {
    for (const std::string& form : writtenForms(text, quotedFirst)) {
        bool unclosed = false;
        // Split just as the reader will split it. As one word, `Gear down` comes apart into two,
        // so the quoted form is taken. As the end of a line it passes unquoted, but with two
        // blanks inside it would be joined with one, so it is quoted again.
        const std::vector<std::string> words = splitWords(form, &unclosed);
        if (unclosed) continue;
        if (wholeLine ? joinedWords(words, 0) == text && !words.empty() : words.size() == 1 && words[0] == text) {
            *written = form;
            return true;
        }
    }
    *written = "\"" + text + "\"";
    return false;
}

// -0 is written "-0" and read back so; a NaN is any NaN.
bool sameNumber(double a, double b) {
    // 0 == -0 holds, so the signs are compared as well; a NaN equals nothing, not even itself, so
    // it needs its own test.
    return a == b ? std::signbit(a) == std::signbit(b) : std::isnan(a) && std::isnan(b);
}

// Compares only the fields the kind uses, because the others may hold leftovers that a written
// line cannot carry.
bool sameExpectation(const Expectation& a, const Expectation& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ExpectKind::text: return a.gauge == b.gauge && a.element == b.element && a.text == b.text;
        case ExpectKind::colour:
            // Only the three colour bytes count; the top byte has no place in #RRGGBB.
            return a.gauge == b.gauge && a.element == b.element && (a.colour & 0xFFFFFF) == (b.colour & 0xFFFFFF);
        case ExpectKind::hidden:
        case ExpectKind::shown: return a.gauge == b.gauge && a.element == b.element;
        case ExpectKind::event:
            // When any parameter will do, the stored one means nothing and is not compared.
            return a.event == b.event && a.anyParameter == b.anyParameter &&
                   (a.anyParameter || a.parameter == b.parameter);
        case ExpectKind::noEvent:
        case ExpectKind::soundPlaying:
        case ExpectKind::soundQuiet: return true;
    }
    return false;
}

// The fields a step of its kind has.
bool sameStep(const ScenarioStep& a, const ScenarioStep& b) {
    // The source and the line number are not compared: reading a line back sets the source to the
    // written words, which may differ from the original ones.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case StepKind::set: return a.variableId == b.variableId && sameNumber(a.value, b.value);
        case StepKind::passes: return a.count == b.count;
        case StepKind::click: return a.x == b.x && a.y == b.y;
        case StepKind::snapshot: return a.name == b.name && a.text == b.text;
        case StepKind::note: return a.text == b.text;
        case StepKind::wait: return sameNumber(a.value, b.value);
        case StepKind::expect: return sameExpectation(a.expectation, b.expectation);
    }
    return false;
}

bool sameHeading(const ScenarioHeading& a, const ScenarioHeading& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case HeadingKind::title:
        case HeadingKind::panel: return a.text == b.text;
        case HeadingKind::gauge: return a.text == b.text && a.gauge == b.gauge;
        case HeadingKind::rate: return sameNumber(a.passesPerSecond, b.passesPerSecond);
        case HeadingKind::name: return a.variableId == b.variableId && a.text == b.text;
    }
    return false;
}

// A line of a file holds no line break (it would end the line there), no NUL
// (the reader refuses it), and nothing else a terminal would obey or a reader
// would not see when the file is shown: a text holding such a byte is left out.
bool isOneLine(const std::string& line) { return visibleText(line) == line; }

// The words of an expectation after `expect`, and whether each field has a form that reads back.
bool writeExpectationWords(const Expectation& expected, std::string* words) {
    std::string gauge, text;
    // Carries the blanks on both sides, so the gauge goes directly before it and the kind directly
    // after.
    const std::string element = " " + std::to_string(expected.element) + " ";
    switch (expected.kind) {
        case ExpectKind::event:
            *words = "event " + hexWord(expected.event) +
                     (expected.anyParameter ? std::string() : " " + std::to_string(expected.parameter));
            return true;
        case ExpectKind::noEvent: *words = "no event"; return true;
        case ExpectKind::soundPlaying: *words = "sound playing"; return true;
        case ExpectKind::soundQuiet: *words = "sound quiet"; return true;
        case ExpectKind::text: {
            // Quoted even without a blank, so the text's edges show.
            const bool gaugeRead = writeField(expected.gauge, false, false, &gauge);
            const bool textRead = writeField(expected.text, false, true, &text);
            *words = gauge + element + "text " + text;
            // Both fields are written before either result is looked at, so *words is complete
            // even on failure, as stepWords needs it.
            return gaugeRead && textRead;
        }
        case ExpectKind::colour:
        case ExpectKind::hidden:
        case ExpectKind::shown: {
            const bool gaugeRead = writeField(expected.gauge, false, false, &gauge);
            *words = gauge + element +
                     (expected.kind == ExpectKind::colour ? "colour " + colourName(expected.colour)
                                                         : expected.kind == ExpectKind::hidden ? "hidden" : "shown");
            return gaugeRead;
        }
    }
    return false;
}

// Fills *line for the kinds above even when the result is false; writeHeadingWords, in contrast,
// leaves it alone on failure.
bool writeStepWords(const ScenarioStep& step, std::string* line) {
    std::string field;
    switch (step.kind) {
        case StepKind::set:
            *line = "set " + std::to_string(step.variableId) + " " + numberWord(step.value);
            return true;
        case StepKind::passes: *line = "passes " + std::to_string(step.count); return true;
        case StepKind::click: *line = "click " + std::to_string(step.x) + " " + std::to_string(step.y); return true;
        case StepKind::snapshot: {
            // An empty caption is left out altogether, since that is how the reader gets an empty
            // one.
            const bool captionRead = step.text.empty() || writeField(step.text, true, false, &field);
            *line = "snapshot " + step.name + (step.text.empty() ? std::string() : " " + field);
            return captionRead;
        }
        // Written without quotes, as the reader would make them part of the note. A text with
        // blanks at its edges comes back trimmed, and writeStepLine then refuses it.
        case StepKind::note: *line = "note " + step.text; return true;
        case StepKind::wait: *line = "wait " + numberWord(step.value); return true;
        case StepKind::expect: {
            const bool read = writeExpectationWords(step.expectation, &field);
            *line = "expect " + field;
            return read;
        }
    }
    return false;
}

bool writeHeadingWords(const ScenarioHeading& heading, std::string* line) {
    std::string field, gauge;
    switch (heading.kind) {
        case HeadingKind::title: *line = "title " + heading.text; return true;
        case HeadingKind::gauge:
            // An empty gauge name is legal and stands for a line without one, so only a given name
            // has to read back.
            if (!writeField(heading.text, false, false, &field) ||
                (!heading.gauge.empty() && !writeField(heading.gauge, false, false, &gauge)))
                return false;
            *line = "gauge " + field + (heading.gauge.empty() ? std::string() : " " + gauge);
            return true;
        case HeadingKind::panel:
            if (!writeField(heading.text, false, false, &field)) return false;
            *line = "panel " + field;
            return true;
        case HeadingKind::rate: *line = "rate " + numberWord(heading.passesPerSecond); return true;
        case HeadingKind::name:
            // The reader joins the words after the number, so the name may be written as several
            // words.
            if (!writeField(heading.text, true, false, &field)) return false;
            *line = "name " + std::to_string(heading.variableId) + " " + field;
            return true;
    }
    return false;
}

}  // namespace

const std::vector<LanguageForm>& scenarioLanguage() {
    // A copy of the public part of the rows in the same order, kept static so that the returned
    // reference stays valid.
    static const std::vector<LanguageForm> forms = [] {
        std::vector<LanguageForm> list;
        for (const Row& row : rows()) list.push_back(row.form);
        return list;
    }();
    return forms;
}

std::string stepKeywords() { return keywordList(Role::step); }

std::string liveInputSummary() {
    std::vector<std::string> forms = liveOnlyForms();
    // The steps go in front as one entry, so the result reads "scenario steps (...), name ID TEXT
    // and quit", without code quotes.
    forms.insert(forms.begin(), "scenario steps (" + stepKeywords() + ")");
    return alternatives(forms, "", " and ");
}

// The kind says what the line was meant to be even when the result is false: `passes 0` is a step
// that failed, which lets the caller complain about its place first. *expected is written only on
// failure.
bool readScenarioLine(const std::string& trimmed, LinePlace place, ScenarioLine* line, std::string* expected) {
    bool unclosedQuote = false;
    const std::vector<std::string> words = splitWords(trimmed, &unclosedQuote);
    line->kind = ScenarioLine::Kind::unreadable;
    if (unclosedQuote || words.empty()) {
        *expected = unclosedQuote ? "a closing double quote" : "a step";
        return false;
    }
    // Keywords are accepted in any case. words[0] itself stays as typed, because restOfLine
    // searches the line for it.
    const Row* row = rowOf(lowerCase(words[0]), place);
    line->hint.clear();
    if (!row) {
        line->kind = ScenarioLine::Kind::unknown;
        *expected = anyKeyword(place);
        std::vector<std::string> known;
        // Only keywords that rowOf accepts in this place are offered, so a scenario file is never
        // told `quit`.
        for (const Row& each : rows())
            if (each.form.role != Role::expectation && rowOf(each.form.keyword, place) == &each)
                known.push_back(each.form.keyword);
        line->hint = didYouMean(words[0], known);
        return false;
    }
    line->keyword = row->form.keyword;
    bool good = false;
    std::string form = expectedForm(*row);
    switch (row->form.role) {
        case Role::heading:
            line->kind = ScenarioLine::Kind::heading;
            // Reset before reading, so that a ScenarioLine used again carries no field over from
            // the line before.
            line->heading = ScenarioHeading();
            line->heading.kind = row->heading;
            good = readHeadingWords(row->heading, words, trimmed, &line->heading);
            break;
        case Role::step:
            line->kind = ScenarioLine::Kind::step;
            line->step = ScenarioStep();
            line->step.kind = row->step;
            line->step.source = trimmed;
            good = readStepWords(row->step, words, trimmed, &line->step);
            // A failed expectation gets the narrowest message that can be found: the form of a
            // nearly right word with a hint, else the form its kind points to, else all forms.
            // `expect sound` ends with the sound form, `expect` alone with the whole list.
            if (row->step == StepKind::expect) {
                std::string nearest, nearForm;
                if (!good && nearExpectationWord(words, &nearest, &nearForm)) {
                    form = "`" + nearForm + "`";
                    line->hint = "; did you mean `" + nearest + "`?";
                } else if (!good && !meantExpectationForm(words).empty()) {
                    form = "`" + meantExpectationForm(words) + "`";
                } else {
                    form = expectForms();
                }
            }
            break;
        case Role::control:
            line->kind = ScenarioLine::Kind::quit;
            // Nothing may follow `quit`.
            good = words.size() == 1;
            break;
        case Role::expectation: break;  // read as the `expect` step
    }
    if (!good) *expected = form;
    return good;
}

bool readStepLine(const std::string& trimmed, ScenarioStep* step, std::string* expected) {
    ScenarioLine line;
    const bool read = readScenarioLine(trimmed, LinePlace::scenarioFile, &line, expected);
    if (line.kind == ScenarioLine::Kind::heading) {
        *expected = anyKeyword(LinePlace::scenarioFile);
        return false;
    }
    // A malformed step is copied too, partly filled; for an unknown or unreadable line *step stays
    // as it was.
    if (line.kind == ScenarioLine::Kind::step) *step = line.step;
    return read;
}

bool writeStepLine(const ScenarioStep& step, std::string* line) {
    std::string written, expected;
    // The test for one line comes before the reading back, because readStepLine takes a single
    // line and would not object to a line break by itself.
    if (!writeStepWords(step, &written) || !isOneLine(written)) return false;
    // Whatever the fields hold, the line is kept only if it reads back as them.
    ScenarioStep read;
    // Catches what the field writers do not check, such as `passes 0`, a wait over 600 seconds or
    // a gauge named `event`. *line is touched only after this.
    if (!readStepLine(written, &read, &expected) || !sameStep(read, step)) return false;
    *line = written;
    return true;
}

bool writeHeadingLine(const ScenarioHeading& heading, std::string* line) {
    std::string written, expected;
    if (!writeHeadingWords(heading, &written) || !isOneLine(written)) return false;
    ScenarioLine read;
    // The same round trip for headings: a rate of 0.5 is written without complaint but refused
    // here, as the lowest is 1.
    if (!readScenarioLine(written, LinePlace::scenarioFile, &read, &expected) ||
        read.kind != ScenarioLine::Kind::heading || !sameHeading(read.heading, heading))
        return false;
    *line = written;
    return true;
}

std::string stepWords(const ScenarioStep& step) {
    std::string line;
    // The result is ignored on purpose: the words are for showing, so a text that would not read
    // back still appears, in its quoted form. Use writeStepLine for a line that goes into a file.
    writeStepWords(step, &line);
    return line;
}

std::string scenarioWord(const std::string& text) {
    // Quotes only where a bare word would be empty, start with a quote or fall apart at a blank or
    // tab: `gear down` becomes `"gear down"`. Unlike writeField it does not check that the result
    // reads back.
    return text.empty() || text[0] == '"' || text.find_first_of(" \t") != std::string::npos ? "\"" + text + "\"" : text;
}

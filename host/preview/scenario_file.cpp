#include "scenario_file.h"

#include "command_error.h"
#include "common/file_paths.h"
#include "common/input_in_use.h"
#include "common/input_limits.h"
#include "common/text_fields.h"
#include "input_text.h"

namespace {

constexpr int mostPasses = 1000000;
constexpr double longestWait = 600.0;

const char anyKeyword[] =
    "a step (set, passes, click, snapshot, note, wait, expect) or a heading (title, gauge, panel, rate, name)";

const char expectForms[] =
    "`expect GAUGE ELEMENT text \"TEXT\"`, `expect GAUGE ELEMENT colour red|green|#RRGGBB`, "
    "`expect GAUGE ELEMENT hidden|shown`, `expect event EVENT [PARAMETER]`, `expect no event` or "
    "`expect sound playing|quiet`";

// "red", "green" or "#RRGGBB" as 0x00BBGGRR.
bool parseColour(const std::string& word, uint32_t* colour) {
    const std::string name = lowerCase(word);
    if (name == "red" || name == "green") {
        *colour = name == "red" ? 0x000000FF : 0x0000FF00;
        return true;
    }
    if (name.size() != 7 || name[0] != '#') return false;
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
    const size_t arguments = words.size() - 1;
    if (arguments < 2) return false;
    const std::string first = lowerCase(words[1]);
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
        expectation->kind = state == "playing" ? ExpectKind::soundPlaying : ExpectKind::soundQuiet;
        return arguments == 2 && (state == "playing" || state == "quiet");
    }
    expectation->gauge = words[1];
    if (arguments < 3 || !parseWholeNumber(words[2], &expectation->element) || expectation->element < 1)
        return false;
    const std::string what = lowerCase(words[3]);
    if (what == "text") {
        expectation->kind = ExpectKind::text;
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
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// What follows the keyword, as written.
std::string restOfLine(const std::string& line, const std::string& keyword) {
    return trim(line.substr(line.find(keyword) + keyword.size()));
}

std::string gaugeModulePath(const std::string& name, const std::string& scenarioFolder,
                            const std::string& modulesFolder) {
    const bool isPath = name.find_first_of("/\\") != std::string::npos || endsWithIgnoringCase(name, ".gau");
    return isPath ? resolvePath(scenarioFolder, name) : resolvePath(modulesFolder, name + ".gau");
}

}  // namespace

bool readStepLine(const std::string& trimmed, ScenarioStep* step, std::string* expected) {
    bool unclosedQuote = false;
    const std::vector<std::string> words = splitWords(trimmed, &unclosedQuote);
    if (unclosedQuote || words.empty()) {
        *expected = unclosedQuote ? "a closing double quote" : "a step";
        return false;
    }
    const std::string keyword = lowerCase(words[0]);
    const size_t arguments = words.size() - 1;
    step->source = trimmed;
    auto expect = [&](bool good, const std::string& form) {
        if (!good) *expected = form;
        return good;
    };
    if (keyword == "set") {
        step->kind = StepKind::set;
        // `set 318 8000`, or `set 318=8000` as --set writes it.
        std::string id, value;
        if (arguments == 2) {
            id = words[1];
            value = words[2];
        } else if (arguments == 1 && words[1].find('=') != std::string::npos) {
            id = words[1].substr(0, words[1].find('='));
            value = words[1].substr(words[1].find('=') + 1);
        }
        return expect(parseVariableId(id, &step->variableId) && parseNumber(value, &step->value),
                      "`set ID VALUE` or `set ID=VALUE` with a variable number (1 or more) and a number");
    }
    if (keyword == "passes") {
        step->kind = StepKind::passes;
        return expect(arguments == 1 && parseWholeNumber(words[1], &step->count) && step->count >= 1 &&
                          step->count <= mostPasses,
                      "`passes N` with N a whole number from 1 to " + std::to_string(mostPasses));
    }
    if (keyword == "click") {
        step->kind = StepKind::click;
        return expect(arguments == 2 && parseWholeNumber(words[1], &step->x) && parseWholeNumber(words[2], &step->y),
                      "`click X Y` with whole numbers, pixels from the panel's top-left corner");
    }
    if (keyword == "snapshot") {
        step->kind = StepKind::snapshot;
        if (!expect(arguments >= 1 && isSnapshotName(words[1]),
                    "`snapshot NAME [CAPTION]` with a NAME of letters, digits, - and _"))
            return false;
        step->name = words[1];
        for (size_t i = 2; i < words.size(); ++i) step->text += (i > 2 ? " " : "") + words[i];
        return true;
    }
    if (keyword == "note") {
        step->kind = StepKind::note;
        if (!expect(arguments >= 1, "`note TEXT`")) return false;
        step->text = restOfLine(trimmed, words[0]);
        return true;
    }
    if (keyword == "wait") {
        step->kind = StepKind::wait;
        return expect(arguments == 1 && parseNumber(words[1], &step->value) && step->value > 0.0 &&
                          step->value <= longestWait,
                      "`wait SECONDS` with a number above 0 and at most 600");
    }
    if (keyword == "expect") {
        step->kind = StepKind::expect;
        if (!expect(parseExpectation(words, &step->expectation), expectForms)) return false;
        step->expectation.what = restOfLine(trimmed, words[0]);
        return true;
    }
    *expected = anyKeyword;
    return false;
}

Scenario readScenarioFile(const std::string& path, const std::string& modulesFolder) {
    InputInUse reading("the scenario file " + path);
    return readScenarioLines(readInputLines(path, scenarioFileLimit, "the scenario file"), path, modulesFolder);
}

Scenario readScenarioLines(const std::vector<std::string>& lines, const std::string& path,
                           const std::string& modulesFolder) {
    Scenario scenario;
    scenario.path = path;
    const std::string folder = folderOf(path);
    bool haveGauges = false;
    int passesInAll = 0;
    std::vector<std::string> snapshotNames;
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        const std::string& text = lines[line - 1];
        // A word of it may become a path or a name, which a NUL would cut short.
        if (text.find('\0') != std::string::npos) failAtLine(path, line, "a line without NUL bytes", text);
        const std::string trimmed = trim(text);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        bool unclosedQuote = false;
        const std::vector<std::string> words = splitWords(trimmed, &unclosedQuote);
        if (unclosedQuote) failAtLine(path, line, "a closing double quote", trimmed);
        const std::string keyword = lowerCase(words[0]);
        const size_t arguments = words.size() - 1;
        auto require = [&](bool good, const std::string& form) {
            if (!good) failAtLine(path, line, form, trimmed);
        };
        const bool isHeading = keyword == "title" || keyword == "gauge" || keyword == "panel" || keyword == "rate" ||
                               keyword == "name";
        if (isHeading && !scenario.steps.empty())
            failAtLine(path, line, "`" + keyword + "` before the first step, with the other headings", trimmed);

        if (keyword == "title") {
            require(arguments >= 1, "`title TEXT`");
            scenario.title = restOfLine(trimmed, words[0]);
        } else if (keyword == "gauge" || keyword == "panel") {
            if (haveGauges) failAtLine(path, line, "one `gauge` or `panel` line only", trimmed);
            if (keyword == "gauge") {
                require(arguments == 1 || arguments == 2,
                       "`gauge MODULE [GAUGE]` (a module name or .gau path, then optionally a gauge name)");
                scenario.layout = singleGaugeLayout(gaugeModulePath(words[1], folder, modulesFolder),
                                                    arguments == 2 ? words[2] : std::string());
                scenario.layout.gauges[0].namedAt = path + ":" + std::to_string(line);
            } else {
                require(arguments == 1, "`panel FILE.cfg`");
                scenario.layout = readPanelFile(resolvePath(folder, words[1]), modulesFolder);
            }
            haveGauges = true;
        } else if (keyword == "rate") {
            require(arguments == 1 && parseNumber(words[1], &scenario.passesPerSecond) &&
                       scenario.passesPerSecond >= 1.0 && scenario.passesPerSecond <= 1000.0,
                   "`rate N` with N passes a second, from 1 to 1000");
        } else if (keyword == "name") {
            uint32_t id = 0;
            require(arguments >= 2 && parseVariableId(words[1], &id), "`name ID TEXT` with a variable number");
            std::string name;
            for (size_t i = 2; i < words.size(); ++i) name += (i > 2 ? " " : "") + words[i];
            scenario.variableNames[id] = name;
        } else {
            if (!haveGauges) failAtLine(path, line, "a `gauge` or `panel` line before the first step", trimmed);
            ScenarioStep step;
            std::string expected;
            if (!readStepLine(trimmed, &step, &expected)) failAtLine(path, line, expected, trimmed);
            step.line = line;
            // The trace of every pass is kept, so their sum is bounded, not just each step.
            if (step.kind == StepKind::passes && (passesInAll += step.count) > mostScenarioPasses)
                failAtLine(path, line,
                           "passes that add up to at most " + std::to_string(mostScenarioPasses) + " in a scenario", trimmed);
            if (step.kind == StepKind::snapshot) {
                if (static_cast<int>(snapshotNames.size()) == mostScenarioSnapshots)
                    failAtLine(path, line, "at most " + std::to_string(mostScenarioSnapshots) + " snapshots in a scenario",
                               trimmed);
                for (const std::string& earlier : snapshotNames)
                    if (lowerCase(earlier) == lowerCase(step.name))
                        failAtLine(path, line, "a snapshot name not used before", trimmed);
                snapshotNames.push_back(step.name);
            }
            scenario.steps.push_back(step);
        }
    }
    if (!haveGauges) failCommand(exitBadInputFile, path + ": no `gauge` or `panel` line: the scenario names no gauge");
    if (scenario.title.empty()) scenario.title = fileNameOf(path);
    return scenario;
}

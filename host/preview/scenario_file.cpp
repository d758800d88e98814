/*
 * Turns the lines of a scenario file into a Scenario. Each line is parsed on its own by
 * readScenarioLine; the loop here adds the rules that span lines: headings come before steps, one
 * `gauge` or `panel` line, bounded sums, snapshot names that differ. The first line that breaks a
 * rule ends the reading through failAtLine, so the checks run in the order a user should hear
 * about them. A Scenario is handed back only once the last line has been taken.
 */
#include "scenario_file.h"

#include "command_error.h"
#include "common/file_paths.h"
#include "common/input_in_use.h"
#include "common/input_limits.h"
#include "common/text_fields.h"
#include "input_text.h"

namespace {

// A `gauge` heading's module given by its path, not by a name looked up in the modules folder.
bool isModulePath(const std::string& name) {
    return name.find_first_of("/\\") != std::string::npos || endsWithIgnoringCase(name, ".gau");
}

// `Brenlow` becomes Brenlow.gau in the modules folder, while `Brenlow.gau` and `sub/Brenlow` count
// as paths from the scenario's folder and get no ending added.
std::string gaugeModulePath(const std::string& name, const std::string& scenarioFolder,
                            const std::string& modulesFolder) {
    return isModulePath(name) ? resolvePath(scenarioFolder, name) : resolvePath(modulesFolder, name + ".gau");
}

}  // namespace

Scenario readScenarioFile(const std::string& path, const std::string& modulesFolder) {
    // A named object, so it lasts until the return and spans the parsing, with the panel file that
    // may be read from there, as well as the reading.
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
        ScenarioLine read;
        std::string expected;
        const bool good = readScenarioLine(trimmed, LinePlace::scenarioFile, &read, &expected);
        // Reported first, because a line with an unclosed quote has no keyword to judge its place
        // by.
        if (read.kind == ScenarioLine::Kind::unreadable) failAtLine(path, line, expected, trimmed);
        if (read.kind != ScenarioLine::Kind::heading) {
            // An unknown keyword takes this branch as well; since `good` is false for it, it never
            // gets as far as the steps.
            if (!haveGauges) failAtLine(path, line, "a `gauge` or `panel` line before the first step", trimmed);
            if (!good) failAtLine(path, line, expected, trimmed, read.hint);
            ScenarioStep step = read.step;
            step.line = line;
            // The trace of every pass is kept, so their sum is bounded, not just each step.
            if (step.kind == StepKind::passes && (passesInAll += step.count) > mostScenarioPasses)
                failAtLine(path, line,
                           "passes that add up to at most " + std::to_string(mostScenarioPasses) + " in a scenario", trimmed);
            if (step.kind == StepKind::snapshot) {
                // Tested before the name is added, so exactly mostScenarioSnapshots are accepted.
                if (static_cast<int>(snapshotNames.size()) == mostScenarioSnapshots)
                    failAtLine(path, line, "at most " + std::to_string(mostScenarioSnapshots) + " snapshots in a scenario",
                               trimmed);
                // Case does not tell names apart: `Gear` after `gear` is refused.
                for (const std::string& earlier : snapshotNames)
                    if (lowerCase(earlier) == lowerCase(step.name))
                        failAtLine(path, line, "a snapshot name not used before", trimmed);
                snapshotNames.push_back(step.name);
            }
            scenario.steps.push_back(step);
            continue;
        }
        const ScenarioHeading& heading = read.heading;
        const bool gauges = heading.kind == HeadingKind::gauge || heading.kind == HeadingKind::panel;
        // The place is checked before the form, so a heading below a step is reported as misplaced
        // even when it is also malformed.
        if (!scenario.steps.empty())
            failAtLine(path, line, "`" + read.keyword + "` before the first step, with the other headings", trimmed);
        if (gauges && haveGauges) failAtLine(path, line, "one `gauge` or `panel` line only", trimmed);
        if (!good) failAtLine(path, line, expected, trimmed);
        switch (heading.kind) {
            case HeadingKind::title: scenario.title = heading.text; break;
            case HeadingKind::gauge:
                scenario.layout =
                    singleGaugeLayout(gaugeModulePath(heading.text, folder, modulesFolder), heading.gauge);
                scenario.layout.gauges[0].namedAt = path + ":" + std::to_string(line);
                scenario.layout.gauges[0].lookedUp = !isModulePath(heading.text);
                scenario.layout.gauges[0].modulesFolder = modulesFolder;
                break;
            case HeadingKind::panel:
                scenario.layout = readPanelFile(resolvePath(folder, heading.text), modulesFolder);
                break;
            case HeadingKind::rate: scenario.passesPerSecond = heading.passesPerSecond; break;
            // A second `name` for the same variable replaces the first; repeated `title` and
            // `rate` lines likewise keep the last.
            case HeadingKind::name: scenario.variableNames[heading.variableId] = heading.text; break;
        }
        haveGauges = haveGauges || gauges;
    }
    // Reached by an empty file, or by one with only comments and headings such as `title`.
    if (!haveGauges) failCommand(exitBadInputFile, path + ": no `gauge` or `panel` line: the scenario names no gauge");
    if (scenario.title.empty()) scenario.title = fileNameOf(path);
    return scenario;
}

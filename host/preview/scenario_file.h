// Scenario files: a small line-oriented script of what to do to a panel and
// when to look at it, in the scenario language: scenario_language.h, whose
// table (scenario_language.cpp) declares every heading, step and expectation
// with its form and meaning. For example:
//
//   # A comment.
//   title Gear cycle
//   gauge Brenlow
//   name 331 "gear handle"
//
//   set 331 2.0
//   passes 20
//   click 50 15
//   snapshot gear-down Gear down
//   expect Brenlow 1 text "NOSE"
//   expect event 0x000100E6 0
//
// One of `gauge` or `panel`, and `title`, `rate` and `name`, come before the
// steps. Paths count from the scenario's folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panel_layout.h"
#include "scenario_language.h"

struct Scenario {
    std::string path;
    std::string title;
    PanelLayout layout;
    double passesPerSecond = simulatorPassesPerSecond;
    std::map<uint32_t, std::string> variableNames;
    std::vector<ScenarioStep> steps;
};

// Reads and checks a whole scenario file. Module names are looked up in
// modulesFolder. Throws CommandError (exitBadInputFile) naming the file, the
// line and what was expected.
Scenario readScenarioFile(const std::string& path, const std::string& modulesFolder);
// The same from the file's lines, as common/text_lines.h splits them; `path` names it in messages.
Scenario readScenarioLines(const std::vector<std::string>& lines, const std::string& path,
                           const std::string& modulesFolder);

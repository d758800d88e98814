// Scenario files: a small line-oriented script of what to do to a panel and
// when to look at it.
//
//   # A comment.
//   title Gear cycle            the report's heading (optional)
//   gauge Brenlow [GAUGE]       the gauge: a module in the modules folder (or a
//                               path to a .gau file) and, optionally, the name of
//                               a gauge it holds (else its first)
//   panel both.cfg              or a panel file of several gauges
//   rate 18                     update passes per second of sound (default 18)
//   name 331 "gear handle"      what to call a variable in the report
//
//   set 331 2.0                 set simulator variable 331 to 2.0 (or: set 331=2.0,
//                               as --set writes it)
//   passes 20                   run 20 update passes
//   click 50 15                 click at a point of the panel
//   snapshot NAME [CAPTION]     draw a frame and keep it as NAME.png (NAME of
//                               letters, digits, - and _)
//   note TEXT                   a line of text for the report
//   wait 1.5                    let 1.5 seconds of sound play
//
//   expect Brenlow 1 text "NOSE"    what the panel shows now: text element 1 of
//   expect Brenlow 1 colour red     gauge Brenlow (numbered from 1 in tree order,
//   expect Brenlow 4 hidden         as preview prints them) shows exactly that
//   expect Tavrin 1 shown           text, has that foreground colour (red,
//                                   green or #RRGGBB), is hidden or shown
//   expect event 0x000100E6 [0]     the gauges sent this event (with this
//                                   parameter) since the previous `expect event`
//                                   or `expect no event`
//   expect no event                 they sent none since then
//   expect sound playing            a sound is playing now (or: quiet)
//
// One of `gauge` or `panel`, and `title`, `rate` and `name`, come before the steps.
// Words may be quoted ("handle up"). Paths count from the scenario's folder.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panel_layout.h"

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
    StepKind kind;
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

// The simulator runs its panels at about 18 update passes a second.
constexpr int simulatorPassesPerSecond = 18;

struct Scenario {
    std::string path;
    std::string title;
    PanelLayout layout;
    double passesPerSecond = simulatorPassesPerSecond;
    std::map<uint32_t, std::string> variableNames;
    std::vector<ScenarioStep> steps;
};

// Reads one step line (a heading is not one), as a scenario file and live's
// standard input give it, trimmed: false with the form that was expected in
// *expected. Sets everything but the line number.
bool readStepLine(const std::string& trimmed, ScenarioStep* step, std::string* expected);

// Reads and checks a whole scenario file. Module names are looked up in
// modulesFolder. Throws CommandError (exitBadInputFile) naming the file, the
// line and what was expected.
Scenario readScenarioFile(const std::string& path, const std::string& modulesFolder);
// The same from the file's lines, as common/text_lines.h splits them; `path` names it in messages.
Scenario readScenarioLines(const std::vector<std::string>& lines, const std::string& path,
                           const std::string& modulesFolder);

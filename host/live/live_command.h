// panelhost live: a gauge (or a panel of them) in a window, run at the
// simulator's pace, drawn each pass as preview draws it, clicked with the
// mouse, its variables edited in the window or set by steps on standard
// input, and reloaded whenever a module file is replaced.
//
// Standard input takes scenario steps (set, click, passes, snapshot, note,
// wait, expect), `name ID TEXT` and `quit`, one a line. `passes N` and
// `wait S` hold the lines after them until that many passes or seconds have
// gone by. Each of these prints one line on standard output:
//
//   window: panel at X, Y on the screen, W x H   once the window shows
//   event 0x000100E6 (0x00000000) from Tavrin    an event a gauge sent
//   sound played by Brenlow                       a sound a gauge started
//   reloaded Quillet.gau                          a module file reloaded
//   reload failed: ...                            a new file that cannot serve
//   snapshot written: OUT/NAME.png                a snapshot step, into --out's folder
//   expectation failed: standard input:N: expected ..., got ...
//   recorded: FILE                                --record's scenario, at the end
//
// End of input leaves the window open; closing it, or `quit`, ends the run:
// exit code 0, or exitExpectationFailed when an expectation did not hold
// (exitCannotWrite when --record's file could not be written).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "preview/scenario_file.h"
#include "snapshot_folder.h"

struct LiveOptions {
    std::string target;  // a module (.gau) or a panel file (.cfg)
    std::vector<std::pair<uint32_t, double>> variables;
    int passesPerSecond = simulatorPassesPerSecond;
    int scale = 1;
    std::string modulesFolder;  // where a panel file's modules are
    std::string record;         // --record FILE: the session written as a scenario, "" for none
    bool replaceRecord = false;  // --replace-record: even a file that is not a recording
    std::string out = defaultLiveOut;  // the snapshots' folder, under run's rules (preview/output_folder.h)
    bool outGiven = false;             // --out: the folder is claimed before the window opens
};

// The exit code; what went wrong is printed as "panelhost live: ...".
int runLive(const LiveOptions& options);

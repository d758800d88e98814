// What a scenario run saw, and the self-contained HTML report made of it: a
// summary, a timeline (the captured sound's waveform with the snapshots and
// plays marked, the named variables against the pass), the steps in order
// with each snapshot's picture, text states, variables and expectations,
// notes and clicks between them, the sound playable in the page, and the
// trace kept (its first and last service calls, the fold between) as a
// table. The first snapshots' pictures and the sound are embedded; the files
// beside the report are linked by relative names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panel.h"
#include "wave_file.h"

struct SnapshotRecord {
    std::string name;
    std::string caption;
    std::string file;  // the PNG's file name in the output folder
    int line = 0;
    int pass = 0;              // update passes run before it
    double seconds = 0.0;      // on the run's clock
    std::vector<uint8_t> png;  // 1:1, for the first mostEmbeddedSnapshots only: the rest are linked
    int width = 0;
    int height = 0;
    std::map<uint32_t, double> variables;
    std::vector<GaugeState> states;
};

// An `expect` step and how it was judged.
struct ExpectationRecord {
    int line = 0;
    std::string what;  // as written after `expect`
    bool met = false;
    std::string got;   // what was there, in words
    int pass = 0;
    int entry = -1;    // the report item it is shown with
    bool byCapture = false;    // a sound expectation judged once the capture is read...
    double soundAt = 0.0;      // ...at this time...
    bool wantPlaying = false;  // ...for this
};

struct PlayRecord {
    std::string gauge;
    int pass = 0;
    double seconds = 0.0;  // on the run's timeline
};

// A `set` step: the value holds from the pass after `pass`.
struct VariableChange {
    int pass = 0;
    uint32_t id = 0;
    double value = 0.0;
};

// One item of the report, in scenario order.
struct ReportEntry {
    enum class Kind {
        note,          // a `note` step: its text
        click,         // what a click did, in words
        expectations,  // expectations judged where no snapshot stands beside them
        snapshot,      // a snapshot with its picture
        failure,       // the step where a gauge crashed or hung
    };
    Kind kind = Kind::note;
    int number = 0;      // shown, from 1
    int line = 0;
    int firstLine = 0;   // the scenario lines since the item before, for links to the trace
    std::string text;    // a note, what a click did, or the failure
    int snapshot = -1;   // index into snapshots, or -1
    std::vector<int> expectations;  // indexes into RunRecord::expectations
};

struct RunRecord {
    std::string title;
    std::string scenarioFile;  // its name only
    std::string date;          // of the run, UTC
    std::string version;       // of panelhost
    int steps = 0;
    std::vector<std::string> gauges;
    std::vector<std::string> fonts;
    std::map<uint32_t, std::string> variableNames;
    double passesPerSecond = 0.0;
    int passes = 0;
    std::string pacing;
    bool paced = false;          // else times are the scenario's own (passes / rate and waits)
    double startSeconds = 0.0;   // the timeline's reading when the first step began
    std::vector<SnapshotRecord> snapshots;
    std::vector<ReportEntry> entries;
    std::vector<TraceEntry> trace;  // the entries kept: the first of the run, then the last
    uint64_t traceTotal = 0;        // the service calls made
    uint64_t traceFolded = 0;       // not kept, between the first and the last
    size_t traceFoldAt = 0;         // where in `trace` they were
    std::string traceFoldedFrom;    // the step of the first of them, in words
    bool deadlinePassed = false;    // the run stopped at its deadline
    std::vector<std::string> problems;
    std::vector<ExpectationRecord> expectations;
    std::vector<PlayRecord> plays;
    std::vector<VariableChange> changes;
    std::string soundSummary;  // for the terminal
    std::string soundWords;    // for the report: what was captured, or why nothing was
    PcmSound sound;            // the captured sound, empty when none
    std::string soundFile;     // its file name beside the report, "" when none
    bool silent = false;       // captured, but no louder than the quiet level
};

std::string traceText(const std::vector<TraceEntry>& trace);
// What a run keeps of a trace, into the record.
void keepTrace(const BoundedTrace& trace, RunRecord* run);
std::string reportHtml(const RunRecord& run);

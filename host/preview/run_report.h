// What a scenario run saw, and the self-contained HTML report made of it:
// snapshots (pictures embedded) in order with the variables and text states
// beside them, notes and clicks between them, the captured sound playable in
// the page, and the trace of every service call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panel_session.h"

struct SnapshotRecord {
    std::string name;
    std::string caption;
    std::string file;  // the PNG's file name in the output folder
    int line = 0;
    int pass = 0;              // update passes run before it
    double seconds = 0.0;      // on the run's clock
    std::vector<uint8_t> png;  // 1:1
    int width = 0;
    int height = 0;
    std::map<uint32_t, double> variables;
    std::vector<GaugeState> states;
};

// One item of the report, in scenario order.
struct ReportEntry {
    int line = 0;
    std::string text;    // a note or what a click did
    int snapshot = -1;   // index into snapshots, or -1
    bool failure = false;  // the step where a gauge crashed or hung
};

struct RunRecord {
    std::string title;
    std::string scenarioPath;
    std::vector<std::string> gauges;
    std::vector<std::string> fonts;
    std::map<uint32_t, std::string> variableNames;
    double passesPerSecond = 0.0;
    int passes = 0;
    std::string pacing;
    std::vector<SnapshotRecord> snapshots;
    std::vector<ReportEntry> entries;
    std::vector<TraceLine> trace;
    std::vector<std::string> problems;
    std::string sound;         // what the sound section says
    std::vector<uint8_t> wav;  // the captured sound, empty when none
};

std::string traceText(const std::vector<TraceLine>& trace);
std::string reportHtml(const RunRecord& run);

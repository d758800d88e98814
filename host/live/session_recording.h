// live --record FILE: what a live session did, written down as a scenario
// that `panelhost run FILE` replays. The steps come as the step runner runs
// them (set and click from standard input and from the window alike, note,
// snapshot, the expectations typed), with the passes the window ran between
// them as `passes N`. Each event a gauge sends is expected right after the
// step or pass that sent it, since one `expect event` looks at every event
// since the one before. At every snapshot, and at the end, a block of
// expectations says what the panel showed then: each text element's text,
// colour and visibility, and whether a sound plays.
//
// The file is written whole at the start, at every snapshot and at the end,
// so a session that is killed leaves what it had at its last snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "preview/panel.h"
#include "preview/scenario_file.h"
#include "preview/step_runner.h"

// Whether the file at `path` is a recording this recorder wrote (by its first
// line), which --record may replace; false for any other file, or none.
bool isSessionRecording(const std::string& path);

struct RecordingStart {
    std::string file;           // where the scenario goes
    std::string target;         // the module or panel file live shows, as given
    std::string modulesFolder;  // where a panel file's modules are
    double passesPerSecond = simulatorPassesPerSecond;
    std::vector<std::pair<uint32_t, double>> values;  // given with --set
};

class SessionRecording {
public:
    // The heading and the values set at the start. The panel is live's, read
    // at each step; it outlives the recording.
    SessionRecording(const RecordingStart& start, const Panel& panel);

    // The scenario as recorded so far; false with the reason.
    bool write(std::string* error) const;

    void name(uint32_t id, const std::string& name);
    // After each of the window's passes (and its frame): the events they sent.
    void passRan();
    void set(const ScenarioStep& step);
    void clicked(const ScenarioStep& step, const ClickOutcome& outcome);
    void note(const ScenarioStep& step);
    // An expectation typed on standard input, as live judged it.
    void expectation(const ScenarioStep& step, const Judgement& judged);
    void snapshot(const ScenarioStep& step);
    // Something the replay cannot do, said where it happened (a module reloaded, a gauge off the panel).
    void comment(const std::string& text);
    // The block of what the panel shows at the end.
    void finish();

private:
    // A line of the steps; a block's sound expectation is decided as the file
    // is written, once the plays after it are known too.
    struct Line {
        std::string text;
        int soundAtPass = -1;  // >= 0: the sound line of a block after this many passes
    };
    void add(const std::string& text) { lines_.push_back(Line{text, -1}); }
    void writePasses();  // the passes run since the last step, as `passes N`
    void expectNewEvents();
    void block(const std::string& when);
    // `expect sound playing|quiet` after `passes` passes as run judges it, or
    // "" when a sound starts or ends too near that moment for the replay to be sure.
    std::string soundExpectation(int passes) const;

    RecordingStart start_;
    const Panel& panel_;
    std::map<uint32_t, std::string> names_;
    std::vector<Line> lines_;
    int passesWritten_ = 0;
    size_t eventsExpected_ = 0;   // the panel's events before this have an `expect event` or were sent at the start
    size_t eventsAtBlock_ = 0;    // and before this, before the latest block
    int blocks_ = 0;
    std::vector<std::string> snapshotNames_;
};

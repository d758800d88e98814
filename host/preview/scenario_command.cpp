// A false expectation is printed on stderr as FILE:LINE: expected ..., got
// ..., and the run exits 6 (1 when a gauge broke a host rule as well).
#include "scenario_command.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_error.h"
#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/text_format.h"
#include "common/wide_text.h"
#include "panel_session.h"
#include "pass_clock.h"
#include "png_file.h"
#include "run_report.h"
#include "scenario_file.h"
#include "sound_capture.h"
#include "state_summary.h"
#include "wave_file.h"

namespace {

// After the last step the run goes on until the sound has been quiet this
// long (at most tailLimit seconds), so a warning that has begun is heard out.
constexpr double quietTail = 0.25;
constexpr double tailLimit = 10.0;
// The loudest sample value, either way from zero, that still counts as quiet: 64 and -64 are
// quiet, 65 is not. endsQuiet, soundIn and the report's silent flag share it, so they agree on
// what silence is.
constexpr int quietLevel = 64;

// Success is judged by whether the folder is there afterwards, not by the error from creating it,
// so a folder that already exists is fine. With no error and still no folder, something else holds
// the name.
void makeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(folder), error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(pathFromUtf8(folder), ignored))
        failCommand(exitCannotWrite, "cannot make the folder " + folder + ": " +
                                         (error ? error.message() : std::string("a file is in the way")));
}

// What an earlier run left in a reused folder: its snapshots (NN-NAME.png),
// trace, sound and report. Nothing else there is touched.
void clearEarlierOutputs(const std::string& folder) {
    // Errors here are dropped on purpose: in a new folder there is nothing to remove, and that
    // must not stop the run.
    std::error_code error;
    for (const char* name : {"trace.txt", "report.html", "sound.wav"})
        std::filesystem::remove(pathFromUtf8(folder + "/" + name), error);
    // The error_code forms keep a folder that cannot be listed from throwing; the loop just ends.
    for (std::filesystem::directory_iterator entry(pathFromUtf8(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = utf8FromPath(entry->path().filename());
        // The size test comes first so that name[0] to name[2] can be read. The shortest match has
        // eight characters, as in "01-a.png".
        const bool snapshot = name.size() > 7 && name[0] >= '0' && name[0] <= '9' && name[1] >= '0' &&
                              name[1] <= '9' && name[2] == '-' && endsWithIgnoringCase(name, ".png");
        std::error_code ignored;
        // Only a regular file goes; a folder that happens to be named like a snapshot stays.
        if (snapshot && entry->is_regular_file(ignored)) std::filesystem::remove(entry->path(), ignored);
    }
}

// A file that cannot be written goes to failCommand rather than being skipped, so a run does not
// end well with an output lacking.
void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!writeFileBytes(path, bytes, &error)) failCommand(exitCannotWrite, "cannot write " + path + ": " + error);
}

void writeOutput(const std::string& path, const std::string& text) {
    writeOutput(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Fills with zeros up to the width and never cuts: 3 at width 2 gives "03", 123 stays "123". The
// comparison comes before the subtraction because the sizes are unsigned and would wrap.
std::string padded(int number, int width) {
    std::string text = std::to_string(number);
    return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

// True when the last `seconds` of the capture hold no sample beyond the quiet level. The count is
// cut to whole frames before it is multiplied by the channels: 0.25 s at 48000 Hz in stereo is
// 12000 frames, 24000 samples. A capture shorter than that gives false, so hearOut goes on
// waiting.
bool endsQuiet(const PcmSound& sound, double seconds) {
    const size_t tail = static_cast<size_t>(seconds * sound.sampleRate) * sound.channels;
    if (sound.samples.size() < tail) return false;
    for (size_t i = sound.samples.size() - tail; i < sound.samples.size(); ++i)
        if (sound.samples[i] > quietLevel || sound.samples[i] < -quietLevel) return false;
    return true;
}

// "3 sounds starting at 5.15 s, 6.72 s, 8.26 s (about 28 passes apart)"
std::string describeOnsets(const std::vector<double>& onsets, double passesPerSecond) {
    if (onsets.empty()) return "silent throughout";
    std::string text = std::to_string(onsets.size()) + (onsets.size() == 1 ? " sound" : " sounds") + " starting at ";
    char when[32];
    for (size_t i = 0; i < onsets.size(); ++i) {
        std::snprintf(when, sizeof when, "%s%.2f s", i ? ", " : "", onsets[i]);
        text += when;
    }
    if (onsets.size() > 1) {
        // The mean gap, from the first and last onset only. For 5.15, 6.72 and 8.26 s it is 3.11 /
        // 2 = 1.555 s; at 18 passes a second that is 27.99, rounded to 28.
        const double gap = (onsets.back() - onsets.front()) / static_cast<double>(onsets.size() - 1);
        text += " (about " + std::to_string(static_cast<long>(gap * passesPerSecond + 0.5)) + " passes apart)";
    }
    return text;
}

// Where a capture is judged for `expect sound`: the sound the passes played
// so far reaches the capture a little later (Wine mixes ahead of the device),
// so what stands at time t is looked for in the stretch after it.
constexpr double soundDelayAllowance = 0.25;

// Whether a sample louder than the quiet level lies in [from, from + seconds).
bool soundIn(const PcmSound& sound, double from, double seconds) {
    // Without a rate or channels no time can be turned into a sample index, so such a capture
    // holds no sound.
    if (!sound.sampleRate || !sound.channels) return false;
    // Both ends are cut to whole frames before the channels are multiplied in, so the stretch
    // starts on a frame's first channel. A time before zero counts as zero.
    const size_t first = static_cast<size_t>(std::max(0.0, from) * sound.sampleRate) * sound.channels;
    // Limited to what was captured: a stretch that begins past the end leaves the loop nothing to
    // look at and counts as quiet.
    const size_t last = std::min(sound.samples.size(),
                                 static_cast<size_t>((std::max(0.0, from) + seconds) * sound.sampleRate) * sound.channels);
    for (size_t i = first; i < last; ++i)
        if (sound.samples[i] > quietLevel || sound.samples[i] < -quietLevel) return true;
    return false;
}

std::string utcDate() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute);
    return text;
}

// Plays one scenario on one panel and gathers what happened in record_. It keeps references to the
// options and the scenario, so both must outlive it. Nothing is reset between runs, so an object
// serves for a single run().
class ScenarioRun {
public:
    ScenarioRun(const RunOptions& options, const Scenario& scenario)
        : options_(options), scenario_(scenario), panel_(scenario.layout, options.routineTimeoutSeconds),
          capture_(SoundCapture::fromEnvironment()) {
        // Checked before run() makes or clears the folder, so a scenario that names a wrong gauge
        // or element leaves an earlier run's outputs alone.
        checkExpectedGauges(panel_.states());
    }

    // The order matters throughout: the panel starts before the clock is chosen, the sound is
    // saved before the panel stops, and the sound expectations are judged before the report is
    // written and the results are printed.
    int run() {
        makeFolder(options_.out);
        clearEarlierOutputs(options_.out);

        record_.title = scenario_.title;
        record_.scenarioFile = fileNameOf(scenario_.path);
        record_.date = utcDate();
        record_.version = "panelhost " PANELHOST_VERSION;
        record_.steps = static_cast<int>(scenario_.steps.size());
        record_.passesPerSecond = scenario_.passesPerSecond;
        record_.variableNames = scenario_.variableNames;
        record_.gauges = panel_.describeGauges();

        std::printf("%s (%s)\n", scenario_.title.c_str(), scenario_.path.c_str());
        // Comes before the gauges start, so that the first sound they make is already part of this
        // run's capture.
        capture_.discardEarlierCapture();
        // A gauge that crashes or hangs ends the steps; what ran is reported, that step marked.
        int line = 0;
        // Only GaugeFailure is caught here. A CommandError, as for a snapshot that cannot be
        // written, goes on to runScenario and ends the run without a report.
        try {
            panel_.start();
            // Chosen once the gauges have started, when any sound device they open is open.
            clock_ = std::make_unique<PassClock>(&capture_, options_.unpaced);
            // The scenario's time starts at the clock's reading, not at zero, so that the due
            // times and the clock share one timeline.
            scenarioTime_ = clock_->now();
            record_.startSeconds = scenarioTime_;
            // Takes in the sound calls made while the gauges started, before a step could be
            // charged with them.
            stampSounds(scenarioTime_);
            for (const ScenarioStep& step : scenario_.steps) {
                line = step.line;
                runStep(step);
            }
            // Inside the try, so a run cut short by a failing gauge does not wait for its sound to
            // end.
            if (clock_->kind() == PassClock::Kind::sound) hearOut();
        } catch (const GaugeFailure& failure) {
            markFailure(failure, line);
        }
        record_.fonts = panel_.describeFonts();
        record_.passes = panel_.passesRun();
        // clock_ is still null when a gauge failed in start(); each use from here on has to allow
        // for that.
        if (clock_) {
            record_.paced = clock_->kind() != PassClock::Kind::none;
            record_.pacing = clock_->describe() + (clock_->stall().empty() ? "" : " (" + clock_->stall() + ")");
        } else {
            record_.pacing = "never started";
        }
        // Read before stop(), so what the gauges do on stopping has no part in the saved sound. It
        // also fills captured_, which judgeSoundByCapture needs.
        saveSound();
        panel_.stop();
        if (clock_) stampSounds(runTime());
        // Taken after stop(), so that whatever stopping adds to the trace and the problems is
        // reported too.
        record_.trace = panel_.trace();
        record_.problems = panel_.problems();
        if (!panel_.failure().empty()) record_.problems.push_back(panel_.failure());
        // Settles the expectations that judge() left open. Without a clock no step ran, so there
        // are none.
        if (clock_) judgeSoundByCapture();

        writeOutput(options_.out + "/trace.txt", traceText(record_.trace));
        writeOutput(options_.out + "/report.html", reportHtml(record_));
        std::printf("  sound: %s\n", record_.soundSummary.c_str());
        const int failed = printExpectations();
        for (const std::string& problem : record_.problems) std::fprintf(stderr, "panelhost run: %s\n", problem.c_str());
        std::printf("  report: %s/report.html\n", options_.out.c_str());
        // Problems outrank failed expectations: with both, the exit code is the one for problems.
        if (!record_.problems.empty()) return exitContractBroken;
        return failed ? exitExpectationFailed : exitOk;
    }

private:
    // A gauge crashed or hung at scenario line `line` (0 while the gauges started).
    void markFailure(const GaugeFailure& failure, int line) {
        // The failure becomes the last item of the report. Its firstLine reaches back to the line
        // after the item before, so the steps that led up to it are linked as well.
        ReportEntry entry;
        entry.number = static_cast<int>(record_.entries.size()) + 1;
        entry.line = line;
        entry.firstLine = entryFirstLine_;
        entry.text = failure.message;
        entry.failure = true;
        record_.entries.push_back(entry);
        std::printf("  %s\n", failure.message.c_str());
    }

    // The run's clock, or the scenario's own time when nothing paces the passes.
    double runTime() { return clock_->kind() == PassClock::Kind::none ? scenarioTime_ : clock_->now(); }

    // An expectation must name a gauge on the panel and one of its text elements.
    void checkExpectedGauges(const std::vector<GaugeState>& gauges) {
        for (const ScenarioStep& step : scenario_.steps) {
            // Expectations that name no gauge, such as those on events or sound, have nothing to
            // look up here.
            if (step.kind != StepKind::expect || step.expectation.gauge.empty()) continue;
            const GaugeState* named = nullptr;
            std::string names;
            for (const GaugeState& gauge : gauges) {
                names += (names.empty() ? "" : ", ") + gauge.gauge;
                if (gauge.gauge == step.expectation.gauge) named = &gauge;
            }
            if (!named) failAtLine(scenario_.path, step.line, "a gauge on the panel (" + names + ")", step.source);
            // Elements are counted from 1, so the number may equal texts.size(). textState indexes
            // without a check of its own and relies on this limit.
            if (static_cast<size_t>(step.expectation.element) > named->texts.size())
                failAtLine(scenario_.path, step.line,
                           "a text element of " + named->gauge + " from 1 to " + std::to_string(named->texts.size()),
                           step.source);
        }
    }

    void runStep(const ScenarioStep& step) {
        const std::string where = "line " + std::to_string(step.line);
        switch (step.kind) {
        case StepKind::set:
            panel_.setVariable(step.variableId, step.value);
            // Records the passes already run: a value set after pass 40 is stored with 40 and
            // holds from pass 41. stateChanged_ is left alone, since no gauge has run yet.
            record_.changes.push_back(VariableChange{panel_.passesRun(), step.variableId, step.value});
            break;
        case StepKind::passes:
            for (int i = 0; i < step.count; ++i) {
                // Each pass waits for its due time first; only then is the time read and the pass
                // run.
                clock_->waitUntil(scenarioTime_);
                // passesRun() has not counted this pass yet, hence the + 1.
                panel_.setTraceContext(where + ", pass " + std::to_string(panel_.passesRun() + 1));
                // Read before the pass, so that its sound calls are stamped with the time it
                // began, however long it takes.
                const double passTime = runTime();
                panel_.runPass();
                stampSounds(passTime);
                // Due times are added up from the start rather than taken from the clock, so one
                // slow pass does not push the later ones back. At 18 passes a second each adds
                // about 0.056 s.
                scenarioTime_ += 1.0 / scenario_.passesPerSecond;
            }
            stateChanged_ = true;
            break;
        case StepKind::click: {
            panel_.setTraceContext(where + ", click " + std::to_string(step.x) + " " + std::to_string(step.y));
            const ClickOutcome outcome = panel_.click(step.x, step.y);
            stampSounds(runTime());
            std::string text = "Click at " + std::to_string(step.x) + ", " + std::to_string(step.y) + ": ";
            if (outcome.gauge.empty())
                text += "no gauge there.";
            else if (!outcome.handled)
                text += outcome.gauge + " has no mouse region there that takes the click.";
            else
                text += outcome.gauge + "'s mouse handler ran and returned " + std::to_string(outcome.result) + ".";
            addEntry(step, text, -1);
            std::printf("  %s\n", text.c_str());
            // Must follow addEntry, which clears the flag. Set here, it gives an expectation after
            // the click an item of its own instead of a place beside the click.
            stateChanged_ = true;
            break;
        }
        case StepKind::snapshot:
            takeSnapshot(step, where);
            break;
        case StepKind::note:
            addEntry(step, step.text, -1);
            break;
        case StepKind::wait:
            // Moves the scenario's time even when nothing paces the run, so later times still
            // include the wait. No pass runs, so a following expectation may still join the latest
            // item.
            scenarioTime_ += step.value;
            clock_->waitUntil(scenarioTime_);
            break;
        case StepKind::expect:
            judge(step);
            break;
        }
    }

    void addEntry(const ScenarioStep& step, const std::string& text, int snapshot) {
        record_.entries.push_back(
            ReportEntry{static_cast<int>(record_.entries.size()) + 1, step.line, entryFirstLine_, text, snapshot, {}});
        entryFirstLine_ = step.line + 1;
        stateChanged_ = false;
    }

    // The sound calls made since the last stamp, at `seconds` on the run's timeline.
    void stampSounds(double seconds) {
        // Keeps soundEventSeconds_ in step with the panel's event list, index for index, which
        // needs that list only to grow. Call it after each thing that can make gauges play, before
        // the next one, or calls get a later step's time.
        const std::vector<SoundEvent>& events = panel_.soundEvents();
        for (; soundEventsStamped_ < events.size(); ++soundEventsStamped_) {
            soundEventSeconds_.push_back(seconds);
            const SoundEvent& event = events[soundEventsStamped_];
            if (event.call.kind == SoundCall::Kind::play)
                record_.plays.push_back(PlayRecord{event.gauge, event.pass, seconds});
        }
    }

    // Whether the sound calls leave a sound playing at `seconds`: a buffer
    // played and neither stopped since nor come to its end.
    bool playingByCalls(double seconds) const {
        // Replays the stamped calls up to `seconds` and keeps one end time per buffer. A 0.4 s
        // buffer played at 5.0 s ends at 5.4 s: it is playing at 5.3 and not at 5.4. Playing it
        // again replaces the end time, and a looping one lasts until its stop.
        std::map<int, double> playingUntil;  // by buffer
        const std::vector<SoundEvent>& events = panel_.soundEvents();
        // Runs over the stamps, not the events, so a call not yet stamped is never looked up.
        // Stopping at the first later stamp relies on stamps being added in time order.
        for (size_t i = 0; i < soundEventSeconds_.size() && soundEventSeconds_[i] <= seconds; ++i) {
            const SoundCall& call = events[i].call;
            if (call.kind == SoundCall::Kind::stop)
                playingUntil.erase(call.buffer);
            else
                playingUntil[call.buffer] = call.looping ? 1e300 : soundEventSeconds_[i] + call.bufferSeconds;
        }
        for (const auto& [buffer, until] : playingUntil)
            if (seconds < until) return true;
        return false;
    }

    void judge(const ScenarioStep& step) {
        const Expectation& expected = step.expectation;
        ExpectationRecord result;
        result.line = step.line;
        result.what = expected.what;
        result.pass = panel_.passesRun();
        // Beside the latest snapshot while nothing has run since it; else an item of its own.
        if (stateChanged_ || record_.entries.empty()) addEntry(step, std::string(), -1);
        // The line before has made sure that there is an item, so this is at least 0.
        result.entry = static_cast<int>(record_.entries.size()) - 1;
        switch (expected.kind) {
        case ExpectKind::text:
        case ExpectKind::colour:
        case ExpectKind::hidden:
        case ExpectKind::shown: {
            const TextState text = textState(expected.gauge, expected.element);
            const std::string hiddenNote = text.hidden ? " (hidden)" : "";
            if (expected.kind == ExpectKind::text) {
                // A hidden element shows nothing, whatever its buffer holds.
                const std::string shown = text.hidden ? std::string() : text.text;
                // The whole text must match exactly. A hidden element therefore meets only an
                // expectation of empty text.
                result.met = shown == expected.text;
                result.got = "\"" + shown + "\"" + hiddenNote;
            } else if (expected.kind == ExpectKind::colour) {
                // The top byte is masked off, so only the lower 24 bits are compared. A hidden
                // element's colour is still judged, and the wording says that it is not drawn.
                result.met = (text.colour & 0x00FFFFFF) == expected.colour;
                result.got = colourName(text.colour) + (text.hidden ? " (hidden, so not drawn)" : "");
            } else {
                result.met = text.hidden == (expected.kind == ExpectKind::hidden);
                result.got = text.hidden ? "hidden" : "shown";
            }
            break;
        }
        case ExpectKind::event: {
            // Looks at the events sent since the last event expectation and then uses them all up,
            // matched or not. Of two such expectations with nothing run between them, the second
            // finds "no event".
            const std::vector<SentEvent>& sent = panel_.sentEvents();
            std::string seen;
            for (size_t i = eventsJudged_; i < sent.size(); ++i) {
                if (sent[i].event == expected.event && (expected.anyParameter || sent[i].parameter == expected.parameter))
                    result.met = true;
                seen += (seen.empty() ? "" : ", ") + hexWord(sent[i].event) + " " + std::to_string(sent[i].parameter) +
                        " from " + sent[i].gauge;
            }
            result.got = seen.empty() ? "no event" : seen;
            eventsJudged_ = sent.size();
            break;
        }
        case ExpectKind::soundPlaying:
        case ExpectKind::soundQuiet: {
            const double now = runTime();
            // The capture can answer only if it is set up and the passes kept time by the sound
            // without a stall. Otherwise the play calls decide at once.
            if (clock_->kind() == PassClock::Kind::sound && clock_->stall().empty() && capture_.configured()) {
                // Judged once the capture holds what was played by now.
                result.soundAt = now;
                // met and got stay unset until judgeSoundByCapture fills them in, after the last
                // step.
                result.byCapture = true;
                result.wantPlaying = expected.kind == ExpectKind::soundPlaying;
            } else {
                const bool playing = playingByCalls(now);
                result.met = playing == (expected.kind == ExpectKind::soundPlaying);
                result.got = std::string(playing ? "playing" : "quiet") + " (by the play calls)";
            }
            break;
        }
        }
        // The size before the push_back is the index the new expectation is about to get.
        record_.entries.back().expectations.push_back(static_cast<int>(record_.expectations.size()));
        record_.expectations.push_back(result);
    }

    // The element is counted from 1 and has been checked against the panel by checkExpectedGauges.
    // If no state carries the gauge's name, an empty TextState is returned.
    TextState textState(const std::string& gauge, int element) const {
        for (const GaugeState& state : panel_.states())
            if (state.gauge == gauge) return state.texts[static_cast<size_t>(element) - 1];
        return TextState{};
    }

    void judgeSoundByCapture() {
        for (size_t i = 0; i < record_.expectations.size(); ++i) {
            ExpectationRecord& result = record_.expectations[i];
            if (!result.byCapture) continue;
            // For an expectation at 5.00 s this searches 5.00 to 5.25 s, and one loud sample there
            // means playing. With no samples to search, the answer is quiet.
            const bool playing = soundIn(captured_, result.soundAt, soundDelayAllowance);
            result.met = playing == result.wantPlaying;
            char got[96];
            std::snprintf(got, sizeof got, "%s (in the captured sound at %.2f s)", playing ? "playing" : "quiet",
                          result.soundAt);
            result.got = got;
        }
    }

    // One line per expectation, in scenario order; a failed one also on
    // stderr as FILE:LINE: expected ..., got .... Returns how many failed.
    int printExpectations() {
        int failed = 0;
        for (const ExpectationRecord& result : record_.expectations) failed += result.met ? 0 : 1;
        if (record_.expectations.empty()) return 0;
        std::printf("  expectations: %d met, %d failed\n", static_cast<int>(record_.expectations.size()) - failed,
                    failed);
        for (const ExpectationRecord& result : record_.expectations) {
            std::string line = "    " + std::string(result.met ? "met   " : "FAILED") + " line " +
                               std::to_string(result.line);
            line.resize(std::max<size_t>(line.size() + 1, 22), ' ');
            line += result.what + (result.met ? std::string() : ": got " + result.got);
            std::printf("%s\n", line.c_str());
            if (!result.met)
                std::fprintf(stderr, "panelhost run: %s:%d: expected %s, got %s\n", scenario_.path.c_str(),
                             result.line, result.what.c_str(), result.got.c_str());
        }
        return failed;
    }

    // Draws the panel, writes the picture at once and records the panel's state beside it.
    // Pictures already taken are thus on disk even if a later step ends the run.
    void takeSnapshot(const ScenarioStep& step, const std::string& where) {
        panel_.setTraceContext(where + ", snapshot " + step.name);
        // Drawn before the variables and states are read, so these are as the drawing left them.
        // The stamp after it takes in sound calls made while drawing.
        const Picture frame = panel_.drawFrame();
        stampSounds(runTime());
        SnapshotRecord snapshot;
        snapshot.name = step.name;
        snapshot.caption = step.text;
        // Numbered from 1 by the snapshots stored so far, so the first is "01-NAME.png". The
        // snapshot is stored only at the end of this method, and the printed line counts the same
        // way.
        snapshot.file = padded(static_cast<int>(record_.snapshots.size()) + 1, 2) + "-" + step.name + ".png";
        snapshot.line = step.line;
        snapshot.pass = panel_.passesRun();
        snapshot.seconds = runTime();
        snapshot.png = encodePng(frame);
        snapshot.width = frame.width;
        snapshot.height = frame.height;
        snapshot.variables = panel_.variables();
        snapshot.states = panel_.states();
        writeOutput(options_.out + "/" + snapshot.file, snapshot.png);

        std::string line = "  " + padded(static_cast<int>(record_.snapshots.size()) + 1, 2) + " " + step.name;
        line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
        line += "pass " + std::to_string(snapshot.pass);
        line.resize(std::max<size_t>(line.size() + 1, 38), ' ');
        for (size_t i = 0; i < snapshot.states.size(); ++i)
            line += (i ? "  " : "") + describeGaugeState(snapshot.states[i]);
        std::printf("%s\n", line.c_str());

        // The size is the index that the push_back below gives this snapshot, so nothing may be
        // stored in between.
        addEntry(step, std::string(), static_cast<int>(record_.snapshots.size()));
        record_.snapshots.push_back(std::move(snapshot));
    }

    // Lets a sound that has begun play to its end.
    void hearOut() {
        panel_.setTraceContext("end of run");
        // Fixed before the loop because scenarioTime_ moves on inside it. No passes run here, so a
        // looping sound is cut off at this limit.
        const double limit = scenarioTime_ + tailLimit;
        PcmSound sound;
        std::string error;
        while (scenarioTime_ < limit) {
            // Looks twice per quiet stretch, every 0.125 s, so at most about 80 times in the 10 s.
            scenarioTime_ += quietTail / 2;
            clock_->waitUntil(scenarioTime_);
            // A failed read counts as not yet quiet, and the wait goes on until the limit.
            if (capture_.read(&sound, &error) && endsQuiet(sound, quietTail)) return;
        }
    }

    // Ends in one of three ways: no capture set up, a capture that cannot be read, or sound.wav
    // written and described. Each sets both soundSummary and soundWords, so the terminal and the
    // report have something to say.
    void saveSound() {
        if (!capture_.configured()) {
            record_.soundSummary =
                "not captured: the run was not started through with-sound-capture.sh, so the sound went to Wine's "
                "own sound device, if any.";
            record_.soundWords = record_.soundSummary;
            return;
        }
        std::string error;
        if (!capture_.read(&captured_, &error)) {
            record_.soundSummary = "none: " + error + ".";
            record_.soundWords = record_.soundSummary;
            return;
        }
        record_.sound = captured_;
        // Written even when nothing in it is louder than the quiet level; the silent flag below
        // tells the two cases apart.
        writeOutput(options_.out + "/sound.wav", waveFileBytes(captured_));
        record_.soundFile = "sound.wav";
        const std::vector<double> onsets = soundOnsets(captured_);
        char facts[128];
        std::snprintf(facts, sizeof facts, "%.2f s captured (%u Hz, %u channel%s), peak %d", captured_.seconds(),
                      captured_.sampleRate, captured_.channels, captured_.channels == 1 ? "" : "s",
                      peakLevel(captured_));
        record_.silent = peakLevel(captured_) <= quietLevel;
        record_.soundSummary = std::string(facts) + "; " + describeOnsets(onsets, scenario_.passesPerSecond) +
                               ". In " + options_.out + "/sound.wav.";
        // The same facts without the path, since the report lies beside the sound file.
        record_.soundWords = std::string(facts) + "; " + describeOnsets(onsets, scenario_.passesPerSecond) + ".";
    }

    const RunOptions& options_;
    const Scenario& scenario_;
    PanelSession panel_;
    SoundCapture capture_;
    // Null until the gauges have started; the steps run only after it is set.
    std::unique_ptr<PassClock> clock_;
    // When the next pass is due, on the clock's timeline. With nothing pacing the run it is also
    // the current time, as runTime() gives it.
    double scenarioTime_ = 0.0;
    RunRecord record_;
    PcmSound captured_;
    // True when a pass or click has run since the latest item. It starts true so that an
    // expectation before any item gets its own.
    bool stateChanged_ = true;
    int entryFirstLine_ = 1;
    // How many of the panel's sent events earlier event expectations have used up.
    size_t eventsJudged_ = 0;
    size_t soundEventsStamped_ = 0;
    std::vector<double> soundEventSeconds_;  // beside panel_.soundEvents()
};

}  // namespace

// Turns each failure thrown below it into a message and an exit code. A CommandError may also come
// from the middle of a run, when an output cannot be written.
int runScenario(const RunOptions& options) {
    try {
        const Scenario scenario = readScenarioFile(options.scenario, options.modulesFolder);
        // The run refers to `scenario` without copying it, so `scenario` has to be declared first
        // and live longer.
        ScenarioRun run(options, scenario);
        return run.run();
    } catch (const CommandError& error) {
        std::fprintf(stderr, "panelhost run: %s\n", error.message.c_str());
        return error.exitCode;
    } catch (const GaugeFailure& failure) {
        // While loading, before any step: nothing to report but this.
        std::fprintf(stderr, "panelhost run: %s\n", failure.message.c_str());
        return exitContractBroken;
    }
}

// A false expectation is printed on stderr as FILE:LINE: expected ..., got
// ..., and the run exits 6 (1 when a gauge broke a host rule as well).
#include "scenario_command.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_error.h"
#include "common/file_bytes.h"
#include "common/clock.h"
#include "common/output_path.h"
#include "common/file_paths.h"
#include "common/input_limits.h"
#include "common/text_format.h"
#include "common/text_lines.h"
#include "common/wide_text.h"
#include "output_folder.h"
#include "panel.h"
#include "panel_command.h"
#include "pass_clock.h"
#include "png_file.h"
#include "run_report.h"
#include "scenario_approval.h"
#include "scenario_file.h"
#include "sound_capture.h"
#include "state_summary.h"
#include "step_runner.h"
#include "wave_file.h"

namespace {

// Where the sandbox wants the approved scenario written, "" when panelhost
// puts it in place itself.
std::string approvedScenarioTarget() {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(L"PANELHOST_APPROVED_INTO", value, 1024);
    return length > 0 && length < 1024 ? utf8FromWide(value) : std::string();
}

// After the last step the run goes on until the sound has been quiet this
// long (at most tailLimit seconds), so a warning that has begun is heard out.
constexpr double quietTail = 0.25;
constexpr double tailLimit = 10.0;
// The loudest sample value, either way from zero, that still counts as quiet: 64 and -64 are
// quiet, 65 is not. endsQuiet, soundIn and the report's silent flag share it, so they agree on
// what silence is.
constexpr int quietLevel = 64;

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

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The file of a panel line ("cockpit.cfg:4"), or the module a layout of one gauge names.
std::string layoutFileOf(const PanelGaugeEntry& entry) {
    const size_t colon = entry.namedAt.rfind(':');
    if (colon == std::string::npos || colon + 1 >= entry.namedAt.size() ||
        entry.namedAt.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return entry.namedAt;
    return entry.namedAt.substr(0, colon);
}

// What the run reads, none of which it may write onto.
std::vector<CommandInput> inputsOf(const Scenario& scenario) {
    std::vector<CommandInput> inputs{{"the scenario file " + scenario.path, scenario.path}};
    for (const PanelGaugeEntry& entry : scenario.layout.gauges) {
        inputs.push_back({"the module " + entry.modulePath, entry.modulePath});
        const std::string file = layoutFileOf(entry);
        if (file != entry.modulePath) inputs.push_back({"the panel file " + file, file});
    }
    return inputs;
}

std::string snapshotFileName(int number, const std::string& name) { return padded(number, 2) + "-" + name + ".png"; }

std::string utcDate() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute);
    return text;
}

// The run reached its --deadline; what ran is reported.
struct DeadlinePassed {};

class ScenarioRun : private StepHost {
public:
    ScenarioRun(const RunOptions& options, const Scenario& scenario)
        : options_(options), scenario_(scenario), panel_(scenario.layout), steps_(panel_, *this),
          capture_(SoundCapture::fromEnvironment()) {
        checkExpectedGauges(panel_.states());
    }

    int run() {
        // --approve writes the scenario: refused before any step, as any output is.
        if (options_.approve) {
            const std::string problem = outputFileProblem("the scenario " + scenario_.path, scenario_.path, otherInputs());
            if (!problem.empty()) failCommand(exitUsage, "--approve: " + problem);
        }
        out_ = std::make_unique<OutputFolder>("--out " + options_.out, options_.out, outputNames(), inputsOf(scenario_));
        deadlineAt_ = secondsNow() + options_.deadlineSeconds;
        // Written as the calls come, so a long run never holds its trace as text.
        panel_.trace().streamTo(out_->openStream("trace.txt"));

        record_.title = scenario_.title;
        record_.scenarioFile = fileNameOf(scenario_.path);
        record_.date = utcDate();
        record_.version = "panelhost " PANELHOST_VERSION;
        record_.steps = static_cast<int>(scenario_.steps.size());
        record_.passesPerSecond = scenario_.passesPerSecond;
        record_.variableNames = scenario_.variableNames;
        record_.gauges = panel_.describeGauges();

        std::printf("%s (%s)\n", visibleText(scenario_.title).c_str(), visibleText(scenario_.path).c_str());
        capture_.discardEarlierCapture();
        // A gauge that crashes or hangs ends the steps; what ran is reported, that step marked.
        int line = 0;
        try {
            panel_.start();
            // Chosen once the gauges have started, when any sound device they open is open.
            clock_ = std::make_unique<PassClock>(&capture_, options_.unpaced);
            scenarioTime_ = clock_->now();
            record_.startSeconds = scenarioTime_;
            stampSounds(scenarioTime_);
            for (const ScenarioStep& step : scenario_.steps) {
                line = step.line;
                steps_.run(step);
            }
            if (clock_->kind() == PassClock::Kind::sound) hearOut();
        } catch (const GaugeFailure& failure) {
            markFailure(failure, line);
        } catch (const DeadlinePassed&) {
            markDeadline(line);
        }
        record_.fonts = panel_.describeFonts();
        record_.passes = panel_.passesRun();
        if (clock_) {
            record_.paced = clock_->kind() != PassClock::Kind::none;
            record_.pacing = clock_->describe() + (clock_->stall().empty() ? "" : " (" + clock_->stall() + ")");
        } else {
            record_.pacing = "never started";
        }
        saveSound();
        panel_.stop();
        if (clock_) stampSounds(runTime());
        keepTrace(panel_.trace(), &record_);
        record_.problems = panel_.problems();
        if (!panel_.failure().empty()) record_.problems.push_back(panel_.failure());
        if (clock_) judgeSoundByCapture();

        if (!panel_.trace().finishFile()) failCommand(exitCannotWrite, "cannot write " + out_->pathOf("trace.txt"));
        out_->write("report.html", bytesOf(reportHtml(record_)));
        std::printf("  sound: %s\n", visibleText(record_.soundSummary).c_str());
        // Only a run that went as it should says what the expectations are to be.
        const bool approving = options_.approve && !record_.deadlinePassed && record_.problems.empty();
        std::vector<ExpectationApproval> approvals = approvalsOfFailed();
        std::string approved, approvalProblem;
        if (approving && !approvals.empty() && !approvedScenario(scenarioBytes(), &approvals, &approved, &approvalProblem))
            approvals.clear();
        const int failed = printExpectations(approving && approvalProblem.empty());
        for (const std::string& problem : record_.problems) std::fprintf(stderr, "panelhost run: %s\n", visibleText(problem).c_str());
        std::printf("  report: %s/report.html\n", visibleText(options_.out).c_str());
        std::printf("%s\n", panelLeavesUnchecked);
        if (record_.deadlinePassed) {
            if (options_.approve) leftAsItWas("the run stopped at its deadline");
            std::printf("  the run's deadline of %d s passed at line %d: it stopped there\n", options_.deadlineSeconds,
                        deadlineLine_);
            return exitDeadlinePassed;
        }
        if (!record_.problems.empty()) {
            if (options_.approve) leftAsItWas("the run did not go as it should");
            return exitContractBroken;
        }
        if (options_.approve && !approvalProblem.empty()) {
            leftAsItWas(approvalProblem);
            return exitExpectationFailed;
        }
        if (options_.approve && failed) return approve(approvals, approved);
        if (options_.approve) std::printf("  approved: every expectation held; %s is as it was\n", visibleText(scenario_.path).c_str());
        return failed ? exitExpectationFailed : exitOk;
    }

private:
    // --approve refused: why, and that the scenario was not touched.
    void leftAsItWas(const std::string& why) {
        std::fprintf(stderr, "panelhost run: --approve: %s, so %s was left as it was\n", visibleText(why).c_str(),
                     visibleText(scenario_.path).c_str());
    }

    // The inputs besides the scenario, which --approve writes (a gauge line of it names it as the module's place).
    std::vector<CommandInput> otherInputs() const {
        std::vector<CommandInput> others;
        for (const CommandInput& input : inputsOf(scenario_))
            if (input.path != scenario_.path) others.push_back(input);
        return others;
    }

    // The failed expectations, each with what the panel showed.
    std::vector<ExpectationApproval> approvalsOfFailed() const {
        std::vector<ExpectationApproval> approvals;
        for (size_t i = 0; i < record_.expectations.size(); ++i)
            if (!record_.expectations[i].met) approvals.push_back({*judgedSteps_[i].first, judgedSteps_[i].second, ""});
        return approvals;
    }

    // The scenario's bytes as they are now, read as the run read them.
    std::string scenarioBytes() const {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readFileBytes(scenario_.path, scenarioFileLimit, &bytes, &error))
            failCommand(exitCannotWrite, "--approve: cannot read " + scenario_.path + " again: " + error);
        return std::string(bytes.begin(), bytes.end());
    }

    // Writes the approved scenario in place of the old one and names each line changed.
    int approve(const std::vector<ExpectationApproval>& approvals, const std::string& approved) {
        const std::string problem = outputFileProblem("the scenario " + scenario_.path, scenario_.path, otherInputs());
        std::string error;
        if (!problem.empty()) {
            leftAsItWas(problem);
            return exitCannotWrite;
        }
        const std::vector<uint8_t> bytes(approved.begin(), approved.end());
        // A confined run may write nothing beside the scenario: the sandbox
        // that started it names a new file of the run's own instead, and puts
        // it in the scenario's place once the run has ended with 0.
        const std::string handedOver = approvedScenarioTarget();
        if (!handedOver.empty() ? !writeNewFileBytes(handedOver, bytes, &error)
                                : !replaceFileBytes(scenario_.path, bytes, &error)) {
            leftAsItWas("cannot write it: " + error);
            return exitCannotWrite;
        }
        std::printf("  approved: %d expectation%s in %s\n", static_cast<int>(approvals.size()),
                    approvals.size() == 1 ? "" : "s", visibleText(scenario_.path).c_str());
        for (const ExpectationApproval& approval : approvals)
            std::printf("    line %d: %s -> %s\n", approval.step.line, visibleText(approval.step.source).c_str(),
                        visibleText(approval.newLine).c_str());
        return exitOk;
    }

    // Every file the run may write: known before the first step, so each is
    // judged before anything is written.
    std::vector<std::string> outputNames() const {
        std::vector<std::string> names{"trace.txt", "report.html"};
        if (capture_.configured()) names.push_back("sound.wav");
        int snapshots = 0;
        for (const ScenarioStep& step : scenario_.steps)
            if (step.kind == StepKind::snapshot) names.push_back(snapshotFileName(++snapshots, step.name));
        return names;
    }

    // A gauge crashed or hung at scenario line `line` (0 while the gauges started).
    void markFailure(const GaugeFailure& failure, int line) {
        ReportEntry entry;
        entry.kind = ReportEntry::Kind::failure;
        entry.number = static_cast<int>(record_.entries.size()) + 1;
        entry.line = line;
        entry.firstLine = entryFirstLine_;
        entry.text = failure.message;
        record_.entries.push_back(entry);
        std::printf("  %s\n", visibleText(failure.message).c_str());
    }

    // The --deadline passed at scenario line `line`.
    void markDeadline(int line) {
        record_.deadlinePassed = true;
        deadlineLine_ = line;
        ReportEntry entry;
        entry.kind = ReportEntry::Kind::failure;
        entry.number = static_cast<int>(record_.entries.size()) + 1;
        entry.line = line;
        entry.firstLine = entryFirstLine_;
        entry.text = "the run's deadline of " + std::to_string(options_.deadlineSeconds) + " s passed";
        record_.entries.push_back(entry);
    }

    // Stops the run once its deadline has passed.
    void checkDeadline() {
        if (secondsNow() >= deadlineAt_) throw DeadlinePassed{};
    }

    // Waits for the run's clock to reach `time`, but not past the deadline:
    // a long wait is taken in steps, the deadline looked at after each.
    void waitUntil(double time) {
        constexpr double step = 0.25;
        if (clock_->kind() != PassClock::Kind::none)
            while (time - clock_->now() > step) {
                clock_->waitUntil(clock_->now() + step);
                checkDeadline();
            }
        clock_->waitUntil(time);
        checkDeadline();
    }

    // The run's clock, or the scenario's own time when nothing paces the passes.
    double runTime() { return clock_->kind() == PassClock::Kind::none ? scenarioTime_ : clock_->now(); }

    // An expectation must name a gauge on the panel and one of its text elements.
    void checkExpectedGauges(const std::vector<GaugeState>& gauges) {
        for (const ScenarioStep& step : scenario_.steps) {
            if (step.kind != StepKind::expect) continue;
            const std::string problem = expectationTargetProblem(step.expectation, gauges);
            if (!problem.empty()) failAtLine(scenario_.path, step.line, problem, step.source);
        }
    }

    // How the steps meet this run: passes paced by the run's clock, pictures
    // and words into the report.
    int traceLine(const ScenarioStep& step) override { return step.line; }

    void variableSet(const ScenarioStep& step) override {
        record_.changes.push_back(VariableChange{panel_.passesRun(), step.variableId, step.value});
    }

    void warn(const ScenarioStep& step, const std::string& warning) override {
        std::fprintf(stderr, "panelhost run: warning: %s:%d: `%s`: %s\n", visibleText(scenario_.path).c_str(), step.line,
                     visibleText(step.source).c_str(), visibleText(warning).c_str());
    }

    void passes(const ScenarioStep& step) override {
        for (int i = 0; i < step.count; ++i) {
            waitUntil(scenarioTime_);
            TraceContext when;
            when.kind = TraceContext::Kind::pass;
            when.line = step.line;
            when.pass = panel_.passesRun() + 1;
            panel_.setContext(when);
            const double passTime = runTime();
            panel_.runPass();
            stampSounds(passTime);
            scenarioTime_ += 1.0 / scenario_.passesPerSecond;
        }
        stateChanged_ = true;
    }

    void clicked(const ScenarioStep& step, const ClickOutcome&, const std::string& words) override {
        stampSounds(runTime());
        addEntry(step, ReportEntry::Kind::click, words, -1);
        std::printf("  %s\n", visibleText(words).c_str());
        stateChanged_ = true;
    }

    void note(const ScenarioStep& step) override { addEntry(step, ReportEntry::Kind::note, step.text, -1); }

    void wait(const ScenarioStep& step) override {
        scenarioTime_ += step.value;
        waitUntil(scenarioTime_);
    }

    double now() override { return runTime(); }
    const std::vector<double>& soundEventSeconds() override { return soundEventSeconds_; }
    // Judged once the capture holds what was played by now, when the capture is what paces the run.
    bool soundByCapture() override {
        return clock_->kind() == PassClock::Kind::sound && clock_->stall().empty() && capture_.configured();
    }

    void addEntry(const ScenarioStep& step, ReportEntry::Kind kind, const std::string& text, int snapshot) {
        ReportEntry entry;
        entry.kind = kind;
        entry.number = static_cast<int>(record_.entries.size()) + 1;
        entry.line = step.line;
        entry.firstLine = entryFirstLine_;
        entry.text = text;
        entry.snapshot = snapshot;
        record_.entries.push_back(entry);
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

    void judged(const ScenarioStep& step, const Judgement& judged) override {
        const Expectation& expected = step.expectation;
        ExpectationRecord result;
        result.line = step.line;
        result.what = expected.what;
        result.pass = panel_.passesRun();
        result.met = judged.met;
        result.got = judged.got;
        judgedSteps_.emplace_back(&step, judged.shown);
        if (judged.byCapture) {
            result.soundAt = runTime();
            result.byCapture = true;
            result.wantPlaying = expected.kind == ExpectKind::soundPlaying;
        }
        // Beside the latest snapshot while nothing has run since it; else an item of its own.
        if (stateChanged_ || record_.entries.empty()) addEntry(step, ReportEntry::Kind::expectations, std::string(), -1);
        result.entry = static_cast<int>(record_.entries.size()) - 1;
        record_.entries.back().expectations.push_back(static_cast<int>(record_.expectations.size()));
        record_.expectations.push_back(result);
    }

    void judgeSoundByCapture() {
        for (size_t i = 0; i < record_.expectations.size(); ++i) {
            ExpectationRecord& result = record_.expectations[i];
            if (!result.byCapture) continue;
            const bool playing = soundIn(captured_, result.soundAt, soundDelayAllowance);
            result.met = playing == result.wantPlaying;
            judgedSteps_[i].second.kind = playing ? ExpectKind::soundPlaying : ExpectKind::soundQuiet;
            char got[96];
            std::snprintf(got, sizeof got, "%s (in the captured sound at %.2f s)", playing ? "playing" : "quiet",
                          result.soundAt);
            result.got = got;
        }
    }

    // One line per expectation, in scenario order; a failed one also on
    // stderr as FILE:LINE: expected ..., got .... Returns how many failed.
    // `approved`: the failures are to be rewritten, so they are not errors.
    int printExpectations(bool approved) {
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
            std::printf("%s\n", visibleText(line).c_str());
            if (!result.met && !approved)
                std::fprintf(stderr, "panelhost run: %s:%d: expected %s, got %s\n", visibleText(scenario_.path).c_str(),
                             result.line, visibleText(result.what).c_str(), visibleText(result.got).c_str());
        }
        return failed;
    }

    void snapshot(const ScenarioStep& step) override {
        const Picture frame = panel_.drawFrame();
        stampSounds(runTime());
        SnapshotRecord snapshot;
        snapshot.name = step.name;
        snapshot.caption = step.text;
        snapshot.file = snapshotFileName(static_cast<int>(record_.snapshots.size()) + 1, step.name);
        snapshot.line = step.line;
        snapshot.pass = panel_.passesRun();
        snapshot.seconds = runTime();
        snapshot.png = encodePng(frame);
        snapshot.width = frame.width;
        snapshot.height = frame.height;
        snapshot.variables = panel_.variables();
        snapshot.states = panel_.states();
        out_->write(snapshot.file, snapshot.png);
        // Its file holds it; the report embeds only the first few.
        if (embedded_ < mostEmbeddedSnapshots && embeddedBytes_ + snapshot.png.size() <= mostEmbeddedPictureBytes) {
            ++embedded_;
            embeddedBytes_ += snapshot.png.size();
        } else {
            snapshot.png.clear();
            snapshot.png.shrink_to_fit();
        }

        std::string line = "  " + padded(static_cast<int>(record_.snapshots.size()) + 1, 2) + " " + step.name;
        line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
        line += "pass " + std::to_string(snapshot.pass);
        line.resize(std::max<size_t>(line.size() + 1, 38), ' ');
        for (size_t i = 0; i < snapshot.states.size(); ++i)
            line += (i ? "  " : "") + describeGaugeState(snapshot.states[i]);
        std::printf("%s\n", visibleText(line).c_str());

        addEntry(step, ReportEntry::Kind::snapshot, std::string(), static_cast<int>(record_.snapshots.size()));
        record_.snapshots.push_back(std::move(snapshot));
    }

    // Lets a sound that has begun play to its end.
    void hearOut() {
        TraceContext end;
        end.kind = TraceContext::Kind::end;
        panel_.setContext(end);
        const double limit = scenarioTime_ + tailLimit;
        PcmSound sound;
        std::string error;
        while (scenarioTime_ < limit) {
            scenarioTime_ += quietTail / 2;
            waitUntil(scenarioTime_);
            if (capture_.read(&sound, &error) && endsQuiet(sound, quietTail)) return;
        }
    }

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
        out_->write("sound.wav", waveFileBytes(captured_));
        record_.soundFile = "sound.wav";
        const std::vector<double> onsets = soundOnsets(captured_);
        char facts[128];
        std::snprintf(facts, sizeof facts, "%.2f s captured (%u Hz, %u channel%s), peak %d", captured_.seconds(),
                      captured_.sampleRate, captured_.channels, captured_.channels == 1 ? "" : "s",
                      peakLevel(captured_));
        record_.silent = peakLevel(captured_) <= quietLevel;
        record_.soundSummary = std::string(facts) + "; " + describeOnsets(onsets, scenario_.passesPerSecond) +
                               ". In " + options_.out + "/sound.wav.";
        record_.soundWords = std::string(facts) + "; " + describeOnsets(onsets, scenario_.passesPerSecond) + ".";
    }

    const RunOptions& options_;
    const Scenario& scenario_;
    Panel panel_;
    StepRunner steps_;
    SoundCapture capture_;
    std::unique_ptr<PassClock> clock_;
    std::unique_ptr<OutputFolder> out_;  // held, and locked, for the whole run
    double scenarioTime_ = 0.0;
    RunRecord record_;
    PcmSound captured_;
    bool stateChanged_ = true;
    int entryFirstLine_ = 1;
    size_t soundEventsStamped_ = 0;
    int embedded_ = 0;  // snapshots whose pictures the report embeds, and their bytes
    uint64_t embeddedBytes_ = 0;
    double deadlineAt_ = 0.0;  // on secondsNow()
    int deadlineLine_ = 0;
    std::vector<double> soundEventSeconds_;  // beside panel_.soundEvents()
    // Beside record_.expectations: each one's step and what the panel showed.
    std::vector<std::pair<const ScenarioStep*, Expectation>> judgedSteps_;
};

}  // namespace

int runScenario(const RunOptions& options) {
    PanelCommandFrame frame;
    frame.command = "run";
    frame.routineTimeoutSeconds = options.routineTimeoutSeconds;
    frame.reading = "the scenario file " + options.scenario;
    frame.pointToCheckAfterFailure = true;
    return runPanelCommand(frame, [&](ModuleCopies&) {
        const Scenario scenario = readScenarioFile(options.scenario, options.modulesFolder);
        ScenarioRun run(options, scenario);
        return run.run();
    });
}

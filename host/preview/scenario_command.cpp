#include "scenario_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "command_error.h"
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
constexpr int quietLevel = 64;

void makeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) failCommand(exitCannotWrite, "cannot make the folder " + folder);
}

void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (!writeFileBytes(path, bytes)) failCommand(exitCannotWrite, "cannot write " + path);
}

void writeOutput(const std::string& path, const std::string& text) {
    writeOutput(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string padded(int number, int width) {
    std::string text = std::to_string(number);
    return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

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
        const double gap = (onsets.back() - onsets.front()) / static_cast<double>(onsets.size() - 1);
        text += " (about " + std::to_string(static_cast<long>(gap * passesPerSecond + 0.5)) + " passes apart)";
    }
    return text;
}

class ScenarioRun {
public:
    ScenarioRun(const RunOptions& options, const Scenario& scenario)
        : options_(options), scenario_(scenario), panel_(scenario.layout),
          capture_(SoundCapture::fromEnvironment()) {}

    int run() {
        makeFolder(options_.out);
        std::error_code ignored;
        std::filesystem::remove(options_.out + "/sound.wav", ignored);  // never leave an earlier run's sound

        record_.title = scenario_.title;
        record_.scenarioPath = scenario_.path;
        record_.passesPerSecond = scenario_.passesPerSecond;
        record_.variableNames = scenario_.variableNames;
        record_.gauges = panel_.describeGauges();

        std::printf("%s (%s)\n", scenario_.title.c_str(), scenario_.path.c_str());
        capture_.discardEarlierCapture();
        panel_.start();
        // Chosen once the gauges have started, when any sound device they open is open.
        clock_ = std::make_unique<PassClock>(&capture_, options_.unpaced);
        scenarioTime_ = clock_->now();
        for (const ScenarioStep& step : scenario_.steps) runStep(step);
        if (clock_->kind() == PassClock::Kind::sound) hearOut();
        record_.fonts = panel_.describeFonts();
        record_.passes = panel_.passesRun();
        record_.pacing = clock_->describe() + (clock_->stall().empty() ? "" : " (" + clock_->stall() + ")");
        saveSound();
        panel_.stop();
        record_.trace = panel_.trace();
        record_.problems = panel_.problems();

        writeOutput(options_.out + "/trace.txt", traceText(record_.trace));
        writeOutput(options_.out + "/report.html", reportHtml(record_));
        std::printf("  sound: %s\n", record_.sound.c_str());
        for (const std::string& problem : record_.problems) std::fprintf(stderr, "panelhost run: %s\n", problem.c_str());
        std::printf("  report: %s/report.html\n", options_.out.c_str());
        return record_.problems.empty() ? exitOk : exitContractBroken;
    }

private:
    void runStep(const ScenarioStep& step) {
        const std::string where = "line " + std::to_string(step.line);
        switch (step.kind) {
        case StepKind::set:
            panel_.setVariable(step.variableId, step.value);
            break;
        case StepKind::passes:
            for (int i = 0; i < step.count; ++i) {
                clock_->waitUntil(scenarioTime_);
                panel_.setTraceContext(where + ", pass " + std::to_string(panel_.passesRun() + 1));
                panel_.runPass();
                scenarioTime_ += 1.0 / scenario_.passesPerSecond;
            }
            break;
        case StepKind::click: {
            panel_.setTraceContext(where + ", click " + std::to_string(step.x) + " " + std::to_string(step.y));
            const ClickOutcome outcome = panel_.click(step.x, step.y);
            std::string text = "Click at " + std::to_string(step.x) + ", " + std::to_string(step.y) + ": ";
            if (outcome.gauge.empty())
                text += "no gauge there.";
            else if (!outcome.handled)
                text += outcome.gauge + " has no mouse region there that takes the click.";
            else
                text += outcome.gauge + "'s mouse handler ran and returned " + std::to_string(outcome.result) + ".";
            record_.entries.push_back(ReportEntry{step.line, text, -1});
            std::printf("  %s\n", text.c_str());
            break;
        }
        case StepKind::snapshot:
            takeSnapshot(step, where);
            break;
        case StepKind::note:
            record_.entries.push_back(ReportEntry{step.line, step.text, -1});
            break;
        case StepKind::wait:
            scenarioTime_ += step.value;
            clock_->waitUntil(scenarioTime_);
            break;
        }
    }

    void takeSnapshot(const ScenarioStep& step, const std::string& where) {
        panel_.setTraceContext(where + ", snapshot " + step.name);
        const Picture frame = panel_.drawFrame();
        SnapshotRecord snapshot;
        snapshot.name = step.name;
        snapshot.caption = step.text;
        snapshot.file = padded(static_cast<int>(record_.snapshots.size()) + 1, 2) + "-" + step.name + ".png";
        snapshot.line = step.line;
        snapshot.pass = panel_.passesRun();
        snapshot.seconds = clock_->now();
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

        record_.entries.push_back(ReportEntry{step.line, std::string(), static_cast<int>(record_.snapshots.size())});
        record_.snapshots.push_back(std::move(snapshot));
    }

    // Lets a sound that has begun play to its end.
    void hearOut() {
        panel_.setTraceContext("end of run");
        const double limit = scenarioTime_ + tailLimit;
        PcmSound sound;
        std::string error;
        while (scenarioTime_ < limit) {
            scenarioTime_ += quietTail / 2;
            clock_->waitUntil(scenarioTime_);
            if (capture_.read(&sound, &error) && endsQuiet(sound, quietTail)) return;
        }
    }

    void saveSound() {
        if (!capture_.configured()) {
            record_.sound =
                "not captured: the run was not started through with-sound-capture.sh, so the sound went to Wine's "
                "own sound device, if any.";
            return;
        }
        PcmSound sound;
        std::string error;
        if (!capture_.read(&sound, &error)) {
            record_.sound = "none: " + error + ".";
            return;
        }
        record_.wav = waveFileBytes(sound);
        writeOutput(options_.out + "/sound.wav", record_.wav);
        const std::vector<double> onsets = soundOnsets(sound);
        char facts[128];
        std::snprintf(facts, sizeof facts, "%.2f s captured (%u Hz, %u channel%s), peak %d", sound.seconds(),
                      sound.sampleRate, sound.channels, sound.channels == 1 ? "" : "s", peakLevel(sound));
        record_.sound = std::string(facts) + "; " + describeOnsets(onsets, scenario_.passesPerSecond) + ". In " +
                        options_.out + "/sound.wav.";
    }

    const RunOptions& options_;
    const Scenario& scenario_;
    PanelSession panel_;
    SoundCapture capture_;
    std::unique_ptr<PassClock> clock_;
    double scenarioTime_ = 0.0;
    RunRecord record_;
};

}  // namespace

int runScenario(const RunOptions& options) {
    try {
        const Scenario scenario = readScenarioFile(options.scenario, options.modulesFolder);
        ScenarioRun run(options, scenario);
        return run.run();
    } catch (const CommandError& error) {
        std::fprintf(stderr, "panelhost run: %s\n", error.message.c_str());
        return error.exitCode;
    }
}

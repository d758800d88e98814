#include "live_command.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "common/clock.h"
#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/output_path.h"
#include "common/text_format.h"
#include "common/text_fields.h"
#include "common/text_lines.h"
#include "common/wide_text.h"
#include "input_lines.h"
#include "inspector.h"
#include "live_window.h"
#include "preview/module_copies.h"
#include "module_watcher.h"
#include "preview/command_error.h"
#include "preview/panel.h"
#include "preview/output_folder.h"
#include "preview/panel_command.h"
#include "preview/png_file.h"
#include "preview/scenario_file.h"
#include "preview/step_runner.h"
#include "session_recording.h"

namespace {

// How often the module files are looked at.
constexpr double watchInterval = 0.25;

void say(const std::string& line) {
    std::printf("%s\n", visibleText(line).c_str());
    std::fflush(stdout);
}

void complain(const std::string& line) {
    std::fprintf(stderr, "panelhost live: %s\n", visibleText(line).c_str());
    std::fflush(stderr);
}

// A target that is not a panel file is taken as a module and becomes a panel of one gauge.
PanelLayout layoutOf(const LiveOptions& options) {
    if (isPanelFileName(options.target)) return readPanelFile(options.target, options.modulesFolder);
    return singleGaugeLayout(options.target, std::string());
}

// The layout with each module replaced by a copy of it.
PanelLayout withCopies(PanelLayout layout, ModuleCopies* copies) {
    for (PanelGaugeEntry& entry : layout.gauges) {
        std::string error = missingModuleWords(entry, "--modules");
        if (!error.empty()) failCommand(exitBadModule, error);
        entry.modulePath = copies->copyOf(entry.modulePath, &error);
        if (entry.modulePath.empty()) failCommand(exitBadModule, error);
    }
    return layout;
}

// Keeps the layout's order and its duplicates, so that position i is gauge i; reload() depends on
// that.
std::vector<std::string> modulePathsOf(const PanelLayout& layout) {
    std::vector<std::string> paths;
    for (const PanelGaugeEntry& entry : layout.gauges) paths.push_back(entry.modulePath);
    return paths;
}

class LiveRun : private StepHost {
public:
    LiveRun(const LiveOptions& options, const PanelLayout& layout, ModuleCopies* copies)
        : options_(options), copies_(*copies), modulePaths_(modulePathsOf(layout)),
          panel_(withCopies(layout, copies)), steps_(panel_, *this), watcher_(modulePaths_) {
        if (!options.record.empty())
            recording_ = std::make_unique<SessionRecording>(
                RecordingStart{options.record, options.target, options.modulesFolder,
                               static_cast<double>(options.passesPerSecond), options.variables},
                panel_);
    }

    int run() {
        started_ = secondsNow();
        panel_.goOnAfterFaults();
        // A file that cannot be written is said before the window opens, not after the session.
        if (recording_) claimRecordFile();
        if (recording_) writeRecording(true);
        if (options_.outGiven) claimOutFolder();
        for (const auto& [id, value] : options_.variables) panel_.setVariable(id, value);
        if (!window_.open("panelhost live: " + fileNameOf(options_.target), options_.scale))
            failCommand(exitNoWindow, "Windows would not open a window");
        panel_.start(window_.handle());
        for (const auto& [id, value] : options_.variables) {
            const std::string unread = panel_.unreadVariableWarning(id);
            if (!unread.empty()) complain("warning: --set: " + unread);
        }
        reportEvents();
        reportFailures();
        drawFrame();
        window_.setStatus("Click the panel; type a value and press Enter (Up and Down step it).");
        const POINT origin = window_.panelOnScreen();
        say("window: panel at " + std::to_string(origin.x) + ", " + std::to_string(origin.y) + " on the screen, " +
            std::to_string(panel_.width() * options_.scale) + " x " + std::to_string(panel_.height() * options_.scale));
        if (!input_.start()) complain("standard input cannot be read");

        const double period = 1.0 / options_.passesPerSecond;
        double nextPass = secondsNow() + period;
        double nextLook = secondsNow() + watchInterval;
        while (window_.handleMessages()) {
            for (const WindowInput& input : window_.takeInput()) {
                ScenarioStep step;
                if (input.kind == WindowInput::Kind::click) {
                    step.kind = StepKind::click;
                    step.x = input.x;
                    step.y = input.y;
                } else {
                    step.kind = StepKind::set;
                    step.variableId = input.id;
                    step.value = input.value;
                }
                steps_.run(step);
            }
            if (!takeInputLines()) break;
            double now = secondsNow();
            if (now >= nextPass) {
                pass();
                nextPass += period;
                if (now - nextPass > 1.0) nextPass = now + period;  // after a stall, no burst of passes
            }
            if (now >= nextLook) {
                for (size_t gauge : watcher_.look()) reload(gauge);
                nextLook = now + watchInterval;
            }
            now = secondsNow();
            const double until = std::min(nextPass, nextLook) - now;
            HANDLE arrived = input_.arrived();
            if (until > 0)
                MsgWaitForMultipleObjects(arrived ? 1 : 0, &arrived, FALSE, static_cast<DWORD>(until * 1000.0) + 1,
                                          QS_ALLINPUT);
        }
        // What the panel shows at the end, read before the gauges stop.
        bool recorded = true;
        if (recording_) {
            recording_->finish();
            recorded = writeRecording(false);
        }
        panel_.stop();
        for (const std::string& problem : panel_.problems()) complain(copies_.withOriginalPaths(problem));
        if (!recorded) return exitCannotWrite;
        if (recording_) say("recorded: " + options_.record);
        return expectationFailed_ ? exitExpectationFailed : exitOk;
    }

private:
    void pass() {
        TraceContext when;
        when.kind = TraceContext::Kind::pass;
        when.pass = panel_.passesRun() + 1;
        panel_.setContext(when);
        panel_.runPass();
        if (passesHeld_ > 0) --passesHeld_;
        reportEvents();
        reportFailures();
        drawFrame();
        if (recording_) recording_->passRan();
    }

    // What the session reads, none of which it writes onto.
    std::vector<CommandInput> inputs() const {
        std::vector<CommandInput> inputs{{(isPanelFileName(options_.target) ? "the panel file " : "the module ") +
                                              options_.target,
                                          options_.target}};
        for (const std::string& module : modulePaths_) inputs.push_back({"the module " + module, module});
        return inputs;
    }

    static bool isEmptyFile(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        return GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data) &&
               data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
    }

    // --record's file may be new, or a recording of panelhost's, or anything
    // with --replace-record; never an input, nor reached through a link.
    void claimRecordFile() {
        const std::string& path = options_.record;
        const std::string what = "--record " + path;
        const std::string problem = outputFileProblem(what, path, inputs());
        if (!problem.empty()) failCommand(exitUsage, problem);
        std::string error;
        switch (pathKind(path)) {
            case PathKind::file:
                // An empty file holds nothing to lose (the sandbox makes a new output before the run).
                if (!options_.replaceRecord && !isEmptyFile(path) && !isSessionRecording(path))
                    failCommand(exitUsage, what + " is a file panelhost did not record (it does not begin as a "
                                                  "recording does), so it was left as it is: name another file, or "
                                                  "add --replace-record to replace it");
                break;
            case PathKind::nothing:
                // Made new here, so a dangling link is found before the window opens.
                if (!writeNewFileBytes(path, {}, &error))
                    failCommand(pathKind(path) == PathKind::nothing ? exitUsage : exitCannotWrite,
                                "cannot write " + path + ": " + error);
                break;
            case PathKind::folder:
            case PathKind::link: break;
        }
    }

    // The recording as it stands; false, said, when it cannot be written
    // (at the start that ends the run).
    bool writeRecording(bool atStart) {
        std::string error;
        if (recording_->write(&error)) return true;
        const std::string message = "cannot write " + options_.record + ": " + error;
        if (atStart) failCommand(exitCannotWrite, message);
        complain(message);
        return false;
    }

    void drawFrame() {
        TraceContext when;
        when.kind = TraceContext::Kind::frame;
        panel_.setContext(when);
        const Picture frame = panel_.drawFrame();
        window_.showFrame(frame);
        reportEvents();
        reportFailures();
        std::vector<uint32_t> ids = panel_.variablesRead();
        for (const auto& [id, value] : panel_.variables())
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        std::vector<VariableRow> rows;
        for (uint32_t id : ids) {
            auto value = panel_.variables().find(id);
            auto name = names_.find(id);
            rows.push_back(VariableRow{id, name == names_.end() ? std::string() : name->second,
                                       value == panel_.variables().end() ? 0.0 : value->second});
        }
        window_.showVariables(rows);
        window_.setInspector(inspectorText(panel_.states(), inspected_));
    }

    double runTime() const { return secondsNow() - started_; }

    // Prints each event sent and each sound played since the last look, and
    // forgets the trace; the events in words, for the status line.
    std::string reportEvents() {
        const std::vector<SoundEvent>& sounds = panel_.soundEvents();
        for (; soundSeconds_.size() < sounds.size();) {
            const SoundEvent& sound = sounds[soundSeconds_.size()];
            soundSeconds_.push_back(runTime());
            if (sound.call.kind == SoundCall::Kind::play) say("sound played by " + sound.gauge);
        }
        std::string events;
        const std::vector<SentEvent>& sent = panel_.sentEvents();
        for (; eventsReported_ < sent.size(); ++eventsReported_) {
            const SentEvent& event = sent[eventsReported_];
            say("event " + hexWord(event.event) + " (" + hexWord(event.parameter) + ") from " + event.gauge);
            events += (events.empty() ? "" : ", ") + hexWord(event.event);
            inspected_.eventSent(event);
        }
        inspected_.callsMade(panel_.trace());
        panel_.discardTrace();
        return events;
    }

    // Each gauge that crashed or hung since the last look, printed and named
    // in the window; it stays off the panel until its module is reloaded.
    void reportFailures() {
        const std::vector<GaugeFailure> failures = panel_.takeNewFailures();
        if (failures.empty()) return;
        for (const GaugeFailure& failure : failures) {
            const std::string message = copies_.withOriginalPaths(failure.message);
            say("gauge failed: " + message);
            window_.setStatus(message);
            if (recording_) recording_->comment("Here " + message + "; it was off the panel from then on.");
            offPanel_[failure.place] = message;
        }
        showOffPanel();
    }

    // How the steps meet the window: passes and waits hold the input lines
    // after them, pictures go to files in the out folder, words to the
    // status line and standard output.
    int traceLine(const ScenarioStep&) override { return 0; }

    void clicked(const ScenarioStep& step, const ClickOutcome& outcome, const std::string& words) override {
        reportFailures();
        reportEvents();
        window_.setStatus(words);
        if (recording_) recording_->clicked(step, outcome);
    }

    void variableSet(const ScenarioStep& step) override {
        if (recording_) recording_->set(step);
    }

    // A line of standard input is named by its number, a value typed into the window by the window.
    void warn(const ScenarioStep& step, const std::string& warning) override {
        complain("warning: " +
                 (step.source.empty() ? std::string("the window")
                                      : "standard input:" + std::to_string(step.line) + ": `" + step.source + "`") +
                 ": " + warning);
    }

    void passes(const ScenarioStep& step) override { passesHeld_ = step.count; }
    void wait(const ScenarioStep& step) override { heldUntil_ = secondsNow() + step.value; }
    void note(const ScenarioStep& step) override {
        window_.setStatus(step.text);
        if (recording_) recording_->note(step);
    }
    double now() override { return runTime(); }
    // The sounds are stamped with their times as they are reported.
    const std::vector<double>& soundEventSeconds() override {
        reportEvents();
        return soundSeconds_;
    }

    void judged(const ScenarioStep& step, const Judgement& judged) override {
        if (recording_) recording_->expectation(step, judged);
        const Expectation& expected = step.expectation;
        if (!judged.targetProblem.empty()) {
            badLine(judged.targetProblem, step.source);
            return;
        }
        const std::string where = "standard input:" + std::to_string(step.line);
        if (judged.met) {
            window_.setStatus(where + ": " + expected.what + ": met.");
            return;
        }
        expectationFailed_ = true;
        say("expectation failed: " + where + ": expected " + expected.what + ", got " + judged.got);
        window_.setStatus(where + ": expected " + expected.what + ", got " + judged.got + ".");
    }

    void reload(size_t gauge) {
        const std::string name = fileNameOf(modulePaths_[gauge]);
        std::string error;
        const std::string copy = copies_.copyOf(modulePaths_[gauge], &error);
        const bool reloaded = !copy.empty() && panel_.reloadGauge(gauge, copy, &error);
        error = copies_.withOriginalPaths(error);
        // A fault of the new module is the reload's error, said below; one of the old module's onKill is not.
        for (const GaugeFailure& failure : panel_.takeNewFailures())
            if (failure.load != panel_.moduleLoad(gauge)) say("gauge failed: " + copies_.withOriginalPaths(failure.message));
        if (recording_)
            recording_->comment(name + (reloaded ? " was replaced here by a new build" : " was replaced here by a file that did not load") +
                                ": a replay runs the file there is then, from the start.");
        if (reloaded) {
            say("reloaded " + name);
            window_.setStatus("Reloaded " + name + ".");
            offPanel_.erase(gauge);
        } else {
            say("reload failed: " + error);
            window_.setStatus("Reload failed: " + error);
            offPanel_[gauge] = name + " did not load: " + error;
        }
        showOffPanel();
        reportEvents();
        drawFrame();
    }

    // Rebuilt in full from offPanel_, so erasing the last entry gives an empty text, which clears
    // the notice. Two entries read "Off the panel: A; B".
    void showOffPanel() {
        std::string notice;
        for (const auto& [gauge, why] : offPanel_) notice += (notice.empty() ? "Off the panel: " : "; ") + why;
        window_.setNotice(notice);
    }

    // Runs the lines standard input has given, up to a `passes` or `wait`
    // step that holds the rest; false on `quit`.
    bool takeInputLines() {
        std::string text;
        // The hold is tested first so that a held line stays in the queue; with next() first it
        // would be taken and lost. Blank and `#` lines are counted too, which keeps lineNumber_
        // equal to the line's place in the input.
        while ((passesHeld_ == 0 && secondsNow() >= heldUntil_) && input_.next(&text)) {
            ++lineNumber_;
            const std::string line = trim(text);
            if (line.empty() || line[0] == '#') continue;
            if (!runLine(line)) return false;
        }
        return true;
    }

    bool runLine(const std::string& line) {
        ScenarioLine read;
        std::string expected;
        if (!readScenarioLine(line, LinePlace::liveInput, &read, &expected)) return badLine(expected, line);
        switch (read.kind) {
            case ScenarioLine::Kind::quit: return false;
            case ScenarioLine::Kind::heading:  // `name`, the one heading live takes
                names_[read.heading.variableId] = read.heading.text;
                if (recording_) recording_->name(read.heading.variableId, read.heading.text);
                return true;
            case ScenarioLine::Kind::step:
                read.step.line = lineNumber_;
                steps_.run(read.step);
                return true;
            case ScenarioLine::Kind::unreadable:
            case ScenarioLine::Kind::unknown: break;
        }
        return badLine(expected, line);
    }

    bool badLine(const std::string& expected, const std::string& line) {
        complain("standard input:" + std::to_string(lineNumber_) + ": expected " + expected + ", got `" + line + "`");
        return true;
    }

    // The snapshots' folder, held (and locked) from now to the end of the
    // run; the earlier session's snapshots there are removed, nothing else.
    void claimOutFolder() {
        std::vector<CommandInput> forbidden = inputs();
        if (recording_) forbidden.push_back({"the recording " + options_.record, options_.record});
        out_ = std::make_unique<OutputFolder>("--out " + options_.out, options_.out, std::vector<std::string>(),
                                              forbidden);
    }

    // The frame as it stands, shown and written as NAME.png at the window's
    // scale into the out folder; a file that cannot be written is said, and
    // the session goes on.
    void snapshot(const ScenarioStep& step) override {
        const std::string& name = step.name;
        const Picture frame = panel_.drawFrame();
        reportEvents();
        window_.showFrame(frame);
        UpdateWindow(window_.handle());
        const std::string file = name + ".png";
        try {
            if (!out_) claimOutFolder();
            out_->writeAdded(file, encodePng(frame, options_.scale));
            say("snapshot written: " + out_->pathOf(file));
        } catch (const CommandError& error) {
            complain(error.message);
        }
        if (recording_) {
            recording_->snapshot(step);
            writeRecording(false);
        }
    }

    const LiveOptions& options_;
    ModuleCopies& copies_;
    const std::vector<std::string> modulePaths_;  // the files, not the copies loaded
    Panel panel_;
    StepRunner steps_;
    ModuleWatcher watcher_;
    LiveWindow window_;
    InputLines input_;
    std::unique_ptr<SessionRecording> recording_;  // with --record
    std::unique_ptr<OutputFolder> out_;             // from the first snapshot, or with --out from the start
    InspectorLog inspected_;
    std::map<uint32_t, std::string> names_;
    std::map<size_t, std::string> offPanel_;  // by gauge: why it is off the panel
    double started_ = 0;
    std::vector<double> soundSeconds_;  // when each sound call was seen, on the run's time
    size_t eventsReported_ = 0;
    bool expectationFailed_ = false;
    int lineNumber_ = 0;
    int passesHeld_ = 0;
    double heldUntil_ = 0;
};

}  // namespace

int runLive(const LiveOptions& options) {
    PanelCommandFrame frame;
    frame.command = "live";
    frame.routineTimeoutSeconds = defaultRoutineTimeoutSeconds;
    // A gauge failure reaches the frame only while the modules load, before any
    // window: later ones are caught as they come.
    return runPanelCommand(frame, [&](ModuleCopies& copies) {
        LiveRun run(options, layoutOf(options), &copies);
        return run.run();
    });
}

#include "session_recording.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/text_fields.h"
#include "common/text_lines.h"
#include "common/text_format.h"
#include "common/wide_text.h"
#include "preview/panel_layout.h"

namespace {

// How near a sound's start or end may lie to a block for the replay to judge
// it as the play calls say: run judges by the captured sound, which lags the
// calls by up to a fifth of a second and is looked at for a quarter second
// after the moment. So a start just after it, or an end just before it,
// could be heard either way; a tenth of a second more is the pacing's slack.
constexpr double captureLag = 0.2;
constexpr double captureLookAhead = 0.25;
constexpr double pacingSlack = 0.1;

// `path` as a scenario in `scenarioFolder` names it: as given when absolute,
// else relative to that folder when it lies at most two folders up from it
// (a gauge's dist/ beside its tests/), else absolute; with forward slashes.
std::string pathFromFolder(const std::string& scenarioFolder, const std::string& path) {
    if (isAbsolutePath(path)) return path;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::absolute(pathFromUtf8(path), error);
    if (error) return path;
    const std::filesystem::path folder =
        std::filesystem::absolute(pathFromUtf8(scenarioFolder.empty() ? "." : scenarioFolder), error);
    if (error) return utf8FromPath(target.generic_wstring());
    const std::filesystem::path relative = target.lexically_normal().lexically_relative(folder.lexically_normal());
    int up = 0;
    for (const std::filesystem::path& part : relative) up += part == ".." ? 1 : 0;
    return utf8FromPath((relative.empty() || up > 2 ? target.lexically_normal() : relative).generic_wstring());
}

// A folder as one place, however it was written ("dir", "dir/", "./dir").
std::filesystem::path placeOf(const std::string& folder) {
    std::error_code error;
    std::filesystem::path place = std::filesystem::absolute(pathFromUtf8(folder.empty() ? "." : folder), error);
    place = place.lexically_normal();
    return place.has_filename() ? place : place.parent_path();
}

// A comment line: what a gauge or a name holds may break a line, and the
// rest would be read as a step.
std::string commentLine(const std::string& text) { return "# " + visibleText(text); }

std::string headingLine(const ScenarioHeading& heading) {
    std::string line;
    return writeHeadingLine(heading, &line) ? line
                                            : commentLine("cannot be written as a scenario heading: " + heading.text);
}

ScenarioStep setStep(uint32_t id, double value) {
    ScenarioStep step;
    step.kind = StepKind::set;
    step.variableId = id;
    step.value = value;
    return step;
}

ScenarioStep expectStep(const Expectation& expectation) {
    ScenarioStep step;
    step.kind = StepKind::expect;
    step.expectation = expectation;
    return step;
}

ScenarioStep soundStep(bool playing) {
    Expectation expectation;
    expectation.kind = playing ? ExpectKind::soundPlaying : ExpectKind::soundQuiet;
    return expectStep(expectation);
}

// A step's line, or "" when no line reads back as it.
std::string stepLine(const ScenarioStep& step) {
    std::string line;
    return writeStepLine(step, &line) ? line : std::string();
}

// A step's line, or a comment with its words when no line reads back as it
// (a variable 0 that a gauge reads, more passes than one step runs): the
// replay passes over it, and the reader sees it was left out.
std::string lineOrComment(const ScenarioStep& step) {
    const std::string line = stepLine(step);
    return line.empty() ? commentLine("left out, as no scenario line reads back as it: " + stepWords(step)) : line;
}

}  // namespace

SessionRecording::SessionRecording(const RecordingStart& start, const Panel& panel)
    : start_(start), panel_(panel), eventsExpected_(panel.sentEvents().size()), eventsAtBlock_(eventsExpected_) {
    for (const auto& [id, value] : start.values) add(lineOrComment(setStep(id, value)));
}

namespace {

// How the recorder begins every recording: a file that begins so is panelhost's own.
constexpr char recordingFirstWords[] = "# What a panelhost live session did and showed";

}  // namespace

bool isSessionRecording(const std::string& path) {
    FILE* file = _wfopen(wideFromUtf8(path).c_str(), L"rb");
    if (!file) return false;
    char start[sizeof recordingFirstWords] = {};
    const size_t got = std::fread(start, 1, sizeof recordingFirstWords - 1, file);
    std::fclose(file);
    return got == sizeof recordingFirstWords - 1 && std::string(start) == recordingFirstWords;
}

bool SessionRecording::write(std::string* error) const {
    const std::string folder = folderOf(start_.file);
    const bool panelFile = isPanelFileName(start_.target);
    std::string text = std::string(recordingFirstWords) + ": panelhost run replays it. Edit the\n"
                       "# expectations to say what the gauges should show, and it is a test.\n";
    ScenarioHeading title;
    title.kind = HeadingKind::title;
    title.text = fileNameOf(start_.target) + ", recorded in panelhost live";
    // A title that cannot be written leaves the file's name as the title.
    std::string titleLine;
    if (writeHeadingLine(title, &titleLine)) text += titleLine + "\n";
    ScenarioHeading gauges;
    gauges.kind = panelFile ? HeadingKind::panel : HeadingKind::gauge;
    gauges.text = pathFromFolder(folder, start_.target);
    text += headingLine(gauges) + "\n";
    if (panelFile && placeOf(start_.modulesFolder) != placeOf(folder))
        text += commentLine("Its modules are not beside this file; in this file's folder: panelhost run " +
                            scenarioWord(fileNameOf(start_.file)) + " --modules " +
                            scenarioWord(pathFromFolder(folder, start_.modulesFolder))) +
                "\n";
    ScenarioHeading rate;
    rate.kind = HeadingKind::rate;
    rate.passesPerSecond = start_.passesPerSecond;
    text += headingLine(rate) + "\n";
    for (const auto& [id, name] : names_) {
        ScenarioHeading named;
        named.kind = HeadingKind::name;
        named.variableId = id;
        named.text = name;
        text += headingLine(named) + "\n";
    }
    for (const Line& line : lines_) {
        if (line.soundAtPass < 0) {
            text += line.text + "\n";
            continue;
        }
        const std::string sound = soundExpectation(line.soundAtPass);
        text += (sound.empty() ? "# A sound starts or ends about now: whether one plays is left unsaid." : sound) +
                std::string("\n");
    }
    return writeFileBytes(start_.file, std::vector<uint8_t>(text.begin(), text.end()), error);
}

void SessionRecording::name(uint32_t id, const std::string& name) { names_[id] = name; }

void SessionRecording::writePasses() {
    const int passes = panel_.passesRun() - passesWritten_;
    if (passes > 0) {
        ScenarioStep step;
        step.kind = StepKind::passes;
        step.count = passes;
        add(lineOrComment(step));
    }
    passesWritten_ = panel_.passesRun();
}

void SessionRecording::expectNewEvents() {
    const std::vector<SentEvent>& sent = panel_.sentEvents();
    if (eventsExpected_ >= sent.size()) return;
    writePasses();
    const SentEvent& first = sent[eventsExpected_];
    Expectation event;
    event.kind = ExpectKind::event;
    event.event = first.event;
    event.parameter = first.parameter;
    event.anyParameter = false;
    add(lineOrComment(expectStep(event)));
    // One `expect event` judges every event since the one before: the others are named only.
    std::string others;
    for (size_t i = eventsExpected_ + 1; i < sent.size(); ++i)
        if (sent[i].event != first.event || sent[i].parameter != first.parameter)
            others += (others.empty() ? "" : ", ") + hexWord(sent[i].event) + " " + std::to_string(sent[i].parameter) +
                      " from " + sent[i].gauge;
    if (!others.empty()) add(commentLine("and with it: " + others));
    eventsExpected_ = sent.size();
}

void SessionRecording::passRan() { expectNewEvents(); }

void SessionRecording::set(const ScenarioStep& step) {
    writePasses();
    add(lineOrComment(setStep(step.variableId, step.value)));
}

void SessionRecording::clicked(const ScenarioStep& step, const ClickOutcome& outcome) {
    writePasses();
    // A scenario's click takes the panel's point; where it fell in the gauge is for the reader.
    add(commentLine(outcome.gauge.empty() ? std::string("A click where no gauge is:")
                                          : "A click at " + std::to_string(outcome.gaugeX) + ", " +
                                                std::to_string(outcome.gaugeY) + " of " + outcome.gauge + ":"));
    ScenarioStep click;
    click.kind = StepKind::click;
    click.x = step.x;
    click.y = step.y;
    add(lineOrComment(click));
    expectNewEvents();
}

void SessionRecording::note(const ScenarioStep& step) {
    writePasses();
    add(lineOrComment(step));
}

void SessionRecording::expectation(const ScenarioStep& step, const Judgement& judged) {
    if (!judged.targetProblem.empty()) return;  // live refused the line
    const Expectation& expected = step.expectation;
    writePasses();
    if (expected.kind == ExpectKind::event) {
        // Already expected where it was sent; here it would see no event.
        add(commentLine("typed, and " + std::string(judged.met ? "met" : "not met, got " + judged.got) + ": expect " +
                        expected.what));
        return;
    }
    if (expected.kind == ExpectKind::soundPlaying || expected.kind == ExpectKind::soundQuiet) {
        const std::string replayed = soundExpectation(panel_.passesRun());
        const std::string typed = stepLine(soundStep(expected.kind == ExpectKind::soundPlaying));
        if (judged.met && replayed == typed) {
            add(typed);
        } else {
            add(commentLine("typed, and " +
                            std::string(judged.met ? "met, but too near a sound's start or end to replay"
                                                   : "not met, got " + judged.got) +
                            ": " + typed));
        }
        return;
    }
    const std::string line = judged.met ? stepLine(expectStep(expected)) : std::string();
    add(!line.empty() ? line
                      : commentLine("typed, and " + std::string(judged.met ? "met" : "not met, got " + judged.got) +
                                    ": expect " + expected.what));
}

void SessionRecording::snapshot(const ScenarioStep& step) {
    writePasses();
    // A scenario names each snapshot once; live lets a name come again.
    std::string name = step.name;
    for (int again = 2; std::any_of(snapshotNames_.begin(), snapshotNames_.end(),
                                    [&](const std::string& used) { return lowerCase(used) == lowerCase(name); });
         ++again)
        name = step.name + "-" + std::to_string(again);
    snapshotNames_.push_back(name);
    ScenarioStep snapshot;
    snapshot.kind = StepKind::snapshot;
    snapshot.name = name;
    snapshot.text = step.text;
    // A caption no line reads back as is left out; the snapshot is not.
    if (stepLine(snapshot).empty()) snapshot.text.clear();
    add(lineOrComment(snapshot));
    block("snapshot " + name);
}

void SessionRecording::comment(const std::string& text) {
    writePasses();
    add(commentLine(text));
}

void SessionRecording::finish() {
    writePasses();
    block("the end");
}

void SessionRecording::block(const std::string& when) {
    expectNewEvents();
    add(commentLine("What the panel showed at " + when + ", after " + std::to_string(panel_.passesRun()) + " passes:"));
    std::vector<std::string> gauges;
    for (const GaugeState& gauge : panel_.states()) {
        // An expectation names a gauge; a second gauge of that name on the panel cannot be told apart.
        if (std::find(gauges.begin(), gauges.end(), gauge.gauge) != gauges.end()) {
            add(commentLine("(a second gauge " + gauge.gauge + ", which an expectation cannot name apart)"));
            continue;
        }
        gauges.push_back(gauge.gauge);
        Expectation named;
        named.kind = ExpectKind::shown;
        named.gauge = gauge.gauge;
        named.element = 1;
        if (!gauge.texts.empty() && stepLine(expectStep(named)).empty()) {
            add(commentLine("(a gauge " + gauge.gauge + ", whose name an expectation cannot hold)"));
            continue;
        }
        for (size_t i = 0; i < gauge.texts.size(); ++i) {
            const TextState& text = gauge.texts[i];
            Expectation expected;
            expected.gauge = gauge.gauge;
            expected.element = static_cast<int>(i + 1);
            expected.kind = ExpectKind::text;
            expected.text = text.hidden ? std::string() : text.text;
            const std::string shows = stepLine(expectStep(expected));
            expected.kind = ExpectKind::colour;
            expected.colour = text.colour;
            const std::string colour = lineOrComment(expectStep(expected));
            expected.kind = text.hidden ? ExpectKind::hidden : ExpectKind::shown;
            const std::string shown = lineOrComment(expectStep(expected));
            add(!shows.empty() ? shows
                               : commentLine(text.name + " shows " + expected.text +
                                             ", which a scenario cannot quote"));
            add(colour);
            add(shown);
        }
    }
    lines_.push_back(Line{std::string(), panel_.passesRun()});
    // Every event sent is expected where it was sent; a build that sends one more fails here.
    if (eventsAtBlock_ == panel_.sentEvents().size()) {
        Expectation none;
        none.kind = ExpectKind::noEvent;
        add(lineOrComment(expectStep(none)));
    }
    eventsAtBlock_ = panel_.sentEvents().size();
    ++blocks_;
}

std::string SessionRecording::soundExpectation(int passes) const {
    // On the replay's time, the passes over the rate: a play during pass p
    // starts at (p - 1) / rate and lasts its buffer's length unless stopped.
    const double rate = start_.passesPerSecond;
    const double now = passes / rate;
    std::map<int, double> until;  // by buffer, while it plays
    bool nearEdge = false;
    auto start = [&](double seconds) {
        nearEdge = nearEdge || (seconds > now - pacingSlack && seconds < now + captureLookAhead + pacingSlack);
    };
    auto end = [&](double seconds) {
        nearEdge = nearEdge || (seconds > now - captureLag - pacingSlack && seconds < now + pacingSlack);
    };
    for (const SoundEvent& sound : panel_.soundEvents()) {
        const double at = (sound.pass - 1) / rate;
        const SoundCall& call = sound.call;
        if (at > now + captureLookAhead + pacingSlack) break;
        if (call.kind == SoundCall::Kind::stop) {
            if (until.count(call.buffer) && until[call.buffer] > at) end(at);
            if (at <= now) until.erase(call.buffer);
            continue;
        }
        start(at);
        if (at > now) continue;
        until[call.buffer] = call.looping ? 1e300 : at + call.bufferSeconds;
        if (!call.looping) end(at + call.bufferSeconds);
    }
    if (nearEdge) return std::string();
    for (const auto& [buffer, end] : until)
        if (end > now) return stepLine(soundStep(true));
    return stepLine(soundStep(false));
}

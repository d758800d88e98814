/*
 * Carries out one scenario step at a time against the panel and tells the host what came of it.
 * Sets and clicks go to the panel; an expectation goes through judge(), which compares it with the
 * panel's texts, sent events or sound calls. The free functions check gauge names, word clicks and
 * time sounds. Steps have to run in order, since eventsJudged_ moves forward with each event
 * expectation.
 */
#include "step_runner.h"

#include <map>

#include "common/text_format.h"
#include "stand_in/record_names.h"

void StepRunner::run(const ScenarioStep& step) {
    TraceContext when;
    when.line = host_.traceLine(step);
    switch (step.kind) {
        case StepKind::set: {
            panel_.setVariable(step.variableId, step.value);
            host_.variableSet(step);
            const std::string unread = panel_.unreadVariableWarning(step.variableId);
            if (!unread.empty()) host_.warn(step, unread);
            break;
        }
        case StepKind::passes: host_.passes(step); break;
        case StepKind::click: {
            when.kind = TraceContext::Kind::click;
            when.x = step.x;
            when.y = step.y;
            panel_.setContext(when);
            // Counted before the click, so that the words cover only what it sent: with 3 events
            // before and 5 after, entries 3 and 4.
            const size_t sentBefore = panel_.sentEvents().size();
            const ClickOutcome outcome = panel_.click(step.x, step.y);
            host_.clicked(step, outcome, describeClick(step.x, step.y, outcome, panel_.sentEvents(), sentBefore));
            break;
        }
        case StepKind::snapshot:
            when.kind = TraceContext::Kind::snapshot;
            when.name = step.name;
            panel_.setContext(when);
            host_.snapshot(step);
            break;
        case StepKind::note: host_.note(step); break;
        case StepKind::wait: host_.wait(step); break;
        case StepKind::expect: host_.judged(step, judge(step.expectation)); break;
    }
}

Judgement StepRunner::judge(const Expectation& expected) {
    Judgement result;
    // Starts as the expectation itself, so that gauge and element carry over and the cases below
    // overwrite just what they found.
    result.shown = expected;
    switch (expected.kind) {
        case ExpectKind::text:
        case ExpectKind::colour:
        case ExpectKind::hidden:
        case ExpectKind::shown: {
            const std::vector<GaugeState> gauges = panel_.states();
            // A gauge that is not on the panel ends the judgement unmet, before any text is looked
            // up.
            result.targetProblem = expectationTargetProblem(expected, gauges);
            if (!result.targetProblem.empty()) return result;
            TextState text{};
            // Elements count from 1, so element 2 is texts[1].
            for (const GaugeState& state : gauges)
                if (state.gauge == expected.gauge) text = state.texts[static_cast<size_t>(expected.element) - 1];
            if (expected.kind == ExpectKind::text) {
                // A hidden element shows nothing, whatever its buffer holds.
                const std::string shown = text.hidden ? std::string() : text.text;
                result.met = shown == expected.text;
                result.shown.text = shown;
                result.got = "\"" + shown + "\"" + (text.hidden ? std::string(" (") + hiddenWord + ")" : std::string());
            } else if (expected.kind == ExpectKind::colour) {
                // The top byte is left out of the comparison: 0x020000FF counts as 0x000000FF. A
                // hidden element is still judged by its colour, and the words add that it is not
                // drawn.
                result.met = (text.colour & 0x00FFFFFF) == expected.colour;
                result.shown.colour = text.colour & 0x00FFFFFF;
                result.got = colourName(text.colour) + (text.hidden ? std::string(" (") + hiddenWord + ", so not drawn)" : "");
            } else {
                result.met = text.hidden == (expected.kind == ExpectKind::hidden);
                result.shown.kind = text.hidden ? ExpectKind::hidden : ExpectKind::shown;
                result.got = text.hidden ? hiddenWord : "shown";
            }
            return result;
        }
        case ExpectKind::event:
        case ExpectKind::noEvent: {
            const std::vector<SentEvent>& sent = panel_.sentEvents();
            std::string seen;
            // `noEvent` is decided here, by nothing having been sent since the last event
            // expectation; `event` starts unmet, and one match in the loop is enough.
            result.met = expected.kind == ExpectKind::noEvent && eventsJudged_ == sent.size();
            for (size_t i = eventsJudged_; i < sent.size(); ++i) {
                if (expected.kind == ExpectKind::event && sent[i].event == expected.event &&
                    (expected.anyParameter || sent[i].parameter == expected.parameter))
                    result.met = true;
                seen += (seen.empty() ? "" : ", ") + hexWord(sent[i].event) + " " + std::to_string(sent[i].parameter) +
                        " from " + sent[i].gauge;
            }
            result.got = seen.empty() ? "no event" : seen;
            // Not met: no event was sent, or what was there is the first one sent of
            // the event expected (else the first one sent), with its parameter unless
            // the expectation asked for any.
            if (!result.met && eventsJudged_ == sent.size()) {
                result.shown.kind = ExpectKind::noEvent;
            } else if (!result.met) {
                size_t chosen = eventsJudged_;
                // Going backwards and overwriting leaves the earliest match: with events 2 to 4
                // unjudged the loop visits 4, 3, 2. When none of them is the expected event, or
                // none was expected, entry 2 stays chosen.
                for (size_t i = sent.size(); i-- > eventsJudged_;)
                    if (expected.kind == ExpectKind::event && sent[i].event == expected.event) chosen = i;
                result.shown.kind = ExpectKind::event;
                result.shown.event = sent[chosen].event;
                result.shown.parameter = sent[chosen].parameter;
                result.shown.anyParameter = expected.kind == ExpectKind::event && expected.anyParameter;
            }
            // Judged events are used up whether or not they matched, so an expectation right after
            // this one sees only later events. With 5 sent, it starts at entry 5.
            eventsJudged_ = sent.size();
            return result;
        }
        case ExpectKind::soundPlaying:
        case ExpectKind::soundQuiet: {
            // Here `met` stays false and `got` empty; byCapture marks the answer as still open.
            if (host_.soundByCapture()) {
                result.byCapture = true;
                return result;
            }
            const bool playing = playingByCalls(panel_.soundEvents(), host_.soundEventSeconds(), host_.now());
            result.met = playing == (expected.kind == ExpectKind::soundPlaying);
            result.shown.kind = playing ? ExpectKind::soundPlaying : ExpectKind::soundQuiet;
            result.got = std::string(playing ? "playing" : "quiet") + " (by the play calls)";
            return result;
        }
    }
    return result;
}

std::string expectationTargetProblem(const Expectation& expected, const std::vector<GaugeState>& gauges) {
    if (expected.gauge.empty()) return std::string();
    const GaugeState* named = nullptr;
    std::string names;
    std::vector<std::string> qualified;  // the gauges that go by expected.gauge qualified by their modules
    for (const GaugeState& gauge : gauges) {
        names += (names.empty() ? "" : ", ") + gauge.gauge;
        if (gauge.gauge == expected.gauge) named = &gauge;
        const std::string own = "!" + expected.gauge;
        // The size test keeps the subtraction from wrapping and asks for a module name before the
        // "!". For Brenlow, "BrenlowB!Brenlow" has 16 characters, and its last 8 are compared with
        // "!Brenlow".
        if (gauge.gauge.size() > own.size() && gauge.gauge.compare(gauge.gauge.size() - own.size(), own.size(), own) == 0)
            qualified.push_back(gauge.gauge);
    }
    // An exact name wins over qualified ones. A single qualified match is not accepted in its
    // place but falls through to the next message, whose list shows the full name.
    if (!named && qualified.size() > 1) {
        std::string either;
        for (size_t i = 0; i < qualified.size(); ++i)
            either += (i == 0 ? "" : i + 1 == qualified.size() ? " or " : ", ") + qualified[i];
        return "one of the " + std::to_string(qualified.size()) + " gauges named " + expected.gauge +
               " on the panel by its module: " + either;
    }
    if (!named) return "a gauge on the panel (" + names + ")";
    if (static_cast<size_t>(expected.element) > named->texts.size())
        return "a text element of " + named->gauge + " from 1 to " + std::to_string(named->texts.size());
    return std::string();
}

std::string describeClick(int x, int y, const ClickOutcome& outcome, const std::vector<SentEvent>& sent,
                          size_t sentFrom) {
    std::string text = "Click at " + std::to_string(x) + ", " + std::to_string(y) + ": ";
    if (outcome.gauge.empty()) return text + "no gauge there.";
    if (!outcome.handled) return text + outcome.gauge + " has no mouse region there that takes the click.";
    std::string events;
    for (size_t i = sentFrom; i < sent.size(); ++i) events += (events.empty() ? "" : ", ") + hexWord(sent[i].event);
    return text + outcome.gauge + "'s mouse handler ran and returned " + std::to_string(outcome.result) +
           (events.empty() ? " and sent no event." : " and sent event " + events + ".");
}

// Replays the calls up to `seconds`, keeping for each buffer the time its sound runs out. It stops
// at the first later call, so eventSeconds must be in ascending order.
bool playingByCalls(const std::vector<SoundEvent>& events, const std::vector<double>& eventSeconds, double seconds) {
    std::map<int, double> playingUntil;  // by buffer
    for (size_t i = 0; i < eventSeconds.size() && i < events.size() && eventSeconds[i] <= seconds; ++i) {
        const SoundCall& call = events[i].call;
        // A stop drops the buffer, and a new play replaces its end: a 0.5 s buffer played at 2.0
        // runs until 2.5, a looping one until 1e300, which no timeline reaches.
        if (call.kind == SoundCall::Kind::stop)
            playingUntil.erase(call.buffer);
        else
            playingUntil[call.buffer] = call.looping ? 1e300 : eventSeconds[i] + call.bufferSeconds;
    }
    // Buffers that ran out are still in the map, so their ends are compared too; at exactly 2.5
    // that sound is over.
    for (const auto& [buffer, until] : playingUntil)
        if (seconds < until) return true;
    return false;
}

/*
 * Compares what a scenario expects with what the panel shows, sent or played, and words the
 * finding for a message. expectationTargetProblem must pass before judgeElement, which indexes the
 * element without checking again. Events are judged from the list of those sent, and sound from
 * its calls replayed along the timeline.
 */
#include "expectation_judge.h"

#include <map>

#include "common/text_format.h"
#include "state_summary.h"

std::string expectationTargetProblem(const Expectation& expected, const std::vector<GaugeState>& gauges) {
    if (expected.gauge.empty()) return std::string();
    const GaugeState* named = nullptr;
    std::string names;
    for (const GaugeState& gauge : gauges) {
        names += (names.empty() ? "" : ", ") + gauge.gauge;
        // The search goes on after a match, so with two gauges of one name the last counts, as it
        // does in judgeElement.
        if (gauge.gauge == expected.gauge) named = &gauge;
    }
    if (!named) return "a gauge on the panel (" + names + ")";
    if (static_cast<size_t>(expected.element) > named->texts.size())
        return "a text element of " + named->gauge + " from 1 to " + std::to_string(named->texts.size());
    return std::string();
}

Judgement judgeElement(const Expectation& expected, const std::vector<GaugeState>& gauges) {
    TextState text{};
    // Elements are numbered from 1 in expectations, so element 1 is texts[0].
    for (const GaugeState& state : gauges)
        if (state.gauge == expected.gauge) text = state.texts[static_cast<size_t>(expected.element) - 1];
    Judgement result;
    const std::string hiddenNote = text.hidden ? " (hidden)" : "";
    if (expected.kind == ExpectKind::text) {
        // A hidden element shows nothing, whatever its buffer holds.
        const std::string shown = text.hidden ? std::string() : text.text;
        result.met = shown == expected.text;
        result.got = "\"" + shown + "\"" + hiddenNote;
    } else if (expected.kind == ExpectKind::colour) {
        // Only the low 24 bits, the colour itself, are compared; the top byte is ignored.
        result.met = (text.colour & 0x00FFFFFF) == expected.colour;
        result.got = colourName(text.colour) + (text.hidden ? " (hidden, so not drawn)" : "");
    } else {
        result.met = text.hidden == (expected.kind == ExpectKind::hidden);
        result.got = text.hidden ? "hidden" : "shown";
    }
    return result;
}

Judgement judgeEvent(const Expectation& expected, const std::vector<SentEvent>& sent, size_t from) {
    Judgement result;
    std::string seen;
    // There is no early exit on a match, because got lists every event from `from` on.
    for (size_t i = from; i < sent.size(); ++i) {
        if (sent[i].event == expected.event && (expected.anyParameter || sent[i].parameter == expected.parameter))
            result.met = true;
        seen += (seen.empty() ? "" : ", ") + hexWord(sent[i].event) + " " + std::to_string(sent[i].parameter) +
                " from " + sent[i].gauge;
    }
    result.got = seen.empty() ? "no event" : seen;
    return result;
}

bool playingByCalls(const std::vector<SoundEvent>& events, const std::vector<double>& eventSeconds, double seconds) {
    std::map<int, double> playingUntil;  // by buffer
    // Stopping at the first later call relies on the times being in ascending order; events
    // without a time are left out.
    for (size_t i = 0; i < eventSeconds.size() && i < events.size() && eventSeconds[i] <= seconds; ++i) {
        const SoundCall& call = events[i].call;
        if (call.kind == SoundCall::Kind::stop)
            playingUntil.erase(call.buffer);
        else
            playingUntil[call.buffer] = call.looping ? 1e300 : eventSeconds[i] + call.bufferSeconds;
    }
    for (const auto& [buffer, until] : playingUntil)
        if (seconds < until) return true;
    return false;
}

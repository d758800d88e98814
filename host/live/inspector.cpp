/*
 * Turns panel states and logged activity into the text of the inspector. InspectorLog keeps
 * wording rather than the events and trace entries themselves, so the caller may discard its trace
 * once callsMade returns. inspectorText reads the log without changing it and rebuilds the whole
 * text at each call.
 */
#include "inspector.h"

#include "common/text_format.h"
#include "common/text_lines.h"

namespace {

const char* stepWords(TraceContext::Kind kind) {
    switch (kind) {
        case TraceContext::Kind::load: return "the latest load";
        case TraceContext::Kind::start: return "the start";
        case TraceContext::Kind::pass: return "the latest pass";
        case TraceContext::Kind::click: return "the latest click";
        case TraceContext::Kind::snapshot: return "the latest snapshot";
        case TraceContext::Kind::frame: return "the latest frame";
        case TraceContext::Kind::reload: return "the latest reload";
        case TraceContext::Kind::end: return "the end";
    }
    // Reached only by a kind that has no case above.
    return "a step";
}

}  // namespace

void InspectorLog::eventSent(const SentEvent& event) {
    events_.push_back(hexWord(event.event) + " (" + hexWord(event.parameter) + ") from " + event.gauge);
    while (events_.size() > inspectorEventsKept) events_.pop_front();
}

void InspectorLog::callsMade(const BoundedTrace& trace) {
    // Gathered apart from calls_, so a kind with no entries in this trace keeps the calls it had.
    // Several steps of one kind in the same trace end up in one list, in trace order.
    std::map<TraceContext::Kind, std::vector<std::string>> taken;
    const auto take = [&](const TraceEntry& entry) {
        taken[entry.when.kind].push_back(entry.gauge + ": " + entry.call);
    };
    for (const TraceEntry& entry : trace.first()) take(entry);
    for (const TraceEntry& entry : trace.last()) take(entry);
    // Of a step whose calls were folded, the last ones are what it did latest.
    for (auto& [kind, calls] : taken) calls_[kind] = std::move(calls);
}

std::string inspectedElement(const TextState& text) {
    return text.name + ": \"" + visibleText(text.text) + "\", " + colourName(text.colour) + ", " +
           (text.hidden ? "hidden" : "shown");
}

std::string inspectorText(const std::vector<GaugeState>& states, const InspectorLog& log) {
    std::string text = "Text elements\r\n";
    size_t elements = 0;
    // Counting goes on past the limit so that the remainder is right: 30 elements give 24 lines
    // and "... and 6 more".
    for (const GaugeState& state : states)
        for (const TextState& element : state.texts)
            if (++elements <= inspectorElementsShown) text += "  " + inspectedElement(element) + "\r\n";
    if (elements == 0) text += "  none\r\n";
    if (elements > inspectorElementsShown)
        text += "  ... and " + std::to_string(elements - inspectorElementsShown) + " more\r\n";
    text += "Events sent, the latest last\r\n";
    if (log.events().empty()) text += "  none yet\r\n";
    for (const std::string& event : log.events()) text += "  " + event + "\r\n";
    // The map sorts by the value of the kind, so the sections keep a fixed order whichever step
    // ran last.
    for (const auto& [kind, calls] : log.calls()) {
        text += std::string("Service calls of ") + stepWords(kind) + "\r\n";
        // The latest calls of the step: its end says what it left.
        const size_t from = calls.size() > inspectorCallsShown ? calls.size() - inspectorCallsShown : 0;
        // With 11 calls from is 3: the line says 3 came before, and calls 3 to 10 follow.
        if (from > 0) text += "  ... " + std::to_string(from) + " before these\r\n";
        for (size_t i = from; i < calls.size(); ++i) text += "  " + visibleText(calls[i]) + "\r\n";
    }
    return text;
}

// What live's inspector, beside the panel, says: each text element's state
// (its text, colour, and whether it is shown), the latest events the gauges
// sent, and the service calls of the latest step of each kind (a pass, a
// frame, a click, a reload), so what a gauge does is seen as values change.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "harness/call_trace.h"
#include "preview/panel.h"

// How much the inspector keeps: a few lines of each, so that it fits beside
// any panel and its text changes only when what it shows does.
constexpr size_t inspectorEventsKept = 6;
constexpr size_t inspectorCallsShown = 8;
// A panel may hold 1,024 elements: the first ones are listed, the rest counted.
constexpr size_t inspectorElementsShown = 24;

class InspectorLog {
public:
    void eventSent(const SentEvent& event);
    // The trace entries taken since the last look: each kind of step that
    // made calls replaces that kind's calls.
    void callsMade(const BoundedTrace& trace);

    const std::deque<std::string>& events() const { return events_; }
    // By step kind, its latest calls in words ("Tavrin: refreshVariable(variable 318) -> 4.5").
    const std::map<TraceContext::Kind, std::vector<std::string>>& calls() const { return calls_; }

private:
    std::deque<std::string> events_;
    std::map<TraceContext::Kind, std::vector<std::string>> calls_;
};

// One text element as the inspector lists it: `Tavrin 1: " 40", green, shown`.
std::string inspectedElement(const TextState& text);

// The inspector's whole text, one line per thing, lines ended with "\r\n" as
// a Windows control shows them.
std::string inspectorText(const std::vector<GaugeState>& states, const InspectorLog& log);

// How an `expect` step stands against the panel: shared by `run`, which
// judges a scenario's steps, and `live`, which judges those on its input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "panel_session.h"
#include "scenario_file.h"

struct Judgement {
    bool met = false;
    std::string got;  // what was there, in words
};

// What is wrong with an expectation's gauge and element on this panel ("a
// gauge on the panel (Brenlow, Tavrin)"), in the form "expected ..." takes;
// "" when it names one of its text elements, or names no gauge at all.
std::string expectationTargetProblem(const Expectation& expected, const std::vector<GaugeState>& gauges);

// text, colour, hidden or shown, against the gauges as they stand now; the
// target must have passed expectationTargetProblem.
Judgement judgeElement(const Expectation& expected, const std::vector<GaugeState>& gauges);

// event, against the events sent from index `from` on.
Judgement judgeEvent(const Expectation& expected, const std::vector<SentEvent>& sent, size_t from);

// Whether the play and stop calls, each at its time on the run's timeline
// (eventSeconds[i] for events[i]), leave a sound playing at `seconds`: a
// buffer played and neither stopped since nor come to its end.
bool playingByCalls(const std::vector<SoundEvent>& events, const std::vector<double>& eventSeconds, double seconds);

// The steps of a scenario, run the same way by `run` (the lines of a
// scenario file) and by `live` (the lines of its standard input): one
// dispatch of the steps and one judge of `expect`. What differs between the
// two is how time passes, where pictures and words go and what a report
// keeps, and that is the StepHost's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "panel.h"
#include "scenario_file.h"

struct Judgement {
    bool met = false;
    std::string got;         // what was there, in words
    bool byCapture = false;  // a sound expectation left for the captured sound to decide
    std::string targetProblem;  // the expectation names no gauge or element of the panel: this is what it should name
    // The expectation of the same kind that holds for what was there (run --approve
    // writes it): the same gauge and element, the event sent, playing or quiet.
    Expectation shown;
};

class StepHost {
public:
    virtual ~StepHost() = default;
    // The scenario line a step's service calls are traced under: its own in a
    // scenario file, 0 for standard input, which is no scenario.
    virtual int traceLine(const ScenarioStep& step) = 0;
    // `passes N`: N update passes, at the host's pace.
    virtual void passes(const ScenarioStep& step) = 0;
    virtual void wait(const ScenarioStep& step) = 0;
    virtual void snapshot(const ScenarioStep& step) = 0;
    virtual void note(const ScenarioStep& step) = 0;
    virtual void variableSet(const ScenarioStep&) {}
    // A `set` of a variable no gauge on the panel reads, with the warning in
    // words (Panel::unreadVariableWarning); the step still counts.
    virtual void warn(const ScenarioStep& step, const std::string& warning) = 0;
    // A click's outcome, and in words (describeClick).
    virtual void clicked(const ScenarioStep& step, const ClickOutcome& outcome, const std::string& words) = 0;
    virtual void judged(const ScenarioStep& step, const Judgement& judgement) = 0;
    // Seconds on the run's timeline now, and when each sound event of the
    // panel was seen on it; whether the captured sound judges `expect sound`.
    virtual double now() = 0;
    virtual const std::vector<double>& soundEventSeconds() = 0;
    virtual bool soundByCapture() { return false; }
};

class StepRunner {
public:
    StepRunner(Panel& panel, StepHost& host) : panel_(panel), host_(host) {}
    void run(const ScenarioStep& step);
    // `expect`, against the panel as it stands now.
    Judgement judge(const Expectation& expected);

private:
    Panel& panel_;
    StepHost& host_;
    size_t eventsJudged_ = 0;  // events before this were seen by an earlier `expect event` or `expect no event`
};

// What is wrong with an expectation's gauge and element on this panel ("a
// gauge on the panel (Brenlow, Tavrin)"), in the form "expected ..." takes;
// "" when it names one of its text elements, or names no gauge at all. A name
// that two gauges share on the panel is refused with each one's qualified
// name ("one of the 2 gauges named Brenlow on the panel by its module:
// Brenlow!Brenlow or BrenlowB!Brenlow").
std::string expectationTargetProblem(const Expectation& expected, const std::vector<GaugeState>& gauges);

// "Click at 50, 15: Tavrin's mouse handler ran and returned 0 and sent event 0x000100E6.": what a
// click did, with the events sent from `sentFrom` on.
std::string describeClick(int x, int y, const ClickOutcome& outcome, const std::vector<SentEvent>& sent,
                          size_t sentFrom);

// Whether the play and stop calls, each at its time on the run's timeline
// (eventSeconds[i] for events[i]), leave a sound playing at `seconds`: a
// buffer played and neither stopped since nor come to its end.
bool playingByCalls(const std::vector<SoundEvent>& events, const std::vector<double>& eventSeconds, double seconds);

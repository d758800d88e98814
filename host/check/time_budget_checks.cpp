// What each routine of a pass, each text callback and each mouse handler
// costs, against the share of a pass one gauge has: twenty gauges on a panel
// of 18 passes a second have 2.777 ms each (--budget). A routine over it is
// slow, and named so with its time; it is never called hung, which is a call
// that does not return. The checks after this one do not call it, as they
// call it thousands of times.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "checks.h"
#include "common/clock.h"
#include "harness/gauge_session.h"
#include "stand_in/record_names.h"

namespace {

double microsecondsNow() { return secondsNow() * 1e6; }

std::string describeTime(double microseconds) {
    char text[32];
    if (microseconds < 1000)
        std::snprintf(text, sizeof text, "%.1f us", microseconds);
    else
        std::snprintf(text, sizeof text, "%.2f ms", microseconds / 1000);
    return text;
}

// One routine's calls, each timed.
struct Timed {
    RoutineKey routine;  // as the guard keys it
    std::string name;    // "onUpdate of gauge Tavrin"
    std::vector<double> calls;
    Timed(const RoutineCall& call) : routine(call), name(routine.words()) {}
    void time(const std::function<void()>& call) {
        const double start = microsecondsNow();
        call();
        calls.push_back(microsecondsNow() - start);
    }
    // The median: a machine busy with other work slows a call or two, not half of them.
    double median() const {
        std::vector<double> sorted = calls;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

// Long enough for a median, short enough that a slow routine costs this check under a second.
constexpr int mostSamples = 25, fewestSamples = 3;
constexpr double samplingMicroseconds = 400000;

}  // namespace

void checkTimeBudget(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    const double budget = options.budgetMicroseconds;
    const std::string share = describeTime(budget) +
                              " one gauge has for a whole pass, twenty gauges sharing a panel of 18 passes a second "
                              "(--budget)";
    std::string measured;
    for (SessionGauge& gauge : session.gauges()) {
        session.start(gauge);
        session.setVariables(gauge, 1000.0);
        session.pass(gauge);
        session.pass(gauge);
        std::vector<Timed> pass = {Timed(gauge.routineCall(GaugeRoutineId::update)),
                                   Timed(gauge.routineCall(GaugeRoutineId::render)),
                                   Timed(gauge.routineCall(GaugeRoutineId::draw))};
        std::vector<Timed> others = {Timed(gauge.routineCall(GaugeRoutineId::query))};
        for (size_t element = 0; element < gauge.textElements.size(); ++element)
            others.push_back(Timed(gauge.textCallbackCall(element)));
        const std::vector<const MouseRegion*> handlers = session.handlerRegions(gauge);
        for (const MouseRegion* region : handlers)
            others.push_back(Timed(gauge.mouseHandlerCall(static_cast<int>(region - gauge.mouseRegions) + 1)));
        const double started = microsecondsNow();
        for (int sample = 0; sample < mostSamples && (sample < fewestSamples || microsecondsNow() - started < samplingMicroseconds);
             ++sample) {
            pass[0].time([&] { session.call(gauge, GaugeRoutineId::update); });
            pass[1].time([&] { session.call(gauge, GaugeRoutineId::render, 0); });
            pass[2].time([&] { session.call(gauge, GaugeRoutineId::draw); });
            others[0].time([&] { session.call(gauge, GaugeRoutineId::query); });
            for (size_t element = 0; element < gauge.textElements.size(); ++element)
                others[1 + element].time([&] { session.callTextCallback(gauge, element, 1000.0, nullptr); });
            for (size_t h = 0; h < handlers.size(); ++h)
                others[1 + gauge.textElements.size() + h].time([&] { session.callMouseHandler(gauge, handlers[h], 0, 0); });
            session.collectHostErrors();
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();

        double passTime = 0;
        const Timed* slowest = &pass[0];
        bool oneOver = false;
        std::vector<const Timed*> all;
        for (const Timed& timed : pass) {
            passTime += timed.median();
            if (timed.median() > slowest->median()) slowest = &timed;
            all.push_back(&timed);
        }
        for (const Timed& timed : others) all.push_back(&timed);
        for (const Timed* timed : all) {
            if (timed->median() <= budget) continue;
            oneOver = true;
            const std::string each = describeTime(timed->median()) + " a call";
            report.failFrom(timed->name + " is over its time budget",
                            timed->name + " takes " + each + " (the median of " + std::to_string(timed->calls.size()) +
                                " calls), over the " + share,
                            Rule::timeBudget);
            report.noteSlow({timed->routine, each});
        }
        if (!oneOver && passTime > budget) {
            report.failFrom(slowest->name + " is over its time budget",
                            "a pass of gauge " + gauge.name + " takes " + describeTime(passTime) + " (onUpdate " +
                                describeTime(pass[0].median()) + ", onRender " + describeTime(pass[1].median()) +
                                ", onDraw " + describeTime(pass[2].median()) + "), over the " + share,
                            Rule::timeBudget);
            report.noteSlow({slowest->routine, describeTime(slowest->median()) + " a call, in a pass of " + describeTime(passTime)});
        }
        measured += (measured.empty() ? "" : "; ") + std::string("a pass of gauge ") + gauge.name + " " + describeTime(passTime) +
                    " (onUpdate " + describeTime(pass[0].median()) + ", onRender " + describeTime(pass[1].median()) +
                    ", onDraw " + describeTime(pass[2].median()) + "), onQuery " + describeTime(others[0].median());
        for (size_t i = 1; i < others.size(); ++i) measured += ", " + others[i].name + " " + describeTime(others[i].median());
    }
    if (report.outcome() == Outcome::pass) report.pass(measured + ": each within the " + describeTime(budget) + " a gauge has for a pass");
}

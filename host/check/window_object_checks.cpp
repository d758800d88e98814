// The GDI and USER objects the module makes: whatever a gauge makes in its
// routines, callbacks and handlers is deleted or released by the time its
// onKill has run and the module is unloaded.
#include "checks.h"
#include "harness/gauge_session.h"
#include "harness/window_objects.h"

namespace {

// Builds the plural for a message: "brush" gives "brushes" and "bitmap" gives "bitmaps". Only the
// first word takes the ending, so any words after it stay as they are.
std::string plural(const std::string& kind, int count) {
    if (count == 1) return kind;
    // "device context" counts as one noun, so the search for a blank starts after its 14
    // characters; otherwise it would become "devices context".
    const size_t space = kind.find(' ', kind.compare(0, 14, "device context") == 0 ? 14 : 0);
    const std::string noun = space == std::string::npos ? kind : kind.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : kind.substr(space);
    return noun + (noun.back() == 'h' || noun.back() == 's' ? "es" : "s") + rest;
}

}  // namespace

void checkRuntimeWindowObjects(const CheckOptions& options, CheckReport& report) {
    constexpr int cycles = 10;
    resetWindowObjects();
    {
        // The inner block destroys the session before leftWindowObjects is read, because the
        // messages below count the unload as done.
        GaugeSession session(options, report);
        if (!session.ready()) return;
        for (SessionGauge& gauge : session.gauges()) {
            // Install runs once per gauge, outside the cycles; only the initialise to kill part
            // repeats, which comes to 100 passes and 100 queries per gauge.
            session.call(gauge, GaugeRoutineId::install, 0);
            for (int cycle = 0; cycle < cycles; ++cycle) {
                session.call(gauge, GaugeRoutineId::initialise);
                for (int pass = 0; pass < 10; ++pass) {
                    session.pass(gauge);
                    session.call(gauge, GaugeRoutineId::query);
                }
                // The handlers run before kill, while the gauge is still initialised.
                for (const MouseRegion* region : session.handlerRegions(gauge))
                    session.callMouseHandler(gauge, region, 0, 0);
                session.call(gauge, GaugeRoutineId::kill);
                session.collectHostErrors();
            }
        }
    }
    // The cause uses the plural form and no number, so it reads the same whether 1 or 30 objects
    // are left; the count goes in the text alone.
    for (const LeftObjects& left : leftWindowObjects())
        report.failFrom(left.routine + " leaves " + plural(left.kind, 2) + " behind",
                        left.routine + " made " + std::to_string(left.count) + " " + plural(left.kind, left.count) +
                            " that nothing deleted: still there after " + std::to_string(cycles) +
                            " initialise and kill cycles and the unload");
    // An empty report has the outcome pass, so this line is added only when neither the session
    // nor the loop above recorded a warning or failure.
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(cycles) + " initialise and kill cycles and the unload: " +
                    std::to_string(windowObjectsMade()) + " GDI and USER object(s) made, none left behind");
}

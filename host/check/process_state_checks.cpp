// The process a gauge runs in is the simulator's, shared with every other
// gauge: what a routine changes for the whole process it gives back (the
// unhandled-exception filter, the error mode, the current directory, the
// system timer resolution, the priorities, the locale, the environment, the
// window procedures of the host's windows, the registry), no routine returns holding a lock, and nothing is written into
// a text buffer after killElements. The session compares the process before
// the load with the process after moduleDeinit and after the unload, and
// puts back what it finds (harness/process_state.h); this check gives the
// module a life with every routine in it and owns what any check finds so.
#include <windows.h>

#include "checks.h"
#include "harness/gauge_session.h"

namespace {

constexpr int cycles = 3;

}  // namespace

void checkRuntimeProcessState(const CheckOptions& options, CheckReport& report) {
    int calls = 0;
    {
        GaugeSession session(options, report);
        if (!session.ready()) return;
        for (SessionGauge& gauge : session.gauges()) {
            session.call(gauge, GaugeRoutineId::install, 0);
            for (int cycle = 0; cycle < cycles; ++cycle) {
                session.call(gauge, GaugeRoutineId::initialise);
                for (int pass = 0; pass < 10; ++pass) {
                    session.pass(gauge);
                    session.call(gauge, GaugeRoutineId::query);
                    calls += 4;
                }
                for (const MouseRegion* region : session.handlerRegions(gauge)) {
                    session.callMouseHandler(gauge, region, 0, 0);
                    ++calls;
                }
                session.call(gauge, GaugeRoutineId::kill);
                session.collectHostErrors();
                calls += 2;
            }
        }
    }
    // What the module left pointing into itself meets the panel's messages.
    pumpMessagesAfterTheUnload();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(cycles) + " initialise and kill cycles (" + std::to_string(calls) +
                    " calls) and the unload: the exception filter, error mode, current directory, timer resolution, "
                    "priorities, locale, environment, window procedures and registry left as the module found them, "
                    "no lock held when a routine returned, nothing written after killElements");
}

// The objects with a lifetime the module makes: whatever a gauge makes in its
// routines, callbacks and handlers (GDI and USER objects; timers, threads,
// hooks, kernel handles and heaps) is gone by the time its onKill has run and
// the module is unloaded, and after the unload nothing calls into it.
#include <windows.h>

#include "checks.h"
#include "harness/gauge_session.h"
#include "harness/lifetime_objects.h"
#include "harness/window_objects.h"

namespace {

// "brushes", "file handles", "device contexts from GetDC": the noun before any " from ...".
std::string plural(const std::string& kind, int count) {
    if (count == 1) return kind;
    const size_t from = kind.find(" from ");
    const std::string noun = from == std::string::npos ? kind : kind.substr(0, from);
    const std::string rest = from == std::string::npos ? "" : kind.substr(from);
    const char last = noun.back();
    return noun + (last == 'h' || last == 's' || last == 'x' ? "es" : "s") + rest;
}

constexpr int cycles = 10;

// A load, ten cycles of initialise, passes, queries, clicks and kill, and the
// unload: false when the module could not be loaded.
bool liveTenCycles(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return false;
    for (SessionGauge& gauge : session.gauges()) {
        session.call(gauge, GaugeRoutineId::install, 0);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            session.call(gauge, GaugeRoutineId::initialise);
            for (int pass = 0; pass < 10; ++pass) {
                session.pass(gauge);
                session.call(gauge, GaugeRoutineId::query);
            }
            for (const MouseRegion* region : session.handlerRegions(gauge)) session.callMouseHandler(gauge, region, 0, 0);
            session.call(gauge, GaugeRoutineId::kill);
            session.collectHostErrors();
        }
    }
    return true;
}

// What is left, each group by the routine that made it and its kind; `ended`
// says what nothing did to them ("deleted", "closed").
void reportLeft(CheckReport& report, const std::vector<LeftObjects>& lefts, const char* ended) {
    for (const LeftObjects& left : lefts)
        report.failFrom(left.routine.words() + " leaves " + plural(left.kind, 2) + " behind",
                        left.routine.words() + " made " + std::to_string(left.count) + " " + plural(left.kind, left.count) +
                            " that nothing " + ended + ": still there after " + std::to_string(cycles) +
                            " initialise and kill cycles and the unload");
}

}  // namespace

void pumpMessagesAfterTheUnload() {
    RoutineScope scope("the panel's message loop");
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < pumpedAfterUnloadMs);
}

void checkRuntimeWindowObjects(const CheckOptions& options, CheckReport& report) {
    resetWindowObjects();
    if (!liveTenCycles(options, report)) return;
    reportLeft(report, leftWindowObjects(), "deleted");
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(cycles) + " initialise and kill cycles and the unload: " +
                    std::to_string(windowObjectsMade()) + " GDI and USER object(s) made, none left behind");
}

void checkRuntimeSystemObjects(const CheckOptions& options, CheckReport& report) {
    resetLifetimeObjects();
    // Timers, threads and hooks still set or running once moduleDeinit has run
    // the session names and ends before the unload.
    if (!liveTenCycles(options, report)) return;
    reportLeft(report, leftLifetimeObjects(), "closed");
    pumpMessagesAfterTheUnload();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(cycles) + " initialise and kill cycles and the unload: " +
                    std::to_string(lifetimeObjectsMade()) +
                    " timer(s), thread(s), hook(s), kernel handle(s) and heap(s) made, none left behind, and nothing "
                    "called into the module in " + std::to_string(pumpedAfterUnloadMs) +
                    " ms of the panel's messages after the unload");
}

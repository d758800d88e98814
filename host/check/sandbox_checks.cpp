// What the module tried outside its run: under panelhost-sandbox every file
// it may open is an input or output of the command, and it may open no
// connection; each attempt the sandbox refused is named with the routine
// that made it.
#include "checks.h"
#include "harness/gauge_session.h"
#include "harness/sandbox_watch.h"

void checkRuntimeSandbox(const CheckOptions& options, CheckReport& report) {
    takeSandboxRefusals();  // what earlier checks of this process saw is theirs
    {
        GaugeSession session(options, report);
        if (!session.ready()) return;
        for (SessionGauge& gauge : session.gauges()) {
            session.call(gauge, GaugeRoutineId::install, 0);
            session.call(gauge, GaugeRoutineId::initialise);
            for (int pass = 0; pass < 10; ++pass) {
                session.pass(gauge);
                session.call(gauge, GaugeRoutineId::query);
            }
            for (const MouseRegion* region : session.handlerRegions(gauge)) session.callMouseHandler(gauge, region, 0, 0);
            session.call(gauge, GaugeRoutineId::kill);
        }
    }
    const std::vector<SandboxRefusal> refusals = takeSandboxRefusals();
    for (const SandboxRefusal& refusal : refusals) report.fail(refusal.words());
    if (!refusals.empty()) return;
    if (runsConfined())
        report.pass("the load, each gauge's routines and handlers and the unload opened no file outside the run's and "
                    "no connection");
    else
        report.pass("the run is not confined (standard error said why), so nothing the module tried was refused");
}

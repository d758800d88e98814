// The host's calling convention, checked on every call through the stub:
// each routine, callback and handler pops its own arguments (__stdcall) and
// hands back EBX, ESI, EDI, EBP and a clear direction flag. Any check that
// calls the module sees a break of it; this one calls everything and owns
// the findings.
#include "checks.h"
#include "every_call.h"

void checkCallsConvention(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    int calls = 0;
    for (SessionGauge& gauge : session.gauges()) calls += callEveryRoutine(session, gauge);
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(calls) +
                    " calls of the routines, text callbacks and mouse handlers: each popped its own arguments and "
                    "handed back EBX, ESI, EDI, EBP and a clear direction flag");
}

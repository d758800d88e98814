/*
 * Takes one gauge from install to kill on hostile input and adds up the calls by arithmetic, so
 * each number added must match what the session makes at that step.
 */
#include "every_call.h"

#include "fed_values.h"

int callEveryRoutine(GaugeSession& session, SessionGauge& gauge) {
    int calls = 2;
    session.start(gauge, 0);
    for (const FedValue& value : hostileValues()) {
        session.setVariables(gauge, value.value);
        session.pass(gauge);
        session.call(gauge, GaugeRoutineId::query);
        // Four routines plus one callback for each text element: 3 text elements make 7 calls a
        // value.
        calls += 4 + static_cast<int>(gauge.textElements.size());
    }
    for (size_t element = 0; element < gauge.textElements.size(); ++element)
        for (double value : {0.0, 1.5, -16384.0, 16383.0, 1e300}) {
            session.callTextCallback(gauge, element, value, nullptr);
            ++calls;
        }
    for (const MouseRegion* region : session.handlerRegions(gauge)) {
        session.callMouseHandler(gauge, region, 0, 0);
        session.callMouseHandler(gauge, region, 0x000F0032, region->eventMask);
        calls += 2;
    }
    session.call(gauge, GaugeRoutineId::kill);
    session.collectHostErrors();
    return calls + 1;
}

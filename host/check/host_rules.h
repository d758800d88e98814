// The host's rules for the service calls of the seven routines, as docs/records.md
// states them, checked on every routine called through the watch: which
// routine calls which service with what, what must come before what, what is
// paired with what. The calls are judged against the records (the first
// element, the descriptor), what the checker gave (the parameter, the answer
// of queryElements) and what the host holds (the image record); an order the
// page does not fix is at most a warning.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "harness/gauge_session.h"

class HostRulesWatch {
public:
    HostRulesWatch(GaugeSession& session, CheckReport& report) : session_(session), report_(report) {}

    // Calls the routine and judges the calls it made; onQuery must also
    // return what queryElements answered, which changes on every call.
    uint32_t call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter = 0);
    void start(SessionGauge& gauge, uint32_t installParameter = 0);
    void pass(SessionGauge& gauge, uint32_t renderParameter = 0);

    int routinesCalled() const { return routinesCalled_; }

    // What the routines so far have told the host, per gauge.
    struct Known {
        uint32_t installedRegions = 0;  // the list installMouseRegions was given, 0 before
        int registrations = 0;          // registerMouseRegions calls not yet matched by an unregisterMouseRegions
        std::set<uint32_t> initialisedVariables;  // addresses given to initialiseVariable
    };

private:
    GaugeSession& session_;
    CheckReport& report_;
    std::map<GaugeDescriptor*, Known> known_;
    uint32_t nextQueryAnswer_ = 0;
    int routinesCalled_ = 0;
};

// The frame's order of service calls for each of the seven routines, checked
// on every call: a routine that calls the host's services other than the
// frame says is reported with both sequences in words.
#pragma once

#include <map>
#include <vector>

#include "harness/gauge_session.h"

class FrameOrderWatch {
public:
    FrameOrderWatch(GaugeSession& session, CheckReport& report) : session_(session), report_(report) {}

    // Calls the routine and compares the calls it made; onQuery must also
    // return what queryElements answered, which changes on every call.
    uint32_t call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter = 0);
    void start(SessionGauge& gauge, uint32_t installParameter = 0);
    void pass(SessionGauge& gauge, uint32_t renderParameter = 0);

    int routinesCalled() const { return routinesCalled_; }

private:
    struct Known {
        uint32_t mouseRegions = 0;
        bool mouseRegionsKnown = false;
        std::vector<uint32_t> variables;  // addresses, in onInitialise's order
        bool initialised = false;
    };
    GaugeSession& session_;
    CheckReport& report_;
    std::map<GaugeDescriptor*, Known> known_;
    uint32_t nextQueryAnswer_ = 0;
    int routinesCalled_ = 0;
};

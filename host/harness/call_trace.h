// The trace of every service call a gauge makes, each with the step that made
// it as fields, not text: run's report links a step to its calls by the line
// and folds runs of passes by the pass, and reads nothing back from words.
#pragma once

#include <cstdint>
#include <string>

#include "stand_in/service_trace.h"

// What the next calls are said to come from.
struct TraceContext {
    enum class Kind {
        load,      // loading a module (DllMain and moduleInit); `name` is its file
        start,     // installing and initialising the gauges
        pass,      // an update pass, `pass` from 1
        click,     // at `x`, `y` of the panel
        snapshot,  // the frame drawn for the snapshot `name`
        frame,     // a frame drawn
        reload,    // a module replaced by the file `name`
        end,       // killing the gauges and unloading
    };
    Kind kind = Kind::start;
    int line = 0;  // the scenario line of the step, 0 when it comes from no scenario
    int pass = 0;
    int x = 0, y = 0;
    std::string name;

    // In words, as the trace file and messages say it: "line 6, pass 3", "start", "end of run".
    std::string words() const;
};

// One call, or the fault that ended a gauge.
struct TraceEntry {
    TraceContext when;
    std::string gauge;  // the gauge that made it
    std::string call;   // describeCall's words, or what the fault was ("CRASHED in onUpdate: ...")
    bool fault = false;
};

// An event a gauge sent through sendEvent.
struct SentEvent {
    std::string gauge;   // the gauge that sent it
    TraceContext when;   // the step
    int pass = 0;        // the update passes a panel had run before or during the call
    uint32_t event = 0;
    uint32_t parameter = 0;
};

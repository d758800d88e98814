// A panel running in the stand-in host: its gauges loaded, each module with a
// host of its own (the service record written into a module's import table
// is its host's), driven in the simulator's order, with every service call
// kept in one trace.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/guarded_call.h"
#include "panel_layout.h"
#include "picture.h"
#include "sound_play_watch.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/stand_in_host.h"

struct TraceLine {
    std::string when;   // the step that made the call, e.g. "line 12, pass 5"
    std::string gauge;  // the gauge that made it
    std::string call;   // describeCall's words
};

// A text element as it stands after the latest pass.
struct TextState {
    std::string label;  // the last text it showed that was not empty, "" when none yet
    std::string text;   // what its buffer holds
    uint32_t colour;    // foreground, 0x00BBGGRR
    bool hidden;
};

struct GaugeState {
    std::string gauge;
    std::vector<TextState> texts;  // in tree order
};

// An event a gauge sent through sendEvent, and a sound it started or stopped.
struct SentEvent {
    std::string gauge;
    int pass;  // the update passes run before or during the call
    uint32_t event;
    uint32_t parameter;
};
struct SoundEvent {
    std::string gauge;
    int pass;
    SoundCall call;
};

struct ClickOutcome {
    std::string gauge;  // the gauge under the point, "" when none
    bool handled = false;
    uint32_t result = 0;  // the handler's result, when handled
};

// Thrown when a gauge crashed or hung in one of its routines. Every call into
// a module is guarded, so this is all that is left of it: the session calls
// that gauge no more, and the process should end with endProcess().
struct GaugeFailure {
    std::string gauge;
    std::string when;     // the step, as the trace says it ("line 12, pass 5")
    std::string message;  // "Fixture crashed in the text callback of ... (line 12, pass 5): access violation ..."
};

class PanelSession {
public:
    // Loads every module of the layout and finds its gauge. Throws
    // CommandError (exitBadModule) when a module cannot serve, GaugeFailure
    // when one crashes or hangs while loading.
    explicit PanelSession(const PanelLayout& layout, int routineTimeoutSeconds = defaultRoutineTimeoutSeconds);
    // Stops the panel if stop() has not.
    ~PanelSession();
    PanelSession(const PanelSession&) = delete;
    PanelSession& operator=(const PanelSession&) = delete;

    // Opens the panel window (a gauge may ask for the active window), then
    // installs and initialises every gauge.
    void start();

    void setVariable(uint32_t id, double value);
    const std::map<uint32_t, double>& variables() const { return variables_; }

    // Kills every started gauge and unloads every module.
    void stop();

    // One update pass of every gauge.
    void runPass();
    int passesRun() const { return passes_; }

    // A click at a point of the panel reaches the topmost gauge there.
    ClickOutcome click(int x, int y);

    // One frame: onRender and onDraw of every gauge, then the panel as the
    // host paints it.
    Picture drawFrame();

    int width() const { return width_; }
    int height() const { return height_; }

    // Gauge names with their modules and places, for reports.
    std::vector<std::string> describeGauges() const;

    // These two read the gauges' records, so they come before stop(). The
    // text elements as they stand; the fonts they ask for and what GDI draws
    // them with, e.g. "Brenlow: Small Fonts, weight 400, 12 px cell (drawn
    // with Liberation Sans)".
    std::vector<GaugeState> states() const;
    std::vector<std::string> describeFonts() const;

    // What the next trace lines are said to come from.
    void setTraceContext(std::string when) { traceContext_ = std::move(when); }
    const std::vector<TraceLine>& trace() const { return trace_; }
    const std::vector<SentEvent>& sentEvents() const { return sentEvents_; }
    const std::vector<SoundEvent>& soundEvents() const { return soundEvents_; }
    // Broken contracts and drawing problems, each prefixed with its gauge.
    std::vector<std::string> problems() const;
    // What the gauge that crashed or hung did (GaugeFailure's message), "" when none did.
    const std::string& failure() const { return failure_; }

private:
    struct RunningGauge;
    // Runs `call` on the gauge's module under the guard; GaugeFailure when it
    // faults. `routine` names it ("onUpdate").
    template <typename Call>
    void callGauge(RunningGauge& gauge, const char* routine, Call call);
    [[noreturn]] void failGauge(RunningGauge& gauge, const std::string& routine, const GuardedFault& fault);
    void collect(RunningGauge& gauge);
    // A module refused after loading: unloaded under the guard, whatever it does.
    void unloadRefused(RunningGauge& gauge);

    int routineTimeoutSeconds_;

    std::vector<std::unique_ptr<RunningGauge>> gauges_;
    std::map<uint32_t, double> variables_;
    HWND window_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    int passes_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string traceContext_;
    std::vector<TraceLine> trace_;
    std::vector<SentEvent> sentEvents_;
    std::vector<SoundEvent> soundEvents_;
    size_t soundCallsSeen_ = 0;
    std::vector<std::string> paintProblems_;
    std::string failure_;
};

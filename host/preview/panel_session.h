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

#include "common/exit_code.h"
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

    // Opens the panel window (a gauge may ask for the active window), or
    // takes the one given, then installs and initialises every gauge.
    void start(HWND window = nullptr);

    // For a session that outlives its gauges' faults (live): a gauge that
    // crashes or hangs is taken off the panel and its GaugeFailure kept for
    // takeNewFailures(), and the other gauges go on, instead of the throw.
    void goOnAfterFaults() { goOnAfterFaults_ = true; }
    std::vector<GaugeFailure> takeNewFailures();

    // The module files of the gauges, and the gauges' names, in panel order.
    std::vector<std::string> modulePaths() const;
    std::vector<std::string> gaugeNames() const;
    // Kills the gauge, unloads its module (one that faulted is left loaded,
    // untouched), loads the module file given (its own, or a copy of it) and
    // installs and initialises it, with every variable as it was. False with
    // the reason when the new file cannot serve or its gauge faults: the
    // gauge is then off the panel until a reload that works.
    bool reloadGauge(size_t index, const std::string& modulePath, std::string* error);
    // The variables the gauges on the panel read (their module variables and
    // their text elements' sources), by id.
    std::vector<uint32_t> variablesRead() const;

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
    // Forgets the trace so far, for a session that runs for hours.
    void discardTrace() { trace_.clear(); }
    const std::vector<SentEvent>& sentEvents() const { return sentEvents_; }
    const std::vector<SoundEvent>& soundEvents() const { return soundEvents_; }
    // Broken contracts and drawing problems, each prefixed with its gauge.
    std::vector<std::string> problems() const;
    // What the gauge that crashed or hung did (GaugeFailure's message), "" when none did.
    const std::string& failure() const { return failure_; }

private:
    struct RunningGauge;
    // Loads the module of gauge.entry and takes its gauge; false with how and
    // why it cannot serve (the module unloaded again), GaugeFailure when it
    // crashes or hangs while loading.
    bool loadGauge(RunningGauge& gauge, ExitCode* code, std::string* error);
    void measurePanel();
    void initialise(RunningGauge& gauge);
    // onKill and moduleDeinit, then unloaded; nothing for a gauge that faulted.
    void unloadGauge(RunningGauge& gauge);
    static bool onPanel(const RunningGauge& gauge);
    // Runs `each` on every gauge on the panel, under goOnAfterFaults' rule.
    template <typename Each>
    void forEachOnPanel(Each each);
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
    std::vector<std::unique_ptr<RunningGauge>> faultedGauges_;  // replaced by a reload, kept as they were
    HWND window_ = nullptr;
    bool ownsWindow_ = false;
    bool goOnAfterFaults_ = false;
    std::vector<GaugeFailure> newFailures_;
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

// A panel of gauges in the stand-in host: one gauge session (harness/
// gauge_session.h) per module, each with a host of its own, placed where the
// panel file puts them, driven in the simulator's order, painted as the host
// paints them, with the service calls of every gauge kept in one bounded
// trace (its first and last calls) and every sound they start or stop seen
// on its way to DirectSound.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/exit_code.h"
#include "harness/call_trace.h"
#include "harness/gauge_session.h"
#include "panel_layout.h"
#include "picture.h"
#include "sound_play_watch.h"

// A text element as it stands after the latest pass.
struct TextState {
    std::string name;   // "Brenlow 1"
    std::string label;  // the last text it showed that was not empty, "" when none yet
    std::string text;   // what its callback last wrote through the host's buffer, as it is painted
    uint32_t colour;    // foreground, 0x00BBGGRR
    bool hidden;
};

struct GaugeState {
    std::string gauge;
    std::vector<TextState> texts;  // in tree order
};

// A sound a gauge started or stopped (the events it sent are SentEvent, harness/call_trace.h).
struct SoundEvent {
    std::string gauge;
    int pass;
    SoundCall call;
};

struct ClickOutcome {
    std::string gauge;  // the gauge under the point, "" when none
    int gaugeX = 0;     // the point in that gauge, from its top-left corner
    int gaugeY = 0;
    bool handled = false;
    uint32_t result = 0;  // the handler's result, when handled
};

// A mouse region with a handler, and the point of the panel a click on it
// goes to: its centre.
struct HandlerRegion {
    std::string gauge;
    int record = 0;  // in the gauge's mouse region list, from 1
    int x = 0;       // on the panel
    int y = 0;
};

// Thrown when a gauge crashed or hung in one of its routines. Every call into
// a module is guarded, so this is all that is left of it: the panel calls
// that gauge no more, and the process should end with endProcess().
struct GaugeFailure {
    std::string gauge;
    size_t place = 0;     // the gauge's place on the panel, in the layout's order
    int load = 0;         // the load of a module it came from (Panel::moduleLoad)
    TraceContext when;    // the step
    std::string message;  // "Fixture crashed in the text callback of Fixture 1, during onUpdate (line 12, pass 5): ..."
};

// A gauge's name qualified by the module file it comes from, as a panel line
// names it: "BrenlowB!Brenlow" for gauge Brenlow of BrenlowB.gau. Where two
// gauges on one panel share a name, each goes by this one everywhere.
std::string qualifiedGaugeName(const std::string& modulePath, const std::string& gauge);

// What a panel does not hold its gauges to, and `panelhost check` does: the
// line preview and run end with.
extern const char panelLeavesUnchecked[];

// The one wording of a module the entry names that is not there, with the
// hint that applies (common/missing_input.h); "" when something is there.
// folderOption: the command's option that chooses the modules folder, if any.
std::string missingModuleWords(const PanelGaugeEntry& entry, const char* folderOption);

class Panel {
public:
    // Loads every module of the layout and finds its gauge. Throws
    // CommandError (exitBadModule) when a module cannot serve, GaugeFailure
    // when one crashes or hangs while loading.
    // `everyCall`: the trace holds each service call, and each element its
    // last text; without, only the events sent and the rules broken are
    // taken (diff's sweep, which compares what the host shows).
    explicit Panel(const PanelLayout& layout, bool everyCall = true);
    // Stops the panel if stop() has not.
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Opens the panel window (a gauge may ask for the active window), or
    // takes the one given, then installs and initialises every gauge.
    void start(HWND window = nullptr);

    // For a panel that outlives its gauges' faults (live): a gauge that
    // crashes or hangs is taken off the panel and its GaugeFailure kept for
    // takeNewFailures(), and the other gauges go on, instead of the throw.
    void goOnAfterFaults() { goOnAfterFaults_ = true; }
    std::vector<GaugeFailure> takeNewFailures();

    // The gauges' names, in panel order: each its own, or qualified
    // (qualifiedGaugeName) where two on the panel share it.
    std::vector<std::string> gaugeNames() const;
    // Kills the gauge, unloads its module (one that faulted is left loaded,
    // untouched), loads the module file given (its own, or a copy of it) and
    // installs and initialises it, with every variable as it was. False with
    // the reason when the new file cannot serve or its gauge faults: the
    // gauge is then off the panel until a reload that works.
    bool reloadGauge(size_t index, const std::string& modulePath, std::string* error);
    // Which load of a module on this panel gauge `index` is now (from 1, one
    // more for each module loaded): a failure with this load is its module's.
    int moduleLoad(size_t index) const;
    // The variables the gauges on the panel read (their module variables and
    // their text elements' sources), by id.
    std::vector<uint32_t> variablesRead() const;
    // "" when a gauge on the panel reads variable `id`; else a warning that
    // names the variables they do read, e.g. "no gauge on the panel reads
    // variable 2900 (they read 318)". A gauge names its module variables in
    // onInitialise, so this is the whole answer only once start() has run.
    std::string unreadVariableWarning(uint32_t id) const;

    void setVariable(uint32_t id, double value);
    const std::map<uint32_t, double>& variables() const { return variables_; }

    // Kills every started gauge and unloads every module.
    void stop();

    // One update pass of every gauge.
    void runPass();
    int passesRun() const { return passes_; }

    // A click at a point of the panel reaches the topmost gauge there.
    ClickOutcome click(int x, int y);
    // Every mouse region with a handler of the gauges on the panel (once
    // started), in panel order and list order.
    std::vector<HandlerRegion> handlerRegions() const;

    // One frame: onRender and onDraw of every gauge, then the panel as the
    // host paints it.
    Picture drawFrame();

    int width() const { return width_; }
    int height() const { return height_; }

    // Gauge names with their modules and places, for reports.
    std::vector<std::string> describeGauges() const;

    // These two read the gauges' records, so they come before stop(). The
    // text elements as they stand; the fonts they ask for and what GDI draws
    // them with, one line for the elements that share one, e.g. "Brenlow 1
    // to 4: Small Fonts, weight 400, 12 px cell (drawn with Liberation Sans)".
    std::vector<GaugeState> states() const;
    // What every text element on the panel shows, in panel and tree order,
    // into *shows: states() without the names, for a sweep's every input.
    void shows(std::vector<ElementShow>* shows) const;
    std::vector<std::string> describeFonts() const;

    // What the next trace entries are said to come from.
    void setContext(const TraceContext& when);
    const TraceContext& context() const { return context_; }
    // The trace kept: its first and last entries (harness/call_trace.h).
    const BoundedTrace& trace() const { return trace_; }
    BoundedTrace& trace() { return trace_; }
    // Forgets the trace so far, for a panel that runs for hours.
    void discardTrace() { trace_.clear(); }
    // Forgets the events and sounds taken so far, for a panel whose caller has read them.
    void discardEvents() {
        sentEvents_.clear();
        soundEvents_.clear();
    }
    const std::vector<SentEvent>& sentEvents() const { return sentEvents_; }
    const std::vector<SoundEvent>& soundEvents() const { return soundEvents_; }
    // Broken contracts and drawing problems, each prefixed with its gauge.
    std::vector<std::string> problems() const;
    // What the gauge that crashed or hung did (GaugeFailure's message), "" when none did.
    const std::string& failure() const { return failure_; }

private:
    struct PanelGauge;
    // Loads the module of gauge.entry and takes its gauge; false with how and
    // why it cannot serve, GaugeFailure when it crashes or hangs while loading.
    bool loadGauge(PanelGauge& gauge, ExitCode* code, std::string* error);
    void measurePanel();
    // Each gauge's name on the panel: its own, or where another gauge on the
    // panel has the same, qualified by its module as its panel line names it.
    void nameGauges();
    void initialise(PanelGauge& gauge);
    // onKill and moduleDeinit, then unloaded; nothing for a gauge that faulted.
    void unloadGauge(PanelGauge& gauge);
    static bool faulted(const PanelGauge& gauge);
    static bool onPanel(const PanelGauge& gauge);
    // Runs `each` on every gauge on the panel, under goOnAfterFaults' rule.
    template <typename Each>
    void forEachOnPanel(Each each);
    // After a call: its trace, events and sounds taken in; GaugeFailure when it faulted.
    void afterCall(PanelGauge& gauge, const CallOutcome& outcome);
    void call(PanelGauge& gauge, GaugeRoutineId routine, uint32_t parameter = 0);
    [[noreturn]] void failGauge(PanelGauge& gauge, const CallOutcome& outcome);
    void collect(PanelGauge& gauge);
    // A broken contract kept, or counted beyond mostProblemsPerGauge.
    static void addError(PanelGauge& gauge, const std::string& error);
    // A gauge whose events or sounds went past what a run keeps in all, named once.
    void pastRunBound(PanelGauge& gauge, const char* what);
    // The events a gauge sent in the step that ends, named when they were more than a run keeps.
    void endEventCount(PanelGauge& gauge);
    // Before a call into a gauge: the sound calls seen so far are another
    // panel's (diff runs two), since this one took its own after its last call.
    void skipOtherPanelsSounds();

    std::vector<std::unique_ptr<PanelGauge>> gauges_;
    std::map<uint32_t, double> variables_;
    std::vector<std::unique_ptr<PanelGauge>> faultedGauges_;  // replaced by a reload, kept as they were
    HWND window_ = nullptr;
    bool ownsWindow_ = false;
    bool goOnAfterFaults_ = false;
    bool everyCall_ = true;
    std::vector<GaugeFailure> newFailures_;
    bool started_ = false;
    bool stopped_ = false;
    int passes_ = 0;
    int loads_ = 0;
    int width_ = 0;
    int height_ = 0;
    TraceContext context_;
    BoundedTrace trace_;
    std::vector<SentEvent> sentEvents_;
    std::vector<SoundEvent> soundEvents_;
    size_t soundCallsSeen_ = 0;
    std::vector<std::string> paintProblems_;
    std::string failure_;
};

// The gauge session: the core every command drives gauges through. One module
// loaded into a stand-in host of its own the way the simulator loads it (the
// service record written into its ImportTable is its host's), its records
// taken from the record walk, every call into it made under the guard and
// named as every tool names it, its service calls kept as a trace with the
// step that made them, and the variables it reads set through its host.
//
// What differs between the commands is added as parts, chosen in the options:
//   - instruments (check, and bench apart from its timed passes): every
//     routine, text callback and mouse handler called through the stub that
//     checks the host's calling convention (module_call.h), what a call broke
//     reported as a finding, a text callback that calls a service caught, the
//     imports counted and the GDI and USER objects watched;
//   - the stand-in DirectSound (check and bench) or the watching one that
//     preview, run and live hand over (their own substitutes);
//   - painting and the panel around several sessions (preview/panel_session.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "call_trace.h"
#include "check_report.h"
#include "common/exit_code.h"
#include "common/shown_colour.h"
#include "guard.h"
#include "host_records_watch.h"
#include "import_counters.h"
#include "module_call.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/module_image.h"
#include "stand_in/record_walk.h"
#include "stand_in/stand_in_host.h"

enum class GaugeRoutineId { query, install, initialise, update, render, draw, kill };
constexpr int gaugeRoutineCount = 7;

struct SessionOptions {
    std::string modulePath;
    LoadPlacement placement = LoadPlacement::preferredBase;
    // Instruments: calls through the convention-checking stub, imports
    // counted, GDI and USER objects watched (check; the bench's set-up).
    bool instruments = false;
    bool realSound = false;  // with instruments: the machine's DirectSound, not the stand-in
    // With instruments: the host calls the callbacks and handlers through the
    // stub too, and the GDI and USER objects are watched. The bench times
    // them as a host calls them, so not there.
    bool watchCallbacks = true;
    // Imports handed to the module in place of Windows' own (preview's watched DirectSound).
    std::vector<ImportCounters::Substitute> substitutes;
    // Keep every service call as a trace entry (preview, run, live).
    bool keepTrace = false;
    // The damage found in the module's file that keeps it from being loaded
    // (stand_in/module_judgement.h): all of it, but where the checks name it.
    DamageRefused judgement = DamageRefused::any;
};

struct SessionGauge {
    const WalkedGauge* walked = nullptr;  // in the session's records
    GaugeDescriptor* descriptor = nullptr;
    std::string name;  // "Tavrin", as every message names it
    std::vector<TextElement*> textElements;        // in tree order
    std::vector<std::string> textNames;            // beside them: "Tavrin 1"
    std::string routineLabels[gaugeRoutineCount];  // "onUpdate of gauge Tavrin"
    std::vector<std::string> callbackLabels;       // "the text callback of Tavrin 1"
    const MouseRegion* mouseRegions = nullptr;     // as onInstall handed them to the host
    bool faulted = false;                          // crashed or hung: never called again
};

// The routine's address as the gauge's descriptor gives it.
const void* routineAddress(const SessionGauge& gauge, GaugeRoutineId routine);
const char* gaugeRoutineName(GaugeRoutineId routine);  // "onQuery" ...

// What a text element shows after a pass: its text, colour and hidden bit.
struct ElementShow {
    std::string text;
    uint32_t colour = 0;
    bool hidden = false;
    // The same display: a hidden element shows no text, whatever its buffer
    // holds; the colour as it is drawn (its top byte is no part of it).
    bool sameShownText(const ElementShow& other) const {
        if (hidden || other.hidden) return (hidden || text.empty()) && (other.hidden || other.text.empty());
        return text == other.text;
    }
    bool operator==(const ElementShow& other) const {
        return sameShownText(other) && sameShownColour(colour, other.colour) && hidden == other.hidden;
    }
};
std::string describeShow(const ElementShow& show);  // "\"12\" green", "hidden"

// Why a module could not serve: the exit code for it and the words.
struct LoadFailure {
    ExitCode code = exitOk;
    std::string words;
};

// What a guarded call came to.
struct CallOutcome {
    bool returned = true;  // false: it crashed or hung, and the gauge is faulted
    uint32_t word = 0;     // what a routine that returns a word returned
    GuardedFault fault;
    // Where it faulted, in words: the label, or "the text callback of Tavrin 1, during onUpdate".
    std::string where;
};

class GaugeSession : private ModuleCaller {
public:
    // Loads the module; findings of what is wrong with it go into `report`.
    GaugeSession(const SessionOptions& options, CheckReport& report);
    ~GaugeSession() override;
    GaugeSession(const GaugeSession&) = delete;
    GaugeSession& operator=(const GaugeSession&) = delete;

    // Loaded, with at least one gauge whose records can be followed; when not,
    // the report says why and loadFailure() gives the exit code and the words.
    bool ready() const { return ready_; }
    const LoadFailure& loadFailure() const { return loadFailure_; }
    // A fault while loading (DllMain or moduleInit crashed or hung): the module stays loaded, untouched.
    bool faultedWhileLoading() const { return faultedWhileLoading_; }
    const GuardedFault& loadFault() const { return loadFault_; }

    StandInHost& host() { return *host_; }
    const StandInHost& host() const { return *host_; }
    const LoadedGaugeModule& module() const { return module_; }
    const ModuleImage& image() const { return image_; }
    const ModuleRecords& records() const { return records_; }
    std::vector<SessionGauge>& gauges() { return gauges_; }
    const std::vector<SessionGauge>& gauges() const { return gauges_; }
    SessionGauge* gauge(const std::string& name);
    ImportCounters& imports() { return imports_; }

    // One routine, called the host's way, under the guard.
    CallOutcome call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter = 0);
    // The simulator's steps: install then initialise; one pass of update, render and draw.
    void start(SessionGauge& gauge, uint32_t installParameter = 0);
    void pass(SessionGauge& gauge);
    // A click at a point of the gauge, through the host, under the guard; false
    // in *handled when no handler took it, else the handler's result in the outcome's word.
    CallOutcome click(SessionGauge& gauge, int32_t x, int32_t y, bool* handled, uint32_t mouseFlags = clickMouseFlags);
    // Runs `body` (which reads the module's records or resources) under the guard, named `label` ("its
    // records, while the host painted them").
    template <typename Body>
    CallOutcome guarded(SessionGauge& gauge, const std::string& label, Body&& body);

    // A text callback called by the checker itself, outside updateElements; `given` names the value.
    double callTextCallback(SessionGauge& gauge, size_t element, double value, const char* given);
    // The regions of the gauge's list (once onInstall has run) that carry a
    // handler in the module's code, and a call of one with two arbitrary words.
    std::vector<const MouseRegion*> handlerRegions(const SessionGauge& gauge) const;
    uint32_t callMouseHandler(SessionGauge& gauge, const MouseRegion* region, uint32_t first, uint32_t second);

    // The ids of the variables a gauge reads: its text sources and the module
    // variables that its onInitialise asked the host for (known once it has run).
    std::vector<uint32_t> variableIds(const SessionGauge& gauge) const;
    const std::vector<HostVariable*>& moduleVariables() const { return moduleVariables_; }
    void setVariable(uint32_t id, double value) { host_->setVariable(id, value); }
    void setVariables(const SessionGauge& gauge, double value);

    std::vector<ElementShow> show(const SessionGauge& gauge) const;
    // With keepTrace: the last text an element showed that was not empty, "" when none yet.
    std::string lastText(const TextElement* element) const;

    // The trace (with keepTrace) and what the calls are said to come from.
    void setContext(const TraceContext& context) { context_ = context; }
    const TraceContext& context() const { return context_; }
    std::vector<TraceEntry>& trace() { return trace_; }
    // The events the gauge sent, with the passes run before each.
    struct SentEvent {
        uint32_t event, parameter;
        TraceContext when;
    };
    const std::vector<SentEvent>& sentEvents() const { return sentEvents_; }
    // Those sent since the last take, and forgets them.
    std::vector<SentEvent> takeSentEvents();

    // What the host saw broken since the last look, into the report (and, with
    // keepTrace, into problems() with the step it came in); its records emptied.
    void collectHostErrors();
    const std::vector<std::string>& problems() const { return problems_; }
    std::vector<std::string> takeProblems();

    // moduleDeinit and unload, under the guard; also done by the destructor.
    // A session whose module faulted leaves it loaded, untouched.
    void unload();

private:
    void load(const SessionOptions& options);
    void takeGauges();
    void noteVariables();
    void noteCalls();
    // Under the guard, with this session's host active; the gauge is faulted when it crashes or hangs.
    // `label` names the call for the guard's reports; `where`, for the gauge's failure ("onUpdate").
    CallOutcome callGuarded(SessionGauge* gauge, const std::string& label, const std::string& where,
                            void (*body)(void*), void* context);
    template <typename Body>
    CallOutcome guardedBody(SessionGauge* gauge, const std::string& label, const std::string& where, Body&& body);

    void judgeHandedBack(const std::string& label, const std::string& named, const ModuleCallResult& result);
    bool refusedAsNoCode(const std::string& label, const void* routine);
    void afterDeinit();
    double callText(TextElement* element, const std::string& name, double argument) override;
    uint32_t callHandler(const MouseRegion* region, int record, uint32_t point, uint32_t flags) override;

    CheckReport& report_;
    std::string moduleFile_;  // its file's name, what the trace calls it until its gauges are known
    bool instruments_;
    bool watchCallbacks_;
    bool keepTrace_;
    std::unique_ptr<StandInHost> host_;
    LoadedGaugeModule module_;
    ModuleImage image_;
    ModuleRecords records_;
    ImportCounters imports_;
    HostRecordsWatch hostRecords_;
    std::vector<SessionGauge> gauges_;
    std::vector<HostVariable*> moduleVariables_;
    LoadFailure loadFailure_;
    bool ready_ = false;
    bool faultedWhileLoading_ = false;
    GuardedFault loadFault_;
    TraceContext context_;
    std::vector<TraceEntry> trace_;
    std::vector<SentEvent> sentEvents_;
    std::vector<std::string> problems_;
    std::map<const TextElement*, std::string> lastTexts_;  // the last text each showed that was not empty
    SessionGauge* calling_ = nullptr;  // the gauge whose routine is running
};

template <typename Body>
CallOutcome GaugeSession::guarded(SessionGauge& gauge, const std::string& label, Body&& body) {
    return guardedBody(&gauge, label, label, body);
}

template <typename Body>
CallOutcome GaugeSession::guardedBody(SessionGauge* gauge, const std::string& label, const std::string& where,
                                      Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    return callGuarded(gauge, label, where, [](void* callable) { (*static_cast<Callable*>(callable))(); }, &body);
}

// The active window a gauge may hand to DirectSound: one per process, made on first use.
HWND checkPanelWindow();

// The cause every check names for a gauge whose elements lie in read-only memory.
std::string readOnlyElementCause(const std::string& gauge);

// "NaN", "-0", "1.7976931348623157e+308": a value as the findings show it.
std::string describeValue(double value);

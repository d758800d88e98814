// The gauge session: the core every command drives gauges through. One module
// loaded into a stand-in host of its own the way the simulator loads it (the
// service record written into its ImportTable is its host's), its records
// taken from the record walk, every call into it made under the guard and
// named as every tool names it, its service calls kept as a trace with the
// step that made them, and the variables it reads set through its host.
//
// What differs between the commands is added as parts (SessionPart), chosen
// in the options and called at the session's fixed points (around the load,
// each call, what the host recorded, the unload), never asked about by it:
//   - the instruments (check, and bench apart from its timed passes): every
//     routine called through the stub that checks the host's calling
//     convention (module_call.h), what a call broke reported as a finding, the
//     floating-point state compared around the load and unload, the imports
//     counted and the host's records watched;
//   - the watched callbacks (check): the host calls the text callbacks and
//     mouse handlers through the stub too, a text callback that calls a
//     service is caught, and the GDI and USER objects, timers, threads and
//     hooks are watched;
//   - the stand-in DirectSound (check and bench), or the imports a command
//     hands over in Windows' place (preview's watching DirectSound);
//   - the trace (preview, run, live, diff): every service call with its step.
// Painting and the panel around several sessions are preview/panel.h's.
#pragma once

#include <functional>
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
#include "routine_call.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/module_image.h"
#include "stand_in/record_names.h"
#include "stand_in/record_walk.h"
#include "stand_in/stand_in_host.h"

enum class GaugeRoutineId { query, install, initialise, update, render, draw, kill };
constexpr int gaugeRoutineCount = 7;

// The parts a command adds to its sessions, and where the module comes from.
struct SessionOptions {
    std::string modulePath;
    LoadPlacement placement = LoadPlacement::preferredBase;
    // The instruments (check; the bench's set-up).
    bool instruments = false;
    bool realSound = false;  // with instruments: the machine's DirectSound, not the stand-in
    // With instruments, the watched callbacks. The bench times them as a
    // host calls them, so not there.
    bool watchCallbacks = true;
    // Imports handed to the module in place of Windows' own (preview's watched DirectSound).
    std::vector<ImportCounters::Substitute> substitutes;
    // The trace of every service call (preview, run, live, diff).
    bool keepTrace = false;
    // With keepTrace: each service call in words and each element's last
    // text, beside the events sent and the rules broken. A sweep (diff)
    // compares what the host shows and the events, so it takes only those.
    bool traceEveryCall = true;
    // The damage found in the module's file that keeps it from being loaded
    // (stand_in/module_judgement.h): all of it, but where the checks name it.
    DamageRefused judgement = DamageRefused::any;
};

struct SessionGauge {
    const WalkedGauge* walked = nullptr;  // in the session's records
    GaugeDescriptor* descriptor = nullptr;
    std::string name;  // "Tavrin", as every message names it
    std::vector<TextElement*> textElements;        // in tree order
    std::vector<int> textNumbers;                  // beside them: their numbers, 1 in "Tavrin 1"
    std::vector<std::string> textNames;            // and their names, "Tavrin 1"
    std::string routineLabels[gaugeRoutineCount];  // "onUpdate of gauge Tavrin"
    std::vector<std::string> callbackLabels;       // "the text callback of Tavrin 1"
    const MouseRegion* mouseRegions = nullptr;     // as onInstall handed them to the host
    bool faulted = false;                          // crashed or hung: never called again

    // Its routines as the guard holds them (the name borrowed from here).
    RoutineCall routineCall(GaugeRoutineId routine) const {
        return RoutineCall::ofGauge(RoutineKind::gaugeRoutine, name.c_str(), static_cast<int>(routine));
    }
    RoutineCall textCallbackCall(size_t element) const {
        return RoutineCall::ofGauge(RoutineKind::textCallback, name.c_str(), textNumbers[element]);
    }
    // `record`: the region's place in its list, from 1.
    RoutineCall mouseHandlerCall(int record) const {
        return RoutineCall::ofGauge(RoutineKind::mouseHandler, name.c_str(), record);
    }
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
    // Where it faulted, in words: "onUpdate", "its DllMain or moduleInit, while
    // loading", or "the text callback of Tavrin 1, during onUpdate".
    std::string where;
};

// A call's words as a gauge's failure says where it faulted: a routine of the
// gauge by its own name ("onUpdate"), a click as "a mouse handler", anything
// else as the guard names it.
std::string failedWhere(const RoutineCall& call);

class GaugeSession;

// A part of a session, called at its fixed points; each does nothing unless
// it is about that part. The session asks no part what it is.
class SessionPart {
public:
    virtual ~SessionPart() = default;
    // Before the load: the imports handed to the module in Windows' place.
    virtual void substitute(std::vector<ImportCounters::Substitute>& /*substitutes*/) {}
    // The words of the load and the unload, for a part that names them its own way.
    virtual void nameLoading(RoutineKind* /*load*/, RoutineKind* /*unload*/) {}
    virtual void beforeLoad(GaugeSession&) {}
    // Windows would not load it: better words than Windows', when the part has them.
    virtual void explainRefusal(const std::string& /*path*/, LoadRefusal, unsigned long /*loaderError*/,
                                std::string* /*error*/) {}
    virtual void afterLoad(GaugeSession&, const RoutineCall& /*loading*/) {}
    // Whether the module's imports are counted when nothing is substituted.
    virtual bool countsImports() const { return false; }
    // Imports that could not be counted or substituted: true when the part
    // takes it as a warning, rather than a module that cannot serve.
    virtual bool tolerateImports(GaugeSession&, const std::string& /*error*/) { return false; }
    // A record that cannot be read: true when the part's owner names it
    // itself (the checks do), so the gauges can still be taken.
    virtual bool namesRecordProblems() const { return false; }
    // False (with the session's load failure set) to refuse a gauge before the host meets it.
    virtual bool acceptGauge(GaugeSession&, const WalkedGauge&) { return true; }
    virtual void gaugesTaken(GaugeSession&) {}
    virtual void loaded(GaugeSession&) {}  // the load is done, the gauges taken or not
    // A routine of a gauge: false when it is refused, named, before the call.
    virtual bool mayCall(GaugeSession&, const SessionGauge&, GaugeRoutineId, const void* /*address*/) { return true; }
    // Calls it the part's way; false leaves it to the host's plain call.
    virtual bool callRoutine(GaugeSession&, const SessionGauge&, GaugeRoutineId, const void* /*address*/,
                             uint32_t /*parameter*/, uint32_t* /*word*/) {
        return false;
    }
    // What the guard is told of a routine's call (its step, for a part that knows it).
    virtual void nameCall(GaugeSession&, RoutineCall&) {}
    // A guarded call crashed or hung; `gauge` is null for the load and unload.
    virtual void faulted(GaugeSession&, const SessionGauge* /*gauge*/, const CallOutcome&) {}
    // After each call: what the host recorded, for a part that takes it as it comes.
    virtual void hostRecorded(GaugeSession&) {}
    virtual void beforeUnload(GaugeSession&) {}
    virtual void afterDeinit(GaugeSession&) {}  // between moduleDeinit and the unload
    virtual void afterUnload(GaugeSession&, const std::string& /*label*/) {}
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
    // Loading, unloading or a gauge faulted: nothing of the module is called again.
    bool faulted() const;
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
    // Runs `body` (which reads the module's records or resources) under the guard, named `activity` ("its
    // records, while the host painted them"), which must outlive the call.
    template <typename Body>
    CallOutcome guarded(SessionGauge& gauge, const char* activity, Body&& body);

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
    void setContext(const TraceContext& context) {
        context_ = context;
        contextWords_ = context.words();
    }
    const TraceContext& context() const { return context_; }
    std::vector<TraceEntry>& trace() { return trace_; }
    // The events the gauges sent (with the trace).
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
    class Instruments;
    class WatchedCallbacks;
    class ImportSubstitutes;
    class Trace;

    void addParts(const SessionOptions& options);
    void load(const SessionOptions& options);
    void takeGauges();
    void noteVariables();
    void noteCalls();
    // Under the guard as `call`, with this session's host active; the gauge is faulted when it crashes or hangs.
    CallOutcome callGuarded(SessionGauge* gauge, const RoutineCall& call, void (*body)(void*), void* context);
    template <typename Body>
    CallOutcome guardedBody(SessionGauge* gauge, const RoutineCall& call, Body&& body);

    // What one call handed back that the convention asks for, and what it did
    // to the host's records. `label` names the routine, `named` the call (with
    // its values); the names come from `names` only when something is found,
    // since this runs after every callback of every pass.
    void judgeHandedBack(const std::string& label, const std::string& named, const ModuleCallResult& result);
    void judgeHandedBack(const std::function<std::pair<std::string, std::string>()>& names,
                         const ModuleCallResult& result);
    // A callback or handler that is not code of the module is named (by
    // `label`, made only then), not called.
    bool refusedAsNoCode(const void* routine, const std::function<std::string()>& label);
    // A text callback or mouse handler called by the host or by a check: the
    // rules for what it may call and hand back, judged after it.
    double callTextGuarded(const RoutineCall& call, const void* callback, double value, bool servicesForbidden);
    uint32_t callHandlerGuarded(const RoutineCall& call, const void* handler, uint32_t first, uint32_t second);
    void afterDeinit();
    double callText(TextElement* element, const std::string& name, double argument) override;
    uint32_t callHandler(const MouseRegion* region, int record, uint32_t point, uint32_t flags) override;

    CheckReport& report_;
    std::string moduleFile_;  // its file's name, what the trace calls it until its gauges are known
    std::vector<std::unique_ptr<SessionPart>> parts_;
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
    RoutineKind unloadKind_ = RoutineKind::moduleDeinit;
    TraceContext context_;
    std::string contextWords_ = TraceContext().words();  // what a routine's scope names its step with
    std::vector<TraceEntry> trace_;
    std::vector<SentEvent> sentEvents_;
    std::vector<std::string> problems_;
    std::map<const TextElement*, std::string> lastTexts_;  // the last text each showed that was not empty
    SessionGauge* calling_ = nullptr;  // the gauge whose routine is running
};

template <typename Body>
CallOutcome GaugeSession::guarded(SessionGauge& gauge, const char* activity, Body&& body) {
    return guardedBody(&gauge, RoutineCall::named(activity), body);
}

template <typename Body>
CallOutcome GaugeSession::guardedBody(SessionGauge* gauge, const RoutineCall& call, Body&& body) {
    using Callable = std::remove_reference_t<Body>;
    return callGuarded(gauge, call, [](void* callable) { (*static_cast<Callable*>(callable))(); }, &body);
}

// The active window a gauge may hand to DirectSound: one per process, made on first use.
HWND checkPanelWindow();
// What a process that ends with exitEnvironment says first on standard error,
// after "panelhost: ", before what the machine lacks.
extern const char environmentCannotServe[];

// The cause every check names for a gauge whose elements lie in read-only memory.
std::string readOnlyElementCause(const std::string& gauge);

// describeValue, a value as every message shows it, is in stand_in/record_names.h.

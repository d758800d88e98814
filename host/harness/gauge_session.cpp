/*
 * Carries one gauge module through its life: the file is judged from its bytes, loaded, its
 * imports substituted, its records walked into gauges, its routines called, and the module
 * unloaded. GaugeSession owns that sequence; what a command wants on top of it hangs on
 * SessionPart objects, whose hooks run at fixed points in the order addParts added them. Gauge
 * routines, the load, the unload and clicks go through callGuarded, which turns a fault into an
 * outcome and marks the gauge so it is not entered again. Parts share the session's report, host,
 * image and trace, and noteCalls lets them take what the host recorded after each guarded call.
 */
#include "gauge_session.h"

#include <cstdio>
#include <cstring>

#include "common/file_paths.h"
#include "common/text_format.h"
#include "check_child_protocol.h"
#include "fpu_state.h"
#include "held_locks.h"
#include "lifetime_objects.h"
#include "load_failure.h"
#include "module_call.h"
#include "process_state.h"
#include "sandbox_watch.h"
#include "stand_in/loaded_module.h"
#include "stand_in/panel_window.h"
#include "stand_in/record_names.h"
#include "stand_in_sound.h"
#include "window_objects.h"

namespace {

// The records hold 32-bit addresses. Going through uintptr_t widens the number to pointer size
// before the cast, so the conversion itself loses nothing and adds no sign bits.
template <typename Target>
Target* at(uint32_t address) {
    return reinterpret_cast<Target*>(static_cast<uintptr_t>(address));
}

// A mouse handler may send events and refresh variables, nothing else: the
// first call since `from` that breaks the rule, or null.
const ServiceCall* forbiddenHandlerCall(const std::vector<ServiceCall>& calls, size_t from) {
    // `from` is the number of calls recorded before the handler ran, so earlier calls are not
    // charged to it: with 5 before and 7 after, entries 5 and 6 are looked at. The result points
    // into `calls` and is good only until that vector changes.
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].service != HostService::sendEvent && calls[i].service != HostService::refreshVariable)
            return &calls[i];
    return nullptr;
}

}  // namespace

// The words for a failed call, built before the call is made so they are at hand after a fault. A
// click names no single handler, because the host picks the region from the coordinates while the
// call is already running.
std::string failedWhere(const RoutineCall& call) {
    switch (call.kind) {
        case RoutineKind::gaugeRoutine: return gaugeRoutineName(call.routine);
        case RoutineKind::anyMouseHandler: return "a mouse handler";
        default: return describeRoutine(routineOnly(call));
    }
}

// The cast selects the overload that takes an int. Passing the enum on unchanged would choose this
// function again and recurse without end.
const char* gaugeRoutineName(GaugeRoutineId routine) { return ::gaugeRoutineName(static_cast<int>(routine)); }

// Taken from the walked record, not from the live descriptor, so it is the address the records
// walk read and the one mayCall judges.
const void* routineAddress(const SessionGauge& gauge, GaugeRoutineId routine) {
    return at<const void>(gauge.walked->routines[static_cast<int>(routine)]);
}

// Made at the first call and shared by the process from then on. A failed creation is kept too:
// later calls return the same null and do not try again.
HWND checkPanelWindow() {
    static HWND window = createActivePanelWindow();
    return window;
}

const char environmentCannotServe[] = "this machine cannot serve the command: ";

// The checks hand a gauge the host's window; without one every check of that
// would fail for what the machine lacks, so none is run and the machine is named.
[[noreturn]] void endAsTheEnvironment(const std::string& words) {
    // Both streams are flushed by hand because ExitProcess leaves without returning through main.
    // Destructors of live sessions do not run either, which is acceptable here since the call
    // comes while a session is still being built.
    reportEnvironment(words.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "panelhost: %s%s\n", environmentCannotServe, words.c_str());
    std::fflush(stderr);
    ExitProcess(exitEnvironment);
}

std::string readOnlyElementCause(const std::string& gauge) {
    return "an element of gauge " + gauge + " lies in read-only memory, where the host writes";
}

std::string describeShow(const ElementShow& show) { return describeShown(show.text, show.colour, show.hidden); }

// The instruments: every routine called through the convention-checking
// stub and judged, the floating-point state compared around the load and the
// unload, the imports counted, the host's own records watched, and the damage
// a check names itself let through to it.
class GaugeSession::Instruments : public SessionPart {
public:
    // Runs from addParts, before the module file is judged or loaded, so a machine without the
    // window ends the process before any module code has run.
    Instruments() {
        if (!checkPanelWindow()) endAsTheEnvironment(panelWindowUnavailableWords());
    }

    // Replaces the kinds load() set as defaults. They choose the words for the load and the unload
    // in faults and findings, so both must be set before the load begins.
    void nameLoading(RoutineKind* load, RoutineKind* unload) override {
        *load = RoutineKind::loadChecked;
        *unload = RoutineKind::unloadChecked;
    }
    // The same field serves the load and later the unload: beforeUnload overwrites it, so each
    // comparison covers just its own stretch.
    void beforeLoad(GaugeSession&) override { before_ = readFpuState(); }
    void explainRefusal(const std::string& path, LoadRefusal refusal, unsigned long code, std::string* error) override {
        // Other refusals keep the error words the loader already gave; these two are replaced by a
        // fuller explanation.
        if (refusal == LoadRefusal::windowsRefused || refusal == LoadRefusal::entryRefused)
            *error = whyTheLoaderRefused(path, refusal, code);
    }
    void afterLoad(GaugeSession& session, const RoutineCall& loading) override {
        // If the control word was 0x027F before the load and is 0x007F now, the change is reported
        // and 0x027F is put back, so the checks that follow start from the host's mode and do not
        // blame a routine for what the load did.
        const std::string changed = describeFpuChange(before_, readFpuState());
        if (changed.empty()) return;
        session.report_.failFrom("loading the module changes the floating-point state",
                                 describeRoutine(loading) + ": " + changed);
        restoreFpuState(before_);
    }
    bool countsImports() const override { return true; }
    // Answering true lets load() go on without the import watch. If no part tolerates the failure,
    // the session ends there as a bad module.
    bool tolerateImports(GaugeSession& session, const std::string& error) override {
        session.report_.warn("imports not counted: " + error);
        return true;
    }
    // With this answer takeGauges goes on past damaged records; otherwise the first problem found
    // would end the session.
    bool namesRecordProblems() const override { return true; }
    // Named before the host trips over them: records the host writes into, lying in read-only memory.
    bool acceptGauge(GaugeSession& session, const WalkedGauge& walked) override {
        for (const WalkedElement& element : walked.elements) {
            // The whole record must be writable, so the size follows the kind: the text or bitmap
            // record in full, and the common head alone for other kinds. The first element that
            // fails ends the walk and refuses the module.
            const uint32_t size = element.isText() ? sizeof(TextElement) : element.isBitmap() ? sizeof(BitmapElement)
                                                                                             : sizeof(ElementCommon);
            if (session.image_.writable(element.address, size)) continue;
            const std::string cause = readOnlyElementCause(walked.name);
            session.report_.failFrom(cause, element.name + " is read-only, and the host writes into it in installElements; "
                                                           "the gauge was not started");
            session.loadFailure_ = {exitBadModule, cause};
            return false;
        }
        return true;
    }
    // Started after the gauges are taken and the imports attached. judgeHandedBack later asks this
    // watch what changed, after each judged call.
    void loaded(GaugeSession& session) override {
        session.hostRecords_.start(session.host_.get(), session.module_.importTable, session.image_);
    }
    // Asked before the guarded call, so a bad pointer becomes a finding and not a crash. The gauge
    // is not marked as faulted, and its other routines are still called.
    bool mayCall(GaugeSession& session, const SessionGauge& gauge, GaugeRoutineId routine, const void* address) override {
        if (session.image_.executable(address)) return true;
        const std::string& label = gauge.routineLabels[static_cast<int>(routine)];
        session.report_.failFrom(label + " is not code of the module",
                                 label + " is not code of the module (" + session.image_.where(address) + "), so it was not called");
        return false;
    }
    bool callRoutine(GaugeSession& session, const SessionGauge& gauge, GaugeRoutineId routine, const void* address,
                     uint32_t parameter, uint32_t* word) override {
        // Install and render take one word and query returns one; the rest take and return
        // nothing. These facts must match the routines' real signatures, or the convention check
        // would report sound routines as broken.
        const bool takesParameter = routine == GaugeRoutineId::install || routine == GaugeRoutineId::render;
        const ReturnKind returns = routine == GaugeRoutineId::query ? ReturnKind::word : ReturnKind::nothing;
        const std::string& label = gauge.routineLabels[static_cast<int>(routine)];
        const ModuleCallResult result = callModule(address, &parameter, takesParameter ? 1 : 0, returns);
        // The label is passed twice because a gauge routine has no separate wording with its
        // value, as a text callback has.
        session.judgeHandedBack(label, label, result);
        *word = result.word;
        // True tells call() that the routine has been run, so it skips the plain call through the
        // descriptor. Returning false here would run the routine twice.
        return true;
    }
    // A moduleDeinit pointer that leads outside the module's code is cleared in the linkage, so
    // the unload does not jump to it. The floating-point state is read last, right before the
    // unload.
    void beforeUnload(GaugeSession& session) override {
        ModuleLinkage* linkage = session.module_.linkage;
        if (linkage->moduleDeinit && !session.image_.executable(reinterpret_cast<const void*>(linkage->moduleDeinit))) {
            session.report_.fail("moduleDeinit is not code of the module; the module was unloaded without it");
            linkage->moduleDeinit = nullptr;
        }
        before_ = readFpuState();
    }
    void afterUnload(GaugeSession& session, const std::string& label) override {
        const std::string changed = describeFpuChange(before_, readFpuState());
        if (changed.empty()) return;
        session.report_.failFrom("unloading the module changes the floating-point state", label + ": " + changed);
        restoreFpuState(before_);
    }

private:
    FpuState before_{};
};

// The watched callbacks: the host calls the text callbacks and mouse
// handlers through the session (callText, callHandler), and what the module
// makes that would call it by itself is watched, and ended after moduleDeinit.
class GaugeSession::WatchedCallbacks : public SessionPart {
public:
    // These join the one list that load() hands to attach. SandboxWatch comes later and leaves out
    // functions found here, so their watches take precedence over its own.
    void substitute(std::vector<ImportCounters::Substitute>& substitutes) override {
        for (const ImportCounters::Substitute& watched : windowObjectSubstitutes()) substitutes.push_back(watched);
        for (const ImportCounters::Substitute& watched : lifetimeObjectSubstitutes()) substitutes.push_back(watched);
        for (const ImportCounters::Substitute& watched : processStateSubstitutes()) substitutes.push_back(watched);
        for (const ImportCounters::Substitute& watched : heldLockSubstitutes()) substitutes.push_back(watched);
    }
    // The process as the module found it, so what its life leaves changed is named and put back.
    void beforeLoad(GaugeSession&) override {
        // The notes are emptied before the state is read, so whatever was noted before this load
        // is not charged to the module. before_ then stays the reference for the comparisons up to
        // the unload.
        resetProcessStateWatch();
        resetHeldLocks();
        before_ = readProcessState();
    }
    // What DllMain and moduleInit change is seen before the imports are watched: named as the load's.
    void afterLoad(GaugeSession&, const RoutineCall& loading) override {
        // The label and the list of changes are kept for reportLeftState, which falls back on them
        // when no watched import shows who made a change.
        loading_ = describeRoutine(loading);
        changedByLoad_.clear();
        for (const StateChange& change : compareProcessState(before_, readProcessState(), nullptr))
            changedByLoad_.push_back(change.what);
    }
    // A write into a text buffer after killElements faults, named, rather than landing in live memory.
    void gaugesTaken(GaugeSession& session) override {
        // From here the host's text callbacks and clicks arrive at callText and callHandler.
        // unload() sets the caller back to null before the module goes.
        session.host_->setCaller(&session);
        session.host_->retireTextBuffersAtKill(true);
    }
    // Around each routine of a gauge: what it changed that its imports did not show.
    void nameCall(GaugeSession&, RoutineCall& call) override {
        // Opens a pair that the next hostRecorded closes with afterRoutine. hostRecorded also runs
        // after clicks and from collectHostErrors, where nameCall was not called, and the flag
        // keeps it from closing a pair that was not opened.
        routine_ = RoutineKey(routineOnly(call));
        routinePending_ = true;
        beforeRoutine();
    }
    void hostRecorded(GaugeSession& session) override {
        if (routinePending_) {
            routinePending_ = false;
            afterRoutine(routine_);
        }
        // Outside the pending test on purpose of reach: a lock left held by a mouse handler during
        // a click is found here as well as one left by a gauge routine.
        for (const HeldLock& lock : takeNewlyHeldLocks(&session.image_)) {
            const std::string routine = lock.by.words();
            session.report_.failFrom(routine + " returns holding a lock",
                                     routine + " returned holding " + lock.words +
                                         ": a host thread that takes it next would wait forever; a routine leaves "
                                         "every lock it takes before it returns",
                                     Rule::processState);
        }
    }
    // Once moduleDeinit has run, nothing of the module may be left to call its
    // code: what is still set or running is ended here, before the unload, and named.
    void afterDeinit(GaugeSession& session) override {
        // The image is passed while the module is still mapped; the comparison after the unload
        // gets null in its place.
        reportLeftState(session, "after onKill and moduleDeinit", &session.image_);
        for (const LeftObjects& left : endWhatWouldCallTheModule()) {
            const bool thread = left.kind == "thread";
            const bool one = left.count == 1;
            const std::string routine = left.routine.words();
            // The first text carries no count, so differing counts come under one cause. The
            // second is pieced together: three timers read "set 3 timers (the first ...) all still
            // set", one thread reads "started a thread (...) still running".
            session.report_.failFrom(
                routine + " leaves " + (thread ? "a thread running" : "a " + left.kind + " set") + " after onKill",
                routine + (thread ? " started " : " set ") +
                    (one ? "a " + left.kind + " (" : std::to_string(left.count) + " " + left.kind + "s (the first ") +
                    left.detail + ") " + (one ? "" : "all ") + (thread ? "still running" : "still set") +
                    " after onKill and moduleDeinit, where it would call into the module after its unload; "
                    "the checker ended " + (one ? "it" : "them"),
                Rule::lifetimes);
        }
    }
    // DllMain runs once more in the unload.
    void afterUnload(GaugeSession& session, const std::string& label) override {
        // Differences left by the routines were put back in afterDeinit, so what is found now
        // arose during the unload itself. It therefore takes the unload's label, replacing the one
        // from the load.
        loading_ = label;
        changedByLoad_.clear();
        for (const StateChange& change : compareProcessState(before_, readProcessState(), nullptr))
            changedByLoad_.push_back(change.what);
        reportLeftState(session, "after the unload", nullptr);
    }

private:
    // What differs from the process the module found, by what changed it, then put back.
    void reportLeftState(GaugeSession& session, const char* when, const ModuleImage* module) {
        // The comparison is with the state before the load, not with the last call, so a change a
        // routine made and later undid does not appear.
        const std::vector<StateChange> changes = compareProcessState(before_, readProcessState(), module);
        if (changes.empty()) return;
        for (const StateChange& change : changes) {
            bool byLoad = false;
            for (const std::string& what : changedByLoad_) byLoad = byLoad || what == change.what;
            // The order is from the surest to the vaguest: the routine seen making the change,
            // then the load if the same thing had already changed by its end, then no particular
            // routine.
            const std::string by = change.byKnown ? change.by.words() : byLoad ? loading_ : "a routine of the module";
            session.report_.failFrom(by + " changes " + change.what + " and leaves it so",
                                     by + " " + change.words + ", still so " + when + "; the checker " + change.undone,
                                     Rule::processState);
        }
        restoreProcessState(before_);
        // What was noted is put back: a later change is another routine's.
        resetProcessStateWatch();
    }

    ProcessState before_;
    // The routine between nameCall and the hostRecorded that follows it; meaningful while
    // routinePending_ is true.
    RoutineKey routine_;
    bool routinePending_ = false;
    std::string loading_;
    std::vector<std::string> changedByLoad_;
};

// Imports handed to the module in Windows' place: the stand-in DirectSound,
// or what a command brings (preview's watching DirectSound).
class GaugeSession::ImportSubstitutes : public SessionPart {
public:
    explicit ImportSubstitutes(std::vector<ImportCounters::Substitute> substitutes) : substitutes_(std::move(substitutes)) {}
    void substitute(std::vector<ImportCounters::Substitute>& substitutes) override {
        substitutes.insert(substitutes.end(), substitutes_.begin(), substitutes_.end());
    }

private:
    std::vector<ImportCounters::Substitute> substitutes_;
};

// The module's file and socket imports watched for what the sandbox refuses
// (sandbox_watch.h). The panel commands say each on standard error as it
// comes; the checker's runtime.sandbox takes them as findings.
class SandboxWatch : public SessionPart {
public:
    explicit SandboxWatch(bool says) : says_(says) {}
    // After every other part: an import another part substitutes already
    // (the checker's CreateFile) stays that part's, which notes refusals
    // through this watch itself.
    void substitute(std::vector<ImportCounters::Substitute>& substitutes) override {
        // The count is fixed before the loop adds anything, so the watch's own entries are
        // compared with other parts' entries and not with each other. Were it read afresh, two
        // watched entries for one function would cancel the second.
        const size_t others = substitutes.size();
        for (const ImportCounters::Substitute& watched : sandboxWatchSubstitutes()) {
            bool taken = false;
            // Compares the function names as text, since two equal names may lie at different
            // addresses.
            for (size_t i = 0; i < others; ++i)
                taken = taken || std::string(substitutes[i].function) == watched.function;
            if (!taken) substitutes.push_back(watched);
        }
    }
    void hostRecorded(GaugeSession&) override {
        // When silent, the refusals are left untaken, so the check that turns them into findings
        // can still collect them.
        if (!says_) return;
        for (const SandboxRefusal& refusal : takeSandboxRefusals())
            std::fprintf(stderr, "panelhost: %s; the sandbox refused it\n", refusal.words().c_str());
    }

private:
    // True for sessions without instruments, as addParts sets it.
    bool says_;
};

// The trace: what the host recorded taken as it comes (the calls, the events
// sent, the last texts, the broken contracts with their step), the host's
// records then emptied, so a session that runs for hours keeps only what it
// has taken; a fault as a trace entry; and each routine's scope naming its
// step, so a hang that cannot be undone is named with it.
class GaugeSession::Trace : public SessionPart {
public:
    explicit Trace(bool everyCall) : everyCall_(everyCall) {}
    // The call borrows this pointer, so contextWords_ must not be changed while a routine is
    // running.
    void nameCall(GaugeSession& session, RoutineCall& call) override { call.during = session.contextWords_.c_str(); }
    // Runs after noteCalls, so the fault entry stands behind the calls the routine made before it
    // failed. The load and the unload have no gauge, and the module's file name stands in for it.
    void faulted(GaugeSession& session, const SessionGauge* gauge, const CallOutcome& outcome) override {
        session.trace_.push_back(TraceEntry{session.context_, gauge ? gauge->name : session.moduleFile_,
                                            std::string(outcome.fault.hung ? "HUNG in " : "CRASHED in ") +
                                                outcome.where + ": " + outcome.fault.what,
                                            true});
    }
    void hostRecorded(GaugeSession& session) override {
        StandInHost& host = *session.host_;
        const std::string name = session.calling_ ? session.calling_->name
                                 : session.gauges_.empty() ? session.moduleFile_
                                                           : session.gauges_.front().name;
        for (const ServiceCall& call : host.calls()) {
            if (everyCall_) session.trace_.push_back(TraceEntry{session.context_, name, describeCall(call), false});
            // An event needs both its arguments; a record with fewer is skipped here because the
            // next line reads the first two.
            if (call.service == HostService::sendEvent && call.arguments.size() >= 2)
                session.sentEvents_.push_back(SentEvent{name, session.context_, 0, call.arguments[0], call.arguments[1]});
        }
        // A run that gave no text leaves the earlier one in place, so lastText() returns the last
        // text that was not empty.
        if (everyCall_)
            for (const CallbackRun& run : host.callbackRuns())
                if (!run.text.empty()) session.lastTexts_[run.element] = run.text;
        for (const ContractError& error : host.contractErrors())
            session.problems_.push_back(session.context_.words() + ": " + error.words);
        // Last, because the loops above copy from these records. Code that needs a result from
        // them must read it before the guarded call ends, as click() does.
        host.clearRecords();
    }

private:
    bool everyCall_;
};

// The host is created first because the load hands its services to the module, and the parts come
// before the load because their hooks run inside it. Failure does not throw: it is left in
// loadFailure_, and ready_ stays false.
GaugeSession::GaugeSession(const SessionOptions& options, CheckReport& report)
    : report_(report), host_(std::make_unique<StandInHost>()) {
    addParts(options);
    load(options);
}

GaugeSession::~GaugeSession() { unload(); }

// The one place the options are read for the parts they choose.
void GaugeSession::addParts(const SessionOptions& options) {
    // The order here is the order in which hooks run. SandboxWatch must stay last, since its
    // substitute() looks at what the others have put in the list. It speaks on standard error just
    // when there are no instruments to report its findings.
    if (!options.substitutes.empty()) parts_.push_back(std::make_unique<ImportSubstitutes>(options.substitutes));
    if (options.instruments) {
        parts_.push_back(std::make_unique<Instruments>());
        if (!options.realSound)
            parts_.push_back(std::make_unique<ImportSubstitutes>(std::vector<ImportCounters::Substitute>{
                {"DirectSoundCreate", reinterpret_cast<void*>(&standInDirectSoundCreate)}}));
        if (options.watchCallbacks) parts_.push_back(std::make_unique<WatchedCallbacks>());
    }
    if (options.keepTrace) parts_.push_back(std::make_unique<Trace>(options.traceEveryCall));
    parts_.push_back(std::make_unique<SandboxWatch>(!options.instruments));
}

// Covers the unload as well, because unload() sets faultedWhileLoading_ when it fails. One faulted
// gauge counts for the whole module, which then stays loaded.
bool GaugeSession::faulted() const {
    if (faultedWhileLoading_) return true;
    for (const SessionGauge& gauge : gauges_)
        if (gauge.faulted) return true;
    return false;
}

// Each early return leaves its reason in loadFailure_. The order matters: parts name the load and
// note the state before it, compare right after it, and only then are the records walked and the
// imports replaced.
void GaugeSession::load(const SessionOptions& options) {
    moduleFile_ = fileNameOf(options.modulePath);
    // Judged from its bytes first, so damage is refused in words before
    // Windows' loader, the host or the painter meets it; and outside the
    // guard, which would blame a fault in the judging on the module's code.
    const std::string refused = judgeModuleFile(options.modulePath).refusal(options.judgement);
    if (!refused.empty()) {
        loadFailure_ = {exitBadModule, refused};
        report_.failFrom("the module cannot be loaded: " + refused, "cannot load the module: " + refused);
        return;
    }
    std::string error;
    LoadRefusal refusal = LoadRefusal::none;
    bool loaded = false;
    RoutineKind loadKind = RoutineKind::load, unloadKind = RoutineKind::moduleDeinit;
    for (auto& part : parts_) part->nameLoading(&loadKind, &unloadKind);
    for (auto& part : parts_) part->beforeLoad(*this);
    // DllMain and moduleInit run inside the load.
    const RoutineCall loading = RoutineCall::of(loadKind);
    // No gauge exists yet, so a fault is kept in faultedWhileLoading_ instead of on a gauge.
    // image_ is not set either, so the guard is given no image.
    const CallOutcome outcome = guardedBody(nullptr, loading, [&] {
        loaded = loadGaugeModule(options.modulePath, host_->services(), options.placement, &module_, &error, &refusal);
    });
    // A fault is a broken contract, not an unreadable module, and gets a different exit code.
    // faulted() is now true, so the destructor will not try to unload what is half loaded.
    if (!outcome.returned) {
        faultedWhileLoading_ = true;
        loadFault_ = outcome.fault;
        loadFailure_ = {exitContractBroken, outcome.where + ": " + outcome.fault.what};
        return;
    }
    if (!loaded) {
        // Copied out before the next line resets module_, which holds it. After the reset unload()
        // finds no module and returns at once.
        const unsigned long loaderError = module_.loaderError;
        module_ = LoadedGaugeModule{};
        for (auto& part : parts_) part->explainRefusal(options.modulePath, refusal, loaderError, &error);
        loadFailure_ = {exitBadModule, error};
        report_.failFrom("the module cannot be loaded: " + error, "cannot load the module: " + error);
        return;
    }
    for (auto& part : parts_) part->afterLoad(*this, loading);
    image_ = imageOfLoadedModule(module_.module);
    // Each SessionGauge keeps a pointer into this result, so records_ must not be replaced while
    // gauges_ has entries.
    records_ = walkRecords(image_, ModuleImage::word(module_.linkage));
    std::vector<ImportCounters::Substitute> substitutes;
    bool countImports = false;
    for (auto& part : parts_) {
        // Each part is asked in turn and sees what earlier ones added. The imports are then
        // attached in one go, either because something is to be replaced or because a part wants
        // them counted.
        part->substitute(substitutes);
        countImports = countImports || part->countsImports();
    }
    if ((countImports || !substitutes.empty()) && !imports_.attach(image_, substitutes, &error)) {
        bool tolerated = false;
        // Stops at the first part that tolerates the failure, so it is warned of once.
        for (auto& part : parts_) tolerated = tolerated || part->tolerateImports(*this, error);
        if (!tolerated) {
            loadFailure_ = {exitBadModule, error};
            return;
        }
    }
    unloadKind_ = unloadKind;
    takeGauges();
    // Runs even when takeGauges refused the module, since that method reports through loadFailure_
    // and returns nothing. A part's loaded() must not assume that there are gauges.
    for (auto& part : parts_) part->loaded(*this);
}

// Turns walked records into callable gauges. It may return with some gauges already stored, so
// ready_, set at the very end, is what tells whether the whole module was accepted, not the size
// of gauges_.
void GaugeSession::takeGauges() {
    // A damaged record stops the tools that show the panel; the checker names
    // each in its records checks, and refuses only what the host would read past.
    bool named = false;
    for (auto& part : parts_) named = named || part->namesRecordProblems();
    if (!named && !records_.problems.empty()) {
        loadFailure_ = {exitBadModule, "its records cannot be read: " + records_.firstProblem()};
        return;
    }
    for (const WalkedGauge& walked : records_.gauges) {
        // Checked before the parts and before the lists are used. Even a session that names record
        // problems stops here, because the host would follow such a list out of the module.
        if (!walked.listsEnd) {
            const std::string cause = unendedListsCause(walked.name);
            report_.failFrom(cause, cause + " inside the module, so the host would read on past it; the gauge was not started");
            loadFailure_ = {exitBadModule, cause};
            return;
        }
        for (auto& part : parts_)
            if (!part->acceptGauge(*this, walked)) return;
        SessionGauge gauge;
        gauge.walked = &walked;
        gauge.descriptor = at<GaugeDescriptor>(walked.address);
        gauge.name = walked.name;
        // Made once for the gauge, so mayCall and callRoutine can refer to the labels without
        // building strings at each call.
        for (int r = 0; r < gaugeRoutineCount; ++r) gauge.routineLabels[r] = routineLabel(gauge.name, r);
        // Four lists are filled side by side: index i means the same element in each of them.
        // callText depends on it when it finds an element by address and passes the index to
        // textCallbackCall.
        for (const WalkedElement* text : walked.textElements()) {
            gauge.textElements.push_back(at<TextElement>(text->address));
            gauge.textNumbers.push_back(text->number);
            gauge.textNames.push_back(text->name);
            gauge.callbackLabels.push_back(textCallbackLabel(gauge.name, text->number));
        }
        gauges_.push_back(std::move(gauge));
    }
    if (gauges_.empty()) {
        report_.failFrom("the module's Linkage lists no gauge", "the module's Linkage lists no gauge");
        loadFailure_ = {exitBadModule, "its Linkage lists no gauges"};
        return;
    }
    for (auto& part : parts_) part->gaugesTaken(*this);
    ready_ = true;
}

// A gauge whose name could not be read is not found by name, and of two with the same name the
// first is returned. The pointer leads into gauges_ and ends with the unload, which clears it.
SessionGauge* GaugeSession::gauge(const std::string& name) {
    for (SessionGauge& gauge : gauges_)
        if (gauge.walked->nameReadable && gauge.name == name) return &gauge;
    return nullptr;
}

// Runs `body` under the guard. The outcome says whether it returned and, if not, where and why;
// the caller fills in the word the routine gave back.
CallOutcome GaugeSession::callGuarded(SessionGauge* gauge, const RoutineCall& call, void (*body)(void*),
                                      void* context) {
    CallOutcome outcome;
    const std::string where = failedWhere(call);
    // A faulted gauge may have left its data half changed, so the call is refused with a prepared
    // outcome. No hooks run in that case and nothing new is recorded.
    if (gauge && gauge->faulted) {
        outcome.returned = false;
        outcome.where = where;
        outcome.fault.what = "it faulted before and is not called again";
        return outcome;
    }
    host_->activate();
    // callText and callHandler read calling_ to learn whose routine the host is serving. The outer
    // value is put back afterwards, so a nested call does not lose it.
    SessionGauge* outerGauge = calling_;
    calling_ = gauge;
    outcome.returned = guardedCall(body, context, call, image_.size() ? &image_ : nullptr, &outcome.fault);
    calling_ = outerGauge;
    outcome.where = where;
    // The host runs text callbacks inside a gauge routine, so the fault may lie in the callback.
    // Both are then named: the callback first, and the routine it ran during.
    if (!outcome.returned && !host_->callbackRunning().empty())
        outcome.where = textCallbackOf(host_->callbackRunning()) + ", during " + where;
    // Also done after a fault, so the calls made up to it are taken before the parts hear of the
    // fault.
    noteCalls();
    if (!outcome.returned) {
        if (gauge) gauge->faulted = true;
        for (auto& part : parts_) part->faulted(*this, gauge, outcome);
    }
    return outcome;
}

// Runs one gauge routine: the parts may forbid it, then name it, then one of them may make the
// call itself. A forbidden call returns a default outcome and leaves the variables and mouse
// regions as they were.
CallOutcome GaugeSession::call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    const void* address = routineAddress(gauge, routine);
    for (auto& part : parts_)
        if (!part->mayCall(*this, gauge, routine, address)) return CallOutcome{};
    uint32_t word = 0;
    // A local copy the parts may add to, as Trace does with the step. It must outlive the guarded
    // call, which works with it.
    RoutineCall scope = gauge.routineCall(routine);
    for (auto& part : parts_) part->nameCall(*this, scope);
    CallOutcome outcome = guardedBody(&gauge, scope, [&] {
        // The first part that answers true has made the call. If none does, the routine is called
        // straight through the module's descriptor.
        for (auto& part : parts_)
            if (part->callRoutine(*this, gauge, routine, address, parameter, &word)) return;
        GaugeDescriptor* d = gauge.descriptor;
        switch (routine) {
            case GaugeRoutineId::query: word = d->onQuery(); break;
            case GaugeRoutineId::install: d->onInstall(parameter); break;
            case GaugeRoutineId::initialise: d->onInitialise(); break;
            case GaugeRoutineId::update: d->onUpdate(); break;
            case GaugeRoutineId::render: d->onRender(parameter); break;
            case GaugeRoutineId::draw: d->onDraw(); break;
            case GaugeRoutineId::kill: d->onKill(); break;
        }
    });
    outcome.word = word;
    if (routine == GaugeRoutineId::initialise) noteVariables();
    // The host is asked without naming a gauge, so the answer is taken right after this gauge's
    // install, before another gauge installs its own.
    if (routine == GaugeRoutineId::install) gauge.mouseRegions = host_->installedMouseRegions();
    return outcome;
}

// Install comes before initialise, and the outcomes are not returned. If install faults, the gauge
// is marked and callGuarded refuses the second call, so no test is needed between them.
void GaugeSession::start(SessionGauge& gauge, uint32_t installParameter) {
    call(gauge, GaugeRoutineId::install, installParameter);
    call(gauge, GaugeRoutineId::initialise);
}

// One round in the order update, render, draw. A fault in one step makes the remaining steps
// harmless, because callGuarded turns them away.
void GaugeSession::pass(SessionGauge& gauge) {
    call(gauge, GaugeRoutineId::update);
    call(gauge, GaugeRoutineId::render, 0);
    call(gauge, GaugeRoutineId::draw);
}

// The host finds the region under the point and comes back through callHandler. If the handler
// faults, the assignment is not reached: `handled` stays false and the word is 0.
CallOutcome GaugeSession::click(SessionGauge& gauge, int32_t x, int32_t y, bool* handled, uint32_t mouseFlags) {
    *handled = false;
    uint32_t result = 0;
    CallOutcome outcome = guardedBody(&gauge, RoutineCall::ofGauge(RoutineKind::anyMouseHandler, gauge.name.c_str()), [&] {
        *handled = host_->click(x, y, mouseFlags);
        // Read inside the guarded body, because the Trace part empties the host's records as soon
        // as the body has ended. The last run is the one this click caused.
        if (*handled && !host_->handlerRuns().empty()) result = host_->handlerRuns().back().result;
    });
    outcome.word = result;
    return outcome;
}

void GaugeSession::judgeHandedBack(const std::string& label, const std::string& named, const ModuleCallResult& result) {
    judgeHandedBack([&] { return std::make_pair(label, named); }, result);
}

// The names come as a function and are built only when something is wrong, which keeps the many
// sound calls cheap. The first name is the cause without values, the second tells the particular
// call.
void GaugeSession::judgeHandedBack(const std::function<std::pair<std::string, std::string>()>& names,
                                   const ModuleCallResult& result) {
    // Taken before the early return, so a change is charged to the routine that has just run and
    // not left for the next one.
    const std::vector<std::string> changes = hostRecords_.takeChanges();
    if (result.convention.broken.empty() && result.fpu.broken.empty() && changes.empty()) return;
    const auto [label, named] = names();
    if (!result.convention.broken.empty())
        report_.failFrom(label + " " + result.convention.rules, named + ": " + result.convention.broken, Rule::convention);
    if (!result.fpu.broken.empty())
        report_.failFrom(label + " " + result.fpu.rules, named + ": " + result.fpu.broken, Rule::fpuState);
    for (const std::string& change : changes)
        report_.failFrom(label + " writes into the host's records",
                         named + " changed " + change + "; the host's records are the host's, which a gauge only reads "
                                 "(put back as the host had them)",
                         Rule::serviceCalls);
}

// True means the address was refused and reported, and the caller must not call it. The label is
// built just for that case.
bool GaugeSession::refusedAsNoCode(const void* routine, const std::function<std::string()>& label) {
    if (image_.executable(routine)) return false;
    const std::string name = label();
    report_.failFrom(name + " is not code of the module",
                     name + " points to " + image_.where(routine) + ", which is not code of the module, so it was not called");
    return true;
}

// Called by the host for an element while it updates the gauge. A callback that is not module code
// is reported and answered with 0, so the update can go on.
double GaugeSession::callText(TextElement* element, const std::string& name, double value) {
    const void* callback = reinterpret_cast<const void*>(element->callback);
    if (refusedAsNoCode(callback, [&] { return textCallbackOf(name); })) return 0;
    // The gauge running knows the element's number; without one, the host's name for it.
    std::string label;
    RoutineCall call;
    bool numbered = false;
    // The element is looked up by address in the running gauge; found at index 2, it is named by
    // textCallbackCall(2). The loop stops at the first match.
    if (calling_)
        for (size_t i = 0; i < calling_->textElements.size() && !numbered; ++i)
            if (calling_->textElements[i] == element) {
                call = calling_->textCallbackCall(i);
                numbered = true;
            }
    if (!numbered) {
        // The text lives in a variable outside this block because the call is given a bare pointer
        // to it, which must hold until callTextGuarded returns.
        label = textCallbackOf(name);
        call = RoutineCall::named(label.c_str());
    }
    call.given = RoutineGiven::value;
    call.value = value;
    return callTextGuarded(call, callback, value, true);
}

// `byHost`: run inside updateElements, where a text callback calls no host
// service, and named without its value; else called by a check, which names it.
double GaugeSession::callTextGuarded(const RoutineCall& call, const void* callback, double value, bool byHost) {
    RoutineScope scope(call, &image_);
    const size_t callsBefore = host_->calls().size();
    const ModuleCallResult result = callWithDouble(callback, value);
    // The count before the call is also the index of the first call the callback made: with 4
    // before and 5 after, calls()[4] is named. One report is enough, however many calls followed.
    if (byHost && host_->calls().size() > callsBefore) {
        const std::string routine = describeRoutine(routineOnly(call));
        report_.failFrom(routine + " calls host services",
                         routine + " called " + describeCall(host_->calls()[callsBefore]) +
                             "; a text callback calls no host service, as the host runs it inside updateElements",
                         Rule::serviceCalls);
    }
    judgeHandedBack(
        [&] {
            const std::string routine = describeRoutine(routineOnly(call));
            return std::make_pair(routine, byHost ? routine : describeRoutine(call));
        },
        result);
    return result.floating;
}

// The one rule for what a mouse handler may call is judged here, for the
// host's clicks and the checks' calls alike.
uint32_t GaugeSession::callHandlerGuarded(const RoutineCall& call, const void* handler, uint32_t first, uint32_t second) {
    RoutineScope scope(call, &image_);
    const uint32_t arguments[] = {first, second};
    // Marks where this handler's own calls begin, since the list may already hold calls from
    // earlier in the same guarded body.
    const size_t callsBefore = host_->calls().size();
    const ModuleCallResult result = callModule(handler, arguments, 2, ReturnKind::word);
    if (const ServiceCall* forbidden = forbiddenHandlerCall(host_->calls(), callsBefore))
        report_.failFrom(anyMouseHandlerLabel(call.gauge) + " calls " + serviceName(forbidden->service),
                         describeRoutine(call) + " called " + describeCall(*forbidden) +
                             "; a mouse handler may send events and refresh variables, nothing else",
                         Rule::handlerServices);
    judgeHandedBack([&] { return std::make_pair(describeRoutine(routineOnly(call)), describeRoutine(call)); }, result);
    return result.word;
}

// The host's way in for a click. The address is tested first and a bad one gives 0; the point and
// the flags are then passed as the handler's two words.
uint32_t GaugeSession::callHandler(const MouseRegion* region, int record, uint32_t point, uint32_t flags) {
    const RoutineCall call = RoutineCall::ofGauge(RoutineKind::mouseHandler, calling_ ? calling_->name.c_str() : "the gauge", record);
    if (refusedAsNoCode(reinterpret_cast<const void*>(region->handler), [&] { return describeRoutine(call); })) return 0;
    return callHandlerGuarded(call, reinterpret_cast<const void*>(region->handler), point, flags);
}

// For checks that call a callback directly. It does not pass through callGuarded, so it neither
// tests whether the gauge has faulted nor lets the parts take the host's records. `element` must
// be below the size of textElements.
double GaugeSession::callTextCallback(SessionGauge& gauge, size_t element, double value, const char* given) {
    RoutineCall call = gauge.textCallbackCall(element);
    call.given = given ? RoutineGiven::namedValue : RoutineGiven::value;
    call.valueName = given ? given : "";
    call.value = value;
    host_->activate();
    const void* callback = reinterpret_cast<const void*>(gauge.textElements[element]->callback);
    if (refusedAsNoCode(callback, [&] { return gauge.callbackLabels[element]; })) return 0;
    return callTextGuarded(call, callback, value, false);
}

// Walks the region list afresh at each call and returns pointers into the module's own array. A
// gauge with no regions, or not yet installed, gives an empty list. Addresses that are not code
// are left out, so callMouseHandler can call what it is handed without testing it.
std::vector<const MouseRegion*> GaugeSession::handlerRegions(const SessionGauge& gauge) const {
    std::vector<const MouseRegion*> regions;
    if (!gauge.mouseRegions) return regions;
    for (const WalkedRegion& region : walkMouseRegions(image_, ModuleImage::word(gauge.mouseRegions), gauge.name).records)
        if (region.kind == mouseRegionOpen && region.handler && image_.executable(region.handler))
            regions.push_back(at<const MouseRegion>(region.address));
    return regions;
}

uint32_t GaugeSession::callMouseHandler(SessionGauge& gauge, const MouseRegion* region, uint32_t first, uint32_t second) {
    // The record number counts from 1: the region at index 2 is record 3. The subtraction requires
    // that `region` lies in this gauge's own array, as those from handlerRegions do.
    RoutineCall call = gauge.mouseHandlerCall(static_cast<int>(region - gauge.mouseRegions) + 1);
    call.given = RoutineGiven::twoWords;
    call.words[0] = first;
    call.words[1] = second;
    host_->activate();
    return callHandlerGuarded(call, reinterpret_cast<const void*>(region->handler), first, second);
}

// The module variables are whatever its onInitialise handed initialiseVariable.
void GaugeSession::noteVariables() {
    // Runs after each gauge's initialise and adds to one list for the whole session. A variable
    // seen before is skipped, and so is one that does not lie wholly inside the module's image.
    for (HostVariable* variable : host_->moduleVariables()) {
        bool known = false;
        for (HostVariable* seen : moduleVariables_) known = known || seen == variable;
        if (!known && image_.contains(variable, sizeof *variable)) moduleVariables_.push_back(variable);
    }
}

// The ids a gauge may read, in the order first met, with zero and repeats left out: element
// sources 5, 0 and 5 plus a module variable with id 7 give 5 and 7. The module's variables are
// included whichever gauge registered them.
std::vector<uint32_t> GaugeSession::variableIds(const SessionGauge& gauge) const {
    std::vector<uint32_t> ids;
    auto add = [&ids](uint32_t id) {
        if (!id) return;
        for (uint32_t seen : ids)
            if (seen == id) return;
        ids.push_back(id);
    };
    for (const WalkedElement* element : gauge.walked->textElements())
        for (uint32_t id : element->sourceIds) add(id);
    for (const HostVariable* variable : moduleVariables_) add(variable->id);
    return ids;
}

void GaugeSession::setVariables(const SessionGauge& gauge, double value) {
    for (uint32_t id : variableIds(gauge)) host_->setVariable(id, value);
}

// One entry for each text element, in the order of textElements. The text comes from the host,
// while the colour and the hidden bit are read from the module's live record.
std::vector<ElementShow> GaugeSession::show(const SessionGauge& gauge) const {
    std::vector<ElementShow> shown;
    for (const TextElement* element : gauge.textElements) {
        ElementShow one;
        one.text = host_->installedText(element);
        one.colour = element->foregroundColour;
        one.hidden = element->common.flags & elementHiddenBit;
        shown.push_back(one);
    }
    return shown;
}

// Filled by the Trace part when it keeps every call; in other sessions, or for an element without
// a text so far, the result is empty.
std::string GaugeSession::lastText(const TextElement* element) const {
    auto found = lastTexts_.find(element);
    return found == lastTexts_.end() ? std::string() : found->second;
}

// What the host recorded, to the parts that take it as it comes.
void GaugeSession::noteCalls() {
    for (auto& part : parts_) part->hostRecorded(*this);
}

// The swap hands over the events and empties the store in one step, so each event is given out
// once.
std::vector<SentEvent> GaugeSession::takeSentEvents() {
    std::vector<SentEvent> sent;
    sent.swap(sentEvents_);
    return sent;
}

std::vector<std::string> GaugeSession::takeProblems() {
    std::vector<std::string> problems;
    problems.swap(problems_);
    return problems;
}

// The parts take their share first. Where Trace is present it has by then moved the errors to
// problems_ and emptied the records, so the loop below adds nothing to the report.
void GaugeSession::collectHostErrors() {
    noteCalls();
    // The same complaint in several checks is one fault of the module.
    for (const ContractError& error : host_->contractErrors()) report_.failFrom(error.words, "the host saw: " + error.words);
    host_->clearRecords();
}

void GaugeSession::unload() {
    if (!module_.module) return;
    // A module that faulted stays loaded, untouched, until the process ends.
    if (faulted()) return;
    // The host's last complaints are collected while the module is still whole. Then the host
    // loses its way back into the session and the watch on its records stops, before any unloading
    // code runs.
    collectHostErrors();
    host_->setCaller(nullptr);
    hostRecords_.stop();
    for (auto& part : parts_) part->beforeUnload(*this);
    const RoutineCall unloading = RoutineCall::of(unloadKind_);
    const std::string label = describeRoutine(unloading);
    const ModuleImage unloaded = image_;
    const CallOutcome outcome = guardedBody(nullptr, unloading, [&] {
        // The lambda captures nothing, so it can serve as a plain function pointer, and the
        // session travels as the context. Through it afterDeinit runs between moduleDeinit and the
        // release of the module.
        unloadGaugeModule(&module_, [](void* session) { static_cast<GaugeSession*>(session)->afterDeinit(); }, this);
    });
    if (!outcome.returned) {
        // Makes faulted() true, so a later unload, such as the one in the destructor, leaves the
        // module alone. The gauges and the image are kept as they are.
        faultedWhileLoading_ = true;
        problems_.push_back(context_.words() + ": " + label + " " + (outcome.fault.hung ? "hung" : "crashed") + ": " +
                            outcome.fault.what);
        return;
    }
    for (auto& part : parts_) part->afterUnload(*this, label);
    noteModuleUnloaded(unloaded);
    // The image and the gauges describe memory that is gone, so both are emptied once the parts
    // have finished.
    image_ = ModuleImage();
    gauges_.clear();
}

// Called in the middle of the unload. The imports are restored first, while the module's import
// table is still mapped; the parts then end or put back what the module left behind.
void GaugeSession::afterDeinit() {
    imports_.detach();
    for (auto& part : parts_) part->afterDeinit(*this);
}

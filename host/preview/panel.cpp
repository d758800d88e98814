/*
 * Runs the gauges of a layout together as one panel: it loads each module in a session of its own,
 * steps the gauges, hands them clicks and paints them into one picture. After a call into a gauge,
 * collect moves the session's trace, events, sounds and problems into the panel's records, and a
 * call that did not return becomes a thrown GaugeFailure. goOnAfterFaults_ decides whether that
 * failure ends the step or waits in newFailures_ while the other gauges go on. The constructor
 * loads the gauges, start installs and initialises them, and stop, which the destructor also
 * calls, unloads them. setContext comes before a step: it closes the event count of the step
 * before and labels what follows.
 */
#include "panel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "command_error.h"
#include "common/file_paths.h"
#include "common/input_in_use.h"
#include "common/missing_input.h"
#include "gauge_painter.h"
#include "stand_in/record_names.h"
#include "stand_in/panel_window.h"

const char panelLeavesUnchecked[] =
    "Not checked here: calling convention, floating-point state, objects and handles left behind, hostile values; "
    "run panelhost check.";

// Held by unique_ptr, so a gauge keeps its address when gauges_ grows or when it moves to
// faultedGauges_. `gauge` points into `session` and must be cleared before the session goes.
// Members are destroyed in reverse order, so the session goes before the report it was given.
struct Panel::PanelGauge {
    PanelGaugeEntry entry;
    CheckReport report;  // what the session finds while loading; its later problems carry their steps
    std::unique_ptr<GaugeSession> session;
    SessionGauge* gauge = nullptr;  // the gauge of the session on the panel, null when off it
    std::string name;               // as the panel names it, kept for after the module is unloaded
    std::string ownName;            // the gauge's own name, "" until its module is loaded
    SIZE extent = {0, 0};
    std::vector<std::string> errors;  // its broken contracts, each with the step it came in
    size_t errorsNotKept = 0;         // beyond mostProblemsPerGauge, counted
    size_t eventsThisStep = 0;        // sent since the context was last set
    bool pastRunBound = false;        // it sent or played beyond mostEventsPerRun, said once
    size_t stepsPastEventBound = 0;   // steps it sent more than mostEventsPerStep in; the first said
    int load = 0;                     // which load of a module on this panel, from 1
    size_t place = 0;                 // its place on the panel: gauges of one name are told apart by it
    size_t movedBuffersSeen = 0;      // of its host's movedTextBuffers(), those already in errors
};

namespace {

std::string gaugeNamesOf(const GaugeSession& session) {
    std::string names;
    for (const SessionGauge& gauge : session.gauges()) names += (names.empty() ? "" : ", ") + gauge.name;
    return names.empty() ? "none" : names;
}

}  // namespace

// An empty string means that something is at the path, so callers test for emptiness before they
// use the words.
std::string missingModuleWords(const PanelGaugeEntry& entry, const char* folderOption) {
    if (!nothingAt(entry.modulePath)) return std::string();
    return missingInputWords(MissingInput(entry.modulePath, entry.lookedUp, entry.modulesFolder, folderOption));
}

// Ends in one of three ways: true with the gauge on the panel; false with *code and *error set and
// the session gone; or a thrown GaugeFailure when the gauge crashed or hung, with its session
// kept. It serves both the constructor and reloadGauge, so it must not assume that the other
// gauges are still unstarted.
bool Panel::loadGauge(PanelGauge& gauge, ExitCode* code, std::string* error) {
    const PanelGaugeEntry& entry = gauge.entry;
    InputInUse reading("the module " + entry.modulePath);
    gauge.load = ++loads_;
    gauge.name = fileNameOf(entry.modulePath);
    auto refuse = [&](ExitCode why, const std::string& message) {
        gauge.gauge = nullptr;
        gauge.session.reset();  // unloaded under the guard, whatever it does
        *code = why;
        *error = message;
        return false;
    };
    const std::string missing = missingModuleWords(entry, "--modules");
    if (!missing.empty()) return refuse(exitBadModule, missing);
    SessionOptions options;
    options.modulePath = entry.modulePath;
    options.keepTrace = true;
    options.traceEveryCall = everyCall_;
    options.substitutes = {{"DirectSoundCreate", reinterpret_cast<void*>(&watchingDirectSoundCreate)}};
    TraceContext loading;
    loading.kind = TraceContext::Kind::load;
    loading.name = fileNameOf(entry.modulePath);
    // Sets the context of the panel and of the sessions already there. The new session does not
    // exist yet, which is why it gets its own setContext below.
    setContext(loading);
    skipOtherPanelsSounds();
    gauge.session = std::make_unique<GaugeSession>(options, gauge.report);
    GaugeSession& session = *gauge.session;
    session.setContext(loading);
    // Tested before ready(), so that a crash or hang while loading is reported as the gauge's
    // failure and not as a plain refusal. failGauge throws, so nothing below runs for such a
    // gauge.
    if (session.faultedWhileLoading()) {
        CallOutcome outcome;
        outcome.returned = false;
        outcome.where = failedWhere(RoutineCall::of(RoutineKind::load));
        outcome.fault = session.loadFault();
        failGauge(gauge, outcome);
    }
    if (!session.ready()) return refuse(session.loadFailure().code, entry.modulePath + ": " + session.loadFailure().words);
    // Windows gives the same module handle for a file that is already loaded, so equal handles
    // mean that two places on the panel would share one set of static data.
    for (const auto& earlier : gauges_)
        if (earlier.get() != &gauge && earlier->session && earlier->session->module().module == session.module().module)
            return refuse(exitBadModule, entry.namedAt + ": " + entry.modulePath + " is already on the panel (" +
                                             earlier->entry.namedAt + ")");
    gauge.gauge = entry.gaugeName.empty() ? &session.gauges().front() : session.gauge(entry.gaugeName);
    if (!gauge.gauge)
        return refuse(exitBadModule, entry.modulePath + " holds no gauge named " + entry.gaugeName + " (it holds: " +
                                         gaugeNamesOf(session) + ")");
    gauge.ownName = gauge.gauge->name;
    // Done as soon as the own name is known, so that the messages below already tell gauges of one
    // name apart.
    nameGauges();
    if (gauge.gauge->walked->elements.empty())
        return refuse(exitBadModule, entry.modulePath + ": gauge " + gauge.name + " has no elements");
    std::vector<std::string> problems;
    // Measuring reads the gauge's bitmap records, which it may have spoilt: a fault is its own.
    const CallOutcome measured = session.guarded(*gauge.gauge, "its records, while the host measured them", [&] {
        gauge.extent = gaugeExtent(session.module().module, *gauge.gauge->walked, &problems);
    });
    if (!measured.returned) failGauge(gauge, measured);
    // The first problem found while measuring is the likeliest reason for an empty extent, so it
    // is the one quoted.
    if (gauge.extent.cx <= 0 || gauge.extent.cy <= 0) {
        const std::string why = problems.empty() ? std::string("it has no bitmap element") : problems[0];
        return refuse(exitBadModule, entry.modulePath + ": gauge " + gauge.name + " has nothing to draw: " + why);
    }
    if (gauge.extent.cx > maximumPictureSide || gauge.extent.cy > maximumPictureSide)
        return refuse(exitBadModule, entry.modulePath + ": gauge " + gauge.name + " is " +
                                         std::to_string(gauge.extent.cx) + " x " + std::to_string(gauge.extent.cy) +
                                         " pixels, larger than a panel can be (" + std::to_string(maximumPictureSide) +
                                         " x " + std::to_string(maximumPictureSide) + ")");
    // Here the place is wrong and not the module, hence exitBadInputFile: a gauge 300 pixels wide
    // placed 200 short of the largest side would reach 100 past it.
    if (entry.x + gauge.extent.cx > maximumPictureSide || entry.y + gauge.extent.cy > maximumPictureSide)
        return refuse(exitBadInputFile,
                      entry.namedAt + ": gauge " + gauge.name + " (" + std::to_string(gauge.extent.cx) + " x " +
                          std::to_string(gauge.extent.cy) + ") at " + std::to_string(entry.x) + ", " +
                          std::to_string(entry.y) + " reaches past the edge of the largest panel, " +
                          std::to_string(maximumPictureSide) + " x " + std::to_string(maximumPictureSide) + " pixels");
    // The gauge can still be drawn, so these are only noted. drawFrame compares with them and does
    // not add the same words again.
    for (const std::string& problem : problems) paintProblems_.push_back(gauge.name + ": " + problem);
    // Replays what was set before this gauge came, so a gauge reloaded in mid-run starts from the
    // current values.
    for (const auto& [id, value] : variables_) session.setVariable(id, value);
    collect(gauge);
    return true;
}

// The sound calls are one list shared by the panels of the process. Starting at its present end
// keeps earlier panels' sounds out of this one. A gauge that cannot be loaded ends the command,
// and a crash while loading is thrown on whatever goOnAfterFaults_ says.
Panel::Panel(const PanelLayout& layout, bool everyCall) : everyCall_(everyCall), soundCallsSeen_(soundCalls().size()) {
    for (const PanelGaugeEntry& entry : layout.gauges) {
        // On the panel before it loads, so that a gauge of the same name before it is named apart from it.
        gauges_.push_back(std::make_unique<PanelGauge>());
        PanelGauge& gauge = *gauges_.back();
        gauge.entry = entry;
        gauge.place = gauges_.size() - 1;
        ExitCode code = exitOk;
        std::string error;
        if (!loadGauge(gauge, &code, &error)) failCommand(code, error);
        // Measured after each load, so the size covers the gauges loaded so far.
        measurePanel();
    }
}

// Module "Fuel.gau" with gauge "Needle" gives "Fuel!Needle". Only the last extension is cut, and a
// name that begins with its only dot is kept whole.
std::string qualifiedGaugeName(const std::string& modulePath, const std::string& gauge) {
    std::string module = fileNameOf(modulePath);
    const size_t dot = module.rfind('.');
    if (dot != std::string::npos && dot > 0) module.resize(dot);
    return module + "!" + gauge;
}

// Names all gauges again after each load, because a newcomer can make an earlier gauge's plain
// name ambiguous: two gauges named Needle from Fuel.gau and Oil.gau become Fuel!Needle and
// Oil!Needle. When one of them is replaced by a gauge of another name, the other gets its plain
// name back.
void Panel::nameGauges() {
    for (auto& gauge : gauges_) {
        // Without an own name its module has not loaded, and it keeps the file name it was given.
        if (gauge->ownName.empty()) continue;
        const bool shared = std::any_of(gauges_.begin(), gauges_.end(), [&](const std::unique_ptr<PanelGauge>& other) {
            return other != gauge && other->ownName == gauge->ownName;
        });
        gauge->name = shared ? qualifiedGaugeName(gauge->entry.modulePath, gauge->ownName) : gauge->ownName;
    }
}

// The panel reaches from 0, 0 to the furthest right and lower edges: gauges at x 0 and 120, widths
// 100 and 80, make it 200 wide. Gauges off the panel do not count, so it can shrink after a failed
// reload.
void Panel::measurePanel() {
    int width = 0, height = 0;
    for (const auto& gauge : gauges_) {
        if (!gauge->gauge) continue;
        width = std::max<int>(width, gauge->entry.x + gauge->extent.cx);
        height = std::max<int>(height, gauge->entry.y + gauge->extent.cy);
    }
    // A panel whose every gauge is off it keeps its size.
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
    }
}

Panel::~Panel() { stop(); }

void Panel::setContext(const TraceContext& when) {
    // Must come before context_ changes, since the message about too many events names the step
    // that is ending.
    for (auto& gauge : gauges_) endEventCount(*gauge);
    context_ = when;
    for (auto& gauge : gauges_)
        if (gauge->session) gauge->session->setContext(when);
}

void Panel::stop() {
    // Makes a second call harmless: the destructor calls stop again after an explicit one.
    if (stopped_) return;
    stopped_ = true;
    TraceContext end;
    end.kind = TraceContext::Kind::end;
    // Besides labelling the unloading, this settles the event count of the last step, which no
    // later step would do.
    setContext(end);
    // The gauge loaded last is unloaded first. Each has its own try, so a fault in one onKill does
    // not keep the rest loaded.
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        try {
            unloadGauge(**gauge);
        } catch (const GaugeFailure&) {
            // Already in the trace and in failure(); the other gauges still stop.
        }
    }
    // A window handed to start belongs to the caller and is left open.
    if (ownsWindow_) destroyPanelWindow(window_);
    window_ = nullptr;
}

void Panel::unloadGauge(PanelGauge& gauge) {
    // A gauge that faulted stays loaded, untouched, until the process ends.
    if (faulted(gauge) || !gauge.session) return;
    // Only a gauge that was started and is still on the panel gets its kill routine. If it faults
    // there, call throws past the unload below and the module stays loaded.
    if (started_ && gauge.gauge) call(gauge, GaugeRoutineId::kill);
    skipOtherPanelsSounds();
    gauge.session->unload();
    // What the module did while it unloaded is still in the session, and is taken before the gauge
    // leaves the panel.
    collect(gauge);
    gauge.gauge = nullptr;
}

// Its session knows: a gauge that crashed or hung is never called again.
bool Panel::faulted(const PanelGauge& gauge) { return gauge.session && gauge.session->faulted(); }

// `gauge` is null after a refused load or an unload. Callers rely on this test before they use the
// session or `gauge`.
bool Panel::onPanel(const PanelGauge& gauge) { return gauge.gauge && !faulted(gauge); }

template <typename Each>
void Panel::forEachOnPanel(Each each) {
    // Whether a gauge is on the panel is asked again on each round, so one that faulted in an
    // earlier routine of a step is left out of the next. Without goOnAfterFaults_ the first
    // failure leaves the loop and the gauges after it are not called.
    for (auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        try {
            each(*gauge);
        } catch (const GaugeFailure& failure) {
            if (!goOnAfterFaults_) throw;
            newFailures_.push_back(failure);
        }
    }
}

std::vector<GaugeFailure> Panel::takeNewFailures() {
    std::vector<GaugeFailure> failures;
    // The swap leaves the queue empty, so a failure is handed out once.
    failures.swap(newFailures_);
    return failures;
}

// The gauge must be on the panel. Sounds already in the shared list are skipped first, so that
// what collect finds after the call came from this gauge.
void Panel::call(PanelGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    skipOtherPanelsSounds();
    afterCall(gauge, gauge.session->call(*gauge.gauge, routine, parameter));
}

void Panel::afterCall(PanelGauge& gauge, const CallOutcome& outcome) {
    // Collected before the failure is thrown, so that what the gauge traced and sent up to its
    // crash is kept.
    collect(gauge);
    if (!outcome.returned) failGauge(gauge, outcome);
}

// Always throws. The words run like "Needle crashed in WHERE (STEP): WHAT", and failure_ keeps
// those of the latest failure for callers that did not catch it.
void Panel::failGauge(PanelGauge& gauge, const CallOutcome& outcome) {
    GaugeFailure failure;
    failure.gauge = gauge.name;
    failure.place = gauge.place;
    failure.load = gauge.load;
    failure.when = context_;
    failure.message = gauge.name + (outcome.fault.hung ? " hung in " : " crashed in ") + outcome.where + " (" +
                      context_.words() + "): " + outcome.fault.what;
    // Only a fault while loading is put into the trace here; a fault in a later call is not, so
    // that it does not appear twice.
    if (gauge.session && gauge.session->faultedWhileLoading())
        trace_.add(TraceEntry{context_, gauge.name,
                              std::string(outcome.fault.hung ? "HUNG in " : "CRASHED in ") + outcome.where + ": " +
                                  outcome.fault.what,
                              true});
    failure_ = failure.message;
    throw failure;
}

void Panel::skipOtherPanelsSounds() { soundCallsSeen_ = soundCalls().size(); }

// Empties the session's records into the panel's. It has to run after each call into a gauge and
// before the next gauge is called, because sounds carry no gauge of their own and are credited to
// the one passed in.
void Panel::collect(PanelGauge& gauge) {
    if (!gauge.session) return;
    GaugeSession& session = *gauge.session;
    std::vector<TraceEntry>& calls = session.trace();
    for (TraceEntry& entry : calls) {
        // A session knows only the gauge's own name. The panel's name replaces it, so that two
        // gauges of one name can be told apart in the trace.
        if (!gauge.ownName.empty() && entry.gauge == gauge.ownName) entry.gauge = gauge.name;
        trace_.add(std::move(entry));
    }
    calls.clear();
    // What a step of one gauge may add is bounded, so no gauge can run the
    // host out of memory by sending; one that sends more is named for it.
    for (SentEvent& sent : session.takeSentEvents()) {
        // Events past the bound are dropped but still counted, so endEventCount can say how many
        // were sent. With a bound of 100 and 130 sent, 100 go on to the next test and the count
        // ends at 130.
        if (++gauge.eventsThisStep > static_cast<size_t>(mostEventsPerStep)) continue;
        // This second bound covers the whole run and all gauges together, so the gauge named for
        // it is the one that sends when the list is full, even if others filled it.
        if (sentEvents_.size() >= static_cast<size_t>(mostEventsPerRun)) {
            pastRunBound(gauge, "events");
            continue;
        }
        sent.gauge = gauge.name;
        sent.pass = passes_;
        sentEvents_.push_back(sent);
    }
    // Gauges are called one at a time, so what was played since belongs to this one.
    const std::vector<SoundCall>& sounds = soundCalls();
    // The index moves on past dropped sounds too, so none of them is looked at again.
    for (; soundCallsSeen_ < sounds.size(); ++soundCallsSeen_) {
        if (soundEvents_.size() >= static_cast<size_t>(mostEventsPerRun)) {
            pastRunBound(gauge, "sounds started or stopped");
            continue;
        }
        soundEvents_.push_back(SoundEvent{gauge.name, passes_, sounds[soundCallsSeen_]});
    }
    // Taken, and no other panel's (each skips what came before its call), so not kept twice.
    forgetSoundCalls();
    // The list is empty now, and an index left at its old value would pass over the next sounds.
    soundCallsSeen_ = 0;
    for (const std::string& problem : session.takeProblems()) addError(gauge, problem);
    // The host paints its own copy of the text, so a buffer address the gauge changed is a broken rule, not a crash.
    const std::vector<std::string>& moved = session.host().movedTextBuffers();
    for (; gauge.movedBuffersSeen < moved.size(); ++gauge.movedBuffersSeen)
        addError(gauge, context_.words() + ": " + moved[gauge.movedBuffersSeen]);
}

// Problems past the bound are only counted, and problems() reports their number.
void Panel::addError(PanelGauge& gauge, const std::string& error) {
    if (gauge.errors.size() < static_cast<size_t>(mostProblemsPerGauge))
        gauge.errors.push_back(error);
    else
        ++gauge.errorsNotKept;
}

void Panel::pastRunBound(PanelGauge& gauge, const char* what) {
    // One flag serves events and sounds, so a gauge that passes both bounds is reported for the
    // first of them only.
    if (gauge.pastRunBound) return;
    gauge.pastRunBound = true;
    // Said whatever else was kept: it is why the rest of the run is not.
    gauge.errors.push_back(std::string("sent ") + what + " beyond the " + std::to_string(mostEventsPerRun) +
                           " a run keeps, from " + context_.words() + " on; those were not kept");
}

// Called when a step ends. Only the first step past the bound gets a message with its count; the
// steps after it just raise stepsPastEventBound, which problems() sums up in one line.
void Panel::endEventCount(PanelGauge& gauge) {
    if (gauge.eventsThisStep > static_cast<size_t>(mostEventsPerStep) && gauge.stepsPastEventBound++ == 0)
        addError(gauge, "sent " + std::to_string(gauge.eventsThisStep) + " events in " + context_.words() +
                            ", more than the " + std::to_string(mostEventsPerStep) +
                            " a step that a run keeps (the first " + std::to_string(mostEventsPerStep) + " kept)");
    gauge.eventsThisStep = 0;
}

// Needs the size that measurePanel found when it makes the window itself. A null `window` means
// that the panel makes one and has to destroy it in stop.
void Panel::start(HWND window) {
    ownsWindow_ = window == nullptr;
    window_ = window ? window : createActivePanelWindow(width_ + 16, height_ + 40);
    TraceContext starting;
    starting.kind = TraceContext::Kind::start;
    setContext(starting);
    // From here on a gauge that faults still gets no onKill.
    started_ = true;
    // The gauges are all installed before the first is initialised, so a gauge that is initialised
    // finds the others past their install routine.
    forEachOnPanel([this](PanelGauge& gauge) { call(gauge, GaugeRoutineId::install, 0); });
    forEachOnPanel([this](PanelGauge& gauge) { initialise(gauge); });
}

void Panel::initialise(PanelGauge& gauge) {
    // A gauge may hand the active window to DirectSound: the panel's, as in the simulator.
    if (window_) activatePanelWindow(window_);
    call(gauge, GaugeRoutineId::initialise);
}

// Puts a new module in the place of one gauge, with the same position and gauge name. False leaves
// that place off the panel with the reason in *error, and a later call can fill it again. With
// goOnAfterFaults_ a crash of the old or the new gauge is queued; without it the crash is thrown.
bool Panel::reloadGauge(size_t index, const std::string& modulePath, std::string* error) {
    TraceContext reloading;
    reloading.kind = TraceContext::Kind::reload;
    reloading.name = fileNameOf(modulePath);
    setContext(reloading);
    auto fresh = std::make_unique<PanelGauge>();
    fresh->entry = gauges_[index]->entry;
    fresh->place = index;
    fresh->entry.modulePath = modulePath;
    try {
        // The old module goes before the new one loads, and gets its kill routine first if the
        // panel was started. A gauge that faulted earlier is passed over at once.
        unloadGauge(*gauges_[index]);
    } catch (const GaugeFailure& failure) {
        if (!goOnAfterFaults_) throw;
        newFailures_.push_back(failure);  // the old module stays loaded, untouched; the new one goes on
    }
    // One that faulted lives on, never called, for as long as its module stays loaded.
    if (faulted(*gauges_[index])) faultedGauges_.push_back(std::move(gauges_[index]));
    // The new gauge takes its place before it loads, because loadGauge and nameGauges compare it
    // with the others through gauges_.
    gauges_[index] = std::move(fresh);
    PanelGauge& gauge = *gauges_[index];
    try {
        ExitCode code = exitOk;
        if (!loadGauge(gauge, &code, error)) return false;  // off the panel until a reload that works
        gauge.session->setContext(reloading);
        // The new gauge may be larger or smaller than the one it replaces.
        measurePanel();
        call(gauge, GaugeRoutineId::install, 0);
        initialise(gauge);
        return true;
    } catch (const GaugeFailure& failure) {
        if (!goOnAfterFaults_) throw;
        newFailures_.push_back(failure);
        *error = failure.message;
        return false;
    }
}

int Panel::moduleLoad(size_t index) const { return gauges_[index]->load; }

std::vector<std::string> Panel::gaugeNames() const {
    std::vector<std::string> names;
    for (const auto& gauge : gauges_) names.push_back(gauge->name);
    return names;
}

// The variables read by the gauges on the panel, each id once and in rising order, so the warning
// below lists them the same way whatever the order of the gauges.
std::vector<uint32_t> Panel::variablesRead() const {
    std::vector<uint32_t> ids;
    for (const auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        for (uint32_t id : gauge->session->variableIds(*gauge->gauge))
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// An empty string means that some gauge reads the variable. With gauges that read 3 and 7, id 5
// gives "no gauge on the panel reads variable 5 (they read 3, 7)".
std::string Panel::unreadVariableWarning(uint32_t id) const {
    const std::vector<uint32_t> read = variablesRead();
    if (std::find(read.begin(), read.end(), id) != read.end()) return std::string();
    std::string ids;
    for (uint32_t each : read) ids += (ids.empty() ? "" : ", ") + std::to_string(each);
    return "no gauge on the panel reads variable " + std::to_string(id) + " (they read " +
           (ids.empty() ? std::string("none") : ids) + ")";
}

void Panel::setVariable(uint32_t id, double value) {
    // Remembered as well as passed on, since a gauge loaded later gets its values from here.
    variables_[id] = value;
    for (auto& gauge : gauges_)
        if (gauge->session) gauge->session->setVariable(id, value);
}

void Panel::runPass() {
    // Counted up before the calls, so that what a gauge sends during this pass carries its number
    // and not that of the pass before.
    ++passes_;
    forEachOnPanel([this](PanelGauge& gauge) { call(gauge, GaugeRoutineId::update); });
}

// Gives the click to one gauge at most, in that gauge's own pixels: with a gauge at 100, 50, a
// click at 130, 60 arrives as 30, 10. Where no gauge lies the outcome comes back as it was made.
ClickOutcome Panel::click(int x, int y) {
    ClickOutcome outcome;
    // Gauges are painted in layout order, so the last one lies on top and is asked first.
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        PanelGauge& g = **gauge;
        if (!onPanel(g)) continue;
        const int gx = x - g.entry.x;
        const int gy = y - g.entry.y;
        if (gx < 0 || gy < 0 || gx >= g.extent.cx || gy >= g.extent.cy) continue;
        outcome.gauge = g.name;
        outcome.gaugeX = gx;
        outcome.gaugeY = gy;
        bool handled = false;
        skipOtherPanelsSounds();
        const CallOutcome called = g.session->click(*g.gauge, gx, gy, &handled);
        try {
            // Throws when the gauge crashed, so the result is filled in only after a call that
            // returned; the outcome still names the gauge that was clicked.
            afterCall(g, called);
            outcome.handled = handled;
            outcome.result = called.word;
        } catch (const GaugeFailure& failure) {
            if (!goOnAfterFaults_) throw;
            newFailures_.push_back(failure);
        }
        // The topmost gauge takes the click even if it did not handle it; gauges beneath it are
        // not asked.
        break;
    }
    return outcome;
}

std::vector<HandlerRegion> Panel::handlerRegions() const {
    std::vector<HandlerRegion> regions;
    for (const auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        for (const MouseRegion* region : gauge->session->handlerRegions(*gauge->gauge)) {
            // A module's numbers, so in 64 bits: any region of 32-bit fields has a centre.
            const int64_t x = int64_t{gauge->entry.x} + region->x + region->width / 2;
            // The centre of the region on the panel: a gauge at y 50 with a region at y 10, 40
            // high, gives 80.
            const int64_t y = int64_t{gauge->entry.y} + region->y + region->height / 2;
            // The region's number is its index in the gauge's own array, counted from 1, so
            // handlerRegions must return pointers into that array and not to copies.
            regions.push_back(HandlerRegion{gauge->name, static_cast<int>(region - gauge->gauge->mouseRegions) + 1,
                                            static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                                            static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))});
        }
    }
    return regions;
}

// Goes over the gauges three times: render for all, draw for all, then painting by the host. With
// goOnAfterFaults_ a gauge that faults in one round is missing from the next and from the picture,
// and the others are still painted.
Picture Panel::drawFrame() {
    forEachOnPanel([this](PanelGauge& gauge) { call(gauge, GaugeRoutineId::render, 0); });
    forEachOnPanel([this](PanelGauge& gauge) { call(gauge, GaugeRoutineId::draw); });
    std::vector<std::string> problems;
    PanelCanvas canvas(width_, height_, &problems);
    forEachOnPanel([&](PanelGauge& gauge) {
        PlacedGauge placed{gauge.session->module().module, gauge.gauge->walked, gauge.entry.x, gauge.entry.y,
                           gauge.extent, {}};
        const StandInHost& host = gauge.session->host();
        for (const TextElement* element : gauge.gauge->textElements)
            if (const std::optional<std::string> text = host.shownText(element))
                placed.texts[static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element))] = *text;
        // Painting reads this gauge's records and resources, which it may have spoilt: a fault is its own.
        const CallOutcome painted =
            gauge.session->guarded(*gauge.gauge, "its records, while the host painted them", [&] { canvas.paint(placed); });
        // Comes before afterCall, which throws for a fault: the canvas has to be usable again for
        // the gauges still to be painted.
        if (!painted.returned) canvas.recover();
        afterCall(gauge, painted);
    });
    const Picture picture = canvas.picture();
    // The same problem turns up again in each frame, so only words not yet known are added.
    for (const std::string& problem : problems)
        if (std::find(paintProblems_.begin(), paintProblems_.end(), problem) == paintProblems_.end())
            paintProblems_.push_back(problem);
    return picture;
}

std::vector<GaugeState> Panel::states() const {
    std::vector<GaugeState> states;
    for (const auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        GaugeState state{gauge->name, {}};
        const SessionGauge& g = *gauge->gauge;
        // textElements and textNumbers run side by side: the number at i belongs to the element at
        // i.
        for (size_t i = 0; i < g.textElements.size(); ++i) {
            const TextElement* element = g.textElements[i];
            state.texts.push_back(TextState{textElementName(gauge->name, g.textNumbers[i]), gauge->session->lastText(element),
                                            gauge->session->host().installedText(element),
                                            element->foregroundColour, (element->common.flags & elementHiddenBit) != 0});
        }
        states.push_back(std::move(state));
    }
    return states;
}

// Overwrites the caller's entries in place and adds only those that are lacking, so a vector
// passed in frame after frame keeps its storage.
void Panel::shows(std::vector<ElementShow>* shows) const {
    size_t count = 0;
    for (const auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        const StandInHost& host = gauge->session->host();
        for (const TextElement* element : gauge->gauge->textElements) {
            if (shows->size() <= count) shows->emplace_back();
            ElementShow& show = (*shows)[count++];
            show.text = host.installedText(element);
            show.colour = element->foregroundColour;
            show.hidden = (element->common.flags & elementHiddenBit) != 0;
        }
    }
    // Drops entries left from an earlier call when there are fewer elements now, as after a gauge
    // has left the panel.
    shows->resize(count);
}

std::vector<std::string> Panel::describeGauges() const {
    std::vector<std::string> lines;
    for (const auto& gauge : gauges_)
        lines.push_back(gauge->name + " from " + fileNameOf(gauge->entry.modulePath) + " at " +
                        std::to_string(gauge->entry.x) + ", " + std::to_string(gauge->entry.y) + " (" +
                        std::to_string(gauge->extent.cx) + " x " + std::to_string(gauge->extent.cy) + ")");
    return lines;
}

std::vector<std::string> Panel::describeFonts() const {
    // One line for each font a gauge's elements ask for, naming the elements that ask for it.
    struct Font {
        const PanelGauge* gauge;
        std::string words;
        std::string elements;  // "Brenlow 1, 2, 3, 4"
    };
    std::vector<Font> fonts;
    for (const auto& gauge : gauges_) {
        if (!onPanel(*gauge)) continue;
        const SessionGauge& g = *gauge->gauge;
        for (size_t i = 0; i < g.textElements.size(); ++i) {
            const TextElement& element = *g.textElements[i];
            // The face name may fill its field with no closing zero, so the length is bounded by
            // the field.
            const std::string asked(element.fontFace, strnlen(element.fontFace, fontFaceBytes));
            const std::string words = asked + ", weight " + std::to_string(element.fontWeight) + ", " +
                                      std::to_string(fontHeightFor(element, gauge->session->host().installedText(&element),
                                                                gauge->extent.cy)) +
                                      " px cell (drawn with " + faceDrawnFor(element) + ")";
            // Elements are grouped only within one gauge, since the line begins with that gauge's
            // name; two gauges that ask for the same font get a line each.
            auto same = std::find_if(fonts.begin(), fonts.end(),
                                     [&](const Font& known) { return known.gauge == gauge.get() && known.words == words; });
            if (same == fonts.end())
                fonts.push_back({gauge.get(), words, textElementName(gauge->name, g.textNumbers[i])});
            else
                same->elements += ", " + std::to_string(g.walked->textElements()[i]->number);
        }
    }
    std::vector<std::string> lines;
    for (const Font& font : fonts) lines.push_back(font.elements + ": " + font.words);
    return lines;
}

// Lists the broken rules gauge by gauge and then the paint problems. A step past the event bound
// is counted only once setContext or stop has ended it, so the step still running is not in here.
std::vector<std::string> Panel::problems() const {
    std::vector<std::string> problems;
    for (const auto& gauge : gauges_) {
        for (const std::string& error : gauge->errors) problems.push_back(gauge->name + ": " + error);
        // The first such step already has its own message among the errors, so this counts the
        // rest: 3 steps past the bound give "2 more steps", and 2 give "1 more step".
        if (gauge->stepsPastEventBound > 1)
            problems.push_back(gauge->name + ": sent more than " + std::to_string(mostEventsPerStep) + " events in " +
                               std::to_string(gauge->stepsPastEventBound - 1) + " more step" +
                               (gauge->stepsPastEventBound == 2 ? "" : "s") + " as well");
        if (gauge->errorsNotKept)
            problems.push_back(gauge->name + ": " + std::to_string(gauge->errorsNotKept) + " more problem" +
                               (gauge->errorsNotKept == 1 ? "" : "s") + " not kept (a run keeps " +
                               std::to_string(mostProblemsPerGauge) + " a gauge)");
    }
    problems.insert(problems.end(), paintProblems_.begin(), paintProblems_.end());
    return problems;
}

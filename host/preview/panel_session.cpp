/*
 * Takes the gauges of one panel through their life: the constructor loads and checks them, start
 * installs and initialises them, passes, clicks and frames follow as the caller asks, and stop
 * kills and unloads them. Module routines are entered through callGauge, which activates the
 * gauge's own host, runs the call under the guard and lets collect copy what the host logged into
 * the session's trace. A fault ends in failGauge, which marks the gauge and throws GaugeFailure.
 * Text elements are read straight from the module's records, so those readers depend on the module
 * still being loaded.
 */
#include "panel_session.h"

#include <algorithm>
#include <cstring>

#include "command_error.h"
#include "common/file_paths.h"
#include "gauge_painter.h"
#include "harness/import_counters.h"
#include "stand_in/panel_window.h"
#include "stand_in/record_reach.h"

// One gauge of the panel with its host and module. It is held by pointer, so the host whose
// services the module was given keeps its address while gauges_ grows.
struct PanelSession::RunningGauge {
    PanelGaugeEntry entry;
    StandInHost host;
    LoadedGaugeModule module;
    // Filled in after the load, because the module's address is not known before; the guarded load
    // itself runs with the default range.
    ModuleRange range;
    bool faulted = false;  // crashed or hung: never called again
    GaugeDescriptor* descriptor = nullptr;
    std::string name;  // the gauge's name, kept for after the module is unloaded
    SIZE extent = {0, 0};
    // Keyed by the element's address in the module, which identifies it for as long as the module
    // is loaded.
    std::map<const TextElement*, std::string> labels;
    // This and the next two count the entries of the host's logs that collect has already taken.
    // They only move forward, so an entry is reported once.
    size_t callsSeen = 0;
    size_t runsSeen = 0;
    size_t errorsSeen = 0;
    std::vector<std::string> errors;
    // Its DirectSoundCreate import made the watching one; put back before unloading.
    ImportCounters imports;
};

namespace {

// Adds an element before its children, depth first. A null `children` means there are none, and
// the array itself ends with a null pointer. The cast relies on a TextElement beginning with its
// ElementCommon.
void collectTextElements(ElementCommon* element, std::vector<TextElement*>* texts) {
    if (element->kind == elementKindText) texts->push_back(reinterpret_cast<TextElement*>(element));
    if (element->children)
        for (ElementCommon** child = element->children; *child; ++child) collectTextElements(*child, texts);
}

// The gauge's text elements in tree order, as the host runs their callbacks.
std::vector<TextElement*> textElementsOf(const GaugeDescriptor* descriptor) {
    std::vector<TextElement*> texts;
    for (ElementCommon* const* element = descriptor->elements; element && *element; ++element)
        collectTextElements(*element, &texts);
    return texts;
}

// Copies the names into one string, so the result can still be used in a message after the module
// is unloaded.
std::string gaugeNamesOf(const LoadedGaugeModule& module) {
    std::string names;
    for (GaugeDescriptor* const* descriptor = module.linkage->descriptors; *descriptor; ++descriptor)
        names += std::string(names.empty() ? "" : ", ") + ((*descriptor)->name ? (*descriptor)->name : "(no name)");
    return names.empty() ? "none" : names;
}

// maximumTextLength bounds the read, so a buffer the gauge filled without a terminator yields that
// many characters and no more.
std::string bufferText(const TextElement* element) {
    if (!element->textBuffer) return std::string();
    return std::string(element->textBuffer, strnlen(element->textBuffer, element->maximumTextLength));
}

}  // namespace

// The sound log is shared by all gauges and may already hold entries. Starting at its present size
// keeps those from being credited to this session's first gauge.
PanelSession::PanelSession(const PanelLayout& layout, int routineTimeoutSeconds)
    : routineTimeoutSeconds_(routineTimeoutSeconds), soundCallsSeen_(soundCalls().size()) {
    for (const PanelGaugeEntry& entry : layout.gauges) {
        auto gauge = std::make_unique<RunningGauge>();
        gauge->entry = entry;
        // The file name serves until the gauge is found, so a crash during loading can still be
        // reported under a name.
        gauge->name = fileNameOf(entry.modulePath);
        std::string error;
        bool loaded = false;
        // DllMain and moduleInit run inside the load.
        setTraceContext("loading " + fileNameOf(entry.modulePath));
        // There are two ways to fail here: a crash or hang throws GaugeFailure out of callGauge,
        // while an ordinary refusal returns with `loaded` false and the reason in `error`. The
        // descriptor is still null, so the call ignores it.
        callGauge(*gauge, "its DllMain or moduleInit, while loading", [&](GaugeDescriptor*) {
            loaded = loadGaugeModule(entry.modulePath, gauge->host.services(), LoadPlacement::preferredBase,
                                     &gauge->module, &error);
        });
        if (!loaded) failCommand(exitBadModule, entry.modulePath + ": " + error);
        gauge->range = moduleRangeOf(gauge->module.module);
        // This has to come before the steps below, which follow the Linkage, descriptor and
        // element pointers of the module directly.
        const std::string unreadable = recordsOutsideImage(gauge->module);
        if (!unreadable.empty()) {
            unloadRefused(*gauge);
            failCommand(exitBadModule, entry.modulePath + ": its records cannot be read: " + unreadable);
        }
        // readPanelFile compares paths, but two different paths can still lead to the same loaded
        // module. Comparing module handles catches that.
        for (const auto& earlier : gauges_)
            if (earlier->module.module == gauge->module.module) {
                unloadRefused(*gauge);
                failCommand(exitBadModule, entry.namedAt + ": " + entry.modulePath + " is already on the panel (" +
                                               earlier->entry.namedAt + ")");
            }
        if (entry.gaugeName.empty()) {
            gauge->descriptor = gauge->module.linkage->descriptors[0];
            if (!gauge->descriptor) {
                unloadRefused(*gauge);
                failCommand(exitBadModule, entry.modulePath + ": its Linkage lists no gauges");
            }
        } else {
            gauge->descriptor = findGauge(gauge->module, entry.gaugeName.c_str());
            if (!gauge->descriptor) {
                // The names are gathered before the unload, since they are read from the module's
                // own records.
                const std::string names = gaugeNamesOf(gauge->module);
                unloadRefused(*gauge);
                failCommand(exitBadModule, entry.modulePath + " holds no gauge named " + entry.gaugeName +
                                               " (it holds: " + names + ")");
            }
        }
        // Names are copied before unloading: they live in the module.
        const std::string gaugeName = gauge->descriptor->name ? gauge->descriptor->name : "(no name)";
        gauge->name = gaugeName;
        if (!gauge->descriptor->elements || !gauge->descriptor->elements[0]) {
            unloadRefused(*gauge);
            failCommand(exitBadModule, entry.modulePath + ": gauge " + gaugeName + " has no elements");
        }
        std::vector<std::string> problems;
        gauge->extent = gaugeExtent(gauge->module.module, gauge->descriptor, &problems);
        // Only bitmaps give a gauge its size, so one with text alone ends here. When bitmaps were
        // named but not found, the first such problem is given as the reason.
        if (gauge->extent.cx <= 0 || gauge->extent.cy <= 0) {
            const std::string why = problems.empty() ? std::string("it has no bitmap element") : problems[0];
            unloadRefused(*gauge);
            failCommand(exitBadModule, entry.modulePath + ": gauge " + gaugeName + " has nothing to draw: " + why);
        }
        // A gauge too large in itself is the module's fault and gets exitBadModule. The next check
        // is about the place chosen for it, so that one gets exitBadInputFile.
        if (gauge->extent.cx > maximumPictureSide || gauge->extent.cy > maximumPictureSide) {
            unloadRefused(*gauge);
            failCommand(exitBadModule, entry.modulePath + ": gauge " + gaugeName + " is " +
                                           std::to_string(gauge->extent.cx) + " x " + std::to_string(gauge->extent.cy) +
                                           " pixels, larger than a panel can be (" + std::to_string(maximumPictureSide) +
                                           " x " + std::to_string(maximumPictureSide) + ")");
        }
        if (entry.x + gauge->extent.cx > maximumPictureSide || entry.y + gauge->extent.cy > maximumPictureSide) {
            unloadRefused(*gauge);
            failCommand(exitBadInputFile,
                        entry.namedAt + ": gauge " + gaugeName + " (" + std::to_string(gauge->extent.cx) + " x " +
                            std::to_string(gauge->extent.cy) + ") at " + std::to_string(entry.x) + ", " +
                            std::to_string(entry.y) + " reaches past the edge of the largest panel, " +
                            std::to_string(maximumPictureSide) + " x " + std::to_string(maximumPictureSide) + " pixels");
        }
        // These are not fatal: the gauge still has a size from its other bitmaps, so the problem
        // is kept for the report.
        for (const std::string& problem : problems)
            paintProblems_.push_back(gaugeName + ": " + problem);
        // The panel grows to the far edges of its gauges, counted from 0, 0. A gauge of 100 x 80
        // at 10, 10 makes it at least 110 x 90.
        if (entry.x + gauge->extent.cx > width_) width_ = entry.x + gauge->extent.cx;
        if (entry.y + gauge->extent.cy > height_) height_ = entry.y + gauge->extent.cy;
        // Only once the gauge is taken: the ways out above unload the module without detaching.
        if (!gauge->imports.attach(gauge->module.module,
                                   {{"DirectSoundCreate", reinterpret_cast<void*>(&watchingDirectSoundCreate)}}, &error)) {
            unloadRefused(*gauge);
            failCommand(exitBadModule, entry.modulePath + ": " + error);
        }
        // A gauge joins the list only after every check, so the other methods can count on a
        // descriptor, at least one element and an extent above zero.
        gauges_.push_back(std::move(gauge));
    }
}

// stop catches GaugeFailure itself; an exception leaving a destructor would end the process.
PanelSession::~PanelSession() { stop(); }

// Callers first copy whatever their message needs from the records, since those go with the
// module. A fault in here still reaches the trace and failure_, but is not passed on, so the
// caller's own failCommand is what the user sees.
void PanelSession::unloadRefused(RunningGauge& gauge) {
    try {
        callGauge(gauge, "moduleDeinit", [&gauge](GaugeDescriptor*) { unloadGaugeModule(&gauge.module); });
    } catch (const GaugeFailure&) {
        // The refusal is the message; the module stays loaded until the process ends.
    }
}

void PanelSession::stop() {
    // The flag is set before any gauge is called, so the destructor does nothing after an explicit
    // stop.
    if (stopped_) return;
    stopped_ = true;
    setTraceContext("end of run");
    // Gauges are taken down in the reverse of the order they were loaded.
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        RunningGauge& g = **gauge;
        // A gauge that faulted stays loaded, untouched, until the process ends.
        try {
            // A session that never reached start skips onKill and only unloads. If onKill faults,
            // the exception goes to the catch below, so that module is not unloaded either.
            if (started_ && !g.faulted) callGauge(g, "onKill", [](GaugeDescriptor* d) { d->onKill(); });
            if (!g.faulted) {
                g.host.activate();
                // The import is put back while the module is still mapped, because the entry to
                // restore lies inside it.
                g.imports.detach();
                callGauge(g, "moduleDeinit", [&g](GaugeDescriptor*) { unloadGaugeModule(&g.module); });
            }
        } catch (const GaugeFailure&) {
            // Already in the trace and in failure(); the other gauges still stop.
        }
    }
    // The window goes last, because a gauge may have handed it to DirectSound and use it until its
    // module is unloaded.
    destroyPanelWindow(window_);
    window_ = nullptr;
}

// Runs one call into a gauge, with `routine` as the wording for messages. It returns normally only
// when the call did; otherwise it throws GaugeFailure.
template <typename Call>
void PanelSession::callGauge(RunningGauge& gauge, const char* routine, Call call) {
    gauge.host.activate();
    GaugeDescriptor* descriptor = gauge.descriptor;
    GuardedFault fault;
    const std::string label = gauge.name + " hung in " + routine + " (" + traceContext_ + ")";
    const bool returned = callGuarded([&] { call(descriptor); }, gauge.range, routineTimeoutSeconds_, label, &fault);
    // Collected before the fault is handled, so the calls a gauge made just before it crashed
    // stand in the trace ahead of the crash line.
    collect(gauge);
    if (!returned) failGauge(gauge, routine, fault);
}

// Marks the gauge, adds a line to the trace and throws. When the host was in the middle of a text
// callback, the message names that element as well as the routine, which narrows the search in a
// gauge with many texts.
void PanelSession::failGauge(RunningGauge& gauge, const std::string& routine, const GuardedFault& fault) {
    gauge.faulted = true;
    std::string where = routine;
    if (const TextElement* element = gauge.host.callbackRunning()) {
        const std::vector<TextElement*>& texts = gauge.host.textElements();
        // The position counts from 0 and the message from 1, so the element at index 2 is called
        // text element 3.
        const size_t index = std::find(texts.begin(), texts.end(), element) - texts.begin();
        where = "the text callback of text element " + std::to_string(index + 1) + ", during " + routine;
    }
    GaugeFailure failure;
    failure.gauge = gauge.name;
    failure.when = traceContext_;
    failure.message = gauge.name + (fault.hung ? " hung in " : " crashed in ") + where + " (" + traceContext_ +
                      "): " + fault.what;
    trace_.push_back(TraceLine{traceContext_, gauge.name, (fault.hung ? "HUNG in " : "CRASHED in ") + where + ": " +
                                                              fault.what});
    // Holds the latest fault: if another gauge faults while the panel stops, its message replaces
    // this one.
    failure_ = failure.message;
    throw failure;
}

// Moves what is new in the host's logs into the session, under the current trace context. With
// callsSeen at 3 and five calls logged, entries 3 and 4 are added and callsSeen becomes 5. It must
// run after each call into a gauge, before the context or the gauge changes, or entries would get
// the wrong step or name.
void PanelSession::collect(RunningGauge& gauge) {
    const std::string& name = gauge.name;
    const auto& calls = gauge.host.calls();
    for (; gauge.callsSeen < calls.size(); ++gauge.callsSeen) {
        const ServiceCall& call = calls[gauge.callsSeen];
        trace_.push_back(TraceLine{traceContext_, name, describeCall(call)});
        // The event and its parameter are the first two arguments; a call with fewer stays in the
        // trace only.
        if (call.service == HostService::sendEvent && call.arguments.size() >= 2)
            sentEvents_.push_back(SentEvent{name, passes_, call.arguments[0], call.arguments[1]});
    }
    // Gauges are called one at a time, so what was played since belongs to this one.
    const std::vector<SoundCall>& sounds = soundCalls();
    for (; soundCallsSeen_ < sounds.size(); ++soundCallsSeen_)
        soundEvents_.push_back(SoundEvent{name, passes_, sounds[soundCallsSeen_]});
    const auto& runs = gauge.host.callbackRuns();
    // An empty text does not replace the label: an element that showed "250" and then went blank
    // keeps "250", so it can still be recognised in a report.
    for (; gauge.runsSeen < runs.size(); ++gauge.runsSeen)
        if (!runs[gauge.runsSeen].text.empty()) gauge.labels[runs[gauge.runsSeen].element] = runs[gauge.runsSeen].text;
    const auto& errors = gauge.host.contractErrors();
    for (; gauge.errorsSeen < errors.size(); ++gauge.errorsSeen)
        gauge.errors.push_back(traceContext_ + ": " + errors[gauge.errorsSeen]);
}

void PanelSession::start() {
    window_ = createActivePanelWindow(width_ + 16, height_ + 40);
    setTraceContext("start");
    // From here on a gauge that faults still gets no onKill.
    started_ = true;
    // Every gauge is installed before any is initialised, hence two loops rather than one.
    for (auto& gauge : gauges_) callGauge(*gauge, "onInstall", [](GaugeDescriptor* d) { d->onInstall(0); });
    for (auto& gauge : gauges_) {
        // A gauge may hand the active window to DirectSound: the panel's, as in the simulator.
        if (window_) activatePanelWindow(window_);
        callGauge(*gauge, "onInitialise", [](GaugeDescriptor* d) { d->onInitialise(); });
    }
}

// Each gauge has a host of its own, so the value has to be given to all of them. The copy in
// variables_ is what variables() reports.
void PanelSession::setVariable(uint32_t id, double value) {
    variables_[id] = value;
    for (auto& gauge : gauges_) gauge->host.setVariable(id, value);
}

void PanelSession::runPass() {
    // Counted before the gauges run, so an event sent during the first pass carries pass 1 and one
    // sent during start carries 0.
    ++passes_;
    for (auto& gauge : gauges_) callGauge(*gauge, "onUpdate", [](GaugeDescriptor* d) { d->onUpdate(); });
}

// Looks from the last gauge to the first, as later gauges lie on top. The point is made relative
// to the gauge: for one of 100 x 80 at 150, 10, a click at 160, 30 arrives as 10, 20. The far
// edges are outside, so x = 250 misses it.
ClickOutcome PanelSession::click(int x, int y) {
    ClickOutcome outcome;
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        RunningGauge& g = **gauge;
        const int gx = x - g.entry.x;
        const int gy = y - g.entry.y;
        if (gx < 0 || gy < 0 || gx >= g.extent.cx || gy >= g.extent.cy) continue;
        outcome.gauge = g.name;
        // Comparing the count before and after makes sure the result comes from a handler this
        // click ran, not from an earlier click.
        const size_t runsBefore = g.host.handlerRuns().size();
        callGauge(g, "a mouse handler", [&](GaugeDescriptor*) { outcome.handled = g.host.click(gx, gy); });
        if (outcome.handled && g.host.handlerRuns().size() > runsBefore) outcome.result = g.host.handlerRuns().back().result;
        // The topmost gauge takes the click even when none of its handlers wanted it; gauges
        // beneath are not tried.
        break;
    }
    return outcome;
}

// Every gauge finishes onRender before the first onDraw, and painting starts only after all of
// them, so the picture shows the records as the callbacks left them.
Picture PanelSession::drawFrame() {
    for (auto& gauge : gauges_) callGauge(*gauge, "onRender", [](GaugeDescriptor* d) { d->onRender(0); });
    for (auto& gauge : gauges_) callGauge(*gauge, "onDraw", [](GaugeDescriptor* d) { d->onDraw(); });
    std::vector<PlacedGauge> placed;
    for (const auto& gauge : gauges_)
        placed.push_back(PlacedGauge{gauge->module.module, gauge->descriptor, gauge->entry.x, gauge->entry.y,
                                     gauge->extent});
    std::vector<std::string> problems;
    // The guard works on one gauge, so a fault while painting is reported under the first,
    // whichever gauge's records led to it. front() needs a gauge to be there, and both functions
    // that make a layout provide at least one.
    Picture picture;
    // Painting reads the gauges' records and resources, which a gauge may have spoilt.
    callGauge(*gauges_.front(), "its records, while the host painted them",
              [&](GaugeDescriptor*) { picture = paintPanel(placed, width_, height_, &problems); });
    // Painting can meet the same problem on every frame, so each text is kept only once.
    for (const std::string& problem : problems)
        if (std::find(paintProblems_.begin(), paintProblems_.end(), problem) == paintProblems_.end())
            paintProblems_.push_back(problem);
    return picture;
}

std::vector<GaugeState> PanelSession::states() const {
    std::vector<GaugeState> states;
    for (const auto& gauge : gauges_) {
        GaugeState state{gauge->name, {}};
        for (const TextElement* element : textElementsOf(gauge->descriptor)) {
            // Elements that have not yet shown a text that was not empty have no entry in the map,
            // and get an empty label.
            auto label = gauge->labels.find(element);
            state.texts.push_back(TextState{label == gauge->labels.end() ? std::string() : label->second,
                                            bufferText(element), element->foregroundColour,
                                            (element->common.flags & elementHiddenBit) != 0});
        }
        states.push_back(std::move(state));
    }
    return states;
}

// Uses only what the session holds itself, not the module's records, so it also works after stop.
std::vector<std::string> PanelSession::describeGauges() const {
    std::vector<std::string> lines;
    for (const auto& gauge : gauges_)
        lines.push_back(gauge->name + " from " + fileNameOf(gauge->entry.modulePath) + " at " +
                        std::to_string(gauge->entry.x) + ", " + std::to_string(gauge->entry.y) + " (" +
                        std::to_string(gauge->extent.cx) + " x " + std::to_string(gauge->extent.cy) + ")");
    return lines;
}

std::vector<std::string> PanelSession::describeFonts() const {
    std::vector<std::string> lines;
    for (const auto& gauge : gauges_)
        for (const TextElement* element : textElementsOf(gauge->descriptor)) {
            // A face name that fills the whole field has no terminator, so the read is bounded by
            // the field's size.
            const std::string asked(element->fontFace, strnlen(element->fontFace, fontFaceBytes));
            const std::string line = gauge->name + ": " + asked + ", weight " +
                                     std::to_string(element->fontWeight) + ", " +
                                     std::to_string(fontHeightFor(*element, bufferText(element))) +
                                     " px cell (drawn with " +
                                     faceDrawnFor(*element) + ")";
            // Elements that share face, weight and height give the same line, which is listed
            // once. The height depends on the present text, so one face can appear with several
            // heights.
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        }
    return lines;
}

// Contract errors come first, gauge by gauge, and get their gauge's name here; paint problems
// follow with the wording they were stored with.
std::vector<std::string> PanelSession::problems() const {
    std::vector<std::string> problems;
    for (const auto& gauge : gauges_)
        for (const std::string& error : gauge->errors) problems.push_back(gauge->name + ": " + error);
    problems.insert(problems.end(), paintProblems_.begin(), paintProblems_.end());
    return problems;
}

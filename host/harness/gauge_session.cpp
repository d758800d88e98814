#include "gauge_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/text_format.h"
#include "crash_guard.h"
#include "load_failure.h"
#include "module_call.h"
#include "stand_in/panel_window.h"
#include "stand_in_sound.h"
#include "window_objects.h"

namespace {

// The host calls a text callback by the address in its element, so the
// checker puts one of these there: each calls the module's own callback
// through callModule under the callback's name.
struct WatchedCallback {
    TextCallback original = nullptr;
    // Borrowed from the session's callbackLabels, so the session must outlive any call through
    // this slot.
    const char* label = nullptr;
    CheckReport* report = nullptr;
};
// The slots belong to the process, not to a session, and each new session counts from 0 again.
// Callbacks of an earlier session must therefore not run once a later one has been constructed.
constexpr int watchSlots = 64;
WatchedCallback watched[watchSlots];
int watchedInUse;

// A text callback receives only its value and nothing that says which element it serves. A
// separate function per slot carries that in its template argument.
template <int slot>
double HOST_CALL watchedCallback(double value) {
    const WatchedCallback& callback = watched[slot];
    RoutineScope scope(callback.label, &value);
    StandInHost* host = activeHost();
    // Calls recorded beyond this count were made by the callback itself, so the entry at this
    // index is its first one.
    const size_t callsBefore = host ? host->calls().size() : 0;
    const ModuleCallResult result = callWithDouble(reinterpret_cast<const void*>(callback.original), value);
    if (host && host->calls().size() > callsBefore)
        callback.report->failFrom(std::string(callback.label) + " calls host services",
                                  std::string(callback.label) + " called " + describeCall(host->calls()[callsBefore]) +
                              "; a text callback calls no host service, as the host runs it inside updateElements");
    if (!result.broken.empty())
        callback.report->failFrom(std::string(callback.label) + " " + result.rules,
                                  std::string(callback.label) + ": " + result.broken);
    return result.floating;
}

// Expands to a table with one function address per slot, which turns a slot number known only at
// run time into the matching instantiation. The index is not checked: it must be from 0 to
// watchSlots - 1.
template <int... slots>
constexpr TextCallback watchers(std::integer_sequence<int, slots...>, int slot) {
    constexpr TextCallback table[] = {&watchedCallback<slots>...};
    return table[slot];
}

TextCallback watcher(int slot) { return watchers(std::make_integer_sequence<int, watchSlots>{}, slot); }

}  // namespace

const char* gaugeRoutineName(GaugeRoutineId routine) {
    // Indexed by GaugeRoutineId, so the order here must follow the enum.
    static const char* const names[] = {"onQuery", "onInstall", "onInitialise", "onUpdate",
                                        "onRender", "onDraw", "onKill"};
    return names[static_cast<int>(routine)];
}

HWND checkPanelWindow() {
    static HWND window = createActivePanelWindow();
    return window;
}

// NaN is tested first because it compares unequal to everything, and zero needs signbit because -0
// == 0 holds. Seventeen significant digits identify a double exactly, so 0.1 is shown as
// 0.10000000000000001.
std::string describeValue(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-NaN" : "NaN";
    if (std::isinf(value)) return value < 0 ? "-infinity" : "+infinity";
    if (value == 0) return std::signbit(value) ? "-0" : "+0";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Each early return leaves ready_ false with the reason in the report. The object still exists
// then, so its destructor runs unload as usual.
GaugeSession::GaugeSession(const SessionOptions& options, CheckReport& report, LoadPlacement placement,
                           bool watchCallbacks)
    : report_(report), host_(std::make_unique<StandInHost>()) {
    // Called for its effect alone: the window is there before any code of the module runs.
    checkPanelWindow();
    std::string error;
    {
        loadLabel_ = "loading the module (its entry routine and moduleInit)";
        RoutineScope scope(loadLabel_.c_str());
        const FpuState before = readFpuState();
        if (!loadGaugeModule(options.modulePath, host_->services(), placement, &module_, &error)) {
            // The 26 characters are the length of this prefix. Only a refusal by Windows is looked
            // into further, and the first message stays when no better reason is found.
            if (error.compare(0, 26, "Windows would not load it:") == 0) {
                const std::string why = whyModuleWillNotLoad(options.modulePath);
                if (!why.empty()) error = why;
            }
            report.failFrom("the module cannot be loaded: " + error, "cannot load the module: " + error);
            return;
        }
        const std::string changed = describeFpuChange(before, readFpuState());
        if (!changed.empty()) {
            report.failFrom("loading the module changes the floating-point state", loadLabel_ + ": " + changed);
            // Put back so that later calls are not blamed for a change made by loading. The x87
            // stack depth is not restored.
            restoreFpuState(before);
        }
    }
    image_ = ModuleImage(module_.module);
    std::vector<ImportCounters::Substitute> substitutes;
    if (!options.realSound)
        substitutes.push_back({"DirectSoundCreate", reinterpret_cast<void*>(&standInDirectSoundCreate)});
    // The loop's `watched` is a substitute entry and hides the slot array of the same name.
    if (watchCallbacks)
        for (const ImportCounters::Substitute& watched : windowObjectSubstitutes()) substitutes.push_back(watched);
    // Counting imports is an extra: a failure here only warns, and the session goes on.
    if (!imports_.attach(module_.module, substitutes, &error)) report.warn("imports not counted: " + error);

    watchedInUse = 0;
    for (GaugeDescriptor* descriptor : linkageGauges(image_, module_.linkage)) {
        // The host walks the lists until their null address; past the end of one it would read anything.
        const std::string named = image_.holdsString(descriptor->name, 64) ? descriptor->name : "(unnamed)";
        if (!gaugeListsEnd(image_, descriptor)) {
            const std::string cause = unendedListsCause("gauge " + named);
            report.failFrom(cause, cause + " inside the module, so the host would read on past it; the gauge was not started");
            // One unended list gives up the whole session, including gauges already accepted, and
            // no watcher has been installed yet.
            return;
        }
        SessionGauge gauge;
        gauge.descriptor = descriptor;
        gauge.name = image_.holdsString(descriptor->name, 64) ? descriptor->name : "(unnamed)";
        // The labels are built once here because RoutineScope takes a plain character pointer,
        // which has to stay valid for the length of a call.
        for (int r = 0; r < gaugeRoutineCount; ++r)
            gauge.routineLabels[r] =
                std::string(gaugeRoutineName(static_cast<GaugeRoutineId>(r))) + " of gauge " + gauge.name;
        // The kind alone does not justify the cast: the larger TextElement must also lie wholly
        // inside the image.
        for (ElementCommon* element : gaugeElements(image_, descriptor))
            if (element->kind == elementKindText && image_.contains(element, sizeof(TextElement)))
                gauge.textElements.push_back(reinterpret_cast<TextElement*>(element));
        // Labels run parallel to textElements, but count from 1: index 0 is "text element 1".
        for (size_t i = 0; i < gauge.textElements.size(); ++i)
            gauge.callbackLabels.push_back("the text callback of text element " + std::to_string(i + 1) +
                                           " of gauge " + gauge.name);
        gauges_.push_back(std::move(gauge));
    }
    // Done after gauges_ has stopped growing, since the slots keep pointers to label text owned by
    // its entries.
    if (watchCallbacks)
        for (SessionGauge& gauge : gauges_) this->watchCallbacks(gauge);
    if (gauges_.empty()) {
        report.failFrom("the module's Linkage lists no gauge", "the module's Linkage lists no gauge");
        return;
    }
    ready_ = true;
}

GaugeSession::~GaugeSession() { unload(); }

// Swaps each callback for a watcher until the slots run out; with all 64 taken, the remaining
// elements keep the module's own callback and are called unwatched.
void GaugeSession::watchCallbacks(SessionGauge& gauge) {
    for (size_t i = 0; i < gauge.textElements.size() && watchedInUse < watchSlots; ++i) {
        TextElement* element = gauge.textElements[i];
        // A null callback or one outside the module's code stays as it is, so the host meets what
        // the module really supplied.
        if (!element->callback || !image_.executable(reinterpret_cast<const void*>(element->callback))) continue;
        // The slot is filled before the element points at its watcher, and both lines use the same
        // index; the increment comes last.
        watched[watchedInUse] = {element->callback, gauge.callbackLabels[i].c_str(), &report_};
        element->callback = watcher(watchedInUse++);
    }
}

// The order must follow GaugeRoutineId, as in gaugeRoutineName.
const void* routineAddress(const SessionGauge& gauge, GaugeRoutineId routine) {
    const GaugeDescriptor* d = gauge.descriptor;
    const void* routines[] = {reinterpret_cast<const void*>(d->onQuery), reinterpret_cast<const void*>(d->onInstall),
                              reinterpret_cast<const void*>(d->onInitialise), reinterpret_cast<const void*>(d->onUpdate),
                              reinterpret_cast<const void*>(d->onRender), reinterpret_cast<const void*>(d->onDraw),
                              reinterpret_cast<const void*>(d->onKill)};
    return routines[static_cast<int>(routine)];
}

// Returns 0 without calling when the descriptor's address is not code of the module. A parameter
// given for a routine other than install or render is ignored.
uint32_t GaugeSession::call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    const void* address = routineAddress(gauge, routine);
    const int index = static_cast<int>(routine);
    const std::string& label = gauge.routineLabels[index];
    if (!image_.executable(address)) {
        report_.failFrom(label + " is not code of the module",
                         label + " is not code of the module (" + image_.where(address) + "), so it was not called");
        return 0;
    }
    // The argument count and return kind are given to callModule per routine: install and render
    // take one word, and query alone returns one.
    const bool takesParameter = routine == GaugeRoutineId::install || routine == GaugeRoutineId::render;
    RoutineScope scope(label.c_str());
    const ModuleCallResult result = callModule(address, &parameter, takesParameter ? 1 : 0,
                                               routine == GaugeRoutineId::query ? ReturnKind::word : ReturnKind::nothing);
    if (!result.broken.empty()) report_.failFrom(label + " " + result.rules, label + ": " + result.broken);
    // These are picked up straight after the routine that supplies them; before that, the session
    // knows no module variables and no mouse regions.
    if (routine == GaugeRoutineId::initialise) noteVariables();
    if (routine == GaugeRoutineId::install) gauge.mouseRegions = host_->installedMouseRegions();
    return result.word;
}

void GaugeSession::start(SessionGauge& gauge, uint32_t installParameter) {
    call(gauge, GaugeRoutineId::install, installParameter);
    call(gauge, GaugeRoutineId::initialise);
}

void GaugeSession::pass(SessionGauge& gauge) {
    call(gauge, GaugeRoutineId::update);
    call(gauge, GaugeRoutineId::render, 0);
    call(gauge, GaugeRoutineId::draw);
}

// The element index counts from 0 and must be below textElements.size(). A null `given` means the
// value is put into words here.
double GaugeSession::callTextCallback(SessionGauge& gauge, size_t element, double value, const char* given) {
    TextElement* text = gauge.textElements[element];
    // The watcher in the element's place would name it the same; call the module's own.
    const void* callback = reinterpret_cast<const void*>(text->callback);
    // Compares the element's address with each watcher in use to get back to the original; an
    // element that was never watched matches none and keeps its own address.
    for (int slot = 0; slot < watchedInUse; ++slot)
        if (reinterpret_cast<const void*>(watcher(slot)) == callback)
            callback = reinterpret_cast<const void*>(watched[slot].original);
    // The value goes into this label, but the first text of a failure leaves it out, so NaN and 0
    // breaking the same rule give the same cause.
    std::string label = gauge.callbackLabels[element] + ", given " + (given ? given : describeValue(value).c_str());
    RoutineScope scope(label.c_str());
    const ModuleCallResult result = callWithDouble(callback, value);
    if (!result.broken.empty()) report_.failFrom(gauge.callbackLabels[element] + " " + result.rules, label + ": " + result.broken);
    return result.floating;
}

std::vector<const MouseRegion*> GaugeSession::handlerRegions(const SessionGauge& gauge) const {
    std::vector<const MouseRegion*> regions;
    // The order of the tests matters: a record is read only after it is known to lie inside the
    // image. The walk ends at the end record, at the edge of the image or once 256 handlers are
    // collected.
    for (const MouseRegion* region = gauge.mouseRegions;
         region && regions.size() < 256 && image_.contains(region, sizeof *region) && region->kind != mouseRegionEnd;
         ++region)
        if (region->kind == mouseRegionOpen && region->handler &&
            image_.executable(reinterpret_cast<const void*>(region->handler)))
            regions.push_back(region);
    return regions;
}

// `region` must point into gauge.mouseRegions, because its record number is the distance from the
// start plus one: a distance of 2 is record 3. A very long gauge name is cut to fit the label.
uint32_t GaugeSession::callMouseHandler(SessionGauge& gauge, const MouseRegion* region, uint32_t first, uint32_t second) {
    char label[200];
    std::snprintf(label, sizeof label, "the mouse handler of region record %d of gauge %s, given 0x%08X and 0x%08X",
                  static_cast<int>(region - gauge.mouseRegions) + 1, gauge.name.c_str(), first, second);
    RoutineScope scope(label);
    const uint32_t arguments[] = {first, second};
    const size_t callsBefore = host_->calls().size();
    const ModuleCallResult result =
        callModule(reinterpret_cast<const void*>(region->handler), arguments, 2, ReturnKind::word);
    // Looks only at calls made during this handler and stops at the first forbidden one, so one
    // call of a handler gives at most one such failure.
    for (size_t i = callsBefore; i < host_->calls().size(); ++i) {
        const HostService service = host_->calls()[i].service;
        if (service != HostService::sendEvent && service != HostService::refreshVariable) {
            report_.failFrom("a mouse handler of gauge " + gauge.name + " calls " + serviceName(service),
                             std::string(label) + " called " + describeCall(host_->calls()[i]) +
                         "; a mouse handler may send events and refresh variables, nothing else");
            break;
        }
    }
    if (!result.broken.empty())
        report_.failFrom("the mouse handler of region record " + std::to_string(region - gauge.mouseRegions + 1) +
                             " of gauge " + gauge.name + " " + result.rules,
                         std::string(label) + ": " + result.broken);
    return result.word;
}

// The module variables are whatever its onInitialise handed initialiseVariable.
void GaugeSession::noteVariables() {
    // Runs after every onInitialise, so variables already noted are skipped by address. Those
    // outside the image are dropped, which lets later code read their ids.
    for (HostVariable* variable : host_->moduleVariables()) {
        bool known = false;
        for (HostVariable* seen : moduleVariables_) known = known || seen == variable;
        if (!known && image_.contains(variable, sizeof *variable)) moduleVariables_.push_back(variable);
    }
}

// Ids come out once each, in order of first appearance, with 0 taken as no variable: sources 5, 0,
// 5 and a module variable 7 give 5, 7. The module variables are kept per session, so those noted
// for another gauge are included too.
std::vector<uint32_t> GaugeSession::variableIds(const SessionGauge& gauge) const {
    std::vector<uint32_t> ids;
    auto add = [&ids](uint32_t id) {
        if (!id) return;
        for (uint32_t seen : ids)
            if (seen == id) return;
        ids.push_back(id);
    };
    for (const TextElement* element : gauge.textElements)
        for (const HostVariable& source : element->sources) add(source.id);
    for (const HostVariable* variable : moduleVariables_) add(variable->id);
    return ids;
}

void GaugeSession::setVariables(const SessionGauge& gauge, double value) {
    for (uint32_t id : variableIds(gauge)) host_->setVariable(id, value);
}

std::string describeShow(const ElementShow& show) {
    return "\"" + show.text + "\" in " + hexWord(show.colour) + (show.hidden ? ", hidden" : ", shown");
}

std::vector<ElementShow> GaugeSession::show(const SessionGauge& gauge) const {
    std::vector<ElementShow> shown;
    for (const TextElement* element : gauge.textElements) {
        ElementShow one;
        // A null buffer shows as empty text. The length is bounded by maximumTextLength + 1, so a
        // text without its terminator is not read any further.
        if (element->textBuffer)
            one.text.assign(element->textBuffer, strnlen(element->textBuffer, element->maximumTextLength + 1));
        one.colour = element->foregroundColour;
        one.hidden = element->common.flags & elementHiddenBit;
        shown.push_back(one);
    }
    return shown;
}

// The host names elements by address; the findings name them as the checks do.
void GaugeSession::collectHostErrors() {
    // Each error is copied because the address in it is rewritten: the second element of Tavrin
    // becomes "text element 2 of gauge Tavrin". Addresses differ between loads, and these words do
    // not.
    for (std::string error : host_->contractErrors()) {
        for (const SessionGauge& gauge : gauges_)
            for (size_t i = 0; i < gauge.textElements.size(); ++i) {
                const std::string address = "text element " + hexAddress(gauge.textElements[i]);
                const size_t at = error.find(address);
                if (at != std::string::npos)
                    error.replace(at, address.size(), "text element " + std::to_string(i + 1) + " of gauge " + gauge.name);
            }
        // The same complaint in several checks is one fault of the module.
        report_.failFrom(error, "the host saw: " + error);
    }
    // Emptied so that a second collection, such as the one in unload, does not report the same
    // errors again.
    host_->clearRecords();
}

void GaugeSession::unload() {
    // Covers a session whose module never loaded.
    if (!module_.module) return;
    // The host's complaints are collected and the imports detached while the module is still
    // loaded.
    collectHostErrors();
    imports_.detach();
    std::string label = "unloading the module (moduleDeinit, then its entry routine)";
    RoutineScope scope(label.c_str());
    // A null moduleDeinit is allowed. One that points outside the module's code is set to null, so
    // that unloading finds nothing to call there.
    if (module_.linkage->moduleDeinit && !image_.executable(reinterpret_cast<const void*>(module_.linkage->moduleDeinit))) {
        report_.fail("moduleDeinit is not code of the module; the module was unloaded without it");
        module_.linkage->moduleDeinit = nullptr;
    }
    const FpuState before = readFpuState();
    unloadGaugeModule(&module_);
    const std::string changed = describeFpuChange(before, readFpuState());
    if (!changed.empty()) {
        report_.failFrom("unloading the module changes the floating-point state", label + ": " + changed);
        restoreFpuState(before);
    }
    // The image no longer describes loaded memory. gauges_ and moduleVariables_ keep their old
    // pointers, which must not be followed from here on.
    image_ = ModuleImage();
}

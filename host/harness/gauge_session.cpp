#include "gauge_session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/file_paths.h"
#include "common/text_format.h"
#include "fpu_state.h"
#include "lifetime_objects.h"
#include "load_failure.h"
#include "module_call.h"
#include "stand_in/loaded_module.h"
#include "stand_in/panel_window.h"
#include "stand_in/record_names.h"
#include "stand_in_sound.h"
#include "window_objects.h"

namespace {

template <typename Target>
Target* at(uint32_t address) {
    return reinterpret_cast<Target*>(static_cast<uintptr_t>(address));
}

// A mouse handler may send events and refresh variables, nothing else: the
// first call since `from` that breaks the rule, or null.
const ServiceCall* forbiddenHandlerCall(const std::vector<ServiceCall>& calls, size_t from) {
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].service != HostService::sendEvent && calls[i].service != HostService::refreshVariable)
            return &calls[i];
    return nullptr;
}

}  // namespace

std::string failedWhere(const RoutineCall& call) {
    switch (call.kind) {
        case RoutineKind::gaugeRoutine: return gaugeRoutineName(call.routine);
        case RoutineKind::anyMouseHandler: return "a mouse handler";
        default: return describeRoutine(routineOnly(call));
    }
}

const char* gaugeRoutineName(GaugeRoutineId routine) { return ::gaugeRoutineName(static_cast<int>(routine)); }

const void* routineAddress(const SessionGauge& gauge, GaugeRoutineId routine) {
    return at<const void>(gauge.walked->routines[static_cast<int>(routine)]);
}

HWND checkPanelWindow() {
    static HWND window = createActivePanelWindow();
    return window;
}

std::string readOnlyElementCause(const std::string& gauge) {
    return "an element of gauge " + gauge + " lies in read-only memory, where the host writes";
}

std::string describeShow(const ElementShow& show) { return describeShown(show.text, show.colour, show.hidden); }

GaugeSession::GaugeSession(const SessionOptions& options, CheckReport& report)
    : report_(report), instruments_(options.instruments), watchCallbacks_(options.watchCallbacks),
      keepTrace_(options.keepTrace),
      host_(std::make_unique<StandInHost>()) {
    if (instruments_) checkPanelWindow();
    load(options);
}

GaugeSession::~GaugeSession() { unload(); }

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
    const FpuState before = readFpuState();
    // DllMain and moduleInit run inside the load.
    const RoutineCall loading = RoutineCall::of(instruments_ ? RoutineKind::loadChecked : RoutineKind::load);
    const CallOutcome outcome = guardedBody(nullptr, loading, [&] {
        loaded = loadGaugeModule(options.modulePath, host_->services(), options.placement, &module_, &error, &refusal);
    });
    if (!outcome.returned) {
        faultedWhileLoading_ = true;
        loadFault_ = outcome.fault;
        loadFailure_ = {exitContractBroken, outcome.where + ": " + outcome.fault.what};
        return;
    }
    if (!loaded) {
        module_ = LoadedGaugeModule{};
        if (instruments_ && refusal == LoadRefusal::windowsRefused) {
            const std::string why = whyModuleWillNotLoad(options.modulePath);
            if (!why.empty()) error = why;
        }
        loadFailure_ = {exitBadModule, error};
        report_.failFrom("the module cannot be loaded: " + error, "cannot load the module: " + error);
        return;
    }
    if (instruments_) {
        const std::string changed = describeFpuChange(before, readFpuState());
        if (!changed.empty()) {
            report_.failFrom("loading the module changes the floating-point state", describeRoutine(loading) + ": " + changed);
            restoreFpuState(before);
        }
    }
    image_ = imageOfLoadedModule(module_.module);
    records_ = walkRecords(image_, ModuleImage::word(module_.linkage));
    std::vector<ImportCounters::Substitute> substitutes = options.substitutes;
    if (instruments_) {
        if (!options.realSound)
            substitutes.push_back({"DirectSoundCreate", reinterpret_cast<void*>(&standInDirectSoundCreate)});
        if (options.watchCallbacks) {
            for (const ImportCounters::Substitute& watched : windowObjectSubstitutes()) substitutes.push_back(watched);
            for (const ImportCounters::Substitute& watched : lifetimeObjectSubstitutes()) substitutes.push_back(watched);
        }
    }
    if (instruments_ || !substitutes.empty()) {
        if (!imports_.attach(image_, substitutes, &error)) {
            if (instruments_) {
                report_.warn("imports not counted: " + error);
            } else {
                loadFailure_ = {exitBadModule, error};
                return;
            }
        }
    }
    takeGauges();
    if (instruments_) hostRecords_.start(host_.get(), module_.importTable, image_);
}

void GaugeSession::takeGauges() {
    // A damaged record stops the tools that show the panel; the checker names
    // each in its records checks, and refuses only what the host would read past.
    if (!instruments_ && !records_.problems.empty()) {
        loadFailure_ = {exitBadModule, "its records cannot be read: " + records_.firstProblem()};
        return;
    }
    for (const WalkedGauge& walked : records_.gauges) {
        if (!walked.listsEnd) {
            const std::string cause = unendedListsCause(walked.name);
            report_.failFrom(cause, cause + " inside the module, so the host would read on past it; the gauge was not started");
            loadFailure_ = {exitBadModule, cause};
            return;
        }
        // Named before the host trips over them: records the host writes into, lying in read-only memory.
        if (instruments_)
            for (const WalkedElement& element : walked.elements) {
                const uint32_t size = element.isText() ? sizeof(TextElement) : element.isBitmap() ? sizeof(BitmapElement)
                                                                                                 : sizeof(ElementCommon);
                if (image_.writable(element.address, size)) continue;
                const std::string cause = readOnlyElementCause(walked.name);
                report_.failFrom(cause, element.name + " is read-only, and the host writes into it in installElements; "
                                        "the gauge was not started");
                loadFailure_ = {exitBadModule, cause};
                return;
            }
        SessionGauge gauge;
        gauge.walked = &walked;
        gauge.descriptor = at<GaugeDescriptor>(walked.address);
        gauge.name = walked.name;
        for (int r = 0; r < gaugeRoutineCount; ++r) gauge.routineLabels[r] = routineLabel(gauge.name, r);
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
    if (instruments_ && watchCallbacks_) host_->setCaller(this);
    ready_ = true;
}

SessionGauge* GaugeSession::gauge(const std::string& name) {
    for (SessionGauge& gauge : gauges_)
        if (gauge.walked->nameReadable && gauge.name == name) return &gauge;
    return nullptr;
}

CallOutcome GaugeSession::callGuarded(SessionGauge* gauge, const RoutineCall& call, void (*body)(void*),
                                      void* context) {
    CallOutcome outcome;
    const std::string where = failedWhere(call);
    if (gauge && gauge->faulted) {
        outcome.returned = false;
        outcome.where = where;
        outcome.fault.what = "it faulted before and is not called again";
        return outcome;
    }
    host_->activate();
    SessionGauge* outerGauge = calling_;
    calling_ = gauge;
    outcome.returned = guardedCall(body, context, call, image_.size() ? &image_ : nullptr, &outcome.fault);
    calling_ = outerGauge;
    outcome.where = where;
    if (!outcome.returned && !host_->callbackRunning().empty())
        outcome.where = textCallbackOf(host_->callbackRunning()) + ", during " + where;
    noteCalls();
    if (!outcome.returned) {
        if (gauge) gauge->faulted = true;
        if (keepTrace_)
            trace_.push_back(TraceEntry{context_, gauge ? gauge->name : moduleFile_,
                                        std::string(outcome.fault.hung ? "HUNG in " : "CRASHED in ") + outcome.where +
                                            ": " + outcome.fault.what,
                                        true});
    }
    return outcome;
}

CallOutcome GaugeSession::call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    const int index = static_cast<int>(routine);
    const std::string& label = gauge.routineLabels[index];
    const void* address = routineAddress(gauge, routine);
    if (instruments_ && !image_.executable(address)) {
        report_.failFrom(label + " is not code of the module",
                         label + " is not code of the module (" + image_.where(address) + "), so it was not called");
        return CallOutcome{};
    }
    const bool takesParameter = routine == GaugeRoutineId::install || routine == GaugeRoutineId::render;
    const ReturnKind returns = routine == GaugeRoutineId::query ? ReturnKind::word : ReturnKind::nothing;
    uint32_t word = 0;
    // The guard names a hang that cannot be undone by its step, as its last words.
    RoutineCall scope = gauge.routineCall(routine);
    if (keepTrace_) scope.during = contextWords_.c_str();
    CallOutcome outcome = guardedBody(&gauge, scope, [&] {
        if (instruments_) {
            const ModuleCallResult result = callModule(address, &parameter, takesParameter ? 1 : 0, returns);
            judgeHandedBack(label, label, result);
            word = result.word;
        } else {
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
        }
    });
    outcome.word = word;
    if (routine == GaugeRoutineId::initialise) noteVariables();
    if (routine == GaugeRoutineId::install) gauge.mouseRegions = host_->installedMouseRegions();
    return outcome;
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

CallOutcome GaugeSession::click(SessionGauge& gauge, int32_t x, int32_t y, bool* handled, uint32_t mouseFlags) {
    *handled = false;
    uint32_t result = 0;
    CallOutcome outcome = guardedBody(&gauge, RoutineCall::ofGauge(RoutineKind::anyMouseHandler, gauge.name.c_str()), [&] {
        *handled = host_->click(x, y, mouseFlags);
        if (*handled && !host_->handlerRuns().empty()) result = host_->handlerRuns().back().result;
    });
    outcome.word = result;
    return outcome;
}

// What one call handed back that the convention asks for, and what it did to
// the host's records; `label` names the routine, `named` the call (with its values).
void GaugeSession::judgeHandedBack(const std::string& label, const std::string& named, const ModuleCallResult& result) {
    if (!result.convention.broken.empty())
        report_.failFrom(label + " " + result.convention.rules, named + ": " + result.convention.broken, Rule::convention);
    if (!result.fpu.broken.empty())
        report_.failFrom(label + " " + result.fpu.rules, named + ": " + result.fpu.broken, Rule::fpuState);
    for (const std::string& change : hostRecords_.takeChanges())
        report_.failFrom(label + " writes into the host's records",
                         named + " changed " + change + "; the host's records are the host's, which a gauge only reads "
                                 "(put back as the host had them)",
                         Rule::serviceCalls);
}

// A callback or handler the host would call that is not code of the module is named, not called.
bool GaugeSession::refusedAsNoCode(const std::string& label, const void* routine) {
    if (image_.executable(routine)) return false;
    report_.failFrom(label + " is not code of the module",
                     label + " points to " + image_.where(routine) + ", which is not code of the module, so it was not called");
    return true;
}

double GaugeSession::callText(TextElement* element, const std::string& name, double value) {
    // The host names the element; the gauge running knows its number.
    const std::string label = textCallbackOf(name);
    RoutineCall call = RoutineCall::named(label.c_str());
    if (calling_)
        for (size_t i = 0; i < calling_->textElements.size(); ++i)
            if (calling_->textElements[i] == element) call = calling_->textCallbackCall(i);
    if (refusedAsNoCode(label, reinterpret_cast<const void*>(element->callback))) return 0;
    call.given = RoutineGiven::value;
    call.value = value;
    return callTextGuarded(call, reinterpret_cast<const void*>(element->callback), value, true);
}

// `byHost`: run inside updateElements, where a text callback calls no host
// service, and named without its value; else called by a check, which names it.
double GaugeSession::callTextGuarded(const RoutineCall& call, const void* callback, double value, bool byHost) {
    const std::string routine = describeRoutine(routineOnly(call));
    const std::string named = byHost ? routine : describeRoutine(call);
    RoutineScope scope(call, &image_);
    const size_t callsBefore = host_->calls().size();
    const ModuleCallResult result = callWithDouble(callback, value);
    if (byHost && host_->calls().size() > callsBefore)
        report_.failFrom(routine + " calls host services",
                         routine + " called " + describeCall(host_->calls()[callsBefore]) +
                             "; a text callback calls no host service, as the host runs it inside updateElements",
                         Rule::serviceCalls);
    judgeHandedBack(routine, named, result);
    return result.floating;
}

// The one rule for what a mouse handler may call is judged here, for the
// host's clicks and the checks' calls alike.
uint32_t GaugeSession::callHandlerGuarded(const RoutineCall& call, const void* handler, uint32_t first, uint32_t second) {
    const std::string routine = describeRoutine(routineOnly(call));
    const std::string named = describeRoutine(call);
    RoutineScope scope(call, &image_);
    const uint32_t arguments[] = {first, second};
    const size_t callsBefore = host_->calls().size();
    const ModuleCallResult result = callModule(handler, arguments, 2, ReturnKind::word);
    if (const ServiceCall* forbidden = forbiddenHandlerCall(host_->calls(), callsBefore))
        report_.failFrom(anyMouseHandlerLabel(call.gauge) + " calls " + serviceName(forbidden->service),
                         named + " called " + describeCall(*forbidden) +
                             "; a mouse handler may send events and refresh variables, nothing else",
                         Rule::handlerServices);
    judgeHandedBack(routine, named, result);
    return result.word;
}

uint32_t GaugeSession::callHandler(const MouseRegion* region, int record, uint32_t point, uint32_t flags) {
    const RoutineCall call = RoutineCall::ofGauge(RoutineKind::mouseHandler, calling_ ? calling_->name.c_str() : "the gauge", record);
    if (refusedAsNoCode(describeRoutine(call), reinterpret_cast<const void*>(region->handler))) return 0;
    return callHandlerGuarded(call, reinterpret_cast<const void*>(region->handler), point, flags);
}

double GaugeSession::callTextCallback(SessionGauge& gauge, size_t element, double value, const char* given) {
    RoutineCall call = gauge.textCallbackCall(element);
    call.given = given ? RoutineGiven::namedValue : RoutineGiven::value;
    call.valueName = given ? given : "";
    call.value = value;
    host_->activate();
    const void* callback = reinterpret_cast<const void*>(gauge.textElements[element]->callback);
    if (refusedAsNoCode(gauge.callbackLabels[element], callback)) return 0;
    return callTextGuarded(call, callback, value, false);
}

std::vector<const MouseRegion*> GaugeSession::handlerRegions(const SessionGauge& gauge) const {
    std::vector<const MouseRegion*> regions;
    if (!gauge.mouseRegions) return regions;
    for (const WalkedRegion& region : walkMouseRegions(image_, ModuleImage::word(gauge.mouseRegions), gauge.name).records)
        if (region.kind == mouseRegionOpen && region.handler && image_.executable(region.handler))
            regions.push_back(at<const MouseRegion>(region.address));
    return regions;
}

uint32_t GaugeSession::callMouseHandler(SessionGauge& gauge, const MouseRegion* region, uint32_t first, uint32_t second) {
    RoutineCall call = gauge.mouseHandlerCall(static_cast<int>(region - gauge.mouseRegions) + 1);
    call.given = RoutineGiven::twoWords;
    call.words[0] = first;
    call.words[1] = second;
    host_->activate();
    return callHandlerGuarded(call, reinterpret_cast<const void*>(region->handler), first, second);
}

// The module variables are whatever its onInitialise handed initialiseVariable.
void GaugeSession::noteVariables() {
    for (HostVariable* variable : host_->moduleVariables()) {
        bool known = false;
        for (HostVariable* seen : moduleVariables_) known = known || seen == variable;
        if (!known && image_.contains(variable, sizeof *variable)) moduleVariables_.push_back(variable);
    }
}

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

std::string GaugeSession::lastText(const TextElement* element) const {
    auto found = lastTexts_.find(element);
    return found == lastTexts_.end() ? std::string() : found->second;
}

// With keepTrace, what the host recorded is taken as it comes: the calls into
// the trace, the last texts, the broken contracts with their step; the
// host's records are then emptied, so a session that runs for hours keeps
// only what it has taken.
void GaugeSession::noteCalls() {
    if (!keepTrace_) return;
    const std::string name = calling_ ? calling_->name : gauges_.empty() ? moduleFile_ : gauges_.front().name;
    for (const ServiceCall& call : host_->calls()) {
        trace_.push_back(TraceEntry{context_, name, describeCall(call), false});
        if (call.service == HostService::sendEvent && call.arguments.size() >= 2)
            sentEvents_.push_back(SentEvent{call.arguments[0], call.arguments[1], context_});
    }
    for (const CallbackRun& run : host_->callbackRuns())
        if (!run.text.empty()) lastTexts_[run.element] = run.text;
    for (const ContractError& error : host_->contractErrors()) problems_.push_back(context_.words() + ": " + error.words);
    host_->clearRecords();
}

std::vector<GaugeSession::SentEvent> GaugeSession::takeSentEvents() {
    std::vector<SentEvent> sent;
    sent.swap(sentEvents_);
    return sent;
}

std::vector<std::string> GaugeSession::takeProblems() {
    std::vector<std::string> problems;
    problems.swap(problems_);
    return problems;
}

void GaugeSession::collectHostErrors() {
    noteCalls();
    // The same complaint in several checks is one fault of the module.
    for (const ContractError& error : host_->contractErrors()) report_.failFrom(error.words, "the host saw: " + error.words);
    host_->clearRecords();
}

void GaugeSession::unload() {
    if (!module_.module) return;
    // A module that faulted stays loaded, untouched, until the process ends.
    if (faultedWhileLoading_) return;
    for (const SessionGauge& gauge : gauges_)
        if (gauge.faulted) return;
    collectHostErrors();
    host_->setCaller(nullptr);
    hostRecords_.stop();
    if (instruments_ && module_.linkage->moduleDeinit && !image_.executable(reinterpret_cast<const void*>(module_.linkage->moduleDeinit))) {
        report_.fail("moduleDeinit is not code of the module; the module was unloaded without it");
        module_.linkage->moduleDeinit = nullptr;
    }
    const FpuState before = readFpuState();
    const RoutineCall unloading = RoutineCall::of(instruments_ ? RoutineKind::unloadChecked : RoutineKind::moduleDeinit);
    const std::string label = describeRoutine(unloading);
    const ModuleImage unloaded = image_;
    const CallOutcome outcome = guardedBody(nullptr, unloading, [&] {
        unloadGaugeModule(&module_, [](void* session) { static_cast<GaugeSession*>(session)->afterDeinit(); }, this);
    });
    if (!outcome.returned) {
        faultedWhileLoading_ = true;
        problems_.push_back(context_.words() + ": " + label + " " + (outcome.fault.hung ? "hung" : "crashed") + ": " +
                            outcome.fault.what);
        return;
    }
    if (instruments_) {
        const std::string changed = describeFpuChange(before, readFpuState());
        if (!changed.empty()) {
            report_.failFrom("unloading the module changes the floating-point state", label + ": " + changed);
            restoreFpuState(before);
        }
    }
    noteModuleUnloaded(unloaded);
    image_ = ModuleImage();
    gauges_.clear();
}

// Once moduleDeinit has run, nothing of the module may be left to call its
// code: what is still set or running is ended here, before the unload, and named.
void GaugeSession::afterDeinit() {
    imports_.detach();
    if (!instruments_ || !watchCallbacks_) return;
    for (const LeftObjects& left : endWhatWouldCallTheModule()) {
        const bool thread = left.kind == "thread";
        const bool one = left.count == 1;
        report_.failFrom(left.routine + " leaves " + (thread ? "a thread running" : "a " + left.kind + " set") + " after onKill",
                         left.routine + (thread ? " started " : " set ") +
                             (one ? "a " + left.kind + " (" : std::to_string(left.count) + " " + left.kind + "s (the first ") +
                             left.detail + ") " + (one ? "" : "all ") + (thread ? "still running" : "still set") +
                             " after onKill and moduleDeinit, where it would call into the module after its unload; "
                             "the checker ended " + (one ? "it" : "them"),
                         Rule::lifetimes);
    }
}

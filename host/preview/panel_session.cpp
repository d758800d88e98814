#include "panel_session.h"

#include <algorithm>
#include <cstring>

#include "command_error.h"
#include "common/file_paths.h"
#include "gauge_painter.h"
#include "harness/import_counters.h"
#include "stand_in/panel_window.h"

struct PanelSession::RunningGauge {
    PanelGaugeEntry entry;
    StandInHost host;
    LoadedGaugeModule module;
    GaugeDescriptor* descriptor = nullptr;
    std::string name;  // the gauge's name, kept for after the module is unloaded
    SIZE extent = {0, 0};
    std::map<const TextElement*, std::string> labels;
    size_t callsSeen = 0;
    size_t runsSeen = 0;
    size_t errorsSeen = 0;
    std::vector<std::string> errors;
    // Its DirectSoundCreate import made the watching one; put back before unloading.
    ImportCounters imports;
};

namespace {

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

std::string gaugeNamesOf(const LoadedGaugeModule& module) {
    std::string names;
    for (GaugeDescriptor* const* descriptor = module.linkage->descriptors; *descriptor; ++descriptor)
        names += std::string(names.empty() ? "" : ", ") + ((*descriptor)->name ? (*descriptor)->name : "(no name)");
    return names.empty() ? "none" : names;
}

std::string bufferText(const TextElement* element) {
    if (!element->textBuffer) return std::string();
    return std::string(element->textBuffer, strnlen(element->textBuffer, element->maximumTextLength));
}

}  // namespace

PanelSession::PanelSession(const PanelLayout& layout) : soundCallsSeen_(soundCalls().size()) {
    for (const PanelGaugeEntry& entry : layout.gauges) {
        auto gauge = std::make_unique<RunningGauge>();
        gauge->entry = entry;
        std::string error;
        if (!loadGaugeModule(entry.modulePath, gauge->host.services(), LoadPlacement::preferredBase, &gauge->module,
                             &error))
            failCommand(exitBadModule, entry.modulePath + ": " + error);
        for (const auto& earlier : gauges_)
            if (earlier->module.module == gauge->module.module) {
                unloadGaugeModule(&gauge->module);
                failCommand(exitBadModule, entry.namedAt + ": " + entry.modulePath + " is already on the panel (" +
                                               earlier->entry.namedAt + ")");
            }
        if (entry.gaugeName.empty()) {
            gauge->descriptor = gauge->module.linkage->descriptors[0];
            if (!gauge->descriptor) {
                unloadGaugeModule(&gauge->module);
                failCommand(exitBadModule, entry.modulePath + ": its Linkage lists no gauges");
            }
        } else {
            gauge->descriptor = findGauge(gauge->module, entry.gaugeName.c_str());
            if (!gauge->descriptor) {
                const std::string names = gaugeNamesOf(gauge->module);
                unloadGaugeModule(&gauge->module);
                failCommand(exitBadModule, entry.modulePath + " holds no gauge named " + entry.gaugeName +
                                               " (it holds: " + names + ")");
            }
        }
        // Names are copied before unloading: they live in the module.
        const std::string gaugeName = gauge->descriptor->name ? gauge->descriptor->name : "(no name)";
        gauge->name = gaugeName;
        if (!gauge->descriptor->elements || !gauge->descriptor->elements[0]) {
            unloadGaugeModule(&gauge->module);
            failCommand(exitBadModule, entry.modulePath + ": gauge " + gaugeName + " has no elements");
        }
        std::vector<std::string> problems;
        gauge->extent = gaugeExtent(gauge->module.module, gauge->descriptor, &problems);
        if (gauge->extent.cx <= 0 || gauge->extent.cy <= 0) {
            const std::string why = problems.empty() ? std::string("it has no bitmap element") : problems[0];
            unloadGaugeModule(&gauge->module);
            failCommand(exitBadModule, entry.modulePath + ": gauge " + gaugeName + " has nothing to draw: " + why);
        }
        for (const std::string& problem : problems)
            paintProblems_.push_back(gaugeName + ": " + problem);
        if (entry.x + gauge->extent.cx > width_) width_ = entry.x + gauge->extent.cx;
        if (entry.y + gauge->extent.cy > height_) height_ = entry.y + gauge->extent.cy;
        // Only once the gauge is taken: the ways out above unload the module without detaching.
        if (!gauge->imports.attach(gauge->module.module,
                                   {{"DirectSoundCreate", reinterpret_cast<void*>(&watchingDirectSoundCreate)}}, &error)) {
            unloadGaugeModule(&gauge->module);
            failCommand(exitBadModule, entry.modulePath + ": " + error);
        }
        gauges_.push_back(std::move(gauge));
    }
}

PanelSession::~PanelSession() { stop(); }

void PanelSession::stop() {
    if (stopped_) return;
    stopped_ = true;
    setTraceContext("end of run");
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        if (started_) callGauge(**gauge, [](GaugeDescriptor* d) { d->onKill(); });
        (*gauge)->host.activate();
        (*gauge)->imports.detach();
        unloadGaugeModule(&(*gauge)->module);
    }
    destroyPanelWindow(window_);
    window_ = nullptr;
}

template <typename Call>
void PanelSession::callGauge(RunningGauge& gauge, Call call) {
    gauge.host.activate();
    call(gauge.descriptor);
    collect(gauge);
}

void PanelSession::collect(RunningGauge& gauge) {
    const std::string& name = gauge.name;
    const auto& calls = gauge.host.calls();
    for (; gauge.callsSeen < calls.size(); ++gauge.callsSeen) {
        const ServiceCall& call = calls[gauge.callsSeen];
        trace_.push_back(TraceLine{traceContext_, name, describeCall(call)});
        if (call.service == HostService::sendEvent && call.arguments.size() >= 2)
            sentEvents_.push_back(SentEvent{name, passes_, call.arguments[0], call.arguments[1]});
    }
    // Gauges are called one at a time, so what was played since belongs to this one.
    const std::vector<SoundCall>& sounds = soundCalls();
    for (; soundCallsSeen_ < sounds.size(); ++soundCallsSeen_)
        soundEvents_.push_back(SoundEvent{name, passes_, sounds[soundCallsSeen_]});
    const auto& runs = gauge.host.callbackRuns();
    for (; gauge.runsSeen < runs.size(); ++gauge.runsSeen)
        if (!runs[gauge.runsSeen].text.empty()) gauge.labels[runs[gauge.runsSeen].element] = runs[gauge.runsSeen].text;
    const auto& errors = gauge.host.contractErrors();
    for (; gauge.errorsSeen < errors.size(); ++gauge.errorsSeen)
        gauge.errors.push_back(traceContext_ + ": " + errors[gauge.errorsSeen]);
}

void PanelSession::start() {
    window_ = createActivePanelWindow(width_ + 16, height_ + 40);
    setTraceContext("start");
    for (auto& gauge : gauges_) callGauge(*gauge, [](GaugeDescriptor* d) { d->onInstall(0); });
    for (auto& gauge : gauges_) {
        // A gauge may hand the active window to DirectSound: the panel's, as in the simulator.
        if (window_) activatePanelWindow(window_);
        callGauge(*gauge, [](GaugeDescriptor* d) { d->onInitialise(); });
    }
    started_ = true;
}

void PanelSession::setVariable(uint32_t id, double value) {
    variables_[id] = value;
    for (auto& gauge : gauges_) gauge->host.setVariable(id, value);
}

void PanelSession::runPass() {
    ++passes_;
    for (auto& gauge : gauges_) callGauge(*gauge, [](GaugeDescriptor* d) { d->onUpdate(); });
}

ClickOutcome PanelSession::click(int x, int y) {
    ClickOutcome outcome;
    for (auto gauge = gauges_.rbegin(); gauge != gauges_.rend(); ++gauge) {
        RunningGauge& g = **gauge;
        const int gx = x - g.entry.x;
        const int gy = y - g.entry.y;
        if (gx < 0 || gy < 0 || gx >= g.extent.cx || gy >= g.extent.cy) continue;
        outcome.gauge = g.name;
        g.host.activate();
        const size_t runsBefore = g.host.handlerRuns().size();
        outcome.handled = g.host.click(gx, gy);
        if (outcome.handled && g.host.handlerRuns().size() > runsBefore) outcome.result = g.host.handlerRuns().back().result;
        collect(g);
        break;
    }
    return outcome;
}

Picture PanelSession::drawFrame() {
    for (auto& gauge : gauges_) callGauge(*gauge, [](GaugeDescriptor* d) { d->onRender(0); });
    for (auto& gauge : gauges_) callGauge(*gauge, [](GaugeDescriptor* d) { d->onDraw(); });
    std::vector<PlacedGauge> placed;
    for (const auto& gauge : gauges_)
        placed.push_back(PlacedGauge{gauge->module.module, gauge->descriptor, gauge->entry.x, gauge->entry.y,
                                     gauge->extent});
    std::vector<std::string> problems;
    Picture picture = paintPanel(placed, width_, height_, &problems);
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
            auto label = gauge->labels.find(element);
            state.texts.push_back(TextState{label == gauge->labels.end() ? std::string() : label->second,
                                            bufferText(element), element->foregroundColour,
                                            (element->common.flags & elementHiddenBit) != 0});
        }
        states.push_back(std::move(state));
    }
    return states;
}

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
            const std::string asked(element->fontFace, strnlen(element->fontFace, fontFaceBytes));
            const std::string line = gauge->name + ": " + asked + ", weight " +
                                     std::to_string(element->fontWeight) + ", " +
                                     std::to_string(fontHeightFor(*element, bufferText(element))) +
                                     " px cell (drawn with " +
                                     faceDrawnFor(*element) + ")";
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
        }
    return lines;
}

std::vector<std::string> PanelSession::problems() const {
    std::vector<std::string> problems;
    for (const auto& gauge : gauges_)
        for (const std::string& error : gauge->errors) problems.push_back(gauge->name + ": " + error);
    problems.insert(problems.end(), paintProblems_.begin(), paintProblems_.end());
    return problems;
}

#include "build_under_diff.h"

#include "common/file_paths.h"
#include "preview/command_error.h"
#include "preview/panel_layout.h"

namespace {

// The one place diff loads a build's modules: the layout of the module or
// panel file (whose modules lie beside it), each module by a copy of its
// own, since the two builds may be one file. Whatever judges a module file
// before anything runs it belongs here.
PanelLayout layoutOfCopies(const std::string& target, ModuleCopies& copies) {
    PanelLayout layout = isPanelFileName(target) ? readPanelFile(target, folderOf(target))
                                                 : singleGaugeLayout(target, std::string());
    for (PanelGaugeEntry& entry : layout.gauges) {
        // A panel's modules are beside it: diff has no option to look elsewhere.
        std::string error = missingModuleWords(entry, nullptr);
        if (!error.empty()) failCommand(exitBadModule, error);
        entry.modulePath = copies.copyOf(entry.modulePath, &error);
        if (entry.modulePath.empty()) failCommand(exitBadModule, error);
    }
    return layout;
}

}  // namespace

BuildUnderDiff::BuildUnderDiff(const std::string& target, const std::string& label,
                               const std::vector<std::pair<uint32_t, double>>& values, ModuleCopies& copies)
    : target_(target), label_(label), copies_(copies),
      // What diff compares is what the host shows and the events: no trace of each call.
      panel_(std::make_unique<Panel>(layoutOfCopies(target, copies), false)) {
    for (const auto& [id, value] : values) panel_->setVariable(id, value);
    panel_->start();
    gaugeNames_ = panel_->gaugeNames();
    for (const GaugeState& gauge : panel_->states())
        for (const TextState& text : gauge.texts) elementNames_.push_back(text.name);
    regions_ = panel_->handlerRegions();
    soundsSeen_ = panel_->soundEvents().size();
}

void BuildUnderDiff::observe(int passes, Observation* seen) {
    Panel& panel = *panel_;
    TraceContext when;
    when.kind = TraceContext::Kind::pass;
    for (int i = 0; i < passes; ++i) {
        when.pass = panel.passesRun() + 1;
        panel.setContext(when);
        panel.runPass();
    }
    panel.shows(&seen->shows);
    seen->clickEvents.resize(regions_.size());
    for (size_t i = 0; i < regions_.size(); ++i) {
        when.kind = TraceContext::Kind::click;
        when.x = regions_[i].x;
        when.y = regions_[i].y;
        panel.setContext(when);
        const size_t sentBefore = panel.sentEvents().size();
        panel.click(regions_[i].x, regions_[i].y);
        seen->clickEvents[i].clear();
        for (size_t e = sentBefore; e < panel.sentEvents().size(); ++e)
            seen->clickEvents[i].emplace_back(panel.sentEvents()[e].event, panel.sentEvents()[e].parameter);
    }
    seen->plays.assign(gaugeNames_.size(), 0);
    const std::vector<SoundEvent>& sounds = panel.soundEvents();
    for (; soundsSeen_ < sounds.size(); ++soundsSeen_) {
        if (sounds[soundsSeen_].call.kind != SoundCall::Kind::play) continue;
        for (size_t g = 0; g < gaugeNames_.size(); ++g)
            if (gaugeNames_[g] == sounds[soundsSeen_].gauge) {
                ++seen->plays[g];
                break;
            }
    }
    // A sweep makes millions of service calls, events and plays; what diff
    // compares is taken above, so a sweep of any length holds no more.
    panel.discardTrace();
    panel.discardEvents();
    soundsSeen_ = 0;
}

Picture BuildUnderDiff::picture() {
    TraceContext when;
    when.kind = TraceContext::Kind::frame;
    panel_->setContext(when);
    return panel_->drawFrame();
}

std::vector<std::string> BuildUnderDiff::stop() {
    panel_->stop();
    std::vector<std::string> problems;
    for (const std::string& problem : panel_->problems()) problems.push_back(copies_.withOriginalPaths(problem));
    return problems;
}

// One of the two builds diff compares: a module (its first gauge, as preview
// shows it) or a panel file, loaded once into a panel of its own and driven
// input after input, pass by pass, with no process or reload between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/gauge_session.h"
#include "preview/module_copies.h"
#include "preview/panel.h"
#include "preview/picture.h"

// What a build did with one input.
struct Observation {
    std::vector<ElementShow> shows;  // every text element on the panel, in panel and tree order
    // For each mouse region with a handler, the events (event, parameter) a click on it sent.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> clickEvents;
    std::vector<int> plays;  // for each gauge, the sounds it started during the input
};

class BuildUnderDiff {
public:
    // `label` ("old", "new") names the build in messages. Loads the build
    // (a copy of each of its modules), sets the values given and starts its
    // gauges. Throws
    // CommandError when a module cannot serve or a panel file is malformed,
    // GaugeFailure when a gauge crashes or hangs.
    BuildUnderDiff(const std::string& target, const std::string& label,
                   const std::vector<std::pair<uint32_t, double>>& values, ModuleCopies& copies);

    const std::string& label() const { return label_; }
    const std::string& target() const { return target_; }
    const std::vector<std::string>& gaugeNames() const { return gaugeNames_; }
    const std::vector<std::string>& elementNames() const { return elementNames_; }  // "Tavrin 1"
    const std::vector<HandlerRegion>& regions() const { return regions_; }
    // The modules' paths as given, with the copies' paths in `message` put back.
    std::string withOriginalPaths(const std::string& message) const { return copies_.withOriginalPaths(message); }

    void setVariable(uint32_t id, double value) { panel_->setVariable(id, value); }
    // `passes` update passes, then a click on each mouse region with a
    // handler; what the panel shows, plays and sends, into *seen.
    void observe(int passes, Observation* seen);
    // The frame as it stands (onRender, onDraw and the painter).
    Picture picture();
    // Broken host rules, each prefixed with its gauge; then the gauges are stopped.
    std::vector<std::string> stop();

private:
    std::string target_;
    std::string label_;
    ModuleCopies& copies_;
    std::unique_ptr<Panel> panel_;
    std::vector<std::string> gaugeNames_;
    std::vector<std::string> elementNames_;
    std::vector<HandlerRegion> regions_;
    size_t soundsSeen_ = 0;
};

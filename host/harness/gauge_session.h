// A module loaded into a fresh stand-in host the way the simulator loads it,
// with the checker's instruments on it: every routine and callback is called
// through callModule under its own name, so what it fails to hand back and
// where it crashes are reported in words; its imports are counted; its
// DirectSound is the checker's stand-in unless the options ask for the real one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "check_report.h"
#include "import_counters.h"
#include "module_image.h"
#include "stand_in/gauge_module_file.h"
#include "stand_in/stand_in_host.h"

// What a session needs to know of the run that asks for it.
struct SessionOptions {
    std::string modulePath;
    bool realSound = false;  // the machine's DirectSound, not the checker's stand-in
};

enum class GaugeRoutineId { query, install, initialise, update, render, draw, kill };
constexpr int gaugeRoutineCount = 7;
const char* gaugeRoutineName(GaugeRoutineId routine);  // "onQuery" ...

struct SessionGauge {
    GaugeDescriptor* descriptor = nullptr;
    std::string name;  // as the descriptor gives it
    std::vector<TextElement*> textElements;  // in tree order
    std::string routineLabels[gaugeRoutineCount];  // "onUpdate of gauge Tavrin"
    std::vector<std::string> callbackLabels;       // "the text callback of text element 1 of gauge Tavrin"
    const MouseRegion* mouseRegions = nullptr;     // as onInstall handed them to the host
};

// The routine's address as the gauge's descriptor gives it.
const void* routineAddress(const SessionGauge& gauge, GaugeRoutineId routine);

// What a text element shows after a pass: its text, colour and hidden bit.
struct ElementShow {
    std::string text;
    uint32_t colour = 0;
    bool hidden = false;
    bool operator==(const ElementShow& other) const {
        return text == other.text && colour == other.colour && hidden == other.hidden;
    }
};
std::string describeShow(const ElementShow& show);  // "\"12\" in 0x0000FF00, shown"

class GaugeSession {
public:
    // `watchCallbacks` false leaves the module's own callbacks in its elements,
    // for the bench, which times the module as a host calls it.
    GaugeSession(const SessionOptions& options, CheckReport& report,
                 LoadPlacement placement = LoadPlacement::preferredBase, bool watchCallbacks = true);
    ~GaugeSession();
    GaugeSession(const GaugeSession&) = delete;
    GaugeSession& operator=(const GaugeSession&) = delete;

    // Loaded, with at least one gauge; when not, the report says why.
    bool ready() const { return ready_; }
    StandInHost& host() { return *host_; }
    const LoadedGaugeModule& module() const { return module_; }
    const ModuleImage& image() const { return image_; }
    std::vector<SessionGauge>& gauges() { return gauges_; }
    ImportCounters& imports() { return imports_; }

    // One routine, called the host's way; what it broke is reported as a failure.
    uint32_t call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter = 0);
    // The simulator's steps: install then initialise; one pass of update, render and draw.
    void start(SessionGauge& gauge, uint32_t installParameter = 0);
    void pass(SessionGauge& gauge);

    // A text callback called by the checker itself, outside updateElements.
    double callTextCallback(SessionGauge& gauge, size_t element, double value, const char* given);

    // The regions of the gauge's list (once onInstall has run) that carry a
    // handler in the module's code, and a call of one with two arbitrary words.
    std::vector<const MouseRegion*> handlerRegions(const SessionGauge& gauge) const;
    uint32_t callMouseHandler(SessionGauge& gauge, const MouseRegion* region, uint32_t first, uint32_t second);

    // The ids of the variables a gauge reads: its text sources and the module
    // variables that its onInitialise asked the host for (known once it has run).
    std::vector<uint32_t> variableIds(const SessionGauge& gauge) const;
    // The module variables themselves, as onInitialise handed them to the host.
    const std::vector<HostVariable*>& moduleVariables() const { return moduleVariables_; }
    void setVariables(const SessionGauge& gauge, double value);

    std::vector<ElementShow> show(const SessionGauge& gauge) const;

    // Moves what the host saw broken into the report and empties its records.
    void collectHostErrors();
    // moduleDeinit and unload; also done by the destructor.
    void unload();

private:
    void watchCallbacks(SessionGauge& gauge);
    void noteVariables();

    CheckReport& report_;
    std::unique_ptr<StandInHost> host_;
    LoadedGaugeModule module_;
    ModuleImage image_;
    ImportCounters imports_;
    std::vector<SessionGauge> gauges_;
    std::vector<HostVariable*> moduleVariables_;
    std::string loadLabel_;
    bool ready_ = false;
};

// The active window a gauge may hand to DirectSound: one per process, made on first use.
HWND checkPanelWindow();

// "NaN", "-0", "1.7976931348623157e+308": a value as the findings show it.
std::string describeValue(double value);

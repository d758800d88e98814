// The host's floating-point state. Hosts that draw with Direct3D commonly run
// the x87 at 24-bit precision, and any host may use another rounding mode: a
// gauge must show the same text whatever it is given, and hand back exactly
// the state it was given.
#include "checks.h"
#include "every_call.h"
#include "fed_values.h"
#include "harness/fpu_state.h"
#include "harness/gauge_session.h"

namespace {

// The host's state for one mode, set for the whole of a run and put back after.
class HostFpuScope {
public:
    // The present state is saved and then copied, so that only the two given fields change. MXCSR
    // is left alone on a processor without it.
    HostFpuScope(uint16_t controlWord, uint32_t mxcsr) : saved_(readFpuState()) {
        FpuState state = saved_;
        state.controlWord = controlWord;
        if (hasMxcsr()) state.mxcsr = mxcsr;
        restoreFpuState(state);
    }
    // Runs on early returns too, so a check that gives up does not leave its mode to the next one.
    ~HostFpuScope() { restoreFpuState(saved_); }

private:
    FpuState saved_;
};

// The processor's own default: every SSE exception masked, rounding to nearest, no flush-to-zero.
constexpr uint32_t defaultMxcsr = 0x1F80;

}  // namespace

void checkFpuResultsUnderHostModes(const CheckOptions& options, CheckReport& report) {
    const std::vector<double> values = sweepValues(options.seed);
    std::vector<std::vector<ElementShow>> reference;
    size_t compared = 0;
    for (int mode = 0; mode < hostFpuModeCount; ++mode) {
        HostFpuScope scope(hostFpuModes[mode].controlWord, defaultMxcsr);
        GaugeSession session(options, report);
        if (!session.ready()) return;
        int differences = 0;
        size_t step = 0;
        for (SessionGauge& gauge : session.gauges()) {
            session.start(gauge);
            for (double value : values) {
                session.setVariables(gauge, value);
                // The first pass refreshes the module variables, the second shows them.
                session.call(gauge, GaugeRoutineId::update);
                session.call(gauge, GaugeRoutineId::update);
                std::vector<ElementShow> shown = session.show(gauge);
                if (step % 256 == 0) session.collectHostErrors();
                if (mode == 0) {
                    reference.push_back(std::move(shown));
                } else if (step < reference.size()) {
                    ++compared;
                    for (size_t i = 0; i < shown.size(); ++i)
                        if (!(shown[i] == reference[step][i]) && ++differences <= 3)
                            report.fail("under " + std::string(hostFpuModes[mode].name) + ", " +
                                        gauge.textNames[i] + " shows " +
                                        describeShow(shown[i]) + " for " + describeValue(value) + ", where under " +
                                        hostFpuModes[0].name + " it shows " + describeShow(reference[step][i]));
                }
                ++step;
            }
            session.call(gauge, GaugeRoutineId::kill);
            session.collectHostErrors();
        }
        if (differences > 3)
            report.fail("under " + std::string(hostFpuModes[mode].name) + ", " + std::to_string(differences - 3) +
                        " more differences");
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(values.size()) + " values under each of " + std::to_string(hostFpuModeCount - 1) +
                    " other x87 modes (24- and 64-bit precision, rounding down, up and toward zero): the same text, "
                    "colour and visibility as under 53-bit precision and rounding to nearest");
}

void checkFpuStateHandedBack(const CheckOptions& options, CheckReport& report) {
    // The MXCSR a host that uses SSE might hold: its default, and one with
    // flush-to-zero and rounding up, which a module that resets MXCSR would lose.
    const uint32_t mxcsrs[] = {defaultMxcsr, 0xDF80};
    const int mxcsrCount = hasMxcsr() ? 2 : 1;
    int calls = 0;
    for (int mode = 0; mode < hostFpuModeCount; ++mode)
        for (int m = 0; m < mxcsrCount; ++m) {
            HostFpuScope scope(hostFpuModes[mode].controlWord, mxcsrs[m]);
            GaugeSession session(options, report);
            if (!session.ready()) return;
            for (SessionGauge& gauge : session.gauges()) calls += callEveryRoutine(session, gauge);
        }
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(calls) + " calls of the routines, text callbacks and mouse handlers under " +
                    std::to_string(hostFpuModeCount) + " x87 modes" +
                    (hasMxcsr() ? " and 2 MXCSR settings" : " (no SSE here, so MXCSR unchecked)") +
                    ": each handed back the control word" + (hasMxcsr() ? ", MXCSR" : "") +
                    " and an x87 stack as it found them");
}

/*
 * Times one gauge module and reads its file's sizes, giving a ModuleBench. The file is read first,
 * then the module is loaded in a session and started, its update passes are timed in turn with an
 * idle copy and an optional floor, and after its onKill the initialise and play measurements each
 * start and stop the gauge themselves. Several steps share the session's host and import counters,
 * so the records are cleared and the counters reset between them, and the right host must be
 * active before a gauge is called. A failure is carried in the bench's problem text.
 */
#include "bench_measures.h"

#include <memory>
#include <vector>

#include "common/file_paths.h"
#include "harness/check_report.h"
#include "harness/gauge_session.h"
#include "harness/play_setting.h"
#include "harness/stand_in_sound.h"
#include "stand_in/pe_image.h"
#include "stand_in/stand_in_host.h"

namespace {

double HOST_CALL doNothing(double value) { return value; }

// The module's element tree copied into the host's memory with callbacks that
// do nothing, and its module variables: the same host loop as the module's
// onUpdate, without the module.
class IdleCopy {
public:
    // Needs a started session, because the module variables it copies are the ones noted during
    // the start.
    IdleCopy(GaugeSession& session, const SessionGauge& gauge) : services_(session.host().services()) {
        bitmap_ = *reinterpret_cast<BitmapElement*>(gauge.descriptor->elements[0]);
        // Image and text buffers are dropped, so the copy neither draws on nor writes to what
        // belongs to the module.
        bitmap_.imageRef = nullptr;
        for (const TextElement* original : gauge.textElements) {
            // Each text element has its own allocation, so the pointers put in children_ stay good
            // while texts_ grows.
            texts_.push_back(std::make_unique<TextElement>(*original));
            texts_.back()->callback = doNothing;
            texts_.back()->textBuffer = nullptr;
            children_.push_back(&texts_.back()->common);
        }
        // The child list ends with a null pointer. Its address is taken only after this last
        // push_back, since a growing vector may move its storage.
        children_.push_back(nullptr);
        bitmap_.common.children = children_.data();
        for (const HostVariable* variable : session.moduleVariables()) variables_.push_back(*variable);
        services_->installElements(&bitmap_.common, 0);
    }
    void pass() {
        services_->updateElements(&bitmap_.common);
        for (HostVariable& variable : variables_) services_->refreshVariable(&variable);
    }

private:
    HostServices* services_;
    BitmapElement bitmap_;
    std::vector<std::unique_ptr<TextElement>> texts_;
    std::vector<ElementCommon*> children_;
    std::vector<HostVariable> variables_;
};

double cyclesToNs(uint64_t cycles) { return static_cast<double>(cycles) * nanosecondsPerCycle(); }

// Empties what a host recorded of the timed calls; a broken contract among them
// is the bench's problem, since the figures would be those of a host at odds with the gauge.
void forgetTimedCalls(StandInHost& host, ModuleBench* bench) {
    // Only the first broken contract is kept, so a later one can't hide it. The records go either
    // way, and the next batch starts with none.
    if (!host.contractErrors().empty() && bench->problem.empty())
        bench->problem = "while it was timed, the host saw: " + host.contractErrors().front().words;
    host.clearRecords();
}

void measureFile(const std::string& path, ModuleBench* bench) {
    PeFile file;
    std::string error;
    if (!readPeFile(path, &file, &error)) {
        bench->problem = error;
        return;
    }
    const PeImage& layout = file.image;
    bench->fileSize = layout.fileSize;
    bench->resourceSectionBytes = layout.resourceSectionBytes();
    bench->resourceBytes = layout.directories[pe::resources].size;
    // Builds one line such as "headers 1024, .text 5120, .rsrc 3072", with the sizes the sections
    // take up in the file.
    bench->sections = "headers " + std::to_string(layout.sizeOfHeaders);
    for (const PeSection& section : layout.sections)
        bench->sections += ", " + section.name + " " + std::to_string(section.rawSize);
}

// A loaded floor module, started with the same variables as the module.
struct FloorSession {
    // The session is built from the options and the report, so both stand before it: members are
    // destroyed in reverse order, and the session goes first. The gauge pointer is borrowed from
    // the session and ends with it.
    SessionOptions options;
    CheckReport report;
    std::unique_ptr<GaugeSession> session;
    SessionGauge* gauge = nullptr;
};

// The update passes of the module, of its floor (when there is one) and of the
// idle copy, in interleaved batches whose order turns from sample to sample,
// so that a slower stretch of the machine falls on all alike. Each host is
// made the active one before its batch, and the passes run under the host x87
// control word of the options.
void measurePasses(GaugeSession& session, SessionGauge& gauge, FloorSession* floor, const BenchOptions& options,
                   ModuleBench* bench) {
    // The idle copy is installed in the module's own host, so the two share one host and differ
    // only in whose code the pass runs.
    IdleCopy idle(session, gauge);
    GaugeDescriptor* descriptor = gauge.descriptor;
    GaugeDescriptor* floorDescriptor = floor ? floor->gauge->descriptor : nullptr;
    const uint16_t ownControlWord = hostX87ControlWord();
    setHostX87ControlWord(options.hostX87ControlWord);
    // The floor has to stay last. Without one, runners is 2 and the modulo below yields only 0 and
    // 1, so floorDescriptor, null then, is never used.
    enum Runner { moduleRunner, idleRunner, floorRunner };
    const int runners = floor ? 3 : 2;
    // The runner is chosen once per batch, outside the pass loops, so the choice adds nothing to a
    // single pass. Making the host active does fall within the timed stretch, for each runner
    // alike, and is spread over the whole batch.
    auto runBatch = [&](int runner, int passes) {
        if (runner == floorRunner) {
            floor->session->host().activate();
            for (int i = 0; i < passes; ++i) floorDescriptor->onUpdate();
        } else {
            session.host().activate();
            if (runner == moduleRunner)
                for (int i = 0; i < passes; ++i) descriptor->onUpdate();
            else
                for (int i = 0; i < passes; ++i) idle.pass();
        }
    };
    // Untimed passes first, so that caches and first-use work don't weigh on the first sample.
    // Their records and allocation counts are thrown away below.
    for (int runner = 0; runner < runners; ++runner) runBatch(runner, 2000);
    forgetTimedCalls(session.host(), bench);
    if (floor) forgetTimedCalls(floor->session->host(), bench);
    session.imports().reset();
    std::vector<double> moduleNs, idleNs, floorNs, ratios, floorRatios;
    for (int sample = 0; sample < options.samples; ++sample) {
        uint64_t cycles[3] = {};
        for (int turn = 0; turn < runners; ++turn) {
            // With a floor, sample 0 runs module, idle, floor; sample 1 idle, floor, module;
            // sample 2 floor, module, idle. Without one, the two simply alternate.
            const int runner = (sample + turn) % runners;
            const uint64_t start = cycleCounter();
            runBatch(runner, options.batch);
            cycles[runner] = cycleCounter() - start;
        }
        // Cleared between samples, outside the timed stretches, so the records don't pile up and
        // the clearing isn't billed to a runner.
        forgetTimedCalls(session.host(), bench);
        if (floor) forgetTimedCalls(floor->session->host(), bench);
        moduleNs.push_back(cyclesToNs(cycles[moduleRunner]) / options.batch);
        idleNs.push_back(cyclesToNs(cycles[idleRunner]) / options.batch);
        // Taken within one sample, whose batches ran close together, so a slowdown common to both
        // cancels out: 600 cycles over 200 and 900 over 300 both give 3.
        ratios.push_back(static_cast<double>(cycles[moduleRunner]) / static_cast<double>(cycles[idleRunner]));
        if (floor) {
            floorNs.push_back(cyclesToNs(cycles[floorRunner]) / options.batch);
            floorRatios.push_back(static_cast<double>(cycles[moduleRunner]) / static_cast<double>(cycles[floorRunner]));
        }
    }
    // The last batch may have left the floor's host active, and the caller goes on with the
    // module's, so both the control word and the active host are put back.
    setHostX87ControlWord(ownControlWord);
    session.host().activate();
    // Widened before multiplying, so a large run can't overflow int. Only the module's timed
    // passes are meant, which is what the allocation count is set against.
    bench->passesCounted = static_cast<uint64_t>(options.samples) * static_cast<uint64_t>(options.batch);
    bench->allocationsInPasses = session.imports().allocatorCalls();
    bench->passModule = spreadOf(moduleNs);
    bench->passIdle = spreadOf(idleNs);
    bench->ratio = spreadOf(ratios);
    if (floor) {
        bench->passFloor = spreadOf(floorNs);
        bench->floorRatio = spreadOf(floorRatios);
    }
}

void measureInitialise(GaugeSession& session, SessionGauge& gauge, ModuleBench* bench) {
    GaugeDescriptor* descriptor = gauge.descriptor;
    std::vector<double> us;
    const uint32_t buffersBefore = standInSoundCounts().buffersCreated;
    // Every onInitialise is paired with an onKill outside the timed stretch. The gear lights'
    // player has 32 slots, so 60 opens without a close would run out of them. The first 10 samples
    // are warm-up, which leaves 50.
    for (int sample = 0; sample < 60; ++sample) {
        const uint64_t start = cycleCounter();
        descriptor->onInitialise();
        const uint64_t cycles = cycleCounter() - start;
        descriptor->onKill();
        session.host().clearRecords();
        if (sample >= 10) us.push_back(cyclesToNs(cycles) / 1000);
    }
    bench->soundOpened = standInSoundCounts().buffersCreated > buffersBefore;
    bench->initialise = spreadOf(us);
}

// A play costs what a pass that plays takes beyond a pass that does not, with
// the same variables; both are timed one by one.
void measurePlay(GaugeSession& session, SessionGauge& gauge, ModuleBench* bench, bool realSound) {
    GaugeDescriptor* descriptor = gauge.descriptor;
    descriptor->onInitialise();
    if (!importsDirectSound(session)) {
        bench->playNote = "no sound";
    } else if (realSound) {
        bench->playNote = "not seen with the machine's DirectSound";
    } else {
        const PlaySetting setting = findPlaySetting(session, gauge);
        if (!setting.found) {
            bench->playNote = "no variable made it play";
        } else {
            bench->playNote = "with " + setting.describe();
            std::vector<double> playing, quiet;
            session.imports().reset();
            const uint32_t playsBefore = standInSoundCounts().plays;
            // The gear warning plays on every 28th pass that meets its condition, so 11200 passes
            // in such a setting give about 400 plays.
            for (int pass = 0; pass < 28 * 400; ++pass) {
                const uint32_t plays = standInSoundCounts().plays;
                const uint64_t start = cycleCounter();
                descriptor->onUpdate();
                const double ns = cyclesToNs(cycleCounter() - start);
                (standInSoundCounts().plays != plays ? playing : quiet).push_back(ns);
                // Comes after the pass's time has been taken, so an occasional clearing costs the
                // figures nothing.
                if (pass % 64 == 0) session.host().clearRecords();
            }
            bench->playsCounted = standInSoundCounts().plays - playsBefore;
            bench->allocationsInPlays = session.imports().allocatorCalls();
            const Spread withPlay = spreadOf(playing), without = spreadOf(quiet);
            bench->play = withPlay;
            // All three figures are shifted by the same quiet median, so the spread keeps its
            // width: 900 (850 to 1000) over a quiet 250 becomes 650 (600 to 750).
            bench->play.median -= without.median;
            bench->play.low -= without.median;
            bench->play.high -= without.median;
        }
    }
    descriptor->onKill();
    session.host().clearRecords();
}

}  // namespace

// The order matters: the floor is stopped and gone before the module's own onKill, and the gauge
// is stopped before measureInitialise begins its own starts.
ModuleBench benchModule(const std::string& path, const std::string& floorPath, const BenchOptions& options) {
    ModuleBench bench;
    bench.name = fileNameOf(path);
    measureFile(path, &bench);
    if (!bench.problem.empty()) return bench;

    SessionOptions sessionOptions;
    sessionOptions.modulePath = path;
    sessionOptions.instruments = true;
    sessionOptions.watchCallbacks = false;
    sessionOptions.realSound = options.realSound;
    // Declared ahead of the session that is given it, so it outlives the session.
    CheckReport report;
    GaugeSession session(sessionOptions, report);
    if (!session.ready()) {
        bench.problem = report.telling().empty() ? "cannot load it" : report.telling().front()->text;
        return bench;
    }
    SessionGauge& gauge = session.gauges().front();
    bench.gauge = gauge.name;
    // Every variable mid-range: each light shows its label, the trim a number.
    GaugeDescriptor* descriptor = gauge.descriptor;
    // Started through the session, which notes the module variables onInitialise hands over.
    session.start(gauge);
    // For the gear lights this puts the handle above 1.0, so runWarningStep returns before
    // counting and no play lands in the timed passes.
    session.setVariables(gauge, 5000.0);

    std::unique_ptr<FloorSession> floor;
    if (!floorPath.empty()) {
        floor = std::make_unique<FloorSession>();
        // The same options but for the path, so the two sessions differ only in the module they
        // load.
        floor->options = sessionOptions;
        floor->options.modulePath = floorPath;
        floor->session = std::make_unique<GaugeSession>(floor->options, floor->report);
        if (!floor->session->ready()) {
            bench.problem = "its floor " + floorPath + ": " +
                            (floor->report.telling().empty() ? "cannot load it" : floor->report.telling().front()->text);
            return bench;
        }
        floor->gauge = &floor->session->gauges().front();
        // A floor of another gauge would have other elements and callbacks, and the ratio to it
        // would mean nothing.
        if (floor->gauge->name != gauge.name) {
            bench.problem = "its floor " + floorPath + " holds gauge " + floor->gauge->name + ", not " + gauge.name;
            return bench;
        }
        bench.floorName = fileNameOf(floorPath);
        floor->session->start(*floor->gauge);
        floor->session->setVariables(*floor->gauge, 5000.0);
        session.host().activate();
    }
    measurePasses(session, gauge, floor.get(), options, &bench);
    if (floor) {
        // The floor's onKill must reach its own host, so that one is made active first; the
        // module's comes back once the floor session is destroyed.
        floor->session->host().activate();
        floor->gauge->descriptor->onKill();
        floor->session->host().clearRecords();
        floor.reset();
        session.host().activate();
    }
    descriptor->onKill();
    session.host().clearRecords();
    measureInitialise(session, gauge, &bench);
    measurePlay(session, gauge, &bench, options.realSound);
    return bench;
}

// The module's sound and its memory: every sound buffer it opens in
// onInitialise goes back in onKill, no DirectSound device outlives
// moduleDeinit, and neither an update pass nor a play allocates memory.
#include "checks.h"
#include "fed_values.h"
#include "harness/gauge_session.h"
#include "harness/play_setting.h"
#include "harness/stand_in_sound.h"

void checkSoundReleased(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    if (!importsDirectSound(session)) {
        report.pass("the module opens no DirectSound");
        return;
    }
    if (options.realSound) {
        report.pass("with this machine's DirectSound the checker cannot see the buffers (run without --real-sound)");
        return;
    }
    resetStandInSoundProblems();
    uint32_t opened = 0, plays = 0;
    PlaySetting setting;
    // A reference, not a copy: later reads through it are meant to show what the module has done
    // since. Values needed for comparison are copied into locals.
    const StandInSoundCounts& counts = standInSoundCounts();
    // Taken once the session has loaded the module, so anything already alive at that point is not
    // held against the gauges.
    const uint32_t devicesAtLoad = counts.devicesAlive, buffersAtLoad = counts.buffersAlive;
    for (SessionGauge& gauge : session.gauges()) {
        session.call(gauge, GaugeRoutineId::install, 0);
        uint32_t devicesAfterFirstKill = 0;
        for (int cycle = 0; cycle < 10; ++cycle) {
            // Read before onInitialise, so the differences below belong to this cycle alone.
            const uint32_t alive = counts.buffersAlive, created = counts.buffersCreated, played = counts.plays;
            session.call(gauge, GaugeRoutineId::initialise);
            opened += counts.buffersCreated - created;
            // Looked for once per gauge and only after onInitialise, when its sound buffers are
            // open. Plays made during the search count towards the total.
            if (cycle == 0) setting = findPlaySetting(session, gauge);
            for (int pass = 0; pass < 100; ++pass) session.pass(gauge);
            plays += counts.plays - played;
            session.call(gauge, GaugeRoutineId::kill);
            session.collectHostErrors();
            // Compared with the count before this cycle rather than with 0. After a leak the
            // remaining cycles of this gauge are skipped, but the steps after the loop still run.
            if (counts.buffersAlive != alive) {
                report.failFrom("onKill of gauge " + gauge.name + " leaves sound buffers unreleased",
                                "onKill of gauge " + gauge.name + " left " + std::to_string(counts.buffersAlive - alive) +
                                    " sound buffer(s) unreleased");
                break;
            }
            // A device may be kept for the next open, but not one more with every cycle.
            if (cycle == 0) devicesAfterFirstKill = counts.devicesAlive;
            // One device alive after both the first and the tenth onKill passes; one after the
            // first and ten after the tenth fails.
            if (cycle == 9 && counts.devicesAlive > devicesAfterFirstKill)
                report.fail("initialise and kill cycles of gauge " + gauge.name + " leave DirectSound devices behind: " +
                            std::to_string(devicesAfterFirstKill) + " alive after the first onKill, " +
                            std::to_string(counts.devicesAlive) + " after the tenth");
        }
        // A host that initialises twice without a kill between.
        session.call(gauge, GaugeRoutineId::initialise);
        // One onKill then has to answer for two openings. Buffers lost by the second onInitialise
        // show up in the comparison after unloading.
        session.call(gauge, GaugeRoutineId::initialise);
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    const uint32_t devicesCreated = counts.devicesCreated;
    // Must come before the comparison below, because a device may be held until moduleDeinit. No
    // gauge routine can be called after it.
    session.unload();
    // Tests for any difference, so a count lower than at load fails as well as a higher one.
    if (counts.devicesAlive != devicesAtLoad || counts.buffersAlive != buffersAtLoad)
        report.fail("after initialise and kill cycles, a second onInitialise without onKill, and moduleDeinit, " +
                    std::to_string(counts.devicesAlive - devicesAtLoad) + " DirectSound device(s) and " +
                    std::to_string(counts.buffersAlive - buffersAtLoad) + " sound buffer(s) were still alive");
    for (const std::string& problem : standInSoundProblems()) report.fail("the module's DirectSound use: " + problem);
    if (report.outcome() != Outcome::pass) return;
    report.pass("10 initialise and kill cycles opened " + std::to_string(opened) + " sound buffer(s) and released each; " +
                std::to_string(plays) + " plays (with " + setting.describe() + "); " + std::to_string(devicesCreated) +
                " DirectSound device(s) created, none alive after moduleDeinit, a double onInitialise included");
}

// Importing an allocator is allowed, and so is calling one in onInitialise; only calls made during
// passes fail.
void checkRuntimeAllocations(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    ImportCounters& imports = session.imports();
    std::string allocators;
    for (const CountedImport& import : imports.imports())
        if (import.allocates) allocators += (allocators.empty() ? "" : ", ") + import.function;
    const std::vector<double> values = sweepValues(options.seed);
    uint32_t passes = 0, plays = 0;
    std::string perPass, atInitialise;
    for (SessionGauge& gauge : session.gauges()) {
        session.call(gauge, GaugeRoutineId::install, 0);
        // Leaves out what onInstall called, so the description taken next covers onInitialise
        // alone.
        imports.reset();
        session.call(gauge, GaugeRoutineId::initialise);
        atInitialise = imports.describeCalls();
        // Passes over the whole sweep, then passes that play.
        imports.reset();
        // Takes every seventeenth value to keep the run short: a sweep of 1000 values would give
        // 59 passes. The pass count runs on across gauges.
        for (size_t i = 0; i < values.size(); i += 17, ++passes) {
            session.setVariables(gauge, values[i]);
            session.pass(gauge);
            if (passes % 64 == 0) session.collectHostErrors();
        }
        // Judged before findPlaySetting is called, so that nothing done in that search is counted
        // against the sweep passes.
        if (imports.allocatorCalls())
            report.fail("gauge " + gauge.name + " called an allocator in its update passes: " + imports.describeCalls());
        perPass = imports.describeCalls() + " in " + std::to_string(passes) + " passes";
        const PlaySetting setting = findPlaySetting(session, gauge);
        // A gauge for which no playing setting is found has only its sweep passes judged.
        if (setting.found) {
            const uint32_t playedBefore = standInSoundCounts().plays;
            // Drops the calls counted during the search, so that the 560 passes below are measured
            // on their own.
            imports.reset();
            for (int pass = 0; pass < 28 * 20; ++pass) session.pass(gauge);
            plays += standInSoundCounts().plays - playedBefore;
            if (imports.allocatorCalls())
                report.fail("gauge " + gauge.name + " called an allocator in passes that play its sound: " +
                            imports.describeCalls());
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    if (report.outcome() == Outcome::pass)
        report.pass(std::string(allocators.empty() ? "imports no allocator" : "imports " + allocators) +
                    "; no allocator call in " + std::to_string(passes) + " passes or in " + std::to_string(plays) +
                    " plays (imports called: " + perPass + "; onInitialise: " + atInitialise + ")");
}

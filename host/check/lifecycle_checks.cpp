// The module driven as a host drives it: in the normal order and in the other
// orders a host may use, for many passes, moved from its preferred base, and
// loaded, unloaded, initialised and killed many times over while the
// process's handles and memory are watched.
#include <windows.h>

#include <cstdio>

#include "checks.h"
#include "common/text_format.h"
#include "host_rules.h"
#include "harness/stand_in_sound.h"
#include "process_footprint.h"

namespace {

}  // namespace

// Runs each gauge through four full lives, one for each parameter, all in one session and under
// one watch, so what the watch knows of a gauge carries over from one life to the next.
void checkLifecycleNormalOrder(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    HostRulesWatch watch(session, report);
    // The values include zero, all bits set and two with mixed bits, so a parameter that is
    // dropped, cut short or replaced by a constant differs from what was given.
    const uint32_t parameters[] = {0x12345678, 0, 0xFFFFFFFF, 0x80000001};
    for (SessionGauge& gauge : session.gauges())
        for (uint32_t parameter : parameters) {
            watch.start(gauge, parameter);
            for (int pass = 0; pass < 100; ++pass) {
                session.setVariables(gauge, pass * 100.0);
                // The exclusive or gives every pass of a life its own render parameter: 0x12345678
                // in pass 0 becomes 0x1234561B in pass 99. A routine that kept the value of an
                // earlier pass would hand on the wrong one.
                watch.pass(gauge, parameter ^ static_cast<uint32_t>(pass));
                watch.call(gauge, GaugeRoutineId::query);
            }
            watch.call(gauge, GaugeRoutineId::kill);
        }
    // Collected before the outcome is read, so that the pass line is written only after the host's
    // own findings are in.
    session.collectHostErrors();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(watch.routinesCalled()) +
                    " routine calls (install, initialise, 100 passes of update, render, draw and query, kill; four "
                    "times): each kept the host's rules for its service calls");
}

// The variables are set once, before the first start, and stay the same through all three lives,
// so a difference in text comes from state the gauge kept or lost and not from its input.
void checkLifecycleReopen(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    HostRulesWatch watch(session, report);
    for (SessionGauge& gauge : session.gauges()) {
        session.setVariables(gauge, 5000.0);
        watch.start(gauge);
        for (int pass = 0; pass < 10; ++pass) watch.pass(gauge);
        // Taken while the gauge is still alive, after ten passes; the later one is taken at the
        // same point of its life, so the two can be compared element by element.
        const std::vector<ElementShow> first = session.show(gauge);
        watch.call(gauge, GaugeRoutineId::kill);
        // Initialised again without a new install, as a host does when it resets a panel.
        watch.call(gauge, GaugeRoutineId::initialise);
        for (int pass = 0; pass < 10; ++pass) watch.pass(gauge);
        watch.call(gauge, GaugeRoutineId::kill);
        // Then closed and opened again, as when a panel window is closed and reopened.
        watch.start(gauge);
        for (int pass = 0; pass < 10; ++pass) watch.pass(gauge);
        const std::vector<ElementShow> again = session.show(gauge);
        watch.call(gauge, GaugeRoutineId::kill);
        for (size_t i = 0; i < first.size() && i < again.size(); ++i)
            if (first[i].text != again[i].text)
                report.fail(gauge.textNames[i] + " shows \"" +
                            again[i].text + "\" after reopening, where it showed \"" + first[i].text +
                            "\" for the same variables");
    }
    session.collectHostErrors();
    if (report.outcome() == Outcome::pass)
        report.pass("installed, initialised, killed, initialised again, killed, installed and initialised again: "
                    "the same text each time and the host's rules kept throughout");
}

// Looks for slow drift: with the variables held still, what the gauge shows after thousands of
// passes is compared with what it showed after two. A difference is a warning, not a failure.
void checkLifecycleManyPasses(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    const int passes = 10000 * options.repeat;
    for (SessionGauge& gauge : session.gauges()) {
        // A new watch for each gauge, so each starts with nothing known from the gauge before.
        HostRulesWatch watch(session, report);
        session.setVariables(gauge, 12345.0);
        watch.start(gauge);
        watch.pass(gauge);
        watch.pass(gauge);
        const std::vector<ElementShow> early = session.show(gauge);
        for (int pass = 0; pass < passes; ++pass) {
            // The host's rules for the service calls are checked on a sample; the host's own checks run on every pass.
            if (pass % 100 == 0) {
                watch.pass(gauge);
                watch.call(gauge, GaugeRoutineId::query);
            } else {
                session.pass(gauge);
                // The multiples of 100 went the other way, so this adds nine plain queries in
                // every hundred passes to the one watched query.
                if (pass % 10 == 0) session.call(gauge, GaugeRoutineId::query);
                // Reached at passes 50, 150, 250 and so on, since the multiples of 100 never come
                // to this branch; the host's errors are thus gathered along the way and not only
                // at the end.
                if (pass % 50 == 0) session.collectHostErrors();
            }
        }
        const std::vector<ElementShow> late = session.show(gauge);
        for (size_t i = 0; i < early.size(); ++i)
            if (!(early[i] == late[i]))
                report.warn(gauge.textNames[i] + " went from " +
                            describeShow(early[i]) + " to " + describeShow(late[i]) + " with its variables unchanged");
        watch.call(gauge, GaugeRoutineId::kill);
    }
    session.collectHostErrors();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(passes) + " passes of update, render and draw: every text within its buffer, "
                    "the same text at the end as at the start");
}

// Calls the routines singly instead of through start and pass, so that a query can be put between
// any two of them. Each gauge gets 22 queries: two before the first update and four in each of the
// five rounds.
void checkLifecycleQueryAnyTime(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    HostRulesWatch watch(session, report);
    int queries = 0;
    for (SessionGauge& gauge : session.gauges()) {
        auto query = [&] {
            watch.call(gauge, GaugeRoutineId::query);
            ++queries;
        };
        watch.call(gauge, GaugeRoutineId::install);
        query();
        watch.call(gauge, GaugeRoutineId::initialise);
        query();
        for (int pass = 0; pass < 5; ++pass) {
            watch.call(gauge, GaugeRoutineId::update);
            query();
            watch.call(gauge, GaugeRoutineId::render, 0);
            query();
            // A second query with nothing in between: queryElements answers differently on every
            // call, so a routine that returns a remembered answer is caught here.
            query();
            watch.call(gauge, GaugeRoutineId::draw);
            query();
        }
        watch.call(gauge, GaugeRoutineId::kill);
    }
    session.collectHostErrors();
    if (report.outcome() == Outcome::pass)
        report.pass(std::to_string(queries) +
                    " queries after install, after initialise and around every update, render and draw: each "
                    "returned what queryElements answered");
}

namespace {

// What the gauge shows for a fixed script of values, to compare two loads;
// the elements' names beside them in *names.
std::vector<std::vector<ElementShow>> scriptedShows(GaugeSession& session, std::vector<std::vector<std::string>>* names) {
    // One entry for each gauge and script value, in a flat list: the 14 values of the first gauge,
    // then those of the next. The names grow in step, so names[n] belongs to shows[n].
    std::vector<std::vector<ElementShow>> shows;
    const double script[] = {0, 1, 1.5, 999, 1000, 6000, 12000, 12001, 15500, 16300, -16384, 16383, -1, 0.5};
    for (SessionGauge& gauge : session.gauges()) {
        // Started once for the whole script, so a step may depend on the values before it. The two
        // runs compare fairly because both go through the same values in the same order.
        session.start(gauge);
        for (double value : script) {
            session.setVariables(gauge, value);
            session.pass(gauge);
            session.pass(gauge);
            shows.push_back(session.show(gauge));
            names->push_back(gauge.textNames);
        }
        session.call(gauge, GaugeRoutineId::kill);
        session.collectHostErrors();
    }
    return shows;
}

}  // namespace

// Plays the same script on two loads of the module, at its preferred base and away from it, and
// compares them step by step. An address in the module that was not adjusted for the move can show
// up as a different text or a failed call.
void checkLifecycleRelocated(const CheckOptions& options, CheckReport& report) {
    std::vector<std::vector<ElementShow>> atHome, moved;
    std::vector<std::vector<std::string>> names, movedNames;
    // Kept outside the block below, as the first session and its module are gone when the second
    // one is made.
    uintptr_t preferred = 0;
    {
        GaugeSession session(options, report);
        if (!session.ready()) return;
        preferred = session.module().preferredBase;
        atHome = scriptedShows(session, &names);
    }
    CheckOptions elsewhere = options;
    elsewhere.placement = LoadPlacement::elsewhere;
    GaugeSession session(elsewhere, report);
    if (!session.ready()) return;
    const uintptr_t base = loadedBase(session.module());
    // Without a real move the two runs would agree and prove nothing, so this ends the check as a
    // failure before the script is played again.
    if (base == preferred) {
        report.fail("the loader left the module at its preferred base " + hexWord(static_cast<uint32_t>(base)) +
                    " although that range was taken");
        return;
    }
    moved = scriptedShows(session, &movedNames);
    // Steps are reported from 1 and run on across gauges: with 14 values in the script, step 15 is
    // the first value of the second gauge.
    for (size_t step = 0; step < atHome.size() && step < moved.size(); ++step)
        for (size_t i = 0; i < atHome[step].size() && i < moved[step].size(); ++i)
            if (!(atHome[step][i] == moved[step][i]))
                report.fail("moved to " + hexWord(static_cast<uint32_t>(base)) + ", " +
                            names[step][i] +
                            " shows " + describeShow(moved[step][i]) + " in step " + std::to_string(step + 1) +
                            ", where at its preferred base it shows " + describeShow(atHome[step][i]));
    if (report.outcome() == Outcome::pass)
        report.pass("loaded at " + hexWord(static_cast<uint32_t>(base)) + " instead of " +
                    hexWord(static_cast<uint32_t>(preferred)) + ", it showed what it shows at home in all " +
                    std::to_string(moved.size()) + " steps");
}

namespace {

// Whether a module still lies where it was loaded.
bool stillLoaded(uintptr_t base) {
    HMODULE module = nullptr;
    // The first flag makes the call take an address instead of a name; the second keeps it from
    // adding a reference, which would itself hold the module in memory. A base of 0, from a life
    // that never got ready, counts as not loaded.
    return base && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<const char*>(base), &module);
}

// One load-to-unload life of the module, as a simulator gives it to a panel;
// the base it was loaded at.
uintptr_t oneLife(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return 0;
    for (SessionGauge& gauge : session.gauges()) {
        session.start(gauge);
        session.pass(gauge);
        session.call(gauge, GaugeRoutineId::kill);
    }
    // The base is read while the session still exists, and the session ends on return, so the
    // caller holds a plain number to test after the unload.
    return loadedBase(session.module());
}

void judgeGrowth(CheckReport& report, const ProcessFootprint& before, const ProcessFootprint& after, int cycles,
                 const char* what) {
    // Growth is taken over the whole run and the limits are not scaled by the number of cycles, so
    // small losses add up: one handle lost in each of 100 cycles shows as 100 handles.
    const FootprintGrowth growth = footprintGrowth(before, after);
    if (!growth.withinLimits())
        report.fail("over " + std::to_string(cycles) + " " + what + " the process grew: " + growth.describe() +
                    "; a module that gives back what it takes stays within " +
                    std::to_string(memoryGrowthAllowed / 1024) + " KB and " +
                    std::to_string(handleGrowthAllowed) + " handles");
    else
        report.pass(std::to_string(cycles) + " " + what + ": " + growth.describe());
}

}  // namespace

void checkLifecycleLoadUnload(const CheckOptions& options, CheckReport& report) {
    const int cycles = 100 * options.repeat;
    // The first lives settle the host's and the loader's own bookkeeping.
    for (int i = 0; i < 10; ++i) oneLife(options, report);
    // A module that already fails in the settling lives is not measured, since its growth would
    // say little beside that failure.
    if (report.outcome() == Outcome::failure) return;
    const ProcessFootprint before = measureProcessFootprint();
    for (int i = 0; i < cycles; ++i) {
        // Tested after every life, because a module that stays in memory would make the later
        // loads no real loads, and the growth figures would then mean nothing.
        if (stillLoaded(oneLife(options, report))) {
            report.fail("the module stays loaded after its unload (it holds a reference to itself?)");
            return;
        }
        if (report.failureCount() > 0) return;
    }
    // The second measurement is made here, after the last life has ended, so no session of this
    // check is alive in either figure.
    judgeGrowth(report, before, measureProcessFootprint(), cycles, "loads and unloads");
}

// Keeps one load of the module and one install for each gauge, and repeats only initialise, one
// pass and kill, so growth found here comes from those routines and not from loading.
void checkLifecycleInitialiseKill(const CheckOptions& options, CheckReport& report) {
    GaugeSession session(options, report);
    if (!session.ready()) return;
    const int cycles = 1000 * options.repeat;
    for (SessionGauge& gauge : session.gauges()) session.call(gauge, GaugeRoutineId::install, 0);
    auto cycle = [&] {
        for (SessionGauge& gauge : session.gauges()) {
            // Counted afresh for each gauge and cycle, so buffers left by an earlier one are not
            // blamed on this one: with 2 alive before and 3 after, 1 is reported.
            const uint32_t buffersBefore = standInSoundCounts().buffersAlive;
            session.call(gauge, GaugeRoutineId::initialise);
            session.pass(gauge);
            session.call(gauge, GaugeRoutineId::kill);
            if (standInSoundCounts().buffersAlive > buffersBefore)
                report.failFrom("onKill of gauge " + gauge.name + " leaves sound buffers unreleased",
                                "onKill of gauge " + gauge.name + " left " +
                                    std::to_string(standInSoundCounts().buffersAlive - buffersBefore) +
                                    " sound buffer(s) of its onInitialise unreleased");
        }
        session.collectHostErrors();
    };
    // These cycles let one-time allocations happen before the first measurement, so they do not
    // count as growth. A failure among them keeps the measured loop from running at all.
    for (int i = 0; i < 100; ++i) cycle();
    const ProcessFootprint before = measureProcessFootprint();
    for (int i = 0; i < cycles && report.failureCount() == 0; ++i) cycle();
    // After a failure the loop may have stopped early, and a growth line naming the full number of
    // cycles would be untrue.
    if (report.failureCount() > 0) return;
    judgeGrowth(report, before, measureProcessFootprint(), cycles, "initialise and kill cycles");
}

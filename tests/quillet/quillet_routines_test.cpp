// The seven gauge routines of Quillet.gau as the host sees them: which
// services each calls, in what order and with what arguments.
#include <gtest/gtest.h>

#include <limits>

#include "gauge_fixture.h"
#include "relayed_services.h"

namespace {

// The tests set the trim in the host under this id and expect the module's variable calls to name
// the same one.
constexpr uint32_t trimVariableId = 318;

class QuilletRoutines : public GaugeTest {
protected:
    QuilletRoutines() : GaugeTest("Tavrin") {}

    // These helpers give addresses as 32-bit words, the form in which the recorded service
    // arguments are compared.
    uint32_t first() const { return firstElementAddress(); }
    uint32_t descriptor() const { return descriptorAddress(); }
    uint32_t regions() const { return regionListAddress(); }
};

TEST_F(QuilletRoutines, EachRoutineCallsItsServicesInOrder) {
    gauge->onInstall(7);
    // Kept in a local because the onKill row below must expect the same list, long after the
    // records of this install are cleared.
    const uint32_t regionList = regions();
    expectCalls({{HostService::installElements, {first(), 7}},
                 {HostService::installMouseRegions, {regionList, descriptor(), imagePlus4()}},
                 {HostService::registerMouseRegions, {regionList, descriptor()}}});

    host.clearRecords();
    gauge->onInitialise();
    const uint32_t trim = variableAddress(trimVariableId);
    // The address goes into the expected calls here and in the onUpdate row, so a zero ends the
    // test before it can be compared.
    ASSERT_NE(trim, 0u) << "onInitialise initialises variable 318";
    expectCalls({{HostService::initialiseElements, {first()}},
                 variableCall(HostService::initialiseVariable, trim, trimVariableId)});

    // The rows run in this order on one gauge that is already installed and initialised, so onKill
    // has to stay last. The lambdas capture nothing, which lets them convert to plain function
    // pointers, and therefore take the gauge as a parameter.
    struct Step {
        const char* routine;
        void (*run)(GaugeDescriptor*);
        std::vector<ServiceCall> expected;
    } const steps[] = {
        {"onUpdate", [](GaugeDescriptor* g) { g->onUpdate(); },
         {{HostService::updateElements, {first()}}, variableCall(HostService::refreshVariable, trim, trimVariableId)}},
        {"onRender", [](GaugeDescriptor* g) { g->onRender(3); }, {{HostService::renderElements, {first(), 3}}}},
        {"onDraw", [](GaugeDescriptor* g) { g->onDraw(); }, {{HostService::drawElements, {first()}}}},
        {"onQuery", [](GaugeDescriptor* g) { g->onQuery(); }, {{HostService::queryElements, {first()}}}},
        {"onKill", [](GaugeDescriptor* g) { g->onKill(); },
         {{HostService::unregisterMouseRegions, {regionList, descriptor()}}, {HostService::killElements, {first()}}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.routine);
        // Without this, a step would also be held to the calls of the steps before it.
        host.clearRecords();
        step.run(gauge);
        expectCalls(step.expected);
    }
}

TEST_F(QuilletRoutines, QueryPassesTheHostsResultThrough) {
    start();
    // The values include both sides of the sign bit and all bits set, so a result that was
    // narrowed, clamped or reduced to a yes or no would show.
    for (uint32_t result : {0u, 1u, 0x262u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        host.setQueryResult(result);
        EXPECT_EQ(gauge->onQuery(), result);
    }
}

TEST_F(QuilletRoutines, InstallAndRenderParametersPassUntouched) {
    for (uint32_t p : {0u, 1u, 0x12345678u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(p);
        host.clearRecords();
        gauge->onInstall(p);
        gauge->onRender(p);
        // onInstall makes three calls and onRender one, so index 0 is installElements and index 3
        // is renderElements, each with the parameter as its second argument. The assertion also
        // keeps the indexing below within the list.
        ASSERT_EQ(host.calls().size(), 4u) << describeCalls(host.calls());
        EXPECT_EQ(host.calls()[0].arguments[1], p);
        EXPECT_EQ(host.calls()[3].arguments[1], p);
    }
}

TEST_F(QuilletRoutines, MouseRegionsGetTheImageRecordThatInstallJustWrote) {
    // Whatever imageRef held before must not leak into the mouse services.
    background()->imageRef = reinterpret_cast<ImageRecord*>(0x00C0FFEE);
    gauge->onInstall(0);
    // The host must have made an image record during the install, or the comparison below would
    // have no new address to check against. Call 1 is installMouseRegions, which follows the
    // installElements call.
    ASSERT_NE(host.imageRecordFor(background()), nullptr);
    EXPECT_EQ(host.calls()[1].arguments[2], imagePlus4());
}

// onUpdate runs the elements before it refreshes the variable, so a new trim appears one pass
// late. Here 16216 is set before the first pass, which still shows 216 as "  1" and only then
// reads 16216; the second pass shows that as " 81" while -16384 waits for the third.
TEST_F(QuilletRoutines, EachPassShowsTheTrimOfThePreviousRefresh) {
    host.setVariable(trimVariableId, 216);  // reads "  1"
    start();
    host.setVariable(trimVariableId, 16216);  // reads " 81"
    update();
    EXPECT_EQ(text(0), "  1") << "the first pass shows what initialiseVariable read";
    host.setVariable(trimVariableId, -16384);  // reads "-82"
    update();
    EXPECT_EQ(text(0), " 81");
    update();
    EXPECT_EQ(text(0), "-82");
}

TEST_F(QuilletRoutines, AClickOnTheReadoutSendsOneTrimReset) {
    start();
    // The handled points run from 1,1 to 100,30, and 0,0 and 101,31 lie one step beyond those
    // corners.
    struct Click {
        int32_t x, y;
        bool handled;
    } const clicks[] = {{1, 1, true}, {50, 15, true}, {100, 30, true}, {0, 0, false}, {101, 31, false}, {200, 5, false}};
    for (const Click& click : clicks) {
        SCOPED_TRACE(testing::Message() << "click at " << click.x << "," << click.y);
        host.clearRecords();
        EXPECT_EQ(host.click(click.x, click.y), click.handled);
        // A click that misses must cause no service call at all, and there is no handler run to
        // look at.
        if (!click.handled) {
            EXPECT_TRUE(host.calls().empty()) << describeCalls(host.calls());
            continue;
        }
        expectCalls({{HostService::sendEvent, {0x000100E6, 0}}});
        ASSERT_EQ(host.handlerRuns().size(), 1u);
        EXPECT_EQ(host.handlerRuns()[0].result, 0u);
    }
}

TEST_F(QuilletRoutines, ResetTrimIgnoresItsArgumentsAndTouchesNoReadout) {
    start();
    host.setVariable(trimVariableId, 415);
    update(2);
    // The second entry of the region list holds the handler. Calling it directly lets the test
    // choose both arguments, which a click through the host would not.
    const MouseRegion* region = reinterpret_cast<const MouseRegion*>(regions()) + 1;
    for (uint32_t a : {0u, 1u, 0xFFFFFFFFu})
        for (uint32_t b : {0u, 0x20000000u, 0xFFFFFFFFu}) {
            host.clearRecords();
            EXPECT_EQ(region->handler(a, b), 0u);
            expectCalls({{HostService::sendEvent, {0x000100E6, 0}}});
        }
    // 415 gives (415 + 16384) / 200 - 82 = 1.995, cut to 1. The text is still the one from the
    // update above, so the nine handler calls wrote nothing to it.
    EXPECT_EQ(text(0), "  1");
}

// Until the host first initialises it, trimVariable holds its load state's
// 0.0 whatever the host's trim is, so a callback run before then shows "  0".
TEST_F(QuilletRoutines, TheTrimReadsZeroUntilItsFirstInitialise) {
    host.setVariable(trimVariableId, 16216);  // " 81" once read
    std::vector<double> heldAtInitialise;
    RelayedServices relay(host);
    relay.putInto(module.importTable);
    // The hook runs before the host's own slot, so it sees the value the record held before
    // initialiseVariable could overwrite it. It captures heldAtInitialise by reference, which is
    // why that vector is declared ahead of the relay.
    relay.beforeCall = [&](int, HostService service, const std::vector<uint32_t>& arguments) {
        if (service == HostService::initialiseVariable)
            heldAtInitialise.push_back(reinterpret_cast<const HostVariable*>(arguments[0])->value);
    };
    gauge->onInstall(0);
    // The argument is a trim that would read " 81", so a callback that used it in place of the
    // stored 0.0 would be caught. The stored value gives 16384 / 200 - 82, about -0.08, shown as "
    // 0".
    const double r = textElement(0)->callback(16216.0);
    EXPECT_TRUE(sameBits(r, -0.0799999999999983)) << "returned " << r << ", the value of a trim of 0.0";
    EXPECT_EQ(text(0), "  0");

    initialise();
    ASSERT_EQ(heldAtInitialise.size(), 1u);
    EXPECT_TRUE(sameBits(heldAtInitialise[0], 0.0)) << "the record held " << heldAtInitialise[0];
    update();
    EXPECT_EQ(text(0), " 81") << "from the first initialiseVariable on, the host's trim";
}

// The gauge never hides or recolours its readout: over a whole life, with
// every kind of trim and clicks, no byte of any record changes but those the host writes.
TEST_F(QuilletRoutines, ALifeChangesNoRecordByteTheHostDidNotWrite) {
    // With none, a changed foreground colour or hidden bit is reported like any other byte.
    const auto atLoad = reloadAfterRecordSnapshot(TextElementChanges::none);

    start();
    // These trims cover a positive and a negative reading, one too long for the readout, and one
    // that is not a number.
    for (double trim : {216.0, 16216.0, -16384.0, 2147483647.0, std::numeric_limits<double>::quiet_NaN()}) {
        host.setVariable(trimVariableId, trim);
        update(2);
        host.click(5, 5);
        gauge->onRender(0);
        gauge->onDraw();
        gauge->onQuery();
    }
    gauge->onKill();
    // A second life without another onInstall, so changes left by a kill and a fresh initialise
    // are caught too.
    initialise();
    update();
    gauge->onKill();
    // The snapshot holds its own load of the module, so the records stay readable after this
    // unload.
    unloadGaugeModule(&module);
    // A snapshot that failed to load the module or find its exports has no records and would
    // report no changes, passing the test without checking a byte.
    EXPECT_GT(atLoad->bytes(), 0u);
    const std::string changes = atLoad->changes();
    EXPECT_TRUE(changes.empty()) << "bytes that changed since the load:\n" << changes;
}

class QuilletMoved : public GaugeTest {
protected:
    QuilletMoved() : GaugeTest("Tavrin", LoadPlacement::elsewhere) {}
};

TEST_F(QuilletMoved, WorksAwayFromItsPreferredBase) {
    // If the module had landed on its preferred base, the rest would pass without testing
    // relocated addresses such as the name pointer, the region handler and the variable record.
    ASSERT_NE(loadedBase(module), module.preferredBase) << "the loader was meant to move the module";
    EXPECT_STREQ(gauge->name, "Tavrin");
    host.setVariable(trimVariableId, 16216);
    start();
    update(2);
    EXPECT_EQ(text(0), " 81");
    host.clearRecords();
    EXPECT_TRUE(host.click(10, 10));
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].arguments, (std::vector<uint32_t>{0x000100E6, 0}));
}

}  // namespace

// Brenlow.gau's gauge routines as the host sees them: the frame's fixed
// orders with this gauge's two variables, and the module moved from its base.
#include <gtest/gtest.h>

#include <map>

#include "gauge_fixture.h"
#include "relayed_services.h"

namespace {

constexpr uint32_t gearHandleId = 331;
constexpr uint32_t warningInputId = 60;
constexpr uint32_t legVariables[] = {332, 333, 334};
constexpr uint32_t red = 0x000000FF, green = 0x0000FF00;

class BrenlowRoutines : public GaugeTest {
protected:
    BrenlowRoutines() : GaugeTest("Brenlow") {}
};

TEST_F(BrenlowRoutines, VariablesAreInitialisedAndRefreshedHandleFirst) {
    // The odd value is there to be recognised: it must come out unchanged as the second argument
    // of installElements.
    gauge->onInstall(0x5A5A5A5A);
    expectCalls({{HostService::installElements, {firstElementAddress(), 0x5A5A5A5A}},
                 {HostService::installMouseRegions, {regionListAddress(), descriptorAddress(), imagePlus4()}},
                 {HostService::registerMouseRegions, {regionListAddress(), descriptorAddress()}}});
    // Kept from the install, so that the unregister call at kill is compared with the very list
    // registered here.
    const uint32_t regions = regionListAddress();

    host.clearRecords();
    gauge->onInitialise();
    // Looked up after onInitialise, because the host learns of the variable records when they are
    // handed to initialiseVariable.
    const uint32_t handle = variableAddress(gearHandleId), warning = variableAddress(warningInputId);
    ASSERT_TRUE(handle && warning && handle != warning);
    expectCalls({{HostService::initialiseElements, {firstElementAddress()}},
                 variableCall(HostService::initialiseVariable, handle, gearHandleId),
                 variableCall(HostService::initialiseVariable, warning, warningInputId)});

    host.clearRecords();
    gauge->onUpdate();
    // The light callbacks run inside updateElements, before the two refreshes, so in each pass
    // they see the handle and warning values of the previous fill. A changed handle reaches the
    // lights one update later.
    expectCalls({{HostService::updateElements, {firstElementAddress()}},
                 variableCall(HostService::refreshVariable, handle, gearHandleId),
                 variableCall(HostService::refreshVariable, warning, warningInputId)});
    EXPECT_EQ(host.callbackRuns().size(), 4u) << "the host ran the four light callbacks inside updateElements";

    host.clearRecords();
    // With every bit set, a result narrowed or altered on its way through onQuery would show.
    host.setQueryResult(0xFFFFFFFF);
    EXPECT_EQ(gauge->onQuery(), 0xFFFFFFFFu);
    gauge->onRender(0xFFFFFFFF);
    gauge->onDraw();
    gauge->onKill();
    expectCalls({{HostService::queryElements, {firstElementAddress()}},
                 {HostService::renderElements, {firstElementAddress(), 0xFFFFFFFF}},
                 {HostService::drawElements, {firstElementAddress()}},
                 {HostService::unregisterMouseRegions, {regions, descriptorAddress()}},
                 {HostService::killElements, {firstElementAddress()}}});
}

// Until the host first initialises them, both variables hold their load
// state's 0.0 whatever the host's values: a light the host runs before
// onInitialise sees the handle up, dark near retracted and never green.
TEST_F(BrenlowRoutines, TheVariablesReadZeroUntilTheirFirstInitialise) {
    host.setVariable(gearHandleId, 2.0);  // down, once read
    host.setVariable(warningInputId, 1.0);
    std::map<uint32_t, double> heldAtFirstInitialise;
    RelayedServices relay(host);
    // The relay must be in the import table before onInstall, so that the gauge's calls pass
    // through it from the first one.
    relay.putInto(module.importTable);
    relay.beforeCall = [&](int, HostService service, const std::vector<uint32_t>& arguments) {
        if (service != HostService::initialiseVariable) return;
        const auto* variable = reinterpret_cast<const HostVariable*>(arguments[0]);
        // This runs before the host fills the record, so it reads the value still held from load.
        // emplace ignores an id already in the map, so a later initialise cannot replace the first
        // reading.
        heldAtFirstInitialise.emplace(variable->id, variable->value);
    };
    gauge->onInstall(0);
    // With the handle still at 0.0, a leg at 0.0 gives an empty text and a leg at 20000.0 gives a
    // red NOSE. The two flag values differ by one bit, 0x40000000, set for the dark light and
    // clear for the lit one.
    const struct {
        double leg;
        const char* text;
        uint32_t colour;
        uint32_t flags;
    } noseBeforeInitialise[] = {
        {0.0, "", green, 0x40000006},
        {20000.0, "NOSE", red, 0x6},
    };
    for (const auto& c : noseBeforeInitialise) {
        SCOPED_TRACE(testing::Message() << "NOSE at " << c.leg << " before onInitialise");
        // The call inside this check also writes the text, colour and flags read below, so it must
        // come first.
        EXPECT_TRUE(sameBits(textElement(0)->callback(c.leg), c.leg));
        EXPECT_EQ(text(0), c.text);
        const TextElement& nose = *textElement(0);
        EXPECT_EQ(nose.foregroundColour, c.colour) << std::hex << "colour 0x" << nose.foregroundColour;
        EXPECT_EQ(nose.common.flags, c.flags) << std::hex << "flags 0x" << nose.common.flags;
    }

    initialise();
    // Must stop the test on failure: the lookup by id below would insert a missing id as 0.0 and
    // then pass.
    ASSERT_EQ(heldAtFirstInitialise.size(), 2u);
    for (uint32_t id : {gearHandleId, warningInputId})
        EXPECT_TRUE(sameBits(heldAtFirstInitialise[id], 0.0))
            << "variable " << id << " held " << heldAtFirstInitialise[id];
}

// Over a whole life, through green, red and dark lights and warnings, no byte
// of any record changes but the lights' colours and hidden bits and what the host writes.
TEST_F(BrenlowRoutines, ALifeChangesOnlyTheLightsAndWhatTheHostWrote) {
    // Taken before start(), so changes are measured from the load state.
    const auto atLoad = reloadAfterRecordSnapshot(TextElementChanges::foregroundColourAndHiddenBit);

    const struct {
        double handle, legs, warningInput;
        int passes;
    } stretches[] = {
        {2.0, 20000.0, 0.0, 2},  // green
        {2.0, 5000.0, 0.0, 2},   // red
        {0.0, 0.0, 1.0, 30},     // dark, and the warning plays
        {1.0, 1.0, 1.0, 2},
    };
    start();
    for (const auto& stretch : stretches) {
        host.setVariable(gearHandleId, stretch.handle);
        host.setVariable(warningInputId, stretch.warningInput);
        for (uint32_t id : legVariables) host.setVariable(id, stretch.legs);
        update(stretch.passes);
        gauge->onRender(0);
        gauge->onDraw();
        gauge->onQuery();
    }
    gauge->onKill();
    // A second life without a new install: the records must also survive being initialised again
    // after a kill.
    initialise();
    update(2);
    gauge->onKill();
    unloadGaugeModule(&module);
    // An empty snapshot would report no changes and let the test pass with nothing compared.
    EXPECT_GT(atLoad->bytes(), 0u);
    const std::string changes = atLoad->changes();
    EXPECT_TRUE(changes.empty()) << "bytes that changed since the load:\n" << changes;
}

class BrenlowMoved : public GaugeTest {
protected:
    BrenlowMoved() : GaugeTest("Brenlow", LoadPlacement::elsewhere) {}
};

TEST_F(BrenlowMoved, WorksAwayFromItsPreferredBase) {
    // If the module sat at its preferred base, the rest would prove nothing about moving it, so
    // the test ends here.
    ASSERT_NE(loadedBase(module), module.preferredBase) << "the loader was meant to move the module";
    EXPECT_STREQ(gauge->name, "Brenlow");
    host.setVariable(gearHandleId, 2.0);
    host.setVariable(332, 20000.0);
    start();
    gauge->onUpdate();
    gauge->onUpdate();
    EXPECT_EQ(text(0), "NOSE");
    EXPECT_EQ(textElement(0)->foregroundColour, 0x0000FF00u);
    // RIGHT's variable, 334, was never set and reads 0.0, yet its hidden bit is clear because the
    // handle is at 2.0; NOSE with both at 0.0 is dark.
    EXPECT_EQ(textElement(3)->common.flags, 0x6u);
    gauge->onKill();
}

}  // namespace

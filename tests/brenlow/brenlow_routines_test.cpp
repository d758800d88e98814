// Brenlow.gau's gauge routines as the host sees them: the frame's fixed
// orders with this gauge's two variables, and the module moved from its base.
#include <gtest/gtest.h>

#include "gauge_fixture.h"

namespace {

constexpr uint32_t gearHandleId = 331;
constexpr uint32_t warningInputId = 60;

class BrenlowRoutines : public GaugeTest {
protected:
    BrenlowRoutines() : GaugeTest("Brenlow") {}
};

// The records are cleared between stages, so each expectCalls sees only the host calls of the
// stage just run.
TEST_F(BrenlowRoutines, VariablesAreInitialisedAndRefreshedHandleFirst) {
    gauge->onInstall(0x5A5A5A5A);
    expectCalls({{HostService::installElements, {firstElementAddress(), 0x5A5A5A5A}},
                 {HostService::installMouseRegions, {regionListAddress(), descriptorAddress(), imagePlus4()}},
                 {HostService::registerMouseRegions, {regionListAddress(), descriptorAddress()}}});
    // Kept from the install so that the unregister call at the end can be checked against the same
    // list address.
    const uint32_t regions = regionListAddress();

    host.clearRecords();
    gauge->onInitialise();
    const uint32_t handle = variableAddress(gearHandleId), warning = variableAddress(warningInputId);
    // Two distinct, non-null addresses are required first, because otherwise one variable could
    // stand in for both in the calls expected below.
    ASSERT_TRUE(handle && warning && handle != warning);
    expectCalls({{HostService::initialiseElements, {firstElementAddress()}},
                 variableCall(HostService::initialiseVariable, handle, gearHandleId),
                 variableCall(HostService::initialiseVariable, warning, warningInputId)});

    host.clearRecords();
    gauge->onUpdate();
    // The elements are updated before either variable is refreshed, so light callbacks running
    // inside updateElements still see the handle of the pass before.
    expectCalls({{HostService::updateElements, {firstElementAddress()}},
                 variableCall(HostService::refreshVariable, handle, gearHandleId),
                 variableCall(HostService::refreshVariable, warning, warningInputId)});
    EXPECT_EQ(host.callbackRuns().size(), 4u) << "the host ran the four light callbacks inside updateElements";

    host.clearRecords();
    // With all bits set, a result cut short or altered on its way back through onQuery would show.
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

class BrenlowMoved : public GaugeTest {
protected:
    BrenlowMoved() : GaugeTest("Brenlow", LoadPlacement::elsewhere) {}
};

TEST_F(BrenlowMoved, WorksAwayFromItsPreferredBase) {
    // Without this check the test could pass at the preferred base and prove nothing about
    // relocation.
    ASSERT_NE(loadedBase(module), module.preferredBase) << "the loader was meant to move the module";
    EXPECT_STREQ(gauge->name, "Brenlow");
    host.setVariable(gearHandleId, 2.0);
    host.setVariable(332, 20000.0);
    start();
    gauge->onUpdate();
    // By the second pass the callbacks have seen the handle at 2.0; the NOSE leg at 20000 is above
    // its threshold of 12000, hence green.
    gauge->onUpdate();
    EXPECT_EQ(text(0), "NOSE");
    EXPECT_EQ(textElement(0)->foregroundColour, 0x0000FF00u);
    // Element 3 is RIGHT. With the handle down no light goes dark, so the hidden bit 0x40000000
    // must be clear.
    EXPECT_EQ(textElement(3)->common.flags, 0x6u);
    gauge->onKill();
}

}  // namespace

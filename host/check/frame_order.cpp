/*
 * Runs a gauge's routines one by one and compares the host services each has called, arguments
 * included, with the sequence the frame should produce. What install and initialise reveal, namely
 * the mouse region address and the order of the variables, is kept for each descriptor and used to
 * judge later updates and kills. A gauge should therefore go through install and initialise here
 * before the rest. The longer sequences are built from single calls, so each step is judged on its
 * own.
 */
#include "frame_order.h"

#include <cstdio>

#include "common/text_format.h"

namespace {

// Service arguments are recorded as 32-bit words, so addresses are brought to that form before
// comparing.
uint32_t word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

struct Expected {
    HostService service;
    std::vector<uint32_t> arguments;
    bool anyThirdArgument = false;  // the image record address, which the host checks itself
};

std::string describeExpected(const std::vector<Expected>& calls) {
    std::string text;
    for (const Expected& call : calls)
        text += (text.empty() ? "" : ", ") +
                describeCall(call.service, call.arguments, call.anyThirdArgument ? "image record + 4" : nullptr);
    return text.empty() ? "no calls" : text;
}

// Order, number and arguments must all agree; an extra call at the end is a mismatch too.
bool matches(const std::vector<ServiceCall>& made, const std::vector<Expected>& expected) {
    if (made.size() != expected.size()) return false;
    for (size_t i = 0; i < made.size(); ++i) {
        if (made[i].service != expected[i].service) return false;
        std::vector<uint32_t> arguments = made[i].arguments;
        // Drops the image record address, so that a call with three arguments is compared by its
        // first two.
        if (expected[i].anyThirdArgument && arguments.size() == 3) arguments.pop_back();
        if (arguments != expected[i].arguments) return false;
    }
    return true;
}

}  // namespace

uint32_t FrameOrderWatch::call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    StandInHost& host = session_.host();
    session_.collectHostErrors();
    // A different answer every time, the extremes among them.
    const uint32_t answers[] = {0, 0xFFFFFFFF, 0x80000000, 0x00000001, 0x7FFFFFFF, 0x12345678};
    // Goes round the six patterns and changes them by the round number: the seventh call gets 0 ^
    // 1 = 1. Two calls in a row never get the same answer, so a query that returns the previous
    // one is caught.
    const uint32_t answer = answers[nextQueryAnswer_ % 6] ^ (nextQueryAnswer_ / 6);
    ++nextQueryAnswer_;
    host.setQueryResult(answer);
    const uint32_t result = session_.call(gauge, routine, parameter);
    ++routinesCalled_;

    GaugeDescriptor* descriptor = gauge.descriptor;
    const uint32_t first = descriptor->elements ? word(descriptor->elements[0]) : 0;
    // Creates an empty entry the first time a descriptor is seen.
    Known& known = known_[descriptor];
    const std::vector<ServiceCall>& made = host.calls();
    std::vector<Expected> expected;
    const std::string& label = gauge.routineLabels[static_cast<int>(routine)];

    switch (routine) {
        case GaugeRoutineId::query:
            expected = {{HostService::queryElements, {first}}};
            if (result != answer) {
                char text[160];
                std::snprintf(text, sizeof text, " returned 0x%X where queryElements had answered 0x%X", result, answer);
                report_.fail(label + text);
            }
            break;
        case GaugeRoutineId::install:
            // The address is learnt from the host after the call, then required in both mouse
            // services here and again at kill.
            if (host.installedMouseRegions()) {
                known.mouseRegions = word(host.installedMouseRegions());
                known.mouseRegionsKnown = true;
            }
            expected = {{HostService::installElements, {first, parameter}},
                        {HostService::installMouseRegions, {known.mouseRegions, word(descriptor)}, true},
                        {HostService::registerMouseRegions, {known.mouseRegions, word(descriptor)}}};
            break;
        case GaugeRoutineId::initialise:
            expected = {{HostService::initialiseElements, {first}}};
            known.variables.clear();
            // The module may choose the order of its variables, so it is taken from the calls
            // made. Any other service among them is left out of the expected list, and the lengths
            // then differ.
            for (size_t i = 1; i < made.size(); ++i)
                if (made[i].service == HostService::initialiseVariable && !made[i].arguments.empty())
                    known.variables.push_back(made[i].arguments[0]);
            for (uint32_t variable : known.variables) expected.push_back({HostService::initialiseVariable, {variable}});
            known.initialised = true;
            break;
        case GaugeRoutineId::update:
            expected = {{HostService::updateElements, {first}}};
            for (uint32_t variable : known.variables) expected.push_back({HostService::refreshVariable, {variable}});
            // Before initialise only the first call is fixed, and the refreshes are accepted as
            // made. Afterwards they must follow the recorded order: variables initialised as A, B
            // must be refreshed as A, B.
            if (!known.initialised) {  // the order of the variables is not known yet
                expected.resize(1);
                for (size_t i = 1; i < made.size(); ++i)
                    if (made[i].service == HostService::refreshVariable) expected.push_back({HostService::refreshVariable, made[i].arguments});
            }
            break;
        case GaugeRoutineId::render:
            expected = {{HostService::renderElements, {first, parameter}}};
            break;
        case GaugeRoutineId::draw:
            expected = {{HostService::drawElements, {first}}};
            break;
        case GaugeRoutineId::kill:
            // Mouse regions go before the elements. What is known of the gauge is kept after a
            // kill, until a new install or initialise replaces it.
            expected = {{HostService::unregisterMouseRegions, {known.mouseRegions, word(descriptor)}},
                        {HostService::killElements, {first}}};
            break;
    }
    if (!matches(made, expected))
        report_.fail(label + " called " + describeCallsInLine(made) + "; the frame's order is " + describeExpected(expected));
    return result;
}

// Install comes first because it supplies the mouse region address; initialise then records the
// variables that pass() depends on.
void FrameOrderWatch::start(SessionGauge& gauge, uint32_t installParameter) {
    call(gauge, GaugeRoutineId::install, installParameter);
    call(gauge, GaugeRoutineId::initialise);
}

void FrameOrderWatch::pass(SessionGauge& gauge, uint32_t renderParameter) {
    call(gauge, GaugeRoutineId::update);
    call(gauge, GaugeRoutineId::render, renderParameter);
    call(gauge, GaugeRoutineId::draw);
}

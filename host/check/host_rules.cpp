#include "host_rules.h"

#include <cstdio>

#include "common/text_format.h"

namespace {

uint32_t word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// The element service each routine owns, and the routine that owns each.
const HostService ownService[gaugeRoutineCount] = {
    HostService::queryElements,  HostService::installElements, HostService::initialiseElements,
    HostService::updateElements, HostService::renderElements,  HostService::drawElements,
    HostService::killElements};

bool isElementService(HostService service) {
    for (HostService own : ownService)
        if (own == service) return true;
    return false;
}

const char* ownerOf(HostService service) {
    for (int r = 0; r < gaugeRoutineCount; ++r)
        if (ownService[r] == service) return gaugeRoutineName(static_cast<GaugeRoutineId>(r));
    return "";
}

uint32_t argument(const ServiceCall& call, size_t i) { return i < call.arguments.size() ? call.arguments[i] : 0; }

// Index of the first call of `service` in `made`, or -1.
int firstOf(const std::vector<ServiceCall>& made, HostService service) {
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i].service == service) return static_cast<int>(i);
    return -1;
}

}  // namespace

uint32_t HostRulesWatch::call(SessionGauge& gauge, GaugeRoutineId routine, uint32_t parameter) {
    StandInHost& host = session_.host();
    session_.collectHostErrors();
    // A different answer every time, the extremes among them.
    const uint32_t answers[] = {0, 0xFFFFFFFF, 0x80000000, 0x00000001, 0x7FFFFFFF, 0x12345678};
    const uint32_t answer = answers[nextQueryAnswer_ % 6] ^ (nextQueryAnswer_ / 6);
    ++nextQueryAnswer_;
    host.setQueryResult(answer);
    const uint32_t result = session_.call(gauge, routine, parameter).word;
    ++routinesCalled_;
    // A routine that is not code was not called, and the session has said so.
    if (!session_.image().executable(routineAddress(gauge, routine))) return result;

    GaugeDescriptor* descriptor = gauge.descriptor;
    const uint32_t first = descriptor->elements ? word(descriptor->elements[0]) : 0;
    Known& known = known_[descriptor];
    const std::vector<ServiceCall>& made = host.calls();
    const std::string& label = gauge.routineLabels[static_cast<int>(routine)];
    const HostService own = ownService[static_cast<int>(routine)];
    // Each rule broken is one cause, whatever the values: every check that meets it names it the same.
    auto fail = [&](const std::string& rule, const std::string& what) { report_.failFrom(label + " " + rule, label + " " + what); };
    auto warn = [&](const std::string& what) { report_.warn(label + " " + what); };

    // Its own element service: once, with the first element and the parameter untouched.
    int ownCalls = 0;
    for (const ServiceCall& call : made) {
        if (call.service != own) continue;
        if (++ownCalls > 1) continue;
        if (argument(call, 0) != first)
            fail("does not hand " + std::string(serviceName(own)) + " the first element", "called " + describeCall(call) + " with " + hexWord(argument(call, 0)) + ", not the first element " +
                 hexWord(first));
        if ((routine == GaugeRoutineId::install || routine == GaugeRoutineId::render) && argument(call, 1) != parameter)
            fail("does not pass its parameter on untouched", "passed " + hexWord(argument(call, 1)) + " on to " + serviceName(own) + ", not the " +
                 hexWord(parameter) + " it was given");
    }
    if (ownCalls == 0) fail(std::string("does not call ") + serviceName(own), std::string("did not call ") + serviceName(own));
    if (ownCalls > 1)
        fail(std::string("calls ") + serviceName(own) + " more than once",
             std::string("called ") + serviceName(own) + " " + std::to_string(ownCalls) + " times, not once");
    if (routine == GaugeRoutineId::query && result != answer) {
        char text[160];
        std::snprintf(text, sizeof text, "returned 0x%X where queryElements had answered 0x%X", result, answer);
        fail("does not return what queryElements answered", text);
    }

    const int ownAt = firstOf(made, own);
    for (size_t i = 0; i < made.size(); ++i) {
        const ServiceCall& call = made[i];
        const HostService service = call.service;
        if (service == own) continue;
        if (isElementService(service)) {
            fail("calls " + std::string(serviceName(service)), "called " + describeCall(call) + ", which only " + ownerOf(service) + " calls");
            continue;
        }
        switch (service) {
            case HostService::installMouseRegions:
                if (routine != GaugeRoutineId::install) {
                    fail("calls installMouseRegions", "called " + describeCall(call) + ", which only onInstall calls");
                } else if (ownAt < 0 || static_cast<int>(i) < ownAt) {
                    fail("calls installMouseRegions before installElements", "called installMouseRegions before installElements, whose image record its third argument "
                         "points into");
                } else {
                    if (argument(call, 1) != word(descriptor))
                        fail("gives installMouseRegions another descriptor", "gave installMouseRegions the descriptor " + hexWord(argument(call, 1)) + ", not its own " +
                             hexWord(word(descriptor)));
                    known.installedRegions = argument(call, 0);
                }
                break;
            case HostService::registerMouseRegions:
                if (routine != GaugeRoutineId::install)
                    fail("calls registerMouseRegions", "called " + describeCall(call) + ", which only onInstall calls");
                else if (firstOf(made, HostService::installMouseRegions) < 0 ||
                         static_cast<int>(i) < firstOf(made, HostService::installMouseRegions))
                    fail("calls registerMouseRegions before installMouseRegions", "called registerMouseRegions before installMouseRegions");
                else if (argument(call, 0) != known.installedRegions || argument(call, 1) != word(descriptor))
                    fail("registers a list it did not install", "registered " + describeCall(call) + ", not the list and descriptor it installed");
                else
                    known.registered = true;
                break;
            case HostService::unregisterMouseRegions:
                if (routine != GaugeRoutineId::kill) {
                    fail("calls unregisterMouseRegions", "called " + describeCall(call) + ", which only onKill calls");
                } else if (!known.installedRegions || argument(call, 0) != known.installedRegions ||
                           argument(call, 1) != word(descriptor)) {
                    fail("unregisters a list onInstall did not install", "unregistered " + describeCall(call) + ", not the list and descriptor onInstall installed");
                } else if (ownAt >= 0 && static_cast<int>(i) > ownAt) {
                    fail("calls unregisterMouseRegions after killElements", "called unregisterMouseRegions after killElements; the regions lie on the image record "
                         "that killElements ends, so they are unregistered first");
                }
                break;
            case HostService::initialiseVariable:
                known.initialisedVariables.insert(argument(call, 0));
                if (routine != GaugeRoutineId::initialise)
                    warn("called " + describeCall(call) + ", which the README has onInitialise call");
                else if (ownAt >= 0 && static_cast<int>(i) < ownAt)
                    warn("initialised a variable before initialiseElements; the README fixes no order here, the "
                         "frame's gauges initialise theirs after the elements");
                break;
            case HostService::refreshVariable:
                if (!known.initialisedVariables.count(argument(call, 0)))
                    fail("refreshes a variable no onInitialise has initialised", "refreshed " + describeCall(call) + ", a variable no onInitialise has initialised");
                else if (routine != GaugeRoutineId::update && routine != GaugeRoutineId::initialise)
                    warn("called " + describeCall(call) + ", which the README has onUpdate call");
                else if (routine == GaugeRoutineId::update && ownAt >= 0 && static_cast<int>(i) < ownAt)
                    warn("refreshed a variable before updateElements; the README fixes no order here, the "
                         "frame's gauges refresh theirs after the elements, so the callbacks see the previous pass");
                break;
            default:  // sendEvent: any routine may send the simulator an event
                break;
        }
    }
    if (routine == GaugeRoutineId::kill) {
        if (known.registered && firstOf(made, HostService::unregisterMouseRegions) < 0)
            fail("leaves the mouse regions registered", "left the mouse regions registered; the regions onInstall registers, onKill unregisters");
        known.registered = false;
    }
    return result;
}

void HostRulesWatch::start(SessionGauge& gauge, uint32_t installParameter) {
    call(gauge, GaugeRoutineId::install, installParameter);
    call(gauge, GaugeRoutineId::initialise);
}

void HostRulesWatch::pass(SessionGauge& gauge, uint32_t renderParameter) {
    call(gauge, GaugeRoutineId::update);
    call(gauge, GaugeRoutineId::render, renderParameter);
    call(gauge, GaugeRoutineId::draw);
}

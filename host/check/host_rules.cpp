#include "host_rules.h"

#include <cstdio>

#include "common/text_format.h"

namespace {

std::string times(int count) { return count == 1 ? "once" : count == 2 ? "twice" : std::to_string(count) + " times"; }

// The element service each routine owns, and the routine that owns each.
const HostService ownService[gaugeRoutineCount] = {
    HostService::queryElements,  HostService::installElements, HostService::initialiseElements,
    HostService::updateElements, HostService::renderElements,  HostService::drawElements,
    HostService::killElements};

// False for the mouse region, variable and event services; those have no single owner in the table
// and are judged by the switch in call.
bool isElementService(HostService service) {
    for (HostService own : ownService)
        if (own == service) return true;
    return false;
}

// The table index is the routine id, so ownService has to stay in the order of GaugeRoutineId. The
// empty string is for a service without an owner; call asks only after isElementService has said
// yes.
const char* ownerOf(HostService service) {
    for (int r = 0; r < gaugeRoutineCount; ++r)
        if (ownService[r] == service) return gaugeRoutineName(static_cast<GaugeRoutineId>(r));
    return "";
}

// An argument the call did not carry reads as 0, so the rules can compare without checking the
// count first.
uint32_t argument(const ServiceCall& call, size_t i) { return i < call.arguments.size() ? call.arguments[i] : 0; }

// Index of the first call of `service` in `made`, or -1.
int firstOf(const std::vector<ServiceCall>& made, HostService service) {
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i].service == service) return static_cast<int>(i);
    return -1;
}

// One routine's calls, and what they are judged against.
struct RoutineCalls {
    GaugeRoutineId routine;
    uint32_t parameter, result, answer;  // the parameter given, what it returned, what queryElements answered
    uint32_t first, descriptor;          // the first element and the descriptor, as the host knows them
    const std::vector<ServiceCall>& made;
    HostService own;
    int ownAt;  // the first call of its own service, -1 for none
    const std::string& label;
    CheckReport& report;
    // Each rule broken is one cause, whatever the values: every check that meets it names it the same.
    void fail(const std::string& rule, const std::string& what) const { report.failFrom(label + " " + rule, label + " " + what); }
    void warn(const std::string& what) const { report.warn(label + " " + what); }
    bool is(GaugeRoutineId r) const { return routine == r; }
};

// Each routine calls its own element service, once, with the first element,
// and hands it its parameter untouched.
void ownServiceOnceWithTheFirstElement(const RoutineCalls& r, HostRulesWatch::Known&) {
    int ownCalls = 0;
    for (const ServiceCall& call : r.made) {
        if (call.service != r.own || ++ownCalls > 1) continue;
        if (argument(call, 0) != r.first)
            r.fail("does not hand " + std::string(serviceName(r.own)) + " the first element",
                   "called " + describeCall(call) + " with " + hexWord(argument(call, 0)) + ", not the first element " +
                       hexWord(r.first));
        if ((r.is(GaugeRoutineId::install) || r.is(GaugeRoutineId::render)) && argument(call, 1) != r.parameter)
            r.fail("does not pass its parameter on untouched", "passed " + hexWord(argument(call, 1)) + " on to " +
                                                                   serviceName(r.own) + ", not the " +
                                                                   hexWord(r.parameter) + " it was given");
    }
    if (ownCalls == 0) r.fail(std::string("does not call ") + serviceName(r.own), std::string("did not call ") + serviceName(r.own));
    if (ownCalls > 1)
        r.fail(std::string("calls ") + serviceName(r.own) + " more than once",
               std::string("called ") + serviceName(r.own) + " " + std::to_string(ownCalls) + " times, not once");
}

// onQuery returns what queryElements answered, which changes on every call.
void queryReturnsTheAnswer(const RoutineCalls& r, HostRulesWatch::Known&) {
    if (!r.is(GaugeRoutineId::query) || r.result == r.answer) return;
    char text[160];
    std::snprintf(text, sizeof text, "returned 0x%X where queryElements had answered 0x%X", r.result, r.answer);
    r.fail("does not return what queryElements answered", text);
}

// No routine calls another routine's element service.
void noOtherRoutinesService(const RoutineCalls& r, HostRulesWatch::Known&) {
    for (const ServiceCall& call : r.made)
        if (call.service != r.own && isElementService(call.service))
            r.fail("calls " + std::string(serviceName(call.service)),
                   "called " + describeCall(call) + ", which only " + ownerOf(call.service) + " calls");
}

// installMouseRegions: from onInstall only, after installElements (whose image
// record its third argument points into), with the gauge's own descriptor.
void regionsInstalledAfterTheElements(const RoutineCalls& r, HostRulesWatch::Known& known) {
    for (size_t i = 0; i < r.made.size(); ++i) {
        const ServiceCall& call = r.made[i];
        if (call.service != HostService::installMouseRegions) continue;
        if (!r.is(GaugeRoutineId::install)) {
            r.fail("calls installMouseRegions", "called " + describeCall(call) + ", which only onInstall calls");
        } else if (r.ownAt < 0 || static_cast<int>(i) < r.ownAt) {
            r.fail("calls installMouseRegions before installElements",
                   "called installMouseRegions before installElements, whose image record its third argument "
                   "points into");
        } else {
            if (argument(call, 1) != r.descriptor)
                r.fail("gives installMouseRegions another descriptor", "gave installMouseRegions the descriptor " +
                                                                           hexWord(argument(call, 1)) + ", not its own " +
                                                                           hexWord(r.descriptor));
            known.installedRegions = argument(call, 0);
        }
    }
}

// registerMouseRegions: from onInstall only, after installMouseRegions, the list and descriptor it installed.
void registersWhatItInstalled(const RoutineCalls& r, HostRulesWatch::Known& known) {
    const int installedAt = firstOf(r.made, HostService::installMouseRegions);
    for (size_t i = 0; i < r.made.size(); ++i) {
        const ServiceCall& call = r.made[i];
        if (call.service != HostService::registerMouseRegions) continue;
        if (!r.is(GaugeRoutineId::install))
            r.fail("calls registerMouseRegions", "called " + describeCall(call) + ", which only onInstall calls");
        else if (installedAt < 0 || static_cast<int>(i) < installedAt)
            r.fail("calls registerMouseRegions before installMouseRegions", "called registerMouseRegions before installMouseRegions");
        else if (argument(call, 0) != known.installedRegions || argument(call, 1) != r.descriptor)
            r.fail("registers a list it did not install", "registered " + describeCall(call) + ", not the list and descriptor it installed");
        else
            ++known.registrations;
    }
}

// unregisterMouseRegions: from onKill only, the list and descriptor onInstall
// installed, before killElements, which ends the image record the regions lie on.
void unregistersBeforeTheElementsEnd(const RoutineCalls& r, HostRulesWatch::Known& known) {
    for (size_t i = 0; i < r.made.size(); ++i) {
        const ServiceCall& call = r.made[i];
        if (call.service != HostService::unregisterMouseRegions) continue;
        if (!r.is(GaugeRoutineId::kill))
            r.fail("calls unregisterMouseRegions", "called " + describeCall(call) + ", which only onKill calls");
        else if (!known.installedRegions || argument(call, 0) != known.installedRegions || argument(call, 1) != r.descriptor)
            r.fail("unregisters a list onInstall did not install",
                   "unregistered " + describeCall(call) + ", not the list and descriptor onInstall installed");
        else if (r.ownAt >= 0 && static_cast<int>(i) > r.ownAt)
            r.fail("calls unregisterMouseRegions after killElements",
                   "called unregisterMouseRegions after killElements; the regions lie on the image record "
                   "that killElements ends, so they are unregistered first");
    }
}

// onKill leaves no regions registered that onInstall registered: each
// registerMouseRegions is matched by one unregisterMouseRegions of the same
// list, as the host counts them and keeps the list on until the last. More
// unregistering than registering the host ignores.
void leavesNoRegionsRegistered(const RoutineCalls& r, HostRulesWatch::Known& known) {
    if (!r.is(GaugeRoutineId::kill)) return;
    int unregistered = 0;
    for (const ServiceCall& call : r.made)
        unregistered += call.service == HostService::unregisterMouseRegions && known.installedRegions &&
                        argument(call, 0) == known.installedRegions && argument(call, 1) == r.descriptor;
    const int registered = known.registrations;
    known.registrations = 0;
    if (unregistered >= registered) return;
    if (unregistered == 0)
        r.fail("leaves the mouse regions registered",
               "left the mouse regions registered; the regions onInstall registers, onKill unregisters");
    else
        r.fail("leaves the mouse regions registered",
               "left the mouse regions registered: they were registered " + times(registered) + " and unregistered " +
                   times(unregistered) +
                   "; the host counts them and keeps the list on, so a click after the kill reads the gauge's list");
}

// initialiseVariable belongs to onInitialise; where it comes there docs/records.md leaves open, so at most a warning.
void initialisesInOnInitialise(const RoutineCalls& r, HostRulesWatch::Known& known) {
    for (size_t i = 0; i < r.made.size(); ++i) {
        const ServiceCall& call = r.made[i];
        if (call.service != HostService::initialiseVariable) continue;
        known.initialisedVariables.insert(argument(call, 0));
        if (!r.is(GaugeRoutineId::initialise))
            r.warn("called " + describeCall(call) + ", which docs/records.md (Gauge routines) has onInitialise call");
        else if (r.ownAt >= 0 && static_cast<int>(i) < r.ownAt)
            r.warn("initialised a variable before initialiseElements; docs/records.md fixes no order here, the "
                   "frame's gauges initialise theirs after the elements");
    }
}

// refreshVariable only of a variable an onInitialise initialised; where it comes is left open.
void refreshesOnlyWhatWasInitialised(const RoutineCalls& r, HostRulesWatch::Known& known) {
    for (size_t i = 0; i < r.made.size(); ++i) {
        const ServiceCall& call = r.made[i];
        if (call.service != HostService::refreshVariable) continue;
        if (!known.initialisedVariables.count(argument(call, 0)))
            r.fail("refreshes a variable no onInitialise has initialised",
                   "refreshed " + describeCall(call) + ", a variable no onInitialise has initialised");
        else if (!r.is(GaugeRoutineId::update) && !r.is(GaugeRoutineId::initialise))
            r.warn("called " + describeCall(call) + ", which docs/records.md (Gauge routines) has onUpdate call");
        else if (r.is(GaugeRoutineId::update) && r.ownAt >= 0 && static_cast<int>(i) < r.ownAt)
            r.warn("refreshed a variable before updateElements; docs/records.md fixes no order here, the "
                   "frame's gauges refresh theirs after the elements, so the callbacks see the previous pass");
    }
}

// In the order they are judged; sendEvent is free for any routine.
void (*const hostRules[])(const RoutineCalls&, HostRulesWatch::Known&) = {
    ownServiceOnceWithTheFirstElement, queryReturnsTheAnswer,      noOtherRoutinesService,
    regionsInstalledAfterTheElements,  registersWhatItInstalled,   unregistersBeforeTheElementsEnd,
    initialisesInOnInitialise,         refreshesOnlyWhatWasInitialised, leavesNoRegionsRegistered,
};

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

    const WalkedElement* first = gauge.walked->firstElement();
    const HostService own = ownService[static_cast<int>(routine)];
    const RoutineCalls calls{routine,
                             parameter,
                             result,
                             answer,
                             first ? first->address : 0,
                             gauge.walked->address,
                             host.calls(),
                             own,
                             firstOf(host.calls(), own),
                             gauge.routineLabels[static_cast<int>(routine)],
                             report_};
    Known& known = known_[gauge.descriptor];
    for (auto rule : hostRules) rule(calls, known);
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

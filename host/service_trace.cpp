/*
 * Puts recorded host calls into words. describeCalls makes one indented line per call from
 * describeCall, which starts with the name from serviceName and adds either a variable's id and
 * value or the raw arguments.
 */
#include "service_trace.h"

#include <cstdio>

const char* serviceName(HostService service) {
    switch (service) {
    case HostService::queryElements: return "queryElements";
    case HostService::installElements: return "installElements";
    case HostService::initialiseElements: return "initialiseElements";
    case HostService::updateElements: return "updateElements";
    case HostService::renderElements: return "renderElements";
    case HostService::drawElements: return "drawElements";
    case HostService::killElements: return "killElements";
    case HostService::installMouseRegions: return "installMouseRegions";
    case HostService::registerMouseRegions: return "registerMouseRegions";
    case HostService::unregisterMouseRegions: return "unregisterMouseRegions";
    case HostService::sendEvent: return "sendEvent";
    case HostService::initialiseVariable: return "initialiseVariable";
    case HostService::refreshVariable: return "refreshVariable";
    }
    // Reached when the value matches no enumerator, as a number cast to HostService may. Without a
    // default case above, the compiler can warn about an enumerator that has no name yet.
    return "unknown service";
}

std::string describeCall(const ServiceCall& call) {
    std::string text = serviceName(call.service);
    char number[64];
    if (call.service == HostService::initialiseVariable || call.service == HostService::refreshVariable) {
        // 17 significant digits tell any two doubles apart, so 0.1 appears as 0.10000000000000001.
        std::snprintf(number, sizeof number, "(variable %u) -> %.17g", call.variableId, call.variableValue);
        return text + number;
    }
    text += "(";
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        // The separator goes before each argument but the first: 1 and 2 give "(0x00000001,
        // 0x00000002)", no arguments give "()".
        std::snprintf(number, sizeof number, "%s0x%08X", i ? ", " : "", call.arguments[i]);
        text += number;
    }
    return text + ")";
}

std::string describeCalls(const std::vector<ServiceCall>& calls) {
    std::string text;
    for (const ServiceCall& call : calls) text += "  " + describeCall(call) + "\n";
    return text;
}

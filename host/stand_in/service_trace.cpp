/*
 * Turns recorded host service calls into the text that traces and messages show. A slot number
 * becomes a name through one switch, and the words for a call are built on that name: its argument
 * words, or for the two variable services the variable's id and value. The list form runs the
 * single-call form over the records in order. Nothing here keeps state between calls.
 */
#include "service_trace.h"

#include <cstdio>

#include "common/text_format.h"

// The cast takes any number; one without an enumerator, such as 30, matches no case and gives
// null.
const char* serviceInSlot(uint32_t slot) {
    switch (static_cast<HostService>(slot)) {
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
    return nullptr;
}

const char* serviceName(HostService service) {
    const char* name = serviceInSlot(static_cast<uint32_t>(service));
    return name ? name : "unknown service";
}

std::string describeCall(HostService service, const std::vector<uint32_t>& arguments, const char* moreArguments) {
    std::string text = std::string(serviceName(service)) + "(";
    for (size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + hexWord(arguments[i]);
    if (moreArguments) text += (arguments.empty() ? "" : ", ") + std::string(moreArguments);
    return text + ")";
}

std::string describeCall(const ServiceCall& call) {
    if (call.service == HostService::initialiseVariable || call.service == HostService::refreshVariable) {
        char text[64];
        // The longest result is 49 characters (25 around and in a ten-digit id, 24 for the value),
        // so it fits; 17 digits let a double be read back exactly.
        std::snprintf(text, sizeof text, "(variable %u) -> %.17g", call.variableId, call.variableValue);
        return serviceName(call.service) + std::string(text);
    }
    return describeCall(call.service, call.arguments);
}

std::string describeCalls(const std::vector<ServiceCall>& calls) {
    std::string text;
    for (const ServiceCall& call : calls) text += "  " + describeCall(call) + "\n";
    return text;
}

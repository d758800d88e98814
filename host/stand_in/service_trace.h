// What the stand-in host records of every call a gauge makes to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class HostService : uint32_t {
    queryElements = 24,
    installElements = 25,
    initialiseElements = 26,
    updateElements = 27,
    renderElements = 28,
    drawElements = 29,
    killElements = 31,
    installMouseRegions = 32,
    registerMouseRegions = 33,
    unregisterMouseRegions = 34,
    sendEvent = 36,
    initialiseVariable = 38,
    refreshVariable = 40,
};

const char* serviceName(HostService service);
// The name of the service in that slot of the service record; null for a slot that holds none.
const char* serviceInSlot(uint32_t slot);

struct ServiceCall {
    HostService service;
    std::vector<uint32_t> arguments;  // as the module passed them
    uint32_t variableId = 0;           // for the variable services: the id in the record
    double variableValue = 0.0;        // for the variable services: the value the host stored
};

// Every call as traces, findings and test failures show it:
// "installElements(0x00401000, 0x00000000)", "refreshVariable(variable 318) -> 4.5".
std::string describeCall(const ServiceCall& call);
// A call from its service and argument words; `moreArguments`, when given,
// stands for the arguments that follow in words ("image record + 4").
std::string describeCall(HostService service, const std::vector<uint32_t>& arguments,
                         const char* moreArguments = nullptr);
// One call a line, indented.
std::string describeCalls(const std::vector<ServiceCall>& calls);

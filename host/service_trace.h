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

struct ServiceCall {
    HostService service;
    std::vector<uint32_t> arguments;  // as the module passed them
    uint32_t variableId = 0;           // for the variable services: the id in the record
    double variableValue = 0.0;        // for the variable services: the value the host stored
};

// One line, for traces and for test failure messages: "refreshVariable(318) -> 4.5".
std::string describeCall(const ServiceCall& call);
std::string describeCalls(const std::vector<ServiceCall>& calls);

// One check of the battery as the battery lists it (checks.h); apart, so
// what only routes findings between checks needs no session behind it.
#pragma once

#include "harness/check_report.h"

struct CheckOptions;

struct CheckDefinition {
    const char* name;         // "group.what", e.g. "lifecycle.normal-order"
    const char* description;  // one sentence, for --list
    bool runsModuleCode;      // then it runs in a child process, so a crash ends only the child
    void (*run)(const CheckOptions& options, CheckReport& report);
    // The rule it owns: what any other check sees of it is listed under this one.
    Rule owns = Rule::none;
};

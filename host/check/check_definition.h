// One check of the battery as the battery lists it (checks.h); apart, so
// what only routes findings between checks needs no session behind it.
#pragma once

#include "harness/check_report.h"

struct CheckOptions;

// What a gauge maker does about a check's findings, and in which routine or
// file: one line ("delete in cleanUp every GDI object that startOfWork
// makes"), shown under the finding, in the JUnit file and as the SARIF
// rule's help. It has no default, so a check without one does not compile.
struct MendAdvice {
    MendAdvice(const char* line) : line(line) {}
    const char* line;
};

struct CheckDefinition {
    const char* name;         // "group.what", e.g. "lifecycle.normal-order"
    const char* description;  // one sentence, for --list
    bool runsModuleCode;      // then it runs in a child process, so a crash ends only the child
    void (*run)(const CheckOptions& options, CheckReport& report);
    MendAdvice mend;
    // The rule it owns: what any other check sees of it is listed under this one.
    Rule owns = Rule::none;
};

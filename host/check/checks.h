// The battery of `panelhost check`: each check a small named unit that
// writes what it finds into a report.
#pragma once

#include <vector>

#include "check_definition.h"
#include "check_options.h"
#include "harness/check_report.h"

// Every check, in the order they run: the file, the records, then the module at work.
const std::vector<CheckDefinition>& checkBattery();
// Whether `name` is chosen by the --only list (a full name or its group).
bool checkChosen(const CheckDefinition& check, const std::vector<std::string>& only);
// What to do about a finding listed under `check`: for a crash or a hang, to
// make that routine return, for one too slow, time.budget's advice; else the advice of the check that
// owns the finding's rule, where one does, else the check's own.
const char* mendAdviceFor(const CheckDefinition& check, const Finding& finding);

// What the panel's message loop does after the unload, for a while: a timer,
// hook or window procedure of the module still set there calls into where the
// module lay, which the guard names.
constexpr unsigned pumpedAfterUnloadMs = 100;
void pumpMessagesAfterTheUnload();

// The checks, by group; each file of the group defines its own.
void checkFileFormat(const CheckOptions&, CheckReport&);
void checkFileSections(const CheckOptions&, CheckReport&);
void checkFileConstructors(const CheckOptions&, CheckReport&);
void checkFileExportName(const CheckOptions&, CheckReport&);
void checkFileExports(const CheckOptions&, CheckReport&);
void checkFileImports(const CheckOptions&, CheckReport&);
void checkFileBaseRelocations(const CheckOptions&, CheckReport&);

void checkRecordsLinkage(const CheckOptions&, CheckReport&);
void checkRecordsImportTable(const CheckOptions&, CheckReport&);
void checkRecordsDescriptors(const CheckOptions&, CheckReport&);
void checkRecordsElements(const CheckOptions&, CheckReport&);
void checkRecordsMouseRegions(const CheckOptions&, CheckReport&);
void checkRecordsModuleVariables(const CheckOptions&, CheckReport&);

void checkTimeBudget(const CheckOptions&, CheckReport&);

void checkLifecycleNormalOrder(const CheckOptions&, CheckReport&);
void checkLifecycleReopen(const CheckOptions&, CheckReport&);
void checkLifecycleManyPasses(const CheckOptions&, CheckReport&);
void checkLifecycleQueryAnyTime(const CheckOptions&, CheckReport&);
void checkLifecycleRelocated(const CheckOptions&, CheckReport&);
void checkLifecycleLoadUnload(const CheckOptions&, CheckReport&);
void checkLifecycleInitialiseKill(const CheckOptions&, CheckReport&);

void checkValuesTextCallbacks(const CheckOptions&, CheckReport&);
void checkValuesModuleVariables(const CheckOptions&, CheckReport&);

void checkCallsConvention(const CheckOptions&, CheckReport&);

void checkFpuResultsUnderHostModes(const CheckOptions&, CheckReport&);
void checkFpuStateHandedBack(const CheckOptions&, CheckReport&);

void checkMouseHandlers(const CheckOptions&, CheckReport&);

void checkSoundReleased(const CheckOptions&, CheckReport&);
void checkRuntimeAllocations(const CheckOptions&, CheckReport&);
void checkRuntimeWindowObjects(const CheckOptions&, CheckReport&);
void checkRuntimeSystemObjects(const CheckOptions&, CheckReport&);
void checkRuntimeProcessState(const CheckOptions&, CheckReport&);
void checkRuntimeSandbox(const CheckOptions&, CheckReport&);

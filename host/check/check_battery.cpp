#include "checks.h"

const std::vector<CheckDefinition>& checkBattery() {
    static const std::vector<CheckDefinition> battery = {
        {"file.format", "a 32-bit x86 DLL for subsystem 4, legal alignments, an entry point in its code", false, checkFileFormat},
        {"file.sections", "sections inside the file, in order, none writable and executable, no TLS, nothing unmapped",
         false, checkFileSections},
        {"file.constructors", "no static constructors or destructors, which nothing runs in a module without a C runtime",
         false, checkFileConstructors},
        {"file.export-name", "the export directory names the module's own file", false, checkFileExportName},
        {"file.exports", "exactly two exports, Linkage and ImportTable, both data", false, checkFileExports},
        {"file.imports",
         "every imported DLL and function is one a user's Windows has, and one Windows 95 and 98 have where the list "
         "knows the DLL",
         false, checkFileImports},
        {"file.base-relocations", "a well-formed base relocation table, so the module can be moved", false,
         checkFileBaseRelocations},

        {"records.linkage", "Linkage as loaded: kind, linkage routines, a gauge list that ends", true, checkRecordsLinkage},
        {"records.import-table", "ImportTable as loaded: writable, asks for the host's services, ends", true,
         checkRecordsImportTable},
        {"records.descriptors", "each gauge descriptor: name, element list, the seven routines", true,
         checkRecordsDescriptors},
        {"records.elements", "each element: kind, back-pointer, lists that end, bitmap resource, text fields", true,
         checkRecordsElements},
        {"records.mouse-regions", "the mouse region list onInstall hands over closes every region it opens", true,
         checkRecordsMouseRegions},
        {"records.module-variables", "the variables onInitialise hands over lie in the module's writable data", true,
         checkRecordsModuleVariables},

        // Before the checks that call the module thousands of times: they spare a routine too slow for that.
        {"time.budget",
         "each routine of a pass, each text callback and each mouse handler within the time one of twenty gauges has "
         "on a panel of 18 passes a second",
         true, checkTimeBudget},

        {"lifecycle.normal-order",
         "the host's normal order, every routine's service calls within the host's rules, the host's records left as "
         "the host wrote them",
         true, checkLifecycleNormalOrder, Rule::serviceCalls},
        {"lifecycle.reopen", "install, initialise, kill, initialise again; kill and install again", true,
         checkLifecycleReopen},
        {"lifecycle.many-passes", "ten thousand update, render and draw passes", true, checkLifecycleManyPasses},
        {"lifecycle.query-any-time", "onQuery at every point between install and kill", true,
         checkLifecycleQueryAnyTime},
        {"lifecycle.relocated", "loaded away from its preferred base, it works as it does there", true,
         checkLifecycleRelocated},
        {"lifecycle.load-unload", "a hundred loads and unloads, watching handles and memory", true,
         checkLifecycleLoadUnload},
        {"lifecycle.initialise-kill", "a thousand initialise and kill cycles, watching handles and memory", true,
         checkLifecycleInitialiseKill},

        {"values.text-callbacks", "hostile values given to every text callback: text fits, guards intact", true,
         checkValuesTextCallbacks},
        {"values.module-variables", "hostile values in every variable the gauge reads, through the host", true,
         checkValuesModuleVariables},

        {"calls.convention",
         "every routine, callback and handler pops its arguments and hands back EBX, ESI, EDI, EBP and a clear "
         "direction flag",
         true, checkCallsConvention, Rule::convention},

        {"fpu.results-under-host-modes", "the same text under 24-bit precision and every rounding mode", true,
         checkFpuResultsUnderHostModes},
        {"fpu.state-handed-back", "every routine hands back the x87 control word, MXCSR and the x87 stack", true,
         checkFpuStateHandedBack, Rule::fpuState},

        {"mouse.handlers", "every mouse handler called with arbitrary arguments and clicked all over", true,
         checkMouseHandlers, Rule::handlerServices},

        {"sound.released",
         "every sound buffer opened by onInitialise is released by onKill, and no DirectSound device outlives "
         "moduleDeinit",
         true, checkSoundReleased},
        {"runtime.allocations", "no heap allocation by the module in an update pass or a play", true,
         checkRuntimeAllocations},
        {"runtime.window-objects", "every GDI and USER object a routine makes is gone after onKill and the unload",
         true, checkRuntimeWindowObjects},
        {"runtime.system-objects",
         "every timer, thread, hook, kernel handle and heap a routine makes is gone after onKill and the unload, and "
         "nothing calls into the module after it",
         true, checkRuntimeSystemObjects, Rule::lifetimes},
        {"runtime.sandbox",
         "no file outside the command's inputs and outputs opened, and no connection, through the module's imports, "
         "while the sandbox confines the run",
         true, checkRuntimeSandbox},
    };
    return battery;
}

bool checkChosen(const CheckDefinition& check, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    const std::string name = check.name;
    for (const std::string& wanted : only)
        if (name == wanted || name.compare(0, wanted.size() + 1, wanted + ".") == 0) return true;
    return false;
}

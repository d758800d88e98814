/*
 * Holds the table of checks that drives `panelhost check`, and answers two questions about it:
 * whether a list of names chooses a check, and what advice belongs under a finding. The command
 * walks the table to list, choose and run checks, so the order of the rows is the order in which
 * they run and are reported. A child process gets its checks by name and looks them up in its own
 * copy of the table. Advice is usually the row's own, but a finding that carries a rule can take
 * it from another row.
 */
#include "checks.h"

#include <initializer_list>
#include <string>

// Gives every caller the same table, built at the first call and unchanged after it. Advice lookup
// calls this for each finding it has to place, so it must stay cheap and must not build a new
// table each time.
const std::vector<CheckDefinition>& checkBattery() {
    // A row gives the name, the description, whether the check runs module code, its function, the
    // advice and, for some, the rule it owns. The flag decides where the check runs: false runs in
    // the command's own process, true in a child, unless the run is in-process. The rows with true
    // stand together after the file checks, so one child can take them all in turn until a failure
    // or a changed process state calls for a fresh one. Names must be unique, and the part before
    // the dot is the group `--only` accepts.
    static const std::vector<CheckDefinition> battery = {
        {"file.format", "a 32-bit x86 DLL for subsystem 4, legal alignments, an entry point in its code", false, checkFileFormat,
         "build the module with the kit's add_gauge_module in its CMakeLists.txt, which links a 32-bit DLL for subsystem 4"},
        {"file.sections", "sections inside the file, in order, none writable and executable, no TLS, nothing unmapped",
         false, checkFileSections,
         "build with add_gauge_module, whose linker layout keeps code and data apart, and declare no variable thread_local"},
        {"file.constructors", "no static constructors or destructors, which nothing runs in a module without a C runtime",
         false, checkFileConstructors,
         "initialise every static with a constant (no call, no object with a constructor), in the records and every file of the gauge"},
        {"file.export-name", "the export directory names the module's own file", false, checkFileExportName,
         "give the .def file's LIBRARY line the module's own file name, or build with the kit's default export list (no DEF)"},
        {"file.exports", "exactly two exports, Linkage and ImportTable, both data", false, checkFileExports,
         "export only Linkage and ImportTable, as data: build with the kit's default export list (no DEF in add_gauge_module)"},
        {"file.imports",
         "every imported DLL and function is one a user's Windows has, and one Windows 95 and 98 have where the list "
         "knows the DLL",
         false, checkFileImports,
         "call only what Windows 95 and 98 have: take the newer call out of the routine that makes it"},
        {"file.base-relocations", "a well-formed base relocation table, so the module can be moved", false,
         checkFileBaseRelocations,
         "link with add_gauge_module and strip nothing after it: the host may load the module at any address"},

        {"records.linkage", "Linkage as loaded: kind, linkage routines, a gauge list that ends", true, checkRecordsLinkage,
         "fill Linkage in gauge_records.cpp as the kit's template does: moduleKind, moduleInit, moduleDeinit, the descriptors, then nullptr"},
        {"records.import-table", "ImportTable as loaded: writable, asks for the host's services, ends", true,
         checkRecordsImportTable,
         "leave ImportTable to the frame, which defines it writable and exports it as data: define none of your own"},
        {"records.descriptors", "each gauge descriptor: name, element list, the seven routines", true,
         checkRecordsDescriptors,
         "make each descriptor with frameGaugeDescriptor(name, elements, size) in gauge_records.cpp, which names the frame's seven routines"},
        {"records.elements", "each element: kind, back-pointer, lists that end, bitmap resource, text fields", true,
         checkRecordsElements,
         "write the element lists with elementList and childList in gauge_records.cpp, each element naming its own descriptor and each text element its callback"},
        {"records.mouse-regions", "the mouse region list onInstall hands over closes every region it opens", true,
         checkRecordsMouseRegions,
         "write the region list with mouseRegionList(clickRegion(...)) in gauge_records.cpp, which closes every region and ends the list"},
        {"records.module-variables", "the variables onInitialise hands over lie in the module's writable data", true,
         checkRecordsModuleVariables,
         "list in variableList(...) only static, writable HostVariable records of the module (not const, not on the stack)"},

        // Before the checks that call the module thousands of times: they spare a routine too slow for that.
        {"time.budget",
         "each routine of a pass, each text callback and each mouse handler within the time one of twenty gauges has "
         "on a panel of 18 passes a second",
         true, checkTimeBudget,
         "make the routine named do less a call: work out once, in startOfWork, what does not change from pass to pass"},

        {"lifecycle.normal-order",
         "the host's normal order, every routine's service calls within the host's rules, the host's records left as "
         "the host wrote them",
         true, checkLifecycleNormalOrder,
         "leave the seven routines to the frame and call host services only where docs/records.md (Gauge routines) has them", Rule::serviceCalls},
        {"lifecycle.reopen", "install, initialise, kill, initialise again; kill and install again", true,
         checkLifecycleReopen,
         "undo in cleanUp all that startOfWork did, so the next onInitialise starts as the first did"},
        {"lifecycle.many-passes", "ten thousand update, render and draw passes", true, checkLifecycleManyPasses,
         "keep the text callbacks and mouse handlers alike on every pass: nothing in them may grow, wear out or run out"},
        {"lifecycle.query-any-time", "onQuery at every point between install and kill", true,
         checkLifecycleQueryAnyTime,
         "keep every record valid from the load to the unload: onQuery may come before onInitialise and after onKill"},
        {"lifecycle.relocated", "loaded away from its preferred base, it works as it does there", true,
         checkLifecycleRelocated,
         "keep no address as a number in code or records: take it with &, so the base relocations move it"},
        {"lifecycle.load-unload", "a hundred loads and unloads, watching handles and memory", true,
         checkLifecycleLoadUnload,
         "give back in moduleDeinit (or DllMain's detach) all that moduleInit (or DllMain's attach) took"},
        {"lifecycle.initialise-kill", "a thousand initialise and kill cycles, watching handles and memory", true,
         checkLifecycleInitialiseKill,
         "release in cleanUp every handle and all the memory that startOfWork takes"},

        {"values.text-callbacks", "hostile values given to every text callback: text fits, guards intact", true,
         checkValuesTextCallbacks,
         "make each text callback write at most maximumTextLength characters for any value, NaN, infinities and huge values among them"},
        {"values.module-variables", "hostile values in every variable the gauge reads, through the host", true,
         checkValuesModuleVariables,
         "make the code that reads each module variable (startOfWork, the text callbacks) work for any value, NaN, infinities and zero among them"},

        {"calls.convention",
         "every routine, callback and handler pops its arguments and hands back EBX, ESI, EDI, EBP and a clear "
         "direction flag",
         true, checkCallsConvention,
         "declare every routine, text callback and mouse handler the host calls with HOST_CALL, as docs/records.md shows, and leave EBX, ESI, EDI, EBP and the direction flag as found", Rule::convention},

        {"fpu.results-under-host-modes", "the same text under 24-bit precision and every rounding mode", true,
         checkFpuResultsUnderHostModes,
         "make each text callback's arithmetic give the same text under 24-bit precision and any rounding: truncate with the frame's truncateToInt64, not a cast"},
        {"fpu.state-handed-back", "every routine hands back the x87 control word, MXCSR and the x87 stack", true,
         checkFpuStateHandedBack,
         "restore in the routine named the x87 control word and MXCSR it changed (the frame's leaveDoubleArithmetic), and leave the x87 stack empty", Rule::fpuState},

        {"mouse.handlers", "every mouse handler called with arbitrary arguments and clicked all over", true,
         checkMouseHandlers,
         "make each mouse handler work for any point and flags, and call no host service but sendEvent from it", Rule::handlerServices},

        {"sound.released",
         "every sound buffer opened by onInitialise is released by onKill, and no DirectSound device outlives "
         "moduleDeinit",
         true, checkSoundReleased,
         "release in cleanUp every sound buffer that startOfWork opens, and the DirectSound device by moduleDeinit"},
        {"runtime.allocations", "no heap allocation by the module in an update pass or a play", true,
         checkRuntimeAllocations,
         "allocate nothing in the text callbacks, onUpdate or a play: take what a pass needs once, in startOfWork, and keep it"},
        {"runtime.window-objects", "every GDI and USER object a routine makes is gone after onKill and the unload",
         true, checkRuntimeWindowObjects,
         "delete in cleanUp every GDI and USER object that startOfWork makes; a callback or handler deletes what it makes before it returns"},
        {"runtime.system-objects",
         "every timer, thread, hook, kernel handle and heap a routine makes is gone after onKill and the unload, and "
         "nothing calls into the module after it",
         true, checkRuntimeSystemObjects,
         "end in cleanUp every timer, thread, hook, handle and heap that startOfWork starts, and in moduleDeinit what moduleInit starts", Rule::lifetimes},
        {"runtime.process-state",
         "every routine gives back the exception filter, error mode, current directory, timer resolution, "
         "priorities, locale, environment, window procedures and registry it changes, returns holding no lock, and "
         "writes no text after killElements",
         true, checkRuntimeProcessState,
         "give back in onKill what onInitialise changed (the filter SetUnhandledExceptionFilter returned, timeEndPeriod "
         "for each timeBeginPeriod, the old window procedure, the error mode and directory as found, RegDeleteKey for a "
         "key of its own), leave each lock in the routine that took it, and blank a text before killElements",
         Rule::processState},
        {"runtime.sandbox",
         "no file outside the command's inputs and outputs opened, and no connection, through the module's imports, "
         "while the sandbox confines the run",
         true, checkRuntimeSandbox,
         "open only the module's own files and what the host hands over, from any routine, and no network connection: "
         "a gauge has its values from the host's variables"},
    };
    // Callers keep pointers to the rows for the whole run, in the list of chosen checks and in
    // each verdict. That holds only because the table is static and const: returning a copy, or
    // adding rows later, would leave those pointers dangling.
    return battery;
}

// Tells whether `only` names this check, in full or by its group. The order and repeats of `only`
// do not matter: the caller asks once for each row, so chosen checks keep the table's order and
// none is chosen twice. The command also calls this with a single name to find one that matches
// nothing.
bool checkChosen(const CheckDefinition& check, const std::vector<std::string>& only) {
    // Without names, the whole battery is chosen.
    if (only.empty()) return true;
    // The row's name is a plain C string; as a std::string it is compared by its text and not by
    // its address.
    const std::string name = check.name;
    // A group matches only up to its dot. For "file" the first 5 characters of "file.format" are
    // compared with "file.", which matches; for "fil" the first 4, "file", are compared with
    // "fil.", which does not. So a shortened name chooses nothing, and neither does an empty one,
    // since no check's name starts with a dot. A name shorter than the length asked for is simply
    // compared whole.
    for (const std::string& wanted : only)
        if (name == wanted || name.compare(0, wanted.size() + 1, wanted + ".") == 0) return true;
    // A list that has names but none for this check leaves it out, unlike an empty list.
    return false;
}

// Chooses the advice by the finding's rule first and by the check last. The result points to a
// string literal or into the static table, so it need not be freed and stays valid. The code that
// prints advice leaves out repeats by comparing these pointers, not the text, so the same advice
// must come back as the same pointer; building the string anew on each call would print it again
// under every finding.
const char* mendAdviceFor(const CheckDefinition& check, const Finding& finding) {
    // A fault that stops whichever check meets it is the routine's, not the check's rule.
    if (finding.rule == Rule::routineFault)
        return "make the routine named return to the host, with no crash, wait or exit, for any value and click "
               "the checks give it";
    // No row owns this rule through its last field, so the row is found by its name. A later check
    // that is refused a slow routine fails with this rule and so shows the advice of
    // "time.budget", not its own. If that row were renamed without changing the text here, the
    // search would find nothing and the finding would fall through to its own check's advice.
    if (finding.rule == Rule::timeBudget)
        for (const CheckDefinition& timing : checkBattery())
            if (std::string(timing.name) == "time.budget") return timing.mend.line;
    // Sends a finding to the row that owns its rule, whichever check met it: one with
    // Rule::serviceCalls gets the advice of "lifecycle.normal-order" even when another check
    // reports it. The first owner found wins, so a rule should have one owner, as each does in the
    // table. Rule::none skips the search, so it cannot pick up the advice of a row that names no
    // rule.
    if (finding.rule != Rule::none)
        for (const CheckDefinition& owner : checkBattery())
            if (owner.owns == finding.rule) return owner.mend.line;
    // Reached by findings without a rule, and by those whose rule no row owns.
    return check.mend.line;
}

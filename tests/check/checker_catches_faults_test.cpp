// panelhost check run on fixture modules with one fault each: the run fails,
// the check that owns the fault fails and says what the fault is, and the
// checks that have nothing to do with it still pass.
//
//   checker_tests PANELHOST.exe FIXTURE_DIR
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "common/command_line.h"
#include "common/launched_program.h"
#include "common/wide_text.h"
#include "utf8_arguments.h"

namespace {

// Both are set in main just before RUN_ALL_TESTS and only read after that. They are still empty
// while faultCases is built, so a row holds a bare fixture name and runCheck joins the folder to
// it when the test runs.
std::string panelhost, fixtures;

struct CheckRun {
    DWORD exitCode = 0;
    std::string output;
    // The line of one check, or "" when the run printed none.
    std::string line(const std::string& check) const {
        const std::regex pattern("^  \\S+ +" + check + " [^\\n]*", std::regex::multiline);
        std::smatch found;
        return std::regex_search(output, found, pattern) ? found.str() : "";
    }
    // What the line under the check's line says to do, or "" when no such line follows it.
    std::string mend(const std::string& check) const {
        const std::regex pattern("^  \\S+ +" + check + " [^\\n]*\\n {11}to mend: ([^\\n]*)", std::regex::multiline);
        std::smatch found;
        const std::string text = std::regex_replace(output, std::regex("\r"), "");
        return std::regex_search(text, found, pattern) ? found[1].str() : "";
    }
};

// `options` are words between single spaces ("--only time --budget 200000").
CheckRun runCheckOn(const std::string& path, const std::string& options) {
    CheckRun run;
    std::vector<std::string> words = {panelhost, "check"};
    std::istringstream split(options);
    for (std::string word; split >> word;) words.push_back(word);
    words.push_back(path);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return run;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    // Started from inside Wine, panelhost runs outside the sandbox (which
    // confines what starts from Linux); said here, so what it prints is the command's own.
    SetEnvironmentVariableA("PANELHOST_SANDBOX", "unconfined");
    LaunchedProgram process;
    if (!process.start(words, {nullptr, write, write})) {
        run.exitCode = 0xDEADBEEF;
        run.output = "could not start: " + commandLine(words);
        CloseHandle(read);
        CloseHandle(write);
        return run;
    }
    CloseHandle(write);
    char chunk[4096];
    DWORD got;
    while (ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got) run.output.append(chunk, got);
    process.wait(-1);
    run.exitCode = process.exitCode();
    CloseHandle(read);
    return run;
}

// Takes the bare name of a fixture: "WellBehaved" becomes FIXTURE_DIR/WellBehaved.gau.
CheckRun runCheck(const std::string& fixture, const std::string& options) {
    return runCheckOn(fixtures + "/" + fixture + ".gau", options);
}

// The whole battery on the control, which more than one test reads: run once.
const CheckRun& wellBehavedRun() {
    static const CheckRun run = runCheck("WellBehaved", "");
    return run;
}

// The summary's count of causes is the causes printed: each "cause N:" line,
// and each failing check whose line names no cause, which is a cause of its own.
void expectCausesCounted(const CheckRun& run) {
    const std::regex numbered("^cause \\d+: ", std::regex::multiline);
    const std::regex unmarked("^  FAIL +\\S+ (?:(?!\\[cause \\d+\\]).)*$", std::regex::multiline);
    const std::string text = std::regex_replace(run.output, std::regex("\r"), "");
    const auto count = [&text](const std::regex& pattern) {
        return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
    };
    std::smatch summary;
    if (!std::regex_search(text, summary, std::regex("failed, from (\\d+) causes?\n"))) {
        EXPECT_TRUE(std::regex_search(text, std::regex(" 0 failed\n"))) << text;
        return;
    }
    EXPECT_EQ(std::stol(summary[1].str()), count(numbered) + count(unmarked)) << text;
}

// One fixture for every rule the checker claims to check: the run fails
// (exit 1), the check that owns the rule fails (or, for an order the README
// leaves open, warns under --strict) and its line says what the fault is.
struct FaultCase {
    const char* fixture;
    const char* options;
    const char* check;    // a regular expression for the check's name
    const char* outcome;  // "FAIL", or "warning" for a rule that is at most a warning
    const char* saying;   // a regular expression the check's line must match
    // A regular expression for the routine or record the line under it sends
    // the gauge maker to; every such line must at least say something.
    const char* mending = ".";
};

const FaultCase faultCases[] = {
        // The file.
        FaultCase{"NotADll", "--only file", "file\\.format", "FAIL", "marked as a program, not a DLL"},
        FaultCase{"ThreadLocal", "--only file", "file\\.sections", "FAIL", "thread-local storage"},
        FaultCase{"StaticConstructor", "--only file", "file\\.constructors", "FAIL",
                  "1 static constructor \\(in \\.ctors\\) that nothing will run: without a C runtime"},
        FaultCase{"ElsewhereNamed", "--only file --strict", "file\\.export-name", "warning",
                  "names \"Elsewhere\\.gau\", not the file's own name \"ElsewhereNamed\\.gau\""},
        FaultCase{"ThirdExport", "--only file", "file\\.exports", "FAIL", "exports Version, which a gauge module does not"},
        FaultCase{"MissingDll", "--only file", "file\\.imports", "FAIL", "AbsentHelper\\.dll cannot be found"},
        FaultCase{"Windows8Import", "--only file --strict", "file\\.imports", "warning",
                  "imports KERNEL32\\.dll GetTickCount64, which Windows 95 and 98 do not have: the module would not "
                  "load on the simulator's system"},
        FaultCase{"NoRelocations", "--only file", "file\\.base-relocations", "FAIL", "no base relocation table"},
        // A module that cannot be loaded, with the reason.
        FaultCase{"DllMainRefuses", "--only records.linkage", "records\\.linkage", "FAIL",
                  "cannot load the module: its DllMain refused the load \\(returned FALSE\\)"},
        FaultCase{"DllMainCrashes", "--only records.linkage", "records\\.linkage", "FAIL",
                  "cannot load the module: its DllMain crashed: access violation writing 0x00000000 at "
                  "DllMainCrashes\\.gau\\+0x[0-9A-F]+"},
        FaultCase{"MissingDll", "--only records.linkage", "records\\.linkage", "FAIL",
                  "cannot load the module: it needs AbsentHelper\\.dll, a DLL this machine does not have"},
        // The cause is the one load's: a second load would crash this DllMain.
        FaultCase{"DllMainRefusesOnce", "--only records.linkage", "records\\.linkage", "FAIL",
                  "cannot load the module: its DllMain refused the load \\(returned FALSE\\)"},
        FaultCase{"DllMainRefusesOnce", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "cannot load the module: its DllMain refused the load \\(returned FALSE\\)"},
        FaultCase{"DllMainCrashes", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "cannot load the module: its DllMain crashed: access violation writing 0x00000000 at "
                  "DllMainCrashes\\.gau\\+0x[0-9A-F]+"},
        // The records.
        FaultCase{"NoGauges", "--only records", "records\\.linkage", "FAIL", "the gauge list of Linkage is empty"},
        FaultCase{"ReadOnlyImportTable", "--only records", "records\\.import-table", "FAIL",
                  "ImportTable entry 1 is read-only, and the host writes into it"},
        FaultCase{"NoDrawRoutine", "--only records", "records\\.descriptors", "FAIL", "onDraw of gauge Fixture is null"},
        FaultCase{"UnterminatedFace", "--only records", "records\\.elements", "FAIL", "font face .* is not zero-terminated"},
        FaultCase{"UnendedChildren", "--only records", "records\\.elements", "FAIL",
                  "the children list of Fixture bitmap 1 does not end with a null address"},
        FaultCase{"UnclosedRegion", "--only records", "records\\.mouse-regions", "FAIL", "leaves 1 region\\(s\\) open"},
        FaultCase{"StackVariable", "--only records", "records\\.module-variables", "FAIL",
                  "onInitialise of gauge Fixture handed the host a variable record outside the module"},
        // Read-only records and bad pointers, named before any call trips over them.
        FaultCase{"ReadOnlyVariable", "--only records.module-variables,lifecycle.normal-order", "lifecycle\\.normal-order",
                  "FAIL", "the host saw: module variable 500 is read-only, and the host writes its value"},
        FaultCase{"ReadOnlyText", "--only records.elements,lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "Fixture 2 is read-only, and the host writes into it in installElements; the gauge was not started"},
        FaultCase{"CallbackInData", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1 points to CallbackInData\\.gau\\+0x[0-9A-F]+, which is not code of "
                  "the module, so it was not called"},
        // The host's rules, in the normal order.
        FaultCase{"KillsBeforeUnregistering", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onKill of gauge Fixture called unregisterMouseRegions after killElements"},
        FaultCase{"RegionsBeforeElements", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onInstall of gauge Fixture called installMouseRegions before installElements"},
        FaultCase{"NeverUnregisters", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onKill of gauge Fixture left the mouse regions registered"},
        FaultCase{"RenderParameterChanged", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onRender of gauge Fixture passed 0x[0-9A-F]{8} on to renderElements, not the 0x[0-9A-F]{8} it was given"},
        FaultCase{"RefreshesFirst", "--only lifecycle.normal-order --strict", "lifecycle\\.normal-order", "warning",
                  "refreshed a variable before updateElements; docs/records\\.md fixes no order here",
                  "docs/records\\.md \\(Gauge routines\\)"},
        FaultCase{"UnofferedSlot", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "called host service slot 30, which the host does not offer"},
        FaultCase{"CallbackCallsService", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "the text callback of Fixture 1 called refreshVariable.*; a text callback "
                  "calls no host service"},
        FaultCase{"HangingInitialise", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onInitialise of gauge Fixture: did not return within 5 s \\(hung\\)"},
        FaultCase{"WritesServiceRecord", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onInitialise of gauge Fixture changed slot 36 \\(sendEvent\\) of the host's service record: "
                  "0x[0-9A-F]{8} became 0x[0-9A-F]{8} \\(WritesServiceRecord\\.gau\\+0x[0-9A-F]+\\); the host's "
                  "records are the host's"},
        FaultCase{"RegistersTwice", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onKill of gauge Fixture left the mouse regions registered: they were registered twice and "
                  "unregistered once"},
        FaultCase{"WrongImageAddress", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "installMouseRegions was given 0x[0-9A-F]{8}, not four bytes into an image record of installElements"},
        FaultCase{"TrapFlagLeft", "--only lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "onInitialise of gauge Fixture returned, and the host crashed: single-step trap \\(0x80000004\\) at "
                  "panelhost\\.exe\\+0x[0-9A-F]+.*; it returned with the trap flag set"},
        // The verdict is the checker's own: a module that prints the lines of a
        // check that passed and ends the process, or writes into every pipe it
        // holds, fails, with what it did named.
        FaultCase{"ForgesVerdict", "--only records.linkage,lifecycle.normal-order", "records\\.linkage", "FAIL",
                  "the module ended the process \\(exit code 0\\) during loading the module \\(its entry routine and "
                  "moduleInit\\) \\[cause 1\\]\\r?$"},
        FaultCase{"ForgesVerdict", "--only records.linkage,lifecycle.normal-order", "lifecycle\\.normal-order", "FAIL",
                  "the module ended the process \\(exit code 0\\) during loading the module"},
        FaultCase{"ExitsInDllMain", "--only records.linkage", "records\\.linkage", "FAIL",
                  "the module ended the process \\(exit code 0\\) during loading the module \\(its entry routine and "
                  "moduleInit\\)"},
        // Only the channel says the machine cannot serve: a module that ends
        // with that code and those words is a module that ended the process.
        FaultCase{"EndsAsEnvironment", "--only records.linkage", "records\\.linkage", "FAIL",
                  "the check's process ended with code 10 before it finished"},
        FaultCase{"ForgesFromCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the module ended the process \\(exit code 0\\) during the text callback of Fixture 1"},
        FaultCase{"WritesEveryHandle", "--only records.linkage", "records\\.linkage", "FAIL",
                  "the check's channel carried 2 lines that the checker did not write, so the module wrote into it: "
                  "\"pass\\\\x1B\\]0;forged\\\\x07 all is well\""},
        // The time a routine takes.
        FaultCase{"SlowUpdate", "--only time", "time\\.budget", "FAIL",
                  "onUpdate of gauge Fixture takes \\d+\\.\\d\\d ms a call \\(the median of \\d+ calls\\), over the "
                  "2\\.78 ms one gauge has for a whole pass", "do less a call"},
        // The rest of the lifecycle.
        FaultCase{"ChangesAfterReopen", "--only lifecycle.reopen", "lifecycle\\.reopen", "FAIL",
                  "shows \"no\" after reopening, where it showed \"ok\""},
        FaultCase{"StopsUpdating", "--only lifecycle.many-passes", "lifecycle\\.many-passes", "FAIL",
                  "onUpdate of gauge Fixture did not call updateElements"},
        FaultCase{"QueryBeforeInitialise", "--only lifecycle.query-any-time", "lifecycle\\.query-any-time", "FAIL",
                  "onQuery of gauge Fixture returned 0x1234 where queryElements had answered"},
        FaultCase{"DependsOnBase", "--only lifecycle.relocated", "lifecycle\\.relocated", "FAIL",
                  "moved to 0x[0-9A-F]{8}, Fixture 1 shows .* where at its preferred base it shows"},
        FaultCase{"LeakingPerLoad", "--only lifecycle.load-unload", "lifecycle\\.load-unload", "FAIL",
                  "over 100 loads and unloads the process grew: .*handles \\+\\d{2,}"},
        FaultCase{"LeakingHandles", "--only lifecycle.initialise-kill", "lifecycle\\.initialise-kill", "FAIL",
                  "handles \\+(\\d{4,})"},
        FaultCase{"LeakingMemory", "--only lifecycle.initialise-kill", "lifecycle\\.initialise-kill", "FAIL",
                  "committed \\+\\d{5,} KB"},
        // Values.
        FaultCase{"OverrunningCallback", "--only values", "values\\.text-callbacks", "FAIL",
                  "given .*wrote \\d+ characters, where the element's maximum is 3"},
        FaultCase{"CrashingCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1, given -?NaN.* crashed: ", "^make the routine named return to the host"},
        FaultCase{"HangingCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1, given -?NaN: did not return within 5 s", "^make the routine named return to the host"},
        // Named by what took it down, not as a hang: the stack it used up, the window it waits in.
        FaultCase{"RecursingCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1, given \\S+ crashed: stack overflow \\(0xC00000FD\\) at "
                  "RecursingCallback\\.gau\\+0x[0-9A-F]+"},
        FaultCase{"MessageBoxCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1, given \\S+: opened a modal window \"Fixture\\\\x09says\\\\x01\" "
                  "\\(a message box\\) and waited in it"},
        FaultCase{"ExitingCallback", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1, given \\S+: ended the thread it was called on, and never returned"},
        FaultCase{"UnguardedRatio", "--only values", "values\\.module-variables", "FAIL",
                  "Fixture 1 after its callback holds more than its maximum of 3 characters"},
        // The calling convention.
        FaultCase{"DirectionFlagLeft", "--only calls", "calls\\.convention", "FAIL",
                  "the text callback of Fixture 1.*: returned with the direction flag set", "HOST_CALL"},
        // Seen where its owner does not run, it keeps the owner's advice.
        FaultCase{"DirectionFlagLeft", "--only values.text-callbacks", "values\\.text-callbacks", "FAIL",
                  "the text callback of Fixture 1.*: returned with the direction flag set", "HOST_CALL"},
        // The floating-point state.
        FaultCase{"PrecisionDependent", "--only fpu", "fpu\\.results-under-host-modes", "FAIL",
                  "under 24-bit precision, round to nearest, Fixture 1 shows \"no\""},
        FaultCase{"X87LeftChanged", "--only fpu.state-handed-back", "fpu\\.state-handed-back", "FAIL",
                  "onInitialise of gauge Fixture: the x87 control word 0x[0-9A-F]{4} became 0x007F"},
        FaultCase{"MxcsrLeftChanged", "--only fpu.state-handed-back", "fpu\\.state-handed-back", "FAIL",
                  "onInitialise of gauge Fixture: MXCSR 0x[0-9A-F]{4} became 0x7F80"},
        FaultCase{"X87StackLeft", "--only fpu.state-handed-back", "fpu\\.state-handed-back", "FAIL",
                  "onInitialise of gauge Fixture: 1 value\\(s\\) left on the x87 register stack"},
        // The calling convention, seen in the mouse handlers.
        FaultCase{"CdeclHandler", "--only mouse", "mouse\\.handlers", "FAIL",
                  "the mouse handler of region record 2 of gauge Fixture, given .*: popped 0 bytes of arguments, not 8",
                  "HOST_CALL"},
        FaultCase{"HandlerClobbersEbx", "--only mouse", "mouse\\.handlers", "FAIL",
                  "the mouse handler of region record 2 of gauge Fixture, given .*: changed EBX"},
        FaultCase{"HandlerRegisters", "--only mouse", "mouse\\.handlers", "FAIL",
                  "the mouse handler of region record 2 of gauge Fixture, given .* called registerMouseRegions\\(.*\\); "
                  "a mouse handler may send events and refresh variables, nothing else"},
        // Sound and the runtime.
        FaultCase{"UnreleasedBuffer", "--only sound", "sound\\.released", "FAIL",
                  "onKill of gauge Fixture left 1 sound buffer\\(s\\) unreleased", "in cleanUp"},
        FaultCase{"LeakingBrush", "--only runtime", "runtime\\.window-objects", "FAIL",
                  "onInitialise of gauge Fixture made 10 brushes that nothing deleted", "delete in cleanUp"},
        FaultCase{"LeakingWindow", "--only runtime", "runtime\\.window-objects", "FAIL",
                  "onInitialise of gauge Fixture made 10 windows that nothing deleted"},
        FaultCase{"LeakingSoundDevice", "--only sound.released", "sound\\.released", "FAIL",
                  "leave DirectSound devices behind: 1 alive after the first onKill, 10 after the tenth"},
        // What a check before it left in the process is not the next check's to meet.
        FaultCase{"LeakingSoundDevice", "--only lifecycle.initialise-kill,sound.released", "sound\\.released", "FAIL",
                  "leave DirectSound devices behind: 1 alive after the first onKill, 10 after the tenth"},
        FaultCase{"AllocatingCallback", "--only runtime.allocations", "runtime\\.allocations", "FAIL",
                  "called an allocator in its update passes: .*HeapAlloc \\d+"},
        // What calls the module by itself, and what is left after the unload.
        FaultCase{"LeakingTimer", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture set 10 timers \\(the first every 10 ms, calling "
                  "LeakingTimer\\.gau\\+0x[0-9A-F]+\\) all still set after onKill and moduleDeinit"},
        FaultCase{"LeakingThread", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture started 10 threads \\(the first starting at "
                  "LeakingThread\\.gau\\+0x[0-9A-F]+\\) all still running after onKill and moduleDeinit"},
        FaultCase{"LeakingHook", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture set 10 hooks \\(the first WH_GETMESSAGE, calling "
                  "LeakingHook\\.gau\\+0x[0-9A-F]+\\) all still set after onKill and moduleDeinit"},
        FaultCase{"LeakingHandles", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture made 10 events that nothing closed: still there after 10 initialise "
                  "and kill cycles and the unload"},
        // A file the sandbox's watch of file calls also sees opened: still counted as held.
        FaultCase{"LeakingFile", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture made 10 file handles that nothing closed"},
        FaultCase{"LeakingHeap", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "onInitialise of gauge Fixture made 10 heaps that nothing closed", "in cleanUp"},
        FaultCase{"HiddenTimer", "--only runtime.system-objects", "runtime\\.system-objects", "FAIL",
                  "after the unload of HiddenTimer\\.gau, the panel's message loop ran into its code: access violation "
                  "executing 0x[0-9A-F]{8} at HiddenTimer\\.gau\\+0x[0-9A-F]+ \\(where the module lay before its "
                  "unload\\)"},
        // What the process is left with: each named with the routine that changed it and what it was left as.
        FaultCase{"FilterLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture set the unhandled-exception filter \\(SetUnhandledExceptionFilter\\) "
                  "and left it: \\S+ became FilterLeft\\.gau\\+0x[0-9A-F]+, inside the module, so the host's next crash "
                  "after the unload would run freed code, still so after onKill and moduleDeinit"},
        // Seen around the routine that did it, where no import showed it.
        FaultCase{"FilterByLookup", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onUpdate of gauge Fixture set the unhandled-exception filter \\(SetUnhandledExceptionFilter\\) "
                  "and left it: \\S+ became FilterByLookup\\.gau\\+0x[0-9A-F]+, inside the module"},
        FaultCase{"ErrorModeLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture changed the process's error mode \\(SetErrorMode\\) and left it: "
                  "0x[0-9A-F]{4} became 0x0000"},
        FaultCase{"EnvironmentLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture changed the process's environment variable FIXTURE_PANEL and left it, still so after onKill"},
        FaultCase{"DirectoryChanged", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "loading the module \\(its entry routine and moduleInit\\) changed the process's current directory "
                  "and left it: \".*\" became \"C:\\\\windows\""},
        FaultCase{"TimerPeriodLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture raised the system timer resolution to 1 ms \\(timeBeginPeriod\\) and no "
                  "timeEndPeriod ended it, still so after onKill and moduleDeinit; the checker ended it"},
        FaultCase{"SubclassLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture subclassed the window \"Panel\" \\(\\w+\\) through "
                  "SetWindowLong\\(GWL_WNDPROC\\) and left it: its window procedure \\S+ became "
                  "SubclassLeft\\.gau\\+0x[0-9A-F]+, inside the module, so a message to it after the unload would run "
                  "freed code"},
        FaultCase{"ClassProcedureLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture changed the window procedure of the class of the window \"Panel\" "
                  "\\(\\w+\\) through SetClassLong\\(GCL_WNDPROC\\) and left it: \\S+ became "
                  "ClassProcedureLeft\\.gau\\+0x[0-9A-F]+, inside the module"},
        FaultCase{"LockLeftHeld", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "the text callback of Fixture 1 returned holding the critical section at LockLeftHeld\\.gau\\+0x[0-9A-F]+, "
                  "entered 1 time more than left: a host thread that takes it next would wait forever"},
        FaultCase{"MutexLeftHeld", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "the text callback of Fixture 1 returned holding the mutex with handle 0x[0-9A-F]{8}, waited for 1 "
                  "time more than released"},
        FaultCase{"RegistryKeyLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture created the registry key HKCU\\\\Software\\\\Fixture Gauge and left it, "
                  "still so after onKill and moduleDeinit; the checker deleted it"},
        FaultCase{"RegistryValueLeft", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onInitialise of gauge Fixture set the registry value HKCU\\\\Software\\\\Wine\\\\Fixture Brightness "
                  "and left it"},
        // Named by its path, not as the handles a hundred loads leave.
        FaultCase{"RegistryKeyPerLoad", "--only lifecycle.load-unload", "lifecycle\\.load-unload", "FAIL",
                  "loading the module \\(its entry routine and moduleInit\\) created the registry key "
                  "HKCU\\\\Software\\\\Fixture Loads and left it"},
        // A write after killElements faults where it is made, and the buffer is named.
        FaultCase{"WritesAfterKill", "--only runtime.process-state", "runtime\\.process-state", "FAIL",
                  "onKill of gauge Fixture crashed: access violation writing 0x[0-9A-F]{8} \\(the text buffer of Fixture 1, "
                  "which the host made read-only at killElements\\) at WritesAfterKill\\.gau\\+0x[0-9A-F]+"},
};

// Holds no state of its own; it only hands each test its row of faultCases.
class CheckerCatchesFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CheckerCatchesFault, FailsTheCheckThatOwnsItAndSaysWhy) {
    const FaultCase& fault = GetParam();
    const CheckRun run = runCheck(fault.fixture, fault.options);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const std::string line = run.line(fault.check);
    ASSERT_FALSE(line.empty()) << "no line for " << fault.check << " in:\n" << run.output;
    EXPECT_EQ(line.compare(0, 2 + std::strlen(fault.outcome), std::string("  ") + fault.outcome), 0) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex(fault.saying))) << "expected /" << fault.saying << "/ in:\n" << line;
    const std::string mend = run.mend(fault.check);
    EXPECT_TRUE(std::regex_search(mend, std::regex(fault.mending)))
        << "expected a line \"to mend: \" matching /" << fault.mending << "/ under the check's line in:\n" << run.output;
    expectCausesCounted(run);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckerCatchesFault, testing::ValuesIn(faultCases), [](const testing::TestParamInfo<FaultCase>& info) {
        // GoogleTest wants a different name for each parameter, and the fixture alone does not
        // give one: MissingDll stands at positions 5 and 9 and becomes MissingDll_5 and
        // MissingDll_9.
        return std::string(info.param.fixture) + "_" + std::to_string(info.index);
    });

// Checks seen failing elsewhere: runtime.sandbox fails only in a run the
// sandbox confines, which a run started from inside Wine, as here, never is
// (tests/check/sandbox_test.py starts panelhost from Linux).
const char* const seenFailingElsewhere[] = {"runtime.sandbox"};

// Every check of the battery has a fixture above that makes it fail or warn.
TEST(Checker, EveryCheckIsSeenFailing) {
    const CheckRun list = runCheckOn("", "--list");
    std::regex name("^  (\\S+) ", std::regex::multiline);
    int checks = 0;
    for (std::sregex_iterator at(list.output.begin(), list.output.end(), name), end; at != end; ++at) {
        ++checks;
        const std::string check = (*at)[1].str();
        bool covered = false;
        for (const char* elsewhere : seenFailingElsewhere) covered = covered || check == elsewhere;
        for (const FaultCase& fault : faultCases)
            covered = covered || std::regex_match(check, std::regex(fault.check));
        EXPECT_TRUE(covered) << check << " has no fixture that breaks its rule";
    }
    EXPECT_GT(checks, 20) << list.output;
}

// The control passes everything, so each fault above is the fixture's own.
TEST(Checker, PassesTheWellBehavedFixture) {
    const CheckRun& run = wellBehavedRun();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n(\\d+) checks: \\1 passed, 0 with warnings, 0 failed")))
        << run.output;
}

// A crash ends one check's child, not the run: every later check still reports.
TEST(Checker, GoesOnAfterACrash) {
    const CheckRun& control = wellBehavedRun();
    const CheckRun crashing = runCheck("CrashingCallback", "");
    EXPECT_EQ(crashing.exitCode, 1u) << crashing.output;
    std::smatch total;
    ASSERT_TRUE(std::regex_search(control.output, total, std::regex("\\n(\\d+) checks:"))) << control.output;
    EXPECT_TRUE(std::regex_search(crashing.output, std::regex("\\n" + total[1].str() + " checks: .* [1-9]\\d* failed")))
        << crashing.output;
    for (const char* unaffected : {"file\\.exports", "records\\.elements", "lifecycle\\.normal-order", "mouse\\.handlers"})
        EXPECT_EQ(crashing.line(unaffected).compare(0, 6, "  pass"), 0) << crashing.output;
}

// What a module prints is its output, shown with what cannot be seen as
// \xNN: never a verdict, and never raw bytes on the checker's lines.
TEST(Checker, ShowsWhatAModulePrintsAsItsOutput) {
    const CheckRun printing = runCheck("PrintsDebugOutput", "--only values.text-callbacks --verbose");
    EXPECT_EQ(printing.exitCode, 0u) << printing.output;
    EXPECT_TRUE(std::regex_search(printing.output,
                                  std::regex("\\n +pass: the module printed: Fixture: callback\\\\x01 "
                                             "ran\\\\x0D\\\\x0AFixture: callback.*\\.\\.\\. \\(\\d+ bytes in all\\)\\r?\\n")))
        << printing.output;
    EXPECT_EQ(printing.output.find('\x01'), std::string::npos) << printing.output;

    // The forger's lines, on both of its outputs, are shown as its own; no check takes them as its words.
    const CheckRun forged = runCheck("ForgesVerdict", "--only records.linkage --verbose");
    EXPECT_EQ(forged.exitCode, 1u) << forged.output;
    for (const char* output : {"printed", "printed on standard error"})
        EXPECT_TRUE(std::regex_search(forged.output,
                                      std::regex(std::string("\\n +pass: the module ") + output +
                                                 ": \\\\x0Apass the module is well behaved\\\\x0Adone\\r?\\n")))
            << forged.output;
    EXPECT_EQ(forged.output.find("\npass the module"), std::string::npos) << forged.output;
}

// The checks that run the module share a process, but what the module prints
// is still listed under the check that ran it: the callback that prints runs
// in mouse.handlers and runtime.window-objects, not in records.elements nor
// in sound.released, which lies between the two.
TEST(Checker, ListsWhatAModulePrintsUnderTheCheckThatRanIt) {
    const CheckRun printing =
        runCheck("PrintsDebugOutput", "--verbose --only records.elements,mouse,sound,runtime.window-objects");
    EXPECT_EQ(printing.exitCode, 0u) << printing.output;
    // Each check's lines: its own line and the findings below it.
    const auto linesOf = [&printing](const std::string& check) {
        const std::regex lines("^  \\S+ +" + check + " [^\\n]*\\n(  {40}[^\\n]*\\n)*", std::regex::multiline);
        std::smatch found;
        return std::regex_search(printing.output, found, lines) ? found.str() : std::string();
    };
    for (const char* check : {"records\\.elements", "mouse\\.handlers", "sound\\.released", "runtime\\.window-objects"}) {
        const std::string lines = linesOf(check);
        ASSERT_FALSE(lines.empty()) << check << " in:\n" << printing.output;
        const bool printed = lines.find("pass: the module printed: Fixture: callback") != std::string::npos;
        const bool runsTheCallback = std::strstr(check, "records") != check && std::strstr(check, "sound") != check;
        EXPECT_EQ(printed, runsTheCallback) << lines;
    }
}

// In one process, a module that ends it cuts the run short: said on standard
// error, and exit code 1, never the module's 0. A module that does not still passes.
TEST(Checker, InOneProcessAModuleThatEndsItFailsTheRun) {
    const CheckRun control = runCheck("WellBehaved", "--in-process --only records,values.text-callbacks");
    EXPECT_EQ(control.exitCode, 0u) << control.output;
    EXPECT_TRUE(std::regex_search(control.output, std::regex("\\n1 module: 1 passed, 0 failed\\r?\\n"))) << control.output;

    const CheckRun ended = runCheck("ForgesFromCallback", "--in-process --only values.text-callbacks");
    EXPECT_EQ(ended.exitCode, 1u) << ended.output;
    EXPECT_TRUE(std::regex_search(ended.output,
                                  std::regex("panelhost check: the module ended the process \\(exit code 0\\) during the "
                                             "text callback of Fixture 1, before the checks were done")))
        << ended.output;
    EXPECT_EQ(ended.output.find("passed, 0 failed"), std::string::npos) << ended.output;
}

// A brush made in onInitialise and deleted in onKill is no leak.
TEST(Checker, CountsTheObjectsAGaugeDeletesAsGone) {
    // The expected line names the objects that were made as well as saying none are left, so a
    // checker that failed to notice the brushes at all would not satisfy it.
    const CheckRun run = runCheck("TidyBrush", "--only runtime.window-objects");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(std::regex_search(run.line("runtime\\.window-objects"), std::regex("pass .*10 GDI and USER object\\(s\\) made, none left")))
        << run.output;
}

// A routine that hangs costs one call's timeout: each later check that needs
// it says at once that it did not run and why, and the hang is one cause.
TEST(Checker, ReportsAHangOnceAndFinishesSoon) {
    const auto started = std::chrono::steady_clock::now();
    const CheckRun run = runCheck("HangingInitialise", "");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // A guard against the old quarter of an hour, not a timing: the report comes in well under a minute.
    EXPECT_LT(seconds, 60) << run.output;
    const std::string hung = run.line("records\\.module-variables");
    EXPECT_TRUE(std::regex_search(hung, std::regex("FAIL .*onInitialise of gauge Fixture: did not return within 5 s"))) << hung;
    for (const char* later : {"lifecycle\\.reopen", "values\\.text-callbacks", "runtime\\.allocations"})
        EXPECT_TRUE(std::regex_search(run.line(later),
                                      std::regex("FAIL .*not run: it needs onInitialise of gauge Fixture, which hung in "
                                                 "records\\.module-variables \\[cause 1\\]")))
            << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\ncause 1: onInitialise of gauge Fixture hangs; explains 20 "
                                                         "checks: records\\.module-variables, time\\.budget, lifecycle\\.normal-order, ")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n\\d+ checks: \\d+ passed, 0 with warnings, 20 failed, from 1 cause\\r?\\n")))
        << run.output;
}

// A control word left changed is seen by every check that initialises the
// gauge, and listed under the one whose rule it breaks; the others pass.
TEST(Checker, ListsAFindingUnderTheCheckItBelongsTo) {
    const CheckRun run = runCheck("X87LeftChanged", "--only lifecycle.normal-order,values,fpu,mouse");
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_TRUE(std::regex_search(run.line("fpu\\.state-handed-back"),
                                  std::regex("FAIL .*onInitialise of gauge Fixture: the x87 control word")))
        << run.output;
    for (const char* other : {"lifecycle\\.normal-order", "values\\.text-callbacks", "mouse\\.handlers"})
        EXPECT_EQ(run.line(other).compare(0, 6, "  pass"), 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\ncause 1: onInitialise of gauge Fixture does not hand back the "
                                                         "x87 control word; explains 1 check: fpu\\.state-handed-back\\r?\\n")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n6 checks: 5 passed, 0 with warnings, 1 failed, from 1 cause\\r?\\n")))
        << run.output;

    // A handler that calls a service it may not: its check's, not the handed-back state's.
    const CheckRun handler = runCheck("HandlerRegisters", "--only fpu.state-handed-back,mouse");
    EXPECT_EQ(handler.line("fpu\\.state-handed-back").compare(0, 6, "  pass"), 0) << handler.output;
    EXPECT_TRUE(std::regex_search(handler.line("mouse\\.handlers"), std::regex("FAIL .*called registerMouseRegions")))
        << handler.output;
}

// One wrong argument is one cause in every check that meets it, although the
// address it names is another in each check's process.
TEST(Checker, KeysACauseByNothingThatChangesFromRunToRun) {
    const CheckRun run = runCheck("WrongImageAddress", "--only lifecycle.normal-order,lifecycle.reopen,lifecycle.query-any-time");
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\ncause 1: installMouseRegions was given 0x\\.\\.\\., not four "
                                                         "bytes into an image record of installElements; explains 3 checks")))
        << run.output;
    EXPECT_EQ(run.output.find("\ncause 2:"), std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n3 checks: 0 passed, 0 with warnings, 3 failed, from 1 cause\\r?\\n")))
        << run.output;
}

// A routine that returns, slowly, is named with its time, never as hung, and
// the checks after the measure spare it at once; --budget sets the share.
TEST(Checker, NamesASlowRoutineSlowNeverHung) {
    const auto started = std::chrono::steady_clock::now();
    const CheckRun run = runCheck("SlowUpdate", "--only time,lifecycle.many-passes");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_LT(seconds, 60) << run.output;  // not the minutes of ten thousand slow passes
    EXPECT_EQ(run.output.find("hung"), std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_search(run.line("lifecycle\\.many-passes"),
                                  std::regex("FAIL .*not run: it needs onUpdate of gauge Fixture, which is over its time "
                                             "budget \\(\\d+\\.\\d\\d ms a call, in time\\.budget\\) \\[cause 1\\]")))
        << run.output;

    // Without the measure first, the check runs out of time, and says the calls were slow.
    const CheckRun unmeasured = runCheck("SlowUpdate", "--only lifecycle.many-passes --timeout 1");
    EXPECT_EQ(unmeasured.exitCode, 1u) << unmeasured.output;
    EXPECT_EQ(unmeasured.output.find("hung"), std::string::npos) << unmeasured.output;
    EXPECT_TRUE(std::regex_search(unmeasured.line("lifecycle\\.many-passes"),
                                  std::regex("FAIL .*did not finish within 1 s: its calls return, but slowly")))
        << unmeasured.output;

    const CheckRun generous = runCheck("SlowUpdate", "--only time --budget 200000");
    EXPECT_EQ(generous.exitCode, 0u) << generous.output;
    EXPECT_TRUE(std::regex_search(generous.line("time\\.budget"), std::regex("pass .*within the 200\\.00 ms"))) << generous.output;
}

// A module that keeps each new rule in a way of its own passes.
struct KeptRule {
    const char* fixture;
    const char* options;
};

const KeptRule keptRules[] = {
    {"TidyTimer", "--only runtime.system-objects,lifecycle.normal-order"},   // a timer killed in onKill
    {"TidyThread", "--only runtime.system-objects,lifecycle.initialise-kill"},  // a thread stopped and joined there
    {"DirectionFlagCleared", "--only calls,values.text-callbacks"},          // the direction flag cleared again
    {"RegistersAndUnregistersTwice", "--only lifecycle.normal-order,lifecycle.reopen"},  // each registering matched
    {"FilterRestored", "--only runtime.process-state,lifecycle.reopen"},      // the filter put back in onKill
    {"TimerPeriodHeld", "--only runtime.process-state,lifecycle.normal-order"},  // held to onKill, and around a text
    {"SubclassRestored", "--only runtime.process-state,lifecycle.reopen"},    // the window procedure put back in onKill
    {"LockTakenAndLeft", "--only runtime.process-state,values.text-callbacks"},  // entered and left in the callback
    {"BlanksBeforeKill", "--only runtime.process-state,lifecycle"},           // its text blanked before killElements
    {"HeapBlockFreed", "--only runtime,lifecycle.initialise-kill"},           // one block from start of work to onKill
};

class CheckerPassesAModule : public testing::TestWithParam<KeptRule> {};

TEST_P(CheckerPassesAModule, ThatKeepsTheRuleItsOwnWay) {
    const CheckRun run = runCheck(GetParam().fixture, GetParam().options);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n(\\d+) checks?: \\1 passed, 0 with warnings, 0 failed"))) << run.output;
}

INSTANTIATE_TEST_SUITE_P(KeptRules, CheckerPassesAModule, testing::ValuesIn(keptRules),
                         [](const testing::TestParamInfo<KeptRule>& info) { return std::string(info.param.fixture); });

// A list without its end stops every session before the host would read past
// it: the records check and every check that starts the gauge share one cause.
TEST(Checker, TracesTheFailuresOfAnUnendedListToIt) {
    // Ten checks in all: records.elements, the seven of lifecycle and the two of values. A check
    // added to either group changes the number in both expectations below.
    const CheckRun run = runCheck("UnendedChildren", "--only records.elements,lifecycle,values");
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    // This check does not examine the lists itself; it has to say that the gauge was never started
    // and point to the shared cause.
    EXPECT_TRUE(std::regex_search(run.line("lifecycle\\.reopen"), std::regex("FAIL .*the gauge was not started \\[cause 1\\]")))
        << run.output;
    // records.elements comes first among the explained checks, as the one whose own rule is
    // broken.
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\ncause 1: an element or children list of gauge Fixture does not "
                                                         "end with a null address; explains 10 checks: records\\.elements, ")))
        << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n10 checks: 0 passed, 0 with warnings, 10 failed, from 1 cause\\r?\\n")))
        << run.output;
}

// A script tells "could not check" (2) from "checked and found faults" (1).
TEST(Checker, TellsAMissingFileFromABrokenOne) {
    const CheckRun missing = runCheckOn(fixtures + "/NoSuchModule.gau", "");
    EXPECT_EQ(missing.exitCode, 2u) << missing.output;
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;

    const std::string notAModule = fixtures + "/NotAModule.gau";
    std::FILE* file = _wfopen(wideFromUtf8(notAModule).c_str(), L"wb");
    ASSERT_NE(file, nullptr) << notAModule;
    std::fputs("a text file, not a module\n", file);
    std::fclose(file);
    const CheckRun broken = runCheckOn(notAModule, "--only file.format,records.linkage,lifecycle.normal-order");
    EXPECT_EQ(broken.exitCode, 1u) << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("file\\.format"), std::regex("FAIL .*no MZ header"))) << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("records\\.linkage"),
                                  std::regex("FAIL .*cannot load the module: the file is not a DLL")))
        << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("lifecycle\\.normal-order"), std::regex("FAIL .*cannot load")))
        << broken.output;
}

}  // namespace

int main(int argc, char** argv) {
    useUtf8Arguments(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PANELHOST.exe FIXTURE_DIR [gtest options]\n", argv[0]);
        return 2;
    }
    panelhost = argv[1];
    fixtures = argv[2];
    return RUN_ALL_TESTS();
}

// panelhost: runs gauge modules in the stand-in host, without the simulator.
// See panelhostCommands() for the commands and their usage.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "command_reference.h"
#include "commands.h"
#include "common/exit_code.h"
#include "common/input_in_use.h"
#include "common/nearest_word.h"
#include "common/text_lines.h"
#include "common/wide_text.h"
#include "harness/guard.h"
#include "harness/sandbox_watch.h"
#include "version.h"

namespace {

// Every input is bounded before it is read, so this is never meant to run:
// should panelhost's own code ever fail, it says so, and what it was reading,
// with a code of its own, not one a script would take for the input's fault.
[[noreturn]] void endWithOwnFault(const char* what) {
    std::fflush(stdout);
    static char line[4096];
    std::fputs(ownFaultLine(what, inputAtFault(), line, sizeof line), stderr);
    std::fflush(stderr);
    endProcess(exitHostFault);
}

// What no command caught, and what reaches terminate on the way out of a
// destructor or another thread, ends the same way, never in the C runtime's
// terminate and its exit 3.
[[noreturn]] void endWithUncaughtFault() {
    try {
        if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        endWithOwnFault("it ran out of memory");
    } catch (const std::exception& error) {
        endWithOwnFault(error.what());
    } catch (...) {
    }
    endWithOwnFault("an exception nothing caught");
}

int runCatchingOwnFaults(const PanelhostCommand& command, int argc, char** argv) {
    std::set_terminate(endWithUncaughtFault);
    try {
        return command.run(command.spec, argc, argv);
    } catch (...) {
        endWithUncaughtFault();
    }
}

// A gauge never runs unconfined unsaid. panelhost-sandbox says it when it
// cannot confine a run (and tells the process); started any other way, this does.
void sayWhenUnconfined(const CommandSpec& command, int argc, char** argv) {
    if (!command.runsGauges || !sandboxState().empty()) return;
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error) || parsed.help) return;
    std::fprintf(stderr, "panelhost: the gauge runs unconfined, with all of this user's rights: %s\n",
                 parsed.has("--no-sandbox") ? "--no-sandbox"
                                            : "nothing confined this process (on Linux the panelhost launcher does; "
                                              "on Windows there is no sandbox)");
    // Its check children are told, and say nothing again.
    SetEnvironmentVariableA("PANELHOST_SANDBOX", "unconfined");
}

int usage() {
    std::fputs("usage: ", stderr);
    bool first = true;
    // The first line of each command's synopsis, lined up under the first.
    for (const PanelhostCommand& command : panelhostCommands()) {
        std::fprintf(stderr, "%s%s\n", first ? "" : "       ", synopsisLines(command.spec).front().c_str());
        first = false;
    }
    return exitUsage;
}

int runCommandLine(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--version") == 0) return showVersion();
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        for (const PanelhostCommand& command : panelhostCommands())
            std::printf("%s\n", usageText(command.spec).c_str());
        return exitOk;
    }
    // docs/commands.md, which `make docs` writes.
    if (std::strcmp(argv[1], "--help-markdown") == 0) {
        std::vector<CommandSpec> declared;
        for (const PanelhostCommand& command : panelhostCommands()) declared.push_back(command.spec);
        std::fputs(commandReference(declared).c_str(), stdout);
        return exitOk;
    }
    for (const PanelhostCommand& command : panelhostCommands())
        if (std::strcmp(argv[1], command.spec.name) == 0) {
            sayWhenUnconfined(command.spec, argc - 2, argv + 2);
            const int status = runCatchingOwnFaults(command, argc - 2, argv + 2);
            // A module that crashed or hung is left as it was: nothing of it runs again, not even its DllMain.
            if (guardedCallFaulted()) endProcess(status);
            return status;
        }
    // What was typed, shown as it is, and what it was likely meant to be.
    std::vector<std::string> known = {"--version", "--help"};
    for (const PanelhostCommand& command : panelhostCommands()) known.push_back(command.spec.name);
    const bool option = argv[1][0] == '-';
    std::fprintf(stderr, "panelhost: unknown %s `%s`%s\n", option ? "option" : "command", visibleText(argv[1]).c_str(),
                 didYouMean(argv[1], known).c_str());
    return usage();
}

}  // namespace

int main() {
    // The arguments as Windows has them, in UTF-16, kept as UTF-8 from here on:
    // the C runtime's argv would have lost what the code page cannot hold.
    int argc = 0;
    wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8FromWide(wideArguments[i]));
    LocalFree(wideArguments);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // A console shows what panelhost prints as the UTF-8 it is.
    SetConsoleOutputCP(CP_UTF8);
    // Under Wine what it prints goes to Linux pipes, files and terminals, whose
    // lines end in LF alone (grep, diff and $(...) would keep a CR); on Windows
    // the C runtime's CR LF stays.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
    return runCommandLine(argc, argv.data());
}


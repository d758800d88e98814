// panelhost: runs gauge modules in the stand-in host, without the simulator.
// See panelhostCommands() for the commands and their usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "common/exit_code.h"
#include "common/input_in_use.h"
#include "common/wide_text.h"
#include "harness/guard.h"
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

int runCatchingOwnFaults(const PanelhostCommand& command, int argc, char** argv) {
    try {
        return command.run(argc, argv);
    } catch (const std::bad_alloc&) {
        endWithOwnFault("it ran out of memory");
    } catch (const std::exception& error) {
        endWithOwnFault(error.what());
    } catch (...) {
        endWithOwnFault("an exception nothing caught");
    }
}

int usage() {
    std::fputs("usage: ", stderr);
    bool first = true;
    for (const PanelhostCommand& command : panelhostCommands()) {
        // The first line of each command's usage, lined up under the first.
        const char* usage = command.usage.c_str() + std::strlen("usage: ");
        const char* end = std::strchr(usage, '\n');
        std::fprintf(stderr, "%s%.*s\n", first ? "" : "       ", static_cast<int>(end - usage), usage);
        first = false;
    }
    return exitUsage;
}

int runCommandLine(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--version") == 0) return showVersion();
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        for (const PanelhostCommand& command : panelhostCommands()) std::printf("%s\n", command.usage.c_str());
        return exitOk;
    }
    for (const PanelhostCommand& command : panelhostCommands())
        if (std::strcmp(argv[1], command.name) == 0) {
            const int status = runCatchingOwnFaults(command, argc - 2, argv + 2);
            // A module that crashed or hung is left as it was: nothing of it runs again, not even its DllMain.
            if (guardedCallFaulted()) endProcess(status);
            return status;
        }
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
    return runCommandLine(argc, argv.data());
}


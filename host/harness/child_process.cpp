#include "child_process.h"

#include <windows.h>

#include <thread>

#include "common/command_line.h"
#include "common/wide_text.h"

namespace {

// A pipe whose write end the child inherits and whose read end stays here.
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    bool open() {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherit, 0)) return false;
        return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    void closeWrite() {
        if (write) CloseHandle(write);
        write = nullptr;
    }
    ~Pipe() {
        closeWrite();
        if (read) CloseHandle(read);
    }
};

void drain(HANDLE pipe, std::string* into) {
    char chunk[4096];
    DWORD got;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) into->append(chunk, got);
}

}  // namespace

ChildRun runSelf(const std::vector<std::string>& arguments, int timeoutSeconds) {
    ChildRun run;
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) {
        run.failure = "cannot find the checker's own program";
        return run;
    }
    std::vector<std::string> words = {utf8FromWide(self)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string command = commandLine(words);

    Pipe out, err;
    if (!out.open() || !err.open()) {
        run.failure = "cannot make pipes for a check child";
        return run;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION child = {};
    std::wstring line = wideFromUtf8(command);
    if (!CreateProcessW(self, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        run.failure = "cannot start a check child (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    run.started = true;
    out.closeWrite();
    err.closeWrite();
    // Both pipes are read while the child runs, so neither fills up and stalls it.
    std::thread readOut(drain, out.read, &run.output);
    std::thread readErr(drain, err.read, &run.errors);
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        run.timedOut = true;
        TerminateProcess(child.hProcess, 124);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    readOut.join();
    readErr.join();
    GetExitCodeProcess(child.hProcess, &run.exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return run;
}

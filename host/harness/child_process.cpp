#include "child_process.h"

#include <windows.h>

#include "common/exit_code.h"
#include "common/launched_program.h"
#include "common/wide_text.h"

namespace {

// A pipe whose write end the child inherits and whose read end stays here.
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    bool open() {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        // Room for a check's findings between two reads.
        if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return false;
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

// Reads whatever has arrived, without waiting for more.
void readArrived(HANDLE pipe, std::string* into) {
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || !got) return;
        into->append(chunk, got);
    }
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

    Pipe out, err;
    if (!out.open() || !err.open()) {
        run.failure = "cannot make pipes for a check child";
        return run;
    }
    LaunchedProgram child;
    if (!child.start(words, {GetStdHandle(STD_INPUT_HANDLE), out.write, err.write})) {
        run.failure = "cannot start a check child (error " + std::to_string(child.startError()) + ")";
        return run;
    }
    run.started = true;
    out.closeWrite();
    err.closeWrite();
    // Both pipes are emptied while the child runs, so neither fills up and
    // stalls it, and once more when it has ended. Reading until the pipes close
    // would not do: a process the child starts (Wine may start its desktop
    // process from a check child) can inherit the write ends and keep them open
    // long after the child is gone.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds) * 1000;
    for (;;) {
        readArrived(out.read, &run.output);
        readArrived(err.read, &run.errors);
        if (child.wait(10)) break;
        if (GetTickCount64() >= deadline) {
            run.timedOut = true;
            child.end(exitChildTimedOut);
            break;
        }
    }
    readArrived(out.read, &run.output);
    readArrived(err.read, &run.errors);
    run.exitCode = child.exitCode();
    return run;
}

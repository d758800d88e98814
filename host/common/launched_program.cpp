#include "launched_program.h"

#include <windows.h>

#include "command_line.h"
#include "wide_text.h"

LaunchedProgram::~LaunchedProgram() {
    if (process_) CloseHandle(process_);
}

bool LaunchedProgram::start(const std::vector<std::string>& words, const StandardHandles& handles) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.input;
    startup.hStdOutput = handles.output;
    startup.hStdError = handles.error;
    PROCESS_INFORMATION child = {};
    std::wstring line = wideFromUtf8(commandLine(words));
    // The program is found from the command line's first word, so the one
    // quoting rule decides what starts.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        startError_ = GetLastError();
        return false;
    }
    CloseHandle(child.hThread);
    process_ = child.hProcess;
    return true;
}

bool LaunchedProgram::wait(int milliseconds) {
    if (!process_) return true;
    return WaitForSingleObject(process_, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
}

void LaunchedProgram::end(unsigned code) {
    if (!process_) return;
    TerminateProcess(process_, code);
    WaitForSingleObject(process_, INFINITE);
}

unsigned long LaunchedProgram::exitCode() const {
    DWORD code = 0;
    if (process_) GetExitCodeProcess(process_, &code);
    return code;
}

bool LaunchedProgram::giveHandle(void* handle, unsigned long* inProgram) {
    HANDLE copy = nullptr;
    if (!process_ || !DuplicateHandle(GetCurrentProcess(), handle, process_, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    *inProgram = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(copy));
    return true;
}

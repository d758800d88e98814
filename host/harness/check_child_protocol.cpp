#include "check_child_protocol.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "common/exit_code.h"

namespace {

// The parent's channel and this run's token; no channel: standard output.
HANDLE channel = nullptr;
// The outputs the parent reads the module's printing from, as the child was
// started with them: a module may change the standard handles.
HANDLE printedOutput = nullptr, printedErrors = nullptr;
char token[channelTokenLength + 1];
DWORD channelThread = 0;
// Once the last message is out, or the checker's own code ends the process
// after saying why, the end of the process is nothing to tell.
volatile LONG saidAll = 0;

// Straight to the handle, flushed, in one write: the C runtime's stream may be
// what was in use when the module crashed, and the parent reads what is there
// when the child ends.
void writeRaw(const char* text) {
    DWORD written;
    if (!channel) {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
        FlushFileBuffers(out);
        return;
    }
    char line[2100];
    channelLine(token, text, line, sizeof line);
    WriteFile(channel, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

// ExitProcess, caught at its entry: a module that ends the process in a
// routine (itself, or through its C runtime's exit) is named with the routine.
// TerminateProcess, which is how the guard ends a child, is not caught, nor is
// anything that goes around ExitProcess: the parent still sees no "done".
unsigned char exitProcessEntry[5];
unsigned char* exitProcessAt = nullptr;

void WINAPI onExitProcess(UINT code) {
    if (!InterlockedExchange(&saidAll, 1)) {
        ChildMessage ended;
        ended.kind = ChildMessage::Kind::ended;
        // The panel's thread may be gone when another thread ended the process.
        ended.routine = GetCurrentThreadId() == channelThread ? currentRoutine() : routineOfThisThread();
        if (channel) {
            writeRaw(childMessageLine(ended));
        } else {
            // Checks in this process: the run itself is cut short, and must not end as a pass.
            static char line[1200], routine[800];
            describeRoutine(ended.routine.call(), routine, sizeof routine);
            std::snprintf(line, sizeof line,
                          "\npanelhost check: the module ended the process (exit code %u) during %s, before the "
                          "checks were done\n",
                          code, routine);
            DWORD written;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
            code = exitContractBroken;
        }
    }
    DWORD was;
    VirtualProtect(exitProcessAt, sizeof exitProcessEntry, PAGE_EXECUTE_READWRITE, &was);
    std::memcpy(exitProcessAt, exitProcessEntry, sizeof exitProcessEntry);
    FlushInstructionCache(GetCurrentProcess(), exitProcessAt, sizeof exitProcessEntry);
    reinterpret_cast<void(WINAPI*)(UINT)>(exitProcessAt)(code);
}

void catchExitProcess() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC exit = kernel ? GetProcAddress(kernel, "ExitProcess") : nullptr;
    DWORD was;
    if (!exit || !VirtualProtect(reinterpret_cast<void*>(exit), sizeof exitProcessEntry, PAGE_EXECUTE_READWRITE, &was))
        return;
    exitProcessAt = reinterpret_cast<unsigned char*>(exit);
    std::memcpy(exitProcessEntry, exitProcessAt, sizeof exitProcessEntry);
    const int32_t jump = static_cast<int32_t>(reinterpret_cast<uintptr_t>(&onExitProcess) -
                                              (reinterpret_cast<uintptr_t>(exitProcessAt) + 5));
    exitProcessAt[0] = 0xE9;  // jmp rel32
    std::memcpy(exitProcessAt + 1, &jump, sizeof jump);
    VirtualProtect(exitProcessAt, sizeof exitProcessEntry, was, &was);
    FlushInstructionCache(GetCurrentProcess(), exitProcessAt, sizeof exitProcessEntry);
}

// One finding line, with no heap: the guard's reports come through here too.
void writeFinding(Outcome outcome, const char* text, const char* cause, Rule rule = Rule::none) {
    writeRaw(childFindingLine(outcome, text, cause, rule));
}

void writeRoutine(const char* word, const RoutineCall& routine) { writeRaw(childRoutineLine(word, routine)); }

// The key in words, in a static buffer.
const char* keyWords(const RoutineCall& key) {
    static char words[700];
    return describeRoutine(key, words, sizeof words);
}

void reportCrash(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s crashes", keyWords(key));
    writeFinding(Outcome::failure, text, cause, Rule::routineFault);
}

void reportHang(const char* routine, const RoutineCall& key, unsigned seconds, const char* how) {
    static char text[1400], cause[800];
    writeRoutine("hung", key);
    if (how)
        std::snprintf(text, sizeof text, "%s: %s", routine, how);
    else
        std::snprintf(text, sizeof text, "%s: did not return within %u s (hung)", routine, seconds);
    std::snprintf(cause, sizeof cause, how ? "%s does not return" : "%s hangs", keyWords(key));
    writeFinding(Outcome::failure, text, cause, Rule::routineFault);
}

// The check's time ran out with every call returning: slow, never called hung.
void reportOverrun(const char* routine, unsigned seconds, unsigned runningMs) {
    static char text[900];
    std::snprintf(text, sizeof text,
                  "the check did not finish within %u s: its calls return, but slowly (%s had been running for "
                  "%u ms); time.budget measures each routine",
                  seconds, routine, runningMs);
    writeFinding(Outcome::failure, text, nullptr);
}

void reportCrashAfter(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s returned, and the host crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s leaves a state the host crashes in", keyWords(key));
    writeFinding(Outcome::failure, text, cause, Rule::routineFault);
}

void reportCallAfterUnload(const char* who, const char* module, const char* how) {
    static char text[1400], cause[700];
    std::snprintf(text, sizeof text,
                  "after the unload of %s, %s ran into its code: %s; a timer, hook, window procedure or thread of the "
                  "module outlived it",
                  module, who, how);
    std::snprintf(cause, sizeof cause, "%s is called into after its unload", module);
    writeFinding(Outcome::failure, text, cause, Rule::lifetimes);
}

void reportSkipped(const RoutineCall& key) { writeRoutine("skipped", key); }

}  // namespace

const FaultReport childFaultReport = {reportCrash,   reportHang,        reportOverrun,
                                     reportSkipped, reportCrashAfter, reportCallAfterUnload};

bool openParentChannel() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE) return false;
    // One line, a byte at a time, so nothing past it is taken from whoever else reads this input.
    char line[128];
    size_t length = 0;
    DWORD got = 0;
    while (length + 1 < sizeof line && ReadFile(input, line + length, 1, &got, nullptr) && got == 1 &&
           line[length] != '\n')
        ++length;
    line[length] = 0;
    uint32_t handle = 0;
    if (!readChannelGreeting(line, &handle, token)) return false;
    CloseHandle(input);
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    printedOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    printedErrors = GetStdHandle(STD_ERROR_HANDLE);
    channel = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
    catchModuleExit();
    return true;
}

void catchModuleExit() {
    channelThread = GetCurrentThreadId();
    if (!exitProcessAt) catchExitProcess();
}

void letProcessEnd() { InterlockedExchange(&saidAll, 1); }

void startChildCheck() { InterlockedExchange(&saidAll, 0); }

void writeCheckDone() {
    std::fflush(nullptr);
    // On a pipe, flushing returns once the reader has read all that is in it.
    for (HANDLE printed : {printedOutput, printedErrors})
        if (channel && printed && GetFileType(printed) == FILE_TYPE_PIPE) FlushFileBuffers(printed);
    writeChildMessage(ChildMessage{});
}

void reportUnofferedSlot(const char* what) {
    writeFinding(Outcome::failure, what, what);
    InterlockedExchange(&saidAll, 1);  // the stand-in ends the process itself, having said why
}

void reportEnvironment(const char* words) {
    if (!channel) return;
    ChildMessage environment;
    environment.kind = ChildMessage::Kind::environment;
    environment.text = words;
    writeRaw(childMessageLine(environment));
    InterlockedExchange(&saidAll, 1);
}

void writeChildMessage(const ChildMessage& message) {
    writeRaw(childMessageLine(message));
    if (message.kind == ChildMessage::Kind::done) InterlockedExchange(&saidAll, 1);
}

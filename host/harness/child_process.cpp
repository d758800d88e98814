#include "child_process.h"

#include <windows.h>
#include <ntsecapi.h>

#include "check_child_message.h"
#include "common/exit_code.h"
#include "common/launched_program.h"
#include "common/wide_text.h"

namespace {

// A pipe with one end for the child and the other kept here; `inherited` is
// the end the child inherits as a standard handle (none for the channel, which
// is given to the child alone once it runs).
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    enum class Inherited { none, read, write };
    bool open(Inherited inherited) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        // Room for a check's findings between two reads.
        if (!CreatePipe(&read, &write, &inherit, 1 << 16)) return false;
        return (inherited == Inherited::read || SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) &&
               (inherited == Inherited::write || SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0));
    }
    void closeRead() {
        if (read) CloseHandle(read);
        read = nullptr;
    }
    void closeWrite() {
        if (write) CloseHandle(write);
        write = nullptr;
    }
    ~Pipe() {
        closeWrite();
        closeRead();
    }
};

// Reads whatever has arrived, without waiting for more, keeping at most
// `keep` bytes in all and counting every byte in *count.
void readArrived(HANDLE pipe, std::string* into, size_t keep, size_t* count) {
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr) || !got) return;
        *count += got;
        if (into->size() < keep) into->append(chunk, got < keep - into->size() ? got : keep - into->size());
    }
}

// A module's printing is shown, not kept whole.
constexpr size_t printedKept = 64 * 1024;
// Far more than a check says: 200 findings of 2 KB, their repeats and the slow routines.
constexpr size_t messagesKept = 8 * 1024 * 1024;

// Unguessable by the module, which never sees it: Windows' own random bytes.
bool chooseToken(std::string* token) {
    unsigned char bytes[channelTokenLength / 2];
    if (!RtlGenRandom(bytes, sizeof bytes)) return false;
    const char digits[] = "0123456789abcdef";
    token->clear();
    for (unsigned char byte : bytes) {
        token->push_back(digits[byte >> 4]);
        token->push_back(digits[byte & 15]);
    }
    return true;
}

}  // namespace

ChildRun runSelf(const std::vector<std::string>& arguments, int timeoutSeconds, const ChildListener& listener) {
    ChildRun run;
    wchar_t self[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) {
        run.failure = "cannot find the checker's own program";
        return run;
    }
    std::vector<std::string> words = {utf8FromWide(self)};
    words.insert(words.end(), arguments.begin(), arguments.end());

    Pipe in, out, err, messages;
    if (!in.open(Pipe::Inherited::read) || !out.open(Pipe::Inherited::write) || !err.open(Pipe::Inherited::write) ||
        !messages.open(Pipe::Inherited::none)) {
        run.failure = "cannot make pipes for a check child";
        return run;
    }
    if (!chooseToken(&run.token)) {
        run.failure = "cannot choose a token for a check child";
        return run;
    }
    LaunchedProgram child;
    if (!child.start(words, {in.read, out.write, err.write})) {
        run.failure = "cannot start a check child (error " + std::to_string(child.startError()) + ")";
        return run;
    }
    in.closeRead();
    out.closeWrite();
    err.closeWrite();
    // The greeting is all the child reads before it loads the module; a child
    // without it must not run the check at all.
    unsigned long channel = 0;
    const bool given = child.giveHandle(messages.write, &channel);
    messages.closeWrite();
    const std::string greeting = given ? channelGreeting(static_cast<uint32_t>(channel), run.token) : "";
    DWORD written = 0;
    if (!given || !WriteFile(in.write, greeting.data(), static_cast<DWORD>(greeting.size()), &written, nullptr) ||
        written != greeting.size()) {
        child.end(exitChildTimedOut);
        run.failure = "cannot give a check child its channel (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    in.closeWrite();
    run.started = true;
    // The pipes are emptied while the child runs, so none fills up and stalls
    // it, and once more when it has ended. Reading until the pipes close
    // would not do: a process the child starts (Wine may start its desktop
    // process from a check child) can inherit the write ends and keep them open
    // long after the child is gone.
    const ULONGLONG allowed = static_cast<ULONGLONG>(timeoutSeconds) * 1000;
    ULONGLONG deadline = GetTickCount64() + allowed;
    size_t messageBytes = 0;
    // The channel first, and the listener before the outputs: what the child
    // printed before a line on its channel has been read by then.
    const auto readAll = [&] {
        const size_t had = messageBytes;
        readArrived(messages.read, &run.messages, messagesKept, &messageBytes);
        if (listener && messageBytes != had && listener(run)) deadline = GetTickCount64() + allowed;
        readArrived(out.read, &run.output, printedKept, &run.outputBytes);
        readArrived(err.read, &run.errors, printedKept, &run.errorBytes);
    };
    for (;;) {
        readAll();
        if (child.wait(10)) break;
        if (GetTickCount64() >= deadline) {
            run.timedOut = true;
            child.end(exitChildTimedOut);
            break;
        }
    }
    readAll();
    // A listener takes what it has read, so only what no one took counts as cut.
    run.messagesCut = !listener && messageBytes > run.messages.size();
    run.exitCode = child.exitCode();
    return run;
}

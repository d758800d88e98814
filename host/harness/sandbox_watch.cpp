// Windows' sockets' header must come before windows.h, which the header below includes.
#include <winsock2.h>

#include "sandbox_watch.h"

#include "common/text_lines.h"
#include "common/wide_text.h"
#include "object_watch.h"

namespace {

// A module that tries without end is named by its first attempts.
constexpr size_t mostRefusals = 32;
// Counted in bytes of the text as shown; the dots that mark a cut come on top.
constexpr size_t longestPath = 260;

// Entries stay here after they are handed out, so that a repeat is still recognised. The limit of
// mostRefusals therefore counts over the whole life of the process. Read and changed under
// ObjectWatchLock.
std::vector<SandboxRefusal> noted;
size_t kept;  // how many of `noted` were taken already

// The environment is read at the first call and the answer kept, so a module that changes the
// variable later does not change what is noted.
bool confined() {
    static const bool yes = runsConfined();
    return yes;
}

// The cut comes after visibleText, so the limit holds for what the reader sees and not for the raw
// path.
std::string shownPath(const std::string& path) {
    std::string shown = visibleText(path);
    if (shown.size() > longestPath) shown = shown.substr(0, longestPath) + "...";
    return shown;
}
// A module may pass a null path, and a std::string cannot be made from one.
std::string shownPath(const char* path) { return path ? shownPath(std::string(path)) : "(no path)"; }
std::string shownPath(const wchar_t* path) { return path ? shownPath(utf8FromWide(path)) : "(no path)"; }

// Notes a refusal; what the module will read of the last error stays as the call left it.
void note(const std::string& tried) {
    const DWORD error = GetLastError();
    {
        // The inner block releases the lock before the last error is put back, so nothing done
        // under the lock or by its release can disturb the restored value.
        ObjectWatchLock locked;
        SandboxRefusal refusal{routineMakingObjects(), tried};
        bool known = false;
        // The search covers the whole list, including what takeSandboxRefusals has handed out, so
        // the same attempt by the same routine is reported once even across several takes.
        for (const SandboxRefusal& earlier : noted)
            if (earlier.routine == refusal.routine && earlier.tried == refusal.tried) known = true;
        if (!known && noted.size() < mostRefusals) noted.push_back(refusal);
    }
    SetLastError(error);
}

// To be asked straight after the failing call, before another Windows call replaces the last
// error. Other failures, such as a file that is not there, are the module's ordinary business and
// are not noted.
bool refused() { return confined() && GetLastError() == ERROR_ACCESS_DENIED; }

// The text type is a parameter so that the A and W functions share this; the overloads of
// shownPath do the conversion.
template <typename Text>
void noteFile(const char* verb, const Text* path) {
    if (refused()) note(std::string(verb) + " " + shownPath(path));
}
// Both paths are named, because the error does not tell which of the two was refused.
template <typename Text>
void noteTwo(const char* verb, const Text* from, const Text* to) {
    if (refused()) note(std::string(verb) + " " + shownPath(from) + " to " + shownPath(to));
}

// The disposition counts as well as the access: GENERIC_READ with CREATE_ALWAYS is a "write",
// since it makes or empties the file, while GENERIC_READ with OPEN_EXISTING is a "read".
const char* creating(DWORD access, DWORD disposition) {
    const DWORD writing = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;
    return (access & writing) || disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                   disposition == TRUNCATE_EXISTING
               ? "write"
               : "read";
}

// The pattern of all the file substitutes: make Windows' own call first, look at its failure
// value, and hand the result back unchanged. That value differs between them (HFILE_ERROR, FALSE,
// INVALID_HANDLE_VALUE), so each tests its own.
HFILE WINAPI watchedOpenFile(LPCSTR path, LPOFSTRUCT result, UINT style) {
    const HFILE file = OpenFile(path, result, style);
    // OF_DELETE is tested first, so it wins over the writing bits. OF_READ is 0 and cannot be
    // tested as a bit; reading is what remains.
    if (file == HFILE_ERROR)
        noteFile(style & OF_DELETE ? "delete" : style & (OF_WRITE | OF_READWRITE | OF_CREATE) ? "write" : "read", path);
    return file;
}
HFILE WINAPI watchedLopen(LPCSTR path, int mode) {
    const HFILE file = _lopen(path, mode);
    if (file == HFILE_ERROR) noteFile(mode & (OF_WRITE | OF_READWRITE) ? "write" : "read", path);
    return file;
}
// _lcreat creates the file or empties an existing one, so a refusal is one of writing whatever the
// attributes.
HFILE WINAPI watchedLcreat(LPCSTR path, int attributes) {
    const HFILE file = _lcreat(path, attributes);
    if (file == HFILE_ERROR) noteFile("write", path);
    return file;
}
BOOL WINAPI watchedCopyFileA(LPCSTR from, LPCSTR to, BOOL failIfThere) {
    const BOOL done = CopyFileA(from, to, failIfThere);
    if (!done) noteTwo("copy", from, to);
    return done;
}
BOOL WINAPI watchedCopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfThere) {
    const BOOL done = CopyFileW(from, to, failIfThere);
    if (!done) noteTwo("copy", from, to);
    return done;
}
BOOL WINAPI watchedMoveFileA(LPCSTR from, LPCSTR to) {
    const BOOL done = MoveFileA(from, to);
    if (!done) noteTwo("move", from, to);
    return done;
}
BOOL WINAPI watchedMoveFileW(LPCWSTR from, LPCWSTR to) {
    const BOOL done = MoveFileW(from, to);
    if (!done) noteTwo("move", from, to);
    return done;
}
// The target may be null, which with MOVEFILE_DELAY_UNTIL_REBOOT asks for deletion at the next
// start; the words then end in "to (no path)".
BOOL WINAPI watchedMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    const BOOL done = MoveFileExA(from, to, flags);
    if (!done) noteTwo("move", from, to);
    return done;
}
BOOL WINAPI watchedMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    const BOOL done = MoveFileExW(from, to, flags);
    if (!done) noteTwo("move", from, to);
    return done;
}
BOOL WINAPI watchedDeleteFileA(LPCSTR path) {
    const BOOL done = DeleteFileA(path);
    if (!done) noteFile("delete", path);
    return done;
}
BOOL WINAPI watchedDeleteFileW(LPCWSTR path) {
    const BOOL done = DeleteFileW(path);
    if (!done) noteFile("delete", path);
    return done;
}
BOOL WINAPI watchedCreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    const BOOL done = CreateDirectoryA(path, security);
    if (!done) noteFile("make the folder", path);
    return done;
}
BOOL WINAPI watchedCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    const BOOL done = CreateDirectoryW(path, security);
    if (!done) noteFile("make the folder", path);
    return done;
}
BOOL WINAPI watchedRemoveDirectoryA(LPCSTR path) {
    const BOOL done = RemoveDirectoryA(path);
    if (!done) noteFile("remove the folder", path);
    return done;
}
BOOL WINAPI watchedRemoveDirectoryW(LPCWSTR path) {
    const BOOL done = RemoveDirectoryW(path);
    if (!done) noteFile("remove the folder", path);
    return done;
}
// A search that matches nothing also returns INVALID_HANDLE_VALUE, but with another error than
// access denied, so refused() passes over it.
HANDLE WINAPI watchedFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    const HANDLE search = FindFirstFileA(pattern, found);
    if (search == INVALID_HANDLE_VALUE) noteFile("list", pattern);
    return search;
}
HANDLE WINAPI watchedFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
    const HANDLE search = FindFirstFileW(pattern, found);
    if (search == INVALID_HANDLE_VALUE) noteFile("list", pattern);
    return search;
}

// Windows' sockets, reached only when the module imports them (so panelhost
// itself links no socket library).
template <typename Function>
Function socketFunction(const char* name) {
    // Takes the library the process already has and loads it only when there is none. Null when
    // the library or the function cannot be found, which callers must check.
    HMODULE sockets = GetModuleHandleA("ws2_32.dll");
    if (!sockets) sockets = LoadLibraryA("ws2_32.dll");
    return sockets ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(sockets, name))) : nullptr;
}
using SocketCall = int(WSAAPI*)(SOCKET, const sockaddr*, int);
using LastSocketError = int(WSAAPI*)();

std::string addressWords(const sockaddr* address, int length) {
    // The length is checked before the family is read and before the cast, so a short buffer is
    // not read past its end.
    if (!address || length < static_cast<int>(sizeof(sockaddr_in)) || address->sa_family != AF_INET)
        return "an address that is not IPv4";
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(address);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&in->sin_addr);
    // The port lies in network order, high byte first: bytes 0x1F and 0x90 give 31 * 256 + 144 =
    // 8080.
    const unsigned port = (static_cast<unsigned>(reinterpret_cast<const unsigned char*>(&in->sin_port)[0]) << 8) |
                          reinterpret_cast<const unsigned char*>(&in->sin_port)[1];
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]) + " port " + std::to_string(port);
}

// Shared by connect and bind, which take the same arguments. The function is looked up by name on
// each call, WSAGetLastError only on the first.
int socketCall(const char* name, const char* verb, SOCKET socket, const sockaddr* address, int length) {
    static const LastSocketError lastError = socketFunction<LastSocketError>("WSAGetLastError");
    const SocketCall call = socketFunction<SocketCall>(name);
    // Without the function the module gets an ordinary socket failure in place of a jump through a
    // null pointer.
    if (!call) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return SOCKET_ERROR;
    }
    const int result = call(socket, address, length);
    // Sockets report a refusal as WSAEACCES and not as ERROR_ACCESS_DENIED, so refused() would not
    // recognise it.
    if (result == SOCKET_ERROR && confined() && lastError && lastError() == WSAEACCES) {
        // Saved here because the words are put together before note reads the last error for
        // itself; the module must still find the socket's error afterwards.
        const DWORD error = GetLastError();
        note(std::string(verb) + " " + addressWords(address, length));
        SetLastError(error);
    }
    return result;
}
int WSAAPI watchedConnect(SOCKET socket, const sockaddr* address, int length) {
    return socketCall("connect", "connect to", socket, address, length);
}
int WSAAPI watchedBind(SOCKET socket, const sockaddr* address, int length) {
    return socketCall("bind", "listen on", socket, address, length);
}

// The substitute table holds untyped pointers, so the compiler no longer checks that a function
// fits the import it replaces.
template <typename Function>
void* entry(Function function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace

HANDLE WINAPI watchedCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE pattern) {
    const HANDLE file = CreateFileA(path, access, share, security, disposition, flags, pattern);
    if (file == INVALID_HANDLE_VALUE) noteFile(creating(access, disposition), path);
    return file;
}
HANDLE WINAPI watchedCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE pattern) {
    const HANDLE file = CreateFileW(path, access, share, security, disposition, flags, pattern);
    if (file == INVALID_HANDLE_VALUE) noteFile(creating(access, disposition), path);
    return file;
}

std::string sandboxState() {
    char state[32] = {};
    // When the value fits, the result is its length without the zero; when it does not, the size
    // needed. A result below 32 therefore means the buffer holds the whole value; an unset, empty
    // or longer one gives "".
    const DWORD length = GetEnvironmentVariableA("PANELHOST_SANDBOX", state, sizeof state);
    return length > 0 && length < sizeof state ? std::string(state, length) : std::string();
}

// An exact comparison, case included; with any other state the substitutes still pass the calls on
// but note nothing.
bool runsConfined() { return sandboxState() == "confined"; }

// Each substitute must have the exact parameters and calling convention of the import it is paired
// with. A mismatch compiles all the same, and in a 32-bit process can leave the module's stack
// wrong after the call.
std::vector<ImportCounters::Substitute> sandboxWatchSubstitutes() {
    return {
        {"CreateFileA", entry(&watchedCreateFileA)},
        {"CreateFileW", entry(&watchedCreateFileW)},
        {"OpenFile", entry(&watchedOpenFile)},
        {"_lopen", entry(&watchedLopen)},
        {"_lcreat", entry(&watchedLcreat)},
        {"CopyFileA", entry(&watchedCopyFileA)},
        {"CopyFileW", entry(&watchedCopyFileW)},
        {"MoveFileA", entry(&watchedMoveFileA)},
        {"MoveFileW", entry(&watchedMoveFileW)},
        {"MoveFileExA", entry(&watchedMoveFileExA)},
        {"MoveFileExW", entry(&watchedMoveFileExW)},
        {"DeleteFileA", entry(&watchedDeleteFileA)},
        {"DeleteFileW", entry(&watchedDeleteFileW)},
        {"CreateDirectoryA", entry(&watchedCreateDirectoryA)},
        {"CreateDirectoryW", entry(&watchedCreateDirectoryW)},
        {"RemoveDirectoryA", entry(&watchedRemoveDirectoryA)},
        {"RemoveDirectoryW", entry(&watchedRemoveDirectoryW)},
        {"FindFirstFileA", entry(&watchedFindFirstFileA)},
        {"FindFirstFileW", entry(&watchedFindFirstFileW)},
        {"connect", entry(&watchedConnect)},
        {"bind", entry(&watchedBind)},
    };
}

std::string SandboxRefusal::words() const {
    // Tells connections from files by the verb that begins the text, so the verbs given in
    // watchedConnect and watchedBind must go on starting with "connect" and "listen".
    const bool connection = tried.compare(0, 7, "connect") == 0 || tried.compare(0, 6, "listen") == 0;
    return routine.words() + " tried to " + tried +
           (connection ? ", and the run may open no connection" : ", outside the run's files");
}

// With 5 refusals noted and 3 taken before, this returns the last 2 and moves kept to 5; with
// nothing new the result is empty. Nothing is erased, since note needs the older entries to
// recognise repeats.
std::vector<SandboxRefusal> takeSandboxRefusals() {
    ObjectWatchLock locked;
    std::vector<SandboxRefusal> taken(noted.begin() + static_cast<long>(kept), noted.end());
    kept = noted.size();
    return taken;
}

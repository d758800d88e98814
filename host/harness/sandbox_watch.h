// What a gauge tried that the sandbox refused. Every command hands the
// module's file and socket imports (CreateFile, OpenFile, _lopen, CopyFile,
// MoveFile, DeleteFile, CreateDirectory, FindFirstFile, fopen, connect, bind
// ...) over to functions that call Windows' own and, while the run is
// confined (panelhost-sandbox sets PANELHOST_SANDBOX=confined), note a call
// refused with access denied, with the routine in flight and the path.
// What the module reaches another way (GetProcAddress) the sandbox still
// refuses; only the name of it is missed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "import_counters.h"
#include "routine_call.h"

// How panelhost-sandbox started this process: confined, or said why not. "" when
// nothing started it that way (on Windows, or from a program that started it itself).
std::string sandboxState();
bool runsConfined();

std::vector<ImportCounters::Substitute> sandboxWatchSubstitutes();

// Windows' CreateFile, with a refusal noted: what another watch of the same
// import calls in place of Windows' own, so that both see the call (a module's
// import has one substitute).
HANDLE WINAPI watchedCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE pattern);
HANDLE WINAPI watchedCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE pattern);

struct SandboxRefusal {
    RoutineKey routine;  // onInitialise of gauge Tavrin
    std::string tried;   // "read Z:\root\secret.txt", "connect to 127.0.0.1 port 8080"
    // "onInitialise of gauge Tavrin tried to read Z:\root\secret.txt, outside the run's files"
    std::string words() const;
};

// The refusals noted since the last call, each once (a bounded number).
std::vector<SandboxRefusal> takeSandboxRefusals();

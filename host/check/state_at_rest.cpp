/*
 * Takes a snapshot of the process and, given two of them, words the first difference it finds. The
 * thread and module lists are sorted when taken, since the comparison looks them up by binary
 * search. Both are compared one way: a thread or module that is new counts as a change, one that
 * has gone does not. The floating-point state is compared first, the wider process state last.
 */
#include "state_at_rest.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include "common/wide_text.h"
#include "harness/stand_in_sound.h"

namespace {

// The process's threads, by NtGetNextThread where ntdll has it: a snapshot
// of every thread of the system costs Wine's server tens of milliseconds.
std::vector<uint32_t> processThreads() {
    std::vector<uint32_t> threads;
    using NextThread = LONG(NTAPI*)(HANDLE, HANDLE, ACCESS_MASK, ULONG, ULONG, PHANDLE);
    static const auto nextThread = reinterpret_cast<NextThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtGetNextThread")));
    if (nextThread) {
        HANDLE thread = nullptr, next = nullptr;
        // A null handle asks for the first thread, and each handle then marks the place for the
        // next call, so it is closed only after that call. A negative status, which is also how
        // the end of the threads is told, stops the loop.
        while (nextThread(GetCurrentProcess(), thread, THREAD_QUERY_LIMITED_INFORMATION, 0, 0, &next) >= 0) {
            if (thread) CloseHandle(thread);
            thread = next;
            threads.push_back(GetThreadId(thread));
        }
        // The loop ends with the last thread's handle still open.
        if (thread) CloseHandle(thread);
    } else {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return threads;
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        // The snapshot holds the threads of the whole system, whatever process id it was given,
        // hence the owner test.
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
            if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.push_back(entry.th32ThreadID);
        CloseHandle(snapshot);
    }
    std::sort(threads.begin(), threads.end());
    return threads;
}

// The system's own libraries come and stay as Windows likes; a gauge, or a
// library it brought, still loaded is what matters.
std::vector<std::string> modulesOutsideTheSystem() {
    std::vector<std::string> modules;
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // The closing backslash keeps a folder such as C:\Windows2 from passing for C:\Windows. An
    // empty string, when the folder cannot be had, means no module is left out as the system's.
    const std::wstring system = length && length < MAX_PATH ? std::wstring(windows, length) + L"\\" : std::wstring();
    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
    HMODULE loaded[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), loaded, sizeof loaded, &bytes)) return modules;
    // `bytes` is the room all modules need, which can be more than the array holds: 1100 modules
    // still give 1024 turns.
    for (DWORD k = 0; k < bytes / sizeof loaded[0] && k < 1024; ++k) {
        wchar_t file[MAX_PATH];
        const DWORD fileLength = GetModuleFileNameW(loaded[k], file, MAX_PATH);
        if (!fileLength || fileLength >= MAX_PATH) continue;
        const std::wstring path(file, fileLength);
        if (!system.empty() && CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), system.size())),
                                                    system.c_str(), static_cast<int>(system.size()), TRUE) == CSTR_EQUAL)
            continue;
        if (selfLength && CompareStringOrdinal(path.c_str(), -1, self, -1, TRUE) == CSTR_EQUAL) continue;
        modules.push_back(utf8FromWide(path));
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

}  // namespace

StateAtRest takeStateAtRest() {
    StateAtRest state;
    state.fpu = readFpuState();
    state.threads = processThreads();
    state.modules = modulesOutsideTheSystem();
    const StandInSoundCounts& sound = standInSoundCounts();
    state.soundDevices = sound.devicesAlive;
    state.soundBuffers = sound.buffersAlive;
    state.process = readProcessState();
    return state;
}

std::string stateAtRestChange(const StateAtRest& before, const StateAtRest& now) {
    std::string fpu = describeFpuChange(before.fpu, now.fpu);
    if (!fpu.empty()) return fpu;
    for (uint32_t thread : now.threads)
        if (!std::binary_search(before.threads.begin(), before.threads.end(), thread)) {
            char words[64];
            std::snprintf(words, sizeof words, "a thread more (id 0x%X)", static_cast<unsigned>(thread));
            return words;
        }
    // Unlike the two lists, these counts are compared both ways: one buffer fewer is a change too.
    if (now.soundDevices != before.soundDevices || now.soundBuffers != before.soundBuffers)
        return std::to_string(now.soundDevices) + " DirectSound device(s) and " + std::to_string(now.soundBuffers) +
               " buffer(s) of the stand-in held, not " + std::to_string(before.soundDevices) + " and " +
               std::to_string(before.soundBuffers);
    for (const std::string& module : now.modules)
        if (!std::binary_search(before.modules.begin(), before.modules.end(), module)) return module + " still loaded";
    const std::vector<StateChange> changes = compareProcessState(before.process, now.process, nullptr);
    if (!changes.empty()) return changes.front().words;
    return std::string();
}

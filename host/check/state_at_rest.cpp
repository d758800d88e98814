#include "state_at_rest.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include "common/wide_text.h"

namespace {

std::vector<uint32_t> processThreads() {
    std::vector<uint32_t> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    std::sort(threads.begin(), threads.end());
    return threads;
}

// The system's own libraries come and stay as Windows likes; a gauge, or a
// library it brought, still loaded is what matters.
std::vector<std::string> modulesOutsideTheSystem() {
    std::vector<std::string> modules;
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring system = length && length < MAX_PATH ? std::wstring(windows, length) + L"\\" : std::wstring();
    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        const std::wstring path = entry.szExePath;
        if (!system.empty() && CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), system.size())),
                                                    system.c_str(), static_cast<int>(system.size()), TRUE) == CSTR_EQUAL)
            continue;
        if (selfLength && CompareStringOrdinal(path.c_str(), -1, self, -1, TRUE) == CSTR_EQUAL) continue;
        modules.push_back(utf8FromWide(path));
    }
    CloseHandle(snapshot);
    std::sort(modules.begin(), modules.end());
    return modules;
}

}  // namespace

StateAtRest takeStateAtRest() {
    StateAtRest state;
    state.fpu = readFpuState();
    state.threads = processThreads();
    state.modules = modulesOutsideTheSystem();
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
    for (const std::string& module : now.modules)
        if (!std::binary_search(before.modules.begin(), before.modules.end(), module)) return module + " still loaded";
    return std::string();
}

// The snapshot of what a gauge can change for the whole process, and the
// comparison that names what differs, on this process itself: each change
// made here is named (without a routine, as no module's imports saw it), and
// once put back nothing differs, so a battery can compare between checks.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "harness/process_state.h"
#include "stand_in/loaded_module.h"

namespace {

LONG WINAPI probeFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
LRESULT CALLBACK probeProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}
LRESULT CALLBACK subclassProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

HWND probeWindow() {
    static HWND window = [] {
        WNDCLASSA kind = {};
        kind.lpfnWndProc = probeProcedure;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = "ProcessStateProbe";
        RegisterClassA(&kind);
        return CreateWindowExA(0, "ProcessStateProbe", "Probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }();
    return window;
}

std::string temporaryFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return std::string(folder, length);
}

const char probeKey[] = "Software\\Process State Probe";

struct Change {
    const char* what;  // the start of what the comparison names
    bool intoModule;   // left pointing into this program, which stands for the module
    std::function<void()> make;
};

TEST(ProcessState, NamesEachChangeAndPutsItBack) {
    ASSERT_TRUE(probeWindow());
    const Change changes[] = {
        {"the current directory", false, [] { SetCurrentDirectoryA(temporaryFolder().c_str()); }},
        {"the error mode", false, [] { SetErrorMode(SetErrorMode(0) ^ SEM_NOALIGNMENTFAULTEXCEPT); }},
        {"the unhandled-exception filter", true, [] { SetUnhandledExceptionFilter(probeFilter); }},
        {"the window procedure of the window \"Probe\"", true,
         [] { SetWindowLongPtrA(probeWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProcedure)); }},
        {"the class window procedure of the window \"Probe\"", true,
         [] { SetClassLongPtrA(probeWindow(), GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProcedure)); }},
        {"the environment", false, [] { SetEnvironmentVariableA("PROCESS_STATE_PROBE", "1"); }},
        {"the panel thread's priority", false,
         [] { SetThreadPriority(GetCurrentThread(), GetThreadPriority(GetCurrentThread()) - 1); }},
        {"the registry key HKCU\\Software\\Process State Probe", false,
         [] {
             HKEY key = nullptr;
             if (RegCreateKeyExA(HKEY_CURRENT_USER, probeKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
                 ERROR_SUCCESS)
                 RegCloseKey(key);
         }},
    };
    const ModuleImage self = imageOfLoadedModule(GetModuleHandleA(nullptr));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        resetProcessStateWatch();
        const ProcessState before = readProcessState();
        EXPECT_TRUE(compareProcessState(before, readProcessState(), &self).empty());
        change.make();
        const std::vector<StateChange> found = compareProcessState(before, readProcessState(), &self);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].what.compare(0, std::string(change.what).size(), change.what), 0) << found[0].what;
        EXPECT_FALSE(found[0].byKnown) << found[0].words;  // made here, not through a module's imports
        EXPECT_EQ(found[0].intoModule, change.intoModule) << found[0].words;
        restoreProcessState(before);
        const std::vector<StateChange> left = compareProcessState(before, readProcessState(), &self);
        EXPECT_TRUE(left.empty()) << left.front().words;
    }
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, probeKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

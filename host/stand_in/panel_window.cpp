#include "panel_window.h"

namespace {

const char panelWindowClass[] = "StandInPanelWindow";

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool registerPanelWindowClass() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = panelWindowClass;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Wine with its null graphics driver: a program no one can see the windows of.
bool headlessWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return false;
    char driver[32] = "";
    DWORD size = sizeof driver;
    return RegGetValueA(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Graphics", RRF_RT_REG_SZ, nullptr, driver,
                        &size) == ERROR_SUCCESS &&
           lstrcmpiA(driver, "null") == 0;
}

// Moves the calling thread, before it has any window, onto a desktop of the
// process's own; where it cannot, the thread stays where it is.
void takeADesktopOfOwnWhenHeadless() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!headlessWine()) return;
    wchar_t name[64];
    wsprintfW(name, L"panelhost-%lu", GetCurrentProcessId());
    HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop && !SetThreadDesktop(desktop)) CloseDesktop(desktop);
}

}  // namespace

HWND createActivePanelWindow(int width, int height) {
    takeADesktopOfOwnWhenHeadless();
    if (!registerPanelWindowClass()) return nullptr;
    HWND window = CreateWindowExA(0, panelWindowClass, "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOW);
    activatePanelWindow(window);
    return window;
}

bool activatePanelWindow(HWND window) {
    // Activation arrives as messages, and on a busy desktop another program
    // may take the foreground in between: ask again until the window is active.
    for (int round = 0; round < 200; ++round) {
        SetForegroundWindow(window);
        SetActiveWindow(window);
        pumpMessages();
        if (GetActiveWindow() == window) return true;
        Sleep(10);
    }
    return false;
}

void destroyPanelWindow(HWND window) {
    if (!window) return;
    DestroyWindow(window);
    pumpMessages();
}

/*
 * Creates, activates and destroys a plain top-level window whose messages go to the default
 * procedure. Windows keeps the message queue and the active window per thread, so these functions
 * belong on the thread that creates the window.
 */
#include "panel_window.h"

namespace {

const char panelWindowClass[] = "StandInPanelWindow";

// Handles what is queued and returns without waiting. PM_REMOVE matters: a message left in the
// queue would be found again and again.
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
    // The class outlives the window, so a second window finds it already registered, which counts
    // as success.
    return RegisterClassA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND createActivePanelWindow(int width, int height) {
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
        // 200 rounds of 10 ms give activation about two seconds.
        Sleep(10);
    }
    return false;
}

void destroyPanelWindow(HWND window) {
    if (!window) return;
    DestroyWindow(window);
    pumpMessages();
}

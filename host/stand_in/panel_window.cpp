#include "panel_window.h"

#include "common/wide_text.h"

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

bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The graphics driver a Wine prefix names, "" when it names none (Wine then tries its default, X11).
std::string wineGraphicsDriver() {
    char driver[64] = "";
    DWORD size = sizeof driver;
    if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Graphics", RRF_RT_REG_SZ, nullptr, driver,
                     &size) != ERROR_SUCCESS)
        return std::string();
    return driver;
}

// Wine with its null graphics driver: a program no one can see the windows of.
bool headlessWine() { return underWine() && lstrcmpiA(wineGraphicsDriver().c_str(), "null") == 0; }

DWORD windowRefusal = 0;  // GetLastError when Windows last refused the panel window

std::string& chosenDesktop() {
    static std::string name;
    return name;
}

// Moves the calling thread, before it has any window, onto the panel's
// desktop; where it cannot, the thread stays where it is.
void takeADesktopOfOwnWhenHeadless() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!headlessWine()) return;
    const std::wstring name = wideFromUtf8(chosenDesktop().empty() ? panelDesktopName() : chosenDesktop());
    HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop && !SetThreadDesktop(desktop)) CloseDesktop(desktop);
}

}  // namespace

std::string panelDesktopName() { return "panelhost-" + std::to_string(GetCurrentProcessId()); }

void usePanelDesktop(const std::string& name) { chosenDesktop() = name; }

void enterPanelDesktop() { takeADesktopOfOwnWhenHeadless(); }

HWND createActivePanelWindow(int width, int height) {
    takeADesktopOfOwnWhenHeadless();
    if (!registerPanelWindowClass()) {
        windowRefusal = GetLastError();
        return nullptr;
    }
    HWND window = CreateWindowExA(0, panelWindowClass, "Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        windowRefusal = GetLastError();
        return nullptr;
    }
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

std::string panelWindowUnavailableWords() {
    if (underWine()) {
        const std::string driver = wineGraphicsDriver();
        if (lstrcmpiA(driver.c_str(), "null") != 0) {
            char display[256] = "";
            const DWORD length = GetEnvironmentVariableA("DISPLAY", display, sizeof display);
            const bool noDisplay = length == 0 || length >= sizeof display;
            const std::string named = driver.empty() ? std::string("its default") : "the " + driver;
            if (noDisplay)
                return "Wine has no display driver it can load (" + named +
                       " driver needs an X server, and DISPLAY is not set): run through ./panelhost, which gives "
                       "Wine its null driver, or set DISPLAY to an X server";
            return std::string("Wine has no display driver it can load (") + named + " driver could not open DISPLAY=" +
                   display + "): start an X server there, or run through ./panelhost, which gives Wine its null driver";
        }
    }
    return "Windows would not make the host's panel window (error " + std::to_string(windowRefusal) +
           "): run panelhost in a desktop session, where a program can open a window";
}

// The window the simulator's panel would be: real, visible and active, so a
// gauge that asks Windows for the active window (to hand it to DirectSound)
// gets one. Under Wine's null graphics driver it needs no display.
//
// Only one window of a desktop is the active one, and every Wine program of a
// prefix shares its desktop, so programs started side by side (tests, a maker's
// parallel builds) would take the activation from each other. Under the null
// driver, where no one sees a window anyway, the panel window therefore lies on
// a desktop of the process's own. On a real display (Windows, or Wine with a
// display driver) it stays on the user's desktop.
#pragma once

#include <windows.h>

#include <string>

// The desktop the panel window goes on under the null driver: by default one
// of the process's own (panelDesktopName()); the children of one check run
// take their parent's, one after another, so Wine starts one desktop process
// for the run, not one for each child.
std::string panelDesktopName();
void usePanelDesktop(const std::string& name);
// Moves the calling thread onto the panel's desktop now, before it has any
// window (where there is one to move to): a check run's parent stays on its
// children's desktop, so Wine keeps the desktop and its process between them.
void enterPanelDesktop();

// Creates the window and makes it the active one; null when Windows refused.
HWND createActivePanelWindow(int width = 320, int height = 200);
// Makes it the active window again, as the panel is before a gauge starts.
bool activatePanelWindow(HWND window);
void destroyPanelWindow(HWND window);
// Why this machine cannot give the host its panel window, in words that say
// what to install or set: what createActivePanelWindow returning null means
// of the machine, never of a gauge.
std::string panelWindowUnavailableWords();

// The window the simulator's panel would be: real, visible and active, so a
// gauge that asks Windows for the active window (to hand it to DirectSound)
// gets one. Under Wine's null graphics driver it needs no display.
#pragma once

#include <windows.h>

// Creates the window and makes it the active one; null when Windows refused.
HWND createActivePanelWindow(int width = 320, int height = 200);
// Makes it the active window again, as the panel is before a gauge starts.
bool activatePanelWindow(HWND window);
void destroyPanelWindow(HWND window);

#include <windows.h>

// The module keeps nothing from its load; it never refuses one.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

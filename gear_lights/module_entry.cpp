#include "gear_lights.h"

#include "sound_player.h"

HINSTANCE moduleInstance;

// Kept on every notification: the module finds its own file through it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    moduleInstance = instance;
    return TRUE;
}

void HOST_CALL moduleInit() {}

// The last call before the module is unloaded: what the sound player still
// holds goes back to DirectSound here, never from DllMain.
void HOST_CALL moduleDeinit() { shutDownSoundPlayer(); }

// Opening and closing the warning sound with the gauge.
#include "gear_lights.h"

#include "sound_player.h"

int32_t warningSound;

namespace {

HWND activeWindow;
char modulePath[256];  // the module's own file, which holds the wave resource

}  // namespace

void openWarningSound() {
    activeWindow = GetActiveWindow();
    // One byte short of the buffer, so the path stays terminated even when cut short.
    GetModuleFileNameA(moduleInstance, modulePath, 255);
    warningSound = openSound(activeWindow, modulePath, "GEAR_WARNING");
}

void closeWarningSound() { closeSound(warningSound); }

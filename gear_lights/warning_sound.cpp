// Opening and closing the warning sound with the gauge.
#include "gear_lights.h"

#include "sound_player.h"

int32_t warningSound;

namespace {

HWND activeWindow;
// The module's own file, which holds the wave resource: a path of up to the
// system's MAX_PATH, and one byte more that is never written, so the path
// stays terminated even when it is cut short.
char modulePath[MAX_PATH + 1];

}  // namespace

void openWarningSound() {
    activeWindow = GetActiveWindow();
    GetModuleFileNameA(moduleInstance, modulePath, MAX_PATH);
    warningSound = openSound(activeWindow, modulePath, "GEAR_WARNING");
}

void closeWarningSound() { closeSound(warningSound); }

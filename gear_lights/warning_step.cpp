// The aural gear warning: with the handle up and the warning input above
// zero, the warning sounds on every 28th pass that meets the condition. A
// lapse of the condition holds the count; only a play restarts it.
#include "gear_lights.h"

#include "sound_player.h"

int32_t warningTicks;

void runWarningStep() {
    if (!(warningInput.value > 0.0 && gearHandle.value < 1.0)) return;
    ++warningTicks;
    if (warningTicks > 27) {
        playSound(warningSound, 0);
        warningTicks = 0;
    }
}

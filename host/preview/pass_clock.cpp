/*
 * Keeps scenario time from one of three sources picked in the constructor: the captured sound, the
 * wall clock or none. now() reads the source, and waitUntil() polls it about a millisecond at a
 * time until the asked time is reached. A sound clock that stands still is swapped for the wall
 * clock in the middle of a wait, so kind() can change after construction.
 */
#include "pass_clock.h"

#include <windows.h>

#include <cstdio>

#include "common/clock.h"

namespace {

constexpr double stallSeconds = 2.0;
constexpr DWORD deviceStartMilliseconds = 2000;

// A sound device was asked for: DirectSound reaches the devices through
// MMDevAPI, which is loaded only then. Its stream starts in a thread of its
// own, so the capture gets its header a little later.
bool soundDeviceAskedFor() { return GetModuleHandleA("mmdevapi.dll") != nullptr; }

// Gives up at once when no sound device was asked for. Otherwise it polls every 5 ms, at most 400
// times, and looks once more after the last sleep.
bool waitForCaptureDevice(SoundCapture* capture) {
    if (!soundDeviceAskedFor()) return false;
    for (DWORD waited = 0; waited < deviceStartMilliseconds; waited += 5) {
        if (capture->deviceOpen()) return true;
        Sleep(5);
    }
    return capture->deviceOpen();
}

}  // namespace

PassClock::PassClock(SoundCapture* capture, bool unpaced) : capture_(capture) {
    if (unpaced)
        kind_ = Kind::none;
    else if (!capture->configured())
        kind_ = Kind::wall;
    else
        kind_ = waitForCaptureDevice(capture) ? Kind::sound : Kind::none;
    wallStart_ = wallSeconds();
}

std::string PassClock::describe() const {
    switch (kind_) {
    case Kind::sound: return "paced by the sound device's clock";
    case Kind::wall: return "paced by the wall clock";
    case Kind::none: break;
    }
    return "not paced";
}

double PassClock::wallSeconds() const { return secondsNow(); }

double PassClock::now() {
    switch (kind_) {
    case Kind::sound: return capture_->secondsPlayed();
    case Kind::wall: return wallSeconds() - wallStart_ + wallOffset_;
    case Kind::none: break;
    }
    return 0.0;
}

void PassClock::waitUntil(double seconds) {
    if (kind_ == Kind::none) return;
    double last = now();
    double lastChange = wallSeconds();
    while (true) {
        const double reading = now();
        if (reading >= seconds) return;
        if (kind_ == Kind::sound) {
            if (reading != last) {
                last = reading;
                lastChange = wallSeconds();
            } else if (wallSeconds() - lastChange > stallSeconds) {
                char text[96];
                std::snprintf(text, sizeof text, "the sound capture stopped at %.2f s", reading);
                stall_ = text;
                // The wall clock carries on from the reading the sound reached: stopped at 3.20 s,
                // now() gives 3.20 plus the wall time since, so the scenario's time does not jump.
                kind_ = Kind::wall;
                wallStart_ = wallSeconds();
                wallOffset_ = reading;
                continue;
            }
        }
        Sleep(1);
    }
}

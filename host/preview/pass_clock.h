// The clock a scenario's passes keep time by.
//
// When the run's sound is captured and a gauge has opened a sound device,
// the clock is the sound played so far: the capture device takes sound as
// fast as Wine mixes it, so its clock and the wall clock part, and pacing by
// the sound keeps the warnings in the WAV where the passes put them. When the
// run is captured but nothing opened a sound device, there is nothing to
// line up and nothing waits. Otherwise (someone may be listening) the clock
// is the wall clock.
#pragma once

#include <string>

#include "sound_capture.h"

class PassClock {
public:
    enum class Kind { sound, wall, none };

    // Chooses the clock; call once the gauges have been initialised, when any
    // sound device they open is open. `unpaced` makes it Kind::none.
    PassClock(SoundCapture* capture, bool unpaced);

    Kind kind() const { return kind_; }
    std::string describe() const;
    // Seconds on the clock: for the sound clock, of sound captured (the
    // captured WAV's own timeline); otherwise since the clock was chosen.
    double now();
    // Returns once the clock reads `seconds`. A sound clock that stops for
    // two seconds of wall time is left for the wall clock.
    void waitUntil(double seconds);
    // Set when the sound clock stopped; says when.
    const std::string& stall() const { return stall_; }

private:
    double wallSeconds() const;

    SoundCapture* capture_;
    Kind kind_;
    double wallStart_ = 0.0;
    double wallOffset_ = 0.0;  // after a stall: the wall clock, continued from the sound's time
    std::string stall_;
};

// Which sounds a gauge starts and stops, seen on their way to DirectSound.
//
// A module is handed watchingDirectSoundCreate for its DirectSoundCreate
// import (see harness/import_counters.h). It makes the real device and hands
// the module a thin wrapper of it; each sound buffer the
// wrapper makes is wrapped in turn, and its Play and Stop calls (and its last
// Release, which silences it) are noted before they go on to the real buffer.
// Everything else passes through unchanged, so the gauge sounds as it would.
// An interface the module asks for with QueryInterface is the real one, and
// is not watched.
#pragma once

#include <windows.h>
#include <dsound.h>

#include <vector>

struct SoundCall {
    enum class Kind { play, stop };
    Kind kind;
    int buffer;             // numbered from 1 in the order the buffers were made
    double bufferSeconds;   // the buffer's length at its own format's rate
    bool looping;           // play: DSBPLAY_LOOPING
};

// The real DirectSoundCreate, of the DirectSound DLL the module loaded, with
// what it makes wrapped.
HRESULT WINAPI watchingDirectSoundCreate(LPCGUID device, LPDIRECTSOUND* created, LPUNKNOWN outer);

// Every call seen so far, of every watched module, in order.
const std::vector<SoundCall>& soundCalls();
// Forgets the calls so far, once they have been taken.
void forgetSoundCalls();

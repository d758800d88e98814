// A stand-in for DirectSound that the checker hands a module in place of
// DirectSoundCreate: the module's sound then opens and plays on any machine,
// sound card or not, and the checker sees every device and buffer it makes,
// every play and every release.
#pragma once

#include <windows.h>
#include <dsound.h>

#include <cstdint>
#include <string>
#include <vector>

struct StandInSoundCounts {
    uint32_t devicesCreated = 0;
    uint32_t devicesAlive = 0;     // with a reference left
    int32_t deviceReferences = 0;  // held by the module now, over all devices
    uint32_t buffersCreated = 0;
    uint32_t buffersAlive = 0;
    uint32_t plays = 0;
    uint32_t loopingPlays = 0;
    uint32_t rewinds = 0;
    uint32_t locks = 0, unlocks = 0;
};

// The DirectSoundCreate the module is given.
HRESULT WINAPI standInDirectSoundCreate(LPCGUID device, LPDIRECTSOUND* created, LPUNKNOWN outer);

const StandInSoundCounts& standInSoundCounts();
// Misuse seen since the last reset, in words ("Play on a buffer already released").
const std::vector<std::string>& standInSoundProblems();
void resetStandInSoundProblems();

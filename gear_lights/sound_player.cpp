#include "sound_player.h"

// Placeholder until the player lands: every open fails, so the gauge is silent.
IDirectSound* soundDevice;
IDirectSoundBuffer* SoundSlotTable[soundSlotCount];

int32_t findFreeSlot() { return 0; }
int32_t openSound(HWND, const char*, const char*) { return 0; }
int32_t playSound(int32_t, int32_t) { return 0; }
void closeSound(int32_t) {}
int loadWaveResource(HMODULE, const char*, const void**, const void**, uint32_t*) { return 0; }
int fillBuffer(IDirectSoundBuffer*, const void*, uint32_t) { return 0; }
void shutDownSoundPlayer() {}

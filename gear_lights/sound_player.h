// A small sound player on DirectSound: up to 32 static buffers behind handles
// 1 to 32, each filled once from a wave resource of a module. Handle 0 means
// no sound; playing or closing it (or any empty slot) does nothing.
#pragma once

#include <windows.h>
#include <dsound.h>
#include <stdint.h>

constexpr int32_t soundSlotCount = 32;

// The device of the latest successful DirectSoundCreate; null before the first,
// after a failed one and once it has been released. Every other device still
// alive is the device of a held slot.
extern IDirectSound* soundDevice;
// The slots: slot n (1 to 32) is entry n - 1; an empty slot holds null.
extern IDirectSoundBuffer* SoundSlotTable[soundSlotCount];
// The device each held slot's buffer was made on; null beside an empty slot.
extern IDirectSound* slotDevices[soundSlotCount];

// Opens the wave resource `resourceName` (type "WAV") of the module file at
// modulePath, which must already be loaded, into a new buffer on a new device.
// Returns its handle, or 0 when nothing could be opened.
int32_t openSound(HWND window, const char* modulePath, const char* resourceName);
// Rewinds and starts the buffer, looping when `loop` is non-zero. 1 when it started.
int32_t playSound(int32_t handle, int32_t loop);
// Releases the buffer and empties its slot, and releases the buffer's device
// too when a later open has replaced it and no other slot holds a buffer of it.
void closeSound(int32_t handle);

// The lowest empty slot's number, or 0 when all 32 are occupied.
int32_t findFreeSlot();
// Finds the wave resource and its format record and samples, which point into
// the module's resource image. Each output may be null. 1 on success, else 0.
int loadWaveResource(HMODULE module, const char* resourceName, const void** format, const void** samples,
                     uint32_t* byteCount);
// Copies the samples into the buffer through one Lock. 1 on success, else 0.
int fillBuffer(IDirectSoundBuffer* buffer, const void* samples, uint32_t byteCount);

// The module's last word before it is unloaded: closes every slot still held
// and releases the current device, so no device and no buffer outlives it.
void shutDownSoundPlayer();

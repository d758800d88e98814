// The warning's sound player. Each open makes its own DirectSound device and
// one static buffer, filled once from the wave resource; a play only rewinds
// and starts that buffer. DirectSound is reached through its interfaces'
// method tables, and the module's heap-free, runtime-free rules hold here too.
#include "sound_player.h"

#include <stddef.h>

#include "wave_parser.h"

// All zero at load, so the table is empty before the first slot is handed out.
IDirectSound* soundDevice;
IDirectSoundBuffer* SoundSlotTable[soundSlotCount];
IDirectSound* slotDevices[soundSlotCount];

namespace {

// The buffer description of DirectX 3, which is what the module passes: 20
// bytes, without the 3D algorithm GUID that later headers append to
// DSBUFFERDESC. DirectSound tells the two forms apart by the size field.
static_assert(sizeof(DSBUFFERDESC1) == 20, "the DirectX 3 buffer description is 20 bytes");
static_assert(offsetof(DSBUFFERDESC1, dwSize) == 0, "size field at 0");
static_assert(offsetof(DSBUFFERDESC1, dwFlags) == 4, "flags at 4");
static_assert(offsetof(DSBUFFERDESC1, dwBufferBytes) == 8, "buffer bytes at 8");
static_assert(offsetof(DSBUFFERDESC1, dwReserved) == 12, "reserved word at 12");
static_assert(offsetof(DSBUFFERDESC1, lpwfxFormat) == 16, "format pointer at 16");

// Filled once and never written again; volume, pan and frequency stay
// controllable, and the play cursor is reported the accurate way.
constexpr DWORD warningBufferFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                                     DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
static_assert(warningBufferFlags == 0x000100E2, "the buffer flags are fixed");

IDirectSoundBuffer** slotOf(int32_t handle) {
    if (handle < 1 || handle > soundSlotCount) return nullptr;
    return &SoundSlotTable[handle - 1];
}

IDirectSoundBuffer* heldBuffer(int32_t handle) {
    IDirectSoundBuffer** slot = slotOf(handle);
    return slot ? *slot : nullptr;
}

// Releasing a device destroys the buffers made on it, so a device lives while
// a slot holds one of them.
bool heldBySomeSlot(IDirectSound* device) {
    for (int32_t i = 0; i < soundSlotCount; ++i)
        if (SoundSlotTable[i] && slotDevices[i] == device) return true;
    return false;
}

// By hand: the module has no C runtime to lend it memcpy.
void copyBytes(void* to, const uint8_t* from, DWORD count) {
    uint8_t* out = static_cast<uint8_t*>(to);
    for (DWORD i = 0; i < count; ++i) out[i] = from[i];
}

}  // namespace

int32_t findFreeSlot() {
    for (int32_t handle = 1; handle <= soundSlotCount; ++handle)
        if (!SoundSlotTable[handle - 1]) return handle;
    return 0;
}

int32_t openSound(HWND window, const char* modulePath, const char* resourceName) {
    const int32_t handle = findFreeSlot();
    if (handle == 0) return 0;
    IDirectSoundBuffer** slot = slotOf(handle);

    // Each open makes a device of its own. The earlier one goes now unless a
    // held slot still needs it; then that slot's close lets it go.
    if (soundDevice && !heldBySomeSlot(soundDevice)) soundDevice->Release();
    soundDevice = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &soundDevice, nullptr))) {
        soundDevice = nullptr;  // whatever a failed creation left there is no device
        return 0;
    }
    soundDevice->SetCooperativeLevel(window, DSSCL_NORMAL);

    const void* format = nullptr;
    const void* samples = nullptr;
    uint32_t byteCount = 0;
    if (!loadWaveResource(GetModuleHandleA(modulePath), resourceName, &format, &samples, &byteCount)) return 0;

    DSBUFFERDESC1 description;
    description.dwSize = sizeof description;
    description.dwFlags = warningBufferFlags;
    description.dwBufferBytes = byteCount;
    description.dwReserved = 0;
    // In place in the resource image, which stays mapped while the module is loaded.
    description.lpwfxFormat = static_cast<LPWAVEFORMATEX>(const_cast<void*>(format));
    // The new buffer lands straight in its slot.
    if (FAILED(soundDevice->CreateSoundBuffer(reinterpret_cast<LPCDSBUFFERDESC>(&description), slot, nullptr))) {
        *slot = nullptr;
        return 0;
    }
    if (!fillBuffer(*slot, samples, byteCount)) {
        (*slot)->Release();
        *slot = nullptr;
        return 0;
    }
    slotDevices[handle - 1] = soundDevice;
    soundDevice->SetSpeakerConfig(DSSPEAKER_STEREO);
    return handle;
}

int32_t playSound(int32_t handle, int32_t loop) {
    IDirectSoundBuffer* buffer = heldBuffer(handle);
    if (!buffer) return 0;
    // A play that comes while the sound still sounds starts it over.
    buffer->SetCurrentPosition(0);
    return buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0) == DS_OK ? 1 : 0;
}

void closeSound(int32_t handle) {
    IDirectSoundBuffer** slot = slotOf(handle);
    if (!slot || !*slot) return;
    (*slot)->Release();
    *slot = nullptr;
    // A device that a later open has replaced goes with its last buffer.
    IDirectSound* device = slotDevices[handle - 1];
    slotDevices[handle - 1] = nullptr;
    if (device && device != soundDevice && !heldBySomeSlot(device)) device->Release();
}

int loadWaveResource(HMODULE module, const char* resourceName, const void** format, const void** samples,
                     uint32_t* byteCount) {
    HRSRC found = FindResourceA(module, resourceName, "WAV");
    if (!found) return 0;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return 0;
    // Neither unlocked nor freed: the player keeps pointing into the image.
    const void* image = LockResource(loaded);
    if (!image) return 0;
    return parseWave(image, SizeofResource(module, found), format, samples, byteCount) ? 1 : 0;
}

int fillBuffer(IDirectSoundBuffer* buffer, const void* samples, uint32_t byteCount) {
    if (!buffer || !samples || byteCount == 0) return 0;
    void* first = nullptr;
    DWORD firstBytes = 0;
    void* second = nullptr;
    DWORD secondBytes = 0;
    if (FAILED(buffer->Lock(0, byteCount, &first, &firstBytes, &second, &secondBytes, 0))) return 0;
    // The second region, when DirectSound hands one back, takes up where the first ends.
    const uint8_t* from = static_cast<const uint8_t*>(samples);
    copyBytes(first, from, firstBytes);
    if (secondBytes != 0) copyBytes(second, from + firstBytes, secondBytes);
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return 1;
}

void shutDownSoundPlayer() {
    for (int32_t handle = 1; handle <= soundSlotCount; ++handle) closeSound(handle);
    if (soundDevice) {
        soundDevice->Release();
        soundDevice = nullptr;
    }
}

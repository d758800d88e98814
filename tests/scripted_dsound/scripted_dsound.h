// A scripted DirectSound for tests: a dsound.dll that records every call made
// to it, counts the devices and buffers it hands out, and fails whichever
// calls a test asks it to.
//
// A test program gets the control record with
//     scriptedSound()    (below), which is null when Wine's own dsound.dll was
// loaded instead: the stand-in needs WINEDLLOVERRIDES=dsound=n and the DLL
// beside the test program (use_scripted_dsound() in CMake does both).
#pragma once

#include <windows.h>
#include <dsound.h>
#include <stdint.h>

enum ScriptedCallKind : uint32_t {
    callDirectSoundCreate,
    // IDirectSound
    callDeviceQueryInterface,
    callDeviceAddRef,
    callDeviceRelease,
    callCreateSoundBuffer,
    callSetCooperativeLevel,
    callSetSpeakerConfig,
    callDeviceOther,  // any other IDirectSound method; args[0] is its slot in the method table
    // IDirectSoundBuffer
    callBufferQueryInterface,
    callBufferAddRef,
    callBufferRelease,
    callLock,
    callUnlock,
    callSetCurrentPosition,
    callPlay,
    callBufferOther,  // any other IDirectSoundBuffer method; args[0] is its slot in the method table
    scriptedCallKindCount
};

constexpr uint32_t scriptedMaxCalls = 4096;
constexpr uint32_t scriptedMaxDevices = 128;
constexpr uint32_t scriptedMaxBuffers = 256;
constexpr uint32_t scriptedDescriptionBytes = 40;  // enough for every DSBUFFERDESC form
constexpr uint32_t scriptedFormatBytes = 16;       // the PCM format record
constexpr uint32_t scriptedGuardBytes = 64;        // after each buffer's storage
constexpr uint8_t scriptedGuardByte = 0xCD;

// Serial of the object that a failed DirectSoundCreate or CreateSoundBuffer
// leaves in its output (failedDevice, failedBuffer below), so that a caller
// who keeps it anyway is caught: every call on it counts as a call on an
// object already released.
constexpr uint32_t scriptedFailedOutput = 0;

struct ScriptedCall {
    uint32_t kind;          // a ScriptedCallKind
    uint32_t object;        // serial of the device or buffer called (from 1); 0 for DirectSoundCreate
    int32_t result;         // what the call returned (the new count for AddRef and Release)
    // 1 when the object was already gone (or never handed out): a fault of the
    // caller. Such a call does nothing and fails with DSERR_INVALIDCALL.
    uint32_t onReleasedObject;
    uintptr_t args[7];      // the arguments in order, addresses as numbers
    uint32_t createdObject;     // DirectSoundCreate, CreateSoundBuffer: serial of what it made, else 0
    // Lock: the regions it handed back.
    uintptr_t region1;
    uint32_t region1Bytes;
    uintptr_t region2;
    uint32_t region2Bytes;
    // CreateSoundBuffer: the description as passed, as many bytes as its size
    // field says (up to scriptedDescriptionBytes), and the format record it points to.
    uint32_t descriptionBytes;
    uint8_t description[scriptedDescriptionBytes];
    uint32_t formatBytes;
    uint8_t format[scriptedFormatBytes];
};

struct ScriptedDevice {
    uint32_t references;  // 0 once released
    uint32_t buffersAlive;
};

struct ScriptedBuffer {
    uint32_t references;  // 0 once released (or destroyed with its device)
    uint32_t device;      // serial of the device that made it
    uint32_t flags;
    uint32_t bytes;
    uint8_t* storage;  // `bytes` long, then scriptedGuardBytes of scriptedGuardByte; never freed
    uint32_t position;
    uint32_t playing;
    uint32_t looping;
};

struct ScriptedSound {
    // The script. results[kind] is what every call of that kind returns:
    // DS_OK unless a test sets it. A failure code (negative) does nothing
    // else; any other value does the call's work and is then returned.
    // (AddRef and Release always do their work and return the count.)
    HRESULT results[scriptedCallKindCount];
    // 0: Lock hands back one region. Otherwise two, laid out as a lock that
    // wraps around the end of the buffer: the first is the last
    // lockFirstRegionBytes of the buffer, the second the rest from its start.
    uint32_t lockFirstRegionBytes;

    // The recording: every call in order, until scriptedMaxCalls.
    uint32_t callCount;
    uint32_t callsLost;  // calls beyond scriptedMaxCalls
    ScriptedCall calls[scriptedMaxCalls];

    // The objects, by serial: devices[n - 1] is device n.
    uint32_t devicesCreated;
    uint32_t devicesAlive;
    uint32_t buffersCreated;
    uint32_t buffersAlive;
    // A device released while buffers made on it were still held: DirectSound
    // destroys such buffers with their device.
    uint32_t devicesReleasedWithLiveBuffers;
    ScriptedDevice devices[scriptedMaxDevices];
    ScriptedBuffer buffers[scriptedMaxBuffers];

    // What failed creations leave in their outputs (serial scriptedFailedOutput).
    IDirectSound* failedDevice;
    IDirectSoundBuffer* failedBuffer;
};

// The DLL's control export: its presence is how a test knows the stand-in was loaded.
extern "C" typedef ScriptedSound* (*ScriptedSoundControlRoutine)();
#define SCRIPTED_SOUND_CONTROL_EXPORT "ScriptedSoundControl"

inline ScriptedSound* scriptedSound() {
    HMODULE dsound = GetModuleHandleA("dsound.dll");
    if (!dsound) return nullptr;
    auto control = reinterpret_cast<ScriptedSoundControlRoutine>(
        reinterpret_cast<void*>(GetProcAddress(dsound, SCRIPTED_SOUND_CONTROL_EXPORT)));
    return control ? control() : nullptr;
}

// Back to DS_OK everywhere, one-region locks and an empty recording. The
// objects and their counts stay: they are what earlier calls left alive.
inline void resetScript(ScriptedSound* sound) {
    for (HRESULT& result : sound->results) result = DS_OK;
    sound->lockFirstRegionBytes = 0;
    sound->callCount = 0;
    sound->callsLost = 0;
}

// The scripted IDirectSound.
#include "scripted_objects.h"

ScriptedCall& ScriptedDeviceObject::record(ScriptedCallKind kind) {
    return recordCall(kind, serial_, deviceState(serial_).references == 0);
}

HRESULT ScriptedDeviceObject::other(uint32_t methodSlot) {
    return unscriptedCall(record(callDeviceOther), methodSlot);
}

HRESULT ScriptedDeviceObject::QueryInterface(REFIID riid, void** object) {
    return noOtherInterface(record(callDeviceQueryInterface), riid, object);
}

ULONG ScriptedDeviceObject::AddRef() {
    return addReference(record(callDeviceAddRef), deviceState(serial_).references);
}

ULONG ScriptedDeviceObject::Release() {
    ScriptedDevice& state = deviceState(serial_);
    // Buffers still alive when the last device reference goes are counted as one incident for the
    // device and then ended with it, as DirectSound does. The count must be raised first, because
    // destroyBuffersOf brings buffersAlive down to zero.
    if (dropReference(record(callDeviceRelease), state.references)) {
        --script.devicesAlive;
        if (state.buffersAlive) {
            ++script.devicesReleasedWithLiveBuffers;
            destroyBuffersOf(serial_);
        }
    }
    return state.references;
}

HRESULT ScriptedDeviceObject::CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer,
                                                IUnknown* outer) {
    ScriptedCall& call = record(callCreateSoundBuffer);
    call.args[0] = reinterpret_cast<uintptr_t>(description);
    call.args[1] = reinterpret_cast<uintptr_t>(buffer);
    call.args[2] = reinterpret_cast<uintptr_t>(outer);
    // As many bytes as the caller says it passed: the 20-byte form or the longer one.
    DSBUFFERDESC1 asked{};
    if (description) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(description);
        const uint32_t size = description->dwSize;
        // Copies no more than the caller's dwSize declares and no more than the record holds.
        // Fields beyond a short description stay zero in asked.
        call.descriptionBytes = size < scriptedDescriptionBytes ? size : scriptedDescriptionBytes;
        for (uint32_t i = 0; i < call.descriptionBytes; ++i) call.description[i] = bytes[i];
        for (uint32_t i = 0; i < sizeof asked && i < call.descriptionBytes; ++i)
            reinterpret_cast<uint8_t*>(&asked)[i] = bytes[i];
        // The format pointer is followed only if the description was long enough to contain all of
        // DSBUFFERDESC1; otherwise the field would be partly or wholly missing.
        if (call.descriptionBytes >= sizeof asked && asked.lpwfxFormat) {
            call.formatBytes = scriptedFormatBytes;
            for (uint32_t i = 0; i < scriptedFormatBytes; ++i)
                call.format[i] = reinterpret_cast<const uint8_t*>(asked.lpwfxFormat)[i];
        }
    }
    // Refused only after the description and format are copied, so the record of a refused call is
    // complete.
    if (call.onReleasedObject) return refuseCall(call);

    HRESULT result = scriptedResult(callCreateSoundBuffer);
    if (SUCCEEDED(result) && (!description || !buffer)) result = DSERR_INVALIDPARAM;
    // makeBuffer runs only when everything before it succeeded, so a failed call uses up no
    // serial. The null it returns at the buffer limit becomes DSERR_OUTOFMEMORY.
    ScriptedBufferObject* made = SUCCEEDED(result) ? makeBuffer(serial_, asked) : nullptr;
    if (SUCCEEDED(result) && !made) result = DSERR_OUTOFMEMORY;
    if (FAILED(result)) {
        // The test chooses what the caller finds in its pointer after a failure. The pointer is
        // checked because a null one is itself a way to get here.
        if (buffer) *buffer = ScriptedSoundControl()->failedBuffer;
    } else {
        *buffer = made;
        // makeBuffer has just raised buffersCreated, so it is the new buffer's serial.
        call.createdObject = script.buffersCreated;
    }
    call.result = result;
    return result;
}

// The window and level are not kept in the device's state; a test reads them from the recorded
// call.
HRESULT ScriptedDeviceObject::SetCooperativeLevel(HWND window, DWORD level) {
    ScriptedCall& call = record(callSetCooperativeLevel);
    call.args[0] = reinterpret_cast<uintptr_t>(window);
    call.args[1] = level;
    if (call.onReleasedObject) return refuseCall(call);
    call.result = scriptedResult(callSetCooperativeLevel);
    return call.result;
}

HRESULT ScriptedDeviceObject::SetSpeakerConfig(DWORD config) {
    ScriptedCall& call = record(callSetSpeakerConfig);
    call.args[0] = config;
    if (call.onReleasedObject) return refuseCall(call);
    call.result = scriptedResult(callSetSpeakerConfig);
    return call.result;
}

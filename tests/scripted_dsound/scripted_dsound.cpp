// The DLL's two exports: DirectSoundCreate, and the control record's address.
#include "scripted_objects.h"

// Static storage starts out all zero, so before a test sets anything each scripted result is
// DS_OK, the recording is empty and Lock gives one region.
ScriptedSound script;

namespace {

ScriptedCall scratchCall;
ScriptedDevice failedDeviceState;
ScriptedBuffer failedBufferState;

}  // namespace

ScriptedDevice& deviceState(uint32_t serial) {
    // Serial 0 would index below the table. Clearing the state on each lookup also wipes whatever
    // an earlier caller wrote there, so its references read 0 again.
    if (serial == scriptedFailedOutput) return failedDeviceState = ScriptedDevice{};
    return script.devices[serial - 1];
}

ScriptedBuffer& bufferState(uint32_t serial) {
    if (serial == scriptedFailedOutput) return failedBufferState = ScriptedBuffer{};
    return script.buffers[serial - 1];
}

ScriptedCall& recordCall(ScriptedCallKind kind, uint32_t object, bool objectReleased) {
    // Calls 1 to 4096 fill the table. Call 4097 gets the scratch entry, so callers can write their
    // fields without checking for room.
    ScriptedCall& call = script.callCount < scriptedMaxCalls ? script.calls[script.callCount++] : scratchCall;
    if (&call == &scratchCall) ++script.callsLost;
    // resetScript only rewinds callCount, so a reused entry still holds its old fields until this
    // clears them.
    call = ScriptedCall{};
    call.kind = kind;
    call.object = object;
    call.onReleasedObject = objectReleased ? 1 : 0;
    return call;
}

extern "C" ScriptedSound* ScriptedSoundControl() {
    if (!script.failedDevice) {
        script.failedDevice = new ScriptedDeviceObject(scriptedFailedOutput);
        script.failedBuffer = new ScriptedBufferObject(scriptedFailedOutput);
    }
    return &script;
}

extern "C" HRESULT WINAPI DirectSoundCreate(LPCGUID deviceId, LPDIRECTSOUND* device, LPUNKNOWN outer) {
    ScriptedCall& call = recordCall(callDirectSoundCreate, 0, false);
    call.args[0] = reinterpret_cast<uintptr_t>(deviceId);
    call.args[1] = reinterpret_cast<uintptr_t>(device);
    call.args[2] = reinterpret_cast<uintptr_t>(outer);
    HRESULT result = scriptedResult(callDirectSoundCreate);
    // devicesCreated never goes down, so this limits devices ever made, not those alive: the 129th
    // creation fails even if the others were released.
    if (SUCCEEDED(result) && (!device || script.devicesCreated == scriptedMaxDevices)) result = DSERR_INVALIDPARAM;
    if (FAILED(result)) {
        // Fetched through the control routine because it makes the object on first use, even if no
        // test has asked for the record.
        if (device) *device = ScriptedSoundControl()->failedDevice;
    } else {
        const uint32_t serial = ++script.devicesCreated;
        deviceState(serial) = ScriptedDevice{.references = 1, .buffersAlive = 0};
        ++script.devicesAlive;
        *device = new ScriptedDeviceObject(serial);
        call.createdObject = serial;
    }
    call.result = result;
    return result;
}

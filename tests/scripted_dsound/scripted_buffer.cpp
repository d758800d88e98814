// The scripted IDirectSoundBuffer: its memory is real, so a test can read back
// what was copied into it, and a guard after it shows a copy that overran.
#include "scripted_objects.h"

namespace {

// Not zero, so a region that nobody copied into shows.
constexpr uint8_t unwrittenByte = 0xA5;

}  // namespace

// Returns null once scriptedMaxBuffers have been made, which CreateSoundBuffer turns into
// DSERR_OUTOFMEMORY. Released buffers still count towards that limit, because serials start at 1
// and are not reused.
ScriptedBufferObject* makeBuffer(uint32_t device, const DSBUFFERDESC1& description) {
    if (script.buffersCreated == scriptedMaxBuffers) return nullptr;
    const uint32_t serial = ++script.buffersCreated;
    const uint32_t bytes = description.dwBufferBytes;
    // The guard follows the buffer's last byte directly, so a copy even one byte too long changes
    // it.
    uint8_t* storage = new uint8_t[bytes + scriptedGuardBytes];
    for (uint32_t i = 0; i < bytes; ++i) storage[i] = unwrittenByte;
    for (uint32_t i = 0; i < scriptedGuardBytes; ++i) storage[bytes + i] = scriptedGuardByte;
    bufferState(serial) = ScriptedBuffer{.references = 1,
                                         .device = device,
                                         .flags = description.dwFlags,
                                         .bytes = bytes,
                                         .storage = storage,
                                         .position = 0,
                                         .playing = 0,
                                         .looping = 0};
    ++script.buffersAlive;
    ++deviceState(device).buffersAlive;
    return new ScriptedBufferObject(serial);  // never deleted: a call after the last Release is still recorded
}

// Ends the buffers that outlive their device. Those already released are skipped, or the alive
// counts would drop twice for them. The storage is left in place, and later calls on these buffers
// are recorded as made on a released object.
void destroyBuffersOf(uint32_t device) {
    for (uint32_t serial = 1; serial <= script.buffersCreated; ++serial) {
        ScriptedBuffer& state = bufferState(serial);
        if (state.device != device || state.references == 0) continue;
        state.references = 0;
        --script.buffersAlive;
        --deviceState(device).buffersAlive;
    }
}

// The reference count is read before the call takes effect, so the Release that drops the last
// reference is not marked as a call on a released object, but the next call is.
ScriptedCall& ScriptedBufferObject::record(ScriptedCallKind kind) {
    return recordCall(kind, serial_, bufferState(serial_).references == 0);
}

HRESULT ScriptedBufferObject::other(uint32_t methodSlot) {
    return unscriptedCall(record(callBufferOther), methodSlot);
}

HRESULT ScriptedBufferObject::QueryInterface(REFIID riid, void** object) {
    return noOtherInterface(record(callBufferQueryInterface), riid, object);
}

ULONG ScriptedBufferObject::AddRef() {
    return addReference(record(callBufferAddRef), bufferState(serial_).references);
}

ULONG ScriptedBufferObject::Release() {
    ScriptedBuffer& state = bufferState(serial_);
    // True only when the count goes from 1 to 0. A further Release returns 0 and leaves the alive
    // counts alone.
    if (dropReference(record(callBufferRelease), state.references)) {
        --script.buffersAlive;
        --deviceState(state.device).buffersAlive;
        state.playing = 0;
    }
    return state.references;
}

HRESULT ScriptedBufferObject::Lock(DWORD offset, DWORD bytes, LPVOID* region1, LPDWORD region1Bytes,
                                   LPVOID* region2, LPDWORD region2Bytes, DWORD flags) {
    ScriptedCall& call = record(callLock);
    call.args[0] = offset;
    call.args[1] = bytes;
    call.args[2] = reinterpret_cast<uintptr_t>(region1);
    call.args[3] = reinterpret_cast<uintptr_t>(region1Bytes);
    call.args[4] = reinterpret_cast<uintptr_t>(region2);
    call.args[5] = reinterpret_cast<uintptr_t>(region2Bytes);
    call.args[6] = flags;
    // The arguments are stored before this check, so a refused call still shows what was passed.
    if (call.onReleasedObject) return refuseCall(call);
    HRESULT result = scriptedResult(callLock);
    ScriptedBuffer& state = bufferState(serial_);
    // A failure set by the script wins over the parameter check. An offset equal to the size is
    // accepted; a larger one is refused, which keeps size - offset below from wrapping.
    if (SUCCEEDED(result) && (!region1 || !region1Bytes || offset > state.bytes)) result = DSERR_INVALIDPARAM;
    call.result = result;
    // On failure the caller's region variables stay as they were.
    if (FAILED(result)) return result;

    const uint32_t size = state.bytes;
    // With DSBLOCK_ENTIREBUFFER the byte count passed in is ignored, though the offset still
    // decides where the first region starts.
    uint32_t count = flags & DSBLOCK_ENTIREBUFFER ? size : bytes;
    if (count > size) count = size;
    uint8_t* first;
    uint32_t firstBytes;
    const uint32_t split = script.lockFirstRegionBytes;
    // Lets a test force a lock in two parts whatever the offset. With a size and count of 1000 and
    // a split of 300, the first region is the 300 bytes from 700 and the second is the 700 bytes
    // from 0.
    if (split != 0 && split < count) {
        // As if the lock had begun `split` bytes before the end and wrapped.
        first = state.storage + size - split;
        firstBytes = split;
    } else {
        first = state.storage + offset;
        // A lock that passes the end wraps: with a size of 1000, an offset of 900 and a count of
        // 300, the first region has 100 bytes and the second has 200 from the start of the
        // storage.
        firstBytes = count < size - offset ? count : size - offset;
    }
    uint8_t* second = count > firstBytes ? state.storage : nullptr;
    const uint32_t secondBytes = count - firstBytes;

    *region1 = first;
    *region1Bytes = firstBytes;
    // The second region is optional for the caller, but the recorded call keeps it either way.
    if (region2) *region2 = second;
    if (region2Bytes) *region2Bytes = secondBytes;
    call.region1 = reinterpret_cast<uintptr_t>(first);
    call.region1Bytes = firstBytes;
    call.region2 = reinterpret_cast<uintptr_t>(second);
    call.region2Bytes = secondBytes;
    return result;
}

HRESULT ScriptedBufferObject::Unlock(LPVOID region1, DWORD region1Bytes, LPVOID region2, DWORD region2Bytes) {
    ScriptedCall& call = record(callUnlock);
    call.args[0] = reinterpret_cast<uintptr_t>(region1);
    call.args[1] = region1Bytes;
    call.args[2] = reinterpret_cast<uintptr_t>(region2);
    call.args[3] = region2Bytes;
    if (call.onReleasedObject) return refuseCall(call);
    // The regions are recorded but not compared with those Lock gave out; that is left to the
    // test.
    call.result = scriptedResult(callUnlock);
    return call.result;
}

HRESULT ScriptedBufferObject::SetCurrentPosition(DWORD position) {
    ScriptedCall& call = record(callSetCurrentPosition);
    call.args[0] = position;
    if (call.onReleasedObject) return refuseCall(call);
    call.result = scriptedResult(callSetCurrentPosition);
    if (SUCCEEDED(call.result)) bufferState(serial_).position = position;
    return call.result;
}

HRESULT ScriptedBufferObject::Play(DWORD reserved, DWORD priority, DWORD flags) {
    ScriptedCall& call = record(callPlay);
    call.args[0] = reserved;
    call.args[1] = priority;
    call.args[2] = flags;
    if (call.onReleasedObject) return refuseCall(call);
    call.result = scriptedResult(callPlay);
    if (SUCCEEDED(call.result)) {
        // Playing state changes only when the scripted result is a success, so a failed Play
        // leaves the earlier state.
        bufferState(serial_).playing = 1;
        bufferState(serial_).looping = flags & DSBPLAY_LOOPING ? 1 : 0;
    }
    return call.result;
}

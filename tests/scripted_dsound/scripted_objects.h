// Inside the scripted dsound.dll: the control record, the recording, and the
// two kinds of object it hands out.
#pragma once

#include "scripted_dsound.h"

extern ScriptedSound script;
extern "C" ScriptedSound* ScriptedSoundControl();

// A fresh entry at the end of the recording (a scratch one once it is full).
ScriptedCall& recordCall(ScriptedCallKind kind, uint32_t object, bool objectReleased);
inline HRESULT scriptedResult(ScriptedCallKind kind) { return script.results[kind]; }

// Serials count from 1; the state of serial n is at index n - 1. Serial 0,
// the failed creations' output, has a state that is always released.
ScriptedDevice& deviceState(uint32_t serial);
ScriptedBuffer& bufferState(uint32_t serial);

// What both kinds of object do alike (common_calls.cpp), on the call just recorded.
// A released object (or the failed creations' output) does nothing: DSERR_INVALIDCALL.
HRESULT refuseCall(ScriptedCall& call);
// A method no test scripts: recorded with its slot in the method table, DSERR_UNSUPPORTED.
HRESULT unscriptedCall(ScriptedCall& call, uint32_t methodSlot);
// QueryInterface: no other interface is offered.
HRESULT noOtherInterface(ScriptedCall& call, REFIID riid, void** object);
// AddRef and Release on the object's count; dropReference is true when it
// let go of the last reference, so the caller ends the object.
ULONG addReference(ScriptedCall& call, uint32_t& references);
bool dropReference(ScriptedCall& call, uint32_t& references);

class ScriptedDeviceObject : public IDirectSound {
public:
    explicit ScriptedDeviceObject(uint32_t serial) : serial_(serial) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer,
                                                IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS) override { return other(4); }
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override {
        return other(5);
    }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT STDMETHODCALLTYPE Compact() override { return other(7); }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD) override { return other(8); }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return other(10); }

private:
    ScriptedCall& record(ScriptedCallKind kind);
    HRESULT other(uint32_t methodSlot);
    uint32_t serial_;
};

class ScriptedBufferObject : public IDirectSoundBuffer {
public:
    explicit ScriptedBufferObject(uint32_t serial) : serial_(serial) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS) override { return other(3); }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD, LPDWORD) override { return other(4); }
    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return other(5); }
    HRESULT STDMETHODCALLTYPE GetVolume(LPLONG) override { return other(6); }
    HRESULT STDMETHODCALLTYPE GetPan(LPLONG) override { return other(7); }
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD) override { return other(8); }
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD) override { return other(9); }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return other(10); }
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* region1, LPDWORD region1Bytes,
                                   LPVOID* region2, LPDWORD region2Bytes, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override;
    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override { return other(14); }
    HRESULT STDMETHODCALLTYPE SetVolume(LONG) override { return other(15); }
    HRESULT STDMETHODCALLTYPE SetPan(LONG) override { return other(16); }
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD) override { return other(17); }
    HRESULT STDMETHODCALLTYPE Stop() override { return other(18); }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID region1, DWORD region1Bytes, LPVOID region2, DWORD region2Bytes) override;
    HRESULT STDMETHODCALLTYPE Restore() override { return other(20); }

private:
    ScriptedCall& record(ScriptedCallKind kind);
    HRESULT other(uint32_t methodSlot);
    uint32_t serial_;
};

// A new buffer on `device` as the description asks, or null when the table is full.
ScriptedBufferObject* makeBuffer(uint32_t device, const DSBUFFERDESC1& description);
// Ends every buffer still held on `device`, as DirectSound does when the device goes.
void destroyBuffersOf(uint32_t device);

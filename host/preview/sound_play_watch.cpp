/*
 * Puts wrappers around DirectSound so that the sounds a module plays and stops can be read back as
 * a list. watchingDirectSoundCreate makes the real device and hands out a wrapper for it; that
 * device wraps the buffers it creates or duplicates, and those wrappers append to one shared list
 * of calls. Everything else is forwarded to the real objects, so the sound itself is unchanged.
 * soundCalls shows the list and forgetSoundCalls empties it, so a caller can clear it before a
 * step and read afterwards what that step caused.
 */
#include "sound_play_watch.h"

namespace {

using DirectSoundCreateFunction = HRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// Null until the first device is asked for, then kept for later ones.
DirectSoundCreateFunction realDirectSoundCreate = nullptr;
std::vector<SoundCall> calls;
// Numbers the buffers from 1 and is never set back, so a number in the call list means the same
// buffer for the whole run.
int buffersMade = 0;

class WatchedBuffer;
std::vector<WatchedBuffer*> liveBuffers;  // to tell a wrapper from a real buffer handed back to the device

// Keeps no reference count of its own: AddRef and Release act on the real buffer, and the wrapper
// deletes itself when that count reaches zero. The constructor adds no reference, because it takes
// over the one the real device returned.
class WatchedBuffer final : public IDirectSoundBuffer {
public:
    WatchedBuffer(IDirectSoundBuffer* real, double seconds) : real_(real), number_(++buffersMade), seconds_(seconds) {
        liveBuffers.push_back(this);
    }
    // Leaves the list so that DuplicateSoundBuffer matches only wrappers that still exist.
    ~WatchedBuffer() {
        for (size_t i = 0; i < liveBuffers.size(); ++i)
            if (liveBuffers[i] == this) liveBuffers.erase(liveBuffers.begin() + static_cast<long>(i));
    }
    IDirectSoundBuffer* real() const { return real_; }
    double seconds() const { return seconds_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        return real_->QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return real_->AddRef(); }
    // The stop is logged whether or not the buffer was playing, so a reader can meet a stop with
    // no play before it, or two stops in a row. The count is held in a local because no member may
    // be touched after the delete.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = real_->Release();
        if (left == 0) {
            // The last reference gone: the real buffer stops with it.
            calls.push_back(SoundCall{SoundCall::Kind::stop, number_, seconds_, false});
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override { return real_->GetCaps(caps); }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        return real_->GetCurrentPosition(play, write);
    }
    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
        return real_->GetFormat(format, size, written);
    }
    HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override { return real_->GetVolume(volume); }
    HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override { return real_->GetPan(pan); }
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override { return real_->GetFrequency(frequency); }
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override { return real_->GetStatus(status); }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND device, LPCDSBUFFERDESC description) override {
        return real_->Initialize(device, description);
    }
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                                   LPDWORD secondBytes, DWORD flags) override {
        return real_->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
    }
    // Logged only once the real buffer has accepted the call, so a refused play leaves no entry.
    // Playing again without a stop adds a second play. A sound that runs to its end by itself adds
    // nothing, which is why each entry carries the buffer's length.
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override {
        const HRESULT result = real_->Play(reserved, priority, flags);
        if (SUCCEEDED(result))
            calls.push_back(SoundCall{SoundCall::Kind::play, number_, seconds_, (flags & DSBPLAY_LOOPING) != 0});
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
        return real_->SetCurrentPosition(position);
    }
    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override { return real_->SetFormat(format); }
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override { return real_->SetVolume(volume); }
    HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override { return real_->SetPan(pan); }
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override { return real_->SetFrequency(frequency); }
    HRESULT STDMETHODCALLTYPE Stop() override {
        const HRESULT result = real_->Stop();
        if (SUCCEEDED(result)) calls.push_back(SoundCall{SoundCall::Kind::stop, number_, seconds_, false});
        return result;
    }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        return real_->Unlock(first, firstBytes, second, secondBytes);
    }
    HRESULT STDMETHODCALLTYPE Restore() override { return real_->Restore(); }

private:
    IDirectSoundBuffer* real_;
    int number_;
    double seconds_;
};

// Shares the real device's reference count in the same way as the buffer wrapper does.
class WatchedDevice final : public IDirectSound {
public:
    explicit WatchedDevice(IDirectSound* real) : real_(real) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        return real_->QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return real_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = real_->Release();
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer,
                                                IUnknown* outer) override {
        const HRESULT result = real_->CreateSoundBuffer(description, buffer, outer);
        // Without a real buffer there is nothing to wrap, and the caller gets the result and
        // pointer as the real device left them.
        if (FAILED(result) || !buffer || !*buffer) return result;
        // The primary buffer has no format of its own to time; it is never played for a sound.
        double seconds = 0.0;
        // Length is bytes over bytes per second: 11025 bytes at 22050 a second give 0.5, which
        // integer division would cut to 0. A missing format or a zero rate leaves 0.0, meaning the
        // length is unknown.
        if (description && description->lpwfxFormat && description->lpwfxFormat->nAvgBytesPerSec)
            seconds = static_cast<double>(description->dwBufferBytes) / description->lpwfxFormat->nAvgBytesPerSec;
        *buffer = new WatchedBuffer(*buffer, seconds);
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override { return real_->GetCaps(caps); }
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                   LPLPDIRECTSOUNDBUFFER duplicate) override {
        // The real device is handed the real buffer, and the duplicate is watched too.
        double seconds = 0.0;
        // Pointers are only compared, not cast, since the buffer passed in may not be a wrapper;
        // one that isn't found goes on as it is, with length 0.0. The duplicate takes the
        // original's length but gets its own number.
        for (WatchedBuffer* watched : liveBuffers)
            if (watched == original) {
                seconds = watched->seconds();
                original = watched->real();
            }
        const HRESULT result = real_->DuplicateSoundBuffer(original, duplicate);
        if (SUCCEEDED(result) && duplicate && *duplicate) *duplicate = new WatchedBuffer(*duplicate, seconds);
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
        return real_->SetCooperativeLevel(window, level);
    }
    HRESULT STDMETHODCALLTYPE Compact() override { return real_->Compact(); }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override { return real_->GetSpeakerConfig(config); }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override { return real_->SetSpeakerConfig(config); }
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID device) override { return real_->Initialize(device); }

private:
    IDirectSound* real_;
};

}  // namespace

HRESULT WINAPI watchingDirectSoundCreate(LPCGUID device, LPDIRECTSOUND* created, LPUNKNOWN outer) {
    // The module imports DirectSoundCreate, so its DLL is loaded by now.
    if (!realDirectSoundCreate)
        realDirectSoundCreate = reinterpret_cast<DirectSoundCreateFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("dsound.dll"), "DirectSoundCreate")));
    // The pointer is still null after a failed lookup, so the next call tries again.
    if (!realDirectSoundCreate) return DSERR_NODRIVER;
    const HRESULT result = realDirectSoundCreate(device, created, outer);
    if (SUCCEEDED(result) && created && *created) *created = new WatchedDevice(*created);
    return result;
}

// This is the live list, not a copy: later calls show up in it, and growth may invalidate
// references to its entries.
const std::vector<SoundCall>& soundCalls() { return calls; }

// Clears only the entries. Buffers live on with their numbers, so one started earlier can still
// log a stop whose play is gone.
void forgetSoundCalls() { calls.clear(); }

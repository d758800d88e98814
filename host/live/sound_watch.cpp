/*
 * Redirects a module's import of DirectSoundCreate so that the plays of its sound buffers can be
 * listed. watchSoundOf rewrites the import slot; a call through it then gets the real device
 * inside a WatchedDevice, whose new buffers come out inside WatchedBuffers, and a Play that
 * succeeds adds the owner's name to soundsPlayed until takeSoundsPlayed empties it. The slot has
 * to be changed before the module creates its device, since a device made earlier is not wrapped.
 * The list of live wrappers lets one passed back as an argument be swapped for the real object.
 */
#include "sound_watch.h"

#include <dsound.h>

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::string> soundsPlayed;
// The wrappers alive, so one handed back to DirectSound can be told from a real object.
std::vector<void*> wrappers;

void forget(void* wrapper) { wrappers.erase(std::remove(wrappers.begin(), wrappers.end(), wrapper), wrappers.end()); }
bool isWrapper(void* object) { return std::find(wrappers.begin(), wrappers.end(), object) != wrappers.end(); }

// Finds the module whose image contains the address and keeps what follows the last backslash of
// its path. The lookup leaves the module's reference count alone, so there is no handle to free
// here.
std::string moduleNameAt(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module))
        return "a module";
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    const char* name = std::strrchr(path, '\\');
    return name ? name + 1 : path;
}

// Takes over the one reference to the real buffer that its creation returned. The module's AddRef
// and Release count on the wrapper alone, and the real buffer is released once, when that count
// reaches 0.
class WatchedBuffer final : public IDirectSoundBuffer {
public:
    WatchedBuffer(IDirectSoundBuffer* real, std::string owner) : real_(real), owner_(std::move(owner)) {
        wrappers.push_back(this);
    }
    static IDirectSoundBuffer* unwrap(IDirectSoundBuffer* buffer);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // These two interfaces must lead back to the wrapper, or the module would hold the real
        // buffer and its plays would go unnoted.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDirectSoundBuffer)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return real_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied out because the member is gone after delete this.
        const ULONG left = --references_;
        if (left == 0) {
            real_->Release();
            // Leaves the list before the memory is freed; otherwise a real object later placed at
            // this address would be taken for a wrapper.
            forget(this);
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
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND device, LPCDSBUFFERDESC description) override;
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                                   LPDWORD secondBytes, DWORD flags) override {
        return real_->Lock(offset, bytes, first, firstBytes, second, secondBytes, flags);
    }
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved1, DWORD priority, DWORD flags) override {
        // The real call comes first, so a Play that fails is not listed. A looping sound counts
        // once for each Play call, however often it repeats.
        const HRESULT result = real_->Play(reserved1, priority, flags);
        if (SUCCEEDED(result)) soundsPlayed.push_back(owner_);
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
        return real_->SetCurrentPosition(position);
    }
    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override { return real_->SetFormat(format); }
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override { return real_->SetVolume(volume); }
    HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override { return real_->SetPan(pan); }
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override { return real_->SetFrequency(frequency); }
    HRESULT STDMETHODCALLTYPE Stop() override { return real_->Stop(); }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        return real_->Unlock(first, firstBytes, second, secondBytes);
    }
    HRESULT STDMETHODCALLTYPE Restore() override { return real_->Restore(); }

private:
    IDirectSoundBuffer* real_;
    std::string owner_;
    // Starts at 1 for the pointer handed to the module with the new wrapper.
    ULONG references_ = 1;
    friend class WatchedDevice;
};

// Counts references as WatchedBuffer does, and passes its owner's name on to the buffers it
// creates or duplicates.
class WatchedDevice final : public IDirectSound {
public:
    WatchedDevice(IDirectSound* real, std::string owner) : real_(real), owner_(std::move(owner)) {
        wrappers.push_back(this);
    }
    static IDirectSound* unwrap(IDirectSound* device);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDirectSound)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return real_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            real_->Release();
            forget(this);
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer,
                                                IUnknown* outer) override {
        const HRESULT result = real_->CreateSoundBuffer(description, buffer, outer);
        // The wrapper replaces the real pointer in the caller's own variable. On failure, or with
        // no pointer to replace, the result goes back untouched.
        if (SUCCEEDED(result) && buffer && *buffer) *buffer = new WatchedBuffer(*buffer, owner_);
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override { return real_->GetCaps(caps); }
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                   LPLPDIRECTSOUNDBUFFER duplicate) override {
        // DirectSound has to get its own buffer here, not the wrapper, while the duplicate it
        // returns is new and needs a wrapper of its own.
        const HRESULT result = real_->DuplicateSoundBuffer(WatchedBuffer::unwrap(original), duplicate);
        if (SUCCEEDED(result) && duplicate && *duplicate) *duplicate = new WatchedBuffer(*duplicate, owner_);
        return result;
    }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
        return real_->SetCooperativeLevel(window, level);
    }
    HRESULT STDMETHODCALLTYPE Compact() override { return real_->Compact(); }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD configuration) override {
        return real_->GetSpeakerConfig(configuration);
    }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD configuration) override {
        return real_->SetSpeakerConfig(configuration);
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID device) override { return real_->Initialize(device); }

private:
    IDirectSound* real_;
    std::string owner_;
    ULONG references_ = 1;
    friend class WatchedBuffer;
};

// A wrapper handed back to DirectSound is exchanged for what it wraps.
IDirectSoundBuffer* WatchedBuffer::unwrap(IDirectSoundBuffer* buffer) {
    // The list mixes devices and buffers, so the cast relies on the parameter's type to tell which
    // kind it is. A pointer not in the list, null included, passes through unchanged.
    return isWrapper(buffer) ? static_cast<WatchedBuffer*>(buffer)->real_ : buffer;
}

IDirectSound* WatchedDevice::unwrap(IDirectSound* device) {
    return isWrapper(device) ? static_cast<WatchedDevice*>(device)->real_ : device;
}

HRESULT STDMETHODCALLTYPE WatchedBuffer::Initialize(LPDIRECTSOUND device, LPCDSBUFFERDESC description) {
    return real_->Initialize(WatchedDevice::unwrap(device), description);
}

using DirectSoundCreateFunction = HRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// Stands in the module's import slot, so its signature and calling convention must match
// DirectSoundCreate exactly. The return address lies in the code that made the call, which is how
// the device learns its owner; it must be read in this function itself, as a helper would see its
// own caller.
HRESULT WINAPI watchedDirectSoundCreate(LPCGUID guid, LPDIRECTSOUND* device, LPUNKNOWN outer) {
    // Looked up once, on the first call, by asking dsound.dll itself, so the changed import slot
    // cannot lead back here.
    static const auto real = reinterpret_cast<DirectSoundCreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("dsound.dll"), "DirectSoundCreate")));
    if (!real) return DSERR_NODRIVER;
    const HRESULT result = real(guid, device, outer);
    if (SUCCEEDED(result) && device && *device)
        *device = new WatchedDevice(*device, moduleNameAt(__builtin_return_address(0)));
    return result;
}

}  // namespace

// An HMODULE is the address at which the module is loaded, and the offsets in its headers count
// from there. The walk covers the import descriptors up to the one whose Name and FirstThunk are
// both 0, and a module without an import table succeeds with nothing changed.
bool watchSoundOf(HMODULE module, std::string* error) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return true;
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name || descriptor->FirstThunk; ++descriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), "dsound.dll") != 0) continue;
        if (!descriptor->OriginalFirstThunk) continue;  // bound by address alone: nothing names the function
        // The two arrays run in step: names[i] tells what is imported, slots[i] holds the address
        // the module calls. Loading fills the slots with addresses, so the names have to come from
        // OriginalFirstThunk.
        const auto* names = reinterpret_cast<const uint32_t*>(base + descriptor->OriginalFirstThunk);
        auto** slots = reinterpret_cast<void**>(base + descriptor->FirstThunk);
        for (uint32_t i = 0; names[i]; ++i) {
            // A set top bit means an import by number: 0x80000001 gives 1, which is taken as
            // DirectSoundCreate. Otherwise the entry is the offset of a two-byte hint with the
            // name after it, hence the + 2.
            const bool byOrdinal = names[i] & 0x80000000;
            const bool isCreate = byOrdinal ? (names[i] & 0xFFFF) == 1
                                            : std::strcmp(reinterpret_cast<const char*>(base + names[i] + 2),
                                                          "DirectSoundCreate") == 0;
            if (!isCreate) continue;
            DWORD was = 0;
            // The slot may lie in read-only memory, so it is made writable for the one store and
            // then given its former protection back.
            if (!VirtualProtect(&slots[i], sizeof slots[i], PAGE_READWRITE, &was)) {
                *error = "its import table cannot be written";
                return false;
            }
            slots[i] = reinterpret_cast<void*>(watchedDirectSoundCreate);
            VirtualProtect(&slots[i], sizeof slots[i], was, &was);
        }
    }
    return true;
}

std::vector<std::string> takeSoundsPlayed() {
    std::vector<std::string> plays;
    // The swap leaves the shared list empty, so each play is handed out once.
    plays.swap(soundsPlayed);
    return plays;
}

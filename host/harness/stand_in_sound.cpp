/*
 * Hands out DirectSound devices and buffers that keep state but make no sound.
 * standInDirectSoundCreate takes a device from a fixed pool, and the device's CreateSoundBuffer
 * takes a buffer from a second pool and ties it to the device by index. Both kinds count their own
 * references and add to one shared set of counts. Calls made after the last Release, or made
 * wrongly, become short texts in a shared list. When a device's last reference goes, the buffers
 * still held on it are ended as well.
 */
#include "stand_in_sound.h"

#include <cstring>

namespace {

// Totals and current holdings side by side. Nothing here sets them back, so what happened in a
// span is the difference of two readings.
StandInSoundCounts counts;
std::vector<std::string> problems;

// Notes each wording once and at most 32 in all, so a mistake repeated on every pass does not
// flood the list. Texts that carry numbers, as those from Lock do, count as different when the
// numbers differ.
void problem(const std::string& what) {
    for (const std::string& seen : problems)
        if (seen == what) return;
    if (problems.size() < 32) problems.push_back(what);
}

bool sameGuid(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// A device's place in its pool is also its place in buffersAliveOn, so both arrays must have this
// size.
constexpr uint32_t devicePoolSize = 256;
constexpr uint32_t bufferPoolSize = 256;
// How many buffers made on each device of the pool are alive.
uint32_t buffersAliveOn[devicePoolSize];

class StandInBuffer : public IDirectSoundBuffer {
public:
    // Starts a new life for a slot, fresh or used before. The format pointer is followed and the
    // size allocated without a further look, so CreateSoundBuffer must have checked the
    // description first.
    void open(const DSBUFFERDESC& description, uint32_t device) {
        references_ = 1;
        device_ = device;
        ++buffersAliveOn[device];
        bytes_ = description.dwBufferBytes;
        flags_ = description.dwFlags;
        // Only the plain WAVEFORMATEX is kept; extra bytes that a longer format carries after it
        // are left out.
        std::memcpy(&format_, description.lpwfxFormat, sizeof format_);
        samples_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        locked_ = false;
        ++counts.buffersCreated;
        ++counts.buffersAlive;
    }
    // A count of 0 is what marks a slot as free for takeBuffer, and it is also how every slot
    // begins.
    bool inUse() const { return references_ > 0; }
    bool everUsed() const { return bytes_ != 0; }
    uint32_t device() const { return device_; }
    // DirectSound destroys a device's buffers with it, whatever references the module still holds.
    void destroyWithDevice() {
        // A buffer the module has released has already been through end; running it again would
        // count the same buffer down twice.
        if (references_ > 0) end();
        references_ = 0;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!alive("QueryInterface")) return DSERR_GENERIC;
        if (sameGuid(id, IID_IUnknown) || sameGuid(id, IID_IDirectSoundBuffer)) {
            *object = this;
            // The pointer handed out carries a reference of its own, as COM requires, so the
            // module owes one more Release for it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A released buffer stays at 0, so a late AddRef cannot bring back a slot that takeBuffer may
    // give to someone else.
    ULONG STDMETHODCALLTYPE AddRef() override { return alive("AddRef") ? ++references_ : 0; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (!alive("Release")) return 0;
        // With two references held, the first Release returns 1 and changes nothing else; the
        // second frees the samples through end and returns 0. The object itself stays in the pool.
        if (--references_ == 0) {
            if (locked_) problem("a sound buffer was released while still locked");
            end();
        }
        return references_;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override {
        if (!alive("GetCaps") || !caps) return DSERR_INVALIDPARAM;
        caps->dwFlags = flags_;
        caps->dwBufferBytes = bytes_;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    // No time passes here: the position stays where SetCurrentPosition put it, even during play,
    // and both cursors are the same.
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        if (!alive("GetCurrentPosition")) return DSERR_INVALIDCALL;
        if (play) *play = position_;
        if (write) *write = position_;
        return DS_OK;
    }
    // Copies as much as fits but reports the full size, so a caller may pass a null format first
    // to learn how much room it needs.
    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD room, LPDWORD written) override {
        if (!alive("GetFormat")) return DSERR_INVALIDCALL;
        const DWORD size = room < sizeof format_ ? room : sizeof format_;
        if (format) std::memcpy(format, &format_, size);
        if (written) *written = sizeof format_;
        return DS_OK;
    }
    // Volume and pan both answer 0, which in DirectSound means full volume and centred; SetVolume
    // and SetPan keep no value that could be given back.
    HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override { return get("GetVolume", volume, 0); }
    HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override { return get("GetPan", pan, 0); }
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override {
        if (!alive("GetFrequency") || !frequency) return DSERR_INVALIDPARAM;
        *frequency = format_.nSamplesPerSec;
        return DS_OK;
    }
    // Play sets the flag and Stop clears it. With no clock to end a sound, a play without looping
    // also reads as playing until Stop.
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
        if (!alive("GetStatus") || !status) return DSERR_INVALIDPARAM;
        *status = playing_ ? DSBSTATUS_PLAYING : 0;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* first, LPDWORD firstBytes, LPVOID* second,
                                   LPDWORD secondBytes, DWORD flags) override {
        if (!alive("Lock")) return DSERR_INVALIDCALL;
        // The flag overrides the size passed in, but the offset still decides where the first
        // region begins.
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = bytes_;
        // The offset must lie inside the buffer and the size between 1 and the whole buffer. Their
        // sum may pass the end, which the split into two regions takes care of.
        if (!first || !firstBytes || offset >= bytes_ || bytes == 0 || bytes > bytes_) {
            problem("Lock was asked for " + std::to_string(bytes) + " bytes at " + std::to_string(offset) +
                    " of a " + std::to_string(bytes_) + "-byte buffer");
            return DSERR_INVALIDPARAM;
        }
        ++counts.locks;
        locked_ = true;
        // A lock past the end wraps to the start, as a real buffer's does.
        const DWORD head = bytes_ - offset < bytes ? bytes_ - offset : bytes;
        *first = samples_ + offset;
        *firstBytes = head;
        // In a 1000-byte buffer, 300 bytes at 800 give a first region of 200 and a second of 100
        // from the start. 100 bytes at 800 fit as they are, so the second region is null with size
        // 0.
        if (second) *second = head < bytes ? samples_ : nullptr;
        if (secondBytes) *secondBytes = bytes - head;
        return DS_OK;
    }
    // Misuse is noted but the play still goes through and is counted, so findPlaySetting also sees
    // the plays of a module that breaks these rules.
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override {
        if (!alive("Play")) return DSERR_INVALIDCALL;
        if (reserved || priority) problem("Play was given a non-zero reserved or priority value");
        if (locked_) problem("Play on a buffer that is still locked");
        ++counts.plays;
        // A looping play is counted in plays too, so this number is a part of that one, not an
        // addition to it.
        if (flags & DSBPLAY_LOOPING) ++counts.loopingPlays;
        playing_ = true;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override {
        if (!alive("SetCurrentPosition")) return DSERR_INVALIDCALL;
        if (position >= bytes_) return DSERR_INVALIDPARAM;
        position_ = position;
        // Only a move to the very start counts as a rewind; a jump to another position does not.
        if (position == 0) ++counts.rewinds;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override {
        // Called only for the note it leaves about a released buffer; the answer is the same
        // either way.
        alive("SetFormat");
        return DSERR_INVALIDCALL;  // only a primary buffer takes a format
    }
    HRESULT STDMETHODCALLTYPE SetVolume(LONG) override { return alive("SetVolume") ? DS_OK : DSERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetPan(LONG) override { return alive("SetPan") ? DS_OK : DSERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD) override { return alive("SetFrequency") ? DS_OK : DSERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE Stop() override {
        if (!alive("Stop")) return DSERR_INVALIDCALL;
        playing_ = false;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID first, DWORD firstBytes, LPVOID second, DWORD secondBytes) override {
        if (!alive("Unlock")) return DSERR_INVALIDCALL;
        if (!locked_) problem("Unlock on a buffer that was not locked");
        const uint8_t* head = static_cast<const uint8_t*>(first);
        // A test of ranges against the samples: the first region must begin inside them, and a
        // second, if given, can only begin at their start, because that is where Lock wraps to.
        if (!head || head < samples_ || head >= samples_ + bytes_ || firstBytes + secondBytes > bytes_ ||
            (second && second != samples_))
            problem("Unlock was given regions that Lock did not hand out");
        ++counts.unlocks;
        locked_ = false;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE Restore() override { return alive("Restore") ? DS_OK : DSERR_INVALIDCALL; }

private:
    // Shared by Release and destroyWithDevice. It gives back the memory and the counts but leaves
    // references_ to the caller, and it must run once for each open.
    void end() {
        // MEM_RELEASE demands a size of 0 and gives back the whole block that open reserved.
        VirtualFree(samples_, 0, MEM_RELEASE);
        samples_ = nullptr;
        --counts.buffersAlive;
        --buffersAliveOn[device_];
    }
    // A call on a buffer whose last reference is gone: a real one would be freed memory.
    bool alive(const char* method) {
        if (references_ > 0) return true;
        problem(std::string(method) + " on a sound buffer already released");
        return false;
    }
    // One body for the getters with a fixed answer. The reference test comes first, so a call on a
    // released buffer is noted even if its pointer is null as well.
    HRESULT get(const char* method, LPLONG value, LONG answer) {
        if (!alive(method) || !value) return DSERR_INVALIDPARAM;
        *value = answer;
        return DS_OK;
    }

    LONG references_ = 0;
    uint32_t device_ = 0;  // its place in the device pool
    DWORD bytes_ = 0, flags_ = 0, position_ = 0;
    WAVEFORMATEX format_ = {};
    uint8_t* samples_ = nullptr;
    bool locked_ = false, playing_ = false;
};

// Buffers come from a fixed pool, not the heap, so the checker's own
// bookkeeping never shows up as growth in the module's memory; a buffer
// released is kept as it is for as long as the pool allows, so a late call
// on it is caught rather than landing in freed memory.
StandInBuffer bufferPool[bufferPoolSize];
// Only ever counts up; the remainder by the pool size gives the slot. As 256 divides the range of
// a uint32_t, its wrap to 0 does not disturb the order.
uint32_t nextBuffer;

// Looks onward from the slot handed out last: after slot 5 comes slot 6, even if 5 is free again.
// A released buffer thus rests as long as possible before it is reused. Null means all slots are
// held.
StandInBuffer* takeBuffer() {
    for (uint32_t tries = 0; tries < bufferPoolSize; ++tries) {
        StandInBuffer& buffer = bufferPool[nextBuffer++ % bufferPoolSize];
        if (!buffer.inUse()) return &buffer;
    }
    return nullptr;
}

class StandInDevice : public IDirectSound {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!alive("QueryInterface")) return DSERR_INVALIDCALL;
        if (sameGuid(id, IID_IUnknown) || sameGuid(id, IID_IDirectSound)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        if (!alive("AddRef")) return 0;
        ++counts.deviceReferences;
        return static_cast<ULONG>(++references_);
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // Tested before anything is counted down, so a Release too many leaves deviceReferences
        // and devicesAlive as they were.
        if (references_ <= 0) {
            problem("a DirectSound device was released more often than it was created or AddRef'd");
            return 0;
        }
        --counts.deviceReferences;
        if (--references_ == 0) {
            --counts.devicesAlive;
            // The place in the pool, from the distance between the pointers; CreateSoundBuffer
            // marks each buffer with the same number.
            const uint32_t index = static_cast<uint32_t>(this - devicePool());
            if (buffersAliveOn[index]) {
                problem("a DirectSound device was released while a sound buffer made on it was held "
                        "(DirectSound destroys the buffer with it)");
                // These buffers must end before the slot is used again, or the next device at this
                // index would start with the old one's buffers counted as its own.
                for (StandInBuffer& buffer : bufferPool)
                    if (buffer.inUse() && buffer.device() == index) buffer.destroyWithDevice();
            }
        }
        return static_cast<ULONG>(references_);
    }
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC description, LPLPDIRECTSOUNDBUFFER buffer,
                                                IUnknown* outer) override {
        // Without a place for the result there is nothing to do. Otherwise it is nulled before the
        // other tests, so a module that ignores a refusal holds null and not an old pointer.
        if (!buffer) return DSERR_INVALIDPARAM;
        *buffer = nullptr;
        if (!alive("CreateSoundBuffer")) return DSERR_INVALIDCALL;
        if (outer) return DSERR_NOAGGREGATION;
        // Both layouts of the structure pass, as the fields read here lie in the part they share.
        if (!description || (description->dwSize != sizeof(DSBUFFERDESC) && description->dwSize != sizeof(DSBUFFERDESC1))) {
            problem("CreateSoundBuffer was given a description of the wrong size");
            return DSERR_INVALIDPARAM;
        }
        // Turned away before the format test, because a primary buffer is described without a
        // format and would otherwise be noted as misuse.
        if (description->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDCALL;
        const WAVEFORMATEX* format = description->lpwfxFormat;
        // open relies on these tests: the format pointer is not null and the size lies within
        // DirectSound's limits, so it is never 0.
        if (!format || description->dwBufferBytes < DSBSIZE_MIN || description->dwBufferBytes > DSBSIZE_MAX ||
            format->nChannels == 0 || format->nBlockAlign == 0 || format->nSamplesPerSec < DSBFREQUENCY_MIN ||
            format->nSamplesPerSec > DSBFREQUENCY_MAX) {
            problem("CreateSoundBuffer was given a format or size that DirectSound refuses");
            return DSERR_INVALIDPARAM;
        }
        // Noted but not refused, so the module's later locks and plays can still be watched.
        if (!cooperativeLevelSet_) problem("CreateSoundBuffer before SetCooperativeLevel");
        StandInBuffer* created = takeBuffer();
        if (!created) return DSERR_OUTOFMEMORY;
        created->open(*description, static_cast<uint32_t>(this - devicePool()));
        *buffer = created;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
        if (!caps) return DSERR_INVALIDPARAM;
        // The size field is the caller's, so it is saved over the clearing; every capability then
        // reads 0.
        const DWORD size = caps->dwSize;
        std::memset(caps, 0, sizeof *caps);
        caps->dwSize = size;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER copy) override {
        if (copy) *copy = nullptr;
        return DSERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
        if (!alive("SetCooperativeLevel")) return DSERR_INVALIDCALL;
        if (!IsWindow(window)) problem("SetCooperativeLevel was given no window");
        // The levels follow one another without a gap from normal to write-primary, so a range
        // test covers them.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        cooperativeLevelSet_ = true;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE Compact() override { return DS_OK; }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
        if (!config) return DSERR_INVALIDPARAM;
        *config = speakerConfig_;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override {
        if (!alive("SetSpeakerConfig")) return DSERR_INVALIDCALL;
        speakerConfig_ = config;
        return DS_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

    bool inUse() const { return references_ > 0; }
    void created() {
        references_ = 1;
        // The level belonged to the device that had this slot before; the new one has to set its
        // own.
        cooperativeLevelSet_ = false;
        ++counts.devicesCreated;
        ++counts.devicesAlive;
        ++counts.deviceReferences;
    }

private:
    // Only declared here, because the array it returns cannot be defined until the class is
    // complete.
    static StandInDevice* devicePool();
    // A call on a device whose last reference is gone.
    bool alive(const char* method) {
        if (references_ > 0) return true;
        problem(std::string(method) + " on a DirectSound device already released");
        return false;
    }

    LONG references_ = 0;
    bool cooperativeLevelSet_ = false;
    DWORD speakerConfig_ = DSSPEAKER_STEREO;
};

// Each creation is a device of its own, from a fixed pool as the buffers are,
// so that the buffers made on each are known when it goes.
StandInDevice devices[devicePoolSize];
uint32_t nextDevice;

StandInDevice* StandInDevice::devicePool() { return devices; }

// Takes turns through the devices just as takeBuffer does through the buffers.
StandInDevice* takeDevice() {
    for (uint32_t tries = 0; tries < devicePoolSize; ++tries) {
        StandInDevice& device = devices[nextDevice++ % devicePoolSize];
        if (!device.inUse()) return &device;
    }
    return nullptr;
}

}  // namespace

// The requested device GUID is ignored. Each call yields a separate device holding one reference,
// which the module must release.
HRESULT WINAPI standInDirectSoundCreate(LPCGUID, LPDIRECTSOUND* created, LPUNKNOWN outer) {
    if (!created) return DSERR_INVALIDPARAM;
    *created = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    StandInDevice* device = takeDevice();
    if (!device) {
        problem("more than " + std::to_string(devicePoolSize) + " DirectSound devices held at once");
        return DSERR_OUTOFMEMORY;
    }
    device->created();
    *created = device;
    return DS_OK;
}

// A reference to the running counts, not a snapshot: to compare before and after, copy the number
// first.
const StandInSoundCounts& standInSoundCounts() { return counts; }
const std::vector<std::string>& standInSoundProblems() { return problems; }
// Clears the texts only. A problem noted before can then be noted again, and there is room for 32
// new ones.
void resetStandInSoundProblems() { problems.clear(); }

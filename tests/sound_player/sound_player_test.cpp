// The sound player, compiled into this program, against the scripted
// DirectSound: every call it makes, with its arguments and in order, for
// opens that succeed and for every way an open, a play or a close can fail.
//
// Its waves come from Brenlow.gau (the real warning, path in argv[1]) and
// from this program's own resources (test_waves.rc).
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "resource_call_watch.h"
#include "riff_chunks.h"
#include "scripted_dsound.h"
#include "sound_player.h"

namespace {

// A made-up handle: no window is created for it. The tests pass it to openSound and compare it, as
// a number, with the argument SetCooperativeLevel receives.
const HWND gaugeWindow = reinterpret_cast<HWND>(uintptr_t{0x00C0FFEE});
// One past the last real kind, so it equals no recorded call. Table rows use it for "no call is
// scripted to fail"; it must not be used as an index, since callNames ends just before it.
constexpr ScriptedCallKind noCall = scriptedCallKindCount;

// Indexed by ScriptedCallKind, so the order here must follow that enum. The assertion below checks
// only the number of names: two swapped entries would still compile and mislabel failures.
const char* const callNames[] = {
    "DirectSoundCreate", "device QueryInterface", "device AddRef", "device Release", "CreateSoundBuffer",
    "SetCooperativeLevel", "SetSpeakerConfig", "another device method", "buffer QueryInterface", "buffer AddRef",
    "buffer Release", "Lock", "Unlock", "SetCurrentPosition", "Play", "another buffer method"};
static_assert(sizeof callNames / sizeof callNames[0] == scriptedCallKindCount, "a name for every call");

// Both sides of a call comparison go through this, so a mismatch prints call names instead of enum
// numbers.
std::vector<std::string> names(const std::vector<ScriptedCallKind>& kinds) {
    std::vector<std::string> out;
    for (ScriptedCallKind kind : kinds) out.push_back(callNames[kind]);
    return out;
}

// The six calls of an open that succeeds with no earlier device to let go. Where an unheld device
// is left from before, the tests put callDeviceRelease in front of this list.
const std::vector<ScriptedCallKind> fullOpen = {callDirectSoundCreate, callSetCooperativeLevel, callCreateSoundBuffer,
                                                callLock,              callUnlock,              callSetSpeakerConfig};

// Reads four bytes as a little-endian number, whatever their alignment: E2 00 01 00 gives
// 0x000100E2. The top byte is widened to unsigned first, because shifting a promoted int by 24
// would reach the sign bit for bytes of 0x80 and up.
uint32_t word32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24; }

// A wave resource as the module holds it, its chunks found by the tests' own walk.
struct WaveImage {
    // Both pointers lead into the module's own mapped resource, so nothing here is freed and they
    // hold only while the module stays loaded.
    const uint8_t* format = nullptr;
    const uint8_t* data = nullptr;
    // The size of the data chunk's body, without its header.
    uint32_t dataBytes = 0;
};

// A missing resource gives null pointers and zero bytes, which callers test through `data`. It
// makes the same Win32 calls that ResourceCallWatch counts, so call it before a watch is created
// or the player's counts will be off.
WaveImage waveImage(HMODULE module, const char* name) {
    WaveImage wave;
    HRSRC found = FindResourceA(module, name, "WAV");
    if (!found) return wave;
    const auto* image = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    const size_t size = SizeofResource(module, found);
    wave.format = findRiffChunk(image, size, "fmt ").body;
    const RiffChunk data = findRiffChunk(image, size, "data");
    wave.data = data.body;
    wave.dataBytes = data.bytes;
    return wave;
}

// The path of this executable in the ANSI code page, the form the player is given. The buffer
// starts zeroed, so a failed call yields an empty string.
std::string programPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Runs each test against one shared scripted DirectSound. SetUp clears its script and call log and
// notes how many objects are alive; a test then drives the player and compares the log, the
// scripted buffers and the player's own globals with what it expects. TearDown shuts the player
// down and checks that the counts are back where they began. The player's state is global, so a
// test that left a slot or device behind would change the calls the next one sees.
class SoundPlayer : public testing::Test {
protected:
    // Runs once for the whole suite. A failed load leaves null here, and SetUp reports it for each
    // test.
    static void SetUpTestSuite() { brenlow = loadLibraryByUtf8Path(gaugeModulePath()); }

    void SetUp() override {
        // Everything below reads through this pointer, hence the fatal assertion right after it.
        sound = scriptedSound();
        ASSERT_NE(sound, nullptr) << "dsound.dll is not the scripted one: the test needs it beside the program "
                                     "and WINEDLLOVERRIDES=dsound=n";
        ASSERT_NE(brenlow, nullptr) << "could not load " << gaugeModulePath();
        // Clears the log and the scripted results but not the counts of living objects, which is
        // why the starting values are noted next and later counts are taken relative to them.
        resetScript(sound);
        devicesBefore = sound->devicesAlive;
        buffersBefore = sound->buffersAlive;
        faultsBefore = sound->devicesReleasedWithLiveBuffers;
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the pointer may still
        // be null here.
        if (!sound) return;
        // Must come before the counts are compared: a test may end with sounds open, and only what
        // survives a shutdown is a leak.
        shutDownSoundPlayer();
        EXPECT_EQ(sound->buffersAlive, buffersBefore) << "buffers still alive once the player has shut down";
        EXPECT_EQ(sound->devicesAlive, devicesBefore) << "devices still alive once the player has shut down";
        EXPECT_EQ(sound->devicesReleasedWithLiveBuffers, faultsBefore)
            << "a device was released while buffers made on it were held";
        EXPECT_EQ(sound->callsLost, 0u);
        // Covers only the calls logged since the last resetScript. A test that resets midway has
        // to scan the earlier calls itself, as the sequence test does after each step.
        for (uint32_t i = 0; i < sound->callCount; ++i)
            EXPECT_FALSE(sound->calls[i].onReleasedObject)
                << callNames[sound->calls[i].kind] << " (call " << i << ") on an object already released";
    }

    // Opens one of this program's own waves. The result is a handle from 1, or 0 when the open
    // failed.
    int32_t open(const char* resource) { return openSound(gaugeWindow, testWaves.c_str(), resource); }
    // The player gets the path in the ANSI code page because it hands it on to GetModuleHandleA,
    // while the fixture loads the same module by its UTF-8 path.
    int32_t openWarning() { return openSound(gaugeWindow, gaugeModulePathInCodePage().c_str(), "GEAR_WARNING"); }

    // The index the next logged call will get. Take it before an action and pass it to callsFrom
    // or callNamesFrom to see only what that action did; resetScript starts the log again and so
    // makes older marks meaningless.
    uint32_t mark() const { return sound->callCount; }
    // Returns copies, so the result stays as it was when the player makes more calls.
    std::vector<ScriptedCall> callsFrom(uint32_t from) const {
        return std::vector<ScriptedCall>(sound->calls + from, sound->calls + sound->callCount);
    }
    std::vector<std::string> callNamesFrom(uint32_t from) const {
        std::vector<ScriptedCallKind> kinds;
        for (const ScriptedCall& call : callsFrom(from)) kinds.push_back(ScriptedCallKind(call.kind));
        return names(kinds);
    }
    // Searches backwards from the newest call. The decrement sits in the condition so that the
    // unsigned index can reach 0 without wrapping: with three calls it visits 2, 1, 0, and with
    // none it stops at once. The pointer leads into the live log, so it is of use only until the
    // next resetScript; null means no such call.
    const ScriptedCall* lastCall(ScriptedCallKind kind) const {
        for (uint32_t i = sound->callCount; i-- > 0;)
            if (sound->calls[i].kind == kind) return &sound->calls[i];
        return nullptr;
    }
    // The scripted state of the buffer made last, found through the call that made it.
    ScriptedBuffer& lastBuffer() const { return sound->buffers[lastCall(callCreateSoundBuffer)->createdObject - 1]; }

    // The difference is made signed so that a count below the starting value reads as -1 and not
    // as 4294967295.
    int32_t liveDevices() const { return int32_t(sound->devicesAlive - devicesBefore); }
    int32_t liveBuffers() const { return int32_t(sound->buffersAlive - buffersBefore); }

    // Between the rows of a table: the player empty, the script plain.
    void startOver() {
        // The shutdown comes before the reset so that its releases stay out of the next row's log.
        // The object counts are noted again afterwards, which keeps one row's leak from failing
        // the rows after it; faultsBefore is left alone, so TearDown still judges the whole test.
        shutDownSoundPlayer();
        resetScript(sound);
        devicesBefore = sound->devicesAlive;
        buffersBefore = sound->buffersAlive;
    }

    // Shared by the suite's tests, and never unloaded here, so pointers into its resources stay
    // good.
    static HMODULE brenlow;
    const std::string testWaves = programPath();
    ScriptedSound* sound = nullptr;
    // The scripted counters when the test, or the current table row, began.
    uint32_t devicesBefore = 0, buffersBefore = 0, faultsBefore = 0;
};

HMODULE SoundPlayer::brenlow;

TEST_F(SoundPlayer, OpensTheWarningIntoSlotOneWithTheTwentyByteDescription) {
    const WaveImage wave = waveImage(brenlow, "GEAR_WARNING");
    ASSERT_NE(wave.data, nullptr) << "Brenlow.gau has no readable GEAR_WARNING wave";
    // Created after waveImage has made its own resource calls, so the counts below belong to the
    // player alone.
    ResourceCallWatch watch;

    // Fatal, like the check of the call count further down: the rest of the test indexes the log
    // directly.
    ASSERT_EQ(openWarning(), 1);

    EXPECT_EQ(callNamesFrom(0), names(fullOpen));
    EXPECT_EQ(watch.lastModulePath(), gaugeModulePathInCodePage()) << "the module is found by its path";
    EXPECT_EQ(watch.calls().findResource, 1);
    EXPECT_EQ(watch.calls().loadResource, 1);
    EXPECT_EQ(watch.calls().lockResource, 1);
    ASSERT_EQ(sound->callCount, fullOpen.size());
    const ScriptedCall* calls = sound->calls;

    EXPECT_EQ(calls[0].args[0], 0u) << "the default device";
    // Compares addresses, not contents: the player must pass the global itself as the place for
    // the new device.
    EXPECT_EQ(calls[0].args[1], reinterpret_cast<uintptr_t>(&soundDevice)) << "created straight into soundDevice";
    EXPECT_EQ(calls[0].args[2], 0u) << "no outer object";
    EXPECT_EQ(calls[1].args[0], reinterpret_cast<uintptr_t>(gaugeWindow));
    EXPECT_EQ(calls[1].args[1], uintptr_t{DSSCL_NORMAL});

    const ScriptedCall& create = calls[2];
    EXPECT_EQ(create.args[1], reinterpret_cast<uintptr_t>(&SoundSlotTable[0])) << "the buffer lands in slot 1";
    EXPECT_EQ(create.args[2], 0u) << "no outer object";
    // Five 4-byte fields at offsets 0, 4, 8, 12 and 16. The last is a pointer, so word32 can
    // compare it whole only because pointers are 4 bytes in this form.
    ASSERT_EQ(create.descriptionBytes, 20u) << "the DirectX 3 form of the description";
    EXPECT_EQ(word32(create.description + 0), 20u) << "size";
    // The value is 0x2 static + 0x20 frequency + 0x40 pan + 0x80 volume + 0x10000 position2.
    EXPECT_EQ(word32(create.description + 4), 0x000100E2u) << "flags: static, frequency, pan, volume, position2";
    EXPECT_EQ(word32(create.description + 8), wave.dataBytes) << "buffer bytes: the data chunk's size";
    EXPECT_EQ(word32(create.description + 12), 0u) << "reserved";
    EXPECT_EQ(word32(create.description + 16), reinterpret_cast<uintptr_t>(wave.format))
        << "the format record is used in place in the resource";
    EXPECT_EQ(std::memcmp(create.format, wave.format, scriptedFormatBytes), 0);

    // Arguments 2 to 5 are the addresses Lock writes its regions and sizes to. They are the
    // caller's own variables, so there is no fixed value to compare them with.
    EXPECT_EQ(calls[3].args[0], 0u) << "Lock from the start";
    EXPECT_EQ(calls[3].args[1], wave.dataBytes) << "Lock the whole sound";
    EXPECT_EQ(calls[3].args[6], 0u) << "Lock flags";
    EXPECT_EQ(calls[5].args[0], uintptr_t{DSSPEAKER_STEREO});
    // Starts at the second call because DirectSoundCreate is not made on an object. The three
    // device methods must name the device that call made; Lock and Unlock must name the new
    // buffer.
    for (const ScriptedCall* call = calls + 1; call != calls + fullOpen.size(); ++call)
        EXPECT_EQ(call->object, call->kind == callSetCooperativeLevel || call->kind == callCreateSoundBuffer ||
                                        call->kind == callSetSpeakerConfig
                                    ? calls[0].createdObject
                                    : create.createdObject)
            << callNames[call->kind] << " on the object just made";

    EXPECT_NE(SoundSlotTable[0], nullptr);
    // A handle is its slot's index plus one, so handle 1 lives in entry 0 and the remaining
    // entries must still be empty.
    for (int slot = 1; slot < soundSlotCount; ++slot) EXPECT_EQ(SoundSlotTable[slot], nullptr) << "slot " << slot + 1;
    EXPECT_EQ(liveDevices(), 1);
    EXPECT_EQ(liveBuffers(), 1);
    EXPECT_EQ(lastBuffer().flags, 0x000100E2u);
}

// Faults in the Win32 resource calls, which the DirectSound script cannot cause; ResourceCallWatch
// brings them about.
enum class ResourceFault { none, loadFails, lockFails };

struct OpenCase {
    const char* what;
    const char* resource;  // one of this program's waves
    // noCall when no DirectSound call is scripted, and then `result` is not used.
    ScriptedCallKind failing;
    HRESULT result;  // what `failing` returns
    ResourceFault resourceFault;
    // What openSound must return: 1 for a success in the emptied player, 0 for a failure.
    int32_t handle;
    // Every DirectSound call the open makes, in order, including the release that cleans up after
    // a late failure.
    std::vector<ScriptedCallKind> calls;
};

// What each failure of an open leads to; a failed open leaves every slot empty.
TEST_F(SoundPlayer, EachFailureOfAnOpenEndsAsItShould) {
    // The device is made and set up before the resource is looked for, so each resource or wave
    // format failure ends after these two calls, with the device still alive.
    const std::vector<ScriptedCallKind> untilResource = {callDirectSoundCreate, callSetCooperativeLevel};
    const std::vector<ScriptedCallKind> untilCreate = {callDirectSoundCreate, callSetCooperativeLevel,
                                                       callCreateSoundBuffer};
    // Failures of SetCooperativeLevel, Unlock and SetSpeakerConfig are ignored: the open runs to
    // its end and returns 1. CreateSoundBuffer counts as failed only for a negative result, so
    // S_FALSE passes. Once a buffer exists, a failed fill must release it; with EMPTY_DATA the
    // fill gives up before Lock, so the release follows the creation directly.
    const OpenCase cases[] = {
        {"every call succeeds", "SMALL_WAVE", noCall, DS_OK, ResourceFault::none, 1, fullOpen},
        {"DirectSoundCreate fails", "SMALL_WAVE", callDirectSoundCreate, DSERR_NODRIVER, ResourceFault::none, 0,
         {callDirectSoundCreate}},
        {"SetCooperativeLevel fails", "SMALL_WAVE", callSetCooperativeLevel, DSERR_INVALIDPARAM, ResourceFault::none, 1,
         fullOpen},
        {"the resource is missing", "NO_SUCH_WAVE", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"LoadResource fails", "SMALL_WAVE", noCall, DS_OK, ResourceFault::loadFails, 0, untilResource},
        {"LockResource fails", "SMALL_WAVE", noCall, DS_OK, ResourceFault::lockFails, 0, untilResource},
        {"the image is not RIFF", "NOT_RIFF", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"the form is not WAVE", "NOT_WAVE", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"the format chunk is 12 bytes", "SHORT_FORMAT", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"there is no data chunk", "NO_DATA", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"there is no format chunk", "NO_FORMAT", noCall, DS_OK, ResourceFault::none, 0, untilResource},
        {"CreateSoundBuffer fails", "SMALL_WAVE", callCreateSoundBuffer, DSERR_OUTOFMEMORY, ResourceFault::none, 0,
         untilCreate},
        {"CreateSoundBuffer succeeds with S_FALSE", "SMALL_WAVE", callCreateSoundBuffer, S_FALSE,
         ResourceFault::none, 1, fullOpen},
        {"Lock fails", "SMALL_WAVE", callLock, DSERR_BUFFERLOST, ResourceFault::none, 0,
         {callDirectSoundCreate, callSetCooperativeLevel, callCreateSoundBuffer, callLock, callBufferRelease}},
        {"the data chunk holds no bytes", "EMPTY_DATA", noCall, DS_OK, ResourceFault::none, 0,
         {callDirectSoundCreate, callSetCooperativeLevel, callCreateSoundBuffer, callBufferRelease}},
        {"Unlock fails", "SMALL_WAVE", callUnlock, DSERR_INVALIDPARAM, ResourceFault::none, 1, fullOpen},
        {"SetSpeakerConfig fails", "SMALL_WAVE", callSetSpeakerConfig, DSERR_UNSUPPORTED, ResourceFault::none, 1,
         fullOpen},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();
        // The check keeps noCall, which is past the last kind, from being used as an index.
        if (c.failing != noCall) sound->results[c.failing] = c.result;
        int32_t handle;
        {
            // The watch lives only for this open. Its destructor puts the real resource calls
            // back, so the second open further down can succeed.
            ResourceCallWatch watch;
            if (c.resourceFault == ResourceFault::loadFails) watch.failLoadResource();
            if (c.resourceFault == ResourceFault::lockFails) watch.failLockResource();
            handle = open(c.resource);
        }
        EXPECT_EQ(handle, c.handle);
        EXPECT_EQ(callNamesFrom(0), names(c.calls));
        EXPECT_EQ(SoundSlotTable[0] != nullptr, c.handle == 1) << "slot 1 is held exactly when the open succeeded";
        EXPECT_EQ(liveBuffers(), c.handle == 1 ? 1 : 0);
        // Only a failed creation leaves no device. After any later failure the device stays in
        // soundDevice until the next open or the shutdown.
        const bool deviceMade = c.failing != callDirectSoundCreate;
        EXPECT_EQ(liveDevices(), deviceMade ? 1 : 0);
        if (!deviceMade) {
            EXPECT_EQ(soundDevice, nullptr) << "a failed creation leaves no device behind";
        }
        // A row that succeeded ends here; the rest looks at what a failed open leaves behind.
        if (c.handle != 0) continue;

        // Handle 1 names an empty slot: nothing to play or close, and no call made.
        const uint32_t afterOpen = mark();
        EXPECT_EQ(playSound(1, 0), 0);
        closeSound(1);
        EXPECT_EQ(callNamesFrom(afterOpen), names({}));

        // The next open takes the same slot, and lets the failed open's device go first.
        resetScript(sound);
        EXPECT_EQ(open("SMALL_WAVE"), 1);
        std::vector<ScriptedCallKind> again = fullOpen;
        // The old device is released before the new one is created, so the release goes in front.
        if (deviceMade) again.insert(again.begin(), callDeviceRelease);
        EXPECT_EQ(callNamesFrom(0), names(again));
        EXPECT_EQ(liveDevices(), 1);
    }
}

// fillBuffer copies the data chunk through the regions Lock hands back, the
// second continuing where the first ends, and unlocks exactly those.
TEST_F(SoundPlayer, CopiesTheSamplesIntoOneOrTwoLockedRegions) {
    // A split of 7 must give a first region of 7 bytes and a second of dataBytes - 7; a split of 0
    // gives one region with the whole sound and an empty second one.
    const struct {
        bool warning;  // Brenlow's own wave, else this program's small one
        uint32_t firstRegionBytes;  // 0: one region
    } cases[] = {{false, 0}, {false, 7}, {false, 23}, {true, 0}, {true, 12345}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.warning ? "GEAR_WARNING" : "SMALL_WAVE") + ", first region " +
                     std::to_string(c.firstRegionBytes));
        startOver();
        const WaveImage wave = c.warning ? waveImage(brenlow, "GEAR_WARNING") : waveImage(GetModuleHandleA(nullptr),
                                                                                         "SMALL_WAVE");
        ASSERT_NE(wave.data, nullptr);
        // Set after startOver, which resets the script, and before the open, whose Lock uses it.
        sound->lockFirstRegionBytes = c.firstRegionBytes;
        ASSERT_EQ(c.warning ? openWarning() : open("SMALL_WAVE"), 1);

        const ScriptedCall* lock = lastCall(callLock);
        const ScriptedCall* unlock = lastCall(callUnlock);
        ASSERT_TRUE(lock && unlock);
        // The table's 0 stands for an undivided buffer, so the first region is then expected to
        // hold every byte.
        const uint32_t first = c.firstRegionBytes ? c.firstRegionBytes : wave.dataBytes;
        // The sizes are checked fatally first, because the comparisons below read that many bytes.
        ASSERT_EQ(lock->region1Bytes, first);
        ASSERT_EQ(lock->region2Bytes, wave.dataBytes - first);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(lock->region1), wave.data, first), 0)
            << "the first region holds the first bytes of the data chunk";
        // With a single region there is nothing to compare, and the second pointer is not touched.
        if (lock->region2Bytes) {
            EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(lock->region2), wave.data + first, lock->region2Bytes),
                      0)
                << "the second region holds the rest";
        }
        // The scripted buffer keeps guard bytes right after its `bytes` bytes of sound. A copy
        // that wrote even one byte too many would change the first of them.
        const ScriptedBuffer& buffer = lastBuffer();
        for (uint32_t i = 0; i < scriptedGuardBytes; ++i)
            ASSERT_EQ(buffer.storage[buffer.bytes + i], scriptedGuardByte) << "a copy ran past the buffer's end";
        // Unlock must get back exactly the addresses and sizes Lock gave out, including an empty
        // second region.
        EXPECT_EQ(unlock->args[0], lock->region1);
        EXPECT_EQ(unlock->args[1], lock->region1Bytes);
        EXPECT_EQ(unlock->args[2], lock->region2);
        EXPECT_EQ(unlock->args[3], lock->region2Bytes);
    }
}

TEST_F(SoundPlayer, FillBufferRefusesToCopyNothing) {
    // Supplies a real buffer, so that in each row just one argument is bad and the refusal can
    // only be due to that one.
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    const struct {
        const char* what;
        IDirectSoundBuffer* buffer;
        const void* samples;
        uint32_t count;
    } cases[] = {
        {"no buffer", nullptr, bytes, 4},
        {"no samples", SoundSlotTable[0], nullptr, 4},
        {"no bytes", SoundSlotTable[0], bytes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = mark();
        // The 0 is what makes openSound give up and release the buffer when a wave's data chunk is
        // empty.
        EXPECT_EQ(fillBuffer(c.buffer, c.samples, c.count), 0);
        EXPECT_EQ(callNamesFrom(before), names({})) << "not even a Lock";
    }
}

// A play is a rewind and a start: two buffer calls, nothing else, no resource access.
TEST_F(SoundPlayer, EveryPlayRewindsAndStarts) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    // A reference to the scripted state itself, so the loop can set the position and see what the
    // play does to it.
    ScriptedBuffer& buffer = lastBuffer();
    const uint32_t bufferSerial = lastCall(callCreateSoundBuffer)->createdObject;
    // Any nonzero flag means looping. 2 and -1 rule out a comparison with 1, and 0x10000 rules out
    // a test of the low 16 bits alone. The last row plays once more without looping, to show that
    // nothing is kept from the looping plays before it.
    const struct {
        int32_t loop;
        uint32_t playFlags;
    } cases[] = {{0, 0}, {1, DSBPLAY_LOOPING}, {2, DSBPLAY_LOOPING}, {-1, DSBPLAY_LOOPING},
                 {0x10000, DSBPLAY_LOOPING}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("loop flag " + std::to_string(c.loop));
        // A position other than 0, without which a missing rewind would go unnoticed.
        buffer.position = 12000;  // somewhere in the sound, still sounding from the play before
        ResourceCallWatch watch;
        const uint32_t before = mark();

        EXPECT_EQ(playSound(1, c.loop), 1);

        EXPECT_EQ(callNamesFrom(before), names({callSetCurrentPosition, callPlay}));
        EXPECT_EQ(watch.calls().total(), 0) << "a play touches no resource";
        const std::vector<ScriptedCall> calls = callsFrom(before);
        // The wrong number of calls has already been reported above; this only keeps the indexing
        // below within the vector.
        if (calls.size() != 2) continue;
        EXPECT_EQ(calls[0].args[0], 0u) << "rewound to the start";
        EXPECT_EQ(calls[1].args[0], 0u) << "reserved";
        EXPECT_EQ(calls[1].args[1], 0u) << "priority";
        EXPECT_EQ(calls[1].args[2], c.playFlags) << "play flags";
        EXPECT_EQ(calls[0].object, bufferSerial);
        EXPECT_EQ(calls[1].object, bufferSerial);
        EXPECT_EQ(buffer.position, 0u);
        EXPECT_EQ(buffer.looping, c.playFlags ? 1u : 0u);
    }
}

TEST_F(SoundPlayer, APlayCountsOnlyWhenPlayReturnsDsOk) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    // Play counts only for exactly DS_OK: S_FALSE, though a success code in COM, gives 0. This is
    // stricter than the open, which accepts S_FALSE from CreateSoundBuffer. The result of
    // SetCurrentPosition does not matter.
    const struct {
        const char* what;
        ScriptedCallKind failing;
        HRESULT result;
        int32_t played;
    } cases[] = {
        {"Play succeeds", callPlay, DS_OK, 1},
        {"the buffer is lost", callPlay, DSERR_BUFFERLOST, 0},
        {"Play returns S_FALSE", callPlay, S_FALSE, 0},
        {"Play fails", callPlay, E_FAIL, 0},
        {"SetCurrentPosition fails", callSetCurrentPosition, DSERR_INVALIDCALL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the failure scripted by the row before. The sound opened above stays in slot 1,
        // as a reset touches only the script and the log.
        resetScript(sound);
        sound->results[c.failing] = c.result;
        EXPECT_EQ(playSound(1, 0), c.played);
        EXPECT_EQ(callNamesFrom(0), names({callSetCurrentPosition, callPlay}))
            << "Play is called whatever the rewind did, and never restored or retried";
    }
}

TEST_F(SoundPlayer, HandlesThatNameNoBufferDoNothing) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    // 0 and -1 lie below the range, 2 and 32 are in range but empty, and 33 is the first past the
    // end. INT_MIN and INT_MAX are the extremes, where arithmetic on the handle before the range
    // check could overflow.
    for (int32_t handle : {0, -1, 2, 32, 33, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        const uint32_t before = mark();
        EXPECT_EQ(playSound(handle, 0), 0);
        EXPECT_EQ(playSound(handle, 1), 0);
        closeSound(handle);
        EXPECT_EQ(callNamesFrom(before), names({}));
        EXPECT_NE(SoundSlotTable[0], nullptr) << "slot 1 untouched";
    }

    uint32_t before = mark();
    closeSound(1);
    EXPECT_EQ(callNamesFrom(before), names({callBufferRelease})) << "closing releases the buffer, not the device";
    EXPECT_EQ(SoundSlotTable[0], nullptr);
    // Release returns the references left, so 0 shows that the player held just one.
    EXPECT_EQ(lastCall(callBufferRelease)->result, 0) << "the last reference";

    before = mark();
    EXPECT_EQ(playSound(1, 0), 0) << "a closed handle names an empty slot";
    closeSound(1);
    EXPECT_EQ(callNamesFrom(before), names({}));
}

TEST_F(SoundPlayer, ThirtyTwoOpensFillEverySlotAndAThirtyThirdMakesNothing) {
    // Each open finds the previous device held by the previous slot's buffer, so it releases
    // nothing and logs exactly six calls. The index worked out below depends on that.
    for (int32_t handle = 1; handle <= soundSlotCount; ++handle) ASSERT_EQ(open("SMALL_WAVE"), handle);
    // 0 means that no slot is free; it is also the value a failed open returns.
    EXPECT_EQ(findFreeSlot(), 0);
    EXPECT_EQ(liveBuffers(), 32);
    EXPECT_EQ(liveDevices(), 32) << "a held buffer keeps its device: no open let an earlier device go";

    uint32_t before = mark();
    EXPECT_EQ(open("SMALL_WAVE"), 0);
    // An empty log shows that the slot is looked for before any device is made or released.
    EXPECT_EQ(callNamesFrom(before), names({})) << "a 33rd open makes no device and releases none";

    // Closing a slot whose device a later open replaced lets that device go with its buffer.
    const uint32_t deviceOfSlot5 = sound->calls[5 * fullOpen.size() - 6].createdObject;
    before = mark();
    closeSound(5);
    // The buffer goes first, since it was made on that device.
    EXPECT_EQ(callNamesFrom(before), names({callBufferRelease, callDeviceRelease}));
    EXPECT_EQ(sound->calls[before + 1].object, deviceOfSlot5);
    EXPECT_EQ(sound->calls[before + 1].result, 0) << "its last reference";
    closeSound(2);
    // Two of the 32 opens are closed, and neither slot held the latest device, so both devices
    // went too.
    EXPECT_EQ(liveDevices(), 30);

    // The lowest empty slot comes first; the latest device stays, slot 32 holds a buffer of it.
    EXPECT_EQ(findFreeSlot(), 2);
    before = mark();
    EXPECT_EQ(open("SMALL_WAVE"), 2);
    // No release in front: the latest device is still held by slot 32.
    EXPECT_EQ(callNamesFrom(before), names(fullOpen));
    // Slot 2 is taken again, so 5 is now the lowest empty one, and its device becomes the latest,
    // which the shutdown below must release last.
    EXPECT_EQ(open("SMALL_WAVE"), 5);
    EXPECT_EQ(liveDevices(), 32);

    // Shutting down releases all 32 buffers, each replaced device with its
    // buffer, and the latest device last.
    before = mark();
    shutDownSoundPlayer();
    EXPECT_EQ(liveBuffers(), 0);
    EXPECT_EQ(liveDevices(), 0);
    EXPECT_EQ(callsFrom(before).back().kind, uint32_t{callDeviceRelease}) << "the device goes after its buffers";
    EXPECT_EQ(callsFrom(before).back().object, lastCall(callDirectSoundCreate)->createdObject);
}

// Three of the opens are meant to fail, each at a different point: at the creation of the device,
// at the resource lookup, and at Lock once the buffer exists.
enum class PlayerStep { open, close, openWithoutDevice, openMissingResource, openLockFails };

struct StepCase {
    PlayerStep step;
    int32_t handle;  // what an open returns, or the handle closed
    // Both counts are taken relative to the start of the sequence, not to the step before.
    int32_t devicesAfter;
    int32_t buffersAfter;
};

struct PlayerSequence {
    const char* what;
    std::vector<StepCase> steps;
};

// Whatever the order of opens and closes, a device lives exactly while it is
// the latest or a held slot's, and shutting down leaves nothing alive.
TEST_F(SoundPlayer, EverySequenceOfOpensAndClosesEndsWithNothingAlive) {
    using S = PlayerStep;
    // The rows follow from two rules: closing a slot lets its device go unless it is the latest,
    // and an open first lets go a latest device no slot holds. After a creation fails beside a
    // held slot there is no latest device, so closing slot 1 leaves 0 devices. After a missing
    // resource the new device is the latest but unheld: 2 devices, 1 buffer. The next open
    // replaces it, and the count stays 2.
    const PlayerSequence sequences[] = {
        {"nothing opened", {}},
        {"open", {{S::open, 1, 1, 1}}},
        {"open, close", {{S::open, 1, 1, 1}, {S::close, 1, 1, 0}}},
        {"open, close, open", {{S::open, 1, 1, 1}, {S::close, 1, 1, 0}, {S::open, 1, 1, 1}}},
        {"two opens, the newer closed (the gauge initialised twice, then killed)",
         {{S::open, 1, 1, 1}, {S::open, 2, 2, 2}, {S::close, 2, 2, 1}}},
        {"three opens, closed oldest first",
         {{S::open, 1, 1, 1}, {S::open, 2, 2, 2}, {S::open, 3, 3, 3},
          {S::close, 1, 2, 2}, {S::close, 2, 1, 1}, {S::close, 3, 1, 0}}},
        {"three opens, closed newest first",
         {{S::open, 1, 1, 1}, {S::open, 2, 2, 2}, {S::open, 3, 3, 3},
          {S::close, 3, 3, 2}, {S::close, 2, 2, 1}, {S::close, 1, 1, 0}}},
        {"a freed slot reopened while another is held",
         {{S::open, 1, 1, 1}, {S::open, 2, 2, 2}, {S::close, 1, 1, 1}, {S::open, 1, 2, 2},
          {S::close, 2, 1, 1}, {S::close, 1, 1, 0}}},
        {"a creation that fails while a slot is held",
         {{S::open, 1, 1, 1}, {S::openWithoutDevice, 0, 1, 1}, {S::close, 1, 0, 0}}},
        {"an open without its resource while a slot is held",
         {{S::open, 1, 1, 1}, {S::openMissingResource, 0, 2, 1}, {S::open, 2, 2, 2},
          {S::close, 1, 1, 1}, {S::close, 2, 1, 0}}},
        {"an open without its resource alone", {{S::openMissingResource, 0, 1, 0}}},
        {"a fill that fails while a slot is held", {{S::open, 1, 1, 1}, {S::openLockFails, 0, 2, 1}}},
        {"the held slot closed twice", {{S::open, 1, 1, 1}, {S::open, 2, 2, 2}, {S::close, 1, 1, 1},
                                        {S::close, 1, 1, 1}}},
    };
    for (const PlayerSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        startOver();
        // Taken for each sequence, so a fault is reported under the sequence that caused it.
        const uint32_t faultsAtStart = sound->devicesReleasedWithLiveBuffers;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const StepCase& step = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // Each step starts with a plain script, so a failure scripted for one step does not
            // reach the next. The living objects and their starting counts are left as they are.
            resetScript(sound);
            if (step.step == S::openWithoutDevice) sound->results[callDirectSoundCreate] = DSERR_NODRIVER;
            if (step.step == S::openLockFails) sound->results[callLock] = DSERR_BUFFERLOST;
            if (step.step == S::close)
                closeSound(step.handle);
            else
                EXPECT_EQ(open(step.step == S::openMissingResource ? "NO_SUCH_WAVE" : "SMALL_WAVE"), step.handle);
            EXPECT_EQ(liveDevices(), step.devicesAfter);
            EXPECT_EQ(liveBuffers(), step.buffersAfter);
            // Scanned after every step, because the next reset discards these calls.
            for (uint32_t c = 0; c < sound->callCount; ++c)
                EXPECT_FALSE(sound->calls[c].onReleasedObject) << callNames[sound->calls[c].kind] << " on a dead object";
        }
        // Empties the log so that the scan after the shutdown sees only the shutdown's own calls.
        resetScript(sound);
        shutDownSoundPlayer();  // what moduleDeinit does
        EXPECT_EQ(liveDevices(), 0) << "a device outlived the shutdown";
        EXPECT_EQ(liveBuffers(), 0) << "a buffer outlived the shutdown";
        EXPECT_EQ(sound->devicesReleasedWithLiveBuffers, faultsAtStart)
            << "a device was released while a buffer made on it was held";
        for (uint32_t c = 0; c < sound->callCount; ++c)
            EXPECT_FALSE(sound->calls[c].onReleasedObject) << callNames[sound->calls[c].kind] << " on a dead object";
        EXPECT_EQ(soundDevice, nullptr);
        for (int slot = 0; slot < soundSlotCount; ++slot) {
            EXPECT_EQ(SoundSlotTable[slot], nullptr) << "slot " << slot + 1;
            // The player records here which device each slot's buffer was made on. An entry left
            // behind would point to a released device.
            EXPECT_EQ(slotDevices[slot], nullptr) << "slot " << slot + 1;
        }
    }
}

TEST_F(SoundPlayer, OpenCloseOpenGivesHandleOneTwiceOnOneLiveDevice) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    // Kept by serial number, so the release seen later can be tied to this device and not to the
    // new one.
    const uint32_t firstDevice = lastCall(callDirectSoundCreate)->createdObject;
    closeSound(1);
    EXPECT_NE(soundDevice, nullptr) << "closing leaves the device alone";
    EXPECT_EQ(liveDevices(), 1);

    const uint32_t before = mark();
    EXPECT_EQ(open("SMALL_WAVE"), 1);
    std::vector<ScriptedCallKind> expected = fullOpen;
    // fullOpen is copied first because the release belongs only to this case.
    expected.insert(expected.begin(), callDeviceRelease);
    EXPECT_EQ(callNamesFrom(before), names(expected)) << "with no buffer held, the earlier device goes first";
    EXPECT_EQ(sound->calls[before].object, firstDevice);
    EXPECT_EQ(sound->calls[before].result, 0) << "its last reference";
    EXPECT_EQ(liveDevices(), 1);
    EXPECT_EQ(liveBuffers(), 1);
}

TEST_F(SoundPlayer, AHeldBufferKeepsItsDeviceAlive) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    const uint32_t before = mark();
    ASSERT_EQ(open("SMALL_WAVE"), 2);
    EXPECT_EQ(callNamesFrom(before), names(fullOpen)) << "slot 1 still holds a buffer made on the first device";
    EXPECT_EQ(liveDevices(), 2);
    // The second open has replaced soundDevice by now, so this play goes through a buffer whose
    // device is no longer the latest.
    EXPECT_EQ(playSound(1, 0), 1) << "the first buffer still plays";
}

TEST_F(SoundPlayer, AFailedCreationAfterAReleaseLeavesNoDevice) {
    ASSERT_EQ(open("SMALL_WAVE"), 1);
    closeSound(1);
    // Scripted after the first open and the close, so that only the next creation fails.
    sound->results[callDirectSoundCreate] = DSERR_NODRIVER;
    const uint32_t before = mark();
    EXPECT_EQ(open("SMALL_WAVE"), 0);
    // The old device is released before the new one is asked for, so when the creation fails there
    // is none to fall back on, and soundDevice must be null instead of pointing to the released
    // one.
    EXPECT_EQ(callNamesFrom(before), names({callDeviceRelease, callDirectSoundCreate}));
    EXPECT_EQ(soundDevice, nullptr);
    EXPECT_EQ(liveDevices(), 0);
}

TEST_F(SoundPlayer, ShutDownReleasesTheHeldBuffersThenTheDeviceOnce) {
    const struct {
        const char* what;
        const char* resource;
        std::vector<ScriptedCallKind> calls;
    } cases[] = {
        {"a sound open", "SMALL_WAVE", {callBufferRelease, callDeviceRelease}},
        {"an open that failed at the resource", "NO_SUCH_WAVE", {callDeviceRelease}},
        {"nothing ever opened", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();
        // The last row has no resource and opens nothing, which shows that a shutdown copes with a
        // player that was never used.
        if (c.resource) open(c.resource);
        // Taken after the open, so only the calls of the shutdown are compared.
        uint32_t before = mark();
        shutDownSoundPlayer();
        EXPECT_EQ(callNamesFrom(before), names(c.calls));
        EXPECT_EQ(soundDevice, nullptr);
        EXPECT_EQ(findFreeSlot(), 1);
        EXPECT_EQ(liveDevices(), 0);
        EXPECT_EQ(liveBuffers(), 0);

        before = mark();
        // Also what happens when TearDown runs after a test that has already shut the player down.
        shutDownSoundPlayer();
        EXPECT_EQ(callNamesFrom(before), names({})) << "a second shutdown has nothing left to release";
    }
}

TEST_F(SoundPlayer, LoadWaveResourcePointsIntoTheResourceImage) {
    const WaveImage wave = waveImage(brenlow, "GEAR_WARNING");
    ASSERT_NE(wave.data, nullptr);
    // The address of a local variable, which cannot equal a pointer into the resource, so an
    // output left unset fails the comparison.
    const void* const unwritten = &wave;  // so the test shows the outputs were written
    const void* format = unwritten;
    const void* samples = unwritten;
    uint32_t byteCount = 0xDEADBEEF;
    EXPECT_EQ(loadWaveResource(brenlow, "GEAR_WARNING", &format, &samples, &byteCount), 1);
    EXPECT_EQ(format, wave.format);
    EXPECT_EQ(samples, wave.data);
    EXPECT_EQ(byteCount, wave.dataBytes);
    // Only the result is checked here; the test sets no rule for what the outputs hold after a
    // failure.
    EXPECT_EQ(loadWaveResource(brenlow, "NO_SUCH_WAVE", &format, &samples, &byteCount), 0);
    EXPECT_EQ(callNamesFrom(0), names({})) << "loading a resource makes no DirectSound call";
}

}  // namespace

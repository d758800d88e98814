// The aural gear warning of Brenlow.gau, heard through a scripted DirectSound
// that records every call: when the warning plays, and what the gauge asks of
// DirectSound as it opens, plays and closes its sound.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "module_import_swap.h"
#include "relayed_services.h"
#include "scripted_dsound.h"

namespace {

constexpr uint32_t gearHandleId = 331;
constexpr uint32_t warningInputId = 60;

struct Condition {
    double handle;
    double warningInput;
};
constexpr Condition warning = {0.0, 1.0};    // handle up, input above zero
constexpr Condition quiet = {2.0, 0.0};      // handle down

class GearWarning : public GaugeTest {
protected:
    GearWarning() : GaugeTest("Brenlow") {}

    void SetUp() override {
        // Held for the whole test, so its records outlive the module's unload.
        LoadLibraryA("dsound.dll");
        sound = scriptedSound();
        ASSERT_NE(sound, nullptr) << "the scripted dsound.dll was not the one loaded (WINEDLLOVERRIDES=dsound=n?)";
        resetScript(sound);
        devicesBefore = sound->devicesCreated;
        buffersBefore = sound->buffersCreated;
        GaugeTest::SetUp();
    }

    uint32_t devicesCreated() const { return sound->devicesCreated - devicesBefore; }
    uint32_t buffersCreated() const { return sound->buffersCreated - buffersBefore; }

    void set(Condition c) {
        host.setVariable(gearHandleId, c.handle);
        host.setVariable(warningInputId, c.warningInput);
    }

    uint32_t count(ScriptedCallKind kind) const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < sound->callCount; ++i) n += sound->calls[i].kind == kind;
        return n;
    }

    // Runs one pass per condition, each seen by the warning step of its own
    // pass (the module reads its variables a pass late, so each is set one
    // pass ahead, the first before onInitialise). Returns the passes, counted
    // from 1, on which the warning played.
    std::vector<int> run(const std::vector<Condition>& passes, bool startFirst = true) {
        if (startFirst) {
            set(passes.front());
            if (!installed_) gauge->onInstall(0);
            installed_ = true;
            initialise();
        }
        std::vector<int> plays;
        for (size_t i = 0; i < passes.size(); ++i) {
            set(i + 1 < passes.size() ? passes[i + 1] : passes[i]);
            const uint32_t before = count(callPlay);
            gauge->onUpdate();
            if (count(callPlay) != before) plays.push_back(static_cast<int>(i + 1));
        }
        return plays;
    }

    ScriptedSound* sound = nullptr;

private:
    uint32_t devicesBefore = 0, buffersBefore = 0;
    bool installed_ = false;
};

std::vector<Condition> repeat(Condition c, int passes) { return std::vector<Condition>(passes, c); }

std::vector<Condition> operator+(std::vector<Condition> a, const std::vector<Condition>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(GearWarning, PlaysOnEvery28thPassWhileTheConditionHolds) {
    EXPECT_EQ(run(repeat(warning, 90)), (std::vector<int>{28, 56, 84}));
}

TEST_F(GearWarning, ALapseHoldsTheCount) {
    // 20 counted, 15 not, then the 8th counted pass after it resumes plays.
    EXPECT_EQ(run(repeat(warning, 20) + repeat(quiet, 15) + repeat(warning, 30)), (std::vector<int>{43}));
}

TEST_F(GearWarning, TheConditionsBoundaries) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        Condition condition;
        bool counts;
    } cases[] = {
        {{0.0, 0.0}, false},                        // input exactly zero
        {{0.0, -1.0}, false},                       // input below zero
        {{1.0, 1.0}, false},                        // handle exactly 1.0
        {{2.0, 1.0}, false},                        // handle down
        {{std::nextafter(1.0, 0.0), tiny}, true},   // just inside both
        {{-5.0, 1e300}, true},
        {{std::numeric_limits<double>::quiet_NaN(), 1.0}, false},
        {{0.0, std::numeric_limits<double>::quiet_NaN()}, false},
    };
    run(repeat(quiet, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.condition.handle << ", warning input "
                                        << c.condition.warningInput);
        gauge->onKill();  // a fresh count needs a play; the gauge keeps its count over kill and initialise
        EXPECT_EQ(run(repeat(c.condition, 28)).size(), c.counts ? 1u : 0u);
        if (!c.counts) run(repeat(warning, 28), false);  // spend the count before the next case
    }
}

TEST_F(GearWarning, KillAndInitialiseKeepTheCount) {
    EXPECT_TRUE(run(repeat(warning, 10)).empty());
    gauge->onKill();
    EXPECT_EQ(run(repeat(warning, 20)), (std::vector<int>{18}));
}

TEST_F(GearWarning, OpenPlayAndCloseAskDirectSoundForExactlyThis) {
    set(warning);
    gauge->onInstall(0);
    initialise();
    ASSERT_EQ(devicesCreated(), 1u);
    ASSERT_EQ(buffersCreated(), 1u);

    const ScriptedCallKind opening[] = {callDirectSoundCreate, callSetCooperativeLevel, callCreateSoundBuffer,
                                        callLock, callUnlock, callSetSpeakerConfig};
    ASSERT_EQ(sound->callCount, std::size(opening));
    for (uint32_t i = 0; i < sound->callCount; ++i) EXPECT_EQ(sound->calls[i].kind, opening[i]) << "call " << i;
    const ScriptedCall& create = sound->calls[0];
    EXPECT_EQ(create.args[0], 0u) << "the default device";
    EXPECT_EQ(create.args[2], 0u) << "no outer object";
    const ScriptedCall& cooperative = sound->calls[1];
    EXPECT_EQ(cooperative.args[0], reinterpret_cast<uintptr_t>(window)) << "the host's active panel window";
    EXPECT_EQ(cooperative.args[1], uintptr_t{DSSCL_NORMAL});
    const ScriptedCall& buffer = sound->calls[2];
    ASSERT_EQ(buffer.descriptionBytes, 20u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&buffer.description[4]), 0x000100E2u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(&buffer.description[8]), 56760u);
    EXPECT_EQ(sound->calls[5].args[0], uintptr_t{DSSPEAKER_STEREO});

    resetScript(sound);
    run(repeat(warning, 28), false);
    ASSERT_EQ(sound->callCount, 2u) << "a play is a rewind and a start";
    EXPECT_EQ(sound->calls[0].kind, callSetCurrentPosition);
    EXPECT_EQ(sound->calls[0].args[0], 0u);
    EXPECT_EQ(sound->calls[1].kind, callPlay);
    EXPECT_EQ(sound->calls[1].args[2], 0u) << "played once, not looping";

    resetScript(sound);
    gauge->onKill();
    ASSERT_EQ(sound->callCount, 1u);
    EXPECT_EQ(sound->calls[0].kind, callBufferRelease);
    EXPECT_EQ(sound->buffersAlive, 0u);
}

// The sound is closed before the mouse regions go and the elements are killed.
ScriptedSound* watchedSound;
uint32_t callsAtUnregister;
uint32_t(HOST_CALL* hostUnregister)(MouseRegion*, GaugeDescriptor*);
uint32_t HOST_CALL noteUnregister(MouseRegion* list, GaugeDescriptor* descriptor) {
    callsAtUnregister = watchedSound->callCount;
    return hostUnregister(list, descriptor);
}

TEST_F(GearWarning, KillClosesTheSoundFirst) {
    run(repeat(warning, 1));
    resetScript(sound);
    watchedSound = sound;
    callsAtUnregister = 0;
    hostUnregister = host.services()->unregisterMouseRegions;
    host.services()->unregisterMouseRegions = noteUnregister;
    gauge->onKill();
    host.services()->unregisterMouseRegions = hostUnregister;
    EXPECT_EQ(callsAtUnregister, 1u) << "the buffer was released before unregisterMouseRegions";
}

TEST_F(GearWarning, FiftyKillsAndInitialisesLeaveOneDeviceAtMost) {
    gauge->onInstall(0);
    const uint32_t devicesAliveBefore = sound->devicesAlive;
    for (int cycle = 0; cycle < 50; ++cycle) {
        initialise();
        gauge->onUpdate();
        gauge->onKill();
        ASSERT_LE(sound->devicesAlive - devicesAliveBefore, 1u) << "after cycle " << cycle;
        ASSERT_EQ(sound->buffersAlive, 0u) << "after cycle " << cycle;
    }
    EXPECT_EQ(devicesCreated(), 50u);
    unloadGaugeModule(&module);  // moduleDeinit, then unload
    EXPECT_EQ(sound->devicesAlive, devicesAliveBefore) << "moduleDeinit releases the device";
    EXPECT_EQ(sound->devicesReleasedWithLiveBuffers, 0u);
}

// onInitialise as one log of the host's services, the module's calls to Windows
// and its DirectSound calls, each in the place it came.
const char* const soundCallNames[scriptedCallKindCount] = {
    "DirectSoundCreate", "IDirectSound::QueryInterface", "IDirectSound::AddRef", "IDirectSound::Release",
    "CreateSoundBuffer", "SetCooperativeLevel", "SetSpeakerConfig", "another IDirectSound method",
    "IDirectSoundBuffer::QueryInterface", "IDirectSoundBuffer::AddRef", "IDirectSoundBuffer::Release", "Lock",
    "Unlock", "SetCurrentPosition", "Play", "another IDirectSoundBuffer method"};

struct InitialiseLog {
    ScriptedSound* sound;
    uint32_t soundCallsLogged;
    std::vector<std::string> entries;
    HMODULE fileNameAskedFor;

    void addSoundCalls() {
        for (; soundCallsLogged < sound->callCount; ++soundCallsLogged)
            entries.push_back(soundCallNames[sound->calls[soundCallsLogged].kind]);
    }
    // The DirectSound calls made since the last entry come before it.
    void add(const std::string& entry) {
        addSoundCalls();
        entries.push_back(entry);
    }
} initialiseLog;

HWND(WINAPI* systemGetActiveWindow)();
DWORD(WINAPI* systemGetModuleFileNameA)(HMODULE, LPSTR, DWORD);
HWND WINAPI logGetActiveWindow() {
    initialiseLog.add("GetActiveWindow");
    return systemGetActiveWindow();
}
DWORD WINAPI logGetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
    initialiseLog.add("GetModuleFileNameA");
    initialiseLog.fileNameAskedFor = module;
    return systemGetModuleFileNameA(module, path, size);
}

TEST_F(GearWarning, InitialiseIsOneSequenceFromTheElementsToTheVariables) {
    gauge->onInstall(0);
    initialiseLog = InitialiseLog{sound, 0, {}, nullptr};
    RelayedServices relay(host);
    relay.putInto(module.importTable);
    relay.beforeCall = [](int, HostService service, const std::vector<uint32_t>& arguments) {
        std::string entry = serviceName(service);
        if (service == HostService::initialiseVariable)
            entry += " " + std::to_string(reinterpret_cast<const HostVariable*>(arguments[0])->id);
        initialiseLog.add(entry);
    };
    const ModuleImportSwap activeWindow(module.module, "USER32.dll", "GetActiveWindow",
                                        reinterpret_cast<void*>(logGetActiveWindow));
    const ModuleImportSwap fileName(module.module, "KERNEL32.dll", "GetModuleFileNameA",
                                    reinterpret_cast<void*>(logGetModuleFileNameA));
    ASSERT_TRUE(activeWindow.original() && fileName.original()) << "Brenlow.gau imports both by name";
    systemGetActiveWindow = reinterpret_cast<decltype(systemGetActiveWindow)>(activeWindow.original());
    systemGetModuleFileNameA = reinterpret_cast<decltype(systemGetModuleFileNameA)>(fileName.original());
    resetScript(sound);

    initialise();
    initialiseLog.addSoundCalls();
    const std::vector<std::string> expected = {
        "initialiseElements", "GetActiveWindow", "GetModuleFileNameA",
        "DirectSoundCreate", "SetCooperativeLevel", "CreateSoundBuffer", "Lock", "Unlock", "SetSpeakerConfig",
        "initialiseVariable 331", "initialiseVariable 60"};
    EXPECT_EQ(initialiseLog.entries, expected);
    EXPECT_EQ(initialiseLog.fileNameAskedFor, module.module) << "the module's own file";
}

// The warning step runs inside the RIGHT light's callback, which the host runs
// inside updateElements; onUpdate itself plays nothing.
ScriptedSound* playWatchSound;
TextCallback unwatchedLights[4];
int playsInLight[4];

template <int light>
double HOST_CALL watchPlaysIn(double legValue) {
    const uint32_t before = playWatchSound->callCount;
    const double result = unwatchedLights[light](legValue);
    for (uint32_t i = before; i < playWatchSound->callCount; ++i)
        playsInLight[light] += playWatchSound->calls[i].kind == callPlay;
    return result;
}

TEST_F(GearWarning, TheWarningPlaysFromInsideTheRightLightsCallback) {
    playWatchSound = sound;
    const TextCallback watchers[4] = {watchPlaysIn<0>, watchPlaysIn<1>, watchPlaysIn<2>, watchPlaysIn<3>};
    for (int light = 0; light < 4; ++light) {
        unwatchedLights[light] = textElement(light)->callback;
        textElement(light)->callback = watchers[light];
        playsInLight[light] = 0;
    }
    EXPECT_EQ(run(repeat(warning, 56)), (std::vector<int>{28, 56}));
    for (int light = 0; light < 4; ++light) textElement(light)->callback = unwatchedLights[light];
    EXPECT_EQ(count(callPlay), 2u);
    EXPECT_EQ((std::vector<int>(std::begin(playsInLight), std::end(playsInLight))), (std::vector<int>{0, 0, 0, 2}))
        << "plays inside the callbacks of NOSE, LEFT, CENT and RIGHT";
}

// A copy of the module at a path of exactly `length` characters, in folders
// made for it under the temporary folder; all removed again at the end.
class ModuleAtLongPath {
public:
    ModuleAtLongPath(const std::string& original, size_t length) {
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        std::string folder = temp;
        const std::string name = "Brenlow.gau";
        // Folders of at most 100 characters until the file's path is `length` long.
        while (folder.size() + name.size() < length) {
            const size_t room = length - name.size() - folder.size() - 1;  // less the backslash after it
            folder += std::string(room < 100 ? room : 100, 'p') + "\\";
            if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return;
            folders_.push_back(folder);
        }
        path_ = folder + name;
        if (!CopyFileA(original.c_str(), path_.c_str(), FALSE)) path_.clear();
    }
    ~ModuleAtLongPath() {
        if (!path_.empty()) DeleteFileA(path_.c_str());
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) RemoveDirectoryA(folder->c_str());
    }
    const std::string& path() const { return path_; }  // "" when it could not be made

private:
    std::vector<std::string> folders_;
    std::string path_;
};

// The longest path the system allows (MAX_PATH less the terminating zero) still finds the wave.
TEST_F(GearWarning, PlaysFromAModuleWhosePathIs259CharactersLong) {
    unloadGaugeModule(&module);
    const ModuleAtLongPath copy(gaugeModulePathInCodePage(), MAX_PATH - 1);
    ASSERT_FALSE(copy.path().empty()) << "could not copy the module to a long path";
    std::string error;
    ASSERT_TRUE(loadGaugeModule(copy.path(), host.services(), LoadPlacement::preferredBase, &module, &error)) << error;
    gauge = findGauge(module, "Brenlow");
    ASSERT_NE(gauge, nullptr);
    char loadedFrom[MAX_PATH + 1] = {};
    ASSERT_EQ(GetModuleFileNameA(module.module, loadedFrom, MAX_PATH), 259u) << loadedFrom;

    EXPECT_EQ(run(repeat(warning, 28)), (std::vector<int>{28}));
    EXPECT_EQ(buffersCreated(), 1u) << "the wave was found in the module at its full path";
    gauge->onKill();
    unloadGaugeModule(&module);  // before the copy goes
}

// A host may call onInitialise again without onKill (a reload gone wrong), or
// onKill twice: whatever the order, moduleDeinit leaves no DirectSound object alive.
TEST_F(GearWarning, EveryOrderOfInitialiseAndKillEndsWithNothingAlive) {
    const struct {
        const char* steps;  // I: onInitialise, K: onKill
        uint32_t devicesBeforeDeinit;
        uint32_t buffersBeforeDeinit;
    } cases[] = {
        {"", 0, 0},
        {"I", 1, 1},
        {"IK", 1, 0},
        {"IKIK", 1, 0},
        {"IIK", 2, 1},  // initialised twice, then killed: the first buffer is still held
        {"IIKK", 2, 1},
        {"IIIK", 3, 2},
        {"IIKIK", 2, 1},
        {"IKK", 1, 0},
        {"KI", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("steps \"") + c.steps + "\" then moduleDeinit");
        if (!module.module) {
            std::string error;
            ASSERT_TRUE(loadGaugeModule(gaugeModulePath(), host.services(), LoadPlacement::preferredBase, &module, &error))
                << error;
            gauge = findGauge(module, "Brenlow");
        }
        resetScript(sound);
        const uint32_t devicesAtStart = sound->devicesAlive, buffersAtStart = sound->buffersAlive;
        const uint32_t faultsBefore = sound->devicesReleasedWithLiveBuffers;
        gauge->onInstall(0);
        for (const char* step = c.steps; *step; ++step) *step == 'I' ? initialise() : gauge->onKill();
        EXPECT_EQ(sound->devicesAlive - devicesAtStart, c.devicesBeforeDeinit);
        EXPECT_EQ(sound->buffersAlive - buffersAtStart, c.buffersBeforeDeinit);

        unloadGaugeModule(&module);
        EXPECT_EQ(sound->devicesAlive, devicesAtStart) << "a device outlived moduleDeinit";
        EXPECT_EQ(sound->buffersAlive, buffersAtStart) << "a buffer outlived moduleDeinit";
        EXPECT_EQ(sound->devicesReleasedWithLiveBuffers, faultsBefore)
            << "a device was released while a buffer made on it was held";
        for (uint32_t i = 0; i < sound->callCount; ++i)
            EXPECT_FALSE(sound->calls[i].onReleasedObject) << "call " << i << " on an object already released";
        host.clearRecords();
    }
}

TEST_F(GearWarning, WithoutADeviceTheLightsAndTheCountGoOn) {
    sound->results[callDirectSoundCreate] = DSERR_NODRIVER;
    host.setVariable(332, 20000.0);
    EXPECT_TRUE(run(repeat(warning, 30)).empty()) << "nothing to play";
    EXPECT_EQ(count(callPlay), 0u);
    EXPECT_EQ(text(0), "NOSE");
    EXPECT_EQ(textElement(0)->foregroundColour, 0x000000FFu);
    EXPECT_EQ(text(1), "");  // LEFT dark: its leg is at 0 with the handle up
    // The count restarted on pass 28 even so, and passes 29 and 30 counted 2. With a device
    // now (the script is reset), the 26th pass after them is the 28th counted and plays.
    resetScript(sound);
    gauge->onKill();
    EXPECT_EQ(run(repeat(warning, 26)), (std::vector<int>{26}));
}

}  // namespace

// The sound player on Wine's own DirectSound, with no sound card: ALSA's
// default device is a file (wine_capture_asound.conf, named by
// ALSA_CONFIG_PATH), so whatever Wine mixes lands in SOUND_CAPTURE_FILE as
// 16-bit mono at SOUND_CAPTURE_RATE samples per second. The test plays
// Brenlow's warning once and looped and compares the capture with the
// resource's own samples, brought to that rate.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture_analysis.h"
#include "gauge_fixture.h"
#include "riff_chunks.h"
#include "sound_player.h"

namespace {

constexpr int quiet = 300;              // about -40 dBFS: louder is sound, not silence
constexpr size_t alignedSamples = 8192;  // how much of the sound is matched to find it
constexpr double sameSound = 0.9;        // correlation that says "this is the warning"
constexpr int warningRate = 22050;

// The samples of the module's warning, read from its resource by the tests' own walk.
Samples warningSamples(HMODULE module) {
    HRSRC found = FindResourceA(module, "GEAR_WARNING", "WAV");
    if (!found) return {};
    const uint8_t* image = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    return pcm16Samples(findRiffChunk(image, SizeofResource(module, found), "data"));
}

// The Windows name of a file named the Unix way, through Wine's own kernel32 export.
std::wstring windowsName(const char* unixName) {
    using ToDos = WCHAR*(CDECL*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* name = toDos ? toDos(unixName) : nullptr;
    if (!name) return {};
    std::wstring result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

Samples readCapture(const std::wstring& name) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    Samples samples(GetFileSize(file, nullptr) / 2);
    DWORD read = 0;
    ReadFile(file, samples.data(), DWORD(samples.size() * 2), &read, nullptr);
    CloseHandle(file);
    samples.resize(read / 2);
    return samples;
}

class WineDirectSound : public testing::Test {
protected:
    void SetUp() override {
        if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
            GTEST_SKIP() << "plays through Wine's DirectSound into a file; not running under Wine";
        HMODULE dsound = LoadLibraryA("dsound.dll");
        ASSERT_NE(dsound, nullptr);
        ASSERT_EQ(GetProcAddress(dsound, "ScriptedSoundControl"), nullptr)
            << "the scripted dsound.dll was loaded; this test is for Wine's own";

        const char* capture = std::getenv("SOUND_CAPTURE_FILE");
        ASSERT_TRUE(capture && *capture) << "SOUND_CAPTURE_FILE names no file to capture into";
        captureName = windowsName(capture);
        ASSERT_FALSE(captureName.empty()) << "no Windows name for " << capture;
        const char* rate = std::getenv("SOUND_CAPTURE_RATE");
        captureRate = rate ? std::atoi(rate) : 0;
        ASSERT_GT(captureRate, 0) << "SOUND_CAPTURE_RATE gives no rate for the capture";

        // Whether Wine has an audio device at all: the file device of our ALSA configuration.
        IDirectSound* probe = nullptr;
        const HRESULT created = DirectSoundCreate(nullptr, &probe, nullptr);
        if (FAILED(created)) {
            const char* config = std::getenv("ALSA_CONFIG_PATH");
            GTEST_SKIP() << "Wine found no audio device (DirectSoundCreate returned 0x" << std::hex << created
                         << "): ALSA could not open the file device of " << (config ? config : "(ALSA_CONFIG_PATH unset)")
                         << "; are Wine's ALSA driver and the 32-bit libasound installed?";
        }
        probe->Release();

        brenlow = loadLibraryByUtf8Path(gaugeModulePath());
        ASSERT_NE(brenlow, nullptr) << "could not load " << gaugeModulePath();
        warning = warningSamples(brenlow);
        ASSERT_FALSE(warning.empty()) << "Brenlow.gau has no readable GEAR_WARNING wave";
        ASSERT_GT(rmsDbfs(warning, 0, warning.size()), -40.0)
            << "the module's warning is silent: there is nothing to hear in the capture";
        heard = resampled(warning, warningRate, captureRate);
        DeleteFileW(captureName.c_str());
    }

    void TearDown() override {
        shutDownSoundPlayer();
        if (brenlow) FreeLibrary(brenlow);
    }

    // Plays the warning for `milliseconds`, then closes it and lets the device
    // go, which closes Wine's ALSA stream and completes the capture file.
    Samples playAndCapture(int32_t loop, DWORD milliseconds) {
        const int32_t handle = openSound(GetDesktopWindow(), gaugeModulePathInCodePage().c_str(), "GEAR_WARNING");
        EXPECT_EQ(handle, 1) << "Wine's DirectSound has a device, so the warning must open";
        EXPECT_EQ(playSound(handle, loop), 1);
        Sleep(milliseconds);
        closeSound(handle);
        shutDownSoundPlayer();
        return readCapture(captureName);
    }

    // Where the warning starts in the capture, checked to be the warning.
    Alignment findWarning(const Samples& capture) {
        const size_t loud = firstLoudSample(capture, quiet);
        EXPECT_LT(loud, capture.size()) << "the capture of " << capture.size() << " samples is silent throughout";
        if (loud == capture.size()) return {};
        const Alignment found = align(capture, heard, loud > 256 ? loud - 256 : 0, loud + 256, alignedSamples);
        EXPECT_GT(found.match, sameSound) << "the sound in the capture (from sample " << loud
                                          << ") does not match the warning's samples";
        std::printf("the warning matches the capture with correlation %.4f\n", found.match);
        return found;
    }

    void expectSameLevelAndPitch(const Samples& capture, size_t at) {
        const double level = rmsDbfs(capture, at, heard.size());
        const double meant = rmsDbfs(warning, 0, warning.size());
        EXPECT_NEAR(level, meant, 1.0) << "level in dBFS, captured against the resource's";
        const double period = fundamentalPeriod(capture, at, 8192, 40, 800) / captureRate;
        const double meantPeriod = fundamentalPeriod(warning, 0, 8192, 20, 400) / warningRate;
        EXPECT_NEAR(period * 1000.0, meantPeriod * 1000.0, 0.01)
            << "fundamental period in milliseconds, captured against the resource's";
        std::printf("captured from sample %u of %u: %.1f dBFS (resource %.1f), period %.4f ms (resource %.4f)\n",
                    unsigned(at), unsigned(capture.size()), level, meant, period * 1000.0, meantPeriod * 1000.0);
    }

    HMODULE brenlow = nullptr;
    Samples warning;  // as the resource holds it
    Samples heard;    // the same at the capture's rate
    int captureRate = 0;
    std::wstring captureName;
};

TEST_F(WineDirectSound, PlaysTheWarningOnceFromStartToEnd) {
    const Samples capture = playAndCapture(0, 2500);
    const Alignment start = findWarning(capture);
    if (HasFailure()) return;
    expectSameLevelAndPitch(capture, start.at);

    const size_t end = start.at + heard.size();
    const size_t tail = captureRate / 4;
    ASSERT_GE(capture.size(), end + tail) << "the capture stops before the sound could be heard to end";
    EXPECT_GT(correlation(capture, end - alignedSamples, heard, heard.size() - alignedSamples, alignedSamples),
              sameSound)
        << "the end of the capture's sound matches the end of the warning";
    EXPECT_LT(rmsDbfs(capture, end + 64, capture.size() - end - 64), -60.0)
        << "silence after one play: it must not loop";
}

TEST_F(WineDirectSound, PlaysTheWarningLoopedWithoutASeam) {
    const Samples capture = playAndCapture(1, 4000);
    const Alignment start = findWarning(capture);
    if (HasFailure()) return;
    expectSameLevelAndPitch(capture, start.at);

    // The second pass begins exactly where the first ends.
    const size_t second = start.at + heard.size();
    ASSERT_GE(capture.size(), second + heard.size()) << "the capture holds less than two passes of the loop";
    const Alignment again = align(capture, heard, second - 4, second + 4, alignedSamples);
    EXPECT_GT(again.match, sameSound) << "no second pass of the warning after the first";
    EXPECT_NEAR(double(again.at), double(second), 1.0) << "the second pass starts where the first ends";
    EXPECT_NEAR(rmsDbfs(capture, second, heard.size()), rmsDbfs(warning, 0, warning.size()), 1.0)
        << "the second pass sounds at the same level";
}

}  // namespace

/*
 * Reads a WAV file that is still being written, both as a clock and as a source of samples. The
 * header is parsed once, when enough of it has arrived, and its format and data offset are kept
 * for later calls. After that the file's size alone tells how many seconds have played, and read
 * takes the samples from the data offset on. discardEarlierCapture has to run first, or an old
 * file's header and length would be taken for this run's.
 */
#include "sound_capture.h"

#include <windows.h>

#include <vector>

#include "common/wide_text.h"

namespace {

// Starts at the last byte, which is the highest: 44 AC gives 0xAC44, or 44100. The count may be at
// most 4, the width of the result.
uint32_t readLittleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Under Wine, the Unix path the launcher gave (UTF-8) as a path Windows can open, in UTF-8.
std::string windowsPathFor(const std::string& unixPath) {
    using ToDos = WCHAR*(CDECL*)(const char*);
    // Looked up by name at run time because only Wine's kernel32 exports it; a direct import would
    // keep the program from loading on Windows.
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return unixPath;  // on Windows the name is already a Windows path
    WCHAR* dos = toDos(unixPath.c_str());
    if (!dos) return unixPath;
    const std::string path = utf8FromWide(dos);
    // Wine allocates the name on the process heap and leaves it to the caller to free, so it is
    // copied into path first.
    HeapFree(GetProcessHeap(), 0, dos);
    return path;
}

// A file that is missing or cannot be queried counts as 0 bytes, the same as an empty one.
uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts;
    if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &facts)) return 0;
    return (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
}

// Reads at most limit bytes from the start; a shorter file still succeeds, with fewer bytes. All
// three share modes are given so that the open works while the writer has the file open.
bool readFileBytes(const std::string& path, uint64_t limit, std::vector<uint8_t>* bytes) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes->resize(static_cast<size_t>(limit));
    DWORD got = 0;
    size_t total = 0;
    // One ReadFile may return less than was asked for, so it repeats until the limit is reached;
    // got is 0 at the end of the file.
    while (total < bytes->size() &&
           ReadFile(file, bytes->data() + total, static_cast<DWORD>(bytes->size() - total), &got, nullptr) && got)
        total += got;
    CloseHandle(file);
    bytes->resize(total);
    return true;
}

}  // namespace

SoundCapture SoundCapture::fromEnvironment() {
    SoundCapture capture;
    wchar_t path[MAX_PATH * 2] = L"";
    const DWORD length = GetEnvironmentVariableW(L"PANELHOST_SOUND_CAPTURE", path, MAX_PATH * 2);
    // The call returns 0 for an unset variable and the size it needs for a value that does not
    // fit. Both leave path_ empty, which means not configured.
    if (length > 0 && length < MAX_PATH * 2) capture.path_ = windowsPathFor(utf8FromWide(path));
    return capture;
}

// The capture's header: RIFF, WAVE, then chunks; "fmt " gives the format and
// the "data" chunk's start is where the samples begin. Its size fields are
// never finished while the capture runs, so the data runs to the file's end.
bool SoundCapture::readHeader() {
    // Only success is remembered. A header that is still incomplete gives false, and the next call
    // reads the file again.
    if (headerRead_) return true;
    if (!configured()) return false;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path_, 4096, &bytes) || bytes.size() < 12) return false;
    // The letters "RIFF" and "WAVE" as little-endian numbers, first letter in the lowest byte.
    if (readLittleEndian(&bytes[0], 4) != 0x46464952 || readLittleEndian(&bytes[8], 4) != 0x45564157) return false;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const uint32_t tag = readLittleEndian(&bytes[at], 4);
        const uint32_t size = readLittleEndian(&bytes[at + 4], 4);
        if (tag == 0x20746D66 /* "fmt " */) {
            if (size < 16 || at + 8 + 16 > bytes.size()) return false;
            formatTag_ = static_cast<uint16_t>(readLittleEndian(&bytes[at + 8], 2));
            channels_ = static_cast<uint16_t>(readLittleEndian(&bytes[at + 10], 2));
            sampleRate_ = readLittleEndian(&bytes[at + 12], 4);
            bytesPerSecond_ = readLittleEndian(&bytes[at + 16], 4);
            bitsPerSample_ = static_cast<uint16_t>(readLittleEndian(&bytes[at + 22], 2));
            haveFormat = true;
        } else if (tag == 0x61746164 /* "data" */) {
            // secondsPlayed divides by bytesPerSecond_, so a zero must not get past this point.
            if (!haveFormat || !bytesPerSecond_) return false;
            dataOffset_ = at + 8;
            headerRead_ = true;
            return true;
        }
        // Chunks are padded to an even length. A "fmt " chunk of 16 bytes at 12 puts the next
        // chunk at 36, so data there begins at 44; a 17-byte chunk would move on by 26.
        at += 8 + size + (size & 1);
    }
    return false;
}

void SoundCapture::discardEarlierCapture() {
    if (configured()) DeleteFileW(wideFromUtf8(path_).c_str());
    headerRead_ = false;
}

bool SoundCapture::deviceOpen() { return readHeader(); }

double SoundCapture::secondsPlayed() {
    if (!readHeader()) return 0.0;
    const uint64_t size = fileSize(path_);
    // With 176400 bytes a second and data from 44, a file of 352844 bytes has played 2.0 seconds.
    return size > dataOffset_ ? static_cast<double>(size - dataOffset_) / bytesPerSecond_ : 0.0;
}

bool SoundCapture::read(PcmSound* sound, std::string* error) {
    if (!readHeader()) {
        *error = "no sound device opened, so nothing was captured";
        return false;
    }
    // Format tag 1 is plain PCM. The conversion below takes two bytes a sample, and a channel
    // count of 0 would make it divide by zero.
    if (formatTag_ != 1 || bitsPerSample_ != 16 || channels_ == 0) {
        *error = "the capture is not 16-bit PCM";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path_, fileSize(path_), &bytes)) {
        *error = "cannot read the capture file " + path_;
        return false;
    }
    const size_t frameBytes = channels_ * 2u;
    // The writer may be partway through a frame, so the length is rounded down to whole frames: in
    // stereo, 10 bytes count as 8, or 4 samples.
    const size_t dataBytes = bytes.size() > dataOffset_ ? (bytes.size() - dataOffset_) / frameBytes * frameBytes : 0;
    sound->sampleRate = sampleRate_;
    sound->channels = channels_;
    sound->samples.resize(dataBytes / 2);
    for (size_t i = 0; i < sound->samples.size(); ++i)
        sound->samples[i] = static_cast<int16_t>(readLittleEndian(&bytes[dataOffset_ + 2 * i], 2));
    return true;
}

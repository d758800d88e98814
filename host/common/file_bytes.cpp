#include "file_bytes.h"

#include <windows.h>

#include "wide_text.h"

std::string systemMessage(unsigned long errorCode) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast and the
    // LocalFree below. Insert marks such as %1 stay as written, since no arguments are given for
    // them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // System messages end in a full stop and a line break, which would spoil a sentence built
    // around them.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' ||
                                message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "system error " + std::to_string(errorCode);
    return utf8FromWide(message);
}

bool readFileBytes(const std::string& path, const FileLimit& limit, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = "it is a folder, not a file";
        return false;
    }
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = systemMessage(GetLastError());
        return false;
    }
    bool good = true;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            *error = systemMessage(GetLastError());
            good = false;
            break;
        }
        if (got == 0) break;
        // Counted as it comes: a device (/dev/zero) has no size to ask for first.
        if (bytes->size() + got > limit.bytes) {
            *error = "it is larger than " + std::to_string(limit.bytes >> 20) + " MiB, the most panelhost reads as " +
                     limit.what;
            good = false;
            break;
        }
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    CloseHandle(file);
    return good;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = systemMessage(GetLastError());
        return false;
    }
    return writeBytesAndClose(file, bytes, error);
}

bool writeBytesAndClose(void* file, const std::vector<uint8_t>& bytes, std::string* error) {
    DWORD written = 0;
    const bool good = bytes.empty() ||
                      (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size());
    if (!good) *error = systemMessage(GetLastError());
    const bool closed = CloseHandle(file);
    if (good && !closed) *error = systemMessage(GetLastError());
    return good && closed;
}

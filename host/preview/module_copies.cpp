/*
 * Copies modules into a temporary folder named for the command and process, and removes the copies
 * on destruction. Each copy is remembered with its source path, so withOriginalPaths can put the
 * user's own path back into messages.
 */
#include "module_copies.h"

#include <windows.h>

#include "common/file_bytes.h"
#include "common/file_paths.h"
#include "common/missing_input.h"
#include "common/wide_text.h"

// RemoveDirectoryW takes only empty folders, so files go first, then the numbered folders, then
// the one holding them.
ModuleCopies::~ModuleCopies() {
    for (const auto& copy : copies_) DeleteFileW(wideFromUtf8(copy.first).c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) RemoveDirectoryW(wideFromUtf8(*folder).c_str());
    if (!folder_.empty()) RemoveDirectoryW(wideFromUtf8(folder_).c_str());
}

std::string ModuleCopies::copyOf(const std::string& path, std::string* error) {
    if (folder_.empty()) {
        wchar_t temporary[MAX_PATH + 1] = {};
        if (!GetTempPathW(MAX_PATH + 1, temporary)) {
            *error = "there is no temporary folder to copy " + path + " into";
            return std::string();
        }
        const std::string folder =
            utf8FromWide(temporary) + "panelhost-" + command_ + "-" + std::to_string(GetCurrentProcessId());
        if (!CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = "cannot make the folder " + folder;
            return std::string();
        }
        folder_ = folder;
    }
    // A numbered folder for each copy keeps the module's file name unchanged while letting two
    // modules share a name.
    const std::string folder = folder_ + "\\" + std::to_string(++made_);
    if (!CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = "cannot make the folder " + folder;
        return std::string();
    }
    // Recorded before copying, so the folder is removed even if the copy fails.
    folders_.push_back(folder);
    const std::string copy = folder + "\\" + fileNameOf(path);
    if (!CopyFileW(wideFromUtf8(path).c_str(), wideFromUtf8(copy).c_str(), FALSE)) {
        const DWORD why = GetLastError();
        *error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND
                     ? missingInputWords(path)
                     : path + ": cannot copy it to " + copy + ": " + systemMessage(why);
        return std::string();
    }
    copies_.emplace_back(copy, path);
    return copy;
}

// The search resumes after the inserted path, so an original that contains the copy's path cannot
// make it loop forever.
std::string ModuleCopies::withOriginalPaths(std::string message) const {
    for (const auto& [copy, original] : copies_)
        for (size_t at = message.find(copy); at != std::string::npos; at = message.find(copy, at + original.size()))
            message.replace(at, copy.size(), original);
    return message;
}

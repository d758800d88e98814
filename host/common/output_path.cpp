#include "output_path.h"

#include <windows.h>

#include "file_bytes.h"
#include "file_paths.h"
#include "wide_text.h"

namespace {

// The path without the slashes it may end with (a folder given as "out/").
std::wstring trimmed(const std::string& path) {
    std::wstring wide = wideFromUtf8(path);
    while (wide.size() > 1 && (wide.back() == L'/' || wide.back() == L'\\') && wide[wide.size() - 2] != L':')
        wide.pop_back();
    return wide;
}

HANDLE openForLooking(const std::wstring& path) {
    // Backup semantics open folders too; nothing is read or written.
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The path an open handle ends at, links resolved; "" when the system cannot say.
std::wstring finalPathOf(const std::wstring& path) {
    HANDLE handle = openForLooking(path);
    if (handle == INVALID_HANDLE_VALUE) return std::wstring();
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (!length || length >= MAX_PATH * 4) return std::wstring();
    return std::wstring(buffer, length);
}

// Whether the entry at `path` (which exists) ends anywhere but at itself.
bool endsElsewhere(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    wchar_t* namePart = nullptr;
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, &namePart);
    if (!length || length >= MAX_PATH * 4 || !namePart || !*namePart) return false;  // a drive's root
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(full, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    const std::wstring folder(full, namePart - full);
    const std::wstring folderFinal = finalPathOf(folder);
    const std::wstring entryFinal = finalPathOf(full);
    if (folderFinal.empty() || entryFinal.empty()) return false;
    std::wstring expected = folderFinal;
    if (expected.back() != L'\\') expected += L'\\';
    expected += found.cFileName;
    return entryFinal != expected;
}

}  // namespace

bool isLinkToNothing(const std::string& path) {
    const std::wstring wide = wideFromUtf8(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileW(wide.c_str());
        return false;
    }
    const DWORD code = GetLastError();
    return (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) &&
           GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
}

FileIdentity fileIdentity(const std::string& path) {
    FileIdentity identity;
    HANDLE handle = CreateFileW(trimmed(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information)) {
        identity.known = true;
        identity.volume = information.dwVolumeSerialNumber;
        identity.indexHigh = information.nFileIndexHigh;
        identity.indexLow = information.nFileIndexLow;
    }
    CloseHandle(handle);
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

PathKind pathKind(const std::string& path) {
    const std::wstring wide = trimmed(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::nothing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::link;
    if (endsElsewhere(wide)) return PathKind::link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::folder : PathKind::file;
}

void* createNewFile(const std::string& path, std::string* error) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && pathKind(path) == PathKind::nothing)
            *error = "something Windows does not show is there, a link to nothing; panelhost writes through no link";
        else if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            *error = "a file panelhost did not write is there now";
        else
            *error = systemMessage(code);
        return nullptr;
    }
    return file;
}

bool writeNewFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    HANDLE file = createNewFile(path, error);
    if (!file) return false;
    return writeBytesAndClose(file, bytes, error);
}

std::string outputFileProblem(const std::string& what, const std::string& path,
                              const std::vector<CommandInput>& inputs) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::link)
        return what + " is a link: panelhost writes through no link, so it and what it points to were left as they "
                      "are; name the file itself";
    if (kind == PathKind::nothing) {
        if (!isLinkToNothing(path)) return std::string();
        return what + " is a link to nothing: panelhost writes through no link, so it was left as it is; name "
                      "another file";
    }
    const FileIdentity output = fileIdentity(path);
    for (const CommandInput& input : inputs)
        if (sameFile(output, fileIdentity(input.path)))
            return what + " is " + input.what + ", one of the command's inputs: name another file";
    return std::string();
}

bool writeOutputFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    switch (pathKind(path)) {
        case PathKind::nothing: return writeNewFileBytes(path, bytes, error);
        case PathKind::link: *error = "it is a link, and panelhost writes through no link"; return false;
        case PathKind::folder: *error = "it is a folder, not a file"; return false;
        case PathKind::file: break;
    }
    return writeFileBytes(path, bytes, error);
}

bool replaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    switch (pathKind(path)) {
        case PathKind::nothing: *error = "it is not there any more"; return false;
        case PathKind::link: *error = "it is a link, and panelhost writes through no link"; return false;
        case PathKind::folder: *error = "it is a folder, not a file"; return false;
        case PathKind::file: break;
    }
    // Beside it, so the rename stays on its volume; a name of this process's own.
    const std::string folder = folderOf(path);
    const std::string beside = resolvePath(folder, "~" + fileNameOf(path) + ".panelhost-" +
                                                       std::to_string(GetCurrentProcessId()));
    std::string why;
    HANDLE file = createNewFile(beside, &why);
    if (!file) {
        *error = "cannot write " + beside + " beside it: " + why;
        return false;
    }
    if (!writeBytesAndClose(file, bytes, &why)) {
        *error = "cannot write " + beside + " beside it: " + why;
        DeleteFileW(wideFromUtf8(beside).c_str());  // made by this call, so it is panelhost's to remove
        return false;
    }
    if (!MoveFileExW(wideFromUtf8(beside).c_str(), wideFromUtf8(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = "cannot put the new file in its place: " + systemMessage(GetLastError());
        DeleteFileW(wideFromUtf8(beside).c_str());
        return false;
    }
    return true;
}

/*
 * Makes a folder into a place that one run at a time writes to, and clears out what the latest run
 * listed there. The constructor works in a fixed order: check and make the folder, take the lock,
 * read the earlier list, hold each name to the rules, delete the listed files, write the new list.
 * After that, write, openStream and writeAdded accept only names in names_, and writeAdded is what
 * adds to them. Refusals and failures leave through failCommand, so the code after a refuse call
 * relies on its condition not holding. The lock handle stays open until the destructor closes it.
 */
#include "output_folder.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <filesystem>

#include "command_error.h"
#include "common/file_bytes.h"
#include "common/text_lines.h"
#include "common/wide_text.h"

namespace {

// The list's first line: a file of that name without it is someone else's.
constexpr char outputListHeading[] = "# The files panelhost wrote into this folder in its latest run; the next run";
constexpr char outputListSecondLine[] = "# replaces these and leaves every other file here as it is.";
// A scenario of 100,000 snapshots with names of 64 characters fits well within it.
constexpr FileLimit outputListLimit{16u << 20, "a list of panelhost's outputs"};

// What a list may name: a file in the folder itself, never the list or the lock.
bool plainName(const std::string& name) {
    // The list and the lock are ruled out so that a list naming them cannot have them deleted as
    // outputs, or an added name overwrite them.
    if (name.empty() || name == "." || name == ".." || name == outputListName || name == outputLockName) return false;
    // Separators and the colon would lead out of the folder or into a drive or stream: "a.png"
    // passes, "sub/a.png", "..\a.png" and "C:a.png" do not.
    return name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

// Success is judged by whether a folder is there at the end, not by create_directories' error, so
// a folder that already exists or that another process makes meanwhile is accepted. The error only
// supplies the words, and when it is empty something other than a folder holds the path.
void makeOutputFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(folder), error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(pathFromUtf8(folder), ignored))
        failCommand(exitCannotWrite, "cannot make the folder " + folder + ": " +
                                         (error ? error.message() : std::string("a file is in the way")));
}

OutputFolder::OutputFolder(const std::string& option, const std::string& folder, const std::vector<std::string>& names,
                           const std::vector<CommandInput>& inputs)
    : option_(option), folder_(folder), names_(names), inputs_(inputs) {
    switch (pathKind(folder)) {
        case PathKind::link:
            refuse(option_ + " is a link: panelhost writes into no folder through a link, so it and what it points "
                             "to were left as they are; name the folder itself");
        case PathKind::file:
            // This only gives an input its own words. Another file in the way goes on to
            // makeOutputFolder, which fails on it.
            if (const CommandInput* input = inputAt(folder))
                refuse(option_ + " is " + input->what + ", one of the command's inputs: name a folder");
            break;
        case PathKind::nothing:
            // A dangling link shows as nothing, and no folder can be made there.
            if (!CreateDirectoryW(wideFromUtf8(folder).c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS &&
                pathKind(folder) == PathKind::nothing)
                refuse(option_ + " is a link to nothing: panelhost writes into no folder through a link, so it was "
                                 "left as it is; name the folder itself");
            break;
        case PathKind::folder: break;
    }
    // Makes missing parents too. CreateDirectoryW above makes one level only, and its failure for
    // a missing parent is left for this call to settle.
    makeOutputFolder(folder);
    // Taken before the list is read, so that no other run can change the list or the files between
    // the checks and the deletions.
    takeLock();
    const std::vector<std::string> earlier = earlierOutputs();

    // Every refusal comes before the first file is removed or written.
    for (const std::string& name : names_) holdToRules(name, earlier);

    // What the latest run wrote, while it is still a plain file and no input.
    for (const std::string& name : earlier) {
        const std::string path = pathOf(name);
        // An output of the latest run may be an input of this one. It is kept then, but since the
        // new list holds only names_, later runs treat it as a file panelhost did not write.
        if (pathKind(path) == PathKind::file && !inputAt(path)) DeleteFileW(wideFromUtf8(path).c_str());
    }
    // Listed before any of them is written, so a run cut short leaves them listed too.
    writeList();
}

// Compares the identities of the files, not the spelling of their paths, so an input reached by
// another path is still found. The pointer returned is into inputs_ and lives as long as this
// object.
const CommandInput* OutputFolder::inputAt(const std::string& path) const {
    const FileIdentity identity = fileIdentity(path);
    for (const CommandInput& input : inputs_)
        if (sameFile(identity, fileIdentity(input.path))) return &input;
    return nullptr;
}

// Returns only when the path is free or holds a plain file that `earlier` lists and that is no
// input. It changes nothing on disk, so the constructor can run it over all names before it
// deletes the first file.
void OutputFolder::holdToRules(const std::string& name, const std::vector<std::string>& earlier) const {
    const std::string path = pathOf(name);
    switch (pathKind(path)) {
        case PathKind::link:
            refuse(path + " is a link: panelhost writes through no link, so it and what it points to were left "
                          "as they are; remove it, or name another folder");
        case PathKind::folder:
            refuse(path + " is a folder, where this run writes a file; it was left as it is");
        case PathKind::file:
            // Asked before the list is consulted: an input is refused even when panelhost wrote it
            // in an earlier run.
            if (const CommandInput* input = inputAt(path))
                refuse(path + " is " + input->what + ", one of the command's inputs: name another folder");
            if (std::find(earlier.begin(), earlier.end(), name) == earlier.end())
                refuse(path + " is not a file panelhost wrote (" + pathOf(outputListName) +
                       " does not list it), so it was left as it is: move it, or name another folder");
            break;
        case PathKind::nothing:
            if (isLinkToNothing(path))
                refuse(path + " is a link to nothing: panelhost writes through no link, so it was left as it "
                              "is; remove it, or name another folder");
            break;
    }
}

// Writes the whole list anew from names_: the two heading lines, then one name a line. The old
// list is deleted first because the new one is written as a new file.
void OutputFolder::writeList() const {
    std::string list = std::string(outputListHeading) + "\n" + outputListSecondLine + "\n";
    for (const std::string& name : names_) list += name + "\n";
    const std::string listPath = pathOf(outputListName);
    if (pathKind(listPath) == PathKind::file) DeleteFileW(wideFromUtf8(listPath).c_str());
    std::string error;
    if (!writeNewFileBytes(listPath, std::vector<uint8_t>(list.begin(), list.end()), &error))
        failCommand(exitCannotWrite, "cannot write " + listPath + ": " + error);
}

void OutputFolder::writeAdded(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = pathOf(name);
    if (!plainName(name)) failCommand(exitCannotWrite, "cannot write " + path + ": it is no plain file name");
    // The earlier run's files are gone by now: a file here is this run's own
    // (listed, written before) or was put here by someone else since.
    holdToRules(name, names_);
    // A new name is listed before its file exists, so a run cut short in between leaves a listed
    // name without a file, which the next run passes over, and not an unlisted file, which it
    // would refuse to replace.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
        names_.push_back(name);
        writeList();
    } else if (pathKind(path) == PathKind::file) {
        // write makes its file new, so this run's earlier file of the name has to go first.
        DeleteFileW(wideFromUtf8(path).c_str());
    }
    write(name, bytes);
}

OutputFolder::~OutputFolder() {
    // Closing the handle gives up the lock and, through FILE_FLAG_DELETE_ON_CLOSE, removes the
    // lock file.
    if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
}

void OutputFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = pathOf(name);
    std::string error;
    // Either test leaves its reason in `error` and falls through to failCommand; only a finished
    // write returns.
    if (std::find(names_.begin(), names_.end(), name) == names_.end())
        error = "it is not one of the files this run listed";
    else if (!writeNewFileBytes(path, bytes, &error)) {
    } else {
        return;
    }
    failCommand(exitCannotWrite, "cannot write " + path + ": " + error);
}

std::FILE* OutputFolder::openStream(const std::string& name) const {
    const std::string path = pathOf(name);
    std::string error = "it is not one of the files this run listed";
    if (std::find(names_.begin(), names_.end(), name) != names_.end())
        if (void* file = createNewFile(path, &error)) {
            // Ownership moves outward: once this succeeds the descriptor owns the handle, and
            // after _fdopen the stream owns the descriptor, so the caller's fclose closes all
            // three.
            const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
            if (std::FILE* stream = descriptor == -1 ? nullptr : _fdopen(descriptor, "wb")) return stream;
            // Closes just the outermost owner reached; closing the handle as well as its
            // descriptor would close it twice.
            if (descriptor == -1) CloseHandle(file); else _close(descriptor);
            error = "it cannot be written as a stream";
        }
    failCommand(exitCannotWrite, "cannot write " + path + ": " + error);
}

void OutputFolder::refuse(const std::string& why) const { failCommand(exitUsage, why); }

// The lock is the open handle, not the file: one left by a run that was killed
// opens again at once, and the system deletes it when the handle closes.
void OutputFolder::takeLock() {
    const std::string path = pathOf(outputLockName);
    const std::wstring wide = wideFromUtf8(path);
    const auto busy = [&] {
        refuse("another panelhost run is writing into " + folder_ + " now (it holds " + path +
               "): wait for it to end, or name another folder");
    };
    // And a lock on its first byte: the sharing of a handle binds only the
    // programs of one Wine server, and each confined run has a server of its own.
    const auto taken = [&] {
        // The byte lies past the end of the empty file, which Windows allows to be locked. The
        // file stays empty, as the size test below needs.
        OVERLAPPED at = {};
        if (LockFileEx(lock_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
        CloseHandle(lock_);
        lock_ = INVALID_HANDLE_VALUE;
        busy();
        return false;
    };
    const DWORD access = GENERIC_WRITE | DELETE;
    switch (pathKind(path)) {
        case PathKind::link: refuse(path + " is a link: panelhost writes through no link; remove it");
        case PathKind::folder: refuse(path + " is a folder, where panelhost keeps its lock; it was left as it is");
        case PathKind::nothing:
            // Share mode 0 keeps other openers out, and CREATE_NEW fails if another run made the
            // file since pathKind looked.
            lock_ = CreateFileW(wide.c_str(), access, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (lock_ != INVALID_HANDLE_VALUE && taken()) return;
            if (GetLastError() == ERROR_SHARING_VIOLATION) busy();
            if (pathKind(path) == PathKind::nothing)
                refuse(path + " is a link to nothing: panelhost writes through no link; remove it");
            break;  // made by another run just now
        case PathKind::file: break;
    }
    // The size is looked at before opening, because the open below deletes the file when its
    // handle closes: someone's own file of this name would be lost.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) && (data.nFileSizeLow || data.nFileSizeHigh))
        refuse(path + " is not a lock panelhost made (it is not empty), so it was left as it is");
    lock_ = CreateFileW(wide.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock_ != INVALID_HANDLE_VALUE && taken()) return;
    const DWORD code = GetLastError();
    // Access denied counts as busy too: Windows answers so for a file that is marked for deletion
    // but still open elsewhere.
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) busy();
    failCommand(exitCannotWrite, "cannot write " + path + ": " + systemMessage(code));
}

// An empty result means that no list is there, as in a folder's first run, or that it names
// nothing usable. A list that cannot be read or recognised ends the run instead, since nothing
// could then tell panelhost's files from others.
std::vector<std::string> OutputFolder::earlierOutputs() const {
    const std::string path = pathOf(outputListName);
    std::vector<std::string> names;
    switch (pathKind(path)) {
        case PathKind::nothing: return names;
        case PathKind::link: refuse(path + " is a link: panelhost writes through no link; remove it");
        case PathKind::folder: refuse(path + " is a folder, where panelhost keeps its list; it was left as it is");
        case PathKind::file: break;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readFileBytes(path, outputListLimit, &bytes, &error))
        failCommand(exitCannotWrite, "cannot read " + path + ": " + error);
    std::vector<std::string> lines;
    if (!splitTextLines(std::string(bytes.begin(), bytes.end()), &lines, &error) || lines.empty() ||
        lines[0] != outputListHeading)
        refuse(path + " is not a list panelhost wrote, so it and the files here were left as they are: name "
                      "another folder");
    // Lines that are no plain name are dropped without a word, so the deletions in the constructor
    // cannot reach outside the folder whatever the list says.
    for (size_t i = 1; i < lines.size(); ++i)
        if (plainName(lines[i])) names.push_back(lines[i]);
    return names;
}

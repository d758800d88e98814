/*
 * Replaces a scenario file with an approved copy, after checking that the two differ in nothing
 * but expectation lines. The copy and the scenario are both read through readWholeFile, split into
 * lines and compared, and the scenario is read again to see that it still holds what the caller
 * had. Only then is a new file written in the same folder and renamed over the scenario, so a
 * failure at any step before the rename leaves the scenario as it was.
 */
#include "approved_scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keeps each newline with its line, so a change of line ending counts as a change. "a\nb" gives
// "a\n" and "b"; "a\n" gives "a\n" and an empty last line; empty input gives one empty line.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            return lines;
        }
        lines.push_back(bytes.substr(start, end + 1 - start));
        start = end + 1;
    }
}

bool isExpectation(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    // A line shorter than the word compares unequal, so no length check is needed first.
    if (at == std::string::npos || line.compare(at, 6, "expect") != 0) return false;
    at += 6;
    // A blank must follow the word: `expect x` counts, `expected x` does not, nor does `expect`
    // with nothing but its newline.
    return at < line.size() && (line[at] == ' ' || line[at] == '\t');
}

// Whether `approved` is `before` with some expectation lines written again.
bool onlyExpectationsDiffer(const std::string& before, const std::string& approved) {
    const std::vector<std::string> old = linesOf(before), now = linesOf(approved);
    if (old.size() != now.size()) return false;
    // Both sides must be expectations, so one cannot be turned into another kind of line, nor
    // another line into one. With equal counts, lines are matched by position.
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i] != now[i] && !(isExpectation(old[i]) && isExpectation(now[i]))) return false;
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool readWholeFile(const std::string& path, std::string* bytes) {
    bytes->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status = {};
    // Asked of the open descriptor, not the path, so the file checked is the file read. A folder
    // can be opened for reading too and is turned away here.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return false;
    }
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes->append(chunk, static_cast<size_t>(got));
    close(fd);
    // read gives 0 at the end of the file and -1 on an error; after an error, *bytes may hold a
    // part of the file.
    return got == 0;
}

std::string putApprovedScenarioInPlace(const std::string& scenario, const std::string& before,
                                       const std::string& approvedPath) {
    std::string approved, now;
    if (!readWholeFile(approvedPath, &approved)) return "the run left no approved scenario that can be read";
    if (!onlyExpectationsDiffer(before, approved))
        return "what the run wrote differs from the scenario in more than its expectations";
    if (!readWholeFile(scenario, &now) || now != before) return "the scenario changed while it ran";
    struct stat status = {};
    if (lstat(scenario.c_str(), &status) != 0) return std::strerror(errno);
    // Beside it, so the rename stays on its volume, with the scenario's own permissions.
    const std::string beside = folderOf(scenario) + "/~" + nameOf(scenario) + ".panelhost-" + std::to_string(getpid());
    // O_EXCL fails if the name is already there, so no existing file is overwritten. The mask
    // keeps the permission bits and drops the file type.
    const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 07777);
    if (fd < 0) return "cannot write " + beside + " beside it: " + std::strerror(errno);
    size_t written = 0;
    // write may take fewer bytes than asked, so each turn goes on from where the last one stopped.
    while (written < approved.size()) {
        const ssize_t put = write(fd, approved.data() + written, approved.size() - written);
        if (put <= 0) break;
        written += static_cast<size_t>(put);
    }
    // The bytes are flushed to disk before the rename, so the scenario's name is not given to a
    // file whose contents are not yet stored.
    const bool whole = written == approved.size() && fsync(fd) == 0;
    const int closed = close(fd);
    if (!whole || closed != 0 || rename(beside.c_str(), scenario.c_str()) != 0) {
        // Copied before unlink, which may set errno itself.
        const std::string why = std::strerror(errno);
        unlink(beside.c_str());  // made by this call
        return "cannot put the new file in its place: " + why;
    }
    return "";
}

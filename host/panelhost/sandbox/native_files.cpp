// The whole-file reader of panel and scenario files, natively: the sandbox
// reads them as panelhost will, through the same readers, to learn which
// modules and panel files they name, and notes every file read.
#include "native_files.h"

#include <fstream>
#include <iterator>

#include "common/file_bytes.h"
#include "common/missing_input.h"

namespace {
const RunPlaces* readFrom = nullptr;
std::vector<std::string> read;
}  // namespace

void readFilesFrom(const RunPlaces* places) {
    readFrom = places;
    read.clear();
}

std::vector<std::string> filesRead() { return read; }

bool readFileBytes(const std::string& path, const FileLimit& limit, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    const std::string at = readFrom ? linuxPath(path, *readFrom) : path;
    std::ifstream file(at, std::ios::binary);
    if (at.empty() || !file) {
        *error = "cannot be read";
        return false;
    }
    read.push_back(at);
    std::vector<char> held;
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        held.insert(held.end(), chunk, chunk + file.gcount());
        if (held.size() > limit.bytes) {
            *error = "too large";
            return false;
        }
    }
    bytes->assign(held.begin(), held.end());
    return true;
}

// The readers' words for a file that is not there are panelhost's to say: a
// line the sandbox cannot follow grants nothing, and panelhost refuses it.
bool nothingAt(const std::string&) { return false; }

std::string missingInputWords(const MissingInput& input) { return "cannot open " + input.path; }

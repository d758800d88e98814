// The fuzzers' whole-file reader: the inputs come from libFuzzer, so a
// scenario's `panel FILE` line reads nothing, as a missing file would.
#include "common/file_bytes.h"
#include "common/missing_input.h"

bool readFileBytes(const std::string&, const FileLimit&, std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    *error = "the fuzzer reads no files";
    return false;
}

// Nothing is missing either: a file it cannot read is one it reads no bytes of.
bool nothingAt(const std::string&) { return false; }
std::string missingInputWords(const MissingInput& input) { return "cannot open " + input.path; }

/*
 * Loads a module file's bytes, then parses them in place, so the byte vector must stay unchanged
 * while the image is used.
 */
#include "common/file_bytes.h"
#include "common/missing_input.h"
#include "pe_image.h"

bool readPeFile(const std::string& path, PeFile* file, std::string* error) {
    std::string why;
    if (!readFileBytes(path, moduleFileLimit, &file->bytes, &why)) {
        *error = nothingAt(path) ? missingInputWords(path) : "cannot open " + path + ": " + why;
        return false;
    }
    return file->image.readFile(file->bytes, error);
}

/*
 * Reads a whole input file and splits it into lines, turning each failure into a CommandError.
 */
#include "input_text.h"

#include "command_error.h"
#include "common/file_bytes.h"
#include "common/missing_input.h"
#include "common/text_lines.h"

std::vector<std::string> readInputLines(const std::string& path, const FileLimit& limit, const char* what) {
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
    std::string error;
    const bool read = readFileBytes(path, limit, &bytes, &error);
    if (!read && nothingAt(path)) failCommand(exitBadInputFile, missingInputWords(path));
    // Splitting is tried only after a good read, so a failed read's reason is still in error.
    if (!read || !splitTextLines(std::string(bytes.begin(), bytes.end()), &lines, &error))
        failCommand(exitBadInputFile, std::string("cannot read ") + what + " " + path + ": " + error);
    return lines;
}

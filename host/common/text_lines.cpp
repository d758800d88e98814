#include "text_lines.h"

#include <cstdio>

namespace {

bool startsWith(const std::string& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, prefix, length) == 0;
}

}  // namespace

bool splitTextLines(const std::string& bytes, std::vector<std::string>* lines, std::string* error) {
    lines->clear();
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    if (startsWith(bytes, "\xFF\xFE\0\0", 4) || startsWith(bytes, "\0\0\xFE\xFF", 4)) {
        *error = "it is UTF-32 text; panelhost reads UTF-8 (or ASCII)";
        return false;
    }
    if (startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2)) {
        *error = "it is UTF-16 text; panelhost reads UTF-8 (or ASCII): save it as UTF-8";
        return false;
    }
    size_t at = startsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines->push_back(bytes.substr(at));
            break;
        }
        lines->push_back(bytes.substr(at, end - at));
        at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return true;
}

std::string visibleText(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (text.compare(at, 3, "\xEF\xBB\xBF") == 0) {
            shown += "\\uFEFF";  // a byte-order mark inside the text, which shows as nothing
            at += 2;
        } else if (byte == 0) {
            shown += "\\0";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

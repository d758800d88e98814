/*
 * Cuts a file's bytes into lines, and makes text fit to show within one line. splitTextLines
 * refuses UTF-16 and UTF-32 by their opening marks alone and does not check that the rest is
 * well-formed UTF-8. visibleText walks its text from the front, asks utf8CharacterAt about
 * whatever is not ASCII, and either copies the character or writes an escape for it.
 */
#include "text_lines.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length is passed in because the UTF-32 marks hold NUL bytes, where a plain C string would
// end.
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
        // A last line needs no ending, and an ending at the very end adds no empty line: "a\n"
        // gives one line, "a\n\nb" gives three.
        if (end == std::string::npos) {
            lines->push_back(bytes.substr(at));
            break;
        }
        lines->push_back(bytes.substr(at, end - at));
        // CR LF is stepped over as one ending; taken singly, its LF would add an empty line.
        at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return true;
}

namespace {

void showByte(std::string* shown, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    *shown += escaped;
}

// Code points that show as nothing, or break or reorder the line around them.
bool isUnseenCharacter(uint32_t code) {
    return code == 0xFEFF || code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

// `at` must lie inside the text. *code counts only when the result is not 0, since a failure
// midway leaves it half built.
size_t utf8CharacterAt(const std::string& text, size_t at, uint32_t* code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
        // code points past U+10FFFF (after F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is none. The mask below keeps the lead byte's own
    // bits: for E2 82 AC it leaves 2, and the next two bytes make that 0x20AC.
    if (at + length > text.size()) return 0;
    *code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (i == 1 ? next < low || next > high : next < 0x80 || next > 0xBF) return 0;
        *code = (*code << 6) | (next & 0x3F);
    }
    return length;
}

std::string visibleText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == 0) {
            shown += "\\0";
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            showByte(&shown, byte);
        } else if (byte < 0x80) {
            shown += text[at];
        } else {
            uint32_t code = 0;
            const size_t length = utf8CharacterAt(text, at, &code);
            // Just this one byte is escaped, so the loop tries the next byte afresh as the start
            // of a character.
            if (length == 0) {
                showByte(&shown, byte);  // no UTF-8: a byte of another code page, or damage
            } else if (code < 0xA0) {
                for (size_t i = 0; i < length; ++i) showByte(&shown, static_cast<unsigned char>(text[at + i]));
                // The loop's own step passes the character's last byte.
                at += length - 1;
            } else if (isUnseenCharacter(code)) {
                char escaped[12];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(code));
                shown += escaped;
                at += length - 1;
            } else {
                shown.append(text, at, length);
                at += length - 1;
            }
        }
    }
    return shown;
}

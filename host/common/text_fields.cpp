/*
 * Splits text into fields or words and turns them into numbers. The parsers report bad input by
 * returning false and leave the caller's value untouched then, so a default set beforehand
 * survives. They check where the C conversion stopped, which is how trailing characters are
 * refused.
 */
#include "text_fields.h"

#include <cerrno>
#include <cstdlib>

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Changes only A to Z, whatever the locale, so the bytes of other UTF-8 characters stay intact.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Gives one field more than there are separators, empty ones included: "a, ,b" split at commas
// gives "a", "" and "b", and empty text gives one empty field.
std::vector<std::string> splitAndTrim(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        fields.push_back(trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

std::vector<std::string> splitWords(const std::string& text, bool* unclosedQuote) {
    std::vector<std::string> words;
    *unclosedQuote = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                *unclosedQuote = true;
                // The words before the open quote are still returned; the flag tells the caller
                // that the list is cut short.
                return words;
            }
            // The quotes are dropped, and "" gives an empty word, which a bare word can never be.
            words.push_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // A quote counts only at the start of a word: a"b c" splits into a"b and c".
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

bool parseWholeNumber(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Where long has 32 bits, as on Windows, ERANGE catches the overflow; the two comparisons do
    // so where long is wider.
    if (*end != 0 || errno == ERANGE || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool parseWord32(const std::string& text, uint32_t* value) {
    // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would pass as
    // 1.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    char* end = nullptr;
    errno = 0;
    // Anything without the 0x prefix is read as decimal, so "010" is 10 and not octal 8.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex && (text[2] == '-' || text[2] == '+' || text[2] == ' ')) return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (*end != 0 || errno == ERANGE || parsed > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

bool parseVariableId(const std::string& text, uint32_t* id) {
    uint32_t parsed = 0;
    // Zero is refused after parsing, so "0x0" fails just as "0" does.
    if (!parseWord32(text, &parsed) || parsed == 0) return false;
    *id = parsed;
    return true;
}

bool parseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod also reads hexadecimal floats, so "0x1p3" passes as 8.
    if (*end != 0) return false;
    *value = parsed;
    return true;
}

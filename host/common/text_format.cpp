/*
 * Turns numbers, addresses and colours into text. A colour without a name falls from colourName
 * through colourHex to rgbHex, so it has one spelling everywhere.
 */
#include "text_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string hexNumber(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string hexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string hexAddress(const void* address) {
    return hexWord(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

std::string groupedNumber(int64_t value) {
    // Negated as unsigned, because -value would overflow for the lowest int64_t.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    // Commas go in from the right: 1234567 becomes 1234,567 and then 1,234,567. Three digits or
    // fewer get none.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return value < 0 ? "-" + digits : digits;
}

std::string rgbHex(unsigned red, unsigned green, unsigned blue) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
    return text;
}

// Red is the lowest byte: 0x00C0A01F gives "#1FA0C0".
std::string colourHex(uint32_t colour) { return rgbHex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

std::string colourName(uint32_t colour) {
    switch (colour & 0x00FFFFFF) {
    case 0x000000FF: return "red";
    case 0x0000FF00: return "green";
    default: return colourHex(colour);
    }
}

std::string numberWord(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[40];
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    // Adds a digit until the text reads back equal, so 0.1 stops at the first; 17 digits are
    // enough for any double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

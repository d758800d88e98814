#include "text_format.h"

#include <cstdio>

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
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return value < 0 ? "-" + digits : digits;
}

std::string rgbHex(unsigned red, unsigned green, unsigned blue) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
    return text;
}

std::string colourHex(uint32_t colour) { return rgbHex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

std::string colourName(uint32_t colour) {
    switch (colour & 0x00FFFFFF) {
    case 0x000000FF: return "red";
    case 0x0000FF00: return "green";
    default: return colourHex(colour);
    }
}

/*
 * Formats numbers, addresses and colours as upper-case hexadecimal in small stack buffers that
 * hold the longest result.
 */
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
    // Keeps the low 32 bits, which is the whole address in a 32-bit process.
    return hexWord(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

std::string rgbHex(unsigned red, unsigned green, unsigned blue) {
    char text[16];
    // The mask holds each channel to two digits: 0x1FF prints as FF.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
    return text;
}

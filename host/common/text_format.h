// Numbers and colours the way every message, trace and report writes them.
#pragma once

#include <cstdint>
#include <string>

std::string hexNumber(uint32_t value);        // "0x1F": a value, as short as it goes
std::string hexWord(uint32_t value);          // "0x0000001F": a 32-bit word, all eight digits
std::string hexAddress(const void* address);  // an address as a word
std::string groupedNumber(int64_t value);     // "3,000", "-2,147,483,648": a count or size in words
std::string rgbHex(unsigned red, unsigned green, unsigned blue);  // "#1FA0C0", as HTML writes colours
// A record's colour (0x00BBGGRR) as every command and report names it:
// "red" and "green", the two a gauge of this frame shows, by name; any other as "#RRGGBB".
std::string colourName(uint32_t colour);
std::string colourHex(uint32_t colour);  // "#RRGGBB", always
// A number as short as it reads back as the same double: "-183", "0.5",
// "1e+300", "nan", "inf" (whole numbers without an exponent up to 10^15), so
// that what one command writes another reads to the same value.
std::string numberWord(double value);

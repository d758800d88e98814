// The names Windows keeps for its devices. A file called NUL, CON, PRN, AUX,
// COM0 to COM9 or LPT0 to LPT9, in any case and with any extension ("nul.png",
// "Con.txt"), in any folder, is not a file: writing it writes to the device (or
// to nothing), so a name from input that becomes such a file name is refused.
#pragma once

#include <string>

inline bool isDeviceName(const std::string& fileName) {
    // Windows reads the name up to its first dot, blanks before it passed over.
    std::string base = fileName.substr(0, fileName.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    if (base.size() < 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)) return false;
    const std::string number = base.substr(3);
    // With a superscript 1, 2 or 3 (in UTF-8) too.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

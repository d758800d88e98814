// Reading a loaded module's resources the way a host does, by type, id and language.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The resource's bytes, or empty when the module has none of that type, id and language.
std::vector<uint8_t> resourceBytes(HMODULE module, const char* type, const char* name, WORD language);

// Every resource the module carries, one entry for each type, name and
// language, as "RT_BITMAP 255, language 0x0409" or "WAV GEAR_WARNING, language
// 0x0409", sorted.
std::vector<std::string> resourceList(HMODULE module);

struct VersionBlock {
    bool present = false;
    VS_FIXEDFILEINFO fixed{};
    std::vector<std::pair<std::string, std::string>> strings;  // the "040904b0" table, in stored order
    std::vector<uint32_t> translations;                        // language | code page << 16
};

VersionBlock versionBlock(HMODULE module, WORD language);

// The fixed part both gauges carry: version 1.0.0.0 of an application (type 1,
// not a library) for 32-bit Windows on MS-DOS, flags mask 0x3F, no flags, no date.
void expectGaugeVersionFixedPart(const VS_FIXEDFILEINFO& fixed);

inline uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}
inline uint32_t littleEndian16(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

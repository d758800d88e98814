// What a host wants to know of a module file before and after loading it,
// read from the file's PE headers. Plain C++: no Windows headers needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeExport {
    std::string name;
    uint32_t rva;
    bool inExecutableSection;  // a routine rather than a data record
};

struct PeImage {
    uint16_t machine = 0;  // 0x014C for 32-bit x86
    bool isDll = false;
    uintptr_t preferredBase = 0;
    uint32_t sizeOfImage = 0;
    uint32_t fileSize = 0;
    uint32_t resourceBytes = 0;  // size of the resource directory's data
    bool hasBaseRelocations = false;
    std::string exportName;  // the library name in the export directory
    std::vector<PeExport> exports;
    std::vector<std::string> importedDlls;
};

// DLL names compare without regard to case, as Windows' loader compares them.
bool sameDllName(const std::string& a, const std::string& b);

// False with the reason in *error when the file is not a readable PE image.
bool readPeImage(const std::string& path, PeImage* image, std::string* error);
bool parsePeImage(const std::vector<uint8_t>& file, PeImage* image, std::string* error);

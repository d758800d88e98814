// The records a 32-bit Windows module file is made of, as the PE/COFF format
// lays them out: field for field the IMAGE_* structures of winnt.h, in
// fixed-width fields only, so they read the same from a file's bytes on any
// machine (the native fuzzers read modules too). They are copied out of the
// bytes (memcpy), never laid over them, since a damaged file may put a header
// at any offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

struct DosHeader {
    uint16_t magic;  // "MZ"
    uint16_t unused[29];
    uint32_t ntHeadersOffset;  // e_lfanew
};

struct FileHeader {
    uint16_t machine;
    uint16_t numberOfSections;
    uint32_t timeDateStamp;
    uint32_t pointerToSymbolTable;
    uint32_t numberOfSymbols;
    uint16_t sizeOfOptionalHeader;
    uint16_t characteristics;
};

struct DataDirectory {
    uint32_t virtualAddress;
    uint32_t size;
};

constexpr int directoryCount = 16;

struct OptionalHeader32 {
    uint16_t magic;  // 0x10B
    uint8_t majorLinkerVersion, minorLinkerVersion;
    uint32_t sizeOfCode, sizeOfInitializedData, sizeOfUninitializedData;
    uint32_t addressOfEntryPoint, baseOfCode, baseOfData;
    uint32_t imageBase, sectionAlignment, fileAlignment;
    uint16_t majorOperatingSystemVersion, minorOperatingSystemVersion;
    uint16_t majorImageVersion, minorImageVersion;
    uint16_t majorSubsystemVersion, minorSubsystemVersion;
    uint32_t win32VersionValue, sizeOfImage, sizeOfHeaders, checkSum;
    uint16_t subsystem, dllCharacteristics;
    uint32_t sizeOfStackReserve, sizeOfStackCommit, sizeOfHeapReserve, sizeOfHeapCommit;
    uint32_t loaderFlags, numberOfRvaAndSizes;
    DataDirectory dataDirectory[directoryCount];
};

struct NtHeaders32 {
    uint32_t signature;  // "PE\0\0"
    FileHeader fileHeader;
    OptionalHeader32 optionalHeader;
};

struct SectionHeader {
    char name[8];
    uint32_t virtualSize, virtualAddress, sizeOfRawData, pointerToRawData;
    uint32_t pointerToRelocations, pointerToLinenumbers;
    uint16_t numberOfRelocations, numberOfLinenumbers;
    uint32_t characteristics;
};

struct ExportDirectory {
    uint32_t characteristics, timeDateStamp;
    uint16_t majorVersion, minorVersion;
    uint32_t name, base, numberOfFunctions, numberOfNames;
    uint32_t addressOfFunctions, addressOfNames, addressOfNameOrdinals;
};

struct ImportDescriptor {
    uint32_t originalFirstThunk, timeDateStamp, forwarderChain, name, firstThunk;
};

struct BaseRelocationBlock {
    uint32_t virtualAddress, sizeOfBlock;
};

struct ResourceDirectory {
    uint32_t characteristics, timeDateStamp;
    uint16_t majorVersion, minorVersion, numberOfNamedEntries, numberOfIdEntries;
};

struct ResourceDirectoryEntry {
    uint32_t name;          // an id, or (top bit) the offset of a counted UTF-16 name
    uint32_t offsetToData;  // (top bit) the offset of a directory, else of a data entry
};

struct ResourceDataEntry {
    uint32_t offsetToData, size, codePage, reserved;
};

// The header of a bitmap resource (BITMAPINFOHEADER), which the painter and
// the record checks read before Windows does.
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression, sizeImage;
    int32_t xPelsPerMeter, yPelsPerMeter;
    uint32_t clrUsed, clrImportant;
};

constexpr uint16_t dosMagic = 0x5A4D;           // "MZ"
constexpr uint32_t ntSignature = 0x00004550;    // "PE\0\0"
constexpr uint16_t optionalMagic32 = 0x10B;
constexpr uint16_t machineI386 = 0x014C;
constexpr uint16_t fileRelocationsStripped = 0x0001;
constexpr uint16_t fileExecutable = 0x0002;
constexpr uint16_t file32BitMachine = 0x0100;
constexpr uint16_t fileDll = 0x2000;
constexpr uint32_t sectionExecute = 0x20000000;
constexpr uint32_t sectionRead = 0x40000000;
constexpr uint32_t sectionWrite = 0x80000000;
constexpr uint32_t ordinalFlag = 0x80000000;
constexpr uint32_t resourceSubdirectory = 0x80000000;
constexpr uint32_t resourceNamed = 0x80000000;
constexpr uint16_t relocationAbsolute = 0;
constexpr uint16_t relocationHighLow = 3;

enum Directory { exports = 0, imports = 1, resources = 2, baseRelocations = 5, tls = 9, loadConfig = 10 };

// The predefined resource types this project meets.
constexpr uint32_t resourceBitmap = 2;
constexpr uint32_t resourceVersion = 16;

// The format's sizes and offsets, as the format publishes them.
static_assert(sizeof(DosHeader) == 64 && offsetof(DosHeader, ntHeadersOffset) == 0x3C, "DOS header");
static_assert(sizeof(FileHeader) == 20 && offsetof(FileHeader, sizeOfOptionalHeader) == 16, "file header");
static_assert(sizeof(DataDirectory) == 8, "data directory");
static_assert(offsetof(OptionalHeader32, imageBase) == 28 && offsetof(OptionalHeader32, sizeOfImage) == 56 &&
                  offsetof(OptionalHeader32, sizeOfHeaders) == 60 && offsetof(OptionalHeader32, dllCharacteristics) == 70 &&
                  offsetof(OptionalHeader32, numberOfRvaAndSizes) == 92 && offsetof(OptionalHeader32, dataDirectory) == 96,
              "optional header offsets");
static_assert(sizeof(OptionalHeader32) == 224, "optional header with its 16 directories");
static_assert(sizeof(NtHeaders32) == 248 && offsetof(NtHeaders32, optionalHeader) == 24, "NT headers");
static_assert(sizeof(SectionHeader) == 40 && offsetof(SectionHeader, characteristics) == 36, "section header");
static_assert(sizeof(ExportDirectory) == 40 && offsetof(ExportDirectory, addressOfNameOrdinals) == 36, "export directory");
static_assert(sizeof(ImportDescriptor) == 20 && offsetof(ImportDescriptor, firstThunk) == 16, "import descriptor");
static_assert(sizeof(BaseRelocationBlock) == 8, "base relocation block");
static_assert(sizeof(ResourceDirectory) == 16 && offsetof(ResourceDirectory, numberOfIdEntries) == 14,
              "resource directory");
static_assert(sizeof(ResourceDirectoryEntry) == 8 && sizeof(ResourceDataEntry) == 16, "resource entries");
static_assert(sizeof(BitmapInfoHeader) == 40 && offsetof(BitmapInfoHeader, clrImportant) == 36, "bitmap header");

}  // namespace pe

#ifdef _WIN32
#include <windows.h>
// Field for field Windows' own: the same offsets as winnt.h and wingdi.h.
static_assert(sizeof(pe::DosHeader) == sizeof(IMAGE_DOS_HEADER) &&
                  offsetof(pe::DosHeader, ntHeadersOffset) == offsetof(IMAGE_DOS_HEADER, e_lfanew),
              "IMAGE_DOS_HEADER");
static_assert(sizeof(pe::NtHeaders32) == sizeof(IMAGE_NT_HEADERS32) &&
                  offsetof(pe::OptionalHeader32, dataDirectory) == offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) &&
                  offsetof(pe::OptionalHeader32, sizeOfImage) == offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage),
              "IMAGE_NT_HEADERS32");
static_assert(sizeof(pe::SectionHeader) == sizeof(IMAGE_SECTION_HEADER) &&
                  offsetof(pe::SectionHeader, characteristics) == offsetof(IMAGE_SECTION_HEADER, Characteristics),
              "IMAGE_SECTION_HEADER");
static_assert(sizeof(pe::ExportDirectory) == sizeof(IMAGE_EXPORT_DIRECTORY) &&
                  sizeof(pe::ImportDescriptor) == sizeof(IMAGE_IMPORT_DESCRIPTOR) &&
                  sizeof(pe::ResourceDirectory) == sizeof(IMAGE_RESOURCE_DIRECTORY) &&
                  sizeof(pe::ResourceDataEntry) == sizeof(IMAGE_RESOURCE_DATA_ENTRY),
              "IMAGE_EXPORT_DIRECTORY, IMAGE_IMPORT_DESCRIPTOR, IMAGE_RESOURCE_*");
static_assert(sizeof(pe::BitmapInfoHeader) == sizeof(BITMAPINFOHEADER) &&
                  offsetof(pe::BitmapInfoHeader, clrImportant) == offsetof(BITMAPINFOHEADER, biClrImportant),
              "BITMAPINFOHEADER");
#endif

/*
 * Reads a module's PE headers straight from the file's bytes, without loading the module.
 * readPeImage collects the bytes and parsePeImage walks them: the DOS and PE headers, the optional
 * header, the section table, then the data directories. Directories hold addresses relative to the
 * loaded image, so the sections must be gathered first to turn these into file offsets. Reads go
 * through a bounds-checked view that yields zero or an empty string past the end.
 */
#include "pe_image.h"

#include <cstdio>

namespace {

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize, characteristics;
};

// Keeps a reference to the bytes, not a copy, so the vector must outlive the view.
class FileView {
public:
    explicit FileView(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool has(uint64_t offset, uint64_t count) const { return offset + count <= bytes_.size(); }
    uint32_t u16(uint64_t offset) const { return has(offset, 2) ? bytes_[offset] | bytes_[offset + 1] << 8 : 0; }
    // Values are little-endian: the bytes 50 45 00 00 give 0x4550 from the low half and 0 from the
    // high half, hence 0x00004550.
    uint32_t u32(uint64_t offset) const { return has(offset, 4) ? u16(offset) | u16(offset + 2) << 16 : 0; }
    // Stops at a zero byte, at the end of the file or at 256 characters, so an unterminated name
    // still ends.
    std::string string(uint64_t offset) const {
        std::string text;
        while (has(offset, 1) && bytes_[offset] && text.size() < 256) text += static_cast<char>(bytes_[offset++]);
        return text;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

constexpr uint32_t sectionExecutable = 0x20000000;

}  // namespace

bool parsePeImage(const std::vector<uint8_t>& file, PeImage* image, std::string* error) {
    FileView view(file);
    *image = PeImage{};
    image->fileSize = static_cast<uint32_t>(file.size());
    // The first 64 bytes include the four at 0x3C, where the offset of the PE header is read next.
    if (!view.has(0, 64) || view.u16(0) != 0x5A4D) {
        *error = "not a Windows module (no MZ header)";
        return false;
    }
    const uint32_t pe = view.u32(0x3C);
    // 24 bytes are the signature and the file header, which covers the fields read up to pe + 22.
    if (!view.has(pe, 24) || view.u32(pe) != 0x00004550) {
        *error = "not a Windows module (no PE header)";
        return false;
    }
    image->machine = static_cast<uint16_t>(view.u16(pe + 4));
    const uint32_t sectionCount = view.u16(pe + 6);
    const uint32_t optionalSize = view.u16(pe + 20);
    image->isDll = (view.u16(pe + 22) & 0x2000) != 0;
    const uint32_t optional = pe + 24;
    if (view.u16(optional) != 0x10B) {
        *error = "not a 32-bit module (its optional header is not PE32)";
        return false;
    }
    image->preferredBase = view.u32(optional + 28);
    image->sizeOfImage = view.u32(optional + 56);
    const uint32_t directoryCount = view.u32(optional + 92);
    auto directory = [&](uint32_t index, uint32_t* rva, uint32_t* size) {
        *rva = index < directoryCount ? view.u32(optional + 96 + 8 * index) : 0;
        *size = index < directoryCount ? view.u32(optional + 100 + 8 * index) : 0;
    };

    std::vector<Section> sections;
    // The table's place follows from the size the file states for its optional header, not from a
    // fixed size.
    const uint32_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint32_t at = sectionTable + 40 * i;
        if (!view.has(at, 40)) {
            *error = "its section table is cut short";
            return false;
        }
        sections.push_back({view.u32(at + 12), view.u32(at + 8), view.u32(at + 20), view.u32(at + 16),
                            view.u32(at + 36)});
    }
    auto sectionOf = [&](uint32_t rva) -> const Section* {
        for (const Section& section : sections) {
            // The larger of the two sizes counts, as either may exceed the other: the raw size is
            // rounded up for the file, and the virtual size can include zero-filled memory the
            // file does not store.
            const uint32_t span = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
            if (rva >= section.virtualAddress && rva - section.virtualAddress < span) return &section;
        }
        return nullptr;
    };
    // With a section at 0x1000 stored from 0x400, address 0x1010 becomes offset 0x410. An address
    // in no section becomes the file's size, where reads find nothing and give 0 or "".
    auto fileOffset = [&](uint32_t rva) -> uint64_t {
        const Section* section = sectionOf(rva);
        return section ? uint64_t{section->rawOffset} + (rva - section->virtualAddress) : file.size();
    };

    uint32_t rva, size;
    directory(0, &rva, &size);
    if (rva && size) {
        const uint64_t at = fileOffset(rva);
        image->exportName = view.string(fileOffset(view.u32(at + 12)));
        const uint32_t nameCount = view.u32(at + 24);
        const uint64_t functions = fileOffset(view.u32(at + 28));
        const uint64_t names = fileOffset(view.u32(at + 32));
        const uint64_t ordinals = fileOffset(view.u32(at + 36));
        // The limit of 4096 bounds the work when the count in the file is absurd. Exports that
        // have only an ordinal are not listed, as the loop goes by name.
        for (uint32_t i = 0; i < nameCount && i < 4096; ++i) {
            // Name i leads to its address through the ordinal table: if entry 2 there holds 5, the
            // address is read at functions + 20.
            const uint32_t target = view.u32(functions + 4 * view.u16(ordinals + 2 * i));
            const Section* section = sectionOf(target);
            image->exports.push_back({view.string(fileOffset(view.u32(names + 4 * i))), target,
                                      section && (section->characteristics & sectionExecutable)});
        }
    }
    directory(1, &rva, &size);
    if (rva && size) {
        // Import descriptors are 20 bytes each; the list ends at one whose name address is zero,
        // or where the file ends.
        for (uint64_t at = fileOffset(rva); view.has(at, 20) && view.u32(at + 12); at += 20)
            image->importedDlls.push_back(view.string(fileOffset(view.u32(at + 12))));
    }
    directory(2, &rva, &size);
    image->resourceBytes = size;
    directory(5, &rva, &size);
    image->hasBaseRelocations = rva != 0 && size != 0;
    return true;
}

// Only A to Z are folded, independent of the locale; other bytes must match exactly.
bool sameDllName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool readPeImage(const std::string& path, PeImage* image, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return parsePeImage(bytes, image, error);
}

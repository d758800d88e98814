#include "module_damage.h"

#include "common/file_bytes.h"
#include "stand_in/module_image.h"

ModuleBytes::ModuleBytes(const std::string& path) {
    if (!readPeFile(path, &file_, &why_)) return;
    bytes_ = file_.bytes;
    const ModuleImage image(file_.image, file_.image.imageBase, "module");
    records_ = walkRecords(image, file_.image.imageBase + file_.image.exportRva("Linkage"));
    if (records_.gauges.empty()) why_ = path + " holds no gauge to damage";
}

const WalkedElement& ModuleBytes::text(size_t index) const { return *gauge().textElements().at(index); }

const WalkedElement& ModuleBytes::bitmap() const {
    for (const WalkedElement& element : gauge().elements)
        if (element.isBitmap()) return element;
    return gauge().elements.front();
}

const PeSection& ModuleBytes::section(const std::string& name) const {
    for (const PeSection& section : pe().sections)
        if (section.name == name) return section;
    return pe().sections.front();
}

int64_t ModuleBytes::offsetOfRva(uint32_t rva) const {
    const uint8_t* at = pe().at(rva, 1);
    return at ? at - file_.bytes.data() : -1;
}

int64_t ModuleBytes::offsetOfAddress(uint32_t address) const { return offsetOfRva(address - pe().imageBase); }

uint64_t ModuleBytes::sectionHeaderOffset(size_t index) const {
    const uint64_t optionalSize = bytes_[pe().ntHeadersOffset + 20] | bytes_[pe().ntHeadersOffset + 21] << 8;
    return pe().ntHeadersOffset + 24 + optionalSize + 40 * index;
}

int64_t ModuleBytes::resourceOffset(uint32_t type, uint32_t id) const {
    const PeResource* resource = pe().findResource(type, id);
    return resource ? offsetOfRva(resource->rva) : -1;
}

int64_t ModuleBytes::findWords(const std::string& name, const std::vector<uint32_t>& words) const {
    const PeSection& in = section(name);
    for (uint64_t at = in.rawOffset; at + 4 * words.size() <= uint64_t{in.rawOffset} + in.rawSize; at += 4) {
        bool all = true;
        for (size_t i = 0; i < words.size() && all; ++i) all = word(at + 4 * i) == words[i];
        if (all) return static_cast<int64_t>(at);
    }
    return -1;
}

int64_t ModuleBytes::findBytes(const std::string& name, const std::string& wanted) const {
    const PeSection& in = section(name);
    const std::string raw(bytes_.begin() + in.rawOffset, bytes_.begin() + in.rawOffset + in.rawSize);
    const size_t found = raw.find(wanted);
    return found == std::string::npos ? -1 : static_cast<int64_t>(in.rawOffset + found);
}

uint32_t ModuleBytes::word(uint64_t offset) const {
    return bytes_[offset] | bytes_[offset + 1] << 8 | bytes_[offset + 2] << 16 | uint32_t{bytes_[offset + 3]} << 24;
}

void ModuleBytes::putWord(uint64_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void ModuleBytes::putByte(uint64_t offset, uint8_t value) { bytes_[offset] = value; }

void ModuleBytes::putField(uint32_t address, uint32_t field, uint32_t value) {
    putWord(static_cast<uint64_t>(offsetOfAddress(address + field)), value);
}

void ModuleBytes::truncate(uint64_t length) {
    if (length < bytes_.size()) bytes_.resize(length);
}

std::string ModuleBytes::write(const std::string& path) const {
    std::string error;
    writeFileBytes(path, bytes_, &error);
    return path;
}

/*
 * Builds a block of zeroed bytes that answers reads as if it lay at a chosen 32-bit address. Space
 * is handed out front to back by reserve and is not given back; the record writers call it and
 * then fill in only the words that matter, leaving the rest zero. Since records hold each other's
 * addresses, the ones pointed to are built first, or linked afterwards with setWord.
 */
#include "record_builder.h"

#include <stdexcept>

namespace layout = recordLayout;

// The first 16 bytes stay unused, so the first record lies at base + 16.
RecordBuilder::RecordBuilder(uint32_t size, uint32_t base) : bytes_(size), base_(base), next_(base + 16) {}

const uint8_t* RecordBuilder::at(uint32_t address, uint32_t count) const {
    if (address < base_) return nullptr;
    // Held in 64 bits, so that adding a large count cannot wrap round and pass the check.
    const uint64_t into = address - base_;
    return into + count <= bytes_.size() ? bytes_.data() + into : nullptr;
}

uint32_t RecordBuilder::reserve(uint32_t bytes) {
    const uint32_t address = next_;
    if (uint64_t{address - base_} + bytes > bytes_.size()) throw std::length_error("the test's records fill their image");
    // Rounds up to whole words: 7 bytes move the next address on by 8.
    next_ += (bytes + 3) & ~3u;
    return address;
}

void RecordBuilder::setWord(uint32_t address, uint32_t value) {
    if (!at(address, 4)) throw std::out_of_range("a word outside the test's records");
    uint8_t* to = bytes_.data() + (address - base_);
    for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(value >> (8 * i));
}

void RecordBuilder::setBytes(uint32_t address, const std::string& bytes) {
    if (!at(address, static_cast<uint32_t>(bytes.size()))) throw std::out_of_range("bytes outside the test's records");
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + (address - base_));
}

uint32_t RecordBuilder::string(const std::string& text) {
    // The extra byte is never written; its zero ends the text.
    const uint32_t address = reserve(static_cast<uint32_t>(text.size()) + 1);
    setBytes(address, text);
    return address;
}

uint32_t RecordBuilder::list(const std::vector<uint32_t>& entries, bool ended) {
    const uint32_t address = reserve(4 * static_cast<uint32_t>(entries.size() + (ended ? 1 : 0)));
    for (size_t i = 0; i < entries.size(); ++i) setWord(address + 4 * static_cast<uint32_t>(i), entries[i]);
    return address;
}

uint32_t RecordBuilder::linkage(const std::vector<uint32_t>& descriptors) {
    const uint32_t size = layout::linkageDescriptors + 4 * static_cast<uint32_t>(descriptors.size() + 1);
    // A short list still gets the full record size, so the whole of Linkage can be read.
    const uint32_t address = reserve(size < layout::linkageSize ? layout::linkageSize : size);
    for (size_t i = 0; i < descriptors.size(); ++i)
        setWord(address + layout::linkageDescriptors + 4 * static_cast<uint32_t>(i), descriptors[i]);
    return address;
}

uint32_t RecordBuilder::descriptor(uint32_t name, uint32_t elements) {
    const uint32_t address = reserve(layout::descriptorSize);
    setWord(address + layout::descriptorName, name);
    setWord(address + layout::descriptorElements, elements);
    return address;
}

uint32_t RecordBuilder::element(uint32_t kind, uint32_t children, uint32_t descriptor) {
    // Kinds other than text and bitmap get the common part alone.
    const uint32_t size = kind == layout::kindText     ? layout::textSize
                          : kind == layout::kindBitmap ? layout::bitmapSize
                                                       : layout::commonSize;
    const uint32_t address = reserve(size);
    setWord(address + layout::elementKind, kind);
    setWord(address + layout::elementChildren, children);
    setWord(address + layout::elementDescriptor, descriptor);
    return address;
}

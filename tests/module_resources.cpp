#include "module_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<uint8_t> resourceBytes(HMODULE module, const char* type, const char* name, WORD language) {
    HRSRC found = FindResourceExA(module, type, name, language);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* bytes = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes) return {};
    // The copy stays valid after the module is unloaded, which the locked pointer does not.
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, found));
}

namespace {

std::string resourceName(const char* name) {
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

std::string resourceTypeName(const char* type) {
    if (!IS_INTRESOURCE(type)) return type;
    switch (reinterpret_cast<uintptr_t>(type)) {
        case 1: return "RT_CURSOR";
        case 2: return "RT_BITMAP";
        case 3: return "RT_ICON";
        case 4: return "RT_MENU";
        case 5: return "RT_DIALOG";
        case 6: return "RT_STRING";
        case 10: return "RT_RCDATA";
        case 14: return "RT_GROUP_ICON";
        case 16: return "RT_VERSION";
        case 24: return "RT_MANIFEST";
        default: return "resource type " + resourceName(type);
    }
}

BOOL CALLBACK listLanguage(HMODULE, const char* type, const char* name, WORD language, LONG_PTR list) {
    char entry[32];
    std::snprintf(entry, sizeof entry, ", language 0x%04X", language);
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(resourceTypeName(type) + " " + resourceName(name) +
                                                                 entry);
    return TRUE;
}

BOOL CALLBACK listName(HMODULE module, const char* type, char* name, LONG_PTR list) {
    EnumResourceLanguagesA(module, type, name, listLanguage, list);
    return TRUE;
}

BOOL CALLBACK listType(HMODULE module, char* type, LONG_PTR list) {
    EnumResourceNamesA(module, type, listName, list);
    return TRUE;
}

}  // namespace

std::vector<std::string> resourceList(HMODULE module) {
    std::vector<std::string> list;
    EnumResourceTypesA(module, listType, reinterpret_cast<LONG_PTR>(&list));
    std::sort(list.begin(), list.end());
    return list;
}

namespace {

// A version block is a tree of nodes: length, value length, type, a UTF-16
// key, padding to 4 bytes, the value, then the children, each 4-byte aligned.
struct VersionNode {
    // All are offsets except valueBytes, a size; end is one past the node, and children is where
    // the first child would start, not a count.
    size_t start, end, value, valueBytes;
    std::string key;
    size_t children;
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t align4(size_t at) { return (at + 3) & ~size_t{3}; }

// Leaves the offset just past the terminator, where readNode goes on to align the value. Each unit
// outside ASCII becomes one '?'.
std::string utf16ToAscii(const std::vector<uint8_t>& bytes, size_t* at, size_t end) {
    std::string text;
    while (*at + 1 < end) {
        const uint32_t unit = littleEndian16(bytes, *at);
        *at += 2;
        if (!unit) break;
        text += unit < 128 ? static_cast<char>(unit) : '?';
    }
    return text;
}

bool readNode(const std::vector<uint8_t>& bytes, size_t start, size_t limit, VersionNode* node) {
    if (start + 6 > limit) return false;
    const size_t length = littleEndian16(bytes, start);
    const size_t valueLength = littleEndian16(bytes, start + 2);
    const bool text = littleEndian16(bytes, start + 4) == 1;
    // A length under 6 cannot hold the header; accepting 0 would keep forEachChild at the same
    // offset for ever.
    if (length < 6 || start + length > limit) return false;
    node->start = start;
    node->end = start + length;
    size_t at = start + 6;
    node->key = utf16ToAscii(bytes, &at, node->end);
    node->value = align4(at);
    node->valueBytes = text ? 2 * valueLength : valueLength;
    node->children = align4(node->value + node->valueBytes);
    return true;
}

template <typename Visit>
void forEachChild(const std::vector<uint8_t>& bytes, const VersionNode& parent, Visit visit) {
    VersionNode child;
    // The walk ends at the first node that does not fit its parent, which also covers a node
    // without children.
    for (size_t at = parent.children; readNode(bytes, at, parent.end, &child); at = align4(child.end)) visit(child);
}

}  // namespace

VersionBlock versionBlock(HMODULE module, WORD language) {
    VersionBlock block;
    const std::vector<uint8_t> bytes = resourceBytes(module, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), language);
    VersionNode root;
    if (bytes.empty() || !readNode(bytes, 0, bytes.size(), &root) || root.key != "VS_VERSION_INFO") return block;
    // A shorter value leaves the fixed part zeroed.
    if (root.valueBytes >= sizeof(VS_FIXEDFILEINFO))
        std::memcpy(&block.fixed, &bytes[root.value], sizeof(VS_FIXEDFILEINFO));
    block.present = true;
    forEachChild(bytes, root, [&](const VersionNode& info) {
        if (info.key == "StringFileInfo") {
            forEachChild(bytes, info, [&](const VersionNode& table) {
                if (table.key != "040904b0") return;
                forEachChild(bytes, table, [&](const VersionNode& entry) {
                    // The text is read up to its terminator or the node's end, whatever value
                    // length is stored.
                    size_t at = entry.value;
                    block.strings.emplace_back(entry.key, utf16ToAscii(bytes, &at, entry.end));
                });
            });
        } else if (info.key == "VarFileInfo") {
            forEachChild(bytes, info, [&](const VersionNode& var) {
                // Each translation takes 4 bytes: 09 04 B0 04 reads as 0x04B00409. A shorter
                // remainder is ignored.
                for (size_t at = var.value; at + 4 <= var.value + var.valueBytes; at += 4)
                    block.translations.push_back(littleEndian32(bytes, at));
            });
        }
    });
    return block;
}

void expectGaugeVersionFixedPart(const VS_FIXEDFILEINFO& fixed) {
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 0x00010004u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    // The or is zero only when both halves of the date are.
    EXPECT_EQ(fixed.dwFileDateMS | fixed.dwFileDateLS, 0u);
}

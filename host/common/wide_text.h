// panelhost keeps text as UTF-8 and speaks UTF-16 to Windows, so that a path
// outside the machine's code page ("ünï cødé 日本") reaches the file system
// unchanged, and what it prints and writes is UTF-8.
#pragma once

#include <filesystem>
#include <string>

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);

inline std::filesystem::path pathFromUtf8(const std::string& path) { return std::filesystem::path(wideFromUtf8(path)); }
inline std::string utf8FromPath(const std::filesystem::path& path) { return utf8FromWide(path.wstring()); }

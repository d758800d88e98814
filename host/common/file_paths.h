// Small path helpers for file names given on the command line or in
// scenario and panel files (either slash works on Windows).
#pragma once

#include <string>

// The folder part of a path, "" for a bare file name.
inline std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

inline std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline bool isAbsolutePath(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// `path` as seen from `folder`: unchanged when absolute or when folder is "".
inline std::string resolvePath(const std::string& folder, const std::string& path) {
    if (folder.empty() || isAbsolutePath(path)) return path;
    return folder + "/" + path;
}

inline bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        const char a = text[text.size() - ending.size() + i];
        const char b = ending[i];
        if ((a | 0x20) != (b | 0x20) && a != b) return false;
    }
    return true;
}

#include "missing_input.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "file_paths.h"
#include "nearest_word.h"
#include "wide_text.h"

namespace {

bool isThere(const std::string& path) {
    return GetFileAttributesW(wideFromUtf8(path.empty() ? std::string(".") : path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names of the entries of a folder ("" the current one), in name order so a guess is the same everywhere.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wideFromUtf8(resolvePath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = utf8FromWide(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found) && names.size() < 10000);
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Where the builds of the kit and the repository put their modules.
constexpr char buildFolder[] = "dist";

}  // namespace

bool nothingAt(const std::string& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD why = GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND || why == ERROR_INVALID_NAME;
}

std::string missingInputWords(const MissingInput& input) {
    const std::string words = "cannot open " + input.path + ": ";
    const std::string folder = input.lookedUp ? input.folder : folderOf(input.path);
    const std::string name = fileNameOf(input.path);
    if (!folder.empty() && !isThere(folder)) return words + "no such folder " + folder;
    std::string said = words + "no such " + input.noun;
    if (input.lookedUp) said += " in " + (folder.empty() ? std::string("the current folder") : folder);
    // The build's own folder beside it holds one of that name.
    const std::string built = resolvePath(resolvePath(folder, buildFolder), name);
    if (isThere(built) && input.lookedUp && input.folderOption)
        return said + "; a module of the build is in " + resolvePath(folder, buildFolder) + ": use " +
               input.folderOption + " " + resolvePath(folder, buildFolder);
    const std::string nearest = nearestWord(name, namesIn(folder));
    if (!nearest.empty()) return said + "; did you mean " + resolvePath(folder, nearest) + "?";
    // A name looked up can only be found in its folder; a path can be given as another.
    if (isThere(built))
        return said + (input.lookedUp ? "; a module of that name is in " + resolvePath(folder, buildFolder)
                                      : "; did you mean " + built + "?");
    return said;
}

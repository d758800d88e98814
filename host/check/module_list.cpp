/*
 * Turns the given paths into a flat list of modules, keeping the order of the paths, and stops at
 * the first one that yields none. A folder goes through listFolder, which gathers, sorts and then
 * appends its files; another path is opened once to prove it readable and kept as given. Modules
 * found before a failure stay in *modules, so the caller must go by the return value.
 */
#include "module_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/file_paths.h"
#include "common/missing_input.h"
#include "common/text_fields.h"
#include "common/wide_text.h"

namespace {

// Case aside first, as a file list shows them, then byte for byte, so the
// order is the same on every machine.
bool namedBefore(const std::string& first, const std::string& second) {
    const std::string firstFolded = lowerCase(first), secondFolded = lowerCase(second);
    return firstFolded != secondFolded ? firstFolded < secondFolded : first < second;
}

// The folder must not be empty, since back() needs a character; listModules has refused empty
// paths by then. "gauges" and "a.gau" give "gauges/a.gau".
std::string inFolder(const std::string& folder, const std::string& name) {
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

bool listFolder(const std::string& folder, std::vector<std::string>* modules, std::string* error) {
    std::vector<std::string> names;
    std::error_code failure;
    for (std::filesystem::directory_iterator entry(pathFromUtf8(folder), failure), end; !failure && entry != end;
         entry.increment(failure)) {
        const std::string name = utf8FromPath(entry->path().filename());
        std::error_code ignored;
        // An entry whose type cannot be read counts as no file, and a folder named like a module
        // is passed over.
        if (endsWithIgnoringCase(name, ".gau") && entry->is_regular_file(ignored)) names.push_back(name);
    }
    if (failure) {
        *error = "cannot read the folder " + folder + ": " + failure.message();
        return false;
    }
    if (names.empty()) {
        *error = "no module in " + folder + ": it holds no .gau file";
        return false;
    }
    std::sort(names.begin(), names.end(), namedBefore);
    // Appending waits until the whole folder is read, so a folder that fails adds nothing.
    for (const std::string& name : names) modules->push_back(inFolder(folder, name));
    return true;
}

}  // namespace

bool listModules(const std::vector<std::string>& paths, std::vector<std::string>* modules, std::string* error) {
    for (const std::string& path : paths) {
        if (path.empty()) {
            *error = "an empty path names no module";
            return false;
        }
        std::error_code ignored;
        if (std::filesystem::is_directory(pathFromUtf8(path), ignored)) {
            if (!listFolder(path, modules, error)) return false;
            continue;
        }
        std::FILE* file = _wfopen(wideFromUtf8(path).c_str(), L"rb");
        if (!file) {
            MissingInput missing(path);
            missing.noun = "file or folder";
            *error = nothingAt(path) ? missingInputWords(missing) : "cannot open " + path;
            return false;
        }
        std::fclose(file);
        modules->push_back(path);
    }
    return true;
}

// The one wording every command uses for an input that is not there, a
// module, a panel or scenario file, or a folder, with the hint that applies:
//
//   cannot open dist/Altimo.gua: no such file; did you mean dist/Altimo.gau?
//   cannot open ../old/Altimo.gau: no such folder ../old
//   cannot open Altimo.gau: no such file in the current folder; a module of
//       the build is in dist: use --modules dist
#pragma once

#include <string>
#include <utility>

struct MissingInput {
    explicit MissingInput(std::string given) : path(std::move(given)) {}
    MissingInput(std::string given, bool byName, std::string searched, const char* option)
        : path(std::move(given)), lookedUp(byName), folder(std::move(searched)), folderOption(option) {}

    std::string path;  // as the command would have opened it
    // A name looked up in a folder (a scenario's `gauge NAME`, a panel's
    // module), not a path given as it is: the words name the folder searched.
    bool lookedUp = false;
    std::string folder;                  // that folder, "" for the current one
    const char* folderOption = nullptr;  // the option that chooses it ("--modules"), when the command has one
    const char* noun = "file";           // "file or folder" for an input that may be either
};

// Whether nothing at all is at the path: no file, no folder, not even the folder it names.
bool nothingAt(const std::string& path);

// "cannot open PATH: no such ..." and its hint, for an input nothing is at.
std::string missingInputWords(const MissingInput& input);
inline std::string missingInputWords(const std::string& path) {
    return missingInputWords(MissingInput(path));
}

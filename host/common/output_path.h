// What stands where panelhost is about to write, as Windows under Wine shows
// it: a Linux symbolic link to a folder looks like a reparse point, one to a
// file looks like its target (only the path the handle ends at tells), and a
// dangling one is not seen at all (only creating a new file there fails).
// So outputs are made with CREATE_NEW, which never follows a link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which file a path names (volume serial and file index), whatever the path's spelling.
struct FileIdentity {
    bool known = false;
    unsigned long volume = 0;
    unsigned long indexHigh = 0;
    unsigned long indexLow = 0;
};
FileIdentity fileIdentity(const std::string& path);  // known = false when nothing is there
bool sameFile(const FileIdentity& a, const FileIdentity& b);

enum class PathKind { nothing, file, folder, link };
// A link is a reparse point, or an entry whose handle ends at another path than its own.
PathKind pathKind(const std::string& path);

// Where nothing shows, whether something is there all the same: a dangling
// link. Found by making a new file there, removed again at once.
bool isLinkToNothing(const std::string& path);

// Creates a file that is not there yet (never through a link, dangling or
// not) and returns its Windows HANDLE, open for writing; null with why in *error.
void* createNewFile(const std::string& path, std::string* error);
// Creates `path` as a new file with these bytes; fails, with the reason in
// *error, when anything is there, a dangling link included.
bool writeNewFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// An input of the command, for the words of a refusal ("the module a.gau").
struct CommandInput {
    std::string what;
    std::string path;
};

// Why `path`, an output file given on the command line (`what`, e.g.
// "--junit a.xml"), may not be written: a link, or one of the inputs. "" when it may.
std::string outputFileProblem(const std::string& what, const std::string& path, const std::vector<CommandInput>& inputs);

// Replaces the file at `path`, which must be a file and no link, with these
// bytes: written whole into a new file beside it, then renamed over it, so it
// holds its old bytes or the new ones, never a mix. False with the reason in
// *error, the file as it was and nothing left beside it.
bool replaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// Writes an output file given on the command line: a new one made without
// following any link, an existing one replaced. False with the reason in *error.
bool writeOutputFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The copies of the module files that live and diff load, each in a folder
// of its own under a temporary folder of the run. Loading a copy leaves the
// file itself free: Windows lets no one replace a module file while it is
// loaded, so a rebuild could not write it, and a gauge that crashed stays
// loaded (it is never unloaded) while its rebuilt file is loaded beside it.
// And two loads of one file would be one module, whose static records two
// hosts would share: diff compares a module with itself through two copies.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ModuleCopies {
public:
    // The temporary folder is named for the command: panelhost-live-PID.
    explicit ModuleCopies(const char* command) : command_(command) {}
    // Removes every copy Windows lets go of.
    ~ModuleCopies();
    ModuleCopies(const ModuleCopies&) = delete;
    ModuleCopies& operator=(const ModuleCopies&) = delete;

    // A fresh copy of the file, under its own name; "" with the reason in
    // *error when it cannot be made.
    std::string copyOf(const std::string& path, std::string* error);
    // The message with every copy's path replaced by the path of its file.
    std::string withOriginalPaths(std::string message) const;

private:
    const char* command_;
    std::string folder_;  // "" until the first copy
    int made_ = 0;
    std::vector<std::pair<std::string, std::string>> copies_;  // copy, original
    std::vector<std::string> folders_;
};

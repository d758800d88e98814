// Notices when a module file is replaced: its size or last write time
// changes. A file seen changing is reported once it has held still for one
// look more, so a module still being written is not loaded half-written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class ModuleWatcher {
public:
    explicit ModuleWatcher(const std::vector<std::string>& paths);
    // Looks at every file; the indexes of those replaced since the last report.
    std::vector<size_t> look();

private:
    struct Stamp {
        bool present = false;
        uint64_t size = 0;
        FILETIME written = {0, 0};
        bool operator==(const Stamp& other) const;
    };
    static Stamp stampOf(const std::string& path);
    struct Watched {
        std::string path;
        Stamp loaded;   // what the file was when last reported (or at the start)
        Stamp seen;     // what the last look saw
    };
    std::vector<Watched> files_;
};

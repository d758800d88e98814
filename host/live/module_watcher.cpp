/*
 * Finds replaced files by comparing each file's present stamp with two earlier ones: that of the
 * previous look and that of the last report. The constructor sets both to the file's state at that
 * moment, so look reports only what changes afterwards.
 */
#include "module_watcher.h"

#include "common/wide_text.h"

bool ModuleWatcher::Stamp::operator==(const Stamp& other) const {
    return present == other.present && size == other.size &&
           written.dwLowDateTime == other.written.dwLowDateTime &&
           written.dwHighDateTime == other.written.dwHighDateTime;
}

ModuleWatcher::Stamp ModuleWatcher::stampOf(const std::string& path) {
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A file whose attributes cannot be read gets the default stamp, which look does not report.
    if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.present = true;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.written = data.ftLastWriteTime;
    return stamp;
}

ModuleWatcher::ModuleWatcher(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const Stamp now = stampOf(path);
        files_.push_back(Watched{path, now, now});
    }
}

std::vector<size_t> ModuleWatcher::look() {
    std::vector<size_t> replaced;
    for (size_t i = 0; i < files_.size(); ++i) {
        Watched& file = files_[i];
        // If the size was 100 at the start and successive looks find 60, 120 and 120, only the
        // third look reports the file.
        const Stamp now = stampOf(file.path);
        // Reported once it has held still since the last look, and is there.
        if (now == file.seen && !(now == file.loaded) && now.present) {
            file.loaded = now;
            replaced.push_back(i);
        }
        file.seen = now;
    }
    return replaced;
}

// The folder a command writes its outputs into (run's snapshots, trace, sound
// and report, diff's report), and the one place that decides what may be
// written there. panelhost replaces only what it wrote itself: each run lists
// its files in FOLDER/.panelhost-outputs, and the next run removes those
// (while they are still plain files) and nothing else. Before anything is
// written the run is refused (CommandError, exitUsage, naming the file) when
// one of its files would land on a file panelhost did not write, on a link,
// or on one of the command's inputs, or when another run holds the folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/output_path.h"

constexpr char outputListName[] = ".panelhost-outputs";
constexpr char outputLockName[] = ".panelhost-lock";

// Makes the folder when it is not there; CommandError (exitCannotWrite)
// with the system's reason, or "a file is in the way", when it cannot be.
void makeOutputFolder(const std::string& folder);

class OutputFolder {
public:
    // `option` names the folder in refusals ("--out out"); `names` are every
    // file this run may write there.
    OutputFolder(const std::string& option, const std::string& folder, const std::vector<std::string>& names,
                 const std::vector<CommandInput>& inputs);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }
    // Writes one of the names given; CommandError (exitCannotWrite) when it cannot.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // One of the names given, made new and open for writing as it goes (the
    // caller closes it); CommandError (exitCannotWrite) when it cannot be.
    std::FILE* openStream(const std::string& name) const;
    // For a run whose names come as it goes (live's snapshots): lists one
    // more name under the rules the constructor holds its names to, and writes
    // it; a name this run wrote before is replaced. CommandError as the
    // constructor's refusals and write()'s failures, with nothing written.
    void writeAdded(const std::string& name, const std::vector<uint8_t>& bytes);

private:
    [[noreturn]] void refuse(const std::string& why) const;
    const CommandInput* inputAt(const std::string& path) const;
    // Refuses a name whose path holds a link, a folder, an input, or a file
    // that `earlier` does not list.
    void holdToRules(const std::string& name, const std::vector<std::string>& earlier) const;
    void writeList() const;
    void takeLock();
    std::vector<std::string> earlierOutputs() const;

    std::string option_;
    std::string folder_;
    std::vector<std::string> names_;
    std::vector<CommandInput> inputs_;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

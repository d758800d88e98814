// A program started as a child of this one: its arguments quoted so that they
// split back unchanged (command_line.h), the standard handles it is given
// inherited, and nothing else. What to do with its output and how long to
// wait for it is the caller's.
#pragma once

#include <string>
#include <vector>

class LaunchedProgram {
public:
    // Handles as Windows' HANDLE; inheritable ones, or null for none.
    struct StandardHandles {
        void* input = nullptr;
        void* output = nullptr;
        void* error = nullptr;
    };

    LaunchedProgram() = default;
    LaunchedProgram(const LaunchedProgram&) = delete;
    LaunchedProgram& operator=(const LaunchedProgram&) = delete;
    ~LaunchedProgram();  // lets go of it; a program still running goes on

    // Starts words[0] (a UTF-8 path, or a name Windows searches for) with the
    // rest as its arguments. False when Windows would not start it, with its
    // error code in startError().
    bool start(const std::vector<std::string>& words, const StandardHandles& handles);
    unsigned long startError() const { return startError_; }

    // Waits at most `milliseconds` (negative: as long as it runs); true once it has ended.
    bool wait(int milliseconds);
    // Ends it with `code` and waits until it has ended.
    void end(unsigned code);
    unsigned long exitCode() const;  // once it has ended
    // Gives the running program a copy of `handle` (of this process), not
    // inheritable, so none of its own children holds it: true with the
    // copy's value in the program in *inProgram.
    bool giveHandle(void* handle, unsigned long* inProgram);

private:
    void* process_ = nullptr;
    unsigned long startError_ = 0;
};

// Standard input read line by line on a thread of its own, so the window
// goes on while no line comes; the lines wait in a queue for the window's loop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class InputLines {
public:
    // Starts reading; false when no thread could be started.
    bool start();
    // Signalled whenever a line or the end of input arrives.
    HANDLE arrived() const { return arrived_; }
    // The next whole line, without its line ending; false when none waits.
    bool next(std::string* line);
    // True once the input ended and every line was taken.
    bool ended();

private:
    static DWORD WINAPI readLoop(void* self);
    void add(std::string line);

    CRITICAL_SECTION lock_;
    HANDLE arrived_ = nullptr;
    std::vector<std::string> lines_;
    size_t taken_ = 0;
    bool ended_ = false;
};

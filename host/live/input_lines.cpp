/*
 * Splits the bytes of standard input into lines on a reader thread and hands them to the window's
 * thread through a vector guarded by lock_. readLoop builds a line and add queues it and sets the
 * event; next takes lines from the other side. start must come first, because next and ended enter
 * the lock it initialises.
 */
#include "input_lines.h"

#include "common/running_thread.h"

bool InputLines::start() {
    InitializeCriticalSection(&lock_);
    // Auto-reset: one wake may stand for several lines, so the taker calls next until it returns
    // false.
    arrived_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!arrived_) return false;
    // The thread blocks in ReadFile for as long as the input stays open; it
    // ends with the process.
    return startRunningThread(readLoop, this);
}

DWORD WINAPI InputLines::readLoop(void* self) {
    auto* lines = static_cast<InputLines*>(self);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string partial;
    char buffer[4096];
    DWORD got = 0;
    while (input && input != INVALID_HANDLE_VALUE && ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                // partial outlives a read, so a "\r" ending one buffer is still dropped when "\n"
                // opens the next.
                if (!partial.empty() && partial.back() == '\r') partial.pop_back();
                lines->add(partial);
                partial.clear();
            } else {
                partial += buffer[i];
            }
        }
    }
    if (!partial.empty()) lines->add(partial);
    EnterCriticalSection(&lines->lock_);
    lines->ended_ = true;
    LeaveCriticalSection(&lines->lock_);
    SetEvent(lines->arrived_);
    return 0;
}

void InputLines::add(std::string line) {
    EnterCriticalSection(&lock_);
    lines_.push_back(std::move(line));
    LeaveCriticalSection(&lock_);
    SetEvent(arrived_);
}

bool InputLines::next(std::string* line) {
    EnterCriticalSection(&lock_);
    const bool have = taken_ < lines_.size();
    if (have) {
        *line = std::move(lines_[taken_++]);
        // Taken lines keep their slots until the queue is drained: with three lines, taken_ goes
        // 1, 2, 3, then back to 0.
        if (taken_ == lines_.size()) {
            lines_.clear();
            taken_ = 0;
        }
    }
    LeaveCriticalSection(&lock_);
    return have;
}

bool InputLines::ended() {
    EnterCriticalSection(&lock_);
    const bool ended = ended_ && taken_ == lines_.size();
    LeaveCriticalSection(&lock_);
    return ended;
}

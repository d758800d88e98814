/*
 * Hands a new thread its body and context through a struct on the starter's stack, and holds the
 * starter back on an event until the thread has copied them.
 */
#include "running_thread.h"

#include <windows.h>

namespace {

struct Start {
    LPTHREAD_START_ROUTINE body;
    void* context;
    HANDLE running;
};

DWORD WINAPI runAfterSaying(void* given) {
    // Copied out first: the starter's frame is gone once it is told.
    const Start start = *static_cast<Start*>(given);
    SetEvent(start.running);
    return start.body(start.context);
}

}  // namespace

bool startRunningThread(unsigned long(__stdcall* body)(void*), void* context) {
    Start start{body, context, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    if (!start.running) return false;
    HANDLE thread = CreateThread(nullptr, 0, runAfterSaying, &start, 0, nullptr);
    if (thread) {
        // Returning earlier would take the struct away while the thread reads it.
        WaitForSingleObject(start.running, INFINITE);
        // Gives up the handle only; the thread runs on.
        CloseHandle(thread);
    }
    CloseHandle(start.running);
    return thread != nullptr;
}

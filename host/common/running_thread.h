// A thread of panelhost's own that lives until the process ends.
#pragma once

// Starts `body(context)` on a new thread and returns once the thread runs:
// a process that ends while Wine is still starting one of its threads can die
// of a segmentation fault inside Wine (seen as exit 139 on a busy machine,
// right after a refusal was printed). False when no thread could be made.
bool startRunningThread(unsigned long(__stdcall* body)(void*), void* context);

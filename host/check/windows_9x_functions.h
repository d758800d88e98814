// What the simulator's systems, Windows 95 and 98, have of the functions of
// KERNEL32, USER32, GDI32, ADVAPI32, WINMM and DSOUND: the list in
// windows_9x_functions.txt, built into panelhost.
#pragma once

#include <string>

enum class Windows9xHas {
    notListed,  // a DLL the list does not cover: judged against this machine alone
    both,       // Windows 95 and 98 have it
    only98,     // Windows 98 has it, Windows 95 does not
    neither,    // neither has it: a module importing it would not load there
};

Windows9xHas windows9xHas(const std::string& dll, const std::string& function);

// The list's text, as built in.
extern const char windows9xFunctionList[];

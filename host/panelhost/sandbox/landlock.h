// The kernel's Landlock, through its three system calls: a rule set of the
// folders and files a process tree may use and how, no TCP bind or connect,
// and no signal or abstract socket reaching outside it. The constants are
// this file's own, so it builds against linux headers of any age.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Access {
    read,       // read files and list folders
    list,       // list folders, read no file
    run,        // read, and start programs (the system's folders, Wine's)
    write,      // anything inside: make, change, remove
    device,     // read, write and control a device file (a sound card, /dev/null)
    writeFile,  // one file: read, write, truncate
};

struct LandlockRule {
    std::string path;  // absolute; must exist when the rule set is made
    Access access;
};

// The version of Landlock this kernel serves, or 0 with why in *why
// ("this kernel has no Landlock", "Landlock is turned off in this kernel").
int landlockVersion(std::string* why);

// Confines this process and everything it starts from now on; false with why.
// Paths that are not there are skipped (a system folder this machine lacks).
// Abstract sockets outside are reached only when `abstractSockets` says so
// (the X server's: Xlib tries no other once that one is refused).
bool confineProcess(const std::vector<LandlockRule>& rules, int version, bool abstractSockets, std::string* why);

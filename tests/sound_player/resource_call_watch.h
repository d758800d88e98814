// Counts (and can fail) the Win32 calls the sound player makes to find its
// wave resource, by swapping this program's own import table entries for as
// long as a watch lives. The player is compiled into the test program, so its
// calls go through these entries.
#pragma once

#include <windows.h>

#include <string>

struct ResourceCalls {
    int getModuleHandle = 0;
    int findResource = 0;
    int loadResource = 0;
    int lockResource = 0;
    int sizeofResource = 0;

    int total() const { return getModuleHandle + findResource + loadResource + lockResource + sizeofResource; }
};

class ResourceCallWatch {
public:
    ResourceCallWatch();
    ~ResourceCallWatch();
    ResourceCallWatch(const ResourceCallWatch&) = delete;
    ResourceCallWatch& operator=(const ResourceCallWatch&) = delete;

    const ResourceCalls& calls() const;
    const std::string& lastModulePath() const;  // what GetModuleHandleA was last given
    void failLoadResource();  // LoadResource returns 0 from now on
    void failLockResource();  // LockResource returns null from now on
};

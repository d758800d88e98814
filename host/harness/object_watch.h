// What the watchers of a module's objects share (window_objects.h,
// lifetime_objects.h): one lock, as a thread the module starts makes and ends
// objects too, and the name of what makes an object, which is the routine
// running on the panel's thread or the thread that made it.
#pragma once

#include <string>

class ObjectWatchLock {
public:
    ObjectWatchLock();
    ~ObjectWatchLock();
    ObjectWatchLock(const ObjectWatchLock&) = delete;
    ObjectWatchLock& operator=(const ObjectWatchLock&) = delete;
};

// "onInitialise of gauge Tavrin", without the value a routine was given, or
// "a thread onInitialise of gauge Tavrin started".
std::string routineMakingObjects();

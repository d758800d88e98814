// What the watchers of a module's objects share (window_objects.h,
// lifetime_objects.h): one lock, as a thread the module starts makes and ends
// objects too, and the name of what makes an object, which is the routine
// running on the panel's thread or the thread that made it.
#pragma once

#include "routine_call.h"

class ObjectWatchLock {
public:
    ObjectWatchLock();
    ~ObjectWatchLock();
    ObjectWatchLock(const ObjectWatchLock&) = delete;
    ObjectWatchLock& operator=(const ObjectWatchLock&) = delete;
};

// onInitialise of gauge Tavrin, without what a routine was given, or the
// thread that makes it ("a thread onInitialise of gauge Tavrin started").
RoutineKey routineMakingObjects();

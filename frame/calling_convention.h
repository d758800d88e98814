// The convention of every call between the host and a gauge module: the
// host's service slots, the gauge routines and the callbacks alike.
#pragma once

#define HOST_CALL __stdcall

#include "load_failure.h"

#include "common/file_paths.h"
#include "guard.h"

std::string whyTheLoaderRefused(const std::string& path, LoadRefusal refusal, unsigned long code) {
    // Windows' loader catches an exception in DllMain and only fails the load.
    if (const char* crash = exceptionWhileLoading(fileNameOf(path).c_str()))
        return std::string("its DllMain crashed: ") + crash;
    if (refusal == LoadRefusal::entryRefused) return "its DllMain refused the load (returned FALSE)";
    return "Windows would not load it: " + describeLoadFailure(code, path);
}

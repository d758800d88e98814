# The fuzzers of tests/fuzz (make fuzz-build): a build of their own in
# BUILD/fuzz with the build machine's clang, as libFuzzer needs, and none of
# this build's toolchain. Built only when asked for; on every such build (a
# quick make when nothing changed), so an edited reader is fuzzed as it is.
include(ExternalProject)
ExternalProject_Add(fuzzers
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/tests/fuzz"
    BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
    PREFIX "${CMAKE_BINARY_DIR}/fuzz/external"
    CMAKE_ARGS
        -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DGAUGE_WERROR=${GAUGE_WERROR}"
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON
    USES_TERMINAL_BUILD ON)

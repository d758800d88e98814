# The fuzzers of tests/fuzz (make fuzz-build): a build of their own in
# BUILD/fuzz with the build machine's clang, as libFuzzer needs, and none of
# this build's toolchain. Built only when asked for; on every such build (a
# quick make when nothing changed), so an edited reader is fuzzed as it is.
include(ExternalProject)
set(GAUGE_FUZZ_DIR "${CMAKE_BINARY_DIR}/fuzz")
ExternalProject_Add(fuzzers
    SOURCE_DIR "${PROJECT_SOURCE_DIR}/tests/fuzz"
    BINARY_DIR "${GAUGE_FUZZ_DIR}"
    PREFIX "${GAUGE_FUZZ_DIR}/external"
    CMAKE_ARGS
        -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DGAUGE_WERROR=${GAUGE_WERROR}"
    ${GAUGE_SUB_BUILD_COMMAND}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON
    USES_TERMINAL_BUILD ON)

# make test's short run, from the seeds alone, as two tests beside the others
# (CI has two cores): the wave parser, and the other readers one after another,
# 20 s each, in the time the Wine tests leave while they wait (niced, the
# fuzzers ran a third as often for no shorter a run). Each says it was
# skipped (77) while make fuzz-build has not made its fuzzers.
set(fuzz_lanes wave_parser "wave_parser=20"
               input_readers "module_image=10 scenario_file=4 face_png=4 panel_file=2")
while(fuzz_lanes)
    list(POP_FRONT fuzz_lanes lane jobs)
    add_test(NAME fuzz_${lane}
        COMMAND sh "${PROJECT_SOURCE_DIR}/tests/fuzz/run_fuzzers.sh" --short
                "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "${GAUGE_FUZZ_DIR}" "${jobs}")
    set_tests_properties(fuzz_${lane} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 COST 20)
endwhile()

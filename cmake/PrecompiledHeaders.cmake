# Precompiled headers for the host and its tests, the build's heaviest
# compiles: <windows.h> and the standard library (and, for the tests,
# GoogleTest) are parsed in most of their translation units and cost more
# than the code itself. One header is made for host/ (at the build type's
# optimisation) and one for tests/ (at the tests' -O1), each by one target
# and reused by the other targets of its folder (in tests/, those with
# GoogleTest); GCC takes a header only
# when it was made with the same options, and CMake's -Winvalid-pch makes
# one that does not fit a warning (an error with GAUGE_WERROR), never a
# silent difference.
#
# Gauge modules and the checker's fixtures take none: they are freestanding
# (no C runtime, no exceptions) and built as a simulator loads them.
# GAUGE_PRECOMPILED_HEADERS=OFF compiles every file from its own includes
# alone, which shows an include a file forgot.
include_guard(GLOBAL)
option(GAUGE_PRECOMPILED_HEADERS "Precompile the heavy headers of host/ and tests/" ON)

# <winsock2.h> before <windows.h>, which would otherwise bring the older
# <winsock.h> that the sandbox's socket watch cannot sit beside.
set(GAUGE_HOST_PRECOMPILED <winsock2.h> <windows.h> <string> <vector> <map> <memory> <algorithm>
    <cstdint> <cstdio> <cstring>)
set(GAUGE_TEST_PRECOMPILED ${GAUGE_HOST_PRECOMPILED} <functional> <filesystem> <gtest/gtest.h>)

# Whether TARGET is compiled as host code: C++ of ours, not a module's.
function(gauge_takes_precompiled target result)
    set(${result} FALSE PARENT_SCOPE)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY)$")
        return()
    endif()
    get_target_property(linked ${target} LINK_LIBRARIES)
    if("gauge_module_options" IN_LIST linked)
        return()
    endif()
    # Code from elsewhere (a module's sources, the generators built for
    # Windows) is compiled as it is everywhere else: from its own includes.
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(cpp FALSE)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cc)$")
            get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
            string(FIND "${source}" "${PROJECT_SOURCE_DIR}/host/" in_host)
            string(FIND "${source}" "${PROJECT_SOURCE_DIR}/tests/" in_tests)
            string(FIND "${source}" "${CMAKE_BINARY_DIR}/" generated)
            if(NOT in_host EQUAL 0 AND NOT in_tests EQUAL 0 AND NOT generated EQUAL 0)
                return()
            endif()
            set(cpp TRUE)
        endif()
    endforeach()
    set(${result} ${cpp} PARENT_SCOPE)
endfunction()

# gauge_precompiled_in(FOLDER OWNER [LINKING TARGETS...] HEADERS HEADERS...):
# OWNER makes the header, every other target of FOLDER and its subfolders that
# takes one (and links one of TARGETS, when given) reuses it.
function(gauge_precompiled_in folder owner)
    cmake_parse_arguments(PARSE_ARGV 2 PRECOMPILED "" "" "LINKING;HEADERS")
    target_precompile_headers(${owner} PRIVATE ${PRECOMPILED_HEADERS})
    get_target_property(owner_options ${owner} COMPILE_OPTIONS)
    set(folders "${folder}")
    while(folders)
        list(POP_FRONT folders current)
        get_property(targets DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            if(NOT target STREQUAL owner)
                gauge_takes_precompiled(${target} takes)
                # Options of its own (another -O) would not fit the header.
                get_target_property(options ${target} COMPILE_OPTIONS)
                if(NOT options STREQUAL owner_options)
                    set(takes FALSE)
                endif()
                if(takes AND PRECOMPILED_LINKING)
                    # The header holds what those targets bring (GoogleTest's definitions).
                    get_target_property(linked ${target} LINK_LIBRARIES)
                    set(links FALSE)
                    foreach(library IN LISTS PRECOMPILED_LINKING)
                        if(library IN_LIST linked)
                            set(links TRUE)
                        endif()
                    endforeach()
                    set(takes ${links})
                endif()
                if(takes)
                    target_precompile_headers(${target} REUSE_FROM ${owner})
                endif()
            endif()
        endforeach()
        get_property(subfolders DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
    endwhile()
endfunction()

function(gauge_precompiled_headers)
    if(NOT GAUGE_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    gauge_precompiled_in("${PROJECT_SOURCE_DIR}/host" host_common HEADERS ${GAUGE_HOST_PRECOMPILED})
    gauge_precompiled_in("${PROJECT_SOURCE_DIR}/tests" gauge_test_support
        LINKING gauge_test_support GTest::gtest GTest::gtest_main HEADERS ${GAUGE_TEST_PRECOMPILED})
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL gauge_precompiled_headers)

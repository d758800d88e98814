# The language and warnings of every target of the project: modules, frame,
# host, panelhost, generators, tests and fuzzers. They are properties of each
# target, not flags of the folder, so code the build takes from elsewhere
# (GoogleTest, the stb headers) is compiled as its own authors set it up.
# GAUGE_WERROR makes every warning an error, as the CI build does.
#
# gauge_target_defaults(TARGET) gives one target C++17 without GNU extensions
# and the warnings. A target that needs an extension says so by setting
# CXX_EXTENSIONS itself, before the end of the configure; none does today.
#
# Including this file also schedules gauge_defaults_for_own_targets for the
# end of the top folder's configure, which calls gauge_target_defaults on
# every target compiled from the project's folders (or from a gauge's own
# folder and the kit's, in a build made by `make new-gauge`), so a target
# added anywhere takes them without a line of its own.
include_guard(GLOBAL)
option(GAUGE_WERROR "Treat compiler warnings as errors" OFF)

# The folders whose targets take them: the top project's and the kit's.
set(GAUGE_OWN_SOURCE_DIRS "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_LIST_DIR}/..")

function(gauge_target_defaults target)
    get_target_property(extensions ${target} CXX_EXTENSIONS)
    if(extensions STREQUAL "extensions-NOTFOUND")
        set(extensions OFF)
    endif()
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD 17
        CXX_STANDARD_REQUIRED ON
        CXX_EXTENSIONS ${extensions})
    # C++ only: the resource compiler takes no warning flags.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra>")
    if(GAUGE_WERROR)
        target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-Werror>")
    endif()
endfunction()

# Whether PATH lies in one of GAUGE_OWN_SOURCE_DIRS.
function(gauge_own_folder path result)
    get_filename_component(path "${path}" REALPATH)
    foreach(own IN LISTS GAUGE_OWN_SOURCE_DIRS)
        get_filename_component(own "${own}" REALPATH)
        string(FIND "${path}/" "${own}/" at)
        if(at EQUAL 0)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

function(gauge_defaults_in_folder folder)
    get_property(source_dir DIRECTORY "${folder}" PROPERTY SOURCE_DIR)
    gauge_own_folder("${source_dir}" own)
    if(own)
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
                gauge_target_defaults(${target})
            endif()
        endforeach()
    endif()
    get_property(folders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS folders)
        gauge_defaults_in_folder("${subfolder}")
    endforeach()
endfunction()

function(gauge_defaults_for_own_targets)
    gauge_defaults_in_folder("${CMAKE_SOURCE_DIR}")
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL gauge_defaults_for_own_targets)

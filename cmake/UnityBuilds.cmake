# host/'s libraries and panelhost compiled a few files at a time (CMake's
# unity builds): at -O3 most of a file's time goes to the standard library's
# templates it uses, which every file of a batch shares, so a batch of six
# compiles in about two thirds of the time of its files one by one. Each
# batch is still a file of its own folder, so the layers' include rule holds.
#
# A batch is one translation unit: two files of one target may not both
# define a function of one name and signature in their unnamed namespaces (the
# compiler says so). A file that must keep such a name is listed below and
# compiled alone. GAUGE_UNITY_BUILDS=OFF compiles every file alone.
include_guard(GLOBAL)
option(GAUGE_UNITY_BUILDS "Compile host/'s files in batches" ON)

# Files compiled alone, each with why.
set(GAUGE_UNITY_ALONE
    # lower(std::string) of its own, as file_checks.cpp has.
    host/check/windows_9x_functions.cpp
    # <winsock2.h>, which must come before any <windows.h> of its batch.
    host/harness/sandbox_watch.cpp)

function(gauge_unity_builds)
    if(NOT GAUGE_UNITY_BUILDS)
        return()
    endif()
    set(folders "${PROJECT_SOURCE_DIR}/host")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
                set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
            endif()
        endforeach()
        foreach(file IN LISTS GAUGE_UNITY_ALONE)
            if(EXISTS "${PROJECT_SOURCE_DIR}/${file}")
                set_source_files_properties("${PROJECT_SOURCE_DIR}/${file}" DIRECTORY "${folder}"
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
    endwhile()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL gauge_unity_builds)

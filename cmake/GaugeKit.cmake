# Everything the build of a gauge module takes from this repository: the module
# rules (GaugeModule.cmake), the frame, and the face tool with add_gauge_face.
# This project's own build includes it, and so does the build of a gauge made
# by `make new-gauge`, which lives outside the repository:
#
#   project(MyGauge LANGUAGES CXX RC)   # with cmake/i686-w64-mingw32.cmake as toolchain
#   include("${GAUGE_KIT_DIR}/cmake/GaugeKit.cmake")
#   add_gauge_face(face.bmp SIZE 120x40 COLOUR 40,48,56)
#   add_gauge_module(MyGauge RC ... RESOURCE_FILES "${CMAKE_CURRENT_BINARY_DIR}/face.bmp" SOURCES ...)
get_filename_component(GAUGE_KIT_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(FATAL_ERROR "Gauges are 32-bit Windows modules: configure with "
                        "-DCMAKE_TOOLCHAIN_FILE=${GAUGE_KIT_DIR}/cmake/i686-w64-mingw32.cmake, "
                        "or with a 32-bit mingw-w64 on Windows.")
endif()

set(GAUGE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/dist" CACHE PATH "Where the built .gau files go")

# Built Windows programs (the tests, panelhost) run under Wine when
# cross-compiling from elsewhere, in a prefix of the build's own. A gauge's
# build runs none: its generators are native (GaugeTools.cmake).
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
    set(GAUGE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix the build's programs run in")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${GAUGE_KIT_DIR}/cmake/run-under-wine.sh" "${GAUGE_WINEPREFIX}")
endif()

# C++17 and the warnings, given to each target of the kit and of its user at
# the end of the configure (Warnings.cmake).
include("${GAUGE_KIT_DIR}/cmake/Warnings.cmake")
include("${GAUGE_KIT_DIR}/cmake/GaugeModule.cmake")
include("${GAUGE_KIT_DIR}/cmake/Stb.cmake")
add_subdirectory("${GAUGE_KIT_DIR}/frame" "${CMAKE_BINARY_DIR}/frame")
# The face tool make_face_bitmap and the other generators, run at build time.
include("${GAUGE_KIT_DIR}/cmake/GaugeTools.cmake")

# add_gauge_face(OUTPUT PNG picture.png)
# add_gauge_face(OUTPUT SIZE WIDTHxHEIGHT COLOUR RED,GREEN,BLUE)
# Makes the bitmap OUTPUT (in the current binary folder unless absolute) for a
# module's resource script, from a PNG picture (relative to the current
# source folder) or as one colour. Name it in add_gauge_module's RESOURCE_FILES.
function(add_gauge_face output)
    cmake_parse_arguments(PARSE_ARGV 1 FACE "" "PNG;SIZE;COLOUR" "")
    get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    if(FACE_PNG AND NOT FACE_SIZE AND NOT FACE_COLOUR)
        get_filename_component(picture "${FACE_PNG}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        set(arguments --png "${picture}")
        set(inputs "${picture}")
        set(from "${FACE_PNG}")
    elseif(FACE_SIZE AND FACE_COLOUR AND NOT FACE_PNG)
        set(arguments --size "${FACE_SIZE}" --colour "${FACE_COLOUR}")
        set(inputs "")
        set(from "${FACE_SIZE} of ${FACE_COLOUR}")
    else()
        message(FATAL_ERROR "add_gauge_face(${output} ...) wants either PNG picture.png or both SIZE and COLOUR")
    endif()
    add_custom_command(OUTPUT "${output}"
        COMMAND make_face_bitmap "${output}" ${arguments}
        DEPENDS make_face_bitmap ${inputs}
        COMMENT "Making the face ${output} from ${from}"
        VERBATIM)
endfunction()

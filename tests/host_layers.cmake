cmake_minimum_required(VERSION 3.20)
# host/ in layers: each folder's libraries link only the libraries of their own
# folder and of the folders below it. The includes follow from the links: a
# folder's headers are on the include path of the code that links its library
# and of no other (host/CMakeLists.txt), so an include of a layer above does
# not compile. Run as:
#   cmake -DHOST=<host dir> -DLINKS=<build>/host_layers/links.txt -P host_layers.cmake
# LINKS is written by the configure: a line "TARGET;LAYER;LINKED..." for each
# of the host's targets, with everything it links.
set(allowed_common     "")
set(allowed_frame      "")
set(allowed_stand_in   "common;frame")
set(allowed_harness    "stand_in;common;frame")
set(allowed_check      "harness;stand_in;common;frame")
set(allowed_bench      "harness;stand_in;common;frame")
set(allowed_preview    "harness;stand_in;common;frame")
set(allowed_live       "preview;harness;stand_in;common;frame")
set(allowed_diff       "preview;harness;stand_in;common;frame")
set(allowed_panelhost  "live;diff;check;bench;preview;harness;stand_in;common;frame")

set(faults "")
file(GLOB layers RELATIVE ${HOST} ${HOST}/*)
foreach(layer IN LISTS layers)
    if(IS_DIRECTORY ${HOST}/${layer} AND NOT DEFINED allowed_${layer})
        string(APPEND faults "\n  host/${layer}/ is a folder no layer names: add it to the picture")
    endif()
endforeach()

if(NOT EXISTS "${LINKS}")
    message(FATAL_ERROR "${LINKS} is missing: configure the build first")
endif()
file(STRINGS "${LINKS}" lines)
set(host_targets "")
foreach(line IN LISTS lines)
    list(GET line 0 target)
    list(GET line 1 layer)
    list(APPEND host_targets ${target})
    set(layer_of_${target} ${layer})
    if(NOT DEFINED allowed_${layer})
        string(APPEND faults "\n  ${target} is made in host/${layer}/, which no layer names")
    endif()
endforeach()
if(NOT host_targets)
    message(FATAL_ERROR "${LINKS} names no target")
endif()

# Every host library a target links, whatever the wrapping ($<LINK_ONLY:...>),
# lies in its own layer or one below.
foreach(line IN LISTS lines)
    list(POP_FRONT line target layer)
    foreach(linked IN LISTS line)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" linked "${linked}")
        if(linked IN_LIST host_targets AND NOT layer_of_${linked} STREQUAL layer
           AND NOT layer_of_${linked} IN_LIST allowed_${layer})
            string(APPEND faults "\n  ${target} (host/${layer}/) links ${linked} (host/${layer_of_${linked}}/), which is not below ${layer}/")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "links that cross the host's layers:${faults}")
endif()
list(LENGTH host_targets count)
message(STATUS "${count} host targets, each linking only its own layer and those below it")

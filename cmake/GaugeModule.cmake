# How a gauge module is built. A module loads into the simulator's process, so
# it carries no C runtime and no extra DLL: its entry point is its own DllMain,
# it imports only system DLLs, and it runs on any Pentium-class processor
# (no CMOV, no SSE, x87 floating point).

add_library(gauge_module_options INTERFACE)
target_compile_options(gauge_module_options INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:
        -march=pentium -mtune=pentium -mfpmath=387 -Os
        -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
        -fno-asynchronous-unwind-tables -fno-unwind-tables
        -fno-stack-protector -mno-stack-arg-probe
        # Keeps loops from turning into memcpy/memset calls there is no runtime for.
        -fno-tree-loop-distribute-patterns
        # The records name only the fields they set; the rest are zero on purpose.
        -Wno-missing-field-initializers>)
target_link_options(gauge_module_options INTERFACE
    -nostdlib -Wl,--entry,_DllMain@12
    # Keep the base relocations: the host loads many modules and any may be moved.
    -Wl,--dynamicbase
    # Sections padded to 512 bytes in the file and a page apart in memory: the
    # least the format allows, and what Windows 95 and 98 load. Fewer, fuller
    # sections come from the layout in gauge_module.ld, which says why.
    -Wl,--file-alignment,512 -Wl,--section-alignment,4096
    "-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/gauge_module.ld"
    # No link time in the headers, so a module rebuilds byte for byte.
    -Wl,--no-insert-timestamp
    -s)
set_property(TARGET gauge_module_options APPEND PROPERTY
    INTERFACE_LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/gauge_module.ld")
# A module includes the frame as every other part of the repository does: "frame/...".
target_include_directories(gauge_module_options INTERFACE "${CMAKE_CURRENT_LIST_DIR}/..")

# A module's resources are read-only: read_only_resources.py clears the write
# flag that GNU ld always gives .rsrc.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(GAUGE_READ_ONLY_RESOURCES "${CMAKE_CURRENT_LIST_DIR}/read_only_resources.py")

# gauge_module_image_base(NAME VARIABLE): the preferred base of module NAME,
# one of 4096 64 KB steps from 0x60000000 picked by its name. The host loads
# many modules, and one at its preferred base needs no relocating; ld's
# automatic base comes from the output path, so the same module built in
# another folder would differ in its base and every relocated word.
function(gauge_module_image_base name variable)
    string(SHA1 digest "${name}")
    string(SUBSTRING "${digest}" 0 3 step)
    math(EXPR base "0x60000000 + 0x${step} * 0x10000" OUTPUT_FORMAT HEXADECIMAL)
    set(${variable} ${base} PARENT_SCOPE)
endfunction()

# add_gauge_module(NAME [DEF file.def] RC file.rc SOURCES ... [LIBRARIES ...] [RESOURCE_FILES ...]
#                  [OUTPUT_DIR folder])
# Builds NAME.gau into OUTPUT_DIR (default GAUGE_OUTPUT_DIR). Without DEF the
# module exports the two records every gauge module has (gauge_module.def).
# RESOURCE_FILES are files the .rc includes (generated ones among them), so
# the module is relinked when they change.
# Each module is linked at a preferred base picked from NAME, so the file is
# the same byte for byte from whatever folder it is built in.
function(add_gauge_module name)
    cmake_parse_arguments(PARSE_ARGV 1 MODULE "" "DEF;RC;OUTPUT_DIR" "SOURCES;LIBRARIES;RESOURCE_FILES")
    if(NOT MODULE_DEF)
        set(MODULE_DEF "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gauge_module.def")
    endif()
    if(NOT MODULE_OUTPUT_DIR)
        set(MODULE_OUTPUT_DIR "${GAUGE_OUTPUT_DIR}")
    endif()
    add_library(${name} SHARED ${MODULE_SOURCES} ${MODULE_DEF} ${MODULE_RC})
    # The frame whole, right after the module's own code; libgcc last: the
    # compiler's own helpers (64-bit division and the like), which need no C
    # runtime; only those the module calls are linked in.
    target_link_libraries(${name} PRIVATE gauge_module_options -Wl,--whole-archive gauge_frame -Wl,--no-whole-archive
                          ${MODULE_LIBRARIES} kernel32 user32 gcc)
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
    set_source_files_properties(${MODULE_RC} PROPERTIES OBJECT_DEPENDS "${MODULE_RESOURCE_FILES}")
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".gau"
        RUNTIME_OUTPUT_DIRECTORY "${MODULE_OUTPUT_DIR}"
        LIBRARY_OUTPUT_DIRECTORY "${MODULE_OUTPUT_DIR}")
    gauge_module_image_base(${name} image_base)
    target_link_options(${name} PRIVATE "LINKER:--image-base,${image_base}")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND "${Python3_EXECUTABLE}" "${GAUGE_READ_ONLY_RESOURCES}" "$<TARGET_FILE:${name}>"
        VERBATIM)
endfunction()

# The bench's floor modules: a module's records and frame with its callbacks cut
# down to the text writes every gauge of its kind needs. `panelhost bench`
# weighs each module against its floor; they are not for the simulator.
set(GAUGE_FLOOR_DIR "${CMAKE_BINARY_DIR}/floor")

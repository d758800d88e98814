# The generators of tools/ (the face tool among them), built for the machine
# the build runs on, so a gauge's build runs them directly. Cross-compiling
# from Linux they are a build of their own in BUILD/tools, made with the build
# machine's compiler: no Wine, and so no Wine prefix, while a gauge is built.
# They make the same bytes as a Windows build of them would: integer work, and
# a sound whose rounding the generator pins down. Elsewhere (a native Windows
# build) they are targets of this build. Either way the targets are named after
# the tools, so add_custom_command(COMMAND make_face_bitmap ... DEPENDS
# make_face_bitmap) runs the right program and reruns when it is rebuilt.
set(GAUGE_TOOLS make_face_bitmap make_trim_face make_gear_panel make_gear_warning)

# How a build of the build's own is built: with Ninja, quietly unless VERBOSE
# is set, as the Makefile builds the main one (cmake/quiet-build.sh); with
# Make, as ExternalProject does, in the parent's job server.
set(GAUGE_SUB_BUILD_COMMAND "")
if(CMAKE_GENERATOR MATCHES "Ninja")
    set(GAUGE_SUB_BUILD_COMMAND BUILD_COMMAND sh "${GAUGE_KIT_DIR}/cmake/quiet-build.sh" "${CMAKE_COMMAND}" <BINARY_DIR>)
endif()

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
    include(ExternalProject)
    set(tools_dir "${CMAKE_BINARY_DIR}/tools")
    set(tool_files "")
    foreach(tool IN LISTS GAUGE_TOOLS)
        list(APPEND tool_files "${tools_dir}/${tool}")
    endforeach()
    # No toolchain file is handed on: the build machine's default compiler.
    # Built on every build (a quick make when nothing changed), so an edited
    # tool is rebuilt and what it makes is made again.
    ExternalProject_Add(gauge_tools
        SOURCE_DIR "${GAUGE_KIT_DIR}/tools"
        BINARY_DIR "${tools_dir}"
        PREFIX "${tools_dir}/external"
        CMAKE_CACHE_ARGS
            "-DCMAKE_BUILD_TYPE:STRING=Release"
            "-DGAUGE_WERROR:BOOL=${GAUGE_WERROR}"
            "-DSTB_INCLUDE_DIR:PATH=${STB_INCLUDE_DIR}"
        ${GAUGE_SUB_BUILD_COMMAND}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        LOG_CONFIGURE ON
        LOG_OUTPUT_ON_FAILURE ON
        BUILD_BYPRODUCTS ${tool_files})
    foreach(tool IN LISTS GAUGE_TOOLS)
        add_executable(${tool} IMPORTED)
        set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${tools_dir}/${tool}")
        add_dependencies(${tool} gauge_tools)
    endforeach()
else()
    add_subdirectory("${GAUGE_KIT_DIR}/tools" "${CMAKE_BINARY_DIR}/tools")
endif()

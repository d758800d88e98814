# What the Makefile's demo, bench and screenshots run, as targets of the build
# (they need panelhost, so they exist with GAUGE_BUILD_TESTS):
#
#   demo         the scenarios of scenarios/ through ./panelhost, one line per
#                snapshot, a report with pictures and sound for each in BUILD/demo
#   bench        panelhost bench on both modules, each against its floor; the
#                table printed and kept in BUILD/bench.md
#   screenshots  the README's pictures in docs/screenshots/ (needs Chromium,
#                Xvfb and xdotool)
#   docs         docs/commands.md, the command reference, from the command table
#
# panelhost runs as a user runs it: through the launcher at the project's root,
# under Wine in this build's prefix, with the sound it plays captured to a file.
set(GAUGE_DEMO_DIR "${CMAKE_BINARY_DIR}/demo")
set(GAUGE_DEMO_SCENARIOS gear_cycle trim_sweep both_gauges)
set(launcher "${CMAKE_COMMAND}" -E env "PANELHOST_BUILD=${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/panelhost")

set(demo_commands "")
foreach(scenario IN LISTS GAUGE_DEMO_SCENARIOS)
    list(APPEND demo_commands
        COMMAND "${CMAKE_COMMAND}" -E echo ""
        COMMAND ${launcher} run "scenarios/${scenario}.txt" --modules "${GAUGE_OUTPUT_DIR}"
                --out "${GAUGE_DEMO_DIR}/${scenario}")
endforeach()
add_custom_target(demo ${demo_commands}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    VERBATIM)
add_dependencies(demo gauges panelhost)

# panelhost as the scripts below run it, its words joined by '|' (a list
# cannot pass through -D): under Wine where the build's programs run there.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    string(REPLACE ";" "|" script_panelhost "${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:panelhost>")
else()
    set(script_panelhost "$<TARGET_FILE:panelhost>")
endif()

# Each module is weighed against its floor (BUILD/floor/): the same records and
# frame with the callbacks cut down to their text writes.
# The table is printed and kept in BUILD/bench.md.
add_custom_target(bench
    COMMAND "${CMAKE_COMMAND}" "-DPANELHOST=${script_panelhost}"
        "-DARGUMENTS=--floor|$<TARGET_FILE:QuilletFloor>|--floor|$<TARGET_FILE:BrenlowFloor>|$<TARGET_FILE:Quillet>|$<TARGET_FILE:Brenlow>"
        "-DCHECKED=$<TARGET_FILE:Quillet>|$<TARGET_FILE:Brenlow>"
        "-DOUTPUT=${CMAKE_BINARY_DIR}/bench.md" -P "${PROJECT_SOURCE_DIR}/cmake/bench_table.cmake"
    USES_TERMINAL
    VERBATIM)
add_dependencies(bench gauges floors panelhost)

# The README's pictures of the gauges, drawn by panelhost preview at three
# times their size; the top of the gear cycle's report as headless Chromium
# draws it; panelhost live's window on an X server of its own.
set(shots "${PROJECT_SOURCE_DIR}/docs/screenshots")
set(preview ${launcher} preview --passes 2 --scale 3 --modules "${GAUGE_OUTPUT_DIR}")
set(extending --set 331=16383 --set 332=16383 --set 333=15600 --set 334=9000)
add_custom_target(screenshots
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${shots}"
    COMMAND ${preview} "${GAUGE_OUTPUT_DIR}/Brenlow.gau" ${extending} --out "${shots}/brenlow-extending.png"
    COMMAND ${preview} "${GAUGE_OUTPUT_DIR}/Brenlow.gau" --set 331=0 --set 332=3000 --set 333=500 --set 334=800
        --out "${shots}/brenlow-retracting.png"
    COMMAND ${preview} "${GAUGE_OUTPUT_DIR}/Quillet.gau" --set 318=2816 --out "${shots}/quillet.png"
    COMMAND ${preview} scenarios/both_gauges.cfg ${extending} --set 318=-4096 --out "${shots}/both-gauges.png"
    COMMAND sh -c "\"$@\" >/dev/null" sh
        ${launcher} run scenarios/gear_cycle.txt --modules "${GAUGE_OUTPUT_DIR}" --out "${GAUGE_DEMO_DIR}/gear_cycle"
    COMMAND sh -c [[profile=$(mktemp -d) && chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --mute-audio --user-data-dir="$profile" --window-size=1000,1100 --screenshot="$1" "file://$2" 2>/dev/null; status=$?; rm -rf "$profile"; exit $status]]
        sh "${shots}/report-top.png" "${GAUGE_DEMO_DIR}/gear_cycle/report.html"
    COMMAND sh host/live/shoot-live-window.sh cmake/run-under-wine.sh "${CMAKE_BINARY_DIR}/wineprefix-x11"
        "$<TARGET_FILE:panelhost>" "${shots}/live-window.png" scenarios/both_gauges.cfg
        --modules "${GAUGE_OUTPUT_DIR}" --scale 2 ${extending} --set 318=-4096
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    USES_TERMINAL
    VERBATIM)
add_dependencies(screenshots gauges panelhost)

# The command reference, as panelhost prints it from its command table; the
# test command_reference fails while the committed file differs.
add_custom_target(docs
    COMMAND "${CMAKE_COMMAND}" -DMODE=write "-DREFERENCE=${PROJECT_SOURCE_DIR}/docs/commands.md"
            "-DPANELHOST=${script_panelhost}" -P "${PROJECT_SOURCE_DIR}/cmake/command_reference.cmake"
    VERBATIM)
add_dependencies(docs panelhost)

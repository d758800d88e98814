# make bench: panelhost bench's table, printed and kept in a file of the
# build (a table of this machine, not of the sources, so never committed):
#   cmake "-DPANELHOST=wine-runner|PREFIX|panelhost.exe" "-DARGUMENTS=--floor|F.gau|M.gau" -DOUTPUT=BUILD/bench.md -P bench_table.cmake
# ('|' between words). The file holds the build's version line and the table
# in a block; a bench that fails leaves an earlier file as it was.
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" panelhost "${PANELHOST}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${panelhost} bench ${arguments} OUTPUT_VARIABLE table RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" table "${table}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${table}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "panelhost bench ended with ${status}; ${OUTPUT} was not written")
endif()
execute_process(COMMAND ${panelhost} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" version "${version}")
string(STRIP "${version}" version)
string(TIMESTAMP today "%Y-%m-%d %H:%M UTC" UTC)
file(WRITE "${OUTPUT}" "# panelhost bench\n\n"
    "Made by `make bench` on ${today} with ${version}.\n\n```\n${table}```\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "The table is kept in ${OUTPUT}")

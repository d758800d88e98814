# Checks that the command reference's option lists are the ones panelhost's
# command table makes:
#   cmake -DDOC=docs/commands.md -DHELP=FILE -P usage_blocks.cmake
#   cmake -DDOC=docs/commands.md "-DPANELHOST=wine-runner|PREFIX|panelhost.exe" -P usage_blocks.cmake
#
# HELP is a file holding what `panelhost --help` prints (every command's
# usage); PANELHOST, the command that prints it ('|' between its words), is
# run when no HELP is given. Each command's section of the reference shows its
# usage in a block right after the line
#   <!-- panelhost NAME --help -->
# and that block must be exactly what `panelhost NAME --help` prints. Names
# every command whose block is missing, repeated, differs (with the text it
# should hold) or names no command, then fails.
cmake_minimum_required(VERSION 3.20)

if(DEFINED HELP)
    file(READ "${HELP}" help)
else()
    string(REPLACE "|" ";" command "${PANELHOST}")
    execute_process(COMMAND ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "panelhost --help ended with ${status}")
    endif()
endif()
file(READ "${DOC}" doc)
# Windows' text mode ends its lines in CR LF.
string(REPLACE "\r\n" "\n" help "${help}")
string(REPLACE "\r\n" "\n" doc "${doc}")

# The usage of one command: from its "usage: panelhost NAME" to the next
# command's, without the blank line --help puts between them.
function(usage_of name out)
    string(FIND "${help}" "usage: panelhost ${name} " start)
    string(SUBSTRING "${help}" ${start} -1 rest)
    string(SUBSTRING "${rest}" 1 -1 after)
    string(FIND "${after}" "\nusage: panelhost " end)
    if(NOT end EQUAL -1)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" 0 ${end} rest)
    endif()
    string(REGEX REPLACE "\n+$" "\n" rest "${rest}")
    set(${out} "${rest}" PARENT_SCOPE)
endfunction()

set(faults "")
string(REGEX MATCHALL "(^|\n)usage: panelhost [a-z0-9-]+ " starts "${help}")
set(commands "")
foreach(start IN LISTS starts)
    string(REGEX REPLACE "^\n?usage: panelhost ([a-z0-9-]+) $" "\\1" name "${start}")
    list(APPEND commands ${name})
endforeach()
if(NOT commands)
    message(FATAL_ERROR "panelhost --help named no command:\n${help}")
endif()

foreach(name IN LISTS commands)
    set(marker_line "<!-- panelhost ${name} --help -->")
    set(marker "${marker_line}\n")
    string(FIND "${doc}" "${marker}" at)
    string(FIND "${doc}" "${marker}" last REVERSE)
    if(at EQUAL -1)
        string(APPEND faults "\n  panelhost ${name}: no block after a line \"${marker_line}\"")
        continue()
    endif()
    if(NOT at EQUAL last)
        string(APPEND faults "\n  panelhost ${name}: two lines \"${marker_line}\"")
    endif()
    string(LENGTH "${marker}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${doc}" ${at} -1 rest)
    usage_of(${name} usage)
    set(block "")
    if(rest MATCHES "^```\n")
        string(SUBSTRING "${rest}" 4 -1 rest)
        string(FIND "${rest}" "\n```" end)
        if(NOT end EQUAL -1)
            math(EXPR end "${end} + 1")
            string(SUBSTRING "${rest}" 0 ${end} block)
        endif()
    endif()
    if(NOT block STREQUAL usage)
        string(APPEND faults "\n  panelhost ${name}: the block differs from its usage; it should read:\n```\n${usage}```")
    endif()
endforeach()

string(REGEX MATCHALL "<!-- panelhost [^ ]* --help -->" markers "${doc}")
foreach(marker IN LISTS markers)
    string(REGEX REPLACE "<!-- panelhost ([^ ]*) --help -->" "\\1" name "${marker}")
    if(NOT name IN_LIST commands)
        string(APPEND faults "\n  \"${marker}\": panelhost has no command ${name}")
    endif()
endforeach()

if(faults)
    # As written, not wrapped as an error's text is, so the blocks can be pasted.
    message(NOTICE "${DOC}: the option lists are not panelhost's:${faults}")
    message(FATAL_ERROR "the reference's option lists differ from panelhost's usage")
endif()
list(LENGTH commands count)
message(STATUS "${DOC} shows the usage of all ${count} commands as panelhost prints it")

# Checks that docs/records.md describes every field of the records:
#   cmake -DDOC=docs/records.md -DHEADERS="frame/panel_records.h;..." -P check_records_doc.cmake
#
# Each `struct Name {` of a header must have a section of the page whose
# heading is "### `Name`", and every field of the struct must appear in that
# section as `field`. The fields are read from the declarations and, as a
# second source that a declaration of an unusual form cannot slip past, from
# the layout checks `offsetof(Name, field)`. Prints every record and field
# missing, then fails.
cmake_minimum_required(VERSION 3.20)
file(READ ${DOC} doc)
set(missing "")
set(described "")

# The text of the section "### `record`", up to the next heading; empty when none.
function(record_section record out)
    string(FIND "${doc}" "\n### `${record}`" start)
    if(start EQUAL -1)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${doc}" ${start} -1 section)
    string(SUBSTRING "${section}" 1 -1 after)
    string(REGEX MATCH "\n##[^\n]*" next "${after}")
    if(next)
        string(FIND "${after}" "${next}" end)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${section}" 0 ${end} section)
    endif()
    set(${out} "${section}" PARENT_SCOPE)
endfunction()

macro(expect_described record field header)
    if(NOT "${record}.${field}" IN_LIST described)
        list(APPEND described "${record}.${field}")
        record_section(${record} section)
        if(NOT section)
            string(APPEND missing "  ${record}.${field} (${header}): the record has no section \"### `${record}`\"\n")
        else()
            string(FIND "${section}" "`${field}`" at)
            if(at EQUAL -1)
                string(APPEND missing "  ${record}.${field} (${header}) is not described in its section\n")
            endif()
        endif()
    endif()
endmacro()

foreach(header ${HEADERS})
    file(READ ${header} text)
    # One list entry a line; the semicolons of C++ must not split the list.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(record "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^struct ([A-Za-z0-9_]+) {")
            set(record ${CMAKE_MATCH_1})
        elseif(record AND line MATCHES "^}<semicolon>")
            set(record "")
        elseif(record)
            string(REGEX REPLACE "//.*$" "" line "${line}")
            string(STRIP "${line}" line)
            # A routine's address, `(HOST_CALL* name)(...)` or `(*name)(...)`; else `type name[...];`.
            if(line MATCHES "\\((HOST_CALL)? *\\* *([A-Za-z0-9_]+)\\)")
                expect_described(${record} ${CMAKE_MATCH_2} ${header})
            elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)(\\[[^]]*\\])*<semicolon>$")
                expect_described(${record} ${CMAKE_MATCH_1} ${header})
            endif()
        elseif(line MATCHES "offsetof\\(([A-Za-z0-9_]+), ([A-Za-z0-9_]+)")
            expect_described(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${header})
        endif()
    endforeach()
endforeach()

if(missing)
    message(FATAL_ERROR "${DOC} misses records or fields:\n${missing}")
endif()
list(LENGTH described count)
message(STATUS "${DOC} describes all ${count} fields of the records in ${HEADERS}")

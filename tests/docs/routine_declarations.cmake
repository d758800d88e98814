# Writes a C++ file from the code block of docs/records.md's section "How each
# routine is declared", for the kit's compiler to check against the records:
#   cmake -DDOC=docs/records.md -DOUTPUT=routine_declarations.cpp -P routine_declarations.cmake
#
# The block is copied as it stands. Each declaration in it ends in a comment
# "// Record::field, field ...", and for each field the file asserts that a
# pointer to the routine as declared is of the field's own type: a routine
# declared as the page shows fits where the page says it goes.
cmake_minimum_required(VERSION 3.20)
file(READ "${DOC}" doc)
string(FIND "${doc}" "\n## How each routine is declared\n" start)
if(start EQUAL -1)
    message(FATAL_ERROR "${DOC} has no section \"## How each routine is declared\"")
endif()
string(SUBSTRING "${doc}" ${start} -1 section)
string(FIND "${section}" "\n```cpp\n" open)
if(open EQUAL -1)
    message(FATAL_ERROR "the section \"How each routine is declared\" of ${DOC} has no ```cpp block")
endif()
math(EXPR open "${open} + 8")
string(SUBSTRING "${section}" ${open} -1 block)
string(FIND "${block}" "\n```" close)
string(SUBSTRING "${block}" 0 ${close} block)

set(checks "")
set(count 0)
string(REPLACE ";" "\\;" lines "${block}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[^/]*[ *&]([A-Za-z_][A-Za-z0-9_]*)\\([^)]*\\);[ ]*// ([A-Za-z]+)::([A-Za-z0-9_, ]+)$")
        continue()
    endif()
    set(routine "${CMAKE_MATCH_1}")
    set(record "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" fields "${CMAKE_MATCH_3}")
    foreach(field IN LISTS fields)
        string(STRIP "${field}" field)
        string(APPEND checks "static_assert(std::is_same<decltype(&${routine}), decltype(${record}::${field})>::value,\n"
                             "              \"${routine} as docs/records.md declares it does not fit ${record}::${field}\");\n")
        math(EXPR count "${count} + 1")
    endforeach()
endforeach()
foreach(needed startOfWork cleanUp moduleInit moduleDeinit callback handler)
    string(FIND "${checks}" "::${needed})" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the declarations of ${DOC} show no routine for the field ${needed}")
    endif()
endforeach()

file(WRITE "${OUTPUT}.new"
    "// Made from ${DOC} by tests/docs/routine_declarations.cmake: do not edit.\n"
    "#include <type_traits>\n\n"
    "#include \"frame/gauge_module.h\"\n"
    "#include \"frame/panel_records.h\"\n\n"
    "${block}\n\n"
    "${checks}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
message(STATUS "${count} routine declarations of ${DOC} checked against their records")

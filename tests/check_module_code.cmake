# Checks a built module's machine code and sections:
#   cmake -DOBJDUMP=... -DMODULE=path.gau -P check_module_code.cmake
#
# The modules run on every processor the simulator ran on, so their code
# (statically linked helpers included) keeps to the Pentium instruction set:
# no CMOV or FCOMI/FCMOV (P6), no MMX, no SSE of any generation. They also
# carry no C runtime: no thread-local storage and no static constructors.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE}
    OUTPUT_VARIABLE disassembly RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not disassemble ${MODULE}")
endif()

set(forbidden "cmov[a-z]*|fcmov[a-z]*|f[u]?comip?|fisttp[a-z]*|%x?mm[0-9]|sysenter|sysexit|rdpmc|ud2")
string(REGEX MATCHALL "[^\n]*\t(${forbidden})[^\n]*" found "${disassembly}")
string(REGEX MATCHALL "\n[^\n]*%x?mm[0-9][^\n]*" registers "${disassembly}")
list(APPEND found ${registers})
if(found)
    list(JOIN found "\n" lines)
    message(FATAL_ERROR "${MODULE} holds instructions newer than the Pentium's:\n${lines}")
endif()

execute_process(COMMAND ${OBJDUMP} -h ${MODULE} OUTPUT_VARIABLE sections)
foreach(section .tls .CRT .ctors .dtors .init_array .pdata .eh_frame)
    string(FIND "${sections}" " ${section} " at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${MODULE} has a ${section} section: runtime machinery a module must not carry")
    endif()
endforeach()
string(REGEX MATCHALL "\t[a-z]+ " mnemonics "${disassembly}")
list(LENGTH mnemonics count)
message(STATUS "${MODULE}: ${count} instructions, all of the Pentium's")

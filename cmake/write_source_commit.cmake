# Writes the C++ source that names the commit panelhost is built from:
#   cmake -DSOURCE_DIR=... -DOUTPUT=file.cpp [-DGIT=path/to/git] -P write_source_commit.cmake
# Run at every build; OUTPUT is rewritten only when what it says changes, so
# panelhost is relinked only then.
#
# From a git work tree whose top is SOURCE_DIR: "commit HASH", with "and
# changes not committed" when tracked files differ from it. From `git archive`
# (a download of a commit): the hash git wrote into cmake/source_commit.txt.
# Otherwise the commit cannot be known, and the text says so.
set(built_from "a copy of the sources without git history (commit unknown)")

set(in_git_work_tree FALSE)
if(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A copy without .git inside another repository (a user's "My Gauges") is not that repository's commit.
    if(NOT failed)
        get_filename_component(top "${top}" REALPATH)
        get_filename_component(source "${SOURCE_DIR}" REALPATH)
        if(top STREQUAL source)
            set(in_git_work_tree TRUE)
        endif()
    endif()
endif()

if(in_git_work_tree)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse HEAD
        OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # --no-optional-locks: a build must not take the index's lock from the user's own git commands.
    execute_process(COMMAND "${GIT}" --no-optional-locks -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed ERROR_QUIET)
    if(NOT failed AND commit MATCHES "^[0-9a-f]+$")
        set(built_from "commit ${commit}")
        if(status_failed OR NOT changes STREQUAL "")
            string(APPEND built_from " and changes not committed")
        endif()
    endif()
else()
    file(STRINGS "${SOURCE_DIR}/cmake/source_commit.txt" archived REGEX "^[0-9a-f]+$" LIMIT_COUNT 1)
    if(archived)
        set(built_from "commit ${archived} (from a source archive)")
    endif()
endif()

set(text "// Written at build time by cmake/write_source_commit.cmake.\n#include \"panelhost/version.h\"\n\nconst char panelhostBuiltFrom[] = \"${built_from}\";\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
    if(old STREQUAL text)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${text}")

// The unit tests' main: GoogleTest's options, then at most one path, a
// module file built by the main build that the PE reader's tests read as a
// good file. Without it those tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unit_support.h"

namespace {
std::string builtModule;
}

const std::string& builtModulePath() { return builtModule; }

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: host_unit_tests [GoogleTest options] [MODULE.gau]\n");
        return 2;
    }
    if (argc == 2) builtModule = argv[1];
    return RUN_ALL_TESTS();
}

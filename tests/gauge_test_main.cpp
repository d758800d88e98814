// Test programs take the path of the built module they test as their first
// argument, so they test exactly the file that is installed.
#include <gtest/gtest.h>

#include <cstdio>

#include "gauge_fixture.h"
#include "utf8_arguments.h"

int main(int argc, char** argv) {
    useUtf8Arguments(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODULE.gau [gtest options]\n", argv[0]);
        return 2;
    }
    setGaugeModulePath(argv[1]);
    return RUN_ALL_TESTS();
}

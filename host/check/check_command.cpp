#include <cstdio>

#include "../panelhost_commands.h"

int runCheckCommand(int, char**) {
    std::fprintf(stderr, "panelhost check: not built yet\n");
    return 2;
}

int runBenchCommand(int, char**) {
    std::fprintf(stderr, "panelhost bench: not built yet\n");
    return 2;
}

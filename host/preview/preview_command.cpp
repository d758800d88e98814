#include <cstdio>

#include "../panelhost_commands.h"

int runPreviewCommand(int, char**) {
    std::fprintf(stderr, "panelhost preview: not built yet\n");
    return 2;
}

int runScenarioCommand(int, char**) {
    std::fprintf(stderr, "panelhost run: not built yet\n");
    return 2;
}

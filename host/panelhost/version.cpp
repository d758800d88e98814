#include "version.h"

#include <cstdio>

#include "common/exit_code.h"

int showVersion() {
    std::printf("panelhost %s, built from %s\n", PANELHOST_VERSION, panelhostBuiltFrom);
    return exitOk;
}

/*
 * Supplies the build's release string and prints it beside the source commit.
 */
#include "version.h"

#include <cstdio>

#include "common/exit_code.h"

const char panelhostVersion[] = PANELHOST_VERSION;

int showVersion() {
    std::printf("panelhost %s, built from %s\n", panelhostVersion, panelhostBuiltFrom);
    return exitOk;
}

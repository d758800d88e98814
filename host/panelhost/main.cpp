// panelhost: runs gauge modules in the stand-in host, without the simulator.
// See panelhostCommands() for the commands and their usage.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "common/exit_code.h"

namespace {

int usage() {
    std::fputs("usage: ", stderr);
    bool first = true;
    for (const PanelhostCommand& command : panelhostCommands()) {
        // The first line of each command's usage, lined up under the first.
        const char* usage = command.usage + std::strlen("usage: ");
        const char* end = std::strchr(usage, '\n');
        std::fprintf(stderr, "%s%.*s\n", first ? "" : "       ", static_cast<int>(end - usage), usage);
        first = false;
    }
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    for (const PanelhostCommand& command : panelhostCommands())
        if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
    return usage();
}

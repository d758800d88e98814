// The commands of panelhost: what each reads from its command line, and the
// table main() dispatches through.
#pragma once

#include <string>
#include <vector>

struct PanelhostCommand {
    const char* name;
    std::string usage;  // one or more lines, each ending in a newline, the defaults taken from the options structs
    int (*run)(int argc, char** argv);  // given the arguments after the command's name
};

const std::vector<PanelhostCommand>& panelhostCommands();

// Each command's reading of its arguments, then the command itself.
int previewCommand(int argc, char** argv);
int runCommand(int argc, char** argv);
int liveCommand(int argc, char** argv);
int diffCommand(int argc, char** argv);
int checkCommand(int argc, char** argv);
int benchCommand(int argc, char** argv);

// What a command prints for a command-line error, with its usage; exitUsage.
int usageError(const char* command, const std::string& what);
// The command's usage on standard output, for --help; exitOk.
int showUsage(const char* command);

// The commands of panelhost: the table main() dispatches through, which
// declares each command's surface once (see option_parser.h), and what each
// reads from its command line.
#pragma once

#include <string>
#include <vector>

#include "option_parser.h"

struct PanelhostCommand {
    CommandSpec spec;  // its options and usage, the defaults taken from the options structs
    int (*run)(const CommandSpec& command, int argc, char** argv);  // given the arguments after the command's name
};

const std::vector<PanelhostCommand>& panelhostCommands();

// Each command's reading of its arguments, then the command itself.
int previewCommand(const CommandSpec& command, int argc, char** argv);
int runCommand(const CommandSpec& command, int argc, char** argv);
int liveCommand(const CommandSpec& command, int argc, char** argv);
int diffCommand(const CommandSpec& command, int argc, char** argv);
int checkCommand(const CommandSpec& command, int argc, char** argv);
int benchCommand(const CommandSpec& command, int argc, char** argv);

// What a command prints for a command-line error, with its usage; exitUsage.
int usageError(const CommandSpec& command, const std::string& what);
// The command's usage on standard output, for --help; exitOk.
int showUsage(const CommandSpec& command);

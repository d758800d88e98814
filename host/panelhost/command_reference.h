// The command reference, docs/commands.md, made from the command table as
// `panelhost --help-markdown` prints it (`make docs` writes the file), so the
// reference never drifts from what the commands read and print.
#pragma once

#include <string>
#include <vector>

#include "option_parser.h"

// Markdown: a contents list, then for each command its usage exactly as
// --help prints it (after a line "<!-- panelhost NAME --help -->") and a table
// of its listed options: the value each takes, its range, its default and how
// often it may be given.
std::string commandReference(const std::vector<CommandSpec>& commands);

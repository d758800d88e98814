// The command table natively: its declarations without the commands behind
// them, which only panelhost.exe runs.
#include "../command_defaults.h"
#include "../commands.h"

CommandDefaults commandDefaults() { return {}; }

int previewCommand(const CommandSpec&, int, char**) { return 2; }
int runCommand(const CommandSpec&, int, char**) { return 2; }
int liveCommand(const CommandSpec&, int, char**) { return 2; }
int diffCommand(const CommandSpec&, int, char**) { return 2; }
int checkCommand(const CommandSpec&, int, char**) { return 2; }
int benchCommand(const CommandSpec&, int, char**) { return 2; }

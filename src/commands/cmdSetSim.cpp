// commands: the state of the simulator link that the simulator commands
// read and set; the link takes it over.

#include "commands/commands.h"

int SimRsimRunning = false;
int SimSelChanged = true;
HashTable SimAbortTable;
int SimAbortTableEmpty = true;
HashTable SimAliasTable;
int SimUseAliases = false;

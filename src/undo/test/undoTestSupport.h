// What tests of the modules with undo clients read of the undo engine.
#pragma once

#include <string>
#include <vector>

// The client names of the recorded events, oldest first, "|" for each
// delimiter between commands.
std::vector<std::string> UndoTestEventClients();

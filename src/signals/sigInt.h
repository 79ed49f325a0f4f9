// signals: names of other modules that the handlers call.
#pragma once

// Writes every modified cell to its emergency copy (module database).
void DBEmergencySave();

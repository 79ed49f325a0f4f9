// commands: the layout command set.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// Builds the command module's layer masks; once at start-up, after the
// window module and before the layout windows.
void CmdInit();

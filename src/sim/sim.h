// sim: the link to the external switch-level simulator.  The simulator
// runs as a child process spoken to through two pipes; the selected paint
// is named as extraction names its nodes, commands are sent for every
// selected node, and node values are shown as labels by the "rsim" tool.
#pragma once

// The link's start-up, last in the start-up's module initialisation: the
// "rsim" tool, the handlers of rsim, startrsim, simcmd and getnode, and
// the erasing of value labels before every save.
void SimRegisterTool();

// resis: the resistance extractor.  For the nets of a cell's simulator
// netlist whose wiring resistance matters beside the resistance of what
// drives them, it copies each net flat out of the layout, cuts it into
// strips, builds the network of resistors between its junctions,
// contacts and transistor terminals, simplifies it, and writes it as a
// patch of the cell's extraction file (".res.ext") and as an updated
// lumped resistance (".res.lump").
#pragma once

// Registers the extresist command's engine with the layout commands.
void ResInit();

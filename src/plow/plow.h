// plow: plowing, which stretches and compacts layout while keeping the
// design rules.
#pragma once

#include <cstdio>

struct WindowRec;
struct TxCommand;

// The "plow" debugging client and the test command; once at start-up,
// after the technology.
void PlowInit();

// Plowing's own reading of the technology's drc section (the width,
// spacing, edge and edge4way lines); its line procedure accepts every line.
void PlowDRCInit();
bool PlowDRCLine(const char *sectionName, int argc, char *argv[]);
void PlowDRCFinal();

// The plowing section: "fixed", "covered" and "drag" with a type list.
void plowTechInit();
bool PlowTechLine(const char *sectionName, int argc, char *argv[]);
void PlowTechFinal();

// Writes plowing's width and spacing rules.
void PlowTechShow(FILE *f);

// The wizard command "*plow": single plowing steps and listings on the edit
// cell under the box.
void PlowTest(WindowRec *w, TxCommand *cmd);

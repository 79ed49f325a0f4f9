// commands: the switches of the CIF and GDS-II writers that the cif and
// calma commands set; the writers take them over.

#include "commands/commands.h"

int CIFDoAreaLabels = false;
int CIFDoCellIdLabels = true;
char *CIFPathPrefix = nullptr;

int CalmaDoLabels = true;
int CalmaDoLower = true;
int CalmaFlattenArrays = false;

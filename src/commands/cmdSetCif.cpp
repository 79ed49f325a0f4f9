// commands: the switches of the CIF and GDS-II writers that the cif and
// calma commands set; the writers take them over.

#include "commands/commands.h"

int CIFDoAreaLabels = false;
int CIFDoCellIdLabels = true;
char *CIFPathPrefix = nullptr;

int CalmaOutputLabels = true;
int CalmaAllowLower = true;
int CalmaExpandArrays = false;

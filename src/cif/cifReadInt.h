// cif: what the files of the CIF reader share: the input with one
// character of look-ahead, the line count, the scale of the symbol being
// read, the current read plane and label type.
#pragma once

#include <cstdio>

#include "cif/cif.h"
#include "cif/cifPlanes.h"

// Read-unit coordinates are held to this size, so that the sums the
// geometry forms of a few of them still fit an int; the read planes reach
// less far (TiPlaneRect), and painting clips to them.
#define CIF_COORD_LIMIT 0x10000000

extern FILE *cifInputFile;
extern int cifParseLaChar;          // the character held, when cifParseLaAvail
extern bool cifParseLaAvail;
extern int cifLineNumber;
extern int cifReadScale1;           // the symbol's scale a / b (1 / 1 outside)
extern int cifReadScale2;
extern Plane *cifReadPlane;         // the current read plane, or none
extern TileType cifCurLabelType;

inline int cifPeek()
{
    if (!cifParseLaAvail) {
        cifParseLaChar = getc_unlocked(cifInputFile);
        cifParseLaAvail = true;
    }
    return cifParseLaChar;
}

inline int cifTake()
{
    if (cifParseLaAvail) {
        cifParseLaAvail = false;
        return cifParseLaChar;
    }
    return getc_unlocked(cifInputFile);
}

// Blanks: everything but upper-case letters, digits, "(", ")", "-", ";"
// and the end of the file; separators: blanks and upper-case letters.
inline bool cifIsBlank(int c)
{
    return !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' || c == ')' ||
             c == '-' || c == ';' || c == EOF);
}
inline bool cifIsSep(int c)
{
    return cifIsBlank(c) || (c >= 'A' && c <= 'Z');
}

// The skips count the newlines they pass.
void cifSkipBlanks();
void cifSkipSep();
void cifSkipToSemi();       // up to, not past, ";" or the end of the file
void cifSkipSemi();         // ";" expected, with the blanks around it

// A signed integer after separators (clamped far beyond any coordinate);
// FALSE when no digit comes.  The unsigned form reports a negative value
// and still uses it.
bool cifParseInteger(int *value);
bool cifParseUnsigned(int *value);
// A length in read units: the value times the symbol's and the style's
// scales.
int cifScaleLength(int value, int m);

bool CIFParsePoint(Point *point, int m);
bool CIFParsePath(CIFPath **path, int m);
// The rotation that takes the x axis along (a, b); reported and the
// identity when that is not a multiple of a quarter turn.
Transform cifDirectionToTrans(int a, int b);

// The geometry commands, the command letter still held; TRUE when the
// command took effect.  The ";" is left for the file loop.
bool CIFParseLayer();
bool CIFParseBox();
bool CIFParseFlash();
bool CIFParseWire();
bool CIFParsePoly();

// A call's transformation, its translation in layout units.
bool CIFParseTransform(Transform *trans);

// The edit cell of the read under way.
extern CellDef *cifReadEditDef;

// The cell of a symbol number, made on first use.
CellDef *cifFindSymbolCell(int number);

// The name of a CIF layer number of the input name table.
const char *cifReadLayerName(int layer);

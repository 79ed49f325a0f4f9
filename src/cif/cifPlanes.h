// cif: what the output and input sides share: the paint tables of CIF
// planes, whose tiles are space (0) or material (1), and the operation
// record that computes one layer from others.
#pragma once

#include <cstring>

#include "cif/cif.h"
#include "database/database.h"
#include "textio/textio.h"

// Painting with CIFPaintTable turns every tile into material, erasing with
// CIFEraseTable into space.
extern PaintResultType CIFPaintTable[TT_MAXTYPES];
extern PaintResultType CIFEraseTable[TT_MAXTYPES];

// Operation codes.
#define CIFOP_AND 1
#define CIFOP_OR 2
#define CIFOP_GROW 3
#define CIFOP_SHRINK 4
#define CIFOP_BLOAT 5           // bloat-or
#define CIFOP_SQUARES 6
#define CIFOP_BLOATMAX 7
#define CIFOP_BLOATMIN 8
#define CIFOP_ANDNOT 9
#define CIFOP_SQUARES_G 10      // squares-grid

// One operation of a layer.
struct CIFOp {
    TileTypeBitMask paintMask;      // paint types read
    TileTypeBitMask cifMask;        // earlier layers read
    int opcode;
    int distance;                   // grow and shrink, CIF units
    int params[TT_MAXTYPES];        // bloat distance per type, or the squares parameters
    CIFOp *next;
};

// Chooses from a list of styles by unique prefix of the name (an exact name
// does not win over a longer one it begins) and makes it current; with no
// name, or one that fails, lists the styles and the current one.  The
// style chosen, or none.  kind: "input" or "output".
template <typename Style, char *Style::*Name, Style *Style::*Next>
Style *cifChooseStyle(Style *list, Style **current, const char *name, const char *kind)
{
    auto nameOf = [](const Style *s) { return s->*Name != nullptr ? s->*Name : ""; };
    if (name != nullptr) {
        size_t n = strlen(name);
        Style *match = nullptr;
        bool ambiguous = false;
        for (Style *s = list; s != nullptr; s = s->*Next) {
            if (strncmp(nameOf(s), name, n) != 0) continue;
            if (match != nullptr) ambiguous = true;
            match = s;
        }
        if (match != nullptr && !ambiguous) {
            *current = match;
            return match;
        }
        if (ambiguous)
            TxError("CIF %s style \"%s\" is ambiguous.\n", kind, name);
        else
            TxError("\"%s\" is not one of the CIF %s styles Zamix knows.\n", name, kind);
    }
    TxPrintf("The CIF %s styles are: ", kind);
    for (Style *s = list; s != nullptr; s = s->*Next)
        TxPrintf("%s%s", nameOf(s), s->*Next != nullptr ? ", " : "");
    TxPrintf(".\n");
    if (*current != nullptr) TxPrintf("The current style is \"%s\".\n", nameOf(*current));
    return nullptr;
}

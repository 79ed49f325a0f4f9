// select: what the files of the selection module share.
#pragma once

#include <vector>

#include "select/select.h"

// The selection's copy of the instance SelectCell added last, or none.
extern CellUse *selectLastUse;

// The types numbered 6 and up: every layer, no space or design-rule type.
inline const TileTypeBitMask *selLayerTypes()
{
    return &DBAllButSpaceAndDRCBits;
}

// The empty rectangle the undo records and redisplay take for "no area".
inline Rect selNoArea()
{
    return Rect{{0, 0}, {-1, -1}};
}

// A rectangle of one type, collected from a plane before anything changes.
struct SelPiece {
    Rect r;
    TileType type;
};
// Search callbacks (cdata a std::vector<SelPiece>): every tile; only the
// tiles of types below DBNumUserLayers (a contact's image skipped, so that
// each contact counts once, on its home plane).
int selCollectPieceFunc(Tile *tile, ClientData cdata);
int selCollectLayerFunc(Tile *tile, ClientData cdata);

// A selection in another root is cleared first; then this root is the
// selection's and the highlight shows it.
void selSwitchRoot(CellDef *root);
// After a change of the selection over area: its bounding box again, the
// highlight in the windows on the root, and the windows that show the
// selection cell itself.
void selRedisplayAfter(const Rect *area, TileTypeBitMask *types);

// A root context over def, which is searched as if it were a window's root
// (identity transform, element (0, 0)); the use lives as long as the
// context and is never placed.
struct SelRootContext {
    CellUse use;
    HierContext scx;
    SelRootContext(CellDef *def, const Rect &area);
};

// Removes a use from its parent for good (identifier, subcell plane, the
// use itself).
void selRemoveUse(CellUse *use);
// Uses of def (in one search under area; an array once), collected before
// anything is changed.
std::vector<CellUse *> selUsesUnder(CellDef *def, const Rect &area);

// A new use of def in parent: the identifier id when it is free there,
// else a generated one.
CellUse *selNewUse(CellDef *def, const char *id, CellDef *parent);

// The contact that an image type is part of, for painting it whole: the
// one user contact whose layer mask holds it, else the first whose home
// plane of def holds a tile of it at the point; the image itself when none.
TileType selContactOfImage(TileType image, CellDef *def, const Point *at);

// TRUE when the selection put through t, and for an array widened by
// (spanX, spanY) towards its far copies, lies within the planes' extent
// both in root and in edit-cell coordinates; otherwise nothing may change,
// and FALSE comes after a message.
bool selWithinLimit(const Transform *t, long long spanX, long long spanY);

// The scratch cell emptied, with undo recording off (the caller enables it
// again).
void selClearScratch();

// The edit cell's paint under the selection (edit coordinates), as
// deleting the selection erases it, and whether selected paint lay outside
// the edit cell.
struct SelEditPaint {
    std::vector<SelPiece> pieces;
    bool outside = false;
};

// Adds a piece of the edit cell's paint under the selection, as
// SelEnumPaint gives it (root coordinates), to found: for the enumerations
// that build a result and also learn what deleting the selection erases.
void selCollectEditPiece(const Rect *rect, TileType type, SelEditPaint *found);

// The edit-cell part of the selection, transformed by t, built in the
// scratch cell (the first step of move, rotate, mirror and stretch); found,
// when given, gets the edit cell's paint under the selection on the way.
void selTransTo2(const Transform *t, SelEditPaint *found = nullptr);

// SelectDelete, with the edit cell's paint under the selection already
// found (by the enumeration that built the result, nothing in the edit
// cell having changed since) or, for null, found here.
void selDeleteFound(const char *verb, const SelEditPaint *found);

// select: the selection.  What the user picked (paint, labels, cell
// instances) is held as copies in a hidden cell, in the coordinates of the
// root cell it was picked from, so that the database's searches, painting
// and undo work on it unchanged; a second hidden cell is scratch space for
// building, filtering and transforming.  The operations map the selection
// back to the layout it was copied from and edit the edit cell through it.
#pragma once

#include "database/database.h"

struct CellDef;
struct CellUse;

// ---- the selection cells ----

// "__SELECT__" and a root use of it (identity, expanded everywhere): the
// selection, in root coordinates of SelectRootDef.
extern CellDef *SelectDef;
extern CellUse *SelectUse;
// "__SELECT2__" and its root use: scratch space.
extern CellDef *Select2Def;
extern CellUse *Select2Use;
// The root definition of the windows the selection was made in; none until
// something is selected.
extern CellDef *SelectRootDef;

// The fixed-width layers: plowing fills it from the technology's plowing
// section (every contact among them); the stretch reads it.
extern TileTypeBitMask PlowFixedTypes;

// Makes both cells and registers the undo client; later calls do nothing.
// Tells the cell database where the selection is.
void SelectInit();

// ---- building the selection ----

// Empties the selection.
void SelectClear();
// Adds the paint of the types under scx's area (flattened through the uses
// expanded in every bit of xMask), the labels attached to them (all labels
// with the L_LABEL bit) and, with the L_CELL bit, the instances there.
void SelectArea(HierContext *scx, const TileTypeBitMask *types, int xMask);
// The largest rectangle of the type containing scx's area (chunk), the
// material of the type connected to the material there (region), or all
// material electrically connected to it (net); with less they are taken
// away.  pArea (when given) receives what was found, empty for nothing.
void SelectChunk(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less);
void SelectRegion(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less);
void SelectNet(HierContext *scx, TileType type, int xMask, Rect *pArea, bool less);
// Adds one instance; trans takes the instance's definition to root
// coordinates.  With replace the instance added last goes.
void SelectCell(CellUse *use, CellDef *root, const Transform *trans, bool replace);

// Taking things away: the types (and labels, instances by the pseudo-type
// bits) in an area; the scratch cell's paint with the labels attached to
// it; one instance (0 removed, 1 not found).
void SelRemoveArea(const Rect *area, const TileTypeBitMask *types);
void SelRemoveSel2();
int SelectRemoveCellUse(CellUse *use, const Transform *trans);

// The selection highlight draws use's definition in the windows on root.
void SelSetDisplay(CellUse *use, CellDef *root);
// The undo bracket around every change of the selection: before (root and
// area unused), then after with the root and the area changed (none: empty).
void SelRememberForUndo(bool before, CellDef *root, const Rect *area);

// ---- mapping the selection back to the layout ----

// Each callback returns 0 to go on and nonzero to stop; the enumerator then
// returns 1, else 0.  With editOnly only what belongs to the edit cell is
// reported, and *outside (when given) tells whether anything selected lies
// outside it.
typedef int (*SelPaintFunc)(Rect *rect, TileType type, ClientData cdata);
typedef int (*SelCellFunc)(CellUse *selectedUse, CellUse *realUse, Transform *realToRoot,
                           ClientData cdata);
typedef int (*SelLabelFunc)(Label *realLabel, CellDef *realDef, Transform *defToRoot,
                            ClientData cdata);
// Paint: rectangles in root coordinates (with editOnly the edit cell's
// paint of the same type under the selected paint); each contact once.
int SelEnumPaint(const TileTypeBitMask *types, bool editOnly, bool *outside, SelPaintFunc func,
                 ClientData cdata);
// Instances: the real use of every selected one (scx: the uses of another
// cell instead, such as the scratch cell).
int SelEnumCells(bool editOnly, bool *outside, HierContext *scx, SelCellFunc func,
                 ClientData cdata);
// Labels: the real label of every selected one of the types.
int SelEnumLabels(const TileTypeBitMask *types, bool editOnly, bool *outside, SelLabelFunc func,
                  ClientData cdata);

// ---- operations ----

// Deletes the edit-cell parts of the selection; verb ("deleted",
// "modified", "arrayed", "stretched") completes the warnings about parts
// outside the edit cell.
void SelectDelete(const char *verb);
// Copies the whole selection, transformed, into the edit cell.  This and
// the other changes of place below refuse (FALSE, after a message, nothing
// changed) what would take the selection beyond the coordinate limit.
bool SelectCopy(const Transform *t);
// Moves, turns or mirrors the edit-cell part of the selection.
bool SelectTransform(const Transform *t);
// Flips the expansion of every selected instance in the windows of the mask.
void SelectExpand(int windowMask);
// Copies what lies under scx's area into the edit cell as the selection.
void SelectDump(HierContext *scx);
// The common last step: the scratch cell goes into the edit cell and
// becomes the selection, in newRoot.
void SelectAndCopy2(CellDef *newRoot);

// Moves the edit-cell part of the selection by (dx, dy) (one of them 0),
// filling the gap behind with what was attached to its trailing edge.
bool SelectStretch(int dx, int dy);
// Replaces the edit-cell part of the selection by copies at the array's
// indices (xlo..xhi by ylo..yhi, either order) and separations (xsep, ysep,
// root coordinates); labels are renumbered.
bool SelectArray(const ArrayInfo *array);

// The first and second runs of decimal digits in text, -1 when missing.
void NMParseLabelNumbers(const char *text, int *first, int *second);
// A copy of text with the first run of digits replaced by first and the
// second by second (a negative value keeps that run); valid until the next
// call.
char *NMRenumberLabel(const char *text, int first, int second);

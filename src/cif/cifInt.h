// cif: what the files of the output side share: the parsing of layer
// lists, the operation inputs, the error context and statistics of
// generation, and the scratch cells of hierarchical generation.
#pragma once

#include "cif/cif.h"
#include "cif/cifPlanes.h"

// Parses a comma list of paint types (into types, when given) and earlier
// layers of style (into layers, when given); an element in error is
// reported and left out.
void cifParseTypeList(const char *list, CIFStyle *style, TileTypeBitMask *types,
                      TileTypeBitMask *layers, bool spaceOK);

// Whether layer i takes part for a mask: by its bit, or, past the bits, when
// the mask holds every bit.
inline bool cifLayerInMask(const TileTypeBitMask *mask, int i)
{
    if (i < TT_MAXTYPES) return TTMaskHasType(mask, i);
    return TTMaskEqual(mask, &DBAllTypeBits);
}

// ---- generation ----

// The cell problems are reported in (none: not reported) and the layer
// being generated.
extern CellDef *cifErrorDef;
extern int cifCurLayer;

// A feedback area over area (CIF units) in cifErrorDef, when there is one.
void cifReportError(const Rect *area, const char *message);

// The tile procedure over an operation's inputs: the paint of def (tiles
// scaled by the style's scale factor) and the material of the layers it
// reads (not scaled).  cifScale is the scale the procedures apply.
extern int cifScale;
void cifSrOpInputs(CIFOp *op, const Rect *area, CellDef *def, Plane *layers[],
                   TileSrFunc proc, ClientData cdata);

// Rectangle arithmetic of CIF planes: a coordinate times the scale, held
// within the planes' reach; a side at the reach (infinite) stays there.
int cifScaleCoord(int v, int scale);
void cifScaleRect(const Rect *r, int scale, Rect *out);

// The statistics of generation, with their totals.
struct CIFStat {
    long long recent;
    long long total;
};
extern CIFStat cifStatTileOps;          // geometrical tile operations
extern CIFStat cifStatHierTileOps;      // tile operations for hierarchy
extern CIFStat cifStatRects;            // rectangles written
extern CIFStat cifStatHierRects;        // rectangles due to hierarchical interactions

// ---- scratch cells ----

// "__CIF__" (a flattened total) and "__CIF2__" (one flattened piece), each
// with a use, and a use whose definition is pointed at the cell searched.
extern CellDef *CIFTotalDef;
extern CellUse *CIFTotalUse;
extern CellDef *CIFComponentDef;
extern CellUse *CIFComponentUse;
extern CellUse *CIFDummyUse;
void cifMakeCell();
// Empties both scratch cells and frees the planes of hierarchical generation.
void cifClearScratchCells();
// A rectangle grown by d on every side.
inline Rect cifGrow(Rect r, int d)
{
    r.r_xbot -= d;
    r.r_ybot -= d;
    r.r_xtop += d;
    r.r_ytop += d;
    return r;
}

// A search from root over area, through the use pointed at it.
HierContext cifRootContext(CellDef *root, const Rect *area);
// Flattens the paint of the hierarchy under the context's area (every level,
// expanded or not) of the types of mask into target's cell.
void cifFlatten(HierContext *scx, const TileTypeBitMask *mask, CellUse *target);
// The same from a root cell over an area of it.
void cifFlattenCell(CellDef *root, const Rect *area, const TileTypeBitMask *mask,
                    CellUse *target);

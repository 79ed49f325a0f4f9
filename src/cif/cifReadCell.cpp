// cif: what the CIF and GDS-II readers share: the read planes, the cell
// table, the conversion of read planes into paint through the input
// style's layers, and the end of a read.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cif/cifReadInt.h"

#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

CellDef *CIFReadCellDef = nullptr;
HashTable CIFCellTable;
Plane **CIFCurReadPlanes = nullptr;
Plane *CIFEditCellPlanes[MAXCIFRLAYERS];
Plane *CIFSubcellPlanes[MAXCIFRLAYERS];
CellDef *cifReadEditDef = nullptr;

// Geometry beyond the planes is cut off, and said so once per read.
static bool cifReadClipped = false;

// What the readers add to the read planes, painted in one batch before
// anything reads the planes.  A read plane holds one layer, so an interrupt
// may stop the batch anywhere.
static DBPaintBatch &cifReadBatch()
{
    static DBPaintBatch batch(DBPlanePaint, true);
    return batch;
}

// ---- layers kept as lists of rectangles ----
//
// An input layer that is a single "or" of one CIF layer (which no other
// input layer takes that way) paints exactly the material the file puts on
// that layer.  Its rectangles on the layout grid are therefore kept in a
// list and painted into the cell, scaled, through one batch where the read
// plane's tiles would be painted: painting them into the read plane first
// and its tiles into the cell again cost a second paint of all of them.
// Other input layers that read the CIF layer (a contact "and" a metal, say)
// find the list painted into its read plane when they first need it (an
// operation over an empty layer needs nothing); the paint then comes from
// the read plane as before.  Rectangles off the grid go to the read plane at
// once, which snaps its tiles' edges with the usual warnings, and with them
// all the layer's rectangles of the cell (so that the tiles, and the
// warnings, are what they were).  Within one
// input layer the order of painting does not matter; the input layers are
// painted in the style's order as before.

// The input layer that takes each CIF layer, or -1; made for the style at
// the start of a read.
static int cifTakerOf[MAXCIFRLAYERS];
// The CIF layer each input layer takes, or -1.
static int cifTakenBy[MAXCIFRLAYERS];
// The list of each such layer (CIF units), and whether it was painted into
// the read plane: for the edit cell's read planes and for the symbol's.
struct CIFKept {
    std::vector<Rect> rects;
    bool inPlane = false;
    bool offGrid = false;   // a rectangle off the grid came: none is kept
};
static CIFKept cifKeptEdit[MAXCIFRLAYERS], cifKeptSub[MAXCIFRLAYERS];
// The read plane last asked about and its list (runs of rectangles come on
// one layer).
static Plane *cifLastPlane = nullptr;
static CIFKept *cifLastKept = nullptr;

// The one CIF layer that operations are a plain "or" of, or -1.
static int cifOnlyOrLayer(const CIFOp *ops)
{
    if (ops == nullptr || ops->next != nullptr || ops->opcode != CIFOP_OR) return -1;
    int only = -1;
    for (int j = 0; j < TT_MAXTYPES && j < MAXCIFRLAYERS; j++)
        if (TTMaskHasType(&ops->cifMask, j)) {
            if (only >= 0) return -1;
            only = j;
        }
    return only;
}

static void cifFindTakers(const CIFReadStyle *style)
{
    int takers[MAXCIFRLAYERS] = {};
    for (int j = 0; j < MAXCIFRLAYERS; j++) cifTakerOf[j] = cifTakenBy[j] = -1;
    cifLastPlane = nullptr;
    if (style == nullptr) return;
    for (int i = 0; i < style->crs_nLayers; i++) {
        int only = cifOnlyOrLayer(style->crs_layers[i]->crl_ops);
        if (only < 0) continue;
        takers[only]++;
        // (A type on several planes, a contact, goes through the read plane:
        // an interrupt must not leave its images apart.)
        PlaneMask planes = DBTypePaintPlanesTbl[style->crs_layers[i]->crl_type];
        if ((planes & (planes - 1)) == 0) cifTakerOf[only] = i;
    }
    for (int j = 0; j < MAXCIFRLAYERS; j++)
        if (takers[j] != 1) cifTakerOf[j] = -1;
    for (int j = 0; j < MAXCIFRLAYERS; j++)
        if (cifTakerOf[j] >= 0) cifTakenBy[cifTakerOf[j]] = j;
}

static CIFKept *cifKeptOf(Plane **planes)
{
    return planes == CIFSubcellPlanes ? cifKeptSub : cifKeptEdit;
}

// The list of the CIF layer of this read plane, when the layer is kept.
static CIFKept *cifKeptList(Plane *plane)
{
    if (plane == cifLastPlane) return cifLastKept;
    CIFKept *kept = nullptr;
    for (int j = 0; j < MAXCIFRLAYERS; j++) {
        if (plane == CIFEditCellPlanes[j])
            kept = cifTakerOf[j] >= 0 ? &cifKeptEdit[j] : nullptr;
        else if (plane == CIFSubcellPlanes[j])
            kept = cifTakerOf[j] >= 0 ? &cifKeptSub[j] : nullptr;
        else
            continue;
        break;
    }
    cifLastPlane = plane;
    cifLastKept = kept;
    return kept;
}

// The kept rectangles of CIF layer j into its read plane, once.
static void cifKeptIntoPlane(Plane **planes, int j)
{
    CIFKept &kept = cifKeptOf(planes)[j];
    if (kept.inPlane || kept.rects.empty()) return;
    DBPaintBatch batch;
    for (const Rect &r : kept.rects) batch.add(planes[j], r, CIFPaintTable);
    kept.inPlane = true;
}

bool CIFReadCellInit(int keyType)
{
    HashInit(&CIFCellTable, 32, keyType);
    cifReadEditDef = EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;
    CIFReadCellDef = cifReadEditDef;
    CIFCurReadPlanes = CIFEditCellPlanes;
    cifReadClipped = false;
    for (int i = 0; i < MAXCIFRLAYERS; i++) {
        if (CIFEditCellPlanes[i] == nullptr) CIFEditCellPlanes[i] = DBPlaneCreate((ClientData)0);
        if (CIFSubcellPlanes[i] == nullptr) CIFSubcellPlanes[i] = DBPlaneCreate((ClientData)0);
        cifKeptEdit[i] = CIFKept();
        cifKeptSub[i] = CIFKept();
    }
    cifFindTakers(CIFCurReadStyle);
    if (cifReadEditDef == nullptr) {
        TxError("There is no edit cell to read into.\n");
        HashKill(&CIFCellTable);
        return false;
    }
    return true;
}

void CIFPaintReadPlane(Plane *plane, const Rect *area)
{
    Rect r = *area;
    if (r.r_xbot < TiPlaneRect.r_xbot || r.r_ybot < TiPlaneRect.r_ybot ||
        r.r_xtop > TiPlaneRect.r_xtop || r.r_ytop > TiPlaneRect.r_ytop) {
        if (!cifReadClipped) {
            cifReadClipped = true;
            TxError("Geometry beyond the reach of the layout was cut off at its edge.\n");
        }
        GeoClip(&r, &TiPlaneRect);
    }
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return;
    CIFKept *kept = cifKeptList(plane);
    if (kept != nullptr && !kept->offGrid) {
        int s = CIFCurReadStyle->crs_scaleFactor;
        if (s <= 1
            || (r.r_xbot % s == 0 && r.r_ybot % s == 0 && r.r_xtop % s == 0 && r.r_ytop % s == 0)) {
            kept->rects.push_back(r);
            return;
        }
        kept->offGrid = true;
        for (const Rect &k : kept->rects) cifReadBatch().add(plane, k, CIFPaintTable);
        kept->rects.clear();
    }
    cifReadBatch().add(plane, r, CIFPaintTable);
}

bool CIFFixCellName(char *name)
{
    bool changed = false;
    for (unsigned char *p = (unsigned char *)name; *p != '\0'; p++) {
        if (*p == '/' || *p <= ' ' || *p >= 0x7f) {
            *p = '_';
            changed = true;
        }
    }
    return changed;
}

CellDef *cifFindSymbolCell(int number)
{
    HashEntry *he = HashFind(&CIFCellTable, (const void *)(intptr_t)number);
    if (he->h_value != nullptr) return (CellDef *)he->h_value;
    std::string name = std::to_string(number);
    CellDef *def = DBCellFindDef(name.c_str());
    if (def == nullptr) {
        def = DBCellCreateDef(name.c_str(), nullptr);
        DBRecomputeCellBbox(def);
    }
    he->h_value = (ClientData)def;
    return def;
}

// ---- the input style's layers over the read planes ----

// A plane of one space tile.
static bool cifPlaneIsEmpty(Plane *plane)
{
    Tile *t = TR(plane->pl_left);
    return TiGetType(t) == TT_SPACE && RIGHT(t) >= TI_INFINITY && TOP(t) >= TI_INFINITY &&
           BOTTOM(t) <= TI_MINFINITY;
}

// The kept rectangles of the CIF layers an input layer's operations read,
// painted into their read planes first.  An "and" or "and-not" while what
// the operations made so far is still empty finds no material whatever it
// reads: a contact "and" a metal where the file has no cut needs no metal
// plane, and the metal's rectangles are painted only into the cell.
static void cifKeptForOps(const CIFOp *ops, Plane **planes)
{
    const CIFKept *kept = cifKeptOf(planes);
    const int n = std::min(TT_MAXTYPES, MAXCIFRLAYERS);
    bool empty = true;
    for (const CIFOp *op = ops; op != nullptr; op = op->next) {
        bool filters = op->opcode == CIFOP_AND || op->opcode == CIFOP_ANDNOT;
        bool any = false;
        for (int j = 0; j < n; j++) {
            if (!TTMaskHasType(&op->cifMask, j)) continue;
            if (!(filters && empty)) cifKeptIntoPlane(planes, j);
            any = any || !kept[j].rects.empty() || !cifPlaneIsEmpty(planes[j]);
        }
        // Growing or shrinking nothing leaves nothing; the other operations
        // are taken to make material.
        if ((op->opcode == CIFOP_OR && any)
            || (!filters && op->opcode != CIFOP_OR && op->opcode != CIFOP_GROW
                && op->opcode != CIFOP_SHRINK))
            empty = false;
    }
}

// The plane an input layer's operations compute from the read planes (the
// output side's interpreter, over CIF planes alone): a new plane the
// caller frees, or one of the read planes themselves when the layer is
// just one of them (*borrowed).
static Plane *cifReadGenLayer(CIFOp *ops, Plane **planes, bool *borrowed)
{
    int only = cifOnlyOrLayer(ops);
    *borrowed = only >= 0;
    if (only >= 0) return planes[only];
    cifKeptForOps(ops, planes);
    return CIFGenLayer(ops, &TiPlaneRect, nullptr, planes);
}

// Tiles come in the walk order of the plane they are read from, which is
// local enough that painting them as they come beats sorting them again.
struct CIFToPaint {
    CellDef *def;
    TileType type;
};

static int cifPaintCellFunc(Tile *tile, ClientData cdata)
{
    CIFToPaint *arg = (CIFToPaint *)cdata;
    Rect r;
    TiToRect(tile, &r);
    GeoClip(&r, &TiPlaneRect);
    r.r_xbot = CIFScaleCoord(r.r_xbot);
    r.r_ybot = CIFScaleCoord(r.r_ybot);
    r.r_xtop = CIFScaleCoord(r.r_xtop);
    r.r_ytop = CIFScaleCoord(r.r_ytop);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return 0;
    PlaneMask planes = DBTypePaintPlanesTbl[arg->type];
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(planes, p))
            DBPlanePaint(arg->def->cd_planes[p], &r, DBStdPaintTbl(arg->type, p), nullptr);
    return 0;
}

void CIFPaintCurrent()
{
    CIFReadStyle *style = CIFCurReadStyle;
    cifReadBatch().paint();
    if (style == nullptr || CIFReadCellDef == nullptr) return;
    // What was read goes into the cell whole, also when an interrupt ended
    // the read; only the terminate signal, which saves and ends at once,
    // leaves it.
    if (!SigTerminatePending) {
        SigDisableInterrupts();
        CIFKept *kept = cifKeptOf(CIFCurReadPlanes);
        for (int i = 0; i < style->crs_nLayers; i++) {
            CIFReadLayer *layer = style->crs_layers[i];
            // A kept layer not painted into its read plane: its list.  This
            // is the read's own painting, which an interrupt ends as it
            // would end painting the read plane.
            if (int j = cifTakenBy[i]; j >= 0 && !kept[j].inPlane && !kept[j].rects.empty()) {
                const int s = std::max(style->crs_scaleFactor, 1);
                SigEnableInterrupts();
                {
                    DBPaintBatch batch(DBPlanePaint, true);
                    PlaneMask planes = DBTypePaintPlanesTbl[layer->crl_type];
                    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
                        if (PlaneMaskHasPlane(planes, p))
                            for (const Rect &r : kept[j].rects)
                                batch.add(CIFReadCellDef->cd_planes[p],
                                          {{r.r_xbot / s, r.r_ybot / s},
                                           {r.r_xtop / s, r.r_ytop / s}},
                                          DBStdPaintTbl(layer->crl_type, p));
                }
                SigDisableInterrupts();
            }
            bool borrowed;
            Plane *result = cifReadGenLayer(layer->crl_ops, CIFCurReadPlanes, &borrowed);
            CIFToPaint arg = {CIFReadCellDef, layer->crl_type};
            DBSrPaintArea(nullptr, result, &TiPlaneRect, &CIFSolidBits, cifPaintCellFunc,
                          (ClientData)&arg);
            if (!borrowed) {
                DBPlaneFreeTiles(result);
                TiFreePlane(result);
            }
        }
        SigEnableInterrupts();
    }
    CIFKept *kept = cifKeptOf(CIFCurReadPlanes);
    for (int i = 0; i < MAXCIFRLAYERS; i++) {
        if (!cifPlaneIsEmpty(CIFCurReadPlanes[i])) DBPlaneReset(CIFCurReadPlanes[i]);
        kept[i].rects.clear();
        kept[i].inPlane = kept[i].offGrid = false;
    }
}

void CIFReadCellCleanup()
{
    // Every cell read: its box (each recomputed once, children first, so
    // that a deep hierarchy costs what a flat one does), the check of all
    // of it, its redisplay, and its mark.
    std::vector<CellDef *> cells;
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(&CIFCellTable, &hs)) != nullptr;) {
        CellDef *def = (CellDef *)he->h_value;
        if (def == nullptr) {
            TxError("cell table has NULL entry (Zamix error).\n");
            continue;
        }
        if (!(def->cd_flags & CELL_AVAILABLE))
            TxError("cell %s was used but not defined.\n", def->cd_name);
        cells.push_back(def);
    }
    HashKill(&CIFCellTable);

    // What is left in the planes belongs to the cell being read; one whose
    // read was cut short (an interrupt) is finished here.
    CIFPaintCurrent();
    CellDef *edit = cifReadEditDef;
    if (CIFReadCellDef != nullptr && CIFReadCellDef != edit) {
        DBFixLabelTypes(CIFReadCellDef, &TiPlaneRect);
        cells.push_back(CIFReadCellDef);
    }
    DBFixLabelTypes(edit, &TiPlaneRect);
    cells.push_back(edit);
    DBRecomputeCellBboxes(cells.data(), cells.size());
    DRCQueueCheckCells(cells.data(), (int)cells.size());
    for (CellDef *def : cells) {
        DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllButSpaceBits);
        DBCellSetModified(def, true);
    }
}

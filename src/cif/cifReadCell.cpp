// cif: what the CIF and GDS-II readers share: the read planes, the cell
// table, the conversion of read planes into paint through the input
// style's layers, and the end of a read.

#include <algorithm>
#include <cstring>
#include <string>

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
    }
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

// The plane an input layer's operations compute from the read planes (the
// output side's interpreter, over CIF planes alone): a new plane the
// caller frees, or one of the read planes themselves when the layer is
// just one of them (*borrowed).
static Plane *cifReadGenLayer(CIFOp *ops, Plane **planes, bool *borrowed)
{
    *borrowed = false;
    if (ops != nullptr && ops->next == nullptr && ops->opcode == CIFOP_OR) {
        int only = -1, count = 0;
        for (int j = 0; j < TT_MAXTYPES && j < MAXCIFRLAYERS; j++)
            if (TTMaskHasType(&ops->cifMask, j)) {
                only = j;
                count++;
            }
        if (count == 1) {
            *borrowed = true;
            return planes[only];
        }
    }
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

static bool cifPlaneIsEmpty(Plane *plane)
{
    Tile *t = TR(plane->pl_left);
    return TiGetType(t) == TT_SPACE && RIGHT(t) >= TI_INFINITY && TOP(t) >= TI_INFINITY &&
           BOTTOM(t) <= TI_MINFINITY;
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
        for (int i = 0; i < style->crs_nLayers; i++) {
            CIFReadLayer *layer = style->crs_layers[i];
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
    for (int i = 0; i < MAXCIFRLAYERS; i++)
        if (!cifPlaneIsEmpty(CIFCurReadPlanes[i])) DBPlaneReset(CIFCurReadPlanes[i]);
}

// A cell read: checked, redisplayed and marked modified.
static void cifCellDone(CellDef *def)
{
    DRCQueueCheck(def, 1, &def->cd_bbox);
    DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllButSpaceBits);
    DBCellSetModified(def, true);
}

void CIFReadCellCleanup()
{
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
        cifCellDone(def);
    }
    HashKill(&CIFCellTable);

    // What is left in the planes belongs to the cell being read; one whose
    // read was cut short (an interrupt) is finished here.
    CIFPaintCurrent();
    CellDef *edit = cifReadEditDef;
    if (CIFReadCellDef != nullptr && CIFReadCellDef != edit) {
        DBFixLabelTypes(CIFReadCellDef, &TiPlaneRect);
        DBRecomputeCellBbox(CIFReadCellDef);
        cifCellDone(CIFReadCellDef);
    }
    DBFixLabelTypes(edit, &TiPlaneRect);
    DBRecomputeCellBbox(edit);
    cifCellDone(edit);
}

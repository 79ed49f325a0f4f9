// The reports on the errors of a layout: why an area is in error, how many
// error tiles each cell holds, and where the next one is.

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "textio/textio.h"
#include "undo/undo.h"

// Violations counted by the last DRCExplainArea, which sets this to 0 before its walk and prints
// "No errors found." if it is still 0 afterwards.
int drcViolationCount = 0;

// The comparisons are strict: rectangles that merely share a border, such as (0,0 4,4) and (4,0
// 8,4), do not overlap, since 4 < 4 is false.
static inline bool drcOverlaps(const Rect *a, const Rect *b)
{
    return a->r_xbot < b->r_xtop && b->r_xbot < a->r_xtop && a->r_ybot < b->r_ytop
           && b->r_ybot < a->r_ytop;
}

// ---- why ----

static HashTable drcWhyTable;

static void drcPrintError(CellDef *, Rect *area, DRCRule *rule, ClientData cdata)
{
    if (rule == nullptr) {
        ReportBotch("drcPrintError");
        return;
    }
    if (!drcOverlaps(area, (Rect *)cdata))
        return;
    drcViolationCount++;
    // The key is the text, so rules with the same words share one entry and one printed line,
    // while the count above grows with each violation that gets here.
    HashEntry *he = HashFind(&drcWhyTable, rule->why);
    intptr_t n = (intptr_t)he->h_value;
    if (n == 0)
        TxPrintf("%s\n", rule->why);
    he->h_value = (ClientData)(n + 1);
}

static int drcExplainUseFunc(HierContext *scx, ClientData)
{
    CellDef *def = scx->scx_use->cu_def;
    Rect *area = &scx->scx_area;
    // An edge up to a halo outside the area can have a constraint that reaches into it, so the
    // paint is searched over the grown area and the plain one serves as the clip.
    Rect grown = drcGrow(*area, DRCTechHalo);
    DRCCheckPaintArea(def, &grown, area, drcPrintError, (ClientData)area);
    DRCCheckInteractions(def, area, drcPrintError, (ClientData)area);
    DRCArrayCheckArea(def, area, drcPrintError, (ClientData)area);
    DBSrUsesInArea(scx, drcExplainUseFunc, nullptr);
    return 0;
}

void DRCExplainArea(CellUse *root, Rect *area)
{
    HashInit(&drcWhyTable, 16, HT_STRINGKEYS);
    drcViolationCount = 0;
    // The yank cell's box before the checks is kept, so that the redisplay below covers both what
    // it held then and what it holds afterwards.
    Rect oldBox = drcYankDef != nullptr ? drcYankDef->cd_bbox : GeoNullRect;
    UndoDisable();
    if (root->cu_def != nullptr
        && ((root->cu_def->cd_flags & CELL_AVAILABLE) || DBCellLoad(root->cu_def, nullptr, true))) {
        HierContext scx = drcRootContext(root, *area);
        drcExplainUseFunc(&scx, nullptr);
    }
    UndoEnable();
    HashKill(&drcWhyTable);
    if (drcYankDef != nullptr) {
        DBRecomputeCellBbox(drcYankDef);
        Rect changed = oldBox;
        GeoIncludeAll(&drcYankDef->cd_bbox, &changed);
        DBWAreaChanged(drcYankDef, &changed, -1, &DBAllButSpaceBits);
    }
    if (drcViolationCount == 0)
        TxPrintf("No errors found.\n");
}

// ---- count ----

static int drcCountTileFunc(Tile *, ClientData cdata)
{
    (*(int *)cdata)++;
    return 0;
}

// Reports a cell once however often it is used: the table holds the definitions already met. The
// tiles are counted over the cell's whole box, even where the area covers just a part of it.
static int drcCountUseFunc(HierContext *scx, ClientData cdata)
{
    HashTable *seen = (HashTable *)cdata;
    CellDef *def = scx->scx_use->cu_def;
    // Every element of an array is the same cell.
    if (HashLookOnly(seen, def) != nullptr)
        return 2;
    HashFind(seen, def);
    int count = 0;
    if (def->cd_planes[PL_DRC_ERROR] != nullptr)
        DBSrPaintArea(nullptr, def->cd_planes[PL_DRC_ERROR], &def->cd_bbox, &DBAllButSpaceBits,
                      drcCountTileFunc, (ClientData)&count);
    if (count > 1)
        TxPrintf("Cell %s has %d error tiles.\n", def->cd_name, count);
    else if (count == 1)
        TxPrintf("Cell %s has just one error tile.\n", def->cd_name);
    DBSrUsesInArea(scx, drcCountUseFunc, cdata);
    const Rect &b = def->cd_bbox, &a = scx->scx_area;
    if (b.r_xbot >= a.r_xbot && b.r_xtop <= a.r_xtop && b.r_ybot >= a.r_ybot
        && b.r_ytop <= a.r_ytop)
        return 2;
    return 0;
}

void DRCCountErrors(CellUse *root, Rect *area)
{
    HashTable seen;
    HashInit(&seen, 16, HT_WORDKEYS);
    // The cells are read in first, because the walk goes straight to their planes and boxes
    // without testing whether they are available.
    DBReadCellsInArea(root, area);
    HierContext scx = drcRootContext(root, *area);
    drcCountUseFunc(&scx, (ClientData)&seen);
    HashKill(&seen);
}

// ---- find ----

static int drcFindIndex = 0;

struct drcFindState {
    int number;             // of the tile being looked at
    Rect *result;
};

static int drcFindErrorFunc(Tile *tile, ClientData cdata)
{
    drcFindState *st = (drcFindState *)cdata;
    if (++st->number != drcFindIndex)
        return 0;
    TiToRect(tile, st->result);
    return 1;
}

// Returns the number of the tile found, or 0. A positive n picks that tile; otherwise the search
// goes on from the last number, which is kept between calls. With three error tiles, the call
// after number 3 looks for 4, finds none, and starts over at 1.
int DRCFindError(CellDef *def, Rect *result, int n)
{
    if (n <= 0)
        drcFindIndex++;
    else
        drcFindIndex = n;
    if (!(def->cd_flags & CELL_AVAILABLE))
        DBCellLoad(def, nullptr, true);
    Plane *errors = def->cd_planes[PL_DRC_ERROR];
    if (errors == nullptr)
        return 0;
    for (;;) {
        drcFindState st = {0, result};
        if (DBSrPaintArea(nullptr, errors, &def->cd_bbox, &DBAllButSpaceBits, drcFindErrorFunc,
                          (ClientData)&st)
            && st.number == drcFindIndex)
            return drcFindIndex;
        // A number asked for is not replaced by another, and a search that failed at 1 has shown
        // there are no error tiles, so the loop runs at most twice.
        if (n > 0 || drcFindIndex == 1)
            return 0;
        drcFindIndex = 1;
    }
}

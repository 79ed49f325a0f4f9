// The random plow test: plows of random areas of a cell in random
// directions, each checked by the design-rule checker and undone, until an
// interrupt or an internal error.

#include <algorithm>
#include <cstdlib>

#include "drc/drc.h"
#include "plow/plowInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

int plowGenRandom(int lo, int hi)
{
    return lo + (int)(random() % (hi - lo + 1));
}

// Corners anywhere in area, at least one unit apart each way.
void plowRandomRect(const Rect *area, Rect *out)
{
    int x1 = plowGenRandom(area->r_xbot, area->r_xtop);
    int x2 = plowGenRandom(area->r_xbot, area->r_xtop);
    int y1 = plowGenRandom(area->r_ybot, area->r_ytop);
    int y2 = plowGenRandom(area->r_ybot, area->r_ytop);
    if (x1 == x2)
        x2 = x1 + 1;
    if (y1 == y2)
        y2 = y1 + 1;
    out->r_xbot = std::min(x1, x2);
    out->r_xtop = std::max(x1, x2);
    out->r_ybot = std::min(y1, y2);
    out->r_ytop = std::max(y1, y2);
}

static int plowRandomErrorFunc(Tile *, ClientData)
{
    return 1;
}

void PlowRandomTest(CellDef *def)
{
    static const int dirs[] = {GEO_NORTH, GEO_SOUTH, GEO_EAST, GEO_WEST};
    static const char *const names[] = {"up", "down", "right", "left"};
    // Every plow is undone, so the cell is as modified as it was.
    bool modified = DBCellGetModified(def);
    while (!SigInterruptPending) {
        int k = plowGenRandom(0, 3);
        Rect r;
        plowRandomRect(&def->cd_bbox, &r);
        Plow(def, &r, DBAllTypeBits, dirs[k]);
        TxPrintf("%s %d %d %d %d\n", names[k], r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        TxFlush();
        // A plow abandoned after an internal error ends the test: one
        // command must not pile up such reports.
        if (plowAbandoned)
            break;
        DRCFinishPending();
        if (DBSrPaintArea(nullptr, def->cd_planes[PL_DRC_ERROR], &def->cd_bbox,
                          &DBAllButSpaceBits, plowRandomErrorFunc, nullptr)
            && !SigInterruptPending) {
            TxPrintf("%s %d %d %d %d: DRC error\n", names[k], r.r_xbot, r.r_ybot, r.r_xtop,
                     r.r_ytop);
            TxFlush();
        }
        // A label of no layer keeps the undo group from being empty.
        Rect where = def->cd_bbox;
        DBPutLabel(def, &where, -1, "dummylabel", TT_SPACE);
        UndoBackward(1);
        DBCellSetModified(def, modified);
    }
}

// Maze-routed stems: where no straight stem is clear, the maze router's
// "garouter" style routes the stem inside a fence around the terminal and
// the stem's end, in a hidden top cell that holds a use of the routed cell.

#include "garouter/gaInternal.h"

#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "mzrouter/mzrouter.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

// Keeps a private set of maze parameters and a hidden top cell, both reused from one stem to the
// next. gaMazeInit must run first for the cell to be routed, as it places that cell's use in the
// top cell. Each gaMazeRoute call then paints a temporary fence, searches from the stem's end back
// to the label, copies the path into the routed cell if asked, and removes the fence again.
MazeParameters *gaMazeParms = nullptr;
CellUse *gaMazeTopUse = nullptr;
CellDef *gaMazeTopDef = nullptr;
CellUse *gaMazeTopSub = nullptr;    // the routed cell's use in the top cell

} // namespace

bool gaMazeInit(CellUse *routeUse)
{
    // Changes to the hidden cell stay out of the user's undo list, so every way out of this
    // function has to enable undo again.
    UndoDisable();
    if (gaMazeParms == nullptr) {
        MazeParameters *style = MZFindStyle("garouter");
        if (style == nullptr) {
            TxError("No garouter style in mzrouter section of technology file.\n");
            UndoEnable();
            return false;
        }
        // The settings below go into a copy, which leaves the shared style as the technology file
        // defined it.
        gaMazeParms = MZCopyParms(style);
        gaMazeParms->mp_expandDests = 1;
        gaMazeParms->mp_topHintsOnly = 1;
        gaMazeParms->mp_bloomLimit = 100;
    }
    if (gaMazeTopUse == nullptr) DBNewYank("__GAMAZETOP", &gaMazeTopUse, &gaMazeTopDef);
    // The use from an earlier call may refer to another cell, so it is replaced each time. Its
    // name is unlinked and it is taken out of the top cell before it is deleted.
    if (gaMazeTopSub != nullptr) {
        DBUnlinkUseId(gaMazeTopSub, gaMazeTopDef);
        DBDeleteCell(gaMazeTopSub);
        DBCellDeleteUse(gaMazeTopSub);
    }
    gaMazeTopSub = DBCellCreateUse(routeUse->cu_def, "__MAZE_TOP_SUB");
    DBPlaceCell(gaMazeTopSub, gaMazeTopDef);
    DBLinkUseId(gaMazeTopSub, gaMazeTopDef);
    DBRecomputeCellBbox(gaMazeTopDef);
    UndoEnable();
    return true;
}

bool gaMazeRoute(CellUse *routeUse, NLTermLoc *loc, Point *end, TileTypeBitMask *destMask,
                 int dir, bool paint)
{
    (void) dir;
    if (gaMazeParms == nullptr || gaMazeTopSub == nullptr
        || gaMazeTopSub->cu_def != routeUse->cu_def)
        return false;
    Rect area = loc->nloc_rect;
    GeoIncludePoint(end, &area);

    UndoDisable();
    DBPaintRect(gaMazeTopDef, &area, TT_FENCE);
    DBRecomputeCellBbox(gaMazeTopDef);
    UndoEnable();
    // This points at a local variable, which is why it is set back to null before returning.
    gaMazeParms->mp_boundsHint = &area;

    bool result = false;
    MZInitRoute(gaMazeParms, gaMazeTopUse, 0);
    // Only one start layer is used: the first in the parameters' own order that destMask contains.
    // A mask with both routing layers therefore does not try the second if the first finds no
    // path.
    RouteLayer *start = gaMazeParms->mp_rLayers;
    while (start != nullptr && !TTMaskHasType(destMask, start->rl_routeType.rt_tileType))
        start = start->rl_next;
    if (start == nullptr) {
        TxPrintf("gaMaze:  no routetypes in destLayerMask\n");
    } else {
        MZAddStart(end, start->rl_routeType.rt_tileType);
        MZAddDest(&loc->nloc_rect, loc->nloc_label->lab_type);
        RoutePath *path = MZRoute();
        if (!SigInterruptPending && path != nullptr) {
            result = true;
            if (paint) {
                CellUse *resultUse = MZPaintPath(path);
                if (resultUse == nullptr) {
                    result = false;
                } else {
                    CellDef *def = routeUse->cu_def;
                    HierContext scx = DBRootContext(resultUse, &resultUse->cu_def->cd_bbox);
                    // Undo is enabled again by now, so the copied wire can be undone, unlike the
                    // fence.
                    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, routeUse);
                    DBRecomputeCellBbox(def);
                    DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllTypeBits);
                    DRCQueueCheck(def, 1, &def->cd_bbox);
                    result = !SigInterruptPending;
                }
            }
        }
    }

    UndoDisable();
    // Erases exactly the rectangle painted above, so that the next stem does not meet an old
    // fence.
    DBEraseRect(gaMazeTopDef, &area, TT_FENCE);
    DBRecomputeCellBbox(gaMazeTopDef);
    UndoEnable();
    gaMazeParms->mp_boundsHint = nullptr;
    if (!gaDebug(gaDebNoClean)) MZClean();
    return result;
}

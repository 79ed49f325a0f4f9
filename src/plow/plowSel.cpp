// Plowing the selection: the selected paint and cells of the edit cell are
// pushed by a distance, and whatever the rules tie to them comes along;
// and the "plow selection" option of the plow command.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "plow/plowInt.h"
#include "select/select.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// The selected paint of the edit cell, in its coordinates, with its types.
struct PlowSelPiece {
    Rect r;
    TileType type;
};

static int plowSelPaintFunc(Rect *rootRect, TileType type, ClientData cdata)
{
    Rect r;
    // Selection rectangles arrive in root coordinates, while the pass works from those of the edit
    // cell.
    GeoTransRect(&RootToEditTransform, rootRect, &r);
    ((std::vector<PlowSelPiece> *)cdata)->push_back({r, type});
    return 0;
}

// Keeps realUse, whose cu_id and cu_bbox the pass reads later, and ignores the first use it is
// given.
static int plowSelCellFunc(CellUse *, CellUse *realUse, Transform *, ClientData cdata)
{
    ((std::vector<CellUse *> *)cdata)->push_back(realUse);
    return 0;
}

// One pass: TRUE when the boundary asks for a retry, *distance then
// shortened.
static bool plowPropagateSel(CellDef *def, int *distance, Rect *changed)
{
    *changed = GeoNullRect;
    // Also ends the retries once an earlier pass has shortened the distance to 0.
    if (*distance <= 0)
        return false;
    const int dist = *distance;

    std::vector<PlowSelPiece> pieces;
    std::vector<CellUse *> uses;
    SelEnumPaint(&DBAllButSpaceBits, true, nullptr, plowSelPaintFunc, (ClientData)&pieces);
    SelEnumCells(true, nullptr, nullptr, plowSelCellFunc, (ClientData)&uses);
    Rect s = GeoNullRect;
    for (const PlowSelPiece &p : pieces)
        GeoInclude(&p.r, &s);
    for (CellUse *u : uses)
        GeoInclude(&u->cu_bbox, &s);
    // Nothing selected, or nothing with an area: no edge is queued and no retry is asked for.
    if (s.r_xbot >= s.r_xtop || s.r_ybot >= s.r_ytop)
        return false;

    // In the yank buffer's frame the plow moves to the right, whatever the direction asked for, so
    // only the right side of the area grows by the distance on top of the halo.
    Rect frame;
    GeoTransRect(&plowYankTrans, &s, &frame);
    Rect yank = plowGrown(frame, plowYankHalo);
    yank.r_xtop += dist;
    plowYankArea(def, &yank);

    PlowPassTimer timer;
    plowStartQueue(dist);
    TileTypeBitMask none = DBZeroTypeBits;
    for (const PlowSelPiece &p : pieces) {
        Rect q;
        GeoTransRect(&plowYankTrans, &p.r, &q);
        int pNum = DBTypePlaneTbl[p.type];
        // Planes below PL_TECHDEPBASE carry no plowing rules, so paint there queues nothing.
        if (pNum < PL_TECHDEPBASE)
            continue;
        // The piece's left side and what lies within the distance of it,
        // and the right side of the material it belongs to.
        Rect left = {{q.r_xbot - 1, q.r_ybot}, {q.r_xbot + dist, q.r_ytop}};
        // With no OK types the search stops at the first boundary in view. For a piece from 10 to
        // 16 and distance 5 it looks from 9 to 15, so the side at 10 is found and given the new
        // position 15. Starting at 10 instead would miss that side.
        plowSrShadow(pNum, &left, none, plowInitialPaint,
                     (ClientData)(intptr_t)(q.r_xbot + dist));
        TileTypeBitMask own;
        TTMaskZero(&own);
        TTMaskSetType(&own, p.type);
        Rect right = {{q.r_xtop - 1, q.r_ybot}, {q.r_xtop + dist, q.r_ytop}};
        // Passing through the piece's own type finds where the whole material ends, even if the
        // selection covers only part of it. In the same example, material running on to 19 has its
        // side there moved to 21; if it reaches 21 or further, nothing is reported.
        plowSrShadow(pNum, &right, own, plowInitialPaint,
                     (ClientData)(intptr_t)(q.r_xtop + dist));
    }
    for (CellUse *u : uses) {
        // The edge must belong to the buffer's own use, so it is looked up by id; a use that is
        // absent, or has the same id but another definition, is skipped.
        CellUse *yanked = DBFindUseById(u->cu_id, plowYankDef);
        if (yanked == nullptr || yanked->cu_def != u->cu_def)
            continue;
        PlowEdge e = plowCellEdge(yanked, dist, 0);
        plowQueueAdd(&e);
    }

    int shrink = plowRunPass(def, changed, timer);
    if (shrink <= 0)
        return false;
    *distance = std::max(dist - shrink, 0);
    // A distance of 10 with a shrink of 3 is retried with 7. A shrink larger than the distance
    // gives 0, never a negative value.
    return true;
}

bool PlowSelection(CellDef *def, int *distance, int direction)
{
    // The caller's distance is passed as client data and shortened in place by the passes, so on
    // return it holds what was finally used.
    return plowDrive(
        def, direction,
        [](CellDef *d, Rect *changed, ClientData cd) {
            return plowPropagateSel(d, (int *)cd, changed);
        },
        (ClientData)distance);
}

// ---- the command's option ----

static Point plowSelMove(int rootDir, int distance)
{
    switch (rootDir) {
        case GEO_NORTH: return {0, distance};
        case GEO_SOUTH: return {0, -distance};
        case GEO_WEST: return {-distance, 0};
        default: return {distance, 0};
    }
}

void cmdPlowSelection(TxCommand *cmd, CellDef *rootDef, const Rect *rootBox)
{
    int rootDir, distance;
    if (cmd->tx_argc == 2) {
        if (rootDef != SelectRootDef) {
            TxError("\"plow selection\" uses the box lower-left\n");
            TxError("corner as a place to pick up the selection\n");
            TxError("for plowing, but the box isn't in a window\n");
            TxError("containing the selection\n");
            return;
        }
        Point point;
        WindowRec *w = DBWGetPoint(&point, nullptr);
        // The window is tested first because its surface is read in the same condition.
        if (w == nullptr || ((CellUse *)w->w_surface)->cu_def != EditRootDef) {
            TxError("\"plow selection\" uses the point as the\n");
            TxError("place to plow the selection, but the point\n");
            TxError("doesn't point to the edit cell.\n");
            return;
        }
        int dx = point.p_x - rootBox->r_xbot, dy = point.p_y - rootBox->r_ybot;
        // The longer component of the way from the box's lower-left corner to the point decides,
        // and a tie goes sideways: (3, -8) plows south by 8, (4, -4) east by 4.
        if (abs(dx) < abs(dy)) {
            rootDir = dy > 0 ? GEO_NORTH : GEO_SOUTH;
            distance = abs(dy);
        } else {
            rootDir = dx > 0 ? GEO_EAST : GEO_WEST;
            distance = abs(dx);
        }
    } else {
        rootDir = GeoNameToPos(cmd->tx_argv[2], true, true);
        if (rootDir < 0)
            return;
        distance = 1;
        if (cmd->tx_argc == 4) {
            // An empty word is refused by a test of its own, not left to StrIsInt.
            if (!StrIsInt(cmd->tx_argv[3]) || cmd->tx_argv[3][0] == '\0') {
                TxError("Usage: plow selection [direction [amount]]\n");
                return;
            }
            distance = atoi(cmd->tx_argv[3]);
        } else if (cmd->tx_argc > 4) {
            TxError("Usage: plow selection [direction [amount]]\n");
            return;
        }
    }

    // The direction is turned into the edit cell's frame for the plow only; rootDir stays as it
    // was, because the box is moved in root coordinates.
    if (!PlowSelection(EditCellUse->cu_def, &distance,
                       GeoTransPos(&RootToEditTransform, rootDir)))
        TxPrintf("Reduced distance to stay in the boundary.\n");
    // Must follow the plow, so that the box moves by the shortened distance.
    Point move = plowSelMove(rootDir, distance);
    Rect box = *rootBox;
    box.r_xbot += move.p_x;
    box.r_xtop += move.p_x;
    box.r_ybot += move.p_y;
    box.r_ytop += move.p_y;
    DBWSetBox(rootDef, &box);
    // Cleared last, because the passes of PlowSelection enumerate the selection.
    SelectClear();
}

// Where subcells meet each other or the cell's own paint, their paint is
// flattened into the scratch cell and checked there; types that must
// overlap exactly between cells are checked against the flattened paint.
// Also the flat check of a whole area.

#include <algorithm>
#include <vector>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

// Finds where material of different cells comes close, flattens the paint there into the scratch
// cell and checks it as if it were one cell. DRCCheckInteractions walks the area in step squares;
// for each, DRCInteractionArea narrows the work to one rectangle, drcFlattenInto fills the scratch
// cell, and the paint rules and the exact-overlap check both read that result. The scratch cell
// and drcRootUse are shared, so each flattening replaces the last and these steps must keep their
// order. DRCCheckFlat skips the narrowing and flattens the whole area piece by piece.
static char drcSubcellExactWhy[] = "This layer can't abut or partially overlap between subcells";
DRCRule drcSubcellExactRule = {0, {}, {}, nullptr, drcSubcellExactWhy, 0, 0, 0};

static int drcAlwaysOne(Tile *, ClientData)
{
    // Stops the search at the first tile, which turns it into a test for whether there is any.
    return 1;
}

static int drcTreeAlwaysOne(Tile *, TreeContext *)
{
    return 1;
}

// Tiles the checks looked at, for the statistics of the interaction and
// array checks.
static long long drcTilesSoFar()
{
    return drcStatTiles.recent;
}

// ---- flattening ----

void drcFlattenInto(HierContext *scx)
{
    // Clearing first keeps paint of an earlier area out of this check. The copy's paint table and
    // procedure are global settings, so both are put back for other users of the copy code.
    DBDefClearAll(drcYankDef);
    DBPaintTablePtr oldTable = DBCopySetPaintTable(DRCPaintTable);
    DBPaintProc oldProc = DBCopySetPaintProc(DBPlanePaintPlain);
    // The check and error tiles of the cells play no part in a check.
    DBCellCopyAllPaint(scx, &DBAllButSpaceAndDRCBits, 0, drcYankUse);
    DBCopySetPaintProc(oldProc);
    DBCopySetPaintTable(oldTable);
}

// ---- interaction areas ----

struct drcInteraction {
    CellDef *def;
    int radius;
    Rect grownSquare;           // G
    CellUse *firstUse;          // the first use of the tile being looked at
    Rect area;                  // A, so far
    // Says whether area holds a rectangle yet; until then it is not grown but set.
    bool any;
    Rect box;                   // B of the tile being looked at
    // Reset for each cell tile, since box still holds the previous tile's rectangle.
    bool boxAny;
};

static int drcBoxAddFunc(Tile *tile, ClientData cdata)
{
    drcInteraction *in = (drcInteraction *)cdata;
    Rect r;
    // The whole tile is taken, even where it reaches outside the searched area;
    // drcInteractionTileFunc clips the result later.
    TiToRect(tile, &r);
    if (!in->boxAny)
        in->box = r;
    else
        GeoIncludeAll(&r, &in->box);
    in->boxAny = true;
    return 0;
}

// A cell-plane tile whose uses differ from the tile being looked at.
static int drcOtherUseFunc(Tile *tile, ClientData cdata)
{
    drcInteraction *in = (drcInteraction *)cdata;
    CellTileBody *body = (CellTileBody *)TiGetBody(tile);
    if (body == nullptr)
        return 0;
    // A tile holding just the same single use is more of the same instance and no interaction. A
    // tile with two or more uses counts even when it is the tile being looked at, as overlapping
    // instances interact there.
    if (body->ctb_use != in->firstUse || body->ctb_next != nullptr)
        drcBoxAddFunc(tile, cdata);
    return 0;
}

// Adds to the area what one cell tile interacts with: own paint or other uses within radius of it.
// With radius 3, a tile from x 0 to 10 looks from -3 to 13; paint from 12 to 20 grows to 9 to 23
// and is clipped to 9 to 13.
static int drcInteractionTileFunc(Tile *tile, ClientData cdata)
{
    drcInteraction *in = (drcInteraction *)cdata;
    CellTileBody *body = (CellTileBody *)TiGetBody(tile);
    if (body == nullptr)
        return 0;
    Rect g;
    TiToRect(tile, &g);
    g = drcGrow(g, in->radius);
    GeoClip(&g, &in->grownSquare);
    if (drcEmpty(g))
        return 0;
    in->firstUse = body->ctb_use;
    in->boxAny = false;
    CellDef *def = in->def;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (def->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, def->cd_planes[p], &g, &DBAllButSpaceBits, drcBoxAddFunc,
                          cdata);
    TiSrArea(nullptr, def->cd_planes[PL_SUBCELL], &g, drcOtherUseFunc, cdata);
    if (!in->boxAny)
        return 0;
    Rect b = drcGrow(in->box, in->radius);
    GeoClip(&b, &g);
    if (drcEmpty(b))
        return 0;
    if (!in->any)
        in->area = b;
    else
        GeoIncludeAll(&b, &in->area);
    in->any = true;
    return 0;
}

struct drcSources {
    int count;
};

// One child element: a source when its subtree holds material in the area.
static int drcCountUsesFunc(HierContext *scx, ClientData cdata)
{
    drcSources *s = (drcSources *)cdata;
    if (DBTreeSrTiles(scx, &DBAllButSpaceAndDRCBits, 0, drcTreeAlwaysOne, nullptr))
        s->count++;
    return s->count >= 2 ? 1 : 0;
}

// Returns 1 and the rectangle of the square that needs an interaction check, or 0, when result
// must not be used. It also points drcRootUse at def, which DRCCheckInteractions relies on when it
// flattens next.
int DRCInteractionArea(CellDef *def, Rect *square, int radius, Rect *result)
{
    drcRootUse->cu_def = def;
    drcInteraction in;
    in.def = def;
    in.radius = radius;
    in.grownSquare = drcGrow(*square, radius);
    in.any = false;
    in.area = GeoNullRect;
    if (def->cd_planes[PL_SUBCELL] == nullptr)
        return 0;
    TiSrArea(nullptr, def->cd_planes[PL_SUBCELL], &in.grownSquare, drcInteractionTileFunc,
             (ClientData)&in);
    if (!in.any)
        return 0;

    // So far only the outlines of uses were compared, and those may hold nothing here. The cell's
    // own paint counts as one source and each child element with material as another; fewer than
    // two cannot interact.
    drcSources sources = {0};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (def->cd_planes[p] != nullptr
            && DBSrPaintArea(nullptr, def->cd_planes[p], &in.area, &DBAllButSpaceBits,
                             drcAlwaysOne, nullptr)) {
            sources.count = 1;
            break;
        }
    HierContext scx = drcRootContext(drcRootUse, in.area);
    DBSrUsesInArea(&scx, drcCountUsesFunc, (ClientData)&sources);
    if (sources.count < 2)
        return 0;
    *result = in.area;
    // The area was gathered in the grown square, so it can lie partly or wholly outside the square
    // itself.
    GeoClip(result, square);
    return drcEmpty(*result) ? 0 : 1;
}

// ---- exact overlap ----

struct drcExact {
    Rect *clip;
    DRCRule *rule;
    DRCViolationProc proc;
    ClientData cdata;
    int count;
    // The tile being checked, in root coordinates, and its cell's context.
    Rect tileRect;
    TileType type;
    TreeContext *cxp;
};

// Whether the part of a flattened tile outside the tile is all material of
// the same type in the tile's own cell: a contact of one cell that is not a
// rectangle is legal.
static bool drcOwnMaterialCovers(drcExact *ex, const Rect &flat)
{
    HierContext *scx = ex->cxp->tc_scx;
    Transform toCell;
    // The cell is searched in its own coordinates, while flat and the pieces still uncovered stay
    // in root coordinates.
    GeoInvertTrans(&scx->scx_trans, &toCell);
    Rect inCell;
    GeoTransRect(&toCell, &flat, &inCell);
    std::vector<Rect> left = {flat};
    struct Cover {
        std::vector<Rect> *left;
        const Transform *toRoot;
    } cover = {&left, &scx->scx_trans};
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, ex->type);
    CellDef *def = scx->scx_use->cu_def;
    DBSrPaintArea(
        nullptr, def->cd_planes[DBTypePlaneTbl[ex->type]], &inCell, &mask,
        [](Tile *tile, ClientData cd) -> int {
            // The lambda captures nothing, so that it can be passed as a plain callback; its state
            // comes through the client data.
            Cover *c = (Cover *)cd;
            Rect t, own;
            TiToRect(tile, &t);
            GeoTransRect(c->toRoot, &t, &own);
            std::vector<Rect> next;
            for (const Rect &p : *c->left) {
                if (p.r_xbot >= own.r_xtop || own.r_xbot >= p.r_xtop || p.r_ybot >= own.r_ytop
                    || own.r_ybot >= p.r_ytop) {
                    next.push_back(p);
                    continue;
                }
                // Cuts the cell's tile out of the piece, leaving up to four parts that do not
                // overlap. From (0,0)-(10,10) less (2,3)-(6,7) remain the strips y 0 to 3 and 7 to
                // 10 at full width, and between them x 0 to 2 and 6 to 10.
                if (p.r_ybot < own.r_ybot)
                    next.push_back({{p.r_xbot, p.r_ybot}, {p.r_xtop, own.r_ybot}});
                if (own.r_ytop < p.r_ytop)
                    next.push_back({{p.r_xbot, own.r_ytop}, {p.r_xtop, p.r_ytop}});
                int y0 = std::max(p.r_ybot, own.r_ybot), y1 = std::min(p.r_ytop, own.r_ytop);
                if (p.r_xbot < own.r_xbot)
                    next.push_back({{p.r_xbot, y0}, {own.r_xbot, y1}});
                if (own.r_xtop < p.r_xtop)
                    next.push_back({{own.r_xtop, y0}, {p.r_xtop, y1}});
            }
            c->left->swap(next);
            // Nothing left means the tile is covered, so the search can stop early.
            return c->left->empty() ? 1 : 0;
        },
        (ClientData)&cover);
    return left.empty();
}

static int drcExactTileFunc(Tile *tile, ClientData cdata)
{
    drcExact *ex = (drcExact *)cdata;
    Rect f;
    TiToRect(tile, &f);
    const Rect &t = ex->tileRect;
    // A flattened tile inside the cell's tile adds nothing beyond it. If that tile spans 0 to 4
    // and the flattened one 0 to 8, the rest must be the cell's own material or it is reported.
    if (f.r_xbot >= t.r_xbot && f.r_xtop <= t.r_xtop && f.r_ybot >= t.r_ybot
        && f.r_ytop <= t.r_ytop)
        return 0;
    if (drcOwnMaterialCovers(ex, f))
        return 0;
    Rect r = f;
    GeoClip(&r, ex->clip);
    if (!drcEmpty(r)) {
        (*ex->proc)(drcYankDef, &r, ex->rule, ex->cdata);
        ex->count++;
    }
    return 0;
}

static int drcExactCheckFunc(Tile *tile, TreeContext *cxp)
{
    drcExact *ex = (drcExact *)cxp->tc_filter->tf_arg;
    Rect r;
    TiToRect(tile, &r);
    // Flattened paint is in root coordinates, so the tile is brought there before they are
    // compared.
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &ex->tileRect);
    ex->type = TiGetType(tile);
    ex->cxp = cxp;
    // One unit more on each side makes the search meet tiles that only abut: a tile from 0 to 4 is
    // searched from -1 to 5 and finds one starting at 4.
    Rect grown = drcGrow(ex->tileRect, 1);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, ex->type);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (drcYankDef->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, drcYankDef->cd_planes[p], &grown, &mask, drcExactTileFunc,
                          (ClientData)ex);
    return 0;
}

// Needs the scratch cell already filled by drcFlattenInto for the same subtree and area. Returns
// the number of violations reported, 0 at once when no type must overlap exactly.
int drcExactOverlapCheck(HierContext *scx, Rect *clip, DRCRule *rule, DRCViolationProc proc,
                         ClientData cdata)
{
    if (TTMaskIsZero(&drcExactOverlapMask))
        return 0;
    drcExact ex = {clip, rule, proc, cdata, 0, GeoNullRect, TT_SPACE, nullptr};
    DBTreeSrTiles(scx, &drcExactOverlapMask, 0, drcExactCheckFunc, (ClientData)&ex);
    return ex.count;
}

// ---- the interactions of an area ----

int DRCCheckInteractions(CellDef *def, Rect *area, DRCViolationProc proc, ClientData cdata)
{
    if (drcYankDef == nullptr || DRCStepSize <= 0)
        return 0;
    long long tiles = drcTilesSoFar();
    int count = 0;
    // Squares lie on multiples of the step, whatever the area: with step 64, an area starting at
    // -5 begins with the square at -64.
    for (int x = drcFloor(area->r_xbot, DRCStepSize); x < area->r_xtop; x += DRCStepSize) {
        for (int y = drcFloor(area->r_ybot, DRCStepSize); y < area->r_ytop; y += DRCStepSize) {
            Rect square = {{x, y}, {x + DRCStepSize, y + DRCStepSize}};
            Rect inter;
            if (!DRCInteractionArea(def, &square, DRCTechHalo, &inter))
                continue;
            // A square can reach beyond the area asked for, and violations there are not wanted.
            GeoClip(&inter, area);
            if (drcEmpty(inter))
                continue;
            drcStatInteractions.recent++;
            // Rules near the edge look up to a halo away, so that much more paint is flattened,
            // while reports are clipped to inter.
            Rect grown = drcGrow(inter, DRCTechHalo);
            HierContext scx = drcRootContext(drcRootUse, grown);
            drcFlattenInto(&scx);
            count += DRCCheckPaintArea(drcYankDef, &grown, &inter, proc, cdata);
            // The tiles checked come from inter alone, but the scratch cell still holds the halo
            // around it for comparison.
            scx.scx_area = inter;
            count += drcExactOverlapCheck(&scx, &inter, &drcSubcellExactRule, proc, cdata);
        }
    }
    // The edge walks count their tiles in drcStatTiles, so the difference since the start is the
    // share of this check.
    drcStatInteractionTiles.recent += drcTilesSoFar() - tiles;
    return count;
}

// ---- the flat check ----

static void drcFlatCountFunc(CellDef *, Rect *, DRCRule *, ClientData cdata)
{
    (*(int *)cdata)++;
}

void DRCCheckFlat(CellUse *root, Rect *area)
{
    if (drcYankDef == nullptr)
        return;
    int count = 0;
    // Painting the scratch cell is not an edit of the layout and must not enter the undo record.
    UndoDisable();
    // Pieces limit how much is flattened at once; a width of 700 is done as 300, 300 and 100. Each
    // is flattened with its halo but reports only inside itself, so an error across a border can
    // count in both pieces.
    const int piece = 300;
    for (int y = area->r_ybot; y < area->r_ytop; y += piece) {
        for (int x = area->r_xbot; x < area->r_xtop; x += piece) {
            Rect p = {{x, y}, {std::min(x + piece, area->r_xtop), std::min(y + piece, area->r_ytop)}};
            Rect grown = drcGrow(p, DRCTechHalo);
            HierContext scx = drcRootContext(root, grown);
            drcFlattenInto(&scx);
            DRCCheckPaintArea(drcYankDef, &grown, &p, drcFlatCountFunc, (ClientData)&count);
        }
    }
    TxPrintf("%d total errors found.\n", count);
    UndoEnable();
}

// Blockage planes: for every active route type, where the lower-left
// corner of its wire may lie, where not, and where it reaches its
// destination.  They are generated lazily, in squares around the points
// the search reaches; the bounds planes remember what has been generated.
// Before a search the destination areas are painted in with the walk
// areas around them.

#include <algorithm>
#include <vector>

#include "mzrouter/mzInternal.h"
#include "signals/signals.h"

// Paints blockage codes for each active route type into a horizontal and a vertical plane, both
// from the same rectangles. A point or area is enlarged, the parts not generated before are found
// through the bounds plane, and the material and fence around them are bloated and painted.
// Marking destinations uses the same path: the areas are first reduced to corner positions, then
// their surroundings are generated, the destinations painted, and last the walk areas, which are
// collected on the way.
int mzBlockGenCalls = 0;
// Sums the rectangles as built, margins included, so ground shared by neighbouring pieces counts
// more than once.
double mzBlockGenArea = 0.0;

static void mzPaintCode(RouteType *rt, const Rect *r, int code)
{
    // Callers pass clipped rectangles without checking them; one that came out empty or inverted
    // is dropped here.
    if (r->r_xbot >= r->r_xtop || r->r_ybot >= r->r_ytop)
        return;
    DBPlanePaint(rt->rt_hBlock, r, mzBlockPaintTbl[code], nullptr);
    DBPlanePaintVertical(rt->rt_vBlock, r, mzBlockPaintTbl[code], nullptr);
}

TileTypeBitMask mzTypesFromMagnet()
{
    TileTypeBitMask types = DBAllButSpaceBits;
    for (TileType t = 0; t < TT_MAGNET; t++)
        TTMaskClearType(&types, t);
    return types;
}

// ---- generation ----

void mzGenBlockagesAtPoint(Point *point)
{
    // The rectangle has no extent of its own; the growth in mzExtendBlockBounds gives it one.
    Rect r = {*point, *point};
    mzExtendBlockBounds(&r);
}

int mzCollectTileFunc(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *)cdata)->push_back(tile);
    return 0;
}

int mzCollectRectFunc(Tile *tile, ClientData cdata)
{
    Rect r;
    TiToRect(tile, &r);
    ((std::vector<Rect> *)cdata)->push_back(r);
    return 0;
}

std::vector<Tile *> mzTilesOf(Plane *plane, const Rect &area, const TileTypeBitMask &mask)
{
    // The pointers hold only until the plane is next painted, since painting may split or join
    // tiles. Use mzRectsOf where the plane changes meanwhile.
    std::vector<Tile *> tiles;
    DBSrPaintArea(nullptr, plane, &area, &mask, mzCollectTileFunc, (ClientData)&tiles);
    return tiles;
}

std::vector<Rect> mzRectsOf(Plane *plane, const Rect &area, const TileTypeBitMask &mask)
{
    // Each rectangle is the whole tile, also where it reaches beyond the area, so callers clip
    // when that matters.
    std::vector<Rect> rects;
    DBSrPaintArea(nullptr, plane, &area, &mask, mzCollectRectFunc, (ClientData)&rects);
    return rects;
}

void mzExtendBlockBounds(Rect *area)
{
    int d = 2 * mzBoundsIncrement;
    mzBlockGenCalls++;
    Rect r = mzGrow(*area, d);
    DBPlanePaint(mzHBoundsPlane, &r, mzBoundsPaintTbl[BOUNDS_NEW], nullptr);

    TileTypeBitMask fresh;
    TTMaskSetOnlyType(&fresh, BOUNDS_NEW);
    // Only what is still BOUNDS_NEW after the paint is built. It must be marked done before
    // returning, or the next call would find it again.
    for (Rect piece : mzRectsOf(mzHBoundsPlane, r, fresh)) {
        if (mzBoundsHint != nullptr) {
            GeoClip(&piece, mzBoundsHint);
            // Only inverted pieces are skipped. One clipped to zero width, such as 0..10 against a
            // hint starting at 10, goes on and gets its extent from the margin below.
            if (piece.r_xtop < piece.r_xbot || piece.r_ytop < piece.r_ybot)
                continue;
        }
        Rect build = mzGrow(piece, 2);
        mzBuildBlockages(&build);
        mzBuildFenceBlockages(&build);
        mzBlockGenArea += (double)(build.r_xtop - build.r_xbot) * (build.r_ytop - build.r_ybot);
    }
    // The whole square is marked, including parts that the hint cut off.
    DBPlanePaint(mzHBoundsPlane, &r, mzBoundsPaintTbl[BOUNDS_DONE], nullptr);
    DBPlanePaintVertical(mzVBoundsPlane, &r, mzBoundsPaintTbl[BOUNDS_DONE], nullptr);
}

void mzPaintBlockType(Rect *rect, TileType type, Rect *clip, int code)
{
    for (RouteType *rt = mzActiveRTs; rt != nullptr; rt = rt->rt_nextActive) {
        int low = rt->rt_bloatLow[type];
        // A negative entry means that this material does not hinder the route type at all.
        if (low < 0)
            continue;
        int high = rt->rt_bloatHigh[type];
        // The two margins are separate because the codes speak of the wire's lower-left corner.
        // Material at 10..20 with low 5 and high 3 is painted over 5..23.
        Rect r = {{rect->r_xbot - low, rect->r_ybot - low},
                  {rect->r_xtop + high, rect->r_ytop + high}};
        GeoClip(&r, clip);
        // The node's own material blocks a route type that would replace
        // it where painted over it (a via over a via it cannot stack on).
        int c = code;
        // MZ_SUBCELL stands for a whole cell and is no paint type, so it is kept out of the clash
        // test.
        if (c == BLOCK_OWN && type < MZ_SUBCELL && mzPaintClashes(rt->rt_tileType, type))
            c = BLOCK_BLOCKED;
        mzPaintCode(rt, &r, c);
    }
}

static int mzBuildBlockFunc(Tile *tile, TreeContext *cxp)
{
    Rect *area = (Rect *)cxp->tc_filter->tf_arg;
    Rect r, root;
    TiToRect(tile, &r);
    // Clip before transforming: the tile and scx_area are both in the cell's own coordinates,
    // while the blockage planes use those of the root.
    GeoClip(&r, &cxp->tc_scx->scx_area);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    int code = mzTileIsOwn(tile, cxp) ? BLOCK_OWN : BLOCK_BLOCKED;
    mzPaintBlockType(&root, TiGetType(tile), area, code);
    return 0;
}

static int mzBuildCellFunc(HierContext *scx, ClientData cdata)
{
    Rect *area = (Rect *)cdata;
    Rect box;
    // The cell's contents are not looked at: its bounding box acts as one solid piece, bloated by
    // the MZ_SUBCELL entries.
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &box);
    int code = mzUseIsOwn(scx) ? BLOCK_OWN : BLOCK_BLOCKED;
    mzPaintBlockType(&box, MZ_SUBCELL, area, code);
    return 0;
}

void mzBuildBlockages(Rect *area)
{
    // Material outside the area can reach into it once bloated, so the search is wider; the
    // painting is still clipped to the area.
    Rect searched = mzGrow(*area, mzContextRadius);
    TileTypeBitMask types = mzTypesFromMagnet();
    HierContext scx = mzRouteContext(searched);
    DBTreeSrTiles(&scx, &types, mzCellExpansionMask, mzBuildBlockFunc, (ClientData)area);
    if (mzCellExpansionMask != 0) {
        HierContext cells = mzRouteContext(searched);
        DBTreeSrUses(&cells, mzCellExpansionMask, mzBuildCellFunc, (ClientData)area);
    }
}

static int mzBuildFenceFunc(Tile *tile, ClientData cdata)
{
    Rect *area = (Rect *)cdata;
    Rect t;
    TiToRect(tile, &t);
    for (RouteType *rt = mzActiveRTs; rt != nullptr; rt = rt->rt_nextActive) {
        // A corner is blocked if the wire would overlap the tile. With an effective width of 3 and
        // a tile at 10..20, the blocked range is 8..20: a corner at 7 covers 7..10 and just
        // touches, and one at 20 starts beyond the tile.
        Rect r = {{t.r_xbot - (rt->rt_effWidth - 1), t.r_ybot - (rt->rt_effWidth - 1)},
                  {t.r_xtop, t.r_ytop}};
        GeoClip(&r, area);
        mzPaintCode(rt, &r, BLOCK_BLOCKED);
    }
    return 0;
}

void mzBuildFenceBlockages(Rect *area)
{
    Rect searched = mzGrow(*area, mzContextRadius);
    TileTypeBitMask blocked;
    // When routing inside the fence, everything not covered by it is forbidden; otherwise the
    // fence itself is.
    TTMaskSetOnlyType(&blocked, mzInsideFence ? TT_SPACE : TT_FENCE);
    DBSrPaintArea(nullptr, mzHFencePlane, &searched, &blocked, mzBuildFenceFunc, (ClientData)area);
}

// ---- destination areas ----

struct mzWalk {
    RouteType *rt;
    Rect r;
    // One of the four BLOCK_WALK codes, naming the direction in which the path moves to reach the
    // destination.
    int code;
};

Rect mzDestSearchArea()
{
    // May come out inverted when the destinations lie outside the bounds; callers test for that
    // before searching.
    Rect r = mzBoundingRect;
    GeoClip(&r, &mzDestAreasDef->cd_bbox);
    return r;
}

static int mzLayerDestTileFunc(Tile *tile, ClientData cdata)
{
    auto *args = (std::pair<Plane *, RouteLayer *> *)cdata;
    RouteLayer *rl = args->second;
    Rect r;
    TiToRect(tile, &r);
    // Turns material into corner positions where the wire's full width fits. With width 3, a tile
    // at 10..20 leaves 10..18, and one at 10..12 leaves nothing.
    r.r_xtop -= rl->rl_routeType.rt_width - 1;
    if (r.r_xbot < r.r_xtop) {
        TileType t = TiGetType(tile);
        DBPlanePaintVertical(args->first, &r, DBStdPaintTbl(t, rl->rl_planeNum), nullptr);
    }
    return 0;
}

static void mzLayerDestAreas(RouteLayer *rl)
{
    TileType type = rl->rl_routeType.rt_tileType;
    int w = rl->rl_routeType.rt_width;
    // Receives the areas narrowed in x, painted as vertical strips so that stacked pieces join
    // before the height is reduced. With width 3, two pieces of height 2 would each vanish, but
    // joined to height 4 they leave 2.
    Plane *scratch = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, type);
    Rect area = mzDestSearchArea();
    std::pair<Plane *, RouteLayer *> args(scratch, rl);
    Plane *destPlane = mzDestAreasDef->cd_planes[rl->rl_planeNum];
    if (destPlane != nullptr && area.r_xbot < area.r_xtop && area.r_ybot < area.r_ytop)
        DBSrPaintArea(nullptr, destPlane, &area, &mask, mzLayerDestTileFunc, (ClientData)&args);

    // The original material may go only now that the scratch plane holds its narrowed copy; the
    // corner positions then take its place.
    Rect all = TiPlaneRect;
    DBEraseRect(mzDestAreasDef, &all, type);

    for (Rect r : mzRectsOf(scratch, mzBoundingRect, mask)) {
        r.r_ytop -= w - 1;
        if (r.r_ybot < r.r_ytop)
            DBPaintRect(mzDestAreasDef, &r, type);
    }
    DBPlaneFreeTiles(scratch);
    TiFreePlane(scratch);
}

// The walk areas beside one destination tile of a blockage plane: own-node
// neighbours along its sides, at most mzMaxWalkLength deep.
static void mzWalksBeside(Tile *dest, RouteType *rt, bool horizontal, std::vector<mzWalk> *walks)
{
    int maxWalk = mzMaxWalkLength;
    if (horizontal) {
        // Left side, bottom up: the path walks right into the destination.
        for (Tile *nb = BL(dest); BOTTOM(nb) < TOP(dest); nb = RT(nb)) {
            if (TiGetType(nb) != BLOCK_OWN)
                continue;
            // The strip touches the destination and is cut to the side they share. For a
            // destination at x 50..60, y 0..10, an own-node tile at x 10..50, y -5..6 and a
            // maximum of 15, it is x 35..50, y 0..6.
            Rect r = {{std::max(LEFT(nb), RIGHT(nb) - maxWalk), std::max(BOTTOM(nb), BOTTOM(dest))},
                      {RIGHT(nb), std::min(TOP(nb), TOP(dest))}};
            walks->push_back({rt, r, BLOCK_WALKR});
        }
        // Right side, top down: the path walks left.
        for (Tile *nb = TR(dest); TOP(nb) > BOTTOM(dest); nb = LB(nb)) {
            if (TiGetType(nb) != BLOCK_OWN)
                continue;
            Rect r = {{LEFT(nb), std::max(BOTTOM(nb), BOTTOM(dest))},
                      {std::min(RIGHT(nb), LEFT(nb) + maxWalk), std::min(TOP(nb), TOP(dest))}};
            walks->push_back({rt, r, BLOCK_WALKL});
        }
    } else {
        // Below, left to right: the path walks up.
        for (Tile *nb = LB(dest); LEFT(nb) < RIGHT(dest); nb = TR(nb)) {
            if (TiGetType(nb) != BLOCK_OWN)
                continue;
            Rect r = {{std::max(LEFT(nb), LEFT(dest)), std::max(BOTTOM(nb), TOP(nb) - maxWalk)},
                      {std::min(RIGHT(nb), RIGHT(dest)), TOP(nb)}};
            walks->push_back({rt, r, BLOCK_WALKU});
        }
        // Above, right to left: the path walks down.
        for (Tile *nb = RT(dest); RIGHT(nb) > LEFT(dest); nb = BL(nb)) {
            if (TiGetType(nb) != BLOCK_OWN)
                continue;
            Rect r = {{std::max(LEFT(nb), LEFT(dest)), BOTTOM(nb)},
                      {std::min(RIGHT(nb), RIGHT(dest)), std::min(TOP(nb), BOTTOM(nb) + maxWalk)}};
            walks->push_back({rt, r, BLOCK_WALKD});
        }
    }
}

static int mzDestAreaFunc(Tile *tile, ClientData cdata)
{
    auto *walks = (std::vector<mzWalk> *)cdata;
    Rect r;
    TiToRect(tile, &r);
    // The surroundings first, so that the walks see their own-node areas.
    Rect around = r;
    mzExtendBlockBounds(&around);
    RouteType *rt = mzActiveRouteType(TiGetType(tile));
    if (rt == nullptr) {
        mzBotch("mzDestAreaFunc", "a destination of a type that is no active route type");
        return 0;
    }
    mzPaintCode(rt, &r, BLOCK_DEST);

    TileTypeBitMask destMask;
    TTMaskSetOnlyType(&destMask, BLOCK_DEST);
    // Read back from the plane, as a tile may have joined with a destination painted earlier. The
    // loop only reads the plane, so the pointers stay good. Left and right edges come from the
    // horizontal plane, bottom and top edges from the vertical one.
    for (Tile *d : mzTilesOf(rt->rt_hBlock, r, destMask)) {
        NumberLineInsert(&mzXAlignNL, LEFT(d));
        NumberLineInsert(&mzXAlignNL, RIGHT(d));
        mzWalksBeside(d, rt, true, walks);
    }
    for (Tile *d : mzTilesOf(rt->rt_vBlock, r, destMask)) {
        NumberLineInsert(&mzYAlignNL, BOTTOM(d));
        NumberLineInsert(&mzYAlignNL, TOP(d));
        mzWalksBeside(d, rt, false, walks);
    }
    return 0;
}

static int mzDestContactFunc(Tile *tile, ClientData)
{
    RouteType *rt = mzActiveRouteType(TiGetType(tile));
    if (rt == nullptr) {
        mzBotch("mzDestAreaFunc", "a destination of a type that is no active route type");
        return 0;
    }
    RouteLayer *rl = mzFindRouteLayer(rt->rt_tileType);
    // A destination whose type belongs to no route layer gets no contact walks.
    if (rl == nullptr)
        return 0;
    Rect area;
    TiToRect(tile, &area);
    TileTypeBitMask destMask, open;
    TTMaskSetOnlyType(&destMask, BLOCK_DEST);
    TTMaskSetOnlyType(&open, BLOCK_FREE);
    TTMaskSetType(&open, BLOCK_OWN);
    for (const Rect &d : mzRectsOf(rt->rt_hBlock, area, destMask)) {
        for (RouteContact *rc = mzRouteContacts; rc != nullptr; rc = rc->rc_next) {
            if (!rc->rc_routeType.rt_active)
                continue;
            RouteLayer *other = mzOtherLayer(rc, rl);
            if (other == nullptr)
                continue;
            // Inside the destination, wherever the contact itself may be placed, a path on the
            // other layer can end by changing layers. The code therefore goes to that other layer,
            // not to the destination's own.
            for (Rect s : mzRectsOf(rc->rc_routeType.rt_hBlock, d, open)) {
                GeoClip(&s, &d);
                mzPaintCode(&other->rl_routeType, &s, BLOCK_CWALK);
            }
        }
    }
    return 0;
}

void mzMarkDestAreas()
{
    // The search area is taken from this box, so it must be current before the layers are reduced,
    // and again afterwards because the reduction shrinks the contents.
    DBRecomputeCellBbox(mzDestAreasDef);
    for (RouteLayer *rl = mzActiveLayers; rl != nullptr; rl = rl->rl_nextActive)
        mzLayerDestAreas(rl);
    DBRecomputeCellBbox(mzDestAreasDef);

    TileTypeBitMask types = mzTypesFromMagnet();
    std::vector<mzWalk> walks;
    Rect area = mzDestSearchArea();
    if (area.r_xbot >= area.r_xtop || area.r_ybot >= area.r_ytop)
        return;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes && !mzAbandon; p++) {
        Plane *plane = mzDestAreasDef->cd_planes[p];
        if (plane == nullptr)
            continue;
        // The destination cell's planes are not changed while its tiles
        // are visited: only the blockage planes are.
        for (Tile *t : mzTilesOf(plane, area, types)) {
            mzDestAreaFunc(t, (ClientData)&walks);
            if (SigInterruptPending || mzAbandon)
                break;
        }
    }
    // Held back until the destinations are done: mzWalksBeside accepts only BLOCK_OWN neighbours,
    // and a walk painted earlier could hide one from a later destination.
    for (const mzWalk &w : walks)
        mzPaintCode(w.rt, &w.r, w.code);
    // A separate pass at the end, since it looks up the BLOCK_DEST areas that the first pass
    // painted.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes && !mzAbandon; p++) {
        Plane *plane = mzDestAreasDef->cd_planes[p];
        if (plane != nullptr)
            DBSrPaintArea(nullptr, plane, &area, &types, mzDestContactFunc, nullptr);
    }
}

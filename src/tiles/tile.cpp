// Tile and plane records: creation, release, splitting, joining, point
// location and debugging prints.

#include <algorithm>
#include <cstdio>

#include "tiles/tileIndex.h"
#include "tiles/tiles.h"


// Keeps a plane as a corner-stitched set of rectangles: a tile stores its lower-left corner and
// four neighbour pointers, and its right and top edges are read from the corners of its TR and RT
// neighbours. TiNewPlane frames a body tile with four boundary tiles. The splits carve a new tile
// out of an existing one and the joins absorb one tile into another, each redirecting the
// neighbours' stitches that named the old owner. Joins also keep the plane's hint and start index
// from naming the tile they release, and TiSrPoint moves that hint to each tile it finds.
const Rect *tiClipToPlaneSlow(const Rect *area, Rect *spare)
{
    *spare = *area;
    spare->r_xbot = std::max(spare->r_xbot, TiPlaneRect.r_xbot);
    spare->r_ybot = std::max(spare->r_ybot, TiPlaneRect.r_ybot);
    spare->r_xtop = std::min(spare->r_xtop, TiPlaneRect.r_xtop);
    spare->r_ytop = std::min(spare->r_ytop, TiPlaneRect.r_ytop);
    // An area wholly beyond one side is left inverted (or emptied where it
    // had an extent): nothing of it is inside.
    auto kept = [](int lo, int hi, int origLo, int origHi) {
        // Zero extent passes only if the area had none to begin with. With a plane edge at 100,
        // 100..120 clips to 100..100 and is rejected, while an original 100..100 is kept; 110..120
        // becomes 110..100 and fails both tests.
        return hi > lo || (hi == lo && origHi == origLo);
    };
    if (kept(spare->r_xbot, spare->r_xtop, area->r_xbot, area->r_xtop)
        && kept(spare->r_ybot, spare->r_ytop, area->r_ybot, area->r_ytop))
        return spare;
    // The caller's spare has been overwritten by now, even though no rectangle is returned.
    return nullptr;
}

// Shared by all planes: it only gives the top and right boundary tiles their
// far edges, and is never freed.
static Tile *tiInfinityTile = nullptr;

// Sets only the body and client fields; the corner and the four stitches are for the caller to
// fill in before the tile is linked.
Tile *TiAlloc()
{
    Tile *tp = (Tile *)mallocZamix(sizeof(Tile));
    tp->ti_body = 0;
    tp->ti_client = CLIENTDEFAULT;
    return tp;
}

// Counts releases made through TiFree; boundary tiles go straight to freeZamix in TiFreePlane and
// are not counted.
uint64_t TiFreedCount = 0;

void TiFree(Tile *tile)
{
    TiFreedCount++;
    freeZamix(tile);
}

Plane *TiNewPlane(Tile *body)
{
    if (tiInfinityTile == nullptr) {
        tiInfinityTile = TiAlloc();
        tiInfinityTile->ti_body = TI_BOUNDARY_BODY;
        // One unit past TI_INFINITY, so that the top tile's upper edge and the right tile's right
        // edge, both read from this corner, leave those tiles one unit thick.
        tiInfinityTile->ti_ll = {TI_INFINITY + 1, TI_INFINITY + 1};
        tiInfinityTile->ti_lb = tiInfinityTile->ti_bl = TI_NO_STITCH;
        tiInfinityTile->ti_tr = tiInfinityTile->ti_rt = TI_NO_STITCH;
    }

    Plane *plane = (Plane *)mallocZamix(sizeof(Plane));
    Tile *left = TiAlloc();
    Tile *top = TiAlloc();
    Tile *right = TiAlloc();
    Tile *bottom = TiAlloc();

    left->ti_body = TI_BOUNDARY_BODY;
    left->ti_ll = {TI_MINFINITY, TI_MINFINITY};
    left->ti_lb = bottom;
    left->ti_bl = TI_NO_STITCH;
    left->ti_tr = body;
    left->ti_rt = top;

    top->ti_body = TI_BOUNDARY_BODY;
    top->ti_ll = {TI_MINFINITY, TI_INFINITY};
    top->ti_lb = body;
    top->ti_bl = left;
    top->ti_tr = right;
    top->ti_rt = tiInfinityTile;

    right->ti_body = TI_BOUNDARY_BODY;
    right->ti_ll = {TI_INFINITY, TI_MINFINITY};
    right->ti_lb = bottom;
    right->ti_bl = body;
    right->ti_tr = tiInfinityTile;
    right->ti_rt = top;

    bottom->ti_body = TI_BOUNDARY_BODY;
    bottom->ti_ll = {TI_MINFINITY, TI_MINFINITY};
    bottom->ti_lb = TI_NO_STITCH;
    bottom->ti_bl = left;
    bottom->ti_tr = right;
    bottom->ti_rt = body;

    // A null body is accepted: the boundary stitches that would name it, and the hint, are then
    // null too.
    if (body != nullptr) {
        body->ti_lb = bottom;
        body->ti_bl = left;
        body->ti_tr = right;
        body->ti_rt = top;
    }

    plane->pl_left = left;
    plane->pl_top = top;
    plane->pl_right = right;
    plane->pl_bottom = bottom;
    plane->pl_hint = body;
    // Must come before TiPlaneDropIndex, which frees whatever pl_index holds; the call is made
    // here for the step counters it resets.
    plane->pl_index = nullptr;
    TiPlaneDropIndex(plane);
    return plane;
}

// Releases the index, the four boundary tiles and the plane record. Interior tiles are not
// visited.
void TiFreePlane(Plane *plane)
{
    TiPlaneDropIndex(plane);
    freeZamix(plane->pl_left);
    freeZamix(plane->pl_right);
    freeZamix(plane->pl_top);
    freeZamix(plane->pl_bottom);
    freeZamix(plane);
}

void TiToRect(const Tile *tile, Rect *rect)
{
    rect->r_xbot = LEFT(tile);
    rect->r_ybot = BOTTOM(tile);
    rect->r_xtop = RIGHT(tile);
    rect->r_ytop = TOP(tile);
}

// A split at a coordinate outside the tile's interior is reported and the
// plane left as it is; the "new" piece is then the tile itself, which keeps
// every stitch consistent for a caller that goes on with it.

Tile *TiSplitX(Tile *tile, int x)
{
    if (x <= LEFT(tile) || x >= RIGHT(tile)) {
        ReportBotch("TiSplitX");
        return tile;
    }

    // The new tile is the right-hand piece and tile keeps its corner. The body is not copied:
    // newtile has body 0 until the caller sets it.
    Tile *newtile = TiAlloc();
    LEFT(newtile) = x;
    BOTTOM(newtile) = BOTTOM(tile);
    BL(newtile) = tile;
    TR(newtile) = TR(tile);
    RT(newtile) = RT(tile);

    // Right side.
    Tile *tp;
    for (tp = TR(tile); BL(tp) == tile; tp = LB(tp))
        BL(tp) = newtile;
    // Only now may TR change, since the loop above starts from it; from here RIGHT(tile) is x.
    TR(tile) = newtile;

    // Top side.
    for (tp = RT(tile); LEFT(tp) >= x; tp = BL(tp))
        LB(tp) = newtile;
    // The walk goes leftwards and stops at the first upper neighbour that starts before x. For a
    // tile 0..10 split at 4 under neighbours 0..3, 3..7 and 7..10, only 7..10 is handed to
    // newtile, and 3..7 becomes RT(tile).
    RT(tile) = tp;

    // Bottom side.
    for (tp = LB(tile); RIGHT(tp) <= x; tp = TR(tp))
        ;
    // The first lower neighbour reaching past x lies under newtile's left end. One that ends
    // exactly at x belongs wholly to the left piece.
    LB(newtile) = tp;
    // A lower neighbour that runs on beyond the old right edge has another tile as its RT, which
    // ends the loop.
    for (; RT(tp) == tile; tp = TR(tp))
        RT(tp) = newtile;

    return newtile;
}

// The upper piece is the new tile, again with body 0; tile keeps its corner and its LB and BL
// stitches.
Tile *TiSplitY(Tile *tile, int y)
{
    if (y <= BOTTOM(tile) || y >= TOP(tile)) {
        ReportBotch("TiSplitY");
        return tile;
    }

    Tile *newtile = TiAlloc();
    LEFT(newtile) = LEFT(tile);
    BOTTOM(newtile) = y;
    LB(newtile) = tile;
    RT(newtile) = RT(tile);
    TR(newtile) = TR(tile);

    // Top side.
    Tile *tp;
    for (tp = RT(tile); LB(tp) == tile; tp = BL(tp))
        LB(tp) = newtile;
    RT(tile) = newtile;

    // Right side.
    for (tp = TR(tile); BOTTOM(tp) >= y; tp = LB(tp))
        BL(tp) = newtile;
    TR(tile) = tp;

    // Left side.
    for (tp = BL(tile); TOP(tp) <= y; tp = RT(tp))
        ;
    BL(newtile) = tp;
    for (; TR(tp) == tile; tp = RT(tp))
        TR(tp) = newtile;

    return newtile;
}

// Mirror of TiSplitX: the new tile is the left piece, so a caller's pointer to tile goes on naming
// the right one.
Tile *TiSplitXLeft(Tile *tile, int x)
{
    if (x <= LEFT(tile) || x >= RIGHT(tile)) {
        ReportBotch("TiSplitX");
        return tile;
    }

    Tile *newtile = TiAlloc();
    LEFT(newtile) = LEFT(tile);
    BOTTOM(newtile) = BOTTOM(tile);
    BL(newtile) = BL(tile);
    LB(newtile) = LB(tile);
    TR(newtile) = tile;

    // Left side.
    Tile *tp;
    for (tp = BL(tile); TR(tp) == tile; tp = RT(tp))
        TR(tp) = newtile;
    BL(tile) = newtile;

    // Bottom side.
    for (tp = LB(tile); RIGHT(tp) <= x; tp = TR(tp))
        RT(tp) = newtile;
    LB(tile) = tp;

    // Top side.
    for (tp = RT(tile); LEFT(tp) >= x; tp = BL(tp))
        ;
    RT(newtile) = tp;
    for (; LB(tp) == tile; tp = BL(tp))
        LB(tp) = newtile;

    // Left to the end because newtile took the old left edge from here. As TR(newtile) is tile,
    // this also gives newtile its right edge at x.
    LEFT(tile) = x;
    return newtile;
}

Tile *TiSplitYBottom(Tile *tile, int y)
{
    if (y <= BOTTOM(tile) || y >= TOP(tile)) {
        ReportBotch("TiSplitY");
        return tile;
    }

    Tile *newtile = TiAlloc();
    LEFT(newtile) = LEFT(tile);
    BOTTOM(newtile) = BOTTOM(tile);
    LB(newtile) = LB(tile);
    BL(newtile) = BL(tile);
    RT(newtile) = tile;

    // Bottom side.
    Tile *tp;
    for (tp = LB(tile); RT(tp) == tile; tp = TR(tp))
        RT(tp) = newtile;
    LB(tile) = newtile;

    // Left side.
    for (tp = BL(tile); TOP(tp) <= y; tp = RT(tp))
        TR(tp) = newtile;
    BL(tile) = tp;

    // Right side.
    for (tp = TR(tile); BOTTOM(tp) >= y; tp = LB(tp))
        ;
    TR(newtile) = tp;
    for (; BL(tp) == tile; tp = LB(tp))
        BL(tp) = newtile;

    // Raises tile to the upper piece and, through RT(newtile), sets newtile's top to y.
    BOTTOM(tile) = y;
    return newtile;
}

// Merges tile2 into tile1, whose body stays; bodies are not compared. The tiles must share a full
// vertical edge, otherwise the plane is unchanged and tile2 stays live. After a join tile2 is gone
// and must not be used.
void TiJoinX(Tile *tile1, Tile *tile2, Plane *plane)
{
    if (BOTTOM(tile1) != BOTTOM(tile2) || TOP(tile1) != TOP(tile2)
        || (LEFT(tile1) != RIGHT(tile2) && RIGHT(tile1) != LEFT(tile2))) {
        ReportBotch("TiJoinX");
        return;
    }

    // Saved because joining a left-hand tile2 moves tile1's corner: 4..10 joined with 0..4 starts
    // at 0, and the index must still find the entry filed under 4.
    const Point oldLL1 = tile1->ti_ll;
    Tile *tp;
    // Tiles above and below tile2.
    for (tp = RT(tile2); LB(tp) == tile2; tp = BL(tp))
        LB(tp) = tile1;
    for (tp = LB(tile2); RT(tp) == tile2; tp = TR(tp))
        RT(tp) = tile1;

    if (LEFT(tile1) < LEFT(tile2)) {
        // tile2 lies to the right.
        for (tp = TR(tile2); BL(tp) == tile2; tp = LB(tp))
            BL(tp) = tile1;
        TR(tile1) = TR(tile2);
        RT(tile1) = RT(tile2);
    } else {
        for (tp = BL(tile2); TR(tp) == tile2; tp = RT(tp))
            TR(tp) = tile1;
        BL(tile1) = BL(tile2);
        LB(tile1) = LB(tile2);
        // tile1 takes over the lower-left corner together with the two stitches that belong to it;
        // TR and RT at the upper right stay its own.
        LEFT(tile1) = LEFT(tile2);
    }

    if (plane->pl_hint == tile2)
        plane->pl_hint = tile1;
    if (plane->pl_index != nullptr)
        tiIndexJoined(plane->pl_index, tile1, tile2, oldLL1);
    // Comes after the index call, which reads tile2's corner to find its entry.
    TiFree(tile2);
}

// The same merge across a full horizontal edge, with the same effect on tile2.
void TiJoinY(Tile *tile1, Tile *tile2, Plane *plane)
{
    if (LEFT(tile1) != LEFT(tile2) || RIGHT(tile1) != RIGHT(tile2)
        || (TOP(tile1) != BOTTOM(tile2) && BOTTOM(tile1) != TOP(tile2))) {
        ReportBotch("TiJoinY");
        return;
    }

    const Point oldLL1 = tile1->ti_ll;
    Tile *tp;
    // Tiles to the right and left of tile2.
    for (tp = TR(tile2); BL(tp) == tile2; tp = LB(tp))
        BL(tp) = tile1;
    for (tp = BL(tile2); TR(tp) == tile2; tp = RT(tp))
        TR(tp) = tile1;

    if (BOTTOM(tile1) < BOTTOM(tile2)) {
        // tile2 lies above.
        for (tp = RT(tile2); LB(tp) == tile2; tp = BL(tp))
            LB(tp) = tile1;
        RT(tile1) = RT(tile2);
        TR(tile1) = TR(tile2);
    } else {
        for (tp = LB(tile2); RT(tp) == tile2; tp = TR(tp))
            RT(tp) = tile1;
        LB(tile1) = LB(tile2);
        BL(tile1) = BL(tile2);
        BOTTOM(tile1) = BOTTOM(tile2);
    }

    if (plane->pl_hint == tile2)
        plane->pl_hint = tile1;
    if (plane->pl_index != nullptr)
        tiIndexJoined(plane->pl_index, tile1, tile2, oldLL1);
    TiFree(tile2);
}

// A non-null hintTile is where the walk starts; with null, TiLocate picks the start from the
// plane. Coordinates beyond the interior are clamped, so such a point yields the tile at the
// nearest interior position.
Tile *TiSrPoint(Tile *hintTile, Plane *plane, const Point *point)
{
    // Beyond the interior the walk would follow a boundary stitch.
    int px = std::clamp(point->p_x, TI_MINFINITY + 2, TI_INFINITY - 1);
    int py = std::clamp(point->p_y, TI_MINFINITY + 2, TI_INFINITY - 1);
    Tile *tp = hintTile ? TiPointLocate(hintTile, px, py) : TiLocate(plane, px, py);
    plane->pl_hint = tp;
    return tp;
}

void TiPrint(const Tile *tile)
{
    printf("tp=0x%lx LL=(%d,%d) body=0x%lx\n", (unsigned long)(uintptr_t)tile,
           LEFT(tile), BOTTOM(tile), (unsigned long)(uintptr_t)tile->ti_body);
    printf("BL=0x%lx LB=0x%lx RT=0x%lx TR=0x%lx\n", (unsigned long)(uintptr_t)BL(tile),
           (unsigned long)(uintptr_t)LB(tile), (unsigned long)(uintptr_t)RT(tile),
           (unsigned long)(uintptr_t)TR(tile));
}

// Unlike TiPrint, which reads only the tile's own fields, this follows TR and RT for the
// upper-right corner, so both must point to valid tiles.
void TiPrintFull(const Tile *tile)
{
    TiPrint(tile);
    printf("UR=(%d,%d)\n", RIGHT(tile), TOP(tile));
    printf("LEAD=%d\n", (int)(intptr_t)tile->ti_client);
}

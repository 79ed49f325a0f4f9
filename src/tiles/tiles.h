// tiles: corner-stitched tile planes, point location, splitting and joining
// tiles, and the area searches of one plane.
#pragma once

#include <cstdint>

#include "tiles/tileMask.h"
#include "utils/utils.h"

// One rectangle of a plane.  The four corner stitches, in this order:
//   lb  the leftmost tile below,     bl  the bottom-most tile to the left,
//   tr  the topmost tile to the right, rt  the rightmost tile above.
// The right edge is tr's x and the top edge rt's y; a tile covers
// x <= px < right, y <= py < top.
struct Tile {
    ClientData ti_body;     // a TileType in paint planes, else client data
    Tile *ti_lb;
    Tile *ti_bl;
    Tile *ti_tr;
    Tile *ti_rt;
    Point ti_ll;
    ClientData ti_client;   // free for the algorithms of other modules
};

#define LB(tp) ((tp)->ti_lb)
#define BL(tp) ((tp)->ti_bl)
#define TR(tp) ((tp)->ti_tr)
#define RT(tp) ((tp)->ti_rt)

#define LEFT(tp) ((tp)->ti_ll.p_x)
#define BOTTOM(tp) ((tp)->ti_ll.p_y)
#define RIGHT(tp) (LEFT(TR(tp)))
#define TOP(tp) (BOTTOM(RT(tp)))

#define TiGetBody(tp) ((tp)->ti_body)
#define TiSetBody(tp, b) ((tp)->ti_body = (ClientData)(b))
#define TiGetType(tp) ((TileType)(intptr_t)(tp)->ti_body)
#define TiSetType(tp, t) ((tp)->ti_body = (ClientData)(intptr_t)(t))
#define TiGetClient(tp) ((tp)->ti_client)
#define TiSetClient(tp, c) ((tp)->ti_client = (ClientData)(c))

struct TiStartIndex;

// A plane covering the whole coordinate space: four boundary tiles around
// the interior, and the hint tile where the next point search starts.  A
// plane grown large also keeps a start-point index (tileIndex.cpp), so that
// point location starts near its target: it follows every join, and is
// dropped when the plane's tiles are released all at once.  Its tiles must
// therefore be released only by joins, DBPlaneFreeTiles, TiFreePlane, or
// before a new body tile is linked in (DBPlaneSetSpace), and the corner of a
// tile must move only in a join (TiSplitXLeft and TiSplitYBottom, which move
// it, are not for such planes).
struct Plane {
    Tile *pl_left;
    Tile *pl_top;
    Tile *pl_right;
    Tile *pl_bottom;
    Tile *pl_hint;
    TiStartIndex *pl_index;     // none until point location walks far
    uint64_t pl_farSteps;       // steps of long walks since it was last made
    uint64_t pl_remakeAt;       // far steps at which it is made again
    uint64_t pl_indexTiles;     // the plane's tiles when it was last made
    int pl_remakeBackoff;       // remakes in a row that did not shorten the walks
};

// The coordinate bound: boundary tiles lie at plus and minus TI_INFINITY.
// (Named so as not to clash with the floating-point INFINITY of <cmath>.)
#define TI_INFINITY 0x3fffffc
#define TI_MINFINITY (-TI_INFINITY)

// The client word of a new tile.
#define CLIENTDEFAULT ((ClientData)(intptr_t)TI_MINFINITY)

// The body of boundary tiles, and the value of stitches never followed.
#define TI_BOUNDARY_BODY ((ClientData)(intptr_t)-1)
#define TI_NO_STITCH ((Tile *)(intptr_t)-1)

// The searchable extent of every plane (TI_INFINITY - 2 each way): whole-
// plane searches use it so that they never reach a boundary tile.
inline constexpr Rect TiPlaneRect = {{TI_MINFINITY + 2, TI_MINFINITY + 2},
                                     {TI_INFINITY - 2, TI_INFINITY - 2}};

// Called for every tile a search finds; nonzero stops the search.
typedef int (*TileSrFunc)(Tile *tile, ClientData cdata);

// The part of the area that lies inside TiPlaneRect (searches and paints
// never reach beyond it, where the boundary tiles are): the area itself when
// it lies inside, else *spare holding the part inside, or none when no part
// does.  A zero-wide or zero-high area keeps its zero extent.
const Rect *tiClipToPlaneSlow(const Rect *area, Rect *spare);
inline const Rect *TiClipToPlane(const Rect *area, Rect *spare)
{
    if (area->r_xbot >= TiPlaneRect.r_xbot && area->r_ybot >= TiPlaneRect.r_ybot
        && area->r_xtop <= TiPlaneRect.r_xtop && area->r_ytop <= TiPlaneRect.r_ytop)
        return area;
    return tiClipToPlaneSlow(area, spare);
}

// ---- planes and tiles ----

Plane *TiNewPlane(Tile *body);
void TiFreePlane(Plane *plane);
Tile *TiAlloc();
void TiFree(Tile *tile);
// Tiles released so far: a caller holding tile pointers across changes to
// a plane knows by an unchanged count that they are all still live.
extern uint64_t TiFreedCount;
void TiToRect(const Tile *tile, Rect *rect);

Tile *TiSplitX(Tile *tile, int x);        // returns the new right-hand tile
Tile *TiSplitY(Tile *tile, int y);        // returns the new upper tile
Tile *TiSplitXLeft(Tile *tile, int x);    // returns the new left-hand tile
Tile *TiSplitYBottom(Tile *tile, int y);  // returns the new lower tile
void TiJoinX(Tile *tile1, Tile *tile2, Plane *plane);  // tile2 into tile1
void TiJoinY(Tile *tile1, Tile *tile2, Plane *plane);

// The tile containing the point, found from the plane's start-point index
// or its hint, whichever is nearer; the hint is not changed.  Used by the
// paint engine and by the searches given no start tile.
inline Tile *TiLocate(Plane *plane, int x, int y);
// Drops the plane's start-point index (its tiles are about to be released
// or replaced); a later location makes it again when the plane is large.
void TiPlaneDropIndex(Plane *plane);

// The tile containing the point, from hintTile (or as TiLocate when null);
// the plane's hint is set to it.  A point beyond the plane's interior
// is taken at the nearest interior point, so that no boundary tile is ever
// returned.
Tile *TiSrPoint(Tile *hintTile, Plane *plane, const Point *point);

// Calls func for every tile overlapping the area (tiles that only touch its
// edges excluded).  Everything needed of a tile is read before func sees it,
// so func may change or release that tile, but must not split or join tiles
// of the plane.  1 when func stopped it or an interrupt was pending, else 0.
int TiSrArea(Tile *hintTile, Plane *plane, const Rect *rect, TileSrFunc func,
             ClientData cdata);

void TiPrint(const Tile *tile);
void TiPrintFull(const Tile *tile);

// Point location from tile tp to point p (inline: it is every search's
// first step).  A point on the edge between two tiles belongs to the upper
// or right one.  The counted form leaves in *steps how many tiles it stepped
// through; the limited one also stops once that is more than *steps, and
// returns the tile it reached, a start as good as any for a walk to the
// same point.
template <bool Counted, bool Limited = false>
inline Tile *tiPointWalk(Tile *tp, int px, int py, unsigned *steps)
{
    unsigned n = 0;
    const unsigned limit = Limited ? *steps : 0;
#define TI_STEP(next)                         \
    do {                                      \
        tp = (next);                          \
        n++;                                  \
        if (Limited && n > limit)             \
            return *steps = n, tp;            \
    } while (0)
    if (py < BOTTOM(tp)) {
        do TI_STEP(LB(tp)); while (py < BOTTOM(tp));
    } else {
        while (py >= TOP(tp)) TI_STEP(RT(tp));
    }
    if (px < LEFT(tp)) {
        for (;;) {
            do TI_STEP(BL(tp)); while (px < LEFT(tp));
            if (py < TOP(tp)) break;
            do TI_STEP(RT(tp)); while (py >= TOP(tp));
            if (px >= LEFT(tp)) break;
        }
    } else {
        while (px >= RIGHT(tp)) {
            do TI_STEP(TR(tp)); while (px >= RIGHT(tp));
            if (py >= BOTTOM(tp)) break;
            do TI_STEP(LB(tp)); while (py < BOTTOM(tp));
        }
    }
#undef TI_STEP
    if (Counted)
        *steps = n;
    return tp;
}

inline Tile *TiPointLocate(Tile *tp, int px, int py)
{
    return tiPointWalk<false>(tp, px, py, nullptr);
}

// TiLocate for a plane with a start-point index, and what follows a long
// walk from the hint of a plane without one (tileIndex.cpp).
Tile *tiLocateIndexed(Plane *plane, int x, int y);
void tiLongWalk(Plane *plane, unsigned steps);
// Steps of a walk that count as short.
#define TI_SHORT_WALK 8

inline Tile *TiLocate(Plane *plane, int x, int y)
{
    if (plane->pl_index != nullptr)
        return tiLocateIndexed(plane, x, y);
    unsigned steps = 0;
    Tile *tp = tiPointWalk<true>(plane->pl_hint, x, y, &steps);
    if (steps > TI_SHORT_WALK)
        tiLongWalk(plane, steps);
    return tp;
}

// What TiLocateNear does once the walk from its tile went on long.
Tile *tiLocateFar(Plane *plane, Tile *reached, unsigned steps, int x, int y);
// Steps a walk from a tile near the target takes before it looks for a
// better start.
#define TI_NEAR_STEPS 16

// The tile containing the point, which lies a few tiles from tp: the walk
// from tp, unless that goes on long (tp is as wide as a row of tiles, and
// the walk would come out at its far end), when it is located as TiLocate
// does.  The area walks take each step to the next row with it.
inline Tile *TiLocateNear(Plane *plane, Tile *tp, int x, int y)
{
    unsigned steps = TI_NEAR_STEPS;
    tp = tiPointWalk<true, true>(tp, x, y, &steps);
    return steps <= TI_NEAR_STEPS ? tp : tiLocateFar(plane, tp, steps, x, y);
}

// ---- plane area searches ----

// Calls func for every tile overlapping rect whose type is in mask.  The walk
// reads the tile again after func returns: func may change the tile's body
// or client word but must not split, join or release tiles of the plane.
// 1 when func stopped it or an interrupt was pending, else 0.
int DBSrPaintArea(Tile *hintTile, Plane *plane, const Rect *rect,
                  const TileTypeBitMask *mask, TileSrFunc func, ClientData cdata);
// The same, only for tiles whose client word equals client.
int DBSrPaintClient(Tile *hintTile, Plane *plane, const Rect *rect,
                    const TileTypeBitMask *mask, ClientData client, TileSrFunc func,
                    ClientData cdata);
// The same walk turned by a half turn, from the lower-right corner; an area of
// zero width or height is widened by one unit first.
int DBSrPaintAreaDegenerate(Tile *hintTile, Plane *plane, const Rect *rect,
                            const TileTypeBitMask *mask, TileSrFunc func,
                            ClientData cdata);

// The whole-plane operations reach every interior tile, also those beyond
// TiPlaneRect that paint reaching its edge leaves between it and the
// boundary tiles.
void DBPlaneSetClient(Plane *plane, ClientData client);
// Releases every interior tile; the boundary tiles and the hint are left for
// TiFreePlane or for linking a new body tile.
void DBPlaneFreeTiles(Plane *plane);
// The same, first handing each tile to release (when given), for what its
// body holds: release sees every tile once, before any is released, and
// must not change stitches or client words.
void DBPlaneFreeTilesWith(Plane *plane, TileSrFunc release, ClientData cdata);

// The bounding box of everything but the outermost space of a plane in
// maximal horizontal (DBBoundPlane) or vertical (DBBoundPlaneVert) strips;
// false and (0, 0, 0, 0) when the plane holds nothing.
bool DBBoundPlane(Plane *plane, Rect *rect);
bool DBBoundPlaneVert(Plane *plane, Rect *rect);

// Reports tiles with a neighbour of the same type that a plane in maximal
// horizontal (vertical) strips would have merged; func gets the tile and the
// direction of the neighbour (1 north, 3 east, 5 south, 7 west).
typedef int (*TileEdgeFunc)(Tile *tile, int direction, ClientData cdata);
int dbSrEdgeNeighbours(Plane *plane, const Rect *rect, TileEdgeFunc func,
                       ClientData cdata);
int dbSrEdgeNeighboursVert(Plane *plane, const Rect *rect, TileEdgeFunc func,
                           ClientData cdata);

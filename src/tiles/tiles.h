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

// A plane covering the whole coordinate space: four boundary tiles around
// the interior, and the hint tile where the next point search starts.
struct Plane {
    Tile *pl_left;
    Tile *pl_top;
    Tile *pl_right;
    Tile *pl_bottom;
    Tile *pl_hint;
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
extern const Rect TiPlaneRect;

// Called for every tile a search finds; nonzero stops the search.
typedef int (*TileSrFunc)(Tile *tile, ClientData cdata);

// The part of the area that lies inside TiPlaneRect (searches and paints
// never reach beyond it, where the boundary tiles are); false when no part
// does.  A zero-wide or zero-high area keeps its zero extent.
inline bool TiClipToPlane(const Rect *area, Rect *clipped)
{
    *clipped = *area;
    if (clipped->r_xbot < TiPlaneRect.r_xbot) clipped->r_xbot = TiPlaneRect.r_xbot;
    if (clipped->r_ybot < TiPlaneRect.r_ybot) clipped->r_ybot = TiPlaneRect.r_ybot;
    if (clipped->r_xtop > TiPlaneRect.r_xtop) clipped->r_xtop = TiPlaneRect.r_xtop;
    if (clipped->r_ytop > TiPlaneRect.r_ytop) clipped->r_ytop = TiPlaneRect.r_ytop;
    // An area wholly beyond one side is left inverted (or emptied where it
    // had an extent).
    auto kept = [](int lo, int hi, int origLo, int origHi) {
        return hi > lo || (hi == lo && origHi == origLo);
    };
    return kept(clipped->r_xbot, clipped->r_xtop, area->r_xbot, area->r_xtop)
           && kept(clipped->r_ybot, clipped->r_ytop, area->r_ybot, area->r_ytop);
}

// ---- planes and tiles ----

Plane *TiNewPlane(Tile *body);
void TiFreePlane(Plane *plane);
Tile *TiAlloc();
void TiFree(Tile *tile);
void TiToRect(const Tile *tile, Rect *rect);

Tile *TiSplitX(Tile *tile, int x);        // returns the new right-hand tile
Tile *TiSplitY(Tile *tile, int y);        // returns the new upper tile
Tile *TiSplitXLeft(Tile *tile, int x);    // returns the new left-hand tile
Tile *TiSplitYBottom(Tile *tile, int y);  // returns the new lower tile
void TiJoinX(Tile *tile1, Tile *tile2, Plane *plane);  // tile2 into tile1
void TiJoinY(Tile *tile1, Tile *tile2, Plane *plane);

// The tile containing the point, from hintTile (or the plane's hint when
// null); the plane's hint is set to it.  A point beyond the plane's interior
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
// or right one.
inline Tile *TiPointLocate(Tile *tp, int px, int py)
{
    if (py < BOTTOM(tp)) {
        do tp = LB(tp); while (py < BOTTOM(tp));
    } else {
        while (py >= TOP(tp)) tp = RT(tp);
    }
    if (px < LEFT(tp)) {
        for (;;) {
            do tp = BL(tp); while (px < LEFT(tp));
            if (py < TOP(tp)) break;
            do tp = RT(tp); while (py >= TOP(tp));
            if (px >= LEFT(tp)) break;
        }
    } else {
        while (px >= RIGHT(tp)) {
            do tp = TR(tp); while (px >= RIGHT(tp));
            if (py >= BOTTOM(tp)) break;
            do tp = LB(tp); while (py < BOTTOM(tp));
        }
    }
    return tp;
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

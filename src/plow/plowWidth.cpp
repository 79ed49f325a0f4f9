// Width finding: how wide the material beside an edge is now, so that a
// width rule never makes it narrower than it already is.  The measure is a
// rectangle of acceptable material that starts at the edge and is at least
// as high as it is wide, so that other material close above or below the
// edge limits the width.

#include <algorithm>

#include "plow/plowInt.h"

// The first tile of a bad type over r, or none; none also when an
// interrupt cut the search short, which ends the measure where it is.
static Tile *plowFirstBad(int pNum, const Rect &r, const TileTypeBitMask &bad)
{
    Tile *tp = nullptr;
    Rect a = r;
    GeoClip(&a, &TiPlaneRect);
    Tile *hint = a.r_xbot < a.r_xtop && a.r_ybot < a.r_ytop
                     ? plowLocate(pNum, a.r_xbot, a.r_ytop - 1)
                     : nullptr;
    DBSrPaintArea(hint, plowYankDef->cd_planes[pNum], &r, &bad, DBFirstTileFunc, (ClientData)&tp);
    return tp;
}

// The first widening around the edge: d above its bottom and below its top,
// never less than the edge itself.
static void plowWiden(Rect &r, const PlowEdge *edge, int d)
{
    r.r_ytop = std::min(std::max(edge->e_ybot + d, edge->e_ytop), TiPlaneRect.r_ytop);
    r.r_ybot = std::max(std::min(edge->e_ytop - d, edge->e_ybot), TiPlaneRect.r_ybot);
}

// After the width changed: the height follows the new width down, never
// below the edge's own span.
static void plowRefit(Rect &r, const PlowEdge *edge)
{
    int w = r.r_xtop - r.r_xbot;
    int a = std::min(edge->e_ybot + w, r.r_ytop);
    if (a > edge->e_ytop)
        r.r_ytop = a;
    int b = std::max(edge->e_ytop - w, r.r_ybot);
    if (b < edge->e_ybot)
        r.r_ybot = b;
}

static int plowWidthResult(const Rect &r, Rect *out)
{
    if (out != nullptr)
        *out = r;
    return std::min(r.r_xtop - r.r_xbot, r.r_ytop - r.r_ybot);
}

// The measure on either side of the edge: R's near side stays on the edge,
// its far side moves in towards it.
static int plowMeasure(const PlowEdge *edge, const TileTypeBitMask &ok, const Rect *bbox,
                       Rect *out, bool back)
{
    TileTypeBitMask bad;
    TTMaskCom2(&bad, &ok);

    Rect r;
    r.r_ybot = edge->e_ybot;
    r.r_ytop = edge->e_ytop;
    int &farSide = back ? r.r_xbot : r.r_xtop;
    if (back) {
        r.r_xtop = edge->e_x;
        r.r_xbot = std::min(std::max(bbox->r_xbot - 1, TiPlaneRect.r_xbot), r.r_xtop);
    } else {
        r.r_xbot = edge->e_x;
        r.r_xtop = std::max(std::min(bbox->r_xtop + 1, TiPlaneRect.r_xtop), r.r_xbot);
    }
    // The side of a bad tile that faces the edge; a tile that reaches over
    // the edge leaves no width at all.
    auto facing = [&](const Tile *tp) {
        return back ? std::min(RIGHT(tp), r.r_xtop) : std::max(LEFT(tp), r.r_xbot);
    };
    auto width = [&]() { return r.r_xtop - r.r_xbot; };

    Tile *tp = r.r_xbot == r.r_xtop ? nullptr : plowFirstBad(edge->e_pNum, r, bad);
    if (tp == nullptr)
        return plowWidthResult(r, out);
    farSide = facing(tp);
    plowWiden(r, edge, width());

    while (r.r_xbot != r.r_xtop && (tp = plowFirstBad(edge->e_pNum, r, bad)) != nullptr) {
        int side = facing(tp);
        int d = back ? r.r_xtop - side : side - r.r_xbot;
        bool narrower;
        if (BOTTOM(tp) < edge->e_ytop && TOP(tp) > edge->e_ybot) {
            narrower = true;
        } else if (BOTTOM(tp) >= edge->e_ytop) {
            narrower = d >= BOTTOM(tp) - r.r_ybot;
            if (!narrower)
                r.r_ytop = BOTTOM(tp);
        } else {
            narrower = d >= r.r_ytop - TOP(tp);
            if (!narrower)
                r.r_ybot = TOP(tp);
        }
        int height = r.r_ytop - r.r_ybot;
        if (narrower) {
            farSide = side;
            plowRefit(r, edge);
        } else if (height < width()) {
            farSide = back ? r.r_xtop - height : r.r_xbot + height;
        }
    }
    return plowWidthResult(r, out);
}

int plowFindWidth(const PlowEdge *edge, TileTypeBitMask ok, const Rect *bbox, Rect *out)
{
    return plowMeasure(edge, ok, bbox, out, false);
}

int plowFindWidthBack(const PlowEdge *edge, TileTypeBitMask ok, const Rect *bbox, Rect *out)
{
    return plowMeasure(edge, ok, bbox, out, true);
}

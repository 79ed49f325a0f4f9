// plot: Gremlin pictures: filled polygons and outline vectors for paint,
// vectors and positioned texts for labels, outlines with centred names for
// subcells.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "plot/plotInt.h"

#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// One "gremlin" line of the technology file: the types it covers and how they are filled. The
// nodes form a list that PlotGremlin walks once for each plot, searching the layout separately for
// every node, so a type named by several styles is drawn once for each of them.
struct GremlinStyle {
    TileTypeBitMask types;
    int style;                  // stipple number; -1 "X"; -2 "B"
    GremlinStyle *next;
};

static GremlinStyle *plotGremlinStyles = nullptr;

void PlotGremlinTechInit()
{
    for (GremlinStyle *s = plotGremlinStyles; s != nullptr; s = s->next) freeZamix(s);
    plotGremlinStyles = nullptr;
}

// Takes a type list and a fill word. A bad line is reported and dropped, but the answer is still
// TRUE, so the load goes on.
bool PlotGremlinTechLine(const char *, int argc, char *argv[])
{
    if (argc != 2) {
        TechError("\"gremlin\" lines must have exactly 2 arguments.\n");
        return true;
    }
    int style;
    if (!plotStyleFill(argv[1], &style)) {
        TechError("2nd field must be an integer or \"X\" or \"B\".\n");
        return true;
    }
    GremlinStyle *s = (GremlinStyle *) mallocZamix(sizeof(GremlinStyle));
    plotParseStyleTypes(argv[0], &s->types);
    s->style = style;
    // New styles go to the front, so a plot draws them in the reverse of their order in the
    // technology file.
    s->next = plotGremlinStyles;
    plotGremlinStyles = s;
    return true;
}

// ---- one plot ----

static FILE *grFile;
// PlotGremlin sets the area, size and scale before it starts a search; the search callbacks read
// them from here. The area is in root coordinates.
static Rect grArea;
static int grWidth, grHeight;
static float grScale;           // picture units per layout unit
// The style being drawn and its types cut down to the requested layers; both change before each
// paint search.
static GremlinStyle *grCurStyle;
static TileTypeBitMask grCurMask;

// Clips a vector to 0 .. hi along its first coordinate (a), moving ends
// along the line; FALSE when nothing is left.
static bool plotGremlinClip(double &a1, double &b1, double &a2, double &b2, double hi)
{
    // Ordering the ends by a leaves one end to test against each limit. The b values are swapped
    // along with them to keep the same line.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 > hi || a2 < 0) return false;
    // The divisor cannot be zero: a1 is negative here and a2 is not. With hi 20, the line (-10,0)
    // to (30,40) first becomes (0,10) to (30,40), then (0,10) to (20,30).
    if (a1 < 0) {
        b1 += (b2 - b1) * (0 - a1) / (a2 - a1);
        a1 = 0;
    }
    if (a2 > hi) {
        b2 = b1 + (b2 - b1) * (hi - a1) / (a2 - a1);
        a2 = hi;
    }
    return true;
}

// One vector, clipped to the area; the ends in layout units relative to
// the area.
static void plotGremlinVector(double x1, double y1, double x2, double y2, int brush)
{
    // The second call passes y as the clipped coordinate and x as the one that follows. It works
    // on the ends the first call has already moved, so what remains lies inside both ranges.
    if (!plotGremlinClip(x1, y1, x2, y2, grWidth) || !plotGremlinClip(y1, x1, y2, x2, grHeight))
        return;
    fprintf(grFile, "VECTOR\n%.3f %.3f\n%.3f %.3f\n*\n%d 0\n0 \n", x1 * grScale, y1 * grScale,
            x2 * grScale, y2 * grScale, brush);
}

static void plotGremlinLine(Point p, Point q, int brush)
{
    plotGremlinVector(p.p_x - grArea.r_xbot, p.p_y - grArea.r_ybot, q.p_x - grArea.r_xbot,
                      q.p_y - grArea.r_ybot, brush);
}

static void plotGremlinRect(const Rect *r, int brush)
{
    Point ll = r->r_ll, ur = r->r_ur, ul = {r->r_xbot, r->r_ytop}, lr = {r->r_xtop, r->r_ybot};
    plotGremlinLine(ll, ul, brush);
    plotGremlinLine(ul, ur, brush);
    plotGremlinLine(ur, lr, brush);
    plotGremlinLine(lr, ll, brush);
}

static void plotGremlinSegment(const Rect *segment, void *)
{
    plotGremlinLine(segment->r_ll, segment->r_ur, 5);
}

// Draws one tile for the current style. The crossed and plain outlines go around every tile, even
// between neighbours of the same type; stippled paint is outlined only where its neighbour is
// outside grCurMask. Returning 0 lets the search continue.
static int plotGremlinPaint(Tile *tile, TreeContext *cxp)
{
    Rect tr, t;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &t);
    if (grCurStyle->style < 0) {
        plotGremlinRect(&t, 6);
        if (grCurStyle->style == -1) {
            plotGremlinLine(t.r_ll, t.r_ur, 6);
            plotGremlinLine(Point{t.r_xbot, t.r_ytop}, Point{t.r_xtop, t.r_ybot}, 6);
        }
        return 0;
    }
    // The polygon is written directly, without the clipping vectors get, so the rectangle is cut
    // to the area first. The test skips tiles that only touch the area or lie outside it.
    Rect c = t;
    GeoClip(&c, &grArea);
    if (c.r_xbot < c.r_xtop && c.r_ybot < c.r_ytop) {
        double x1 = (c.r_xbot - grArea.r_xbot) * grScale, y1 = (c.r_ybot - grArea.r_ybot) * grScale;
        double x2 = (c.r_xtop - grArea.r_xbot) * grScale, y2 = (c.r_ytop - grArea.r_ybot) * grScale;
        // The first corner is repeated as the fifth point to close the polygon.
        fprintf(grFile, "POLYGON\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n%.3f %.3f\n", x1, y1,
                x2, y1, x2, y2, x1, y2, x1, y1);
        fprintf(grFile, "*\n0 %d\n0 \n", grCurStyle->style);
    }
    plotTileOutline(tile, cxp, &grCurMask, plotGremlinSegment, nullptr);
    return 0;
}

// Indexed by the label position that GeoTransPos returns, so the order must match the GEO_
// position codes.
static const char *const grTextElement[9] = {"CENTCENT", "BOTCENT",  "BOTLEFT",   "CENTLEFT",
                                             "TOPLEFT",  "TOPCENT",  "TOPRIGHT",  "CENTRIGHT",
                                             "BOTRIGHT"};

static void plotGremlinText(const char *element, double x, double y, const char *font,
                            const char *text)
{
    fprintf(grFile, "%s\n%.3f %.3f\n*\n%s%d %s\n", element, x, y, font, (int) strlen(text), text);
}

static int plotGremlinLabel(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    // Gap between a label's rectangle and its text, and half the size of the cross at a point
    // label, in picture units.
    double c = plotRouterWireWidth() * grScale / 8;
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    // The position is turned with the cell, so the text stays on the proper side of the label in a
    // rotated or mirrored use.
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    double s = grScale;
    double x, y;
    switch (pos) {
    case GEO_NORTH:
    case GEO_NORTHEAST:
    case GEO_NORTHWEST: y = (r.r_ytop - grArea.r_ybot) * s + c; break;
    case GEO_SOUTHEAST:
    case GEO_SOUTH:
    case GEO_SOUTHWEST: y = (r.r_ybot - grArea.r_ybot) * s - c; break;
    default: y = (r.r_ytop + r.r_ybot - 2.0 * grArea.r_ybot) * s / 2; break;
    }
    switch (pos) {
    case GEO_NORTHEAST:
    case GEO_EAST:
    case GEO_SOUTHEAST: x = (r.r_xtop - grArea.r_xbot) * s + c; break;
    case GEO_SOUTHWEST:
    case GEO_WEST:
    case GEO_NORTHWEST: x = (r.r_xbot - grArea.r_xbot) * s - c; break;
    default: x = (r.r_xtop + r.r_xbot - 2.0 * grArea.r_xbot) * s / 2; break;
    }
    // The text is left out when its anchor lies more than the gap c outside the picture.
    if (x >= -c && x <= grWidth * s + c && y >= -c && y <= grHeight * s + c)
        plotGremlinText(grTextElement[pos], x, y, "1 1\n", lab->lab_text);
    // A label without extent gets a cross, one that is flat in one direction a single line, and
    // any other its four sides.
    if (r.r_xbot == r.r_xtop && r.r_ybot == r.r_ytop) {
        double px = (r.r_xbot - grArea.r_xbot) * s, py = (r.r_ybot - grArea.r_ybot) * s;
        fprintf(grFile, "VECTOR\n%.3f %.3f\n%.3f %.3f\n*\n6 1\n0 \n", px, py - c, px, py + c);
        fprintf(grFile, "VECTOR\n%.3f %.3f\n%.3f %.3f\n*\n6 1\n0 \n", px - c, py, px + c, py);
    } else if (r.r_xbot == r.r_xtop || r.r_ybot == r.r_ytop) {
        plotGremlinLine(r.r_ll, r.r_ur, 6);
    } else {
        plotGremlinRect(&r, 6);
    }
    return 0;
}

static int plotGremlinCell(HierContext *scx, ClientData)
{
    Rect b;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &b);
    plotGremlinRect(&b, 3);
    if (!PlotShowCellNames) return 0;
    double s = grScale;
    double x = (b.r_xtop + b.r_xbot - 2.0 * grArea.r_xbot) * s / 2;
    bool xIn = x >= 0 && x <= grWidth * s;
    // The cell name sits two thirds of the way up the box and the use id one third: for a box from
    // 0 to 30 above the area's bottom, at 20 and 10 layout units. Each is written only if its own
    // centre is inside the picture.
    double y = (2.0 * b.r_ytop + b.r_ybot - 3.0 * grArea.r_ybot) * s / 3;
    if (xIn && y >= 0 && y <= grHeight * s)
        plotGremlinText("CENTCENT", x, y, "3 2\n", scx->scx_use->cu_def->cd_name);
    y = (b.r_ytop + 2.0 * b.r_ybot - 3.0 * grArea.r_ybot) * s / 3;
    if (xIn && y >= 0 && y <= grHeight * s) {
        char id[101];
        DBPrintUseId(scx, id, 100);
        plotGremlinText("CENTCENT", x, y, "2 2\n", id);
    }
    return 0;
}

void PlotGremlin(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask)
{
    GeoTransRect(&scx->scx_trans, &scx->scx_area, &grArea);
    grWidth = grArea.r_xtop - grArea.r_xbot;
    grHeight = grArea.r_ytop - grArea.r_ybot;
    int biggest = grWidth > grHeight ? grWidth : grHeight;
    // Halved until the longer side fits in 512 picture units. A side of 100 goes from 6400 through
    // 3200, 1600 and 800 to 400, which gives scale 4; a side of 8 keeps 64.
    grScale = 64.0f;
    while (grScale * biggest > 512) grScale /= 2;

    FILE *f = PathOpen(fileName, "w", nullptr, ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Couldn't write Gremlin file \"%s\".\n", fileName);
        return;
    }
    grFile = f;
    fprintf(f, "sungremlinfile\n1 0.00 0.00\n");
    for (GremlinStyle *s = plotGremlinStyles; s != nullptr; s = s->next) {
        grCurStyle = s;
        TTMaskAndMask3(&grCurMask, layers, &s->types);
        DBTreeSrTiles(scx, &grCurMask, xMask, plotGremlinPaint, nullptr);
    }
    if (TTMaskHasType(layers, L_LABEL)) {
        TileTypeBitMask labelMask = *layers;
        // Space is added so that labels attached to no paint are found as well.
        TTMaskSetType(&labelMask, TT_SPACE);
        DBTreeSrLabels(scx, &labelMask, xMask, nullptr, plotGremlinLabel, nullptr);
    }
    if (TTMaskHasType(layers, L_CELL)) DBTreeSrUses(scx, xMask, plotGremlinCell, nullptr);
    fprintf(f, "-1\n");
    plotCloseOutput(f, fileName);
}

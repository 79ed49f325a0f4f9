// plot: Encapsulated PostScript of what lies under the box.  The drawing
// procedures live in the prologue file, copied into every plot; the plot
// itself writes operator calls with integer coordinates in layout units,
// relative to the plotted area, after one scale.  Runs of equal boxes and
// of collinear outline pieces are merged before they are written.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "plot/plotInt.h"

#include "main/main.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Collects the technology's styles, colours and patterns in three lists and writes the plot from
// them. PlotPS measures the area, fits a scale to the page and, when labels are on, fits it again
// with room for their text; only then does it open the file. It searches the layout once for each
// style with plotPSTile, then for subcells, label marks and label texts. The callbacks read file,
// area and scale from statics, which must be set before the search that uses them. Boxes and lines
// wait in psBox and psLine, so these must be flushed before colour or clipping changes.
struct PSStyle {
    TileTypeBitMask types;
    int pattern;                // >= 0 a pattern; -1 "X" (cross); -2 "B" (outline)
    int color;
    PSStyle *next;
};
struct PSPattern {
    int index;
    uint32_t rows[8];
    PSPattern *next;
};
struct PSColor {
    int index;
    uint8_t c, m, y, k;
    PSColor *next;
};

static PSStyle *plotPSStyles = nullptr;
static PSPattern *plotPSPatterns = nullptr;
static PSColor *plotPSColors = nullptr;

// ---- the technology's styles ----

void plotPSTechInit()
{
    for (PSStyle *s = plotPSStyles; s != nullptr; s = s->next) freeZamix(s);
    for (PSPattern *p = plotPSPatterns; p != nullptr; p = p->next) freeZamix(p);
    for (PSColor *c = plotPSColors; c != nullptr; c = c->next) freeZamix(c);
    plotPSStyles = nullptr;
    plotPSPatterns = nullptr;
    plotPSColors = nullptr;
    StrDup(&PlotPSIdFont, "/Helvetica");
    StrDup(&PlotPSNameFont, "/HelveticaBold");
    StrDup(&PlotPSLabelFont, "/Helvetica");
}

// Reads a leading number and ignores what follows it; a word that does not start with one gives 0,
// not an error.
static int plotPSInt(const char *word)
{
    int v = 0;
    sscanf(word, "%d", &v);
    return v;
}

// The number of words decides what the line defines: 3 a style, 5 a colour, 9 a pattern. A line
// that fails a check is reported and dropped, and the result is still true. New entries go to the
// head of their list, so PlotPS draws the styles in reverse: the first one read is painted last,
// over the others.
bool plotPSTechLine(const char *, int argc, char *argv[])
{
    if (argc == 3) {
        if (!StrIsInt(argv[1])) {
            TechError("2nd field must be an integer\n");
            return true;
        }
        int pattern;
        if (!plotStyleFill(argv[2], &pattern)) {
            TechError("3rd field must be an integer or \"X\" or \"B\".\n");
            return true;
        }
        PSStyle *s = (PSStyle *) mallocZamix(sizeof(PSStyle));
        plotParseStyleTypes(argv[0], &s->types);
        s->color = atoi(argv[1]);
        s->pattern = pattern;
        s->next = plotPSStyles;
        plotPSStyles = s;
    } else if (argc == 5) {
        PSColor *c = (PSColor *) mallocZamix(sizeof(PSColor));
        c->index = plotPSInt(argv[0]);
        c->c = (uint8_t) plotPSInt(argv[1]);
        c->m = (uint8_t) plotPSInt(argv[2]);
        c->y = (uint8_t) plotPSInt(argv[3]);
        c->k = (uint8_t) plotPSInt(argv[4]);
        c->next = plotPSColors;
        plotPSColors = c;
    } else if (argc == 9) {
        PSPattern *p = (PSPattern *) mallocZamix(sizeof(PSPattern));
        p->index = plotPSInt(argv[0]);
        for (int i = 0; i < 8; i++) {
            unsigned long row = 0;
            sscanf(argv[i + 1], "%08lx", &row);
            p->rows[i] = (uint32_t) row;
        }
        p->next = plotPSPatterns;
        plotPSPatterns = p;
    } else {
        TechError("\"ps\" lines must have either 9, 5, or 3 arguments.\n");
    }
    return true;
}

// ---- the state of one plot ----

struct plotPSRun {
    int x, y, w, h;             // the pending box; nothing pending: all -2
};
struct plotPSSeg {
    int x1, y1, x2, y2;         // the pending line
};

static FILE *psFile;
static Rect psArea;             // A, root coordinates
static int psWidth, psHeight;   // of A
static float psScale;           // points per layout unit
static int psCrossSize;
static int psLineWidth;         // the l1, l2 or l3 last written
static plotPSRun psBox;
static plotPSSeg psLine;
static PSStyle *psCurStyle;
static TileTypeBitMask psCurMask;
static int psMargin[4];         // extra margins in points: left, bottom, right, top

// The value -2 can be neither written nor merged with. A width of -2 fails the test in
// plotPSFlushBoxes, and plotPSFlushLines drops a line of no length. Clipped boxes have sides of at
// least 1, and a line lying at -2 is rejected before the merge.
static void plotPSReset()
{
    psBox = {-2, -2, -2, -2};
    psLine = {-2, -2, -2, -2};
}

// Writes the width only when it changes, so psLineWidth has to match the last l operator in the
// file. Code that writes one directly must set it too, as PlotPS does after its own l2.
static void plotPSLineWidth(int w)
{
    if (psLineWidth == w) return;
    fprintf(psFile, "l%d\n", w);
    psLineWidth = w;
}

// Leaves psBox as it is: a caller must store a new box or reset afterwards, or the same box would
// be written again.
static void plotPSFlushBoxes()
{
    if (psBox.w > 0)
        fprintf(psFile, "%d %d %d %d fb\n", psBox.x, psBox.y, psBox.x + psBox.w, psBox.y + psBox.h);
}

static void plotPSFlushLines()
{
    const plotPSSeg &l = psLine;
    if (l.y1 == l.y2) {
        if (l.x2 != l.x1) fprintf(psFile, "%d %d %d hl\n", l.x2 - l.x1, l.x1, l.y1);
    } else if (l.x1 == l.x2) {
        fprintf(psFile, "%d %d %d vl\n", l.y2 - l.y1, l.x1, l.y1);
    } else {
        fprintf(psFile, "%d %d %d %d ml\n", l.x1, l.y1, l.x2, l.y2);
    }
}

// The ends are sorted by x to test against the sides, then by y to test against bottom and top.
// Lines wholly beyond one side are dropped; one that sticks out is kept whole and left to the clip
// path. A line that continues the pending one is merged: (5,0)-(5,10) followed by (5,10)-(5,14)
// becomes (5,0)-(5,14).
static void plotPSAddLine(Point p1, Point p2)
{
    int x1 = p1.p_x - psArea.r_xbot, y1 = p1.p_y - psArea.r_ybot;
    int x2 = p2.p_x - psArea.r_xbot, y2 = p2.p_y - psArea.r_ybot;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 > psWidth || x2 < 0) return;
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 > psHeight || y2 < 0) return;
    plotPSSeg &l = psLine;
    // Both ends of the pending line must share this x, or a slanted line that ends here would be
    // bent.
    if (x1 == x2 && l.x1 == x1 && l.x2 == x1) {
        if (y1 == l.y2) {
            l.y2 = y2;
            return;
        }
        if (y2 == l.y1) {
            l.y1 = y1;
            return;
        }
    }
    if (y1 == y2 && l.y1 == y1 && l.y2 == y1) {
        if (x1 == l.x2) {
            l.x2 = x2;
            return;
        }
        if (x2 == l.x1) {
            l.x1 = x1;
            return;
        }
    }
    plotPSFlushLines();
    l = {x1, y1, x2, y2};
}

static void plotPSSegment(const Rect *segment, void *)
{
    plotPSAddLine(segment->r_ll, segment->r_ur);
}

// An outline ('r') or a crossed outline ('x'), written only when its
// lower-left corner lies in the area: the rectangle is not clipped.
static void plotPSRect(const Rect *r, int kind)
{
    if (r->r_xbot < psArea.r_xbot || r->r_xbot > psArea.r_xtop || r->r_ybot < psArea.r_ybot ||
        r->r_ybot > psArea.r_ytop)
        return;
    // kind is a style's pattern or 0: -1 gives mx, the others mr. The last two numbers are a width
    // and a height, whereas fb takes the opposite corner.
    fprintf(psFile, "%d %d %d %d m%c\n", r->r_xbot - psArea.r_xbot, r->r_ybot - psArea.r_ybot,
            r->r_xtop - r->r_xbot, r->r_ytop - r->r_ybot, kind == -1 ? 'x' : 'r');
}

// A style with a pattern below 0 draws the tile's whole edge at once and has no fill. Other styles
// add the clipped tile to the pending box, then have plotTileOutline pass the edges to
// plotPSSegment, which merges them as lines.
static int plotPSTile(Tile *tile, TreeContext *cxp)
{
    Rect tr, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &r);
    if (psCurStyle->pattern < 0) {
        plotPSLineWidth(2);
        plotPSRect(&r, psCurStyle->pattern);
        return 0;
    }
    Rect c = r;
    GeoClip(&c, &psArea);
    if (c.r_xbot < c.r_xtop && c.r_ybot < c.r_ytop) {
        int x = c.r_xbot - psArea.r_xbot, y = c.r_ybot - psArea.r_ybot;
        int w = c.r_xtop - c.r_xbot, h = c.r_ytop - c.r_ybot;
        plotPSRun &b = psBox;
        // Boxes merge when they share a full side: a pending 4 by 10 box at (0,0) and a 4 by 6 box
        // at (0,10) become one of 4 by 16. Only the one pending box is compared.
        if (w == b.w && x == b.x && (y == b.y + b.h || y + h == b.y)) {
            if (y + h == b.y) b.y = y;
            b.h += h;
        } else if (h == b.h && y == b.y && (x == b.x + b.w || x + w == b.x)) {
            if (x + w == b.x) b.x = x;
            b.w += w;
        } else {
            plotPSFlushBoxes();
            b = {x, y, w, h};
        }
    }
    plotPSLineWidth(1);
    plotTileOutline(tile, cxp, &psCurMask, plotPSSegment, nullptr);
    return 0;
}

// ---- labels ----

static const int psAnchor[9] = {5, 1, 0, 4, 12, 13, 15, 7, 3};

// The point a label's text is placed at, relative to the area, and its
// position in the root.
static void plotPSLabelPoint(HierContext *scx, Label *lab, Point *p, int *pos)
{
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    *pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    // The text point sits a cross size away from the label's rectangle, which keeps it off the
    // mark drawn there. On an axis where the position names no side, the middle of the rectangle
    // is used.
    int c = psCrossSize;
    switch (*pos) {
    case GEO_SOUTHEAST:
    case GEO_SOUTH:
    case GEO_SOUTHWEST: p->p_y = r.r_ybot - c; break;
    case GEO_NORTH:
    case GEO_NORTHEAST:
    case GEO_NORTHWEST: p->p_y = r.r_ytop + c; break;
    default: p->p_y = (r.r_ytop + r.r_ybot) / 2; break;
    }
    switch (*pos) {
    case GEO_NORTHEAST:
    case GEO_EAST:
    case GEO_SOUTHEAST: p->p_x = r.r_xtop + c; break;
    case GEO_SOUTHWEST:
    case GEO_WEST:
    case GEO_NORTHWEST: p->p_x = r.r_xbot - c; break;
    default: p->p_x = (r.r_xtop + r.r_xbot) / 2; break;
    }
    p->p_x -= psArea.r_xbot;
    p->p_y -= psArea.r_ybot;
}

static int plotPSLabelBounds(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    Point p;
    int pos;
    plotPSLabelPoint(scx, lab, &p, &pos);
    // Everything in points: how far the point lies beyond each side, then
    // what the text adds on the sides it runs towards.
    double px = p.p_x * (double) psScale, py = p.p_y * (double) psScale;
    double c = psCrossSize * (double) psScale;
    // The text size is estimated, not measured: at label size 12 a line counts as 16 points high
    // and each character as 8 wide, so five characters take 40.
    double h = (int) (1.4 * PlotPSLabelSize);
    double w = (double) strlen(lab->lab_text) * (int) (0.7 * PlotPSLabelSize);
    // Negative while the point is inside, so text that fits within the area costs no margin. A
    // point 10 points from the left edge, with 40 points of text running left and a cross of 1,
    // needs 31.
    double side[4] = {-px, -py, px - psWidth * (double) psScale, py - psHeight * (double) psScale};
    enum { L, B, R, T };
    // With codes 0, 1 and 3 the text lies above the point, with 4, 5 and 7 level with it, with 12,
    // 13 and 15 below. Within each group it runs right, is centred, or runs left.
    switch (psAnchor[pos]) {
    case 0: side[T] += h + c; side[R] += w + c; break;
    case 1: side[T] += h + c; side[R] += w / 2; side[L] += w / 2; break;
    case 3: side[T] += h + c; side[L] += w + c; break;
    case 4: side[T] += h / 2; side[B] += h / 2; side[R] += w + c; break;
    case 5: side[T] += h / 2; side[B] += h / 2; side[R] += w / 2; side[L] += w / 2; break;
    case 7: side[T] += h / 2; side[B] += h / 2; side[L] += w + c; break;
    case 12: side[B] += h + c; side[R] += w + c; break;
    case 13: side[B] += h + c; side[R] += w / 2; side[L] += w / 2; break;
    case 15: side[B] += h + c; side[L] += w + c; break;
    }
    for (int i = 0; i < 4; i++) {
        int m = (int) ceil(side[i]);
        if (m > psMargin[i]) psMargin[i] = m;
    }
    return 0;
}

// Point labels, labels without width or height, and full rectangles each get their own mark. Only
// the second kind goes through the pending line, which is why PlotPS flushes after this search.
static int plotPSLabelMark(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    plotPSLineWidth(2);
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    if (r.r_xbot == r.r_xtop && r.r_ybot == r.r_ytop)
        fprintf(psFile, "%d %d %d pl\n", psCrossSize, r.r_xbot - psArea.r_xbot,
                r.r_ybot - psArea.r_ybot);
    else if (r.r_xbot == r.r_xtop || r.r_ybot == r.r_ytop)
        plotPSAddLine(r.r_ll, r.r_ur);
    else
        plotPSRect(&r, 0);
    return 0;
}

// A PostScript string: backslashes and parentheses quoted.
static void plotPSString(const char *text)
{
    putc('(', psFile);
    for (const char *p = text; *p != 0; p++) {
        if (*p == '\\' || *p == '(' || *p == ')') putc('\\', psFile);
        putc(*p, psFile);
    }
    putc(')', psFile);
}

static int plotPSLabel(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    Point p;
    int pos;
    plotPSLabelPoint(scx, lab, &p, &pos);
    int c = psCrossSize;
    // plotPSLabelPoint moves the point out by c, so a label on the area's edge may lie that far
    // outside and still be written.
    if (p.p_x < -c || p.p_x > psWidth + c || p.p_y < -c || p.p_y > psHeight + c) return 0;
    plotPSString(lab->lab_text);
    fprintf(psFile, " %d %d %d lb\n", psAnchor[pos], p.p_x, p.p_y);
    return 0;
}

// ---- subcells ----

static int plotPSCell(HierContext *scx, ClientData)
{
    Rect b;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &b);
    plotPSLineWidth(3);
    plotPSRect(&b, 0);
    if (!PlotShowCellNames) return 0;
    // Both texts are centred in x, the cell's name two thirds of the way up and the use id one
    // third: a cell from 0 to 30 has them at 20 and 10. The area's corner is subtracted as many
    // times as coordinates are summed. A text whose point lies outside the area is left out.
    int x = (b.r_xtop + b.r_xbot - 2 * psArea.r_xbot) / 2;
    int y = (2 * b.r_ytop + b.r_ybot - 3 * psArea.r_ybot) / 3;
    bool xIn = x >= 0 && x <= psWidth;
    if (xIn && y >= 0 && y <= psHeight) {
        fprintf(psFile, "f2 ");
        plotPSString(scx->scx_use->cu_def->cd_name);
        fprintf(psFile, " 5 %d %d lb\n", x, y);
    }
    y = (b.r_ytop + 2 * b.r_ybot - 3 * psArea.r_ybot) / 3;
    if (xIn && y >= 0 && y <= psHeight) {
        char id[101];
        DBPrintUseId(scx, id, 100);
        fprintf(psFile, "f3 ");
        plotPSString(id);
        fprintf(psFile, " 5 %d %d lb\n", x, y);
    }
    return 0;
}

// ---- the plot ----

static float plotPSFit(int marginX, int marginY)
{
    // The smaller of the two scales is kept so that both sides fit. A page 612 wide with a margin
    // of 72 leaves 468 points, so 936 units get 0.5. Callers must rule out an empty area first, as
    // this divides by both sides.
    float sx = (float) (PlotPSWidth - 2 * PlotPSMargin - marginX) / psWidth;
    float sy = (float) (PlotPSHeight - 2 * PlotPSMargin - marginY) / psHeight;
    return sx < sy ? sx : sy;
}

void PlotPS(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask)
{
    plotPSReset();
    GeoTransRect(&scx->scx_trans, &scx->scx_area, &psArea);
    psWidth = psArea.r_xtop - psArea.r_xbot;
    psHeight = psArea.r_ytop - psArea.r_ybot;
    // A scale divided by an empty side would be infinite.
    if (psWidth <= 0 || psHeight <= 0) {
        TxError("The area to plot is empty.\n");
        return;
    }
    psScale = plotPSFit(0, 0);
    psCrossSize = plotRouterWireWidth() / 8;
    if (psCrossSize == 0) psCrossSize = 1;

    TileTypeBitMask labelMask = *layers;
    TTMaskSetType(&labelMask, TT_SPACE);
    bool labels = TTMaskHasType(layers, L_LABEL), cells = TTMaskHasType(layers, L_CELL);
    for (int &m : psMargin) m = 0;
    if (labels) {
        DBTreeSrLabels(scx, &labelMask, xMask, nullptr, plotPSLabelBounds, nullptr);
        psScale = plotPSFit(psMargin[0] + psMargin[2], psMargin[1] + psMargin[3]);
        // Labels wider than the page would leave the paint a scale of
        // nothing, or less.
        if (psScale <= 0) {
            TxError("The page is too small for the plot and its labels.\n");
            return;
        }
    }
    int xs = (int) (psWidth * psScale + psMargin[0] + psMargin[2]);
    int ys = (int) (psHeight * psScale + psMargin[1] + psMargin[3]);

    FILE *f = PathOpen(fileName, "w", nullptr, ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Couldn't write PS file \"%s\".\n", fileName);
        return;
    }
    psFile = f;
    fprintf(f, "%%!PS-Adobe-3.0 EPSF-3.0\n");
    fprintf(f, "%%%%BoundingBox: %d %d %d %d\n", PlotPSMargin, PlotPSMargin, PlotPSMargin + xs,
            PlotPSMargin + ys);
    fprintf(f, "%%%%DocumentNeededResources: font %s", PlotPSIdFont);
    if (!Match(PlotPSNameFont, PlotPSIdFont)) fprintf(f, " font %s", PlotPSNameFont);
    if (!Match(PlotPSLabelFont, PlotPSIdFont) && !Match(PlotPSLabelFont, PlotPSNameFont))
        fprintf(f, " font %s", PlotPSLabelFont);
    fprintf(f, "\n%%%%EndComments\n");

    FILE *prolog = PathOpen("zamixps", "r", ".pro", ".", MainSystemPath, nullptr);
    if (prolog == nullptr) {
        // An undefined name makes a PostScript interpreter stop with an error that shows it, so a
        // plot without its procedures announces the cause.
        fprintf(f, "\npostscript_prolog_is_missing\n\n");
    } else {
        char line[512];
        while (fgets(line, sizeof line, prolog) != nullptr) fputs(line, f);
        fclose(prolog);
    }

    // The sizes are in points but the fonts are used after the scale below, so they are divided by
    // it: size 12 at a scale of 0.5 is written as 24.000.
    fprintf(f, "/f1 { %.3f %s sf } def\n", PlotPSLabelSize / psScale, PlotPSLabelFont);
    fprintf(f, "/f2 { %.3f %s sf } def\n", PlotPSNameSize / psScale, PlotPSNameFont);
    fprintf(f, "/f3 { %.3f %s sf } def\n", PlotPSIdSize / psScale, PlotPSIdFont);
    for (PSColor *c = plotPSColors; c != nullptr; c = c->next)
        fprintf(f, "/col%d {%.3f %.3f %.3f %.3f sc} bind def\n", c->index, c->c / 255.0,
                c->m / 255.0, c->y / 255.0, (double) c->k);
    for (PSPattern *p = plotPSPatterns; p != nullptr; p = p->next) {
        fprintf(f, "{<");
        for (uint32_t row : p->rows) fprintf(f, "%08x%08x", row, row);
        fprintf(f, ">} %d dp\n", p->index);
    }
    fprintf(f, "%%%%EndResource\n%%%%EndProlog\n\n");
    fprintf(f, "%%%%Page: 1 1\n");
    fprintf(f, "/pgsave save def bop\n");
    fprintf(f, "%% 0 0 offsets\n");
    // Moves the origin to the area's lower-left corner, inside the page margin and the room kept
    // for labels at the left and bottom.
    fprintf(f, "%d %d translate\n", PlotPSMargin + psMargin[0], PlotPSMargin + psMargin[1]);
    fprintf(f, "%.3f %.3f scale\nminit\n", psScale, psScale);
    // This clip cuts off what plotPSRect and plotPSAddLine let stick out of the area. gsave takes
    // no operands, so the four numbers reach rectclip.
    fprintf(f, "0 0 %d %d gsave rectclip\n", psWidth, psHeight);
    fprintf(f, "l2\nsp\n\n");
    psLineWidth = 2;

    for (PSStyle *s = plotPSStyles; s != nullptr && !SigInterruptPending; s = s->next) {
        fprintf(f, "col%d\n", s->color);
        if (s->pattern >= 0) fprintf(f, "%d sl\n", s->pattern);
        psCurStyle = s;
        TTMaskAndMask3(&psCurMask, layers, &s->types);
        DBTreeSrTiles(scx, &psCurMask, xMask, plotPSTile, nullptr);
        // What is still pending belongs to this style's colour and has to be out before the next
        // col line. The reset then keeps the next style from merging with it.
        plotPSFlushBoxes();
        plotPSFlushLines();
        plotPSReset();
    }
    if (cells) {
        DBTreeSrUses(scx, xMask, plotPSCell, nullptr);
        plotPSFlushBoxes();
        plotPSFlushLines();
    }
    if (labels) {
        DBTreeSrLabels(scx, &labelMask, xMask, nullptr, plotPSLabelMark, nullptr);
        plotPSFlushBoxes();
        plotPSFlushLines();
        plotPSReset();
        // Ends the clipping, so that label texts can run on into the margins kept for them. The
        // marks had to be flushed before this to stay within the area.
        fprintf(f, "grestore\n");
        fprintf(f, "f1 0 setgray\n");
        DBTreeSrLabels(scx, &labelMask, xMask, nullptr, plotPSLabel, nullptr);
    } else {
        fprintf(f, "grestore\n");
    }
    fprintf(f, "pgsave restore showpage\n\n");
    fprintf(f, "%%%%Trailer\nZAMIXsave restore\n%%%%EOF\n");
    plotCloseOutput(f, fileName);
}

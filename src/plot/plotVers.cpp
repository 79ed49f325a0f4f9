// plot: Versatec raster plots.  The area is rasterised one horizontal
// swath at a time, from the top down: paint as stipple fills with
// outlines, labels as marks and raster-font text, subcells as outlines
// with their names.  The swaths go to a temporary file (for a colour plot
// a control block and four passes: black, cyan, magenta, yellow), which
// the spool command then prints.

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "plot/plotInt.h"

#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Turns an area of a cell into a file of raster swaths and passes that file to a print spooler.
// Technology lines build two linked lists of these styles, one monochrome and one for colour, each
// style pairing tile types with a way to draw them. PlotVersatec fixes the mapping in plotMap,
// then for each swath moves plotMap.swathY, searches the cell tree and lets callbacks draw through
// a plotPen into one reused raster. The callbacks read the current style, fonts and mapping from
// file-wide variables, so plotRasterSetup, plotLoadRasterFonts and plotSwathStart must have run
// before a search.
struct VersatecStyle {
    TileTypeBitMask types;
    // Each word holds a 16-dot row twice, already passed through plotSwapStipple; the rows are
    // zero for the "X" and "B" kinds.
    uint32_t stipple[16];
    int kind;                   // 0 stipple, 1 "X" outline and cross, 2 "B" outline
    VersatecStyle *next;
    int color;                  // 0 black, 1 cyan, 2 magenta, 3 yellow
};
#define VERS_STIPPLE 0
#define VERS_CROSS 1
#define VERS_BORDER 2

static VersatecStyle *plotVersStyles = nullptr;
static VersatecStyle *plotColorVersStyles = nullptr;

// ---- the technology's styles ----

// The spool command of a fresh technology: our own spooler of the CAD
// tree, which writes each plot it is given to a file.
static void plotDefaultSpoolCommand()
{
    char expanded[1024];
    const char *src = "~cad/bin/zamixspool";
    char *dst = expanded;
    std::string program = "zamixspool";
    // If the path cannot be expanded, the bare program name stays and the shell has to find it.
    if (PathExpand(&src, &dst, sizeof expanded) >= 0) program = expanded;
    // The program's name goes into a template run by the shell: quoted,
    // and any '%' doubled.
    std::string quoted;
    // plotSpoolCommand later turns "%%" back into '%', so a path such as /a%s/x is stored as
    // /a%%s/x and its "%s" is not mistaken for the printer's place.
    for (char c : program) {
        if (c == '%') quoted += '%';
        quoted += c;
    }
    // The order of the two "%s" matters: plotSpoolCommand puts the printer in the first and the
    // file in the second.
    std::string command = plotShellWord(quoted) + " -P%s -r -JZamix %s";
    StrDup(&PlotVersCommand, command.c_str());
}

// Resets the string parameters only, so numeric ones such as the swath height keep their values
// when a technology is read again. Both init functions call it; the second call just sets the same
// strings once more.
static void plotVersDefaults()
{
    StrDup(&PlotVersPrinter, "versatec");
    plotDefaultSpoolCommand();
    StrDup(&PlotTempDirectory, "/var/tmp");
    StrDup(&PlotVersIdFont, "vfont.I.12");
    StrDup(&PlotVersNameFont, "vfont.B.12");
    StrDup(&PlotVersLabelFont, "vfont.R.8");
}

static void plotVersFreeStyles(VersatecStyle **list)
{
    for (VersatecStyle *s = *list; s != nullptr; s = s->next) freeZamix(s);
    *list = nullptr;
}

void plotVersTechInit()
{
    plotVersFreeStyles(&plotVersStyles);
    plotVersDefaults();
}

void plotColorVersTechInit()
{
    plotVersFreeStyles(&plotColorVersStyles);
    plotVersDefaults();
}

// Reads a style whose stipple rows (if any) start at words[first].
static void plotVersStyleLine(VersatecStyle **list, int argc, char *argv[], int first, int color,
                              bool colorLine)
{
    VersatecStyle s;
    s.color = color;
    if (argc == 2) {
        if (strcmp(argv[1], "X") == 0)
            s.kind = VERS_CROSS;
        else if (strcmp(argv[1], "B") == 0)
            s.kind = VERS_BORDER;
        else {
            TechError("Second field must be \"X\" or \"B\"\n");
            return;
        }
        // These kinds never use the stipple, but the whole struct is copied into the list, so the
        // rows get a defined value.
        for (uint32_t &row : s.stipple) row = 0;
    } else if (argc == first + 16) {
        s.kind = VERS_STIPPLE;
        for (int i = 0; i < 16; i++) {
            // Starting from 0 means a field that is not a hex number gives an empty row instead of
            // a leftover value.
            unsigned int v = 0;
            sscanf(argv[first + i], "%x", &v);
            // Keeps 16 bits and repeats them, so the pattern has a period of 16 dots across a
            // 32-bit word: 8421 becomes 0x84218421 before the swap.
            v &= 0xffff;
            s.stipple[i] = plotSwapStipple((v << 16) | v);
        }
    } else {
        TechError(colorLine ? "\"colorversatec\" lines must have either 2 or 18 fields.\n"
                            : "\"versatec\" lines must have either 2 or 17 fields.\n");
        return;
    }
    DBParseTypeList(argv[0], &s.types);
    VersatecStyle *n = (VersatecStyle *) mallocZamix(sizeof(VersatecStyle));
    *n = s;
    // New styles go on the front, so the list runs in the reverse order of the technology's lines.
    // The link is set after the struct copy, which would otherwise overwrite it.
    n->next = *list;
    *list = n;
}

bool plotVersTechLine(const char *, int argc, char *argv[])
{
    plotVersStyleLine(&plotVersStyles, argc, argv, 1, 0, false);
    return true;
}

bool plotColorVersTechLine(const char *, int argc, char *argv[])
{
    // A two-field "X" or "B" line names no colour and so stays in the black pass. Lines with any
    // other wrong field count also pass through here and are refused by plotVersStyleLine.
    int color = 0;
    if (argc == 18) {
        // The position of a name is the number of the pass that prints it, so this order must
        // match passNames in PlotVersatec.
        static const char *const colors[] = {"black", "cyan", "magenta", "yellow", nullptr};
        color = Lookup(argv[1], colors);
        if (color < 0) {
            TechError("First field must be BLACK, CYAN, MAGENTA or YELLOW.\n");
            return true;
        }
    }
    plotVersStyleLine(&plotColorVersStyles, argc, argv, 2, color, true);
    return true;
}

// ---- the mapping to raster dots ----

plotRasterMap plotMap;

// Finds a fixed-point factor scale / 2^shift, in dots per root unit, that fits the area's width
// into the given dots. It takes the smallest shift from 4 up whose scale is at least 4, so that
// truncating the scale loses less than a fifth of the width. For 1000 dots over 10000 units the
// scale is 1, then 3, then 6 at shift 6, which gives 10000 * 6 / 64 = 937 dots. The area must have
// a width above zero; plotRasterSetup sees to that by growing it.
bool plotRasterScale(int dots)
{
    long long wide = plotMap.area.r_xtop - plotMap.area.r_xbot;
    for (int shift = 4;; shift++) {
        if (shift > 31) {
            TxError("The area selected is too many lambda wide to plot.\n");
            TxError("(There are numerical problems with rasterizing it).\n");
            TxError("Try selecting a smaller area, or else asking for ");
            TxError("a wider plot.\n");
            return false;
        }
        // Done in 64 bits, since 2^31 times the dots would overflow an int.
        long long scale = ((1LL << shift) * dots) / wide;
        if (scale > 3) {
            plotMap.scale = (int) scale;
            plotMap.shift = shift;
            return true;
        }
    }
}

// Uses the factor found by plotRasterScale. With origin -1, scale 33 and shift 4, x = 40 gives 41
// * 33 / 16, rounded down to dot 84.
static int plotRasterX(int x)
{
    return (int) (((long long) (x - (long long) plotMap.xOrigin) * plotMap.scale) >> plotMap.shift);
}

// Counts from the bottom line of the current swath, so a point below the swath comes out negative
// and the result is valid only until swathY changes.
static int plotRasterY(int y)
{
    return (int) ((((long long) (y - (long long) plotMap.yOrigin) * plotMap.scale) >> plotMap.shift) -
                  plotMap.swathY);
}

void plotVersTransRect(const Rect *root, Rect *raster)
{
    raster->r_xbot = plotRasterX(root->r_xbot);
    raster->r_xtop = plotRasterX(root->r_xtop);
    raster->r_ybot = plotRasterY(root->r_ybot);
    raster->r_ytop = plotRasterY(root->r_ytop);
}

// A raster coordinate back in root units (truncating as the search areas
// are defined).
static int plotRootX(long long dots)
{
    // The division drops fractions, which is why plotSwathAreas widens its results by a unit.
    return (int) (((1LL << plotMap.shift) * dots) / plotMap.scale + plotMap.xOrigin);
}

static int plotRootY(long long dots)
{
    return (int) (((1LL << plotMap.shift) * dots) / plotMap.scale + plotMap.yOrigin);
}

// Computes the areas to search for one swath, in the coordinates of the plotted cell. Both are
// larger than the swath, because things lying outside it can still put dots into it; the drawing
// code clips what is too much.
void plotSwathAreas(const Rect *font, Rect *paintArea, Rect *labelArea)
{
    const Rect &c = plotMap.swathClip;
    int sy = plotMap.swathY, cross = plotMap.crossSize;
    Rect root;
    root.r_xbot = plotRootX(c.r_xbot) - 1;
    root.r_xtop = plotRootX(c.r_xtop) + 1;
    // Four dots of margin take in outlines whose thickness reaches over the swath's edge.
    root.r_ybot = plotRootY(sy - 4) - 1;
    root.r_ytop = plotRootY((long long) sy + c.r_ytop + 4) + 1;
    GeoTransRect(&plotMap.inverse, &root, paintArea);
    root.r_xbot -= 1;
    root.r_xtop += 1;
    // Label text may stand a whole text height, the cross and a gap of 2 dots away from its label,
    // so the label search reaches that much further down and, below, up. With a font box from -3
    // to 10 and a cross of 2, the margin is 13 + 2 + 2 = 17 dots.
    root.r_ybot = plotRootY((long long) sy + font->r_ybot - cross - font->r_ytop - 2) - 1;
    root.r_ytop = plotRootY((long long) sy + c.r_ytop + cross + font->r_ytop - font->r_ybot + 2) + 1;
    GeoTransRect(&plotMap.inverse, &root, labelArea);
}

// Places the text's origin so that its box e, given relative to the origin, clears the label's
// rectangle by the cross size and 2 dots on the side named by pos. Going north with r_ytop 20,
// cross 2 and e from -3, the origin is 20 + 2 + 3 + 2 = 27 and the lowest text dot is at 24. An
// axis that pos does not mention is centred.
void plotRasterLabelOrigin(const Rect *r, int pos, const Rect *e, Point *origin)
{
    int cross = plotMap.crossSize;
    switch (pos) {
    case GEO_SOUTHEAST:
    case GEO_SOUTH:
    case GEO_SOUTHWEST: origin->p_y = r->r_ybot - cross - e->r_ytop - 2; break;
    case GEO_NORTH:
    case GEO_NORTHEAST:
    case GEO_NORTHWEST: origin->p_y = r->r_ytop + cross - e->r_ybot + 2; break;
    default: origin->p_y = (r->r_ybot + r->r_ytop) / 2 - (e->r_ybot + e->r_ytop) / 2; break;
    }
    switch (pos) {
    case GEO_NORTHEAST:
    case GEO_EAST:
    case GEO_SOUTHEAST: origin->p_x = r->r_xtop + cross - e->r_xbot + 2; break;
    case GEO_SOUTHWEST:
    case GEO_WEST:
    case GEO_NORTHWEST: origin->p_x = r->r_xbot - cross - e->r_xtop - 2; break;
    default: origin->p_x = (r->r_xbot + r->r_xtop) / 2 - (e->r_xbot + e->r_xtop) / 2; break;
    }
}

// ---- drawing one swath ----

static Raster *plotVersRaster = nullptr;
// Set by plotLoadRasterFonts; plotSwathStart and the label and cell drawing use them without a
// null check.
static RasterFont *plotLabelFont, *plotNameFont, *plotIdFont;
// Set before each tile search and read by plotVersTile, since the search is given no client data.
static VersatecStyle *plotCurStyle;
static TileTypeBitMask plotCurMask;
// All ones, so neither byte order nor position matters and no swap is needed.
static const uint32_t plotSolid[16] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                       ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};

// The dots of a raster area, clipped to the swath; FALSE when none are left.
bool plotClipToSwath(Rect *r)
{
    GeoClip(r, &plotMap.swathClip);
    // Both edges belong to the rectangle, so equal bounds still mean one dot.
    return r->r_xbot <= r->r_xtop && r->r_ybot <= r->r_ytop;
}

// Draws a segment given in root units, running from r_ll to r_ur in either direction. One that is
// level or upright after mapping to dots becomes a filled bar 2h + 1 dots thick, also h dots
// longer at both ends; other segments go to the pen's thickLine without being clipped here.
void plotPenLine(const plotPen *pen, const Rect *root, int h)
{
    Rect r;
    plotVersTransRect(root, &r);
    if (r.r_xbot != r.r_xtop && r.r_ybot != r.r_ytop) {
        (*pen->thickLine)(r.r_ll, r.r_ur, h, pen->cd);
        return;
    }
    Rect g;
    // Segments may run right to left or downwards, so the corners are put in order before the bar
    // is widened by h.
    GeoCanonicalRect(&r, &g);
    g.r_xbot -= h;
    g.r_ybot -= h;
    g.r_xtop += h;
    g.r_ytop += h;
    if (plotClipToSwath(&g)) (*pen->fill)(&g, pen->cd);
}

// A rectangle with neither width nor height draws nothing, so plotPenLabel marks point labels with
// a cross instead.
void plotPenOutline(const plotPen *pen, const Rect *r, int h)
{
    // The bottom and top sides when it has width (the top only when it has
    // height too), then the left and right ones likewise.
    Rect side;
    if (r->r_xtop > r->r_xbot) {
        side = {{r->r_xbot, r->r_ybot}, {r->r_xtop, r->r_ybot}};
        plotPenLine(pen, &side, h);
        if (r->r_ytop > r->r_ybot) {
            side = {{r->r_xbot, r->r_ytop}, {r->r_xtop, r->r_ytop}};
            plotPenLine(pen, &side, h);
        }
    }
    if (r->r_ytop > r->r_ybot) {
        side = {{r->r_xbot, r->r_ybot}, {r->r_xbot, r->r_ytop}};
        plotPenLine(pen, &side, h);
        if (r->r_xtop > r->r_xbot) {
            side = {{r->r_xtop, r->r_ybot}, {r->r_xtop, r->r_ytop}};
            plotPenLine(pen, &side, h);
        }
    }
}

// Draws the mark first, then clears a box for the text, then writes the text; clearing later would
// wipe out the letters.
void plotPenLabel(const plotPen *pen, HierContext *scx, Label *lab)
{
    Rect t, r, e;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &t);
    plotVersTransRect(&t, &r);
    // The position is turned along with the cell, so a label north of its point in a cell rotated
    // by a quarter turn is placed to the side.
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    PlotTextSize(plotLabelFont, lab->lab_text, &e);
    Point origin;
    plotRasterLabelOrigin(&r, pos, &e, &origin);
    int c = plotMap.crossSize;
    // Tested in root units, not dots: a small rectangle that shrinks to one dot still gets an
    // outline and not a cross.
    if (t.r_xbot == t.r_xtop && t.r_ybot == t.r_ytop) {
        Rect bar = {{r.r_xbot, r.r_ybot - c}, {r.r_xtop, r.r_ytop + c}};
        if (plotClipToSwath(&bar)) (*pen->fill)(&bar, pen->cd);
        bar = {{r.r_xbot - c, r.r_ybot}, {r.r_xtop + c, r.r_ytop}};
        if (plotClipToSwath(&bar)) (*pen->fill)(&bar, pen->cd);
    } else {
        plotPenOutline(pen, &t, 1);
    }
    if (pen->clear != nullptr) {
        // The box is 1 dot larger than the text, while the text stands 2 dots beyond the cross, so
        // a label placed to one side leaves its cross intact.
        Rect clear = {{origin.p_x + e.r_xbot - 1, origin.p_y + e.r_ybot - 1},
                      {origin.p_x + e.r_xtop + 1, origin.p_y + e.r_ytop + 1}};
        if (plotClipToSwath(&clear)) (*pen->clear)(&clear, pen->cd);
    }
    (*pen->text)(plotLabelFont, lab->lab_text, &origin, pen->cd);
}

// A text centred on a point.
static void plotPenCentredText(const plotPen *pen, RasterFont *font, const char *text, int x, int y)
{
    // The box is relative to the text's origin and may start below or left of it, so its middle is
    // subtracted, not half its size.
    Rect e;
    PlotTextSize(font, text, &e);
    Point origin = {x - (e.r_xbot + e.r_xtop) / 2, y - (e.r_ybot + e.r_ytop) / 2};
    (*pen->text)(font, text, &origin, pen->cd);
}

// Outlines a subcell with one pen and writes its names with another; the caller may pass the same
// pen for both. The definition's name goes two thirds of the way up and the use's id one third: 60
// and 30 in a box from 0 to 90.
void plotPenCell(const plotPen *pen, const plotPen *names, HierContext *scx, int h)
{
    Rect b, r;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &b);
    plotPenOutline(pen, &b, h);
    pen = names;
    if (!PlotShowCellNames) return;
    plotVersTransRect(&b, &r);
    int x = (r.r_xtop + r.r_xbot) / 2;
    plotPenCentredText(pen, plotNameFont, scx->scx_use->cu_def->cd_name, x,
                       (2 * r.r_ytop + r.r_ybot) / 3);
    char id[101];
    DBPrintUseId(scx, id, 100);
    plotPenCentredText(pen, plotIdFont, id, x, (r.r_ytop + 2 * r.r_ybot) / 3);
}

// The Versatec plot's pen: black dots in the one-bit raster.
static void plotVersFill(const Rect *dots, void *)
{
    // Does no clipping of its own here: plotPenLine, plotPenLabel and plotVersTile pass the
    // rectangle through plotClipToSwath first.
    PlotFillRaster(plotVersRaster, dots, plotSolid);
}
static void plotVersClear(const Rect *dots, void *)
{
    PlotClearRaster(plotVersRaster, dots);
}
static void plotVersThickLine(Point a, Point b, int h, void *)
{
    PlotRasterThickLine(plotVersRaster, a, b, h);
}
static void plotVersText(RasterFont *font, const char *text, const Point *origin, void *)
{
    // Unlike fills, text arrives unclipped, so the swath's clip is passed along and a line of text
    // crossing two swaths is drawn partly in each.
    PlotRasterText(plotVersRaster, &plotMap.swathClip, font, text, origin);
}
static const plotPen plotVersPen = {plotVersFill, plotVersClear, plotVersThickLine, plotVersText,
                                    nullptr};

static void plotVersLine(const Rect *root, int h)
{
    plotPenLine(&plotVersPen, root, h);
}

static void plotVersSegment(const Rect *segment, void *)
{
    plotVersLine(segment, 0);
}

// Draws one tile in plotCurStyle. Stippled tiles are clipped, filled and then outlined through
// plotTileOutline; the other kinds outline the whole tile and may add a cross.
static int plotVersTile(Tile *tile, TreeContext *cxp)
{
    Rect tr, t, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &t);
    plotVersTransRect(&t, &r);
    if (plotCurStyle->kind != VERS_STIPPLE) {
        plotPenOutline(&plotVersPen, &t, 0);
        // The size is taken before any clipping, so the choice is the same in each swath the tile
        // touches. A 20-dot tile that shows only 4 dots in one swath still gets its part of the
        // cross there.
        if (plotCurStyle->kind == VERS_CROSS && r.r_xtop - r.r_xbot > 6 && r.r_ytop - r.r_ybot > 6) {
            plotVersLine(&t, 0);
            // Swapped x bounds make this a segment from the lower right to the upper left corner,
            // not a real rectangle.
            Rect other = {{t.r_xtop, t.r_ybot}, {t.r_xbot, t.r_ytop}};
            plotVersLine(&other, 0);
        }
        return 0;
    }
    // The search area is larger than the swath, so a tile with no dots in it can turn up here.
    if (!plotClipToSwath(&r)) return 0;
    PlotFillRaster(plotVersRaster, &r, plotCurStyle->stipple);
    plotTileOutline(tile, cxp, &plotCurMask, plotVersSegment, nullptr);
    return 0;
}

static int plotVersLabel(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    plotPenLabel(&plotVersPen, scx, lab);
    return 0;
}

static int plotVersCell(HierContext *scx, ClientData)
{
    plotPenCell(&plotVersPen, &plotVersPen, scx, 2);
    return 0;
}

// ---- the plot ----

std::string plotShellWord(const std::string &word)
{
    // An empty word counts as not plain and becomes '', so it stays an argument of its own instead
    // of vanishing from the command.
    bool plain = !word.empty();
    for (char c : word)
        if (!isalnum((unsigned char) c) && strchr("_@%+=:,./-", c) == nullptr) plain = false;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) {
        // A quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
        // quote added and the quoting opened again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string plotSpoolCommand(const char *pattern, const char *printer, const char *file)
{
    // Only the first two "%s" are filled in (printer, then file) and "%%"
    // is one '%'; the words substituted are quoted for the shell, so that
    // neither can add a command of its own.
    std::string out;
    // Once two are filled, a further "%s" is copied as it stands. For example "lpr -P%s %s" with
    // big and /tmp/x gives "lpr -Pbig /tmp/x".
    int filled = 0;
    for (const char *p = pattern; *p != 0; p++) {
        if (p[0] == '%' && p[1] == 's' && filled < 2) {
            out += plotShellWord(filled == 0 ? printer : file);
            filled++;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

// Loads the three fonts of the raster plots; FALSE when one is missing.
bool plotLoadRasterFonts()
{
    plotLabelFont = PlotLoadFont(PlotVersLabelFont);
    if (plotLabelFont == nullptr) return false;
    plotNameFont = PlotLoadFont(PlotVersNameFont);
    if (plotNameFont == nullptr) return false;
    plotIdFont = PlotLoadFont(PlotVersIdFont);
    return plotIdFont != nullptr;
}

// Moves the mapping to swath s, counted from the bottom of the plot, and fills in two search
// contexts that differ from scx only in their areas. FALSE means that no dot of the plotted area
// falls in this swath.
bool plotSwathStart(int s, int height, int width, HierContext *scx, HierContext *paint,
                    HierContext *labels)
{
    // Must come before plotVersTransRect, which subtracts swathY from each y.
    plotMap.swathY = s * height;
    Rect all = plotMap.area;
    plotVersTransRect(&all, &plotMap.swathClip);
    Rect raster = {{0, 0}, {width - 1, height - 1}};
    GeoClip(&plotMap.swathClip, &raster);
    *paint = *labels = *scx;
    plotSwathAreas(&plotLabelFont->fo_bbox, &paint->scx_area, &labels->scx_area);
    return plotMap.swathClip.r_xbot <= plotMap.swathClip.r_xtop &&
           plotMap.swathClip.r_ybot <= plotMap.swathClip.r_ytop;
}

// Sets up the mapping for a plot of the context's area at dots across:
// origins, cross size and the way back into the cell.  FALSE after a
// message when the area cannot be rasterised.
bool plotRasterSetup(HierContext *scx, int dots, int width)
{
    GeoTransRect(&scx->scx_trans, &scx->scx_area, &plotMap.area);
    // Growing by a unit each way keeps outlines on the border inside the plot and gives even an
    // area of no width a width of 2, so plotRasterScale does not divide by zero.
    plotMap.area.r_xbot -= 1;
    plotMap.area.r_ybot -= 1;
    plotMap.area.r_xtop += 1;
    plotMap.area.r_ytop += 1;
    if (!plotRasterScale(dots)) return false;
    const Rect &a = plotMap.area;
    plotMap.yOrigin = a.r_ybot;
    long long x = ((long long) a.r_xtop + a.r_xbot) / 2 - (long long) width * 8 / plotMap.scale;
    // The origin never lies right of the area's left edge, so no part of the area maps to a
    // negative dot.
    plotMap.xOrigin = x > a.r_xbot ? a.r_xbot : (int) x;
    // An eighth of the router's wire width in dots, but at least 2: a width of 16 at scale 33 and
    // shift 4 gives 528 / 128 = 4.
    long long cross = (long long) plotRouterWireWidth() * plotMap.scale / ((1LL << plotMap.shift) * 8);
    plotMap.crossSize = cross <= 1 ? 2 : (int) cross;
    plotMap.swathY = 0;
    GeoInvertTrans(&scx->scx_trans, &plotMap.inverse);
    return true;
}

// The raster lines of the plot, in whole swaths; -1 after a message when
// they are too many for one file.
long long plotRasterLines(int swathHeight)
{
    // For example 52 units at scale 33 and shift 4 make 107 lines, which swaths of 64 lines round
    // up to 2 swaths, or 128 lines.
    long long lines = ((long long) (plotMap.area.r_ytop - plotMap.area.r_ybot) * plotMap.scale) >>
                      plotMap.shift;
    long long swaths = (lines + swathHeight - 1) / swathHeight;
    if (swaths < 1) swaths = 1;
    lines = swaths * swathHeight;
    if (lines > 0x7fffffffLL) {
        TxError("The area selected is too tall to plot at this width.\n");
        return -1;
    }
    return lines;
}

// Closes and removes the unfinished file, so the caller must return without using f again.
static bool plotVersAbort(FILE *f, const char *name)
{
    TxError("\nVersatec plot aborted.\n");
    fclose(f);
    unlink(name);
    return false;
}

void PlotVersatec(HierContext *scx, TileTypeBitMask *layers, int xMask, double inches)
{
    int dots = (int) (PlotVersDotsPerInch * inches);
    // A width of zero, a negative one or one beyond the plotter's means the full width.
    if (dots <= 0 || dots > PlotVersWidth) dots = PlotVersWidth;
    if (!plotRasterSetup(scx, dots, PlotVersWidth)) return;
    long long lines = plotRasterLines(PlotVersSwathHeight);
    if (lines < 0) return;
    // Exact, since plotRasterLines returns whole swaths.
    int swaths = (int) (lines / PlotVersSwathHeight);

    TxPrintf("Plot will be %.1f inches long, and will take", (double) lines / PlotVersDotsPerInch);
    TxPrintf(" %.2f Megabytes in \"%s\".\n",
             (PlotVersWidth / 8) * (double) lines / 1000000 * (PlotVersColor ? 4 : 1),
             PlotTempDirectory);
    // Asked before the raster or the file exists, so a refusal leaves nothing to undo.
    if (!plotConfirm()) return;

    // Rows are padded to whole 32-bit words: 6848 dots take 214 words, or 856 bytes.
    long long swathBytes =
        (long long) PlotVersSwathHeight * (((long long) PlotVersWidth + 31) / 32) * 4;
    if (!plotBufferFits(swathBytes, "raster swath")) return;
    // The raster is kept from one plot to the next and replaced only when its size changes.
    if (plotVersRaster == nullptr || plotVersRaster->ras_width != PlotVersWidth ||
        plotVersRaster->ras_height != PlotVersSwathHeight) {
        PlotFreeRaster(plotVersRaster);
        plotVersRaster = PlotNewRaster(PlotVersSwathHeight, PlotVersWidth);
    }
    // Loaded before the temporary file is created, so a missing font leaves no file behind.
    if (!plotLoadRasterFonts()) return;

    std::string templ = std::string(PlotTempDirectory) + "/zamixPlotXXXXXX";
    // The template needs a writable buffer, because the name is filled in there; templ keeps the
    // pattern for the error message.
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    FILE *f = plotCreateTemp(name.data());
    if (f == nullptr) {
        TxError("Couldn't open file \"%s\" to write plot.\n", templ.c_str());
        return;
    }
    const char *fileName = name.data();

    VersatecStyle *styles = plotVersStyles;
    if (PlotVersColor) {
        styles = plotColorVersStyles;
        if (styles == nullptr) {
            TxError("\nWarning:  No color versatec styles are defined in the technology file!\n"
                    "Plot will be monochrome.\n");
            // Monochrome styles carry colour 0, so they print in the black pass and the other
            // three passes come out blank.
            styles = plotVersStyles;
        }
    }
    if (styles == nullptr) {
        TxError("Warning:  No monochrome versatec styles are defined in the technology file!\n"
                "Plotting aborted.\n");
        fclose(f);
        unlink(fileName);
        return;
    }

    static const char *const passNames[] = {"Black", "Cyan", "Magenta", "Yellow"};
    int passes = PlotVersColor ? 4 : 1;
    TileTypeBitMask labelMask = *layers;
    // Adds space to the types searched, so that labels attached to empty space are drawn too.
    TTMaskSetType(&labelMask, TT_SPACE);
    for (int pass = 0; pass < passes; pass++) {
        plotRasterBytes = 0;
        if (PlotVersColor) {
            if (PlotColorVersHeader(pass, f, (int) lines, PlotVersWidth) != 0 || SigInterruptPending) {
                plotVersAbort(f, fileName);
                return;
            }
        }
        TxPrintf("\nDumping %s Raster:", passNames[pass]);
        // The top swath has the highest number and goes out first, as the file runs from the top
        // of the plot down.
        for (int s = swaths - 1; s >= 0; s--) {
            // The raster still holds the previous swath, and fills only add dots.
            PlotClearRaster(plotVersRaster, nullptr);
            HierContext swath, labelSwath;
            if (plotSwathStart(s, PlotVersSwathHeight, PlotVersWidth, scx, &swath, &labelSwath)) {
                for (VersatecStyle *st = styles; st != nullptr; st = st->next) {
                    if (PlotVersColor && st->color != pass) continue;
                    plotCurStyle = st;
                    TTMaskAndMask3(&plotCurMask, layers, &st->types);
                    DBTreeSrTiles(&swath, &plotCurMask, xMask, plotVersTile, nullptr);
                }
                // Labels and cell outlines are black, so they belong to the first pass. They
                // follow the paint, as stipples drawn later would fill the boxes cleared behind
                // the label text.
                if (pass == 0) {
                    if (TTMaskHasType(layers, L_LABEL))
                        DBTreeSrLabels(&labelSwath, &labelMask, xMask, nullptr, plotVersLabel, nullptr);
                    if (TTMaskHasType(layers, L_CELL))
                        DBTreeSrUses(&swath, xMask, plotVersCell, nullptr);
                }
            }
            TxPrintf("#");
            TxFlush();
            // Written even when nothing was drawn, because the file must hold the number of lines
            // announced.
            if (PlotDumpRaster(plotVersRaster, f) != 0 || SigInterruptPending) {
                plotVersAbort(f, fileName);
                return;
            }
        }
        TxPrintf("\nWrote %d bytes of data.\n", (int) plotRasterBytes);
    }
    TxPrintf("\n");
    // Data may still be buffered, so a write error can first show at closing; such a file is
    // removed and not printed.
    if (!plotCloseOutput(f, fileName)) {
        unlink(fileName);
        return;
    }
    std::string command = plotSpoolCommand(PlotVersCommand, PlotVersPrinter, fileName);
    TxFlush();
    // On success the file is left in place for the spooler, which may still be reading it.
    int status = system(command.c_str());
    if (status != 0) {
        TxError("Couldn't execute spooler command to print \"%s\"\n", fileName);
        // The spooler did not take the file: nothing else will remove it.
        unlink(fileName);
    }
}

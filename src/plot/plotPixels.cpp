// plot: pixel plots in the screen's own colours: every type in the display
// styles the layout windows draw it in, labels and subcells in fixed
// styles, written as raw red-green-blue bytes.  The area is drawn in swaths
// with the mapping and raster fonts of the Versatec plot.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "plot/plotInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Plots an area swath by swath: for each one PlotPixels clears a single shared raster, paints it
// through the database search callbacks, and appends it to a temporary file. The raster holds
// colour indices, which let later styles blend with earlier ones; they become colours only in
// PlotDumpPixRaster. The callbacks find the raster in plotPixRaster and the current paint style in
// plotPixStyle, so both must be set before a search starts. Lines, outlines and text go through a
// plotPen whose functions lead back to the same pixel writers.
#define PIX_LABEL_STYLE 171
#define PIX_CELL_STYLE 132
#define PIX_NAME_STYLE 172

struct PixRaster {
    int pix_width;
    int pix_height;
    uint8_t *pix_bits;          // one colour index a pixel; line 0 is the top
};

void plotPixTechInit()
{
}

// Accepts whatever line it is given without looking at it.
bool plotPixTechLine(const char *, int, char *[])
{
    return true;
}

// Height comes before width. The pixels are not cleared here, so PlotClearPixRaster must run
// before the first drawing.
PixRaster *PlotNewPixRaster(int height, int width)
{
    PixRaster *r = (PixRaster *) mallocZamix(sizeof(PixRaster));
    r->pix_width = width;
    r->pix_height = height;
    r->pix_bits = (uint8_t *) mallocZamix((size_t) width * height);
    return r;
}

// A null raster is accepted, so PlotPixels can call this before it has ever allocated one.
void PlotFreePixRaster(PixRaster *raster)
{
    if (raster == nullptr) return;
    freeZamix(raster->pix_bits);
    freeZamix(raster);
}

// A null area clears the whole raster. Any other area is inclusive at both ends and must lie
// inside the raster, since nothing is clipped here.
void PlotClearPixRaster(PixRaster *raster, const Rect *area)
{
    if (area == nullptr) {
        memset(raster->pix_bits, 0, (size_t) raster->pix_width * raster->pix_height);
        return;
    }
    for (int y = area->r_ybot; y <= area->r_ytop; y++)
        memset(raster->pix_bits + (size_t) (raster->pix_height - 1 - y) * raster->pix_width +
                   area->r_xbot,
               0, area->r_xtop - area->r_xbot + 1);
}

static uint8_t *plotPixAt(PixRaster *raster, int x, int y)
{
    if (x < 0 || x >= raster->pix_width || y < 0 || y >= raster->pix_height) return nullptr;
    return raster->pix_bits + (size_t) (raster->pix_height - 1 - y) * raster->pix_width + x;
}

// Replaces only the bits in the style's mask and keeps the others, which lets overlapping layers
// show through. Pixel 5 with mask 6 and colour 2 keeps bit 1 and gains bit 2, giving 3.
static void plotPixWrite(uint8_t *pixel, int style)
{
    int mask = GrDisplayStyles[style].mask & 0377, color = GrDisplayStyles[style].color & 0377;
    *pixel = (uint8_t) ((~mask & *pixel) | (mask & color));
}

void plotPixSetPixel(PixRaster *raster, int x, int y, int style)
{
    uint8_t *p = plotPixAt(raster, x, y);
    if (p != nullptr) plotPixWrite(p, style);
}

// A negative fill means the style's own. Fills other than solid and stipple draw nothing here;
// plotPixTile draws the outlines and crosses itself.
void plotPixFillRaster(PixRaster *raster, const Rect *area, int style, int fill)
{
    if (fill < 0) fill = GrDisplayStyles[style].fill;
    if (fill != GR_FILL_SOLID && fill != GR_FILL_STIPPLE) return;
    const int *stipple = GrStipples[GrDisplayStyles[style].stipple % GR_NUM_STIPPLES];
    for (int y = area->r_ybot; y <= area->r_ytop; y++)
        for (int x = area->r_xbot; x <= area->r_xtop; x++) {
            // The pattern is tied to raster coordinates, not to the area's corner, so neighbouring
            // tiles join without a seam. Bit 7 is the leftmost pixel: x 10 tests bit 5.
            // Coordinates must not be negative, or the remainders would index outside the pattern.
            if (fill == GR_FILL_STIPPLE && !((stipple[y % 8] >> (7 - x % 8)) & 1)) continue;
            uint8_t *p = plotPixAt(raster, x, y);
            if (p != nullptr) plotPixWrite(p, style);
        }
}

// Writes three bytes a pixel from the top line down and returns 0, or 1 after reporting an error.
// Output is buffered, so some errors appear only when the file is closed, and PlotPixels checks
// that as well.
int PlotDumpPixRaster(PixRaster *raster, FILE *file)
{
    size_t count = (size_t) raster->pix_width * raster->pix_height;
    for (size_t i = 0; i < count; i++) {
        int rgb[3];
        GrGetColor(raster->pix_bits[i], &rgb[0], &rgb[1], &rgb[2]);
        for (int c : rgb)
            if (putc(c, file) == EOF) {
                TxError("I/O error in writing PixRaster file:  %s.\n", strerror(errno));
                return 1;
            }
    }
    return 0;
}

// ---- lines and text in a style ----

struct plotPixPen {
    PixRaster *raster;
    int style;
};

static void plotPixDot(int x, int y, void *cd)
{
    plotPixPen *pen = (plotPixPen *) cd;
    plotPixSetPixel(pen->raster, x, y, pen->style);
}

// The pen can live on the stack because plotLineSteps makes all its calls before it returns.
void plotPixLine(PixRaster *raster, Point p1, Point p2, int style)
{
    plotPixPen pen = {raster, style};
    plotLineSteps(p1, p2, plotPixDot, &pen);
}

static void plotPixThinLine(Point a, Point b, void *cd)
{
    plotPixPen *pen = (plotPixPen *) cd;
    plotPixLine(pen->raster, a, b, pen->style);
}

// Draws 2 * halfWidth + 1 parallel lines, so a half width of 1 gives three.
void plotPixThickLine(PixRaster *raster, Point p1, Point p2, int halfWidth, int style)
{
    plotPixPen pen = {raster, style};
    plotThickLineSteps(p1, p2, halfWidth, plotPixThinLine, &pen);
}

struct plotPixTextTarget {
    PixRaster *raster;
    const Rect *clip;
    int color;
};

// Clips in x only, because plotTextRows has already dropped the rows outside the clip in y.
static void plotPixTextRow(const uint8_t *bits, int perRow, int x0, int y, void *cd)
{
    plotPixTextTarget *t = (plotPixTextTarget *) cd;
    for (int b = 0; b < 8 * perRow; b++) {
        if (!((bits[b / 8] >> (7 - b % 8)) & 1)) continue;
        int x = x0 + b;
        if (x < t->clip->r_xbot || x > t->clip->r_xtop) continue;
        uint8_t *px = plotPixAt(t->raster, x, y);
        // Text ORs its colour in and ignores the style's mask, unlike plotPixWrite: pixel 5 with
        // colour 2 becomes 7.
        if (px != nullptr) *px = (uint8_t) (*px | t->color);
    }
}

void plotPixText(PixRaster *raster, const Rect *clip, RasterFont *font, const char *string,
                 const Point *origin, int style)
{
    plotPixTextTarget target = {raster, clip, GrDisplayStyles[style].color & 0377};
    plotTextRows(font, string, origin, clip, plotPixTextRow, &target);
}

// ---- drawing one swath ----

static PixRaster *plotPixRaster = nullptr;
static int plotPixStyle;        // of the paint being drawn

// The pixel plot's pen: pixels in one display style.
static void plotPixPenFill(const Rect *dots, void *cd)
{
    // Solid is forced, so a pen's rectangles come out filled whatever fill its style has.
    plotPixFillRaster(plotPixRaster, dots, *(int *) cd, GR_FILL_SOLID);
}
static void plotPixPenLine(Point a, Point b, int h, void *cd)
{
    plotPixThickLine(plotPixRaster, a, b, h, *(int *) cd);
}
static void plotPixPenText(RasterFont *font, const char *text, const Point *origin, void *cd)
{
    plotPixText(plotPixRaster, &plotMap.swathClip, font, text, origin, *(int *) cd);
}

// The pen keeps the address of the style, not its value, so the caller's variable must outlive the
// pen.
static plotPen plotPixPen(int *style)
{
    return plotPen{plotPixPenFill, nullptr, plotPixPenLine, plotPixPenText, style};
}

void plotPixRootLine(const Rect *root, int h, int style)
{
    plotPen pen = plotPixPen(&style);
    plotPenLine(&pen, root, h);
}

void plotPixOutline(const Rect *root, int h, int style)
{
    plotPen pen = plotPixPen(&style);
    plotPenOutline(&pen, root, h);
}

// Takes the tile from cell to root coordinates in t, then to raster pixels in r, and stops early
// when plotClipToSwath rejects it.
static int plotPixTile(Tile *tile, TreeContext *cxp)
{
    Rect tr, t, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &t);
    plotVersTransRect(&t, &r);
    if (!plotClipToSwath(&r)) return 0;
    int fill = GrDisplayStyles[plotPixStyle].fill;
    // The outline is made from the root rectangle, not from the clipped one, so a swath boundary
    // is not drawn as an edge of the tile.
    if (fill == GR_FILL_OUTLINE || fill == GR_FILL_CROSS) plotPixOutline(&t, 1, plotPixStyle);
    if (fill == GR_FILL_CROSS) {
        plotPixThickLine(plotPixRaster, r.r_ll, r.r_ur, 1, plotPixStyle);
        plotPixThickLine(plotPixRaster, Point{r.r_xbot, r.r_ytop}, Point{r.r_xtop, r.r_ybot}, 1,
                         plotPixStyle);
    }
    // The -1 selects the style's own fill; for outline and cross styles this call therefore adds
    // nothing.
    plotPixFillRaster(plotPixRaster, &r, plotPixStyle, -1);
    return 0;
}

static int plotPixLabel(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    int style = PIX_LABEL_STYLE;
    plotPen pen = plotPixPen(&style);
    plotPenLabel(&pen, scx, lab);
    return 0;
}

static int plotPixCell(HierContext *scx, ClientData)
{
    // The outline in the outline style, the names in the names' style.
    int outline = PIX_CELL_STYLE, names = PIX_NAME_STYLE;
    plotPen outlinePen = plotPixPen(&outline), namePen = plotPixPen(&names);
    plotPenCell(&outlinePen, &namePen, scx, 1);
    return 0;
}

// ---- the plot ----

static void plotPixAbort(FILE *f, const char *name)
{
    TxError("\npixel plot aborted.\n");
    fclose(f);
    unlink(name);
}

void PlotPixels(HierContext *scx, TileTypeBitMask *layers, int xMask, int pixelWidth)
{
    // A height of 500 becomes (62 + 1) * 8 = 504. Stipples repeat every 8 lines, so whole
    // multiples keep them in step from one swath to the next. The rounded value stays in
    // PlotPixHeight for later plots.
    if (PlotPixHeight % 8 != 0) {
        int rounded = (PlotPixHeight / 8 + 1) * 8;
        TxPrintf("Warning: plot parameter \"pixheight\" is not a multiple of 8.  It\n");
        TxPrintf("will be rounded from %d to %d.\n", PlotPixHeight, rounded);
        PlotPixHeight = rounded;
    }
    if (pixelWidth > 0) PlotPixWidth = pixelWidth;
    if (!plotRasterSetup(scx, PlotPixWidth, PlotPixWidth)) return;
    long long lines = plotRasterLines(PlotPixHeight);
    if (lines < 0) return;
    int swaths = (int) (lines / PlotPixHeight);
    // Three bytes a pixel: 2000 lines of 1000 pixels are reported as 6.00 Megabytes.
    TxPrintf("Plot will take %.2f Megabytes in \"%s\".\n",
             (double) lines * PlotPixWidth * 3 / 1000000, PlotTempDirectory);
    if (!plotConfirm()) return;

    if (!plotBufferFits((long long) PlotPixWidth * PlotPixHeight, "pixel swath")) return;
    // The raster is kept from one plot to the next and replaced only when its size changes.
    if (plotPixRaster == nullptr || plotPixRaster->pix_width != PlotPixWidth ||
        plotPixRaster->pix_height != PlotPixHeight) {
        PlotFreePixRaster(plotPixRaster);
        plotPixRaster = PlotNewPixRaster(PlotPixHeight, PlotPixWidth);
    }
    if (!plotLoadRasterFonts()) {
        TxPrintf("PlotPixels: can't load fonts\n");
        return;
    }

    char head[1100];
    // The directory is cut at 1000 characters so that the rest of the template always fits in the
    // buffer.
    snprintf(head, sizeof head, "%.1000s/zamixPlot-%d-%d-XXXXXX", PlotTempDirectory, PlotPixWidth,
             (int) lines);
    // plotCreateTemp works on this writable copy, while head keeps the template for the error
    // message.
    std::vector<char> name(head, head + strlen(head) + 1);
    FILE *f = plotCreateTemp(name.data());
    if (f == nullptr) {
        TxError("Couldn't open file \"%s\" to write plot.\n", head);
        return;
    }
    TileTypeBitMask labelMask = *layers;
    // Space is added so that labels attached to no paint are searched for too.
    TTMaskSetType(&labelMask, TT_SPACE);
    for (int s = swaths - 1; s >= 0; s--) {
        // Clearing and writing happen even when plotSwathStart declines the swath, so the file
        // still gets all its lines.
        PlotClearPixRaster(plotPixRaster, nullptr);
        HierContext swath, labelSwath;
        if (plotSwathStart(s, PlotPixHeight, PlotPixWidth, scx, &swath, &labelSwath)) {
            for (int i = 0; i < DBW_NUM_LAYER_STYLES; i++) {
                if (TTMaskIsZero(&DBWStyleToTypes[i])) continue;
                // Set before each search because plotPixTile receives no client data. Styles go in
                // ascending order, so later ones are written over earlier ones.
                plotPixStyle = i;
                DBTreeSrTiles(&swath, &DBWStyleToTypes[i], xMask, plotPixTile, nullptr);
            }
            // Labels and then cells follow the paint so that they end up on top of it.
            if (TTMaskHasType(layers, L_LABEL))
                DBTreeSrLabels(&labelSwath, &labelMask, xMask, nullptr, plotPixLabel, nullptr);
            if (TTMaskHasType(layers, L_CELL)) DBTreeSrUses(&swath, xMask, plotPixCell, nullptr);
        }
        TxPrintf("#");
        TxFlush();
        // An interrupt is honoured here once a swath, after the swath has been written.
        if (PlotDumpPixRaster(plotPixRaster, f) != 0 || SigInterruptPending) {
            plotPixAbort(f, name.data());
            return;
        }
    }
    if (!plotCloseOutput(f, name.data())) {
        unlink(name.data());
        return;
    }
    TxPrintf("\nPlot complete.  pix file is \"%s\"\n", name.data());
}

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

bool plotPixTechLine(const char *, int, char *[])
{
    return true;
}

PixRaster *PlotNewPixRaster(int height, int width)
{
    PixRaster *r = (PixRaster *) mallocZamix(sizeof(PixRaster));
    r->pix_width = width;
    r->pix_height = height;
    r->pix_bits = (uint8_t *) mallocZamix((size_t) width * height);
    return r;
}

void PlotFreePixRaster(PixRaster *raster)
{
    if (raster == nullptr) return;
    freeZamix(raster->pix_bits);
    freeZamix(raster);
}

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

void plotPixFillRaster(PixRaster *raster, const Rect *area, int style, int fill)
{
    if (fill < 0) fill = GrDisplayStyles[style].fill;
    if (fill != GR_FILL_SOLID && fill != GR_FILL_STIPPLE) return;
    const int *stipple = GrStipples[GrDisplayStyles[style].stipple % GR_NUM_STIPPLES];
    for (int y = area->r_ybot; y <= area->r_ytop; y++)
        for (int x = area->r_xbot; x <= area->r_xtop; x++) {
            if (fill == GR_FILL_STIPPLE && !((stipple[y % 8] >> (7 - x % 8)) & 1)) continue;
            uint8_t *p = plotPixAt(raster, x, y);
            if (p != nullptr) plotPixWrite(p, style);
        }
}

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

void plotPixThickLine(PixRaster *raster, Point p1, Point p2, int halfWidth, int style)
{
    plotPixPen pen = {raster, style};
    plotThickLineSteps(p1, p2, halfWidth, plotPixThinLine, &pen);
}

void plotPixText(PixRaster *raster, const Rect *clip, RasterFont *font, const char *string,
                 const Point *origin, int style)
{
    int color = GrDisplayStyles[style].color & 0377;
    int pen = origin->p_x;
    for (const unsigned char *p = (const unsigned char *) string; *p != 0; p++) {
        if (*p == ' ' || *p == '\t') {
            pen += font->fo_chars['t'].width;
            continue;
        }
        const RasterFontChar &c = font->fo_chars[*p];
        if (c.nbytes == 0) continue;
        int rows = c.up + c.down, perRow = (c.left + c.right + 7) / 8;
        const uint8_t *glyph = font->fo_bits + c.addr;
        for (int i = 0; i < rows; i++) {
            int y = origin->p_y + c.up - 1 - i;
            if (y < clip->r_ybot || y > clip->r_ytop) continue;
            for (int b = 0; b < 8 * perRow; b++) {
                if (!((glyph[i * perRow + b / 8] >> (7 - b % 8)) & 1)) continue;
                int x = pen - c.left + b;
                if (x < clip->r_xbot || x > clip->r_xtop) continue;
                uint8_t *px = plotPixAt(raster, x, y);
                if (px != nullptr) *px = (uint8_t) (*px | color);
            }
        }
        pen += c.width;
    }
}

// ---- drawing one swath ----

static PixRaster *plotPixRaster = nullptr;
static int plotPixStyle;        // of the paint being drawn
static int plotPixLineStyle;    // of the outlines being drawn

static bool plotPixClip(Rect *r)
{
    GeoClip(r, &plotMap.swathClip);
    return r->r_xbot <= r->r_xtop && r->r_ybot <= r->r_ytop;
}

static void plotPixRootLineCurrent(const Rect *root, int h)
{
    Rect r;
    plotVersTransRect(root, &r);
    if (r.r_xbot != r.r_xtop && r.r_ybot != r.r_ytop) {
        plotPixThickLine(plotPixRaster, r.r_ll, r.r_ur, h, plotPixLineStyle);
        return;
    }
    Rect g;
    GeoCanonicalRect(&r, &g);
    g.r_xbot -= h;
    g.r_ybot -= h;
    g.r_xtop += h;
    g.r_ytop += h;
    if (plotPixClip(&g)) plotPixFillRaster(plotPixRaster, &g, plotPixLineStyle, GR_FILL_SOLID);
}

void plotPixRootLine(const Rect *root, int h, int style)
{
    plotPixLineStyle = style;
    plotPixRootLineCurrent(root, h);
}

void plotPixOutline(const Rect *root, int h, int style)
{
    plotPixLineStyle = style;
    plotOutlineSides(root, h, plotPixRootLineCurrent);
}

static int plotPixTile(Tile *tile, TreeContext *cxp)
{
    Rect tr, t, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &t);
    plotVersTransRect(&t, &r);
    if (!plotPixClip(&r)) return 0;
    int fill = GrDisplayStyles[plotPixStyle].fill;
    if (fill == GR_FILL_OUTLINE || fill == GR_FILL_CROSS) plotPixOutline(&t, 1, plotPixStyle);
    if (fill == GR_FILL_CROSS) {
        plotPixThickLine(plotPixRaster, r.r_ll, r.r_ur, 1, plotPixStyle);
        plotPixThickLine(plotPixRaster, Point{r.r_xbot, r.r_ytop}, Point{r.r_xtop, r.r_ybot}, 1,
                         plotPixStyle);
    }
    plotPixFillRaster(plotPixRaster, &r, plotPixStyle, -1);
    return 0;
}

static int plotPixLabel(HierContext *scx, Label *lab, TerminalPath *, ClientData)
{
    Rect t, r, e;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &t);
    plotVersTransRect(&t, &r);
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    RasterFont *font = plotRasterLabelFont();
    PlotTextSize(font, lab->lab_text, &e);
    Point origin;
    plotRasterLabelOrigin(&r, pos, &e, &origin);
    int c = plotMap.crossSize;
    if (t.r_xbot == t.r_xtop && t.r_ybot == t.r_ytop) {
        Rect bar = {{r.r_xbot, r.r_ybot - c}, {r.r_xtop, r.r_ytop + c}};
        if (plotPixClip(&bar)) plotPixFillRaster(plotPixRaster, &bar, PIX_LABEL_STYLE, GR_FILL_SOLID);
        bar = {{r.r_xbot - c, r.r_ybot}, {r.r_xtop + c, r.r_ytop}};
        if (plotPixClip(&bar)) plotPixFillRaster(plotPixRaster, &bar, PIX_LABEL_STYLE, GR_FILL_SOLID);
    } else {
        plotPixOutline(&t, 1, PIX_LABEL_STYLE);
    }
    plotPixText(plotPixRaster, &plotMap.swathClip, font, lab->lab_text, &origin, PIX_LABEL_STYLE);
    return 0;
}

static void plotPixCentredText(RasterFont *font, const char *text, int x, int y)
{
    Rect e;
    PlotTextSize(font, text, &e);
    Point origin = {x - (e.r_xbot + e.r_xtop) / 2, y - (e.r_ybot + e.r_ytop) / 2};
    plotPixText(plotPixRaster, &plotMap.swathClip, font, text, &origin, PIX_NAME_STYLE);
}

static int plotPixCell(HierContext *scx, ClientData)
{
    Rect b, r;
    GeoTransRect(&scx->scx_trans, &scx->scx_use->cu_def->cd_bbox, &b);
    plotPixOutline(&b, 1, PIX_CELL_STYLE);
    if (!PlotShowCellNames) return 0;
    plotVersTransRect(&b, &r);
    int x = (r.r_xtop + r.r_xbot) / 2;
    plotPixCentredText(plotRasterNameFont(), scx->scx_use->cu_def->cd_name, x,
                       (2 * r.r_ytop + r.r_ybot) / 3);
    char id[101];
    DBPrintUseId(scx, id, 100);
    plotPixCentredText(plotRasterIdFont(), id, x, (r.r_ytop + 2 * r.r_ybot) / 3);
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
    TxPrintf("Plot will take %.2f Megabytes in \"%s\".\n",
             (double) lines * PlotPixWidth * 3 / 1000000, PlotTempDirectory);
    if (!plotConfirm()) return;

    if (!plotBufferFits((long long) PlotPixWidth * PlotPixHeight, "pixel swath")) return;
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
    snprintf(head, sizeof head, "%.1000s/zamixPlot-%d-%d-XXXXXX", PlotTempDirectory, PlotPixWidth,
             (int) lines);
    std::vector<char> name(head, head + strlen(head) + 1);
    FILE *f = plotCreateTemp(name.data());
    if (f == nullptr) {
        TxError("Couldn't open file \"%s\" to write plot.\n", head);
        return;
    }
    TileTypeBitMask labelMask = *layers;
    TTMaskSetType(&labelMask, TT_SPACE);
    for (int s = swaths - 1; s >= 0; s--) {
        plotMap.swathY = s * PlotPixHeight;
        PlotClearPixRaster(plotPixRaster, nullptr);
        Rect all = plotMap.area;
        plotVersTransRect(&all, &plotMap.swathClip);
        Rect raster = {{0, 0}, {PlotPixWidth - 1, PlotPixHeight - 1}};
        GeoClip(&plotMap.swathClip, &raster);
        HierContext swath = *scx, labelSwath = *scx;
        plotSwathAreas(&plotRasterLabelFont()->fo_bbox, &swath.scx_area, &labelSwath.scx_area);
        if (plotMap.swathClip.r_xbot <= plotMap.swathClip.r_xtop &&
            plotMap.swathClip.r_ybot <= plotMap.swathClip.r_ytop) {
            for (int i = 0; i < DBW_NUM_LAYER_STYLES; i++) {
                if (TTMaskIsZero(&DBWStyleToTypes[i])) continue;
                plotPixStyle = i;
                DBTreeSrTiles(&swath, &DBWStyleToTypes[i], xMask, plotPixTile, nullptr);
            }
            if (TTMaskHasType(layers, L_LABEL))
                DBTreeSrLabels(&labelSwath, &labelMask, xMask, nullptr, plotPixLabel, nullptr);
            if (TTMaskHasType(layers, L_CELL)) DBTreeSrUses(&swath, xMask, plotPixCell, nullptr);
        }
        TxPrintf("#");
        TxFlush();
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

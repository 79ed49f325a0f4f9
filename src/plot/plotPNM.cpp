// plot: PNM (P6) pictures in the display's colours.  Each layer writes its
// colour bits under its write mask into a 7-bit index of a sample grid of
// one sample per layout unit; a 128-entry colour map gives the indices
// their colours, and a square of samples is averaged into each pixel.  The
// picture is made in horizontal strips that keep within pnmmaxmem.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plot/plotInt.h"

#include "dbwind/dbwind.h"
#include "main/main.h"
#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Turns technology lines into PNM styles and draws the paint under a box through them into a
// picture file. plotPNMTechInit has to run first: it loads the display styles and colour map, and
// plotPNMTechLine builds its styles from the former. PlotPNM then searches the layout once for the
// extent of the paint and again for each strip, where plotPNMTile fills the sample buffer and
// plotPNMWriteStrip averages it into pixel rows. The search callbacks share the static pnm, so it
// must be set up before each search and serves one plot at a time.
#define PNM_MAX_STYLES 128
#define PNM_COLORS 128

struct PNMDisplayStyle {
    char *longName;
    int writeMask;
    int color;
};
struct PNMStyle {
    char *name;
    int writeMask;
    int color;
};

// Filter weights by distance from a pixel's sample point, in 1/1024 of the pixel step. They are
// all set to 1, which makes the filter a plain average.
static float pnmWeight[2049];
static PNMDisplayStyle pnmDisplayStyles[PNM_MAX_STYLES];
static int pnmNumDisplayStyles = 0;
static PNMStyle pnmStyles[PNM_MAX_STYLES];
static int pnmNumStyles = 0;
static uint8_t pnmRed[PNM_COLORS], pnmGreen[PNM_COLORS], pnmBlue[PNM_COLORS];
static bool pnmInitFailed = false;

// Entry 0 is the colour of samples no layer has touched, since each strip's buffer is cleared to
// 0. It replaces what the colour map file gave for that entry, so it has to run after the file is
// read.
void PlotPNMSetBackground()
{
    pnmRed[0] = (uint8_t) PlotPNMbg[0];
    pnmGreen[0] = (uint8_t) PlotPNMbg[1];
    pnmBlue[0] = (uint8_t) PlotPNMbg[2];
}

// Closes the file itself, so a caller must return at once without touching f again. The flag stays
// set until the next plotPNMTechInit and makes PlotPNM refuse to plot.
static void plotPNMFormatError(FILE *f, const char *what)
{
    TxError("Format error in %s file\n", what);
    fclose(f);
    pnmInitFailed = true;
}

static void plotPNMLoadStyles()
{
    char name[256];
    snprintf(name, sizeof name, "%.100s.7bit.mraster_dstyle5", DBWStyleType);
    FILE *f = PathOpen(name, "r", nullptr, ".", MainSystemPath, nullptr);
    if (f == nullptr) {
        TxError("PNM plot: Could not open %s file\n", "display styles");
        pnmInitFailed = true;
        return;
    }
    for (int i = 0; i < pnmNumDisplayStyles; i++) freeZamix(pnmDisplayStyles[i].longName);
    pnmNumDisplayStyles = 0;
    char line[256];
    bool header = true;     // the file opens with a section header
    while (fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == '#') continue;
        // A blank line ends a section: the next line that is neither blank nor a comment must be
        // the header again.
        if (StrIsWhite(line, false)) {
            header = true;
            continue;
        }
        if (header) {
            if (strcmp(line, "display_styles 7\n") != 0) {
                plotPNMFormatError(f, "display styles");
                return;
            }
            header = false;
            continue;
        }
        int number, mask, color, outline, stipple;
        char fill[41], shortName, longName[256];
        // Masks and colours are octal: a mask written 014 is 12, bits 2 and 3. All eight fields
        // must be present, though only mask, colour and long name are kept. The widths 40 and 255
        // leave room for the terminating zero.
        if (sscanf(line, "%d %o %o %o %40s %d %c %255s", &number, &mask, &color, &outline, fill,
                   &stipple, &shortName, longName) != 8 ||
            pnmNumDisplayStyles >= PNM_MAX_STYLES) {
            plotPNMFormatError(f, "display styles");
            return;
        }
        // The colour map has 128 entries: indices keep their low seven bits.
        PNMDisplayStyle &d = pnmDisplayStyles[pnmNumDisplayStyles++];
        d.longName = StrDup(nullptr, longName);
        d.writeMask = mask & (PNM_COLORS - 1);
        d.color = color & (PNM_COLORS - 1);
    }
    fclose(f);

    snprintf(name, sizeof name, "%.100s.7bit.mraster.cmap1", DBWStyleType);
    f = PathOpen(name, "r", nullptr, ".", MainSystemPath, nullptr);
    if (f == nullptr) {
        TxError("Couldn't open colormap file \"%s\"\n", name);
        pnmInitFailed = true;
        return;
    }
    int entry = 0;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == '#' || StrIsWhite(line, false)) continue;
        int r, g, b;
        if (sscanf(line, "%d %d %d", &r, &g, &b) != 3 || entry >= PNM_COLORS) {
            plotPNMFormatError(f, "colormap");
            return;
        }
        pnmRed[entry] = (uint8_t) r;
        pnmGreen[entry] = (uint8_t) g;
        pnmBlue[entry] = (uint8_t) b;
        entry++;
    }
    fclose(f);
    PlotPNMSetBackground();
}

void plotPNMTechInit()
{
    pnmInitFailed = false;
    for (int i = 0; i < pnmNumStyles; i++) freeZamix(pnmStyles[i].name);
    pnmNumStyles = 0;
    for (float &w : pnmWeight) w = 1.0f;
    plotPNMLoadStyles();
}

// The new style has an empty mask and so paints nothing until it is filled in. When all 128 slots
// are taken the result is null, after an error message.
static PNMStyle *plotPNMNewStyle(const char *name)
{
    if (pnmNumStyles >= PNM_MAX_STYLES) {
        TechError("At most %d PNM styles can be defined; \"%s\" is ignored.\n", PNM_MAX_STYLES, name);
        return nullptr;
    }
    PNMStyle *s = &pnmStyles[pnmNumStyles++];
    s->name = StrDup(nullptr, name);
    s->writeMask = s->color = 0;
    return s;
}

// A draw line copies the display style of that name; a name that matches none is skipped silently.
// A map line joins styles defined earlier: masks 0x0c and 0x30 with colours 0x04 and 0x20 give
// 0x3c and 0x24. The result is true in every case.
bool plotPNMTechLine(const char *, int argc, char *argv[])
{
    if (strcmp(argv[0], "draw") == 0 && argc >= 2) {
        for (int i = 0; i < pnmNumDisplayStyles; i++) {
            if (strcmp(pnmDisplayStyles[i].longName, argv[1]) != 0) continue;
            PNMStyle *s = plotPNMNewStyle(argv[1]);
            if (s != nullptr) {
                s->writeMask = pnmDisplayStyles[i].writeMask;
                s->color = pnmDisplayStyles[i].color;
            }
            break;
        }
    } else if (strcmp(argv[0], "map") == 0 && argc >= 2) {
        // Counted before the new style is added, so a map line cannot find itself by name.
        int defined = pnmNumStyles;
        PNMStyle *s = plotPNMNewStyle(argv[1]);
        if (s == nullptr) return true;
        for (int a = 2; a < argc; a++)
            for (int i = 0; i < defined; i++)
                if (strcmp(pnmStyles[i].name, argv[a]) == 0) {
                    s->writeMask |= pnmStyles[i].writeMask;
                    s->color |= pnmStyles[i].color;
                    break;
                }
    }
    return true;
}

// ---- one plot ----

struct plotPNMState {
    Rect bbox;                  // of the paint, root coordinates
    Rect search;                // the strip's search area, root coordinates
    int stripX, stripY;
    int bufWidth, bufHeight;
    uint8_t *buf;               // row 0 is the strip's bottom
    int typeStyle[TT_MAXTYPES]; // each type's PNM style, -1 none
};
static plotPNMState pnm;

// First search: grows pnm.bbox by the part of each painted tile inside the plotted area, which
// arrives through tf_arg. The picture is thus cropped to the paint, not to the whole area.
static int plotPNMBoundsFunc(Tile *tile, TreeContext *cxp)
{
    if (TiGetType(tile) == TT_SPACE) return 0;
    Rect tr, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &r);
    GeoClip(&r, (Rect *) cxp->tc_filter->tf_arg);
    GeoInclude(&r, &pnm.bbox);
    return 0;
}

// Only the bits in the style's mask change, so layers with separate masks show through each other:
// mask 0x0c with colour 0x04 turns a sample of 0x49 into 0x45. Where masks overlap, the rectangle
// painted last wins. The limits are cut to the buffer before anything is written.
static void plotPNMPaintRect(TileType type, const Rect *r)
{
    int style = pnm.typeStyle[type];
    if (style < 0) return;
    int mask = pnmStyles[style].writeMask, bits = pnmStyles[style].color & mask;
    int x0 = std::max(r->r_xbot - pnm.stripX, 0), x1 = std::min(r->r_xtop - pnm.stripX, pnm.bufWidth);
    int y0 = std::max(r->r_ybot - pnm.stripY, 0), y1 = std::min(r->r_ytop - pnm.stripY, pnm.bufHeight);
    for (int y = y0; y < y1; y++) {
        uint8_t *row = pnm.buf + (size_t) y * pnm.bufWidth;
        for (int x = x0; x < x1; x++) row[x] = (uint8_t) (bits | (~mask & row[x]));
    }
}

// Clips to the strip's search area, which reaches n units past the bounding box at the left and
// right, so paint just outside the box still counts in the edge pixels.
static int plotPNMTile(Tile *tile, TreeContext *cxp)
{
    TileType type = TiGetType(tile);
    if (type == TT_SPACE) return 0;
    Rect tr, r;
    TiToRect(tile, &tr);
    GeoTransRect(&cxp->tc_scx->scx_trans, &tr, &r);
    GeoClip(&r, (Rect *) cxp->tc_filter->tf_arg);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop) plotPNMPaintRect(type, &r);
    return 0;
}

// Filters and writes the rows of one strip; FALSE when a write failed.
static bool plotPNMWriteStrip(FILE *f, float step, int n, int width, int rowsLeft,
                              int rowsPerStrip, const int *kernelIndex, std::vector<uint8_t> &out)
{
    // The last strip may be short: 10 rows at 4 per strip are written as 4, 4 and 2.
    int rows = std::min(rowsLeft + 1, rowsPerStrip);
    // The square has 2n by 2n samples. With n = 1, two samples at 255 and two at 0 give 510 / 4,
    // stored as 127. Samples skipped as outside the buffer are counted here too, so a badly placed
    // strip would darken its pixels.
    float divisor = 4.0f * n * n;
    out.resize((size_t) width * 3);
    for (int i = 0; i < rows; i++) {
        int row = (int) (pnm.bbox.r_ybot + (rowsLeft - i) * step - pnm.stripY);
        for (int j = 0; j < width; j++) {
            int col = (int) (pnm.bbox.r_xbot + j * step - pnm.stripX);
            float red = 0, green = 0, blue = 0;
            for (int c = -n; c < n; c++) {
                int x = col + c;
                if (x < 0 || x >= pnm.bufWidth) continue;
                float cr = 0, cg = 0, cb = 0;
                for (int r = -n; r < n; r++) {
                    int y = row + r;
                    if (y < 0 || y >= pnm.bufHeight) continue;
                    int index = pnm.buf[(size_t) y * pnm.bufWidth + x];
                    float w = pnmWeight[kernelIndex[r + n]];
                    cr += w * pnmRed[index];
                    cg += w * pnmGreen[index];
                    cb += w * pnmBlue[index];
                }
                float w = pnmWeight[kernelIndex[c + n]];
                red += cr * w;
                green += cg * w;
                blue += cb * w;
            }
            out[3 * j] = (uint8_t) ((int) (red / divisor) % 256);
            out[3 * j + 1] = (uint8_t) ((int) (green / divisor) % 256);
            out[3 * j + 2] = (uint8_t) ((int) (blue / divisor) % 256);
        }
        if (fwrite(out.data(), 1, out.size(), f) != out.size()) return false;
    }
    return true;
}

void PlotPNM(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask,
             double scaleArg)
{
    if (pnmInitFailed) {
        TxError("PNM module initialization had failed; cannot plot\n");
        return;
    }
    float scale = (float) scaleArg;
    // A scale of zero, below zero, above 0.5 or NaN becomes 0.5, so a pixel spans at least 2
    // units. The negated test catches NaN, as comparisons with it are false.
    if (!(scale > 0 && scale <= 0.5f)) scale = 0.5f;
    float step = 1.0f / scale;
    // Half the side of the averaged square, rounded up: a scale of 0.3 gives a step of 3.33 and n
    // = 2.
    int n = (int) ceil(step / 2);

    Rect area;
    GeoTransRect(&scx->scx_trans, &scx->scx_area, &area);
    pnm.bbox = GeoNullRect;
    DBTreeSrTiles(scx, layers, xMask, plotPNMBoundsFunc, (ClientData) &area);
    int bw = pnm.bbox.r_xtop - pnm.bbox.r_xbot, bh = pnm.bbox.r_ytop - pnm.bbox.r_ybot;
    int width = (int) (bw / step), height = (int) (bh / step);
    // A region less than a pixel high or wide would make a picture with no
    // pixels, which no reader takes.
    if (bh <= 0 || width <= 0 || height <= 0) {
        TxPrintf("Empty region, no plot\n");
        return;
    }

    long long bufWidth = bw + 2LL * n;
    long long maxBytes = (long long) PlotPNMmaxmem * 1024;
    // The smallest buffer accepted holds three pixel steps plus the filter's 2n rows. For 1000
    // units at scale 0.5 that is 8 rows of 1002 bytes, 8016 in all, reported as 8 KB when it
    // exceeds the limit.
    double need = (3 * step + 2 * n) * (double) bufWidth;
    if (need > (double) maxBytes) {
        TxPrintf("Insufficent memory to antialias image.\n");
        TxPrintf("Current: %d KB; Required: %d KB\n", PlotPNMmaxmem, (int) ((need + 1023) / 1024));
        return;
    }
    long long bufHeight = maxBytes / bufWidth;
    if (bufHeight > bh + 2LL * n) bufHeight = bh + 2LL * n;
    if (!plotBufferFits(bufWidth * bufHeight, "PNM strip buffer")) return;

    // The first style with the type's long name wins. A type without one gets -1 and is not drawn,
    // although it counted towards the bounding box.
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        pnm.typeStyle[t] = -1;
        const char *name = t < DBNumTypes ? DBTypeLongNameTbl[t] : nullptr;
        if (name == nullptr) continue;
        for (int i = 0; i < pnmNumStyles; i++)
            if (strcmp(pnmStyles[i].name, name) == 0) {
                pnm.typeStyle[t] = i;
                break;
            }
    }
    pnm.bufWidth = (int) bufWidth;
    pnm.bufHeight = (int) bufHeight;
    pnm.search = pnm.bbox;
    pnm.search.r_xbot -= n;
    pnm.search.r_xtop += n;
    pnm.stripX = pnm.search.r_xbot;

    FILE *f = PathOpen(fileName, "w", ".pnm", ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Could not open file `%s' for writing\n", fileName);
        return;
    }
    pnm.buf = (uint8_t *) mallocZamix((size_t) (bufWidth * bufHeight));
    fprintf(f, "P6\n");
    fprintf(f, "%d %d\n", width, height);
    fprintf(f, "255\n");

    // Each strip is placed from its first (top) row so that every sample
    // its rows average lies in the buffer, and holds as many rows as fit
    // whole: the picture comes out the same however many strips it takes.
    int rowsLeft = height - 1;
    // For a box 10 units high at step 2 with n = 1, the full buffer has 12 rows: 9 / 2 gives 4,
    // plus 1, so all 5 pixel rows fit one strip.
    int rowsPerStrip = std::min((int) ((pnm.bufHeight - 2 * n - 1) / step) + 1, height);
    if (rowsPerStrip < 1) rowsPerStrip = 1;
    std::vector<int> kernelIndex(2 * n);
    for (int t = -n; t < n; t++) kernelIndex[t + n] = std::min((int) (std::abs(t) / step * 1024.0), 1023);
    Transform inverse;
    GeoInvertTrans(&scx->scx_trans, &inverse);
    std::vector<uint8_t> out;
    bool ok = true;
    while (rowsLeft >= 0) {
        memset(pnm.buf, 0, (size_t) (bufWidth * bufHeight));
        if (SigInterruptPending) {
            TxPrintf(" *** interrupted ***\n");
            break;
        }
        // Puts the first row's sample point n rows below the buffer's top, so that its square ends
        // at the last buffer row. With the box at 0, step 2, n = 1, rowsLeft 4 and 12 buffer rows,
        // the strip runs from -3 to 9 and the sample point is row 11.
        pnm.search.r_ytop = (int) floor(pnm.bbox.r_ybot + rowsLeft * step) + n;
        pnm.search.r_ybot = pnm.search.r_ytop - pnm.bufHeight;
        pnm.stripY = pnm.search.r_ybot;
        // A copy, because the area changes with each strip and the caller's context has to stay as
        // it was. The strip is laid out in root coordinates, hence the inverse transform.
        HierContext strip = *scx;
        GeoTransRect(&inverse, &pnm.search, &strip.scx_area);
        DBTreeSrTiles(&strip, layers, xMask, plotPNMTile, (ClientData) &pnm.search);
        if (!plotPNMWriteStrip(f, step, n, width, rowsLeft, rowsPerStrip, kernelIndex.data(), out)) {
            ok = false;
            break;
        }
        rowsLeft -= rowsPerStrip;
    }
    // A failed write leaves the stream in error: the close reports it.
    (void) ok;
    plotCloseOutput(f, fileName);
    freeZamix(pnm.buf);
    pnm.buf = nullptr;
}

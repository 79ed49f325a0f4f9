// plot: one-bit rasters for the raster plots (clearing, stipple fills,
// lines, text), the raster font files their texts are drawn in, and the
// colour plot's control block.
//
// A raster line holds its dots in byte order, dot x in byte x / 8 at bit
// 7 - x % 8; the 32-bit words are only the unit of work, and their masks
// are built from those bytes so that the file comes out the same on any
// machine.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <cstring>

#include <unistd.h>

#include "plot/plotInt.h"

#include "main/main.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Draws into one-bit rasters, loads the fonts for their text, and writes the results straight to
// the file descriptor. plotLineSteps, plotThickLineSteps and plotTextRows work out geometry only
// and hand each dot, line or glyph row to a callback, which is how the pixel plot shares them.
// Fills and dots read mask tables that PlotNewRaster sets up on first use. Loaded fonts stay in a
// list and are found there by name. This counter grows by the size of each raster that
// PlotDumpRaster writes in full.
long long plotRasterBytes = 0;

static uint32_t plotDotMask[32];     // dot x of a word
static uint32_t plotFromMask[32];    // dot x and every dot after it
static uint32_t plotToMask[32];      // dot x and every dot before it

// Dot 10 sets 0x20 in byte 1. Copying the bytes into a word keeps that place in memory, although
// the word's numeric value differs between machines.
static uint32_t plotByteMask(int dot)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    bytes[dot / 8] = (uint8_t) (0x80 >> (dot % 8));
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
}

void PlotRastInit()
{
    // The masks are a fixed function of the byte order; built once.
    static bool built = false;
    if (built) return;
    built = true;
    // The single-dot masks must be complete first, since the loops below combine them.
    for (int x = 0; x < 32; x++) plotDotMask[x] = plotByteMask(x);
    for (int x = 0; x < 32; x++) {
        plotFromMask[x] = plotToMask[x] = 0;
        for (int i = x; i < 32; i++) plotFromMask[x] |= plotDotMask[i];
        for (int i = 0; i <= x; i++) plotToMask[x] |= plotDotMask[i];
    }
}

// Lines are padded to whole words: a width of 100 takes 4 words, or 16 bytes. The dots are not
// cleared here.
Raster *PlotNewRaster(int height, int width)
{
    PlotRastInit();
    Raster *r = (Raster *) mallocZamix(sizeof(Raster));
    r->ras_width = width;
    r->ras_intsPerLine = (width + 31) / 32;
    r->ras_bytesPerLine = r->ras_intsPerLine * 4;
    r->ras_height = height;
    r->ras_bits = (uint32_t *) mallocZamix((size_t) height * r->ras_intsPerLine * 4);
    return r;
}

void PlotFreeRaster(Raster *raster)
{
    if (raster == nullptr) return;
    freeZamix(raster->ras_bits);
    freeZamix(raster);
}

// Clears (stipple NULL) or fills the area's dots, a word at a time.
static void plotRasterWords(Raster *raster, const Rect *area, const uint32_t *stipple)
{
    // The area is inclusive and must lie inside the raster, as these word indices are not checked.
    int first = area->r_xbot / 32, last = area->r_xtop / 32;
    uint32_t firstMask = plotFromMask[area->r_xbot % 32];
    uint32_t lastMask = plotToMask[area->r_xtop % 32];
    // When both ends fall in one word, only the dots common to both masks may change: for x 5 to 9
    // that is dots 5 to 9. The later steps for middle and last words then do nothing.
    if (first == last) firstMask &= lastMask;
    for (int y = area->r_ytop; y >= area->r_ybot; y--) {
        uint32_t *line = raster->ras_bits + (size_t) (raster->ras_height - 1 - y) * raster->ras_intsPerLine;
        if (stipple == nullptr) {
            line[first] &= ~firstMask;
            for (int w = first + 1; w < last; w++) line[w] = 0;
            if (last != first) line[last] &= ~lastMask;
        } else {
            // Pattern rows advance as y falls: y 3 takes row 13 and y 2 takes row 14. Tying the
            // row to y rather than to the area keeps adjoining fills in step, and the mask holds
            // the index within 0 to 15.
            uint32_t row = stipple[(-y) & 15];
            line[first] |= firstMask & row;
            for (int w = first + 1; w < last; w++) line[w] |= row;
            if (last != first) line[last] |= lastMask & row;
        }
    }
}

// A null area clears the whole raster, including the padding at the line ends.
void PlotClearRaster(Raster *raster, const Rect *area)
{
    if (area == nullptr) {
        memset(raster->ras_bits, 0, (size_t) raster->ras_height * raster->ras_bytesPerLine);
        return;
    }
    plotRasterWords(raster, area, nullptr);
}

// Only adds dots and never erases any. The pattern words are used as they lie in memory, so they
// must already be in the raster's byte order.
void PlotFillRaster(Raster *raster, const Rect *area, const uint32_t stipple[16])
{
    plotRasterWords(raster, area, stipple);
}

int PlotDumpRaster(Raster *raster, FILE *file)
{
    // Whatever stdio holds goes first: the raster follows it in the file.
    fflush(file);
    size_t count = (size_t) raster->ras_bytesPerLine * raster->ras_height;
    const char *p = (const char *) raster->ras_bits;
    size_t left = count;
    // A write may take only part of the data, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = write(fileno(file), p, left);
        // A signal that arrived before anything was written is no error; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since otherwise the loop might never end.
        if (n <= 0) {
            TxError("I/O error in writing raster file:  %s.\n",
                    n < 0 ? strerror(errno) : "nothing written");
            return 1;
        }
        p += n;
        left -= (size_t) n;
    }
    plotRasterBytes += (long long) count;
    return 0;
}

// Dots outside the raster are dropped, so lines may run past its edges.
void plotRasterSetPixel(Raster *raster, int x, int y)
{
    if (x < 0 || x >= raster->ras_width || y < 0 || y >= raster->ras_height) return;
    uint32_t *line = raster->ras_bits + (size_t) (raster->ras_height - 1 - y) * raster->ras_intsPerLine;
    line[x / 32] |= plotDotMask[x % 32];
}

// Steps one dot at a time along the longer axis and uses the integer error d to decide when to
// move on the other. From (0,0) to (1,3) it gives (0,0), (0,1), (1,2) and (1,3). The end point is
// issued after the loop, so a line of no length still gives one dot.
void plotLineSteps(Point p1, Point p2, void (*dot)(int x, int y, void *cd), void *cd)
{
    // With y never falling, only x needs a sign, and a line gets the same dots whichever end comes
    // first.
    if (p2.p_y < p1.p_y) std::swap(p1, p2);
    int dx = p2.p_x - p1.p_x, dy = p2.p_y - p1.p_y;
    int sx = dx < 0 ? -1 : 1, adx = dx < 0 ? -dx : dx;
    int x = p1.p_x, y = p1.p_y;
    if (adx < dy) {
        int d = 2 * adx - dy;
        for (int i = 0; i < dy; i++) {
            (*dot)(x, y, cd);
            if (d >= 0) {
                x += sx;
                d -= 2 * dy;
            }
            d += 2 * adx;
            y++;
        }
    } else {
        int d = 2 * dy - adx;
        for (int i = 0; i < adx; i++) {
            (*dot)(x, y, cd);
            if (d >= 0) {
                y++;
                d -= 2 * adx;
            }
            d += 2 * dy;
            x += sx;
        }
    }
    (*dot)(p2.p_x, p2.p_y, cd);
}

// Draws 2 * halfWidth + 1 copies of the line, spaced one unit apart across its direction and
// centred on it.
void plotThickLineSteps(Point p1, Point p2, int halfWidth,
                        void (*line)(Point a, Point b, void *cd), void *cd)
{
    double dx = p2.p_x - p1.p_x, dy = p2.p_y - p1.p_y;
    double length = sqrt(dx * dx + dy * dy);
    // For a single point this avoids a division by zero; all the offsets are then zero and the
    // same point is repeated.
    if (length == 0) length = 1;
    double nx = dy / length, ny = -dx / length;
    // Starts halfWidth units to one side. A line from (0,0) to (10,0) with half width 1 is shifted
    // in y by 1, 0 and -1.
    double ox = -halfWidth * dy / length, oy = halfWidth * dx / length;
    for (int k = 0; k <= 2 * halfWidth; k++) {
        // Both ends get the same rounded shift, so the copies stay parallel. The running offsets
        // stay unrounded so that the rounding errors do not add up.
        int rx = (int) std::round(ox), ry = (int) std::round(oy);
        (*line)(Point{p1.p_x + rx, p1.p_y + ry}, Point{p2.p_x + rx, p2.p_y + ry}, cd);
        ox += nx;
        oy += ny;
    }
}

static void plotRasterDot(int x, int y, void *cd)
{
    plotRasterSetPixel((Raster *) cd, x, y);
}

void PlotRasterLine(Raster *raster, Point p1, Point p2)
{
    plotLineSteps(p1, p2, plotRasterDot, raster);
}

static void plotRasterThinLine(Point a, Point b, void *cd)
{
    PlotRasterLine((Raster *) cd, a, b);
}

void PlotRasterThickLine(Raster *raster, Point p1, Point p2, int halfWidth)
{
    plotThickLineSteps(p1, p2, halfWidth, plotRasterThinLine, raster);
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t plotSwapStipple(uint32_t word)
{
    return ((word & 0xff) << 24) | ((word & 0xff00) << 8) | ((word >> 8) & 0xff00) | (word >> 24);
}

uint16_t plotSwapShort(uint16_t value)
{
    return (uint16_t) ((value << 8) | (value >> 8));
}

// ---- raster fonts ----

static RasterFont *plotFontList = nullptr;

// Copied bytewise because the value may lie at an odd address in the buffer.
static uint16_t plotGetShort(const uint8_t *p, bool swap)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return swap ? plotSwapShort(v) : v;
}

// FALSE when some glyph's bits lie outside the font's bits: drawing it would
// read past them.
static bool plotFontGlyphsFit(const RasterFont *font)
{
    for (const RasterFontChar &c : font->fo_chars) {
        if (c.nbytes == 0) continue;
        // These sizes must be worked out just as in plotTextRows, or the check would not cover
        // what is read there. Left 2 and right 7 need (2 + 7 + 7) / 8 = 2 bytes a row.
        int rows = c.up + c.down, perRow = (c.left + c.right + 7) / 8;
        if (rows > 0 && perRow > 0 && (long) c.addr + (long) rows * perRow > font->fo_size)
            return false;
    }
    return true;
}

// Returns the font already loaded under this name, or reads it from its file. The list keeps the
// font, so callers must not free it. On failure it reports, returns null and leaves the list
// unchanged.
RasterFont *PlotLoadFont(const char *name)
{
    for (RasterFont *f = plotFontList; f != nullptr; f = f->fo_next)
        if (strcmp(f->fo_name, name) == 0) return f;

    FILE *file = PathOpen(name, "r", nullptr, ".", MainSystemPath, nullptr);
    if (file == nullptr) {
        TxError("Couldn't read font file \"%s\".\n", name);
        return nullptr;
    }
    uint8_t header[10];
    if (fread(header, 1, sizeof header, file) != sizeof header) {
        TxError("Error in reading font file \"%s\".\n", name);
        fclose(file);
        return nullptr;
    }
    bool swap = false;
    // The magic number also reveals the byte order: if it matches only when swapped, every later
    // short is swapped too.
    if (plotGetShort(header, true) == PLOT_FONT_MAGIC && plotGetShort(header, false) != PLOT_FONT_MAGIC)
        swap = true;
    else if (plotGetShort(header, false) != PLOT_FONT_MAGIC) {
        TxError("Bad zamix number in font file \"%s\".\n", name);
        fclose(file);
        return nullptr;
    }
    RasterFont *font = (RasterFont *) callocZamix(sizeof(RasterFont));
    font->fo_magic = PLOT_FONT_MAGIC;
    font->fo_size = plotGetShort(header + 2, swap);
    font->fo_maxx = plotGetShort(header + 4, swap);
    font->fo_maxy = plotGetShort(header + 6, swap);
    font->fo_xtnd = plotGetShort(header + 8, swap);
    // One entry of 10 bytes for each of the 256 character codes.
    uint8_t dispatch[2560];
    bool ok = fread(dispatch, 1, sizeof dispatch, file) == sizeof dispatch;
    // The extra byte keeps the request above zero for a font without bits.
    font->fo_bits = (uint8_t *) mallocZamix(font->fo_size + 1);
    ok = ok && fread(font->fo_bits, 1, font->fo_size, file) == font->fo_size;
    fclose(file);
    if (ok) {
        for (int i = 0; i < 256; i++) {
            const uint8_t *d = dispatch + 10 * i;
            RasterFontChar &c = font->fo_chars[i];
            c.addr = plotGetShort(d, swap);
            c.nbytes = plotGetShort(d + 2, swap);
            // These four extents are signed, so byte 0xFE means -2; a negative left starts the
            // glyph to the right of the pen.
            c.up = (int8_t) d[4];
            c.down = (int8_t) d[5];
            c.left = (int8_t) d[6];
            c.right = (int8_t) d[7];
            c.width = (int16_t) plotGetShort(d + 8, swap);
        }
        // Checked once here because plotTextRows reads the glyph bits without testing bounds.
        ok = plotFontGlyphsFit(font);
    }
    if (!ok) {
        TxError("Error in reading font file \"%s\".\n", name);
        freeZamix(font->fo_bits);
        freeZamix(font);
        return nullptr;
    }
    bool any = false;
    for (const RasterFontChar &c : font->fo_chars) {
        if (c.nbytes == 0) continue;
        if (!any) {
            // The first glyph sets the box, so the zero point does not widen it. Left and down are
            // distances outward, hence the signs: left 1, down 2, right 6, up 9 gives (-1,-2) to
            // (6,9).
            font->fo_bbox = Rect{{-c.left, -c.down}, {c.right, c.up}};
            any = true;
            continue;
        }
        font->fo_bbox.r_xbot = std::min(font->fo_bbox.r_xbot, -(int) c.left);
        font->fo_bbox.r_ybot = std::min(font->fo_bbox.r_ybot, -(int) c.down);
        font->fo_bbox.r_xtop = std::max(font->fo_bbox.r_xtop, (int) c.right);
        font->fo_bbox.r_ytop = std::max(font->fo_bbox.r_ytop, (int) c.up);
    }
    // The font joins the list only when complete, so a later search by name cannot find a
    // half-loaded one.
    font->fo_name = StrDup(nullptr, name);
    font->fo_next = plotFontList;
    plotFontList = font;
    return font;
}

// Gives the box relative to the text's origin, which it includes; an empty string gives all zeros.
// With two glyphs of right 6 and width 8, the second reaches 8 + 6 = 14.
void PlotTextSize(RasterFont *font, const char *string, Rect *area)
{
    int xbot = 0, xtop = 0, ytop = 0, depth = 0, pen = 0;
    for (const unsigned char *p = (const unsigned char *) string; *p != 0; p++) {
        // Blanks are measured as the letter t, including its height.
        unsigned char ch = (*p == ' ' || *p == '\t') ? 't' : *p;
        const RasterFontChar &c = font->fo_chars[ch];
        if (c.nbytes == 0) continue;
        ytop = std::max(ytop, (int) c.up);
        depth = std::max(depth, (int) c.down);
        xtop = std::max(xtop, pen + c.right);
        xbot = std::min(xbot, pen - c.left);
        pen += c.width;
    }
    *area = Rect{{xbot, -depth}, {xtop, ytop}};
}

// Hands over each glyph row from the top down, clipped in y only; the callback must clip in x.
void plotTextRows(RasterFont *font, const char *string, const Point *origin, const Rect *clip,
                  void (*row)(const uint8_t *bits, int perRow, int x, int y, void *cd), void *cd)
{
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
            // With up 9 and down 2 the 11 rows run from 8 above the origin to 2 below it.
            int y = origin->p_y + c.up - 1 - i;
            // Rows descend, so one below the clip ends the glyph, while one above it is merely
            // skipped.
            if (y < clip->r_ybot) break;
            if (y > clip->r_ytop) continue;
            (*row)(glyph + i * perRow, perRow, pen - c.left, y, cd);
        }
        pen += c.width;
    }
}

struct plotTextTarget {
    Raster *raster;
    const Rect *clip;
};

// One glyph row ORed into the raster a byte at a time, clipped in x to
// whole bytes.
static void plotRasterTextRow(const uint8_t *bits, int perRow, int x0, int y, void *cd)
{
    plotTextTarget *t = (plotTextTarget *) cd;
    Raster *raster = t->raster;
    if (y < 0 || y >= raster->ras_height) return;
    uint8_t *line = (uint8_t *) raster->ras_bits + (size_t) (raster->ras_height - 1 - y) * raster->ras_bytesPerLine;
    for (int k = 0; k < perRow && x0 + 8 * k <= t->clip->r_xtop; k++) {
        int x = x0 + 8 * k;
        // A byte covers x to x + 7, so this skips those that end left of the clip.
        if (x < t->clip->r_xbot - 7) continue;
        // The remainder is brought into 0 to 7 for negative x too: x -3 gives r 5 and index -1, so
        // only the spill into byte 0 can be drawn.
        int r = ((x % 8) + 8) % 8;
        int index = (x - r) / 8;    // floor(x / 8)
        // A glyph byte usually straddles two raster bytes. At x 13, r is 5: its upper 3 bits go to
        // byte 1 and its lower 5 to byte 2. When r is 0 the second part shifts out to nothing.
        if (x >= 0 && index < raster->ras_bytesPerLine) line[index] |= (uint8_t) (bits[k] >> r);
        if (x + 8 <= t->clip->r_xtop && index + 1 >= 0 && index + 1 < raster->ras_bytesPerLine)
            line[index + 1] |= (uint8_t) (bits[k] << (8 - r));
    }
}

void PlotRasterText(Raster *raster, const Rect *clip, RasterFont *font, const char *string,
                    const Point *origin)
{
    plotTextTarget target = {raster, clip};
    plotTextRows(font, string, origin, clip, plotRasterTextRow, &target);
}

// Writes the control block on pass 0 only; other passes return success at once. The block has the
// magic bytes first, lines at byte 4, width at byte 8 and zeros after that.
int PlotColorVersHeader(int pass, FILE *file, int lines, int width)
{
    if (pass != 0) return 0;
    uint8_t block[1024];
    memset(block, 0, sizeof block);
    static const uint8_t magic[4] = {0xFB, 0x4D, 0xCF, 0xA5};
    memcpy(block, magic, 4);
    // Least significant byte first, whatever the machine.
    for (int i = 0; i < 4; i++) {
        // A count of 0x0102 is stored as 02 01 00 00.
        block[4 + i] = (uint8_t) ((uint32_t) lines >> (8 * i));
        block[8 + i] = (uint8_t) ((uint32_t) width >> (8 * i));
    }
    // The block bypasses stdio, so anything still buffered must go out before it.
    fflush(file);
    ssize_t n = write(fileno(file), block, sizeof block);
    // A partial block counts as a failure and is not continued.
    if (n != (ssize_t) sizeof block) {
        TxError("I/O error in writing raster file:  %s.\n",
                n < 0 ? strerror(errno) : "short write");
        return 1;
    }
    TxPrintf("Wrote %d bytes of control.\n", (int) n);
    return 0;
}

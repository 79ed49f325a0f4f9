// plot: what the files of the plot module share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "plot/plot.h"

#include "database/database.h"

// ---- the parameters ----

extern int PlotShowCellNames;
extern char *PlotPSIdFont;          // PostScript fonts, by their PostScript names
extern char *PlotPSNameFont;
extern char *PlotPSLabelFont;
extern int PlotPSIdSize;            // points
extern int PlotPSNameSize;
extern int PlotPSLabelSize;
extern int PlotPSWidth;             // the page, points
extern int PlotPSHeight;
extern int PlotPSMargin;
extern char *PlotVersIdFont;        // raster font files
extern char *PlotVersNameFont;
extern char *PlotVersLabelFont;
extern char *PlotTempDirectory;     // where raster plots are written
extern int PlotVersDotsPerInch;
extern char *PlotVersPrinter;
extern char *PlotVersCommand;       // the spool command: %s printer, %s file
extern int PlotVersSwathHeight;     // raster lines in memory at once
extern int PlotVersWidth;           // dots across the printer
extern int PlotVersColor;
extern int PlotPixWidth;
extern int PlotPixHeight;
extern int PlotPNMmaxmem;           // KB
extern int PlotPNMbg[3];            // red, green, blue

// The largest raster or picture buffer a plot allocates, in bytes; a plot
// that would need more says so and draws nothing.
#define PLOT_MAX_BUFFER (256LL << 20)

// ---- the styles of each kind, in the "plot" section's order ----

void plotPSTechInit();
bool plotPSTechLine(const char *sectionName, int argc, char *argv[]);
void PlotGremlinTechInit();
bool PlotGremlinTechLine(const char *sectionName, int argc, char *argv[]);
void plotVersTechInit();
bool plotVersTechLine(const char *sectionName, int argc, char *argv[]);
void plotPNMTechInit();
bool plotPNMTechLine(const char *sectionName, int argc, char *argv[]);
void plotColorVersTechInit();
bool plotColorVersTechLine(const char *sectionName, int argc, char *argv[]);
void plotPixTechInit();
bool plotPixTechLine(const char *sectionName, int argc, char *argv[]);

// The type list of a PostScript or Gremlin style: parsed, each type with
// the contacts it is an image of, cut down to the declared types.
void plotParseStyleTypes(const char *text, TileTypeBitMask *mask);

// The fill word of a PostScript or Gremlin style: "X" (-1, crossed
// outline), "B" (-2, outline) or a pattern number; FALSE for anything else.
bool plotStyleFill(const char *word, int *fill);

// The larger of the router's two wire widths.
int plotRouterWireWidth();

// For each stretch of the tile's sides against a neighbour whose type is not
// in mask, calls proc with the stretch as a zero-wide or zero-high
// rectangle in root coordinates (sides on the plane's edge are skipped).
void plotTileOutline(Tile *tile, TreeContext *cxp, const TileTypeBitMask *mask,
                     void (*proc)(const Rect *segment, void *cdata), void *cdata);

// The answer to "Do you still want the plot? [yes] ": TRUE for yes, the
// end of input or an empty line.
bool plotConfirm();

// Creates a new file from a template ending in "XXXXXX" (replaced in
// place) without following or reusing anything already there; NULL after
// the system's error is left in errno.
FILE *plotCreateTemp(char *nameTemplate);

// Closes a written plot; FALSE, after a message naming the file, when
// anything written did not reach it.
bool plotCloseOutput(FILE *f, const char *name);

// ---- bit rasters and raster fonts ----

struct Raster {
    int ras_width;          // dots a line
    int ras_bytesPerLine;   // 4 x ras_intsPerLine
    int ras_intsPerLine;    // (width + 31) / 32
    int ras_height;         // lines
    uint32_t *ras_bits;     // line 0 is the top of the swath
};

struct RasterFontChar {
    uint16_t addr;          // of the glyph's first byte in the bits
    uint16_t nbytes;        // 0: no glyph
    int8_t up, down;        // rows above and below the baseline
    int8_t left, right;     // columns left and right of the origin
    int16_t width;          // advance
};

struct RasterFont {
    char *fo_name;
    uint16_t fo_magic, fo_size, fo_maxx, fo_maxy, fo_xtnd;
    RasterFontChar fo_chars[256];
    uint8_t *fo_bits;       // fo_size bytes
    Rect fo_bbox;           // of every glyph, at the origin
    RasterFont *fo_next;
};

#define PLOT_FONT_MAGIC 0436

void PlotRastInit();
Raster *PlotNewRaster(int height, int width);
void PlotFreeRaster(Raster *raster);
void PlotClearRaster(Raster *raster, const Rect *area);   // NULL: the whole raster
void PlotFillRaster(Raster *raster, const Rect *area, const uint32_t stipple[16]);
int PlotDumpRaster(Raster *raster, FILE *file);
void plotRasterSetPixel(Raster *raster, int x, int y);
void PlotRasterLine(Raster *raster, Point p1, Point p2);
void PlotRasterThickLine(Raster *raster, Point p1, Point p2, int halfWidth);
RasterFont *PlotLoadFont(const char *name);
void PlotTextSize(RasterFont *font, const char *string, Rect *area);
void PlotRasterText(Raster *raster, const Rect *clip, RasterFont *font, const char *string,
                    const Point *origin);
// Calls row for each row of the string's glyphs, drawn from origin, that
// lies within clip's lines: the row's bytes (most significant bit
// leftmost), their count, the dot of the row's first bit and the line.
void plotTextRows(RasterFont *font, const char *string, const Point *origin, const Rect *clip,
                  void (*row)(const uint8_t *bits, int perRow, int x, int y, void *cd), void *cd);
uint32_t plotSwapStipple(uint32_t word);
uint16_t plotSwapShort(uint16_t value);
int PlotColorVersHeader(int pass, FILE *file, int lines, int width);

// Bytes PlotDumpRaster has written since the count was last cleared.
extern long long plotRasterBytes;

// The Bresenham steps of a one-dot line, both ends included; the pixel
// plot draws its lines through the same steps.
void plotLineSteps(Point p1, Point p2, void (*dot)(int x, int y, void *cd), void *cd);
// The 2 h + 1 lines side by side of a thick line.
void plotThickLineSteps(Point p1, Point p2, int halfWidth,
                        void (*line)(Point a, Point b, void *cd), void *cd);

// ---- the coordinates of the raster plots ----
//
// The Versatec and pixel plots share one mapping from root coordinates to
// raster dots, swath by swath; they never run at once.
struct plotRasterMap {
    Rect area;              // plotted, root coordinates, grown by one unit
    int scale, shift;       // dot = ((x - origin) * scale) >> shift
    int xOrigin, yOrigin;
    int swathY;             // raster line of the swath's bottom
    Rect swathClip;         // the area's dots in this swath
    int crossSize;          // dots
    Transform inverse;      // root -> the context's cell
};
extern plotRasterMap plotMap;

// Finds the scale and shift that map the area's width to dots; FALSE after
// the message that the area is too wide.
bool plotRasterScale(int dots);
void plotVersTransRect(const Rect *root, Rect *raster);
// The swath's paint and label search areas, in the context's cell.
void plotSwathAreas(const Rect *fontBox, Rect *paintArea, Rect *labelArea);
// Starts swath s of a raster height lines by width dots: its clip and the
// contexts of its paint and label searches; FALSE when the area has no
// dots in it.
bool plotSwathStart(int s, int height, int width, HierContext *scx, HierContext *paint,
                    HierContext *labels);
// The text origin of a label of extent text, for the raster plots.
void plotRasterLabelOrigin(const Rect *raster, int pos, const Rect *text, Point *origin);

// Sets up the mapping for the context's area at dots across a raster of
// width dots; FALSE after a message when it cannot be rasterised.
bool plotRasterSetup(HierContext *scx, int dots, int width);
// The plot's raster lines in whole swaths; -1 after a message.
long long plotRasterLines(int swathHeight);
// The raster fonts' loading, for the label, cell-name and use-id texts;
// FALSE when one cannot be loaded (after the loader's message).
bool plotLoadRasterFonts();

// How a raster plot draws the marks both raster plots share: solid dots,
// cleared dots (NULL: nothing is cleared under label texts), slanted lines
// and texts, each clipped to the swath.
struct plotPen {
    void (*fill)(const Rect *dots, void *cd);
    void (*clear)(const Rect *dots, void *cd);
    void (*thickLine)(Point a, Point b, int halfWidth, void *cd);
    void (*text)(RasterFont *font, const char *text, const Point *origin, void *cd);
    void *cd;
};
bool plotClipToSwath(Rect *r);
// A line of a root rectangle (a slanted one from corner to corner), h dots
// thick on each side; a rectangle's four sides.
void plotPenLine(const plotPen *pen, const Rect *root, int h);
void plotPenOutline(const plotPen *pen, const Rect *root, int h);
// A label's mark and text; a subcell's outline (h thick) and, with the
// second pen, its names.
void plotPenLabel(const plotPen *pen, HierContext *scx, Label *lab);
void plotPenCell(const plotPen *pen, const plotPen *names, HierContext *scx, int h);

// A word for the shell: as it is when it holds nothing the shell reads
// specially, else in single quotes.
std::string plotShellWord(const std::string &word);
// The spool command of the template for a printer and a file.
std::string plotSpoolCommand(const char *pattern, const char *printer, const char *file);

// The swath buffer's bytes for a width and height; FALSE after a message
// when they exceed PLOT_MAX_BUFFER.
bool plotBufferFits(long long bytes, const char *what);

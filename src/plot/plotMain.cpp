// plot: the table of plot kinds with the "plot" technology section that
// fills their styles, the plot parameters, and what the plots share: the
// outlines of paint, the question before a long plot, temporary files.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "plot/plotInt.h"

#include "commands/commands.h"
#include "router/router.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// ---- the kinds of plot ----

struct plotStyleKind {
    // The word after "style" that selects this kind, compared exactly.
    const char *name;
    void (*init)();
    // Receives each line that follows while the kind is selected.
    bool (*line)(const char *sectionName, int argc, char *argv[]);
};

// plotCurStyle holds an index into this table. A new kind needs only a row here to be initialised
// and to receive its lines.
static const plotStyleKind plotStyles[] = {
    {"postscript", plotPSTechInit, plotPSTechLine},
    {"gremlin", PlotGremlinTechInit, PlotGremlinTechLine},
    {"versatec", plotVersTechInit, plotVersTechLine},
    {"pnm", plotPNMTechInit, plotPNMTechLine},
    {"colorversatec", plotColorVersTechInit, plotColorVersTechLine},
    {"pixels", plotPixTechInit, plotPixTechLine},
};
#define PLOT_NUM_KINDS ((int) (sizeof plotStyles / sizeof plotStyles[0]))

// -1: no "style" line yet in this section; -2: lines are being dropped.
static int plotCurStyle = -1;

// Empties the styles of every kind before a technology is read and forgets any selected kind, so
// the section has to start with a "style" line.
void PlotTechInit()
{
    PlotRastInit();
    plotCurStyle = -1;
    for (int i = 0; i < PLOT_NUM_KINDS; i++) (*plotStyles[i].init)();
}

// Selects a kind or passes the line to the selected one. After "style gremlin" the index is 1, and
// the lines up to the next "style" go to PlotGremlinTechLine. Every line needs at least one word,
// since argv[0] is read before argc is looked at.
bool PlotTechLine(const char *sectionName, int argc, char *argv[])
{
    if (strcmp(argv[0], "style") == 0) {
        if (argc != 2) {
            TechError("\"style\" lines must have exactly two arguments\n");
            return true;
        }
        // Set before the search, so a name that matches nothing leaves the section dropping lines.
        plotCurStyle = -2;
        for (int i = 0; i < PLOT_NUM_KINDS; i++)
            if (strcmp(argv[1], plotStyles[i].name) == 0) {
                plotCurStyle = i;
                break;
            }
        if (plotCurStyle == -2) TechError("Plot style \"%s\" doesn't exist.  Ignoring.\n", argv[1]);
        return true;
    }
    if (plotCurStyle == -1) {
        TechError("Must declare a plot style before anything else.\n");
        // Switching to dropping makes the complaint appear once, not for every line before the
        // first "style".
        plotCurStyle = -2;
        return true;
    }
    if (plotCurStyle == -2) return true;
    return (*plotStyles[plotCurStyle].line)(sectionName, argc, argv);
}

void PlotTechFinal()
{
    plotCurStyle = -1;
}

// ---- the parameters ----

int PlotShowCellNames = 1;
char *PlotPSIdFont = nullptr;
char *PlotPSNameFont = nullptr;
char *PlotPSLabelFont = nullptr;
int PlotPSIdSize = 8;
int PlotPSNameSize = 12;
int PlotPSLabelSize = 12;
// Letter paper at 72 points an inch: 612 is 8.5 inches and 792 is 11. The margin of 72 is one
// inch.
int PlotPSWidth = 612;
int PlotPSHeight = 792;
int PlotPSMargin = 72;
char *PlotVersIdFont = nullptr;
char *PlotVersNameFont = nullptr;
char *PlotVersLabelFont = nullptr;
char *PlotTempDirectory = nullptr;
int PlotVersDotsPerInch = 200;
char *PlotVersPrinter = nullptr;
char *PlotVersCommand = nullptr;
int PlotVersSwathHeight = 64;
// The black-and-white width. Setting the color parameter replaces it with 6848 or puts 7040 back.
int PlotVersWidth = 7040;
int PlotVersColor = 0;
int PlotPixWidth = 512;
int PlotPixHeight = 512;
int PlotPNMmaxmem = 10240;
int PlotPNMbg[3] = {255, 255, 255};

// Lookup returns a position in this list, and that position indexes plotParams. The two must keep
// the same order, and the null entry ends the search.
static const char *const plotParamNames[] = {
    "showcellnames", "ps_cellidfont", "ps_namefont", "ps_labelfont", "ps_cellidsize",
    "ps_namesize",   "ps_labelsize",  "ps_width",    "ps_height",    "ps_margin",
    "cellidfont",    "cellnamefont",  "labelfont",   "directory",    "dotsperinch",
    "printer",       "spoolcommand",  "swathheight", "width",        "color",
    "pixwidth",      "pixheight",     "pnmmaxmem",   "pnmbgr",       "pnmbgg",
    "pnmbgb",        nullptr,
};

// The kind tells PlotSetParam how to write through the untyped pointer: booleans and integers as
// int, strings as char pointers.
enum plotParamKind { PARAM_BOOL, PARAM_STRING, PARAM_INT };

// Each parameter in the order of the names: where it lives, the least
// (and most) value an integer may have, and the message on a bad value.
struct plotParam {
    plotParamKind kind;
    // Must point at a variable of the type the kind implies; the compiler cannot check this.
    void *value;
    // Both limits are inclusive and are read only for integers.
    int least, most;
    // Null for strings, which are accepted without a check.
    const char *message;
};

static const plotParam plotParams[] = {
    {PARAM_BOOL, &PlotShowCellNames, 0, 0, "ShowCellNames can only be \"true\" or \"false\".\n"},
    {PARAM_STRING, &PlotPSIdFont, 0, 0, nullptr},
    {PARAM_STRING, &PlotPSNameFont, 0, 0, nullptr},
    {PARAM_STRING, &PlotPSLabelFont, 0, 0, nullptr},
    {PARAM_INT, &PlotPSIdSize, 1, INT32_MAX, "PS_cellIdSize must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPSNameSize, 1, INT32_MAX,
     "PS_cellNameSize must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPSLabelSize, 1, INT32_MAX, "PS_labelSize must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPSWidth, 1, INT32_MAX, "PS_Width must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPSHeight, 1, INT32_MAX, "PS_Height must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPSMargin, 0, INT32_MAX,
     "PS_Margin must be an integer greater than or equal to zero.\n"},
    {PARAM_STRING, &PlotVersIdFont, 0, 0, nullptr},
    {PARAM_STRING, &PlotVersNameFont, 0, 0, nullptr},
    {PARAM_STRING, &PlotVersLabelFont, 0, 0, nullptr},
    {PARAM_STRING, &PlotTempDirectory, 0, 0, nullptr},
    {PARAM_INT, &PlotVersDotsPerInch, 1, INT32_MAX,
     "DotsPerInch must be an integer greater than zero.\n"},
    {PARAM_STRING, &PlotVersPrinter, 0, 0, nullptr},
    {PARAM_STRING, &PlotVersCommand, 0, 0, nullptr},
    {PARAM_INT, &PlotVersSwathHeight, 1, INT32_MAX,
     "SwathHeight must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotVersWidth, 1, INT32_MAX, "Width must be an integer greater than zero.\n"},
    {PARAM_BOOL, &PlotVersColor, 0, 0, "Color can only be \"true\" or \"false\".\n"},
    {PARAM_INT, &PlotPixWidth, 1, INT32_MAX, "PixWidth must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPixHeight, 1, INT32_MAX, "PixHeight must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPNMmaxmem, 1, INT32_MAX, "pnmmaxmem must be an integer greater than zero.\n"},
    {PARAM_INT, &PlotPNMbg[0], 0, 255, "pnmbgr must be an integer in [0,255]\n"},
    {PARAM_INT, &PlotPNMbg[1], 0, 255, "pnmbgg must be an integer in [0,255]\n"},
    {PARAM_INT, &PlotPNMbg[2], 0, 255, "pnmbgb must be an integer in [0,255]\n"},
};
// Positions in plotParams that need extra work after a change. They have to be renumbered when an
// entry is inserted before them.
enum { PARAM_COLOR = 19, PARAM_PNMBGR = 23 };

// Finds the parameter, checks the value by its kind and stores it. A rejected value gives a
// message and leaves the parameter as it was; an unknown name also prints the whole list.
void PlotSetParam(const char *name, const char *value)
{
    int which = Lookup(name, plotParamNames);
    if (which < 0) {
        TxError("\"%s\" isn't a valid plot parameter.\n", name);
        PlotPrintParams();
        return;
    }
    const plotParam &p = plotParams[which];
    switch (p.kind) {
    case PARAM_BOOL: {
        // The order makes the index the value to store: "false" is 0 and "true" is 1.
        static const char *const answers[] = {"false", "true", nullptr};
        int b = Lookup(value, answers);
        if (b < 0) {
            TxError("%s", p.message);
            return;
        }
        *(int *) p.value = b;
        // This overwrites a width set earlier, even when the color value has not changed, so a
        // custom width must be set after color.
        if (which == PARAM_COLOR) PlotVersWidth = b ? 6848 : 7040;
        break;
    }
    case PARAM_STRING: StrDup((char **) p.value, value); break;
    case PARAM_INT: {
        int v;
        // The tests run in this order because v has a value only once StrToInt has succeeded. For
        // pnmbgr, 255 passes and 256 is refused.
        if (!StrIsInt(value) || !StrToInt(value, &v) || v < p.least || v > p.most) {
            TxError("%s", p.message);
            return;
        }
        *(int *) p.value = v;
        // The three background components are the last entries, so one comparison covers them. The
        // colour map holds its own copy, which would otherwise keep the old background.
        if (which >= PARAM_PNMBGR) PlotPNMSetBackground();
        break;
    }
    }
}

void PlotPrintParams()
{
    TxPrintf("General plotting parameters are:\n");
    TxPrintf("    showCellNames: %s\n", PlotShowCellNames ? "true" : "false");
    TxPrintf("Postscript plotting parameters are:\n");
    TxPrintf("    PS_cellIdFont:  \"%s\"\n", PlotPSIdFont);
    TxPrintf("    PS_cellNameFont:\"%s\"\n", PlotPSNameFont);
    TxPrintf("    PS_labelFont:   \"%s\"\n", PlotPSLabelFont);
    TxPrintf("    PS_cellIdSize:  %d\n", PlotPSIdSize);
    TxPrintf("    PS_cellNameSize:%d\n", PlotPSNameSize);
    TxPrintf("    PS_labelSize:   %d\n", PlotPSLabelSize);
    // Points are also shown in inches, 72 to the inch, so 612 prints as 8.500.
    TxPrintf("    PS_width:       %d (%.3f in)\n", PlotPSWidth, PlotPSWidth / 72.0);
    TxPrintf("    PS_height:      %d (%.3f in)\n", PlotPSHeight, PlotPSHeight / 72.0);
    TxPrintf("    PS_margin:      %d (%.3f in)\n", PlotPSMargin, PlotPSMargin / 72.0);
    TxPrintf("Versatec plotting parameters are:\n");
    TxPrintf("    cellIdFont:    \"%s\"\n", PlotVersIdFont);
    TxPrintf("    cellNameFont:  \"%s\"\n", PlotVersNameFont);
    TxPrintf("    directory:     \"%s\"\n", PlotTempDirectory);
    TxPrintf("    dotsPerInch:   %d\n", PlotVersDotsPerInch);
    TxPrintf("    labelFont:     \"%s\"\n", PlotVersLabelFont);
    TxPrintf("    printer:       \"%s\"\n", PlotVersPrinter);
    TxPrintf("    spoolCommand:  \"%s\"\n", PlotVersCommand);
    TxPrintf("    swathHeight:   %d\n", PlotVersSwathHeight);
    TxPrintf("    width:         %d\n", PlotVersWidth);
    TxPrintf("    color:         %s\n", PlotVersColor ? "true" : "false");
    TxPrintf("Pixel plotting parameters are:\n");
    TxPrintf("    pixheight:   %d\n", PlotPixHeight);
    TxPrintf("    pixwidth:         %d\n", PlotPixWidth);
    TxPrintf("PNM plotting parameters are:\n");
    TxPrintf("    pnmmaxmem: %d KB\n", PlotPNMmaxmem);
    TxPrintf("    pnmbg: (%3d %3d %3d)\n", PlotPNMbg[0], PlotPNMbg[1], PlotPNMbg[2]);
}

// ---- the plot command ----

void PlotInit()
{
    // Static, so the table still exists after this function has returned and its address stays
    // good.
    static const CmdPlotProcs procs = {PlotPS,          PlotGremlin,  PlotVersatec,
                                       PlotPNM,         PlotPrintParams, PlotSetParam};
    CmdRegisterPlot(&procs, nullptr);
}

// ---- what the plots share ----

void plotParseStyleTypes(const char *text, TileTypeBitMask *mask)
{
    DBParseTypeList(text, mask);
    // The loop tests this copy while it adds to mask, so a contact added on the way does not bring
    // in further types of its own.
    TileTypeBitMask named = *mask;
    // A contact image brings the contact it is the image of.  An image that
    // two stacked contacts share brings neither: naming one contact (which
    // brings its images) must not bring the other.
    for (TileType image = TT_TECHDEPBASE; image < DBNumTypes; image++) {
        if (!TTMaskHasType(&named, image)) continue;
        TileType owner = -1;
        int owners = 0;
        // Counts the other types whose layer mask contains the image. owner keeps the last one
        // found, which is the only one when the count is 1.
        for (TileType c = TT_TECHDEPBASE; c < DBNumTypes; c++)
            if (c != image && TTMaskHasType(&DBLayerTypeMaskTbl[c], image)) {
                owner = c;
                owners++;
            }
        if (owners == 1) TTMaskSetType(mask, owner);
    }
    // Done last, so that the contacts added above are cut down as well.
    TTMaskAndMask(mask, &DBUserLayerBits);
}

// The letters must be capitals. When the word is refused, fill is left unchanged.
bool plotStyleFill(const char *word, int *fill)
{
    if (strcmp(word, "X") == 0)
        *fill = -1;
    else if (strcmp(word, "B") == 0)
        *fill = -2;
    else if (StrIsInt(word))
        *fill = atoi(word);
    else
        return false;
    return true;
}

int plotRouterWireWidth()
{
    return RtrLayer1Width > RtrLayer2Width ? RtrLayer1Width : RtrLayer2Width;
}

static void plotOutlineSegment(TreeContext *cxp, int x1, int y1, int x2, int y2,
                               void (*proc)(const Rect *segment, void *cdata), void *cdata)
{
    Rect side = {{x1, y1}, {x2, y2}}, root;
    GeoTransRect(&cxp->tc_scx->scx_trans, &side, &root);
    (*proc)(&root, cdata);
}

// Walks the corner stitches around the tile: rightwards below it, upwards on its left, leftwards
// above it and downwards on its right. Within a search for the types in mask, an edge between two
// such tiles is reported by neither, and an edge against another type is reported once.
void plotTileOutline(Tile *tile, TreeContext *cxp, const TileTypeBitMask *mask,
                     void (*proc)(const Rect *segment, void *cdata), void *cdata)
{
    int left = LEFT(tile), right = RIGHT(tile), bottom = BOTTOM(tile), top = TOP(tile);
    Tile *tp;
    // On the plane's own edge there is no neighbour to follow a stitch to, so each side is tested
    // before its walk.
    if (bottom > TiPlaneRect.r_ybot)
        for (tp = LB(tile); LEFT(tp) < right; tp = TR(tp)) {
            if (TTMaskHasType(mask, TiGetType(tp))) continue;
            // A neighbour may reach past the tile's corners, so the stretch is cut to the shared
            // part. For a tile from 0 to 10 and a neighbour below from -5 to 4, it runs from 0 to
            // 4.
            plotOutlineSegment(cxp, std::max(LEFT(tp), left), bottom, std::min(RIGHT(tp), right),
                               bottom, proc, cdata);
        }
    if (left > TiPlaneRect.r_xbot)
        for (tp = BL(tile); BOTTOM(tp) < top; tp = RT(tp)) {
            if (TTMaskHasType(mask, TiGetType(tp))) continue;
            plotOutlineSegment(cxp, left, std::max(BOTTOM(tp), bottom), left, std::min(TOP(tp), top),
                               proc, cdata);
        }
    // The RT stitch leads to the rightmost tile above, so this walk goes left and ends when a tile
    // no longer reaches past the left side.
    if (top < TiPlaneRect.r_ytop)
        for (tp = RT(tile); RIGHT(tp) > left; tp = BL(tp)) {
            if (TTMaskHasType(mask, TiGetType(tp))) continue;
            plotOutlineSegment(cxp, std::max(LEFT(tp), left), top, std::min(RIGHT(tp), right), top,
                               proc, cdata);
        }
    if (right < TiPlaneRect.r_xtop)
        for (tp = TR(tile); TOP(tp) > bottom; tp = LB(tp)) {
            if (TTMaskHasType(mask, TiGetType(tp))) continue;
            plotOutlineSegment(cxp, right, std::max(BOTTOM(tp), bottom), right,
                               std::min(TOP(tp), top), proc, cdata);
        }
}

// Repeats the question until the reply is empty, matches one of the two words or the input ends.
bool plotConfirm()
{
    static const char *const answers[] = {"no", "yes", nullptr};
    for (;;) {
        TxPrintf("Do you still want the plot? [yes] ");
        // The prompt has no newline, so it is flushed to be visible before the read waits.
        TxFlush();
        char line[33];
        if (TxGetLine(line, sizeof line) == nullptr || line[0] == '\0') return true;
        int answer = Lookup(line, answers);
        if (answer >= 0) return answer == 1;
    }
}

FILE *plotCreateTemp(char *nameTemplate)
{
    // mkstemp creates the file itself, so that nothing put in a shared
    // directory beforehand (a link to another file) is written through.
    int fd = mkstemp(nameTemplate);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "w");
    if (f == nullptr) {
        // close and unlink may change errno, and the caller is to see the reason fdopen failed.
        // Both are needed: without a stream nothing else would release the descriptor or remove
        // the empty file.
        int e = errno;
        close(fd);
        unlink(nameTemplate);
        errno = e;
    }
    return f;
}

// Ends the use of f whatever the result, so the caller must not touch the stream afterwards.
bool plotCloseOutput(FILE *f, const char *name)
{
    // Flushing first brings out errors on data still in the buffer; ferror also catches a write
    // that failed earlier in the plot.
    bool ok = fflush(f) == 0 && !ferror(f);
    int e = errno;
    // fclose stands first in the condition so that it runs even after a failure. Its own error is
    // taken only when nothing went wrong before, which keeps the first cause for the message.
    if (fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) TxError("I/O error in writing plot file \"%s\": %s.\n", name, strerror(e));
    return ok;
}

bool plotBufferFits(long long bytes, const char *what)
{
    if (bytes <= PLOT_MAX_BUFFER) return true;
    // The need is rounded up to whole KB. One byte over the limit then reads as 262145 KB against
    // 262144, not as two equal numbers.
    TxError("The %s would need %lld KB of memory; a plot may take at most %lld KB.\n", what,
            (bytes + 1023) / 1024, PLOT_MAX_BUFFER / 1024);
    return false;
}

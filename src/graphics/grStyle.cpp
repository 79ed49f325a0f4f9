// Display styles, stipples, the colour map and glyphs: their files and the
// tables they fill, and handing the tables to the display driver.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/grInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Indexed by the style number at the start of each line in the display_styles section.
GrDisplayStyle GrDisplayStyles[GR_NUM_STYLES];
int GrStipples[GR_NUM_STIPPLES][8];
// Tells a stipple that was loaded with all rows zero from one that was not loaded; GrResetStyles
// sends just the marked ones.
bool GrStippleDefined[GR_NUM_STIPPLES];
int GrHighestStipple = 0;
// Three bytes for each colour in the order red, green, blue, so colour 5 takes bytes 15 to 17.
unsigned char GrColorMap[GR_NUM_COLORS * 3];
// Owned here: grResetStyleTables and GrLoadCursors free it, so nobody else may free it or hold on
// to it across those calls.
GrGlyphs *GrCursorGlyphs = nullptr;
int grNumBitPlanes = 8;
// Has one bit set for each plane in grNumBitPlanes, and the two must change together: 8 planes
// give 0377.
int grBitPlaneMask = 0377;
// Maps a seven-bit character to the style whose line in the styles file names it. GrReadGlyphs
// turns glyph characters into style numbers through it, and a character that no style claims gives
// 0.
int grStyleOfChar[128];

// Holds 100 characters, the same limit as the file name format in GrLoadStyles, so a reload opens
// the same file even when the name was cut.
char grStylesName[101] = "";
char *grStylesPath = nullptr;
char *grStylesLibPath = nullptr;

// Brings the tables back to their start values without telling the driver. The glyphs are freed
// before the pointer is cleared, as it is the module's own reference to them.
void grResetStyleTables()
{
    memset(GrDisplayStyles, 0, sizeof GrDisplayStyles);
    memset(GrStipples, 0, sizeof GrStipples);
    memset(GrStippleDefined, 0, sizeof GrStippleDefined);
    GrHighestStipple = 0;
    memset(GrColorMap, 0, sizeof GrColorMap);
    if (GrCursorGlyphs != nullptr) GrFreeGlyphs(GrCursorGlyphs);
    GrCursorGlyphs = nullptr;
    grNumBitPlanes = 8;
    grBitPlaneMask = 0377;
    memset(grStyleOfChar, 0, sizeof grStyleOfChar);
    grCurStyle = GrCurrentStyle{0, 0, 0, GR_FILL_SOLID, 0, false};
    grNumRects = 0;
    grStylesName[0] = '\0';
    StrDup(&grStylesPath, nullptr);
    StrDup(&grStylesLibPath, nullptr);
}

// The longest line of a display styles file.
#define GR_STYLE_LINE_MAX 199

// Fill names in the order of the GR_FILL_* numbers.
static const char *const grFillNames[] = {"solid", "cross", "outline", "stipple", "grid"};

// ---- reading lines ----

enum { GR_LINE_EOF, GR_LINE_WHOLE, GR_LINE_LONG, GR_LINE_STOPPED };

// Reads one line into text, at most max characters of it and then its
// newline when it has one; the rest of a longer line is read and dropped
// (GR_LINE_LONG).  Dropping it heeds the interrupt (GR_LINE_STOPPED) and the
// terminate signal: a file without newlines must not hold the program.
static int grReadLine(FILE *f, std::string *text, size_t max)
{
    text->clear();
    bool longer = false;
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
        // The limit is tested for each character, so memory stays bounded whatever the length of
        // the line.
        if (text->size() < max) {
            text->push_back((char) c);
            continue;
        }
        longer = true;
        SigCheckTerminate();
        if (SigInterruptPending) return GR_LINE_STOPPED;
    }
    // A last line without a newline is still returned as a line; the end of the file is reported
    // by the next call.
    if (c == EOF && text->empty() && !longer) return GR_LINE_EOF;
    if (c == '\n') text->push_back('\n');
    return longer ? GR_LINE_LONG : GR_LINE_WHOLE;
}

// ---- display styles ----

// Stipple numbers the table can hold and the driver accepts.
static int grStippleLimit()
{
    // The smaller of the two limits, so that a number which passes is good both as a table index
    // and for the driver.
    return GrNumStipples < GR_NUM_STIPPLES ? GrNumStipples : GR_NUM_STIPPLES;
}

static bool grBlankLine(const char *line)
{
    for (; *line != '\0'; line++)
        if (!isspace((unsigned char) *line)) return false;
    return true;
}

// One line of the display_styles section; FALSE when it is in error.
static bool grStyleLine(const char *line)
{
    int num, mask, color, outline, stipple;
    char fillName[41], ch;
    // Mask, colour and outline are octal and the style and stipple numbers decimal. The line "3 1
    // 17 0 solid 0 a" sets style 3 with mask 1 and colour 15, and gives the character 'a' to style
    // 3. The width 40 leaves room for the terminator in fillName, and the blank before %c skips
    // the spaces before the character.
    if (sscanf(line, "%d %o %o %o %40s %d %c", &num, &mask, &color, &outline, fillName,
               &stipple, &ch) < 7)
        return false;
    // Checked before anything is stored, since num is used as the index below.
    if (num < 0 || num >= GR_NUM_STYLES) return false;

    bool ok = true;
    int fill = -1;
    for (int i = 0; i < (int) (sizeof grFillNames / sizeof grFillNames[0]); i++)
        if (strcmp(fillName, grFillNames[i]) == 0) fill = i;
    if (fill < 0) ok = false;
    if (stipple < 0 || stipple >= grStippleLimit()) ok = false;

    GrDisplayStyle *ds = &GrDisplayStyles[num];
    // Mask and colour are cut to the planes named in the section header, which is why the header
    // must have been read first. With 4 planes an octal 37 becomes 17.
    ds->mask = mask & grBitPlaneMask;
    ds->color = color & grBitPlaneMask;
    ds->outline = outline;
    ds->fill = fill;
    ds->stipple = stipple;
    // The lookup has 128 entries, so the character is reduced to seven bits. When two styles name
    // the same character the later line wins.
    grStyleOfChar[ch & 0177] = num;
    return ok;
}

// One line of the stipples section; FALSE when it is in error.
static bool grStippleLine(const char *line)
{
    int num, r[8];
    // The stipple number is decimal and its eight rows are octal; all nine must be present.
    if (sscanf(line, "%d %o %o %o %o %o %o %o %o", &num, &r[0], &r[1], &r[2], &r[3], &r[4],
               &r[5], &r[6], &r[7]) < 9)
        return false;
    if (num < 0 || num >= grStippleLimit()) return false;
    for (int i = 0; i < 8; i++) GrStipples[num][i] = r[i];
    GrStippleDefined[num] = true;
    if (num > GrHighestStipple) GrHighestStipple = num;
    // Sent at once when a driver is present. For a driver that is installed later, GrResetStyles
    // sends the stored rows.
    if (GrDefineStippleProc != nullptr) (*GrDefineStippleProc)(num, GrStipples[num]);
    return true;
}

// Passes the stored arguments back, which GrLoadStyles recognises by address and does not copy
// onto themselves. A driver that has changed GrStyleType calls this to get the styles of its new
// type.
int GrReloadStyles()
{
    return GrLoadStyles(grStylesName, grStylesPath, grStylesLibPath);
}

// Returns 0 when all went well, -1 for a file with errors and -2 when the file can't be opened.
// The arguments are recorded before the file is opened, so GrReloadStyles can repeat a load that
// failed. Good lines of a faulty file stay in effect, as the tables are filled while reading.
int GrLoadStyles(const char *techStyle, const char *path, const char *libPath)
{
    // The arguments may be these very copies.
    if (techStyle != grStylesName)
        snprintf(grStylesName, sizeof grStylesName, "%s", techStyle);
    if (path != grStylesPath)
        StrDup(&grStylesPath, path);
    if (libPath != grStylesLibPath)
        StrDup(&grStylesLibPath, libPath);

    // Only the character lookup is cleared. Styles and stipples from an earlier load stay unless
    // this file sets them again.
    for (int i = 0; i < 128; i++) grStyleOfChar[i] = 0;

    char name[256];
    // Each part is cut at 100 characters, so the longest name has 100 + 1 + 100 + 8 = 209 and fits
    // the buffer.
    snprintf(name, sizeof name, "%.100s.%.100s.dstyle5", techStyle, GrStyleType);
    FILE *f = PathOpen(name, "r", nullptr, path, libPath, nullptr);
    if (f == nullptr) {
        TxError("Couldn't open display styles file \"%s\"\n", name);
        return -2;
    }

    // The first line that is not a comment, and the first one after each
    // line of blanks, names a section.
    enum { HEADER, STYLES, STIPPLES, SKIP } section = HEADER;
    bool failed = false;
    bool haveStyles = false;
    std::string text;
    int end;
    while ((end = grReadLine(f, &text, GR_STYLE_LINE_MAX)) != GR_LINE_EOF) {
        if (end == GR_LINE_STOPPED) {
            TxError("Reading of display styles file \"%s\" interrupted.\n", name);
            failed = true;
            break;
        }
        const char *line = text.c_str();
        // Tested before the length, so a long comment line is dropped without a message. A comment
        // does not end a section either.
        if (line[0] == '#') continue;
        // Lines hold at most 199 characters: a longer one (a long remark)
        // is left out whole rather than read in pieces.
        if (end == GR_LINE_LONG) {
            TxError("Line of more than %d characters in .dstyle file ignored.\n",
                    GR_STYLE_LINE_MAX);
            continue;
        }
        if (grBlankLine(line)) {
            section = HEADER;
            continue;
        }
        if (section == HEADER) {
            // As large as the longest line with its terminator, so the width 199 in the format
            // can't overrun it.
            char word[GR_STYLE_LINE_MAX + 1];
            int planes = 8;
            int n = sscanf(line, "%199s %d", word, &planes);
            if (strcmp(word, "display_styles") == 0) {
                // A header without a number means 8 planes.
                if (n < 2) planes = 8;
                if (planes < 1 || planes > 8) {
                    // Further lines would be read against a wrong plane mask.
                    TxError("Bad number of bit planes in .dstyle file: %d\n", planes);
                    fclose(f);
                    return -1;
                }
                grNumBitPlanes = planes;
                // For 4 planes this is 16 - 1 = 15. It must be set before the first style line,
                // because grStyleLine masks with it.
                grBitPlaneMask = (1 << planes) - 1;
                section = STYLES;
                haveStyles = true;
            } else if (strcmp(word, "stipples") == 0) {
                section = STIPPLES;
            } else {
                TxError("Bad section name \"%s\" in .dstyle file.\n", word);
                // The lines of an unknown section are passed over until a blank line. It gets a
                // message but does not make the load fail.
                section = SKIP;
            }
            continue;
        }
        bool ok = true;
        if (section == STYLES)
            ok = grStyleLine(line);
        else if (section == STIPPLES)
            ok = grStippleLine(line);
        if (!ok) {
            // Reading goes on after a bad line, so one run reports all the bad lines. The text
            // still has its own newline where the file had one.
            TxError("Style line contained format error: %s", line);
            failed = true;
        }
    }
    // An empty file, another kind of file or a directory of that name would
    // leave every style blank.
    if (!haveStyles) {
        TxError("No display_styles section in display styles file \"%s\"\n", name);
        failed = true;
    }
    if (fclose(f) != 0) TxError("Could not close styles file.\n");
    return failed ? -1 : 0;
}

// Hands the cursors and the loaded stipples to the driver again from the tables, without reading a
// file, for a display that has lost them or was set up after they were loaded.
void GrResetStyles()
{
    if (GrCursorGlyphs != nullptr && GrDefineCursorProc != nullptr)
        (*GrDefineCursorProc)(GrCursorGlyphs);
    if (GrDefineStippleProc == nullptr) return;
    for (int i = 0; i < GR_NUM_STIPPLES; i++)
        if (GrStippleDefined[i]) (*GrDefineStippleProc)(i, GrStipples[i]);
}

// The styles must be loaded first, because glyph characters become style numbers while the file is
// read; a later change of styles does not alter glyphs already loaded.
bool GrLoadCursors(const char *path, const char *libPath)
{
    // The old cursors go before the new file is read. When reading fails the pointer therefore
    // stays null, and GrResetStyles skips the cursors.
    if (GrCursorGlyphs != nullptr) {
        GrFreeGlyphs(GrCursorGlyphs);
        GrCursorGlyphs = nullptr;
    }
    if (!GrReadGlyphs(GrCursorType, path, libPath, &GrCursorGlyphs)) return false;
    // Not a failure: the glyphs stay in the table, and the result is still true.
    if (GrDefineCursorProc == nullptr)
        TxError("Display does not have a programmable cursor.\n");
    else
        (*GrDefineCursorProc)(GrCursorGlyphs);
    return true;
}

// ---- the colour map ----

static void grCMapName(char *buf, size_t size, const char *techStyle, const char *dispType,
                       const char *monType)
{
    // At most 80 + 1 + 80 + 1 + 80 = 242 characters, which fits the callers' 256 bytes. The
    // extension is left to PathOpen.
    snprintf(buf, size, "%.80s.%.80s.%.80s", techStyle, dispType, monType);
}

static void grSendCMap()
{
    if (GrSetCMapProc != nullptr) (*GrSetCMapProc)(GrColorMap);
}

// Each line of the file gives red, green, blue and the last colour number it covers, starting
// after the line before. With "255 0 0 4" and then "0 0 255 9", colours 0 to 4 are red and 5 to 9
// blue.
bool GrReadCMap(const char *techStyle, const char *dispType, const char *monType,
                const char *path, const char *libPath)
{
    if (dispType == nullptr) dispType = GrCMapType;
    if (dispType == nullptr) return true;

    char name[256];
    grCMapName(name, sizeof name, techStyle, dispType, monType);
    FILE *f = PathOpen(name, "r", ".cmap1", path, libPath, nullptr);
    if (f == nullptr) {
        TxError("Couldn't open color map file \"%s.cmap1\"\n", name);
        return false;
    }
    // Read aside: a map refused half-way leaves the colours as they were,
    // so that the table and the display never disagree.
    unsigned char map[GR_NUM_COLORS * 3];
    memcpy(map, GrColorMap, sizeof map);
    // The lowest colour number not yet covered by a line.
    int next = 0;
    while (true) {
        int red, green, blue, last;
        if (fscanf(f, "%d %d %d %d", &red, &green, &blue, &last) != 4) {
            TxError("Syntax error in color map file \"%s.cmap1\"\n", name);
            fclose(f);
            return false;
        }
        // A line must cover at least one new colour, so the numbers have to rise. The upper bound
        // keeps the loop below inside the map.
        if (last < next || last > 255) {
            TxError("Colors in map are out of order or too large.\n");
            fclose(f);
            return false;
        }
        for (; next <= last; next++) {
            map[3 * next] = (unsigned char) (red & 0377);
            map[3 * next + 1] = (unsigned char) (green & 0377);
            map[3 * next + 2] = (unsigned char) (blue & 0377);
        }
        if (next >= 255) break;
    }
    // Reached only after the lines have been accepted; the table is replaced first, since
    // grSendCMap sends from it.
    memcpy(GrColorMap, map, sizeof map);
    grSendCMap();
    fclose(f);
    return true;
}

// Writes the table in the form GrReadCMap reads, with neighbouring colours that are equal joined
// into one line.
bool GrSaveCMap(const char *techStyle, const char *dispType, const char *monType,
                const char *path, const char *libPath)
{
    if (dispType == nullptr) dispType = GrCMapType;
    if (dispType == nullptr) return true;  // the display has no colour map
    char name[256];
    grCMapName(name, sizeof name, techStyle, dispType, monType);
    FILE *f = PathOpen(name, "w", ".cmap1", path, libPath, nullptr);
    if (f == nullptr) {
        TxError("Couldn't write color map file \"%s.cmap1\"\n", name);
        return false;
    }
    // Points to the first colour of the run being collected. If colours 0 to 4 are equal and 5
    // differs, the loop writes a line ending in 4 when i is 5, and a new run begins there.
    const unsigned char *run = &GrColorMap[0];
    for (int i = 1; i < GR_NUM_COLORS; i++) {
        const unsigned char *c = &GrColorMap[3 * i];
        if (memcmp(c, run, 3) == 0) continue;
        fprintf(f, "%d %d %d %d\n", run[0], run[1], run[2], i - 1);
        run = c;
    }
    // The last run has no differing colour after it to make the loop write it, so it is written
    // here.
    fprintf(f, "%d %d %d 255\n", run[0], run[1], run[2]);
    // Buffered output may fail only when it is flushed, so the result of closing decides whether
    // the map was saved.
    bool ok = fclose(f) == 0;
    if (!ok) TxError("Couldn't write color map file \"%s.cmap1\"\n", name);
    return ok;
}

// Sends the table as it stands to the display; the colours themselves do not change.
void GrResetCMap() { grSendCMap(); }

// A number outside the table gives black rather than an error.
void GrGetColor(int color, int *red, int *green, int *blue)
{
    if (color < 0 || color >= GR_NUM_COLORS) {
        *red = *green = *blue = 0;
        return;
    }
    *red = GrColorMap[3 * color];
    *green = GrColorMap[3 * color + 1];
    *blue = GrColorMap[3 * color + 2];
}

// Keeps the low eight bits of each part, so 256 is stored as 0. The whole map goes to the driver
// each time; GrPutManyColors changes many entries with a single send.
void GrPutColor(int color, int red, int green, int blue)
{
    if (color < 0 || color >= GR_NUM_COLORS) return;
    GrColorMap[3 * color] = (unsigned char) (red & 0377);
    GrColorMap[3 * color + 1] = (unsigned char) (green & 0377);
    GrColorMap[3 * color + 2] = (unsigned char) (blue & 0377);
    grSendCMap();
}

// Sets each colour whose index agrees with color in the bits of a mask, so that a layer shows the
// same colour wherever it is combined with layers that do not hide it.
void GrPutManyColors(int color, int red, int green, int blue, int opaqueBit)
{
    int mask = color;
    // A colour using the opaque bit or a bit below it must match the opaque bit too. With
    // opaqueBit 32 and color 5 the mask is 37, so 5, 7 and 13 are set but 37 is not.
    if (color & (2 * opaqueBit - 1)) mask |= opaqueBit;
    // With the opaque bit set, all lower bits must match as well: color 33 gives mask 63, which
    // sets 33 and 97 but not 35.
    if (color & opaqueBit) mask |= opaqueBit - 1;
    for (int i = 0; i < GR_NUM_COLORS; i++) {
        if ((i & mask) != color) continue;
        GrColorMap[3 * i] = (unsigned char) (red & 0377);
        GrColorMap[3 * i + 1] = (unsigned char) (green & 0377);
        GrColorMap[3 * i + 2] = (unsigned char) (blue & 0377);
    }
    grSendCMap();
}

// ---- glyphs ----

void GrFreeGlyphs(GrGlyphs *glyphs)
{
    if (glyphs == nullptr) {
        ReportBotch("GrFreeGlyphs");
        return;
    }
    for (int i = 0; i < glyphs->gr_num; i++) {
        GrGlyph *g = glyphs->gr_glyph[i];
        if (g == nullptr) continue;
        // The cache belongs to whoever set gr_free, so it is released through that procedure,
        // before the glyph that holds the pointer is freed.
        if (g->gr_free != nullptr && g->gr_cache != nullptr) (*g->gr_free)(g->gr_cache);
        // The pixels lie in the same block as the glyph and go with it; a separate free of
        // gr_pixels would be wrong.
        freeZamix(g);
    }
    freeZamix(glyphs);
}

// Glyph sizes beyond these are taken for a damaged file: each limit, and
// the pixels of all glyphs together (a few MB), checked before anything is
// allocated.
#define GR_MAX_GLYPH_SIDE 1024
#define GR_MAX_GLYPHS 4096
// Equals 4194304 pixels, for example four glyphs of 1024 by 1024.
#define GR_MAX_GLYPH_PIXELS (1 << 22)

// Expects sizes already checked by GrReadGlyphs. The pixels start as style 0 and the origin at the
// lower left corner, which stays when the file marks none.
static GrGlyphs *grNewGlyphs(int num, int width, int height)
{
    GrGlyphs *list = (GrGlyphs *) mallocZamix(sizeof(GrGlyphs) + num * sizeof(GrGlyph *));
    list->gr_num = num;
    // The pointer array follows the header in the same block, so freeing the list frees both.
    list->gr_glyph = (GrGlyph **) (list + 1);
    size_t pixels = (size_t) width * (size_t) height;
    for (int i = 0; i < num; i++) {
        GrGlyph *g = (GrGlyph *) mallocZamix(sizeof(GrGlyph) + pixels * sizeof(int));
        g->gr_origin.p_x = 0;
        g->gr_origin.p_y = 0;
        g->gr_xsize = width;
        g->gr_ysize = height;
        g->gr_cache = nullptr;
        g->gr_free = nullptr;
        g->gr_pixels = (int *) (g + 1);
        memset(g->gr_pixels, 0, pixels * sizeof(int));
        list->gr_glyph[i] = g;
    }
    return list;
}

// Such lines are passed over anywhere in the file, also between the rows of a glyph, so blank
// lines can separate glyphs without being counted.
static bool grSkippedGlyphLine(const std::string &line)
{
    return line.empty() || line[0] == '#' || grBlankLine(line.c_str());
}

static void grGlyphLineError(const char *file, const char *why, const std::string &line)
{
    // Works on a copy without the newline, so that the closing quote stays on the same line of the
    // message.
    std::string shown = line;
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    TxError("Error in glyph file '%s', %s\n ", file, why);
    TxError("Line in error is '%s'\n", shown.c_str());
}

// Expects a line "size number width height" and then height lines for each glyph. On success the
// caller owns the list and releases it with GrFreeGlyphs; on failure what was built is freed and
// *result is left untouched.
bool GrReadGlyphs(const char *name, const char *path, const char *libPath, GrGlyphs **result)
{
    char *found = nullptr;
    FILE *f = PathOpen(name, "r", ".glyphs", path, libPath, &found);
    if (f == nullptr) {
        TxError("Couldn't read glyphs file \"%s.glyphs\"\n", name);
        return false;
    }
    // Messages name the file that was actually found, or the requested name when no path came
    // back.
    std::string file = found != nullptr ? found : name;

    GrGlyphs *list = nullptr;
    int num = 0, width = 0, height = 0;
    int glyph = 0, row = 0;  // the next row to fill
    bool ok = true;

    std::string line;
    int end;
    // A row needs two characters a pixel; what follows is never read.
    while ((end = grReadLine(f, &line, 2 * GR_MAX_GLYPH_SIDE + 2)) != GR_LINE_EOF) {
        if (end == GR_LINE_STOPPED) {
            TxError("Reading of glyph file '%s' interrupted.\n", file.c_str());
            ok = false;
            break;
        }
        if (grSkippedGlyphLine(line)) continue;
        // The first line that is not skipped must be the size line; the list exists only after it
        // has been accepted.
        if (list == nullptr) {
            // The sides are checked before the product, which is taken in long long: 4096 glyphs
            // of 1024 by 1024 would make 2 to the power 32 and overflow an int. Zero glyphs are
            // allowed.
            if (sscanf(line.c_str(), "size %d %d %d", &num, &width, &height) != 3
                || num < 0 || num > GR_MAX_GLYPHS || width < 1 || width > GR_MAX_GLYPH_SIDE
                || height < 1 || height > GR_MAX_GLYPH_SIDE
                || (long long) num * width * height > GR_MAX_GLYPH_PIXELS) {
                TxError("Format error in  file '%s'\n", file.c_str());
                ok = false;
                break;
            }
            list = grNewGlyphs(num, width, height);
            // The file gives the top row first, while row 0 is the bottom one, so rows are filled
            // downwards.
            row = height - 1;
            continue;
        }
        // Extra lines bring a message but no failure, as all the glyphs are already complete.
        if (glyph >= num) {
            TxError("Extra lines at end of glyph file '%s'\n", file.c_str());
            break;
        }
        GrGlyph *g = list->gr_glyph[glyph];
        const char *cp = line.c_str();
        // Each pixel is one character followed by a separator. For width 3 the line "a*b c" gives
        // the pixels a, b and c, with the origin at column 0.
        for (int col = 0; col < width && ok; col++) {
            char c = *cp;
            if (c == '\0') {
                grGlyphLineError(file.c_str(), "line is too short.", line);
                ok = false;
                break;
            }
            if (c == ' ' || c == '\t' || c == '\n') {
                grGlyphLineError(file.c_str(), "white space is not a valid glyph character",
                                 line);
                ok = false;
                break;
            }
            GR_GLYPH_PIXEL(g, col, row) = grStyleOfChar[c & 0177];
            cp++;
            char sep = *cp;
            // A '*' as separator puts the origin on the pixel before it. If a glyph has several,
            // the last one read counts.
            if (sep == '*') {
                g->gr_origin.p_x = col;
                g->gr_origin.p_y = row;
            }
            // The last pixel needs no separator, so its line may end right after it; for the
            // others the separator is stepped over.
            if (col < width - 1) {
                if (sep == '\0') {
                    grGlyphLineError(file.c_str(), "line is too short.", line);
                    ok = false;
                    break;
                }
                cp++;
            }
        }
        if (!ok) break;
        // Below the bottom row the glyph is finished, and the next one starts at its top row.
        if (--row < 0) {
            glyph++;
            row = height - 1;
        }
    }

    // Catches a file without a size line and one that ends inside a glyph. An error already
    // reported gets no second message.
    if (ok && (list == nullptr || glyph < num)) {
        TxError("Unexpected end of file in file '%s'\n", file.c_str());
        ok = false;
    }
    fclose(f);
    if (!ok) {
        if (list != nullptr) GrFreeGlyphs(list);
        return false;
    }
    *result = list;
    return true;
}

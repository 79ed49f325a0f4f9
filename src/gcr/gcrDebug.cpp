// Channel files (read, routed stand-alone, written), the printout of a
// routed channel with its statistics, the density report, the column
// consistency check and the pin listings.

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gcr/gcr.h"
#include "gcr/gcrInt.h"
#include "misc/misc.h"
#include "textio/textio.h"

// ---- reading ----

// Channel files written by the dumps carry outside net values, which may
// be wider than an int.
static bool gcrReadNet(FILE *file, GCRNet **net)
{
    long value;
    // Text that is not a number and the end of the file both end up here, and *net is then left as
    // it was.
    if (fscanf(file, "%ld", &value) != 1) return false;
    *net = (GCRNet *) (intptr_t) value;
    return true;
}

// Reads the W nets of a left or right edge into entries 1..W; entries 0 and W + 1 exist but stay
// zero. The caller owns the array. NULL means a net could not be read, and nothing is left
// allocated.
GCRPin *gcrReadPins(FILE *file, int x, int W)
{
    GCRPin *pins = (GCRPin *) callocZamix(sizeof(GCRPin) * (W + 2));
    for (int i = 1; i <= W; i++) {
        if (!gcrReadNet(file, &pins[i].gcr_net)) {
            freeZamix(pins);
            return nullptr;
        }
        pins[i].gcr_x = x;
        pins[i].gcr_y = i;
    }
    return pins;
}

// Fills a record that must arrive zeroed. After a failure it is partly filled, and the caller has
// to hand it to GCRFreeChannel, which skips the arrays still NULL. The file is read strictly in
// order: sizes, left pins, one group per column from bottom to top, right pins.
bool gcrReadChannel(GCRChannel *ch, FILE *file)
{
    char c;
    // The blank in the format skips leading white space, so the star may follow empty lines.
    if (fscanf(file, " %c", &c) != 1 || c != '*') {
        TxError("Old-style channel format no longer supported.\n");
        return false;
    }
    int W, L;
    // A size that cannot be a channel would only make a wild allocation.
    if (fscanf(file, "%d %d", &W, &L) != 2 || W < 1 || L < 1 || W > GCR_MAXSIZE
        || L > GCR_MAXSIZE) {
        TxError("Format error in input file width or length.\n");
        return false;
    }
    // The width comes first in the file: "* 4 10" is 4 tracks by 10 columns. The length must be in
    // place before gcr_result exists, because GCRFreeChannel uses it to walk the grid.
    ch->gcr_width = W;
    ch->gcr_length = L;
    ch->gcr_density = (int *) callocZamix(sizeof(int) * (L + 2));
    ch->gcr_densityByColumn = (short *) callocZamix(sizeof(short) * (L + 2));
    ch->gcr_initialDensityByColumn = (short *) callocZamix(sizeof(short) * (L + 2));
    ch->gcr_densityByTrack = (short *) callocZamix(sizeof(short) * (W + 2));
    ch->gcr_initialDensityByTrack = (short *) callocZamix(sizeof(short) * (W + 2));
    ch->gcr_leftPins = gcrReadPins(file, 0, W);
    if (ch->gcr_leftPins == nullptr) {
        TxError("Format error in pin-id in channel file\n");
        return false;
    }
    ch->gcr_topPins = (GCRPin *) callocZamix(sizeof(GCRPin) * (L + 2));
    ch->gcr_bottomPins = (GCRPin *) callocZamix(sizeof(GCRPin) * (L + 2));
    ch->gcr_result = (unsigned short **) mallocZamix(sizeof(unsigned short *) * (L + 2));
    // All columns are allocated before any cell is read, so that an error halfway through the file
    // leaves no wild pointer for GCRFreeChannel.
    for (int i = 0; i < L + 2; i++)
        ch->gcr_result[i] = (unsigned short *) callocZamix(sizeof(unsigned short) * (W + 2));
    for (int i = 1; i <= L; i++) {
        GCRPin *bot = &ch->gcr_bottomPins[i], *top = &ch->gcr_topPins[i];
        if (!gcrReadNet(file, &bot->gcr_net)) {
            TxError("Format error in pin-id in channel file\n");
            return false;
        }
        bot->gcr_x = i;
        bot->gcr_y = 0;
        for (int t = 1; t <= W; t++) {
            char word[64];
            // The limit of 63 leaves room for the terminator. Words are separated by white space
            // and only the first character counts, so "metal" reads like "m".
            if (fscanf(file, "%63s", word) != 1) {
                TxError("Format error in router input file\n");
                return false;
            }
            int bits;
            switch (word[0]) {
            case '.': bits = 0; break;
            case 'm':
            case 'M': bits = GCRBLKM; break;
            case 'p':
            case 'P': bits = GCRBLKP; break;
            default: bits = GCRBLKB; break;
            }
            ch->gcr_result[i][t] = (unsigned short) bits;
        }
        if (!gcrReadNet(file, &top->gcr_net)) {
            TxError("Format error in pin-id in channel file\n");
            return false;
        }
        top->gcr_x = i;
        top->gcr_y = W + 1;
    }
    ch->gcr_rightPins = gcrReadPins(file, L + 1, W);
    if (ch->gcr_rightPins == nullptr) {
        TxError("Format error in pin-id in channel file\n");
        return false;
    }
    // The area spans the grid from edge to edge, index 0 to L + 1 and 0 to W + 1. With a spacing
    // of 8 and L = 10 it is 88 wide; when no router has registered a spacing it is empty.
    int g = gcrGridSpacing();
    ch->gcr_area.r_xbot = ch->gcr_area.r_ybot = 0;
    ch->gcr_area.r_xtop = (L + 1) * g;
    ch->gcr_area.r_ytop = (W + 1) * g;
    return true;
}

// Process times in 1/60 second since the last call.
static struct tms gcrTimes(struct tms *last)
{
    struct tms delta;
    RunStats(RS_TINCR, last, &delta);
    return delta;
}

// Builds the record by hand instead of through GCRNewChannel, since the size is known only once
// the file is being read. The caller owns the channel returned.
GCRChannel *gcrReadChannelFile(const char *name)
{
    FILE *file = fopen(name, "r");
    if (file == nullptr) {
        perror(name);
        return nullptr;
    }
    // Zeroing matters: if reading fails early, the arrays not yet made must be NULL when the
    // channel is freed.
    GCRChannel *ch = (GCRChannel *) callocZamix(sizeof(GCRChannel));
    ch->gcr_type = GCR_NORMAL;
    // An all-zero transform would map every point to one place, so the identity has to be set
    // explicitly.
    ch->gcr_transform = GeoIdentityTransform;
    ch->gcr_origin = gcrFileOrigin;
    if (!gcrReadChannel(ch, file)) {
        TxError("Couldn't initialize channel routing problem\n");
        fclose(file);
        GCRFreeChannel(ch);
        return nullptr;
    }
    fclose(file);
    // gcrReadChannel leaves this array out, but the route needs it to be there.
    ch->gcr_column = (GCRColEl *) callocZamix(sizeof(GCRColEl) * (ch->gcr_width + 2));
    return ch;
}

// Routes a single channel without the rest of the router and returns it with the wiring in its
// result grid, for the caller to free. Routing errors do not make it return NULL; only an
// unreadable file does.
GCRChannel *GCRRouteFromFile(const char *name)
{
    GCRChannel *ch = gcrReadChannelFile(name);
    if (ch == nullptr) return nullptr;
    struct tms last = {};
    // This first call just sets the starting point in last; its result, the time used before the
    // route, is thrown away.
    gcrTimes(&last);
    GCRRouteChannel(ch);
    struct tms used = gcrTimes(&last);
    TxPrintf("Time   :  %5.2fu  %5.2fs\n", (double) used.tms_utime / 60.0,
             (double) used.tms_stime / 60.0);
    gcrShowResult(ch, gcrShowRoutedChannel != 0);
    gcrShowFlagsInteractive(ch);
    return ch;
}

// ---- writing ----

static char gcrCellWord(int bits)
{
    // The mask hides wiring and vacate bits. The letters are those gcrReadChannel understands: 'x'
    // has no case of its own there and falls to the default, which blocks both layers.
    switch (bits & GCRBLKB) {
    case GCRBLKM: return 'm';
    case GCRBLKP: return 'p';
    case GCRBLKB: return 'x';
    default: return '.';
    }
}

// The identity of a channel in file names and messages.
static uintptr_t gcrChanId(const GCRChannel *ch)
{
    // The address tells apart channels that exist at the same time. A later channel may get the
    // same address, and its dump then replaces the earlier file.
    return (uintptr_t) ch;
}

// Writes a file that gcrReadChannelFile can load again. Only obstacles and pin nets survive;
// wires, contacts and vacate bits are lost. Net values that were pointers come back as plain
// identities and must not be followed.
void GCRDumpChannel(GCRChannel *ch)
{
    char name[64];
    snprintf(name, sizeof name, "chan.%" PRIxPTR, gcrChanId(ch));
    FILE *f = fopen(name, "w");
    if (f == nullptr) {
        TxPrintf("Can't dump channel to file; ");
        perror(name);
        return;
    }
    int L = ch->gcr_length, W = ch->gcr_width;
    // Going through gcrPinNetId makes the dump usable in the middle of a route too, when gcr_net
    // points to a GCRNet instead of the outside value.
    auto net = [ch](const GCRPin &p) { return (long) (intptr_t) gcrPinNetId(ch, &p); };
    fprintf(f, "* %d %d\n", W, L);
    for (int t = 1; t <= W; t++) fprintf(f, "%ld ", net(ch->gcr_leftPins[t]));
    fprintf(f, "\n");
    for (int c = 1; c <= L; c++) {
        fprintf(f, "%ld ", net(ch->gcr_bottomPins[c]));
        for (int t = 1; t <= W; t++) fprintf(f, "%c ", gcrCellWord(ch->gcr_result[c][t]));
        fprintf(f, "%ld\n", net(ch->gcr_topPins[c]));
    }
    for (int t = 1; t <= W; t++) fprintf(f, "%ld ", net(ch->gcr_rightPins[t]));
    fprintf(f, "\n");
    fclose(f);
}

// Numbers nets from 1 in the order they are first seen and keeps 0 for no net. The values A, B, A
// yield 1, 2, 1. The caller must pass the same table throughout for the numbers to agree.
int gcrNetIndex(std::vector<GCRNet *> &table, GCRNet *value)
{
    if (value == nullptr) return 0;
    for (size_t i = 0; i < table.size(); i++)
        if (table[i] == value) return (int) i + 1;
    table.push_back(value);
    return (int) table.size();
}

// The same layout as GCRDumpChannel, but with nets renumbered by gcrNetIndex, which makes the file
// easier to read and to compare. The table lasts for one dump, so a number has no meaning outside
// its file.
void gcrDumpChannelFile(GCRChannel *ch)
{
    char name[64];
    snprintf(name, sizeof name, "channel.%" PRIxPTR, gcrChanId(ch));
    FILE *f = fopen(name, "w");
    if (f == nullptr) {
        TxError("Can't open file %s to dump channel.\n", name);
        return;
    }
    int L = ch->gcr_length, W = ch->gcr_width;
    std::vector<GCRNet *> table;
    auto idx = [&](const GCRPin &p) { return gcrNetIndex(table, gcrPinNetId(ch, &p)); };
    fprintf(f, "*%4d%4d\n", W, L);
    for (int t = 1; t <= W; t++) fprintf(f, "%4d", idx(ch->gcr_leftPins[t]));
    fprintf(f, "\n");
    for (int c = 1; c <= L; c++) {
        fprintf(f, "%4d", idx(ch->gcr_bottomPins[c]));
        for (int t = 1; t <= W; t++) {
            char w = gcrCellWord(ch->gcr_result[c][t]);
            // Shifts the letter to upper case, 'm' to 'M', which the reader accepts as well; the
            // dot has no upper case and is kept.
            fprintf(f, "  %c", w == '.' ? '.' : w - 'a' + 'A');
        }
        fprintf(f, "%4d\n", idx(ch->gcr_topPins[c]));
    }
    for (int t = 1; t <= W; t++) fprintf(f, "%4d", idx(ch->gcr_rightPins[t]));
    fprintf(f, "\n");
    fclose(f);
}

// Sets what the global router expected of each column beside what the channel router counted. If
// the file cannot be opened the report goes to standard output instead.
void gcrDumpDensity(GCRChannel *ch, int maximum)
{
    char name[100];
    const Rect &a = ch->gcr_area;
    snprintf(name, sizeof name, "dens.%d.%d.%d.%d", a.r_xbot, a.r_ybot, a.r_xtop, a.r_ytop);
    FILE *f = fopen(name, "w");
    FILE *out = f != nullptr ? f : stdout;
    int L = ch->gcr_length, W = ch->gcr_width;
    fprintf(out, "Chan width: %d\n", W);
    fprintf(out, "Chan length: %d\n", L);
    fprintf(out, "Chan area: ll=(%d,%d) ur=(%d,%d)\n", a.r_xbot, a.r_ybot, a.r_xtop, a.r_ytop);
    fprintf(out, "Max column density (global):  %d\n", ch->gcr_maxColumnDensity);
    fprintf(out, "Max column density (channel): %d\n", maximum);
    fprintf(out, "Column density by column:\n");
    fprintf(out, "%3s %5s", "COL", "GLOB");
    fprintf(out, " %5s %5s", "INIT", "DIFF");
    fprintf(out, " %5s\n", "CHAN");
    for (int i = 1; i <= L; i++) {
        int glob = ch->gcr_densityByColumn[i], init = ch->gcr_initialDensityByColumn[i];
        // DIFF is the density added since the initial count, and it should match the channel's own
        // number. With GLOB 5, INIT 2 and CHAN 4, DIFF is 3 and the line gets stars. Without a
        // density array CHAN counts as 0.
        int diff = glob - init, chan = ch->gcr_density != nullptr ? ch->gcr_density[i] : 0;
        fprintf(out, "%3d %5d", i, glob);
        fprintf(out, " %5d %5d", init, diff);
        fprintf(out, "%5d%s\n", chan, diff != chan ? " *****" : "");
    }
    fprintf(out, "------\n");
    fprintf(out, "Row density by column (global only):\n");
    fprintf(out, "%3s %5s", "ROW", "GLOB");
    fprintf(out, " %5s %5s", "INIT", "DIFF");
    // Each row starts with its line break, which also ends the heading; the last row is closed
    // after the loop.
    for (int t = 1; t <= W; t++) {
        int glob = ch->gcr_densityByTrack[t], init = ch->gcr_initialDensityByTrack[t];
        fprintf(out, "\n%3d %5d", t, glob);
        fprintf(out, " %5d %5d", init, glob - init);
    }
    fprintf(out, "\n");
    if (f != nullptr) fclose(f);
}

// ---- the printout ----

static int gcrNetNumber(GCRChannel *ch, const GCRPin *p)
{
    // Narrowed to int for printing. Small numbers from a channel file come out exactly, while a
    // pointer may lose its upper part, so this is only a label.
    return (int) (intptr_t) gcrPinNetId(ch, p);
}

// The nine blanks match the width of the "[%3d] %2d:" prefix in gcrPrintCol. Two characters per
// track then put the last digit of each net directly in line with that track's cells.
static void gcrPrintPinRow(GCRChannel *ch, GCRPin *pins)
{
    TxPrintf("         ");
    for (int t = 1; t <= ch->gcr_width; t++) {
        if (pins[t].gcr_net != nullptr)
            TxPrintf("%2d", gcrNetNumber(ch, &pins[t]));
        else
            TxPrintf("  ");
    }
    TxPrintf("\n");
}

// The picture is turned on its side: channel columns run down the page and tracks across it, with
// the left pins above and the right pins below.
void gcrShowResult(GCRChannel *ch, bool enabled)
{
    if (!enabled) return;
    gcrStats(ch);
    gcrPrintPinRow(ch, ch->gcr_leftPins);
    // Column 0 has no cells to show but is needed for the wires that run from the left edge into
    // column 1.
    for (int c = 0; c <= ch->gcr_length; c++) gcrPrintCol(ch, c, true);
    gcrPrintPinRow(ch, ch->gcr_rightPins);
}

// Obstacle glyphs: between two cells of a column ("~" also when one is
// blocked for metal and the other for poly), and over a set of cells along
// a track ("~" only when one of them is blocked on both layers).
static char gcrGapObstacle(int a, int b)
{
    int m = (a | b) & GCRBLKM, p = (a | b) & GCRBLKP;
    if ((a & GCRBLKB) == GCRBLKB || (b & GCRBLKB) == GCRBLKB || (m && p)) return '~';
    if (m) return '\'';
    if (p) return '`';
    return ' ';
}

static char gcrObstacle(std::initializer_list<int> cells)
{
    bool m = false, p = false;
    for (int c : cells) {
        if ((c & GCRBLKB) == GCRBLKB) return '~';
        m = m || (c & GCRBLKM);
        p = p || (c & GCRBLKP);
    }
    // In a mixed set metal wins: one cell blocked for metal and another for poly give the metal
    // mark here, where gcrGapObstacle gives '~'.
    return m ? '\'' : p ? '`' : ' ';
}

// Prints two lines: the cells of column p with the gaps between tracks, then the stretch between
// columns p and p + 1. It reads column p + 1, so p may be at most gcr_length. In both lines '#' is
// a wire in metal, while '|' and '-' are wires in poly.
void gcrPrintCol(GCRChannel *ch, int p, bool enabled)
{
    if (!enabled) return;
    int L = ch->gcr_length, W = ch->gcr_width;
    unsigned short **res = ch->gcr_result;
    if (p > 0) {
        GCRPin *bot = &ch->gcr_bottomPins[p], *top = &ch->gcr_topPins[p];
        if (bot->gcr_net != nullptr)
            TxPrintf("[%3d] %2d:", p, gcrNetNumber(ch, bot));
        else
            TxPrintf("[%3d]   :", p);
        // Track 0 is the bottom edge and gets no cell of its own, only the gap that leads up to
        // track 1.
        for (int t = 0; t <= W; t++) {
            int f = res[p][t];
            if (t > 0) {
                char g;
                // A wire is recorded at its left or lower end only, so a cell must also ask its
                // neighbours at p - 1 and t - 1 whether a wire arrives from there.
                bool track = (f & GCRR) || (res[p - 1][t] & GCRR);
                bool column = (f & GCRU) || (res[p][t - 1] & GCRU);
                // A contact in an open cell comes first. A track is then metal unless metal is
                // blocked, and ')' marks a metal track crossing a poly column without contact. A
                // column is poly unless an obstacle or GCRVM puts it in metal. With no wire at all
                // the obstacle shows.
                if ((f & GCRX) && !(f & GCRBLKB))
                    g = 'X';
                else if (track)
                    g = (f & GCRBLKM) ? '|' : !column ? '#' : !(f & GCRBLKP) ? ')' : '#';
                else if (column)
                    g = ((f & GCRCC) && !(f & GCRBLKB))                            ? 'X'
                        : ((f & GCRBLKP) || (res[p][t + 1] & GCRBLKP) || (f & GCRVM)) ? '#'
                                                                                       : '-';
                else
                    g = gcrObstacle({f});
                TxPrintf("%c", g);
            }
            // The vertical stretch touches two cells, and a poly obstacle in either one means that
            // it is drawn as metal.
            int up = res[p][t + 1];
            if (f & GCRU)
                TxPrintf("%c", ((f & GCRBLKP) || (up & GCRBLKP) || (f & GCRVM)) ? '#' : '-');
            else
                TxPrintf("%c", gcrGapObstacle(f, up));
        }
        // The number in braces is the column's density, so gcr_density must exist whenever p is
        // above 0.
        if (top->gcr_net != nullptr)
            TxPrintf(":%2d {%2d}", gcrNetNumber(ch, top), ch->gcr_density[p]);
        else
            TxPrintf(":   {%2d}", ch->gcr_density[p]);
    }
    // The break ends the cell line, and the prefix has the same nine characters so that both lines
    // stay aligned.
    TxPrintf("\n        :");
    for (int t = 0; t <= W; t++) {
        int f = res[p][t], n = res[p + 1][t];
        if (t > 0) {
            if (f & GCRR)
                TxPrintf("%c", ((f & GCRBLKM) || (p <= L && (n & GCRBLKM))) ? '|' : '#');
            else
                TxPrintf("%c", gcrObstacle({f, n}));
        }
        // This spot lies between two tracks and two columns, so the obstacles of all four cells
        // around it count.
        TxPrintf("%c", gcrObstacle({f, n, res[p][t + 1], res[p + 1][t + 1]}));
    }
    TxPrintf("\n");
}

// Counts wires in grid steps. The loops start at 0 because wires leaving the left and bottom edges
// are recorded there, and stop at L and W because no wire leads on from the far edges.
void gcrStats(GCRChannel *ch)
{
    int L = ch->gcr_length, W = ch->gcr_width;
    unsigned short **res = ch->gcr_result;
    int length = 0, vias = 0, hwire = 0, vwire = 0;
    for (int c = 0; c <= L; c++) {
        for (int t = 0; t <= W; t++) {
            int f = res[c][t];
            if (f & GCRR) length++, hwire++;
            if (f & GCRU) length++, vwire++;
            if (!(f & GCRX)) continue;
            bool metal = false, poly = false;
            // Collects which layers the wires meeting at this contact use, looking at up to four
            // of them: up, right, from below and from the left.
            auto layer = [&](bool isMetal) { (isMetal ? metal : poly) = true; };
            if (f & GCRU) layer((f & GCRVM) != 0);
            // A track wire is taken as metal unless the cell at its other end is blocked for
            // metal; a vertical wire is poly unless GCRVM is set where it starts.
            if (f & GCRR) layer(!(res[c + 1][t] & GCRBLKM));
            if (t > 0 && (res[c][t - 1] & GCRU)) layer((res[c][t - 1] & GCRVM) != 0);
            if (c > 0 && (res[c - 1][t] & GCRR)) layer(!(res[c - 1][t] & GCRBLKM));
            // A metal wire to the right and a poly wire upwards set both flags, which makes one
            // via. Wires of a single layer set one flag and add nothing; a contact that no wire
            // touches leaves both clear and is counted.
            if (metal == poly) vias++;
        }
    }
    TxPrintf("Length :  %d\n", length);
    TxPrintf("Vias   :  %d\n", vias);
    TxPrintf("Hwire  :  %d\n", hwire);
    TxPrintf("Vwire  :  %d\n", vwire);
}

// ---- the column check ----

static void gcrCheckFailed(GCRChannel *ch, const char *text)
{
    // The text goes through "%s" so that a percent sign in a caller's label cannot act as a
    // format.
    TxError("%s", text);
    gcrPrintColEl(ch->gcr_column, ch->gcr_width);
    // Without gcrVerbose a failed check is only printed and the route carries on; with it,
    // gcrBotch also marks a guarded run as abandoned.
    if (gcrVerbose) gcrBotch("gcrCheckCol");
}

// Tests the links of the column array after a routing step, named by label, and changes nothing in
// it. Several messages may come from one call, since checking goes on after a failure.
void gcrCheckCol(GCRChannel *ch, int column, const char *label)
{
    if (gcrSkipChecks) return;
    int W = ch->gcr_width;
    GCRColEl *col = ch->gcr_column;
    char msg[300];
    for (int i = 0; i <= W; i++) {
        GCRColEl *e = &col[i];
        // The two flags speak of a connection of the net on this track, so they have no meaning on
        // an empty one.
        if ((e->gcr_hOk || e->gcr_lOk) && e->gcr_h == nullptr) {
            snprintf(msg, sizeof msg, "Botch at column %d, %s (bad hOk/lOk at %d)\n", column,
                     label, i);
            gcrCheckFailed(ch, msg);
        }
        // Track 0 is exempt, so a link value of 0 in that element is not reported as a loop.
        if (i > 0 && (e->gcr_hi == i || e->gcr_lo == i)) {
            snprintf(msg, sizeof msg, "Botch at column %d, %s(pointer loop at %d)\n", column,
                     label, i);
            gcrCheckFailed(ch, msg);
        }
        if (e->gcr_h != nullptr) {
            for (int j = i + 1; j <= W; j++) {
                GCRColEl *x = &col[j];
                if (x->gcr_h != e->gcr_h) continue;
                // Neighbouring tracks of a net must point at each other unless a flag says that
                // they are joined already. For a net on tracks 2 and 5, hi of 2 must be 5 and lo
                // of 5 must be 2, or hOk of 2 or lOk of 5 must be set. The first pair that passes
                // ends the search; after a failure the next higher track of the net is tried as
                // well.
                if ((x->gcr_lo == i || x->gcr_lOk || e->gcr_hOk)
                    && (e->gcr_hi == j || e->gcr_hOk || x->gcr_lOk))
                    break;
                snprintf(msg, sizeof msg, "Botch at column %d, %s (link error from %d to %d)\n",
                         column, label, i, j);
                gcrCheckFailed(ch, msg);
            }
        }
        // Links are either -1 or a track from 0 to W. The tests above only compare links and never
        // index with them, so a wild value does no harm before it gets here.
        if (e->gcr_hi < -1 || e->gcr_hi > W || e->gcr_lo < -1 || e->gcr_lo > W) {
            snprintf(msg, sizeof msg, "Botch at column %d, %s (bounds)\n", column, label);
            gcrCheckFailed(ch, msg);
        }
    }
}

// Shows the outside value rather than the record's address, so the numbers can be matched with
// those of the other printouts; 0 stands for no net.
static int gcrNum(GCRNet *net)
{
    return net != nullptr ? (int) (intptr_t) net->gcr_id : 0;
}

// Prints from the highest track down, so the listing stands the way the column does in the
// channel. It stays silent unless gcrReportBotches is set, even when a check has failed.
void gcrPrintColEl(GCRColEl *col, int top)
{
    if (!gcrReportBotches) return;
    for (int i = top; i >= 0; i--) {
        GCRColEl *e = &col[i];
        TxPrintf("[%2d] hi=%6d(%c) lo=%6d(%c) h=%6d v=%6d w=%6d f=%4d\n", i, e->gcr_hi,
                 e->gcr_hOk ? 'T' : 'F', e->gcr_lo, e->gcr_lOk ? 'T' : 'F', gcrNum(e->gcr_h),
                 gcrNum(e->gcr_v), gcrNum(e->gcr_wanted), e->gcr_flags);
    }
}

// ---- pin listings ----

static int gcrAddr(const void *p)
{
    // Only a label for matching a pNext or pPrev with the pin it leads to. Where pointers are
    // wider than int the upper part is lost, so it cannot be turned back into an address.
    return (int) (intptr_t) p;
}

// Takes n as the number of usable positions and also lists the two end entries, 0 and n + 1, so
// the array must hold n + 2 pins.
static void gcrPrintPinArray(GCRChannel *ch, const char *title, GCRPin *pins, int n)
{
    TxPrintf("%s", title);
    for (int i = 0; i <= n + 1; i++) {
        GCRPin *p = &pins[i];
        TxPrintf("Location [%d]=%d:  x=%d, y=%d, pNext=%d, pPrev=%d, id=%d\n", i, gcrAddr(p),
                 p->gcr_x, p->gcr_y, gcrAddr(p->gcr_pNext), gcrAddr(p->gcr_pPrev),
                 gcrNetNumber(ch, p));
    }
}

void gcrPrintPins(GCRChannel *ch)
{
    gcrPrintPinArray(ch, "LEFT PINS\n", ch->gcr_leftPins, ch->gcr_width);
    gcrPrintPinArray(ch, "RIGHT PINS\n", ch->gcr_rightPins, ch->gcr_width);
    gcrPrintPinArray(ch, "BOTTOM PINS\n", ch->gcr_bottomPins, ch->gcr_length);
    gcrPrintPinArray(ch, "TOP PINS\n", ch->gcr_topPins, ch->gcr_length);
}

// Walks one net's pins from the given pin to the end of the chain, either way; NULL prints
// nothing. The id is gcr_net itself, not the outside value that gcrPrintPins shows, as there is no
// channel here to translate it.
void gcrPrintPinList(GCRPin *pin, bool forward)
{
    for (GCRPin *p = pin; p != nullptr; p = forward ? p->gcr_pNext : p->gcr_pPrev)
        TxPrintf("Location (%d, %d)=%x:  pNext=%d, pPrev=%d, id=%d\n", p->gcr_x, p->gcr_y,
                 (unsigned) (uintptr_t) p, gcrAddr(p->gcr_pNext), gcrAddr(p->gcr_pPrev),
                 gcrAddr(p->gcr_net));
}

// ---- the interactive flag display ----

void gcrShowFlagsInteractive(GCRChannel *ch)
{
    if (!gcrAskFlags) return;
    for (;;) {
        TxPrintf("Field selector (0 terminates): ");
        TxFlush();
        int sel;
        int got = scanf("%d", &sel);
        // The end of the input leaves the display; asking again would never get an answer.
        if (got == EOF) return;
        if (got != 1) {
            TxPrintf("Bad input.  Legal responses are\n");
            for (int i = 0; i < 16; i++) {
                const GCRFlagName &f = GCRFlagNames[i];
                if (i == 15)
                    TxPrintf("   %s      %d\n", f.name, f.value);
                else
                    TxPrintf("   %-12s%d\n", f.name, f.value);
            }
            char line[512];
            // scanf leaves the text it could not read in the input, so the rest of the line is
            // thrown away here; otherwise the same text would fail again on every round.
            if (fgets(line, sizeof line, stdin) == nullptr) return;
            continue;
        }
        TxPrintf("\n%d\n", sel);
        if (sel == 0) return;
        TxPrintf("\n     ");
        // The heading is indented by one less than the "[%3d] " prefix of the rows, because "%2d"
        // puts a single digit in its second place, right above the marks.
        for (int t = 0; t <= ch->gcr_width + 1; t++) TxPrintf("%2d", t);
        for (int c = 0; c <= ch->gcr_length + 1; c++) {
            TxPrintf("\n[%3d] ", c);
            // The number works as a mask, so values may be added: 12 is GCRU plus GCRR and marks
            // the cells that carry either one. The edge cells are shown too.
            for (int t = 0; t <= ch->gcr_width + 1; t++)
                TxPrintf("%s", (ch->gcr_result[c][t] & sel) ? "1 " : ". ");
        }
        TxPrintf("\n");
    }
}

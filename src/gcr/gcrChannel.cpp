// Channel records: making and freeing channels, and the mirrored,
// transposed and plain copies that let the router work along either axis
// and in either direction.

#include <cstring>

#include "gcr/gcr.h"

// Makes and frees channel records and fills one record from another in a new orientation.
// GCRNewChannel builds a record of fixed size and GCRFreeChannel releases it with the arrays it
// holds. The three copy functions write into a second channel that already exists with matching
// size: they move pins, result bits and densities to their new places and set the transform so
// that dst's grid still maps onto the first channel's. The nets, column array and gcr_density of a
// running route stay behind. The table here names the result bits for the printouts.
const GCRFlagName GCRFlagNames[16] = {
    {"GCRBLKM", GCRBLKM, "Location is blocked with metal"},
    {"GCRBLKP", GCRBLKP, "Location is blocked with poly"},
    {"GCRU", GCRU, "Connect from track upwards"},
    {"GCRR", GCRR, "Connect to the right"},
    {"GCRX", GCRX, "Metal/poly contact"},
    {"GCRVL", GCRVL, "Vacate track from left"},
    {"GCRV2", GCRV2, "Vacate track due to 2-layer obstacle"},
    {"GCRTC", GCRTC, "Track contact needed"},
    {"GCRCC", GCRCC, "Column contact needed"},
    {"GCRTE", GCRTE, "Track ends right of this point"},
    {"GCRCE", GCRCE, "Column ends beyond this point"},
    {"GCRVM", GCRVM, "Vertical poly changed to metal"},
    {"GCRXX", GCRXX, "Via not deleted"},
    {"GCRVR", GCRVR, "Vacate track from right"},
    {"GCRVU", GCRVU, "Vacate track from up"},
    {"GCRVD", GCRVD, "Vacate track from down"},
};

// Raw storage for n objects, zeroed on request. No constructor runs, so this suits only plain
// records and numbers, and an uncleared block must be written before it is read.
template <typename T>
static T *gcrAlloc(int n, bool clear)
{
    size_t bytes = sizeof(T) * (size_t) n;
    return (T *) (clear ? callocZamix(bytes) : mallocZamix(bytes));
}

// Every array gets two entries more than the channel has columns or tracks, because indices 0 and
// length + 1 (or width + 1) are the edges. With length 10 and width 4, the top row has 12 pins and
// each result column 6 cells. The cleared record leaves gcr_nets, gcr_next and gcr_client NULL.
// The caller owns the result.
GCRChannel *GCRNewChannel(int length, int width)
{
    int cols = length + 2, tracks = width + 2;
    GCRChannel *ch = gcrAlloc<GCRChannel>(1, true);
    ch->gcr_type = GCR_NORMAL;
    ch->gcr_length = length;
    ch->gcr_width = width;
    ch->gcr_transform = GeoIdentityTransform;
    ch->gcr_topPins = gcrAlloc<GCRPin>(cols, true);
    ch->gcr_bottomPins = gcrAlloc<GCRPin>(cols, true);
    ch->gcr_leftPins = gcrAlloc<GCRPin>(tracks, true);
    ch->gcr_rightPins = gcrAlloc<GCRPin>(tracks, true);
    // Not cleared, so the elements hold garbage until something initializes the column.
    ch->gcr_column = gcrAlloc<GCRColEl>(tracks, false);
    ch->gcr_density = gcrAlloc<int>(cols, true);
    ch->gcr_densityByColumn = gcrAlloc<short>(cols, true);
    ch->gcr_initialDensityByColumn = gcrAlloc<short>(cols, true);
    ch->gcr_densityByTrack = gcrAlloc<short>(tracks, true);
    ch->gcr_initialDensityByTrack = gcrAlloc<short>(tracks, true);
    // The pointers need no clearing, as the next loop sets all of them; the cells themselves start
    // at 0, with no obstacle and no wire.
    ch->gcr_result = gcrAlloc<unsigned short *>(cols, false);
    for (int i = 0; i < cols; i++) ch->gcr_result[i] = gcrAlloc<unsigned short>(tracks, true);
    for (int i = 0; i < cols; i++) {
        ch->gcr_topPins[i].gcr_x = i;
        ch->gcr_topPins[i].gcr_y = width + 1;
        ch->gcr_topPins[i].gcr_distance = -1;
        ch->gcr_bottomPins[i].gcr_x = i;
        ch->gcr_bottomPins[i].gcr_y = 0;
        ch->gcr_bottomPins[i].gcr_distance = -1;
    }
    for (int i = 0; i < tracks; i++) {
        ch->gcr_leftPins[i].gcr_x = 0;
        ch->gcr_leftPins[i].gcr_y = i;
        ch->gcr_leftPins[i].gcr_distance = -1;
        ch->gcr_rightPins[i].gcr_x = length + 1;
        ch->gcr_rightPins[i].gcr_y = i;
        ch->gcr_rightPins[i].gcr_distance = -1;
    }
    return ch;
}

// Lets GCRFreeChannel take a record whose arrays were only partly made, such as one that
// gcrReadChannel gave up on.
static void gcrFreeIf(void *block)
{
    if (block != nullptr) freeZamix(block);
}

void GCRFreeChannel(GCRChannel *ch)
{
    gcrFreeIf(ch->gcr_topPins);
    gcrFreeIf(ch->gcr_bottomPins);
    gcrFreeIf(ch->gcr_leftPins);
    gcrFreeIf(ch->gcr_rightPins);
    for (GCRNet *net = ch->gcr_nets; net != nullptr; net = net->gcr_next) freeZamix(net);
    gcrFreeIf(ch->gcr_column);
    gcrFreeIf(ch->gcr_densityByColumn);
    gcrFreeIf(ch->gcr_densityByTrack);
    gcrFreeIf(ch->gcr_initialDensityByColumn);
    gcrFreeIf(ch->gcr_initialDensityByTrack);
    gcrFreeIf(ch->gcr_density);
    if (ch->gcr_result != nullptr) {
        // The column count comes from gcr_length, so the length must not change between the
        // allocation of the grid and this loop.
        for (int i = 0; i <= ch->gcr_length + 1; i++) gcrFreeIf(ch->gcr_result[i]);
        freeZamix(ch->gcr_result);
    }
    freeZamix(ch);
}

// Each check is its own report; a mismatched copy is not made.
static bool gcrSameSize(const GCRChannel *src, const GCRChannel *dst, const char *who)
{
    bool ok = true;
    if (src->gcr_length != dst->gcr_length) {
        ReportBotch(who);
        ok = false;
    }
    if (src->gcr_width != dst->gcr_width) {
        ReportBotch(who);
        ok = false;
    }
    return ok;
}

// Column i of src becomes column L + 1 - i of dst, while tracks keep their numbers. src and dst
// must be different channels: entries are written at the far end before the source entries there
// have been read. On a size mismatch dst is left untouched.
void GCRFlipLeftRight(GCRChannel *src, GCRChannel *dst)
{
    if (!gcrSameSize(src, dst, "GCRFlipLeftRight: mismatch")) return;
    int L = src->gcr_length, W = src->gcr_width;
    for (int i = 0; i <= L + 1; i++) {
        // The whole pin is copied, links and net included, and then only the grid x is put right
        // for its new place.
        dst->gcr_topPins[L + 1 - i] = src->gcr_topPins[i];
        dst->gcr_topPins[L + 1 - i].gcr_x = L + 1 - i;
        dst->gcr_bottomPins[L + 1 - i] = src->gcr_bottomPins[i];
        dst->gcr_bottomPins[L + 1 - i].gcr_x = L + 1 - i;
    }
    for (int i = 0; i <= L + 1; i++) {
        for (int j = 0; j <= W + 1; j++) {
            int f = src->gcr_result[i][j];
            // The bits for vacating from the left and from the right trade places. GCRR is
            // dropped, since a wire is stored at its left end and mirroring makes the other end
            // the left one. With L = 3, the source wire from column 1 to 2 is picked up at i = 2
            // and stored in dst column 2, running to 3.
            int g = f & ~(GCRR | GCRVL | GCRVR);
            if (f & GCRVR) g |= GCRVL;
            if (f & GCRVL) g |= GCRVR;
            // The wire from i-1 to i becomes the wire from L+1-i to L+2-i.
            if (i > 0 && (src->gcr_result[i - 1][j] & GCRR)) g |= GCRR;
            dst->gcr_result[L + 1 - i][j] = (unsigned short) g;
        }
    }
    // The side edges trade places as wholes, so only x changes, to 0 or L + 1; a pin stays on its
    // track.
    for (int i = 0; i <= W + 1; i++) {
        dst->gcr_leftPins[i] = src->gcr_rightPins[i];
        dst->gcr_leftPins[i].gcr_x = 0;
        dst->gcr_rightPins[i] = src->gcr_leftPins[i];
        dst->gcr_rightPins[i].gcr_x = L + 1;
    }
    dst->gcr_maxColumnDensity = src->gcr_maxColumnDensity;
    dst->gcr_maxTrackDensity = src->gcr_maxTrackDensity;
    for (int i = 0; i <= W; i++) {
        dst->gcr_densityByTrack[i] = src->gcr_densityByTrack[i];
        dst->gcr_initialDensityByTrack[i] = src->gcr_initialDensityByTrack[i];
    }
    for (int i = 0; i <= L + 1; i++) {
        dst->gcr_densityByColumn[L + 1 - i] = src->gcr_densityByColumn[i];
        dst->gcr_initialDensityByColumn[L + 1 - i] = src->gcr_initialDensityByColumn[i];
    }
    Transform mirror;
    // Sideways negates x and the shift adds L + 1, which gives the same x to L + 1 - x as the
    // loops above. It is applied before src's own transform, because a point of dst must first
    // become a point of src.
    GeoTranslateTrans(&GeoSidewaysTransform, L + 1, 0, &mirror);
    GeoTransTrans(&mirror, &src->gcr_transform, &dst->gcr_transform);
    dst->gcr_origin = src->gcr_origin;
    dst->gcr_area = src->gcr_area;
    dst->gcr_type = src->gcr_type;
}

// The pairs of bits a transposition exchanges.
static int gcrSwapBits(int f)
{
    // Clearing both bits of a pair before setting them from the untouched f keeps the two
    // directions from disturbing each other. GCRBLKM with GCRU, 0x0005, turns into GCRBLKP with
    // GCRR, 0x000A. Bits outside the table pass through as they are.
    static const int pairs[][2] = {
        {GCRBLKM, GCRBLKP}, {GCRU, GCRR}, {GCRVL, GCRVD}, {GCRVR, GCRVU}};
    int g = f;
    for (const auto &p : pairs) {
        g &= ~(p[0] | p[1]);
        if (f & p[0]) g |= p[1];
        if (f & p[1]) g |= p[0];
    }
    return g;
}

static GCRPin gcrSwapPin(const GCRPin &pin)
{
    GCRPin p = pin;
    p.gcr_x = pin.gcr_y;
    p.gcr_y = pin.gcr_x;
    return p;
}

// Turns columns into tracks and tracks into columns, so dst must be as long as src is wide and as
// wide as src is long. Cell (i, j) goes to (j, i), and since the layers trade roles too,
// gcrSwapBits adjusts each cell.
void gcrFlipXY(GCRChannel *src, GCRChannel *dst)
{
    bool ok = true;
    if (src->gcr_width != dst->gcr_length) {
        ReportBotch("gcrFlipXY: channel mismatch");
        ok = false;
    }
    if (src->gcr_length != dst->gcr_width) {
        ReportBotch("gcrFlipXY: channel mismatch");
        ok = false;
    }
    if (!ok) return;
    int L = src->gcr_length, W = src->gcr_width;
    for (int i = 0; i <= W + 1; i++) {
        // Swapping x and y sends the right edge to the top and the left edge to the bottom, with
        // the index along the edge unchanged.
        dst->gcr_topPins[i] = gcrSwapPin(src->gcr_rightPins[i]);
        dst->gcr_bottomPins[i] = gcrSwapPin(src->gcr_leftPins[i]);
    }
    for (int i = 0; i <= L + 1; i++) {
        dst->gcr_rightPins[i] = gcrSwapPin(src->gcr_topPins[i]);
        dst->gcr_leftPins[i] = gcrSwapPin(src->gcr_bottomPins[i]);
    }
    for (int i = 0; i <= L + 1; i++)
        for (int j = 0; j <= W + 1; j++)
            dst->gcr_result[j][i] = (unsigned short) gcrSwapBits(src->gcr_result[i][j]);
    // Column and track densities change roles along with the axes, both the maxima and the arrays
    // below.
    dst->gcr_maxColumnDensity = src->gcr_maxTrackDensity;
    dst->gcr_maxTrackDensity = src->gcr_maxColumnDensity;
    for (int i = 0; i <= L; i++) {
        dst->gcr_densityByTrack[i] = src->gcr_densityByColumn[i];
        dst->gcr_initialDensityByTrack[i] = src->gcr_initialDensityByColumn[i];
    }
    for (int i = 0; i <= W; i++) {
        dst->gcr_densityByColumn[i] = src->gcr_densityByTrack[i];
        dst->gcr_initialDensityByColumn[i] = src->gcr_initialDensityByTrack[i];
    }
    // Exchanges x and y, and is applied ahead of src's transform for the same reason as the mirror
    // in GCRFlipLeftRight.
    static const Transform transpose = {0, 1, 0, 1, 0, 0};
    GeoTransTrans(&transpose, &src->gcr_transform, &dst->gcr_transform);
    dst->gcr_origin = src->gcr_origin;
    dst->gcr_area = src->gcr_area;
    // A river channel keeps its wires but their direction turns, so the two river types are
    // exchanged; a normal channel stays normal.
    dst->gcr_type = src->gcr_type == GCR_HRIVER   ? GCR_VRIVER
                    : src->gcr_type == GCR_VRIVER ? GCR_HRIVER
                                                  : src->gcr_type;
}

// Gives a caller the same kind of separate working copy as the flips when no reorientation is
// wanted. The blocks are copied into dst's own arrays, so both channels stay independently owned,
// though pointers inside the pins still lead where src's do.
void GCRNoFlip(GCRChannel *src, GCRChannel *dst)
{
    if (!gcrSameSize(src, dst, "GCRFlipLeftRight: mismatch")) return;
    int cols = src->gcr_length + 2, tracks = src->gcr_width + 2;
    memcpy(dst->gcr_topPins, src->gcr_topPins, sizeof(GCRPin) * cols);
    memcpy(dst->gcr_bottomPins, src->gcr_bottomPins, sizeof(GCRPin) * cols);
    memcpy(dst->gcr_leftPins, src->gcr_leftPins, sizeof(GCRPin) * tracks);
    memcpy(dst->gcr_rightPins, src->gcr_rightPins, sizeof(GCRPin) * tracks);
    for (int i = 0; i < cols; i++)
        memcpy(dst->gcr_result[i], src->gcr_result[i], sizeof(unsigned short) * tracks);
    dst->gcr_maxColumnDensity = src->gcr_maxColumnDensity;
    dst->gcr_maxTrackDensity = src->gcr_maxTrackDensity;
    memcpy(dst->gcr_densityByColumn, src->gcr_densityByColumn, sizeof(short) * cols);
    memcpy(dst->gcr_initialDensityByColumn, src->gcr_initialDensityByColumn, sizeof(short) * cols);
    memcpy(dst->gcr_densityByTrack, src->gcr_densityByTrack, sizeof(short) * tracks);
    memcpy(dst->gcr_initialDensityByTrack, src->gcr_initialDensityByTrack, sizeof(short) * tracks);
    dst->gcr_origin = src->gcr_origin;
    dst->gcr_transform = src->gcr_transform;
    dst->gcr_area = src->gcr_area;
    dst->gcr_type = src->gcr_type;
}

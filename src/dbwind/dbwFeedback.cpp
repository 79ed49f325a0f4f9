// dbwind: feedback areas, rectangles with an explanation that the engines
// leave in the layout to show where something went wrong.  They are kept
// in the coordinates of a root cell that a window shows, possibly scaled
// so that fractions of a unit can be shown, and drawn as a highlight.

#include <climits>
#include <cstring>

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "signals/signals.h"
#include "tiles/tiles.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Keeps a growing array of rectangles, each with a text and a style and tied to the root cell of a
// window that shows the reported cell. DBWFeedbackAdd converts an area to root coordinates and
// appends it without drawing. DBWFeedbackShow then asks for highlights over the entries added
// since the last show, and on its first call registers dbwFeedbackHighlight, which paints entries
// when a window's highlights are redrawn. DBWFeedbackClear empties the list, frees the texts and
// asks for the areas to be erased.
struct DBWFeedback {
    Rect fb_area;           // root coordinates times fb_scale
    Rect fb_rounded;        // whole root units, rounded outward
    char *fb_text;
    CellDef *fb_root;
    int fb_scale;
    int fb_style;
};

int DBWFeedbackCount = 0;
static DBWFeedback *dbwFeedbacks = nullptr;
static int dbwFeedbackSize = 0;
// Entries below this index have already had their redraw requested; those from here up to
// DBWFeedbackCount wait for DBWFeedbackShow.
static int dbwFeedbackShown = 0;
static bool dbwFeedbackClientAdded = false;

// ---- adding ----

struct dbwFbRootArgs {
    CellUse *use;
    Transform trans;
};

static int dbwShownFunc(WindowRec *, ClientData)
{
    return 1;
}

// Accepts the first use that some layout window shows as its root, so an area gets one entry even
// if several windows show the cell. An interrupt also returns 1 but leaves args->use null, and
// DBWFeedbackAdd then adds nothing.
static int dbwFbRootFunc(CellUse *use, Transform *trans, ClientData cd)
{
    if (SigInterruptPending) return 1;
    if (use->cu_def->cd_flags & CELL_INTERNAL) return 0;
    if (WindSearch(DBWclientID, (ClientData) use, nullptr, dbwShownFunc, nullptr) == 0) return 0;
    dbwFbRootArgs *args = (dbwFbRootArgs *) cd;
    args->use = use;
    args->trans = *trans;
    return 1;
}

static int dbwClampInt(long long v)
{
    return (int) (v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

// Rounding down (lower-left) and up (upper-right) to whole units.
static int dbwDivDown(int v, int scale)
{
    // Division truncates toward zero, so values up to zero are biased first: -5 at scale 2 gives
    // (-5 - 1) / 2 = -3. The 64-bit sum cannot overflow near INT_MIN.
    return v <= 0 ? (int) (((long long) v - scale + 1) / scale) : v / scale;
}
static int dbwDivUp(int v, int scale)
{
    // The mirror case: 5 at scale 2 gives 6 / 2 = 3, while for -5 plain truncation to -2 already
    // rounds up.
    return v > 0 ? (int) (((long long) v + scale - 1) / scale) : v / scale;
}

void DBWFeedbackAdd(Rect *area, const char *text, CellDef *def, int scale, int style)
{
    if (DBWclientID == nullptr || area == nullptr || def == nullptr || scale <= 0) return;
    dbwFbRootArgs args = {nullptr, GeoIdentityTransform};
    DBSrUsesRecursive(def, &GeoIdentityTransform, dbwFbRootFunc, (ClientData) &args);
    if (args.use == nullptr || SigInterruptPending) return;

    Transform t = args.trans;
    // The area is in units of 1/scale, so the offset must be too. With offset 10 and scale 4, an x
    // of 3 becomes 43, that is 10.75 root units, and is rounded outward to 10 or 11.
    t.t_c = dbwClampInt((long long) t.t_c * scale);
    t.t_f = dbwClampInt((long long) t.t_f * scale);

    if (DBWFeedbackCount >= dbwFeedbackSize) {
        int size = dbwFeedbackSize == 0 ? 32 : dbwFeedbackSize * 2;
        DBWFeedback *grown = (DBWFeedback *) callocZamix(sizeof(DBWFeedback) * (size_t) size);
        // The entries are copied whole, so the text pointers move to the new array and only the
        // old array itself is freed. The array keeps its size after a clear.
        for (int i = 0; i < DBWFeedbackCount; i++) grown[i] = dbwFeedbacks[i];
        if (dbwFeedbacks != nullptr) freeZamix(dbwFeedbacks);
        dbwFeedbacks = grown;
        dbwFeedbackSize = size;
    }

    DBWFeedback *fb = &dbwFeedbacks[DBWFeedbackCount++];
    GeoTransRect(&t, area, &fb->fb_area);
    fb->fb_text = StrDup(nullptr, text != nullptr ? text : "");
    fb->fb_root = args.use->cu_def;
    fb->fb_scale = scale;
    fb->fb_style = style;

    Rect *r = &fb->fb_rounded;
    r->r_xbot = dbwDivDown(fb->fb_area.r_xbot, scale);
    r->r_ybot = dbwDivDown(fb->fb_area.r_ybot, scale);
    r->r_xtop = dbwDivUp(fb->fb_area.r_xtop, scale);
    r->r_ytop = dbwDivUp(fb->fb_area.r_ytop, scale);
    // Only the rounded rectangle is held 10 units inside the plane limits; fb_area keeps its full
    // extent for drawing.
    Rect inside = TiPlaneRect;
    inside.r_xbot += 10;
    inside.r_ybot += 10;
    inside.r_xtop -= 10;
    inside.r_ytop -= 10;
    GeoClip(r, &inside);
}

// Hands out the rounded area, not the scaled one. The text still belongs to the list and must not
// be used after DBWFeedbackClear. Null is returned for an index out of range, and then the outputs
// are untouched.
char *DBWFeedbackNth(int n, Rect *rect, CellDef **root, int *style)
{
    if (n < 0 || n >= DBWFeedbackCount) return nullptr;
    DBWFeedback *fb = &dbwFeedbacks[n];
    if (rect != nullptr) *rect = fb->fb_rounded;
    if (root != nullptr) *root = fb->fb_root;
    if (style != nullptr) *style = fb->fb_style;
    return fb->fb_text;
}

// Asks for the highlights over each run of entries with the same root.
static void dbwFeedbackRedrawRuns(int from, int to, bool erase, bool release)
{
    int i = from;
    while (i < to) {
        CellDef *root = dbwFeedbacks[i].fb_root;
        Rect all = {{0, 0}, {0, 0}};
        // Only neighbours are joined: roots A, A, B, A give three requests.
        for (; i < to && dbwFeedbacks[i].fb_root == root; i++) {
            GeoInclude(&dbwFeedbacks[i].fb_rounded, &all);
            if (release) {
                freeZamix(dbwFeedbacks[i].fb_text);
                dbwFeedbacks[i].fb_text = nullptr;
            }
        }
        DBWHLRedraw(root, &all, erase);
    }
}

void DBWFeedbackClear()
{
    int count = DBWFeedbackCount;
    // The count drops to zero before any text is freed, so neither a lookup nor the highlight
    // client can reach a half-released entry. The entries stay in the array, which is why the loop
    // can still run over the saved count.
    DBWFeedbackCount = 0;
    dbwFeedbackRedrawRuns(0, count, true, true);
    dbwFeedbackShown = 0;
}

// ---- showing ----

static int dbwTouchFunc(Tile *, ClientData)
{
    return 1;
}

static void dbwFeedbackHighlight(WindowRec *w, Plane *redrawAreas)
{
    if (DBWFeedbackCount == 0) return;
    CellDef *root = dbwRootDef(w);
    // The values derived from the scale are reused while it repeats. DBWFeedbackAdd refuses scales
    // below 1, so -1 forces the first computation.
    int lastScale = -1, lastStyle = -1, half = 0;
    Rect scaled = w->w_surfaceArea;
    for (int i = 0; i < DBWFeedbackCount; i++) {
        DBWFeedback *fb = &dbwFeedbacks[i];
        int scale = fb->fb_scale;
        if (scale != lastScale) {
            lastScale = scale;
            half = scale / 2;
            scaled.r_xbot = dbwClampInt((long long) w->w_surfaceArea.r_xbot * scale);
            scaled.r_ybot = dbwClampInt((long long) w->w_surfaceArea.r_ybot * scale);
            scaled.r_xtop = dbwClampInt((long long) w->w_surfaceArea.r_xtop * scale);
            scaled.r_ytop = dbwClampInt((long long) w->w_surfaceArea.r_ytop * scale);
        }
        if (fb->fb_root != root) continue;
        Rect r = fb->fb_rounded;
        GeoClip(&r, &TiPlaneRect);
        // Clipping may turn a rectangle outside the limits inside out; lines and points pass this
        // test.
        if (r.r_xbot > r.r_xtop || r.r_ybot > r.r_ytop) continue;
        if (!DBSrPaintArea(nullptr, redrawAreas, &r, &DBAllButSpaceBits, dbwTouchFunc, nullptr))
            continue;

        Rect a = fb->fb_area;
        GeoClip(&a, &scaled);
        // Takes the distance from the window's edge in scaled units to fixed-point pixels, rounds
        // while dividing by scale, then adds the origin, which is in fixed point as well. At scale
        // 4 and 2 pixels per unit, a distance of 10 lands 5 pixels from the origin.
        auto toScreen = [&](int v, int low, int origin) {
            long long s = (((long long) v - low) * w->w_scale + half) / scale + origin;
            return dbwClampInt(s >> WIND_SCALE_SHIFT);
        };
        Rect screen;
        screen.r_xbot = toScreen(a.r_xbot, scaled.r_xbot, w->w_origin.p_x);
        screen.r_xtop = toScreen(a.r_xtop, scaled.r_xbot, w->w_origin.p_x);
        screen.r_ybot = toScreen(a.r_ybot, scaled.r_ybot, w->w_origin.p_y);
        screen.r_ytop = toScreen(a.r_ytop, scaled.r_ybot, w->w_origin.p_y);

        // Small areas stay visible.
        int style = fb->fb_style;
        // One short side is enough: a box 17 wide and 40 high turns solid, one 18 by 18 keeps its
        // style.
        if ((screen.r_xtop - screen.r_xbot < 18 || screen.r_ytop - screen.r_ybot < 18) &&
            (style == GR_STYLE_MEDIUM || style == GR_STYLE_PALE))
            style = GR_STYLE_SOLID;
        if (style != lastStyle) {
            GrSetStuff(style);
            lastStyle = style;
        }
        GrClipBox(&screen);
    }
}

void DBWFeedbackShow()
{
    // DBWHLAddClient does not look for duplicates, so registering again would draw every entry
    // twice.
    if (!dbwFeedbackClientAdded) {
        DBWHLAddClient(dbwFeedbackHighlight);
        dbwFeedbackClientAdded = true;
    }
    if (dbwFeedbackShown < DBWFeedbackCount)
        dbwFeedbackRedrawRuns(dbwFeedbackShown, DBWFeedbackCount, false, false);
    dbwFeedbackShown = DBWFeedbackCount;
}

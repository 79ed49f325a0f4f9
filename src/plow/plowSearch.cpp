// The searches through which plowing looks at the yank buffer: the shadow
// searches (the first boundary seen from a line, forwards or backwards),
// the atomizer and the plain area search.  They walk corner stitches and
// report edges to the caller's procedure.
//
// A shadow search passes through tiles of its OK types along chains that
// may be long; the pending steps are kept on a shared stack instead of the
// call stack, each search working above the part that was in use when it
// started, so that a procedure may start another search.

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "plow/plowInt.h"

CellDef *plowYankDef = nullptr;

// ---- hints ----
//
// A point search walks the corner stitches from a hint tile; from a hint
// far away in y it may be thrown to the far side of a wide strip and walk
// back over a whole row.  So every row of the plowed cell remembers the
// last tile found in it, and searches start from the one of their row:
// the plow goes from left to right, and the walk is short.  Tiles the plow
// joins away lead to the tile that took them over, so that none is used
// after it is freed; whatever else frees tiles of the buffer resets the
// hints.
//
// A freed tile's memory may come back as a new tile, of this plane or of
// another one, while a row still remembers the old one.  So every entry
// carries the time it was made, and an address that was born again since
// leads nowhere: a tile of another plane as a hint would send the point
// search over the wrong plane.

#define PLOW_HINT_ROWS 16384

struct PlowHintEntry {
    Tile *he_tile = nullptr;
    unsigned long he_time = 0;
};
struct PlowHintRows {
    Plane *hr_plane = nullptr;
    std::vector<PlowHintEntry> hr_rows;
};
static PlowHintRows plowHints[MAXPLANES];
// Each tile joined away, with the tile it was joined into and when; and
// when each tile made by a split was made.  Time counts the joins and
// splits since the last reset.
static std::unordered_map<Tile *, PlowHintEntry> plowHintFreed;
static std::unordered_map<Tile *, unsigned long> plowHintBorn;
static unsigned long plowHintClock = 0;
static int plowHintBase = 0;
static int plowHintShift = 0;

void plowHintsReset()
{
    for (PlowHintRows &h : plowHints) {
        h.hr_plane = nullptr;
        h.hr_rows.clear();
    }
    plowHintFreed.clear();
    plowHintBorn.clear();
    plowHintClock = 0;
    plowHintBase = plowCellBbox.r_ybot;
    long long height = (long long)plowCellBbox.r_ytop - plowCellBbox.r_ybot + 1;
    plowHintShift = 0;
    while ((height >> plowHintShift) >= PLOW_HINT_ROWS)
        plowHintShift++;
}

void plowHintJoined(Tile *freed, Tile *kept)
{
    plowHintFreed[freed] = {kept, ++plowHintClock};
}

void plowHintMade(Tile *made)
{
    plowHintFreed.erase(made);
    plowHintBorn[made] = ++plowHintClock;
}

// The live tile that took over the one remembered at that time; none when
// its address has been born again since.
static Tile *plowHintLive(PlowHintEntry e)
{
    while (e.he_tile != nullptr) {
        auto born = plowHintBorn.find(e.he_tile);
        if (born != plowHintBorn.end() && born->second > e.he_time)
            return nullptr;
        auto freed = plowHintFreed.find(e.he_tile);
        if (freed == plowHintFreed.end())
            return e.he_tile;
        e = freed->second;
    }
    return nullptr;
}

// How far a point search from hint walks to (x, y), roughly: it first
// goes up along right corners or down along left corners, then across.
static long long plowLocateCost(const Tile *hint, int x, int y)
{
    auto across = [x](long long from) { return from > x ? from - x : x - from; };
    if (y >= TOP(hint))
        return (long long)y - TOP(hint) + across(RIGHT(hint) - 1);
    if (y < BOTTOM(hint))
        return (long long)BOTTOM(hint) - y + across(LEFT(hint));
    if (x < LEFT(hint))
        return (long long)LEFT(hint) - x;
    if (x >= RIGHT(hint))
        return (long long)x - RIGHT(hint) + 1;
    return 0;
}

Tile *plowLocateNear(int pNum, int x, int y, std::initializer_list<Tile *> near)
{
    Plane *plane = plowYankDef->cd_planes[pNum];
    PlowHintRows &h = plowHints[pNum];
    if (h.hr_plane != plane) {
        h.hr_plane = plane;
        h.hr_rows.assign(PLOW_HINT_ROWS, PlowHintEntry{});
    }
    long long row = ((long long)y - plowHintBase) >> plowHintShift;
    row = std::clamp(row, 0LL, (long long)PLOW_HINT_ROWS - 1);
    Tile *cached = plowHintLive(h.hr_rows[row]);
    Tile *hints[8];
    int n = 0;
    hints[n++] = cached;
    hints[n++] = plane->pl_hint;
    for (Tile *t : near)
        if (n < 8)
            hints[n++] = t;
    Tile *best = nullptr;
    long long cost = 0;
    for (int i = 0; i < n; i++) {
        Tile *t = hints[i];
        if (t == nullptr || TiGetBody(t) == TI_BOUNDARY_BODY)
            continue;
        long long c = plowLocateCost(t, x, y);
        if (best == nullptr || c < cost) {
            best = t;
            cost = c;
        }
    }
    Tile *tp = TiPointLocate(best != nullptr ? best : plane->pl_hint, x, y);
    plane->pl_hint = tp;
    h.hr_rows[row] = {tp, plowHintClock};
    return tp;
}

Tile *plowLocate(int pNum, int x, int y)
{
    return plowLocateNear(pNum, x, y, {});
}

static inline Plane *plowPlane(int pNum)
{
    return plowYankDef->cd_planes[pNum];
}

static inline bool plowIsBoundary(const Tile *tp)
{
    return TiGetBody(tp) == TI_BOUNDARY_BODY;
}

static inline bool plowTypeIn(const Tile *tp, const TileTypeBitMask *mask)
{
    return !plowIsBoundary(tp) && TTMaskHasType(mask, TiGetType(tp));
}

// The area held to the plane's searchable extent, so that no walk reaches
// the boundary tiles.
static Rect plowClipToPlane(const Rect *area)
{
    Rect r = *area;
    GeoClip(&r, &TiPlaneRect);
    return r;
}

int plowSrArea(int pNum, const Rect *area, const TileTypeBitMask *mask, TileSrFunc proc,
               ClientData cdata)
{
    Rect a = plowClipToPlane(area);
    Tile *hint = a.r_xbot < a.r_xtop && a.r_ybot < a.r_ytop
                     ? plowLocate(pNum, a.r_xbot, a.r_ytop - 1)
                     : nullptr;
    return DBSrPaintArea(hint, plowPlane(pNum), area, mask, proc, cdata);
}

// ---- shadows ----

// One pending step: the neighbours of tile, beside the part of it above
// (forwards) or below (backwards) limit, the next one to look at, and
// whether the step is the first from a tile at the area's side.
struct PlowShadowStep {
    Tile *ss_tile;
    int ss_limit;
    Tile *ss_next;
    bool ss_first;
};

static std::vector<PlowShadowStep> plowShadowSteps;

struct PlowShadow {
    Rect sh_area;
    TileTypeBitMask sh_okTypes;
    PlowEdgeFunc sh_proc;
    ClientData sh_cdata;
    PlowEdge sh_edge;
    bool sh_initial;        // the initial shadow's first steps
    bool sh_back;           // the backward shadow
    int sh_run;             // forwards the running top, backwards the running bottom
};

// Whether a neighbour is passed through in a step from tile.
static inline bool plowShadowPasses(const PlowShadow &s, const PlowShadowStep &step,
                                    const Tile *nb)
{
    if (step.ss_first && s.sh_initial) {
        if (plowIsBoundary(nb))
            return false;
        if (TiGetType(nb) == TiGetType(step.ss_tile))
            return true;
        return plowTypeIn(step.ss_tile, &s.sh_okTypes) && plowTypeIn(nb, &s.sh_okTypes);
    }
    return plowTypeIn(nb, &s.sh_okTypes);
}

static int plowReport(PlowShadow &s, int x, int ybot, int ytop, int newx, const Tile *left,
                      const Tile *right)
{
    PlowEdge &e = s.sh_edge;
    e.e_x = x;
    e.e_ybot = ybot;
    e.e_ytop = ytop;
    e.e_newx = newx;
    e.e_ltype = TiGetType(left);
    e.e_rtype = TiGetType(right);
    e.e_flags = 0;
    e.e_use = nullptr;
    e.e_next = nullptr;
    return (*s.sh_proc)(&e, s.sh_cdata);
}

// The steps from a tile whose part beside the shadow ends at limit (the
// bottom forwards, the top backwards): its right neighbours from the topmost
// one down, or its left neighbours from the bottom-most one up.  1 when the
// procedure stopped the search.
static int plowShadowWalk(PlowShadow &s, Tile *from, int limit, bool first)
{
    const bool back = s.sh_back;
    size_t base = plowShadowSteps.size();
    plowShadowSteps.push_back({from, limit, back ? BL(from) : TR(from), first});
    int result = 0;
    while (plowShadowSteps.size() > base) {
        PlowShadowStep step = plowShadowSteps.back();
        Tile *nb = step.ss_next;
        if (back ? BOTTOM(nb) >= step.ss_limit : TOP(nb) <= step.ss_limit) {
            plowShadowSteps.pop_back();
            continue;
        }
        plowShadowSteps.back().ss_next = back ? RT(nb) : LB(nb);
        // The part of the neighbour still in the shadow ends at y.
        int y = back ? std::min(step.ss_limit, TOP(nb)) : std::max(step.ss_limit, BOTTOM(nb));
        if (back ? s.sh_run >= y : y >= s.sh_run)
            continue;
        if (plowShadowPasses(s, step, nb)) {
            if (back ? LEFT(nb) <= s.sh_area.r_xbot : RIGHT(nb) >= s.sh_area.r_xtop)
                s.sh_run = y;
            else
                plowShadowSteps.push_back({nb, y, back ? BL(nb) : TR(nb), false});
            continue;
        }
        int stop = back ? plowReport(s, LEFT(step.ss_tile), s.sh_run, y,
                                     plowTrailing(step.ss_tile), nb, step.ss_tile)
                        : plowReport(s, LEFT(nb), y, s.sh_run, plowTrailing(nb), step.ss_tile,
                                     nb);
        if (stop) {
            result = 1;
            break;
        }
        s.sh_run = y;
    }
    plowShadowSteps.resize(base);
    return result;
}

// Forwards: every y of the area from the top down, seen from its left side;
// backwards: from the bottom up, seen from its right side.
static int plowShadowSearch(int pNum, const Rect *area, const TileTypeBitMask &okTypes,
                            PlowEdgeFunc proc, ClientData cdata, bool initial, bool back)
{
    PlowShadow s;
    s.sh_area = plowClipToPlane(area);
    s.sh_okTypes = okTypes;
    s.sh_proc = proc;
    s.sh_cdata = cdata;
    s.sh_edge.e_pNum = pNum;
    s.sh_initial = initial;
    s.sh_back = back;
    s.sh_run = back ? s.sh_area.r_ybot : s.sh_area.r_ytop;

    Plane *plane = plowPlane(pNum);
    int y = back ? s.sh_area.r_ybot : s.sh_area.r_ytop - 1;
    (void)plane;
    while (back ? y < s.sh_area.r_ytop : y >= s.sh_area.r_ybot) {
        Tile *start = plowLocate(pNum, back ? s.sh_area.r_xtop - 1 : s.sh_area.r_xbot, y);
        int limit = back ? std::min(TOP(start), s.sh_area.r_ytop)
                         : std::max(BOTTOM(start), s.sh_area.r_ybot);
        if (back ? LEFT(start) <= s.sh_area.r_xbot : RIGHT(start) >= s.sh_area.r_xtop)
            s.sh_run = limit;
        else if (plowShadowWalk(s, start, limit, true))
            return 1;
        y = back ? TOP(start) : BOTTOM(start) - 1;
    }
    return 0;
}

int plowSrShadow(int pNum, const Rect *area, TileTypeBitMask okTypes, PlowEdgeFunc proc,
                 ClientData cdata)
{
    return plowShadowSearch(pNum, area, okTypes, proc, cdata, false, false);
}

int plowSrShadowInitial(int pNum, const Rect *area, TileTypeBitMask okTypes,
                        PlowEdgeFunc proc, ClientData cdata)
{
    return plowShadowSearch(pNum, area, okTypes, proc, cdata, true, false);
}

int plowSrShadowBack(int pNum, const Rect *area, TileTypeBitMask okTypes, PlowEdgeFunc proc,
                     ClientData cdata)
{
    return plowShadowSearch(pNum, area, okTypes, proc, cdata, false, true);
}

// ---- the atomizer ----

int plowAtomize(int pNum, const Rect *area, PlowEdgeFunc proc, ClientData cdata)
{
    Rect a = plowClipToPlane(area);
    if (a.r_ybot >= a.r_ytop)
        return 0;
    PlowEdge e;
    e.e_pNum = pNum;
    e.e_flags = 0;
    e.e_use = nullptr;
    e.e_next = nullptr;

    Tile *right = plowLocate(pNum, a.r_xbot, a.r_ytop - 1);
    int top = a.r_ytop;
    while (TOP(right) > a.r_ybot && !plowIsBoundary(right)) {
        // Where a tile runs on across the line (the image of a stacked
        // contact seen from the plane of the other one) there is no edge:
        // the tile moves with its own sides.
        if (LEFT(right) == a.r_xbot && plowTrailing(right) < a.r_xtop) {
            int ybot = std::max(BOTTOM(right), a.r_ybot);
            for (Tile *left = BL(right); BOTTOM(left) < top; left = RT(left)) {
                if (TOP(left) <= ybot)
                    continue;
                e.e_x = a.r_xbot;
                e.e_ybot = ybot;
                e.e_ytop = std::min(TOP(left), top);
                e.e_newx = a.r_xtop;
                e.e_ltype = TiGetType(left);
                e.e_rtype = TiGetType(right);
                if ((*proc)(&e, cdata))
                    return 1;
                ybot = e.e_ytop;
            }
        }
        top = BOTTOM(right);
        right = LB(right);
    }
    return 0;
}

// Regions: maximal sets of tiles joined through a per-type connectivity
// table, found by an explicit-stack flood; label attachment, label kinds,
// tile marks; and the small step-by-step display of the walks.

#include <cstring>

#include "debug/debug.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Groups connected tiles into regions. ExtFindRegions seeks tiles with the unvisited mark, has the
// constructor make a region for each start tile, and lets ExtFloodRegion spread it over this
// stack, across sides, contact images and other planes. The region's address in each tile's client
// field is the state the rest relies on: label attachment and extRegionAtPoint read it back, so
// they run after a flood and before ExtClearTileMarks. The debug display stays off until
// extShowInit gets a window.
Stack *extWorkStack = nullptr;

// ---- the debug display ----

static WindowRec *extDebugWindow = nullptr;
static CellDef *extDebugDef = nullptr;
static Rect extDebugVisibleArea;
static const int extDebugStyles[2] = {162, 166};

// A null window turns the display off. The visible area is read from the window here only, so a
// window that has moved needs a new call.
void extShowInit(CellDef *def, WindowRec *w)
{
    extDebugDef = def;
    extDebugWindow = w;
    if (w != nullptr) {
        extDebugVisibleArea = w->w_screenArea;
        GeoClip(&extDebugVisibleArea, &GrScreenRect);
    }
}

// r is in surface coordinates. False means nothing was drawn: there is no window or, under
// extDebVisOnly, no part of the box is visible.
bool extShowArea(const Rect *r, int style)
{
    if (extDebugWindow == nullptr)
        return false;
    Rect surface = *r, screen;
    WindSurfaceToScreen(extDebugWindow, &surface, &screen);
    if (DebugIsSet(extDebugID, extDebVisOnly)) {
        GeoClip(&screen, &extDebugVisibleArea);
        if (screen.r_xbot >= screen.r_xtop || screen.r_ybot >= screen.r_ytop)
            return false;
    }
    (*GrLockProc)(extDebugWindow, true);
    GrDrawStyledBox(&screen, style);
    (*GrUnlockProc)(extDebugWindow);
    (*GrFlushProc)();
    return true;
}

void extShowWait()
{
    char line[100];
    TxPrintf("--next--");
    // The prompt has no newline and could stay buffered while TxGetLine waits.
    fflush(stdout);
    TxGetLine(line, sizeof line);
}

// Skips the prompt when nothing was drawn, so the user need not step through tiles out of sight.
void extShowTile(Tile *tile, const char *text, int styleIndex)
{
    Rect r = extTileRect(tile);
    if (!extShowArea(&r, extDebugStyles[styleIndex]))
        return;
    TxPrintf("%s: ", text);
    extShowWait();
    extShowArea(&r, 168);
}

// ---- regions ----

static void extStackInit()
{
    if (extWorkStack == nullptr)
        extWorkStack = StackNew(64);
}

static inline void extPush(Tile *t)
{
    // 0 means waiting on the stack: the tile no longer matches the unvisited value, so another
    // neighbour won't push it again. The unvisited value must therefore not be 0.
    TiSetClient(t, 0);
    StackPush((ClientData)t, extWorkStack);
}

// The area and mask limit only where floods start; a flood follows connections beyond them.
// Returns what the constructor last left in s.region, or null if no tile matched.
ExtRegion *ExtFindRegions(CellDef *def, const Rect *area, const TileTypeBitMask *mask,
                          const TileTypeBitMask *connect, ClientData unvisited,
                          ExtRegionProc constructor, ExtRegionTileProc tileFunc)
{
    if (constructor == nullptr) {
        ReportBotch("ExtFindRegions");
        return nullptr;
    }
    extStackInit();
    // An interrupt in mid-search could leave tiles half marked, so it waits until the planes are
    // done.
    SigDisableInterrupts();
    ExtRegionSearch s;
    s.connect = connect;
    s.def = def;
    s.unvisited = unvisited;
    s.constructor = constructor;
    s.tileFunc = tileFunc;
    s.region = nullptr;
    struct Ctx {
        ExtRegionSearch *s;
    } ctx = {&s};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        s.plane = p;
        DBSrPaintClient(
            nullptr, def->cd_planes[p], area, mask, unvisited,
            [](Tile *tile, ClientData cd) -> int {
                ExtRegionSearch *s = ((Ctx *)cd)->s;
                (*s->constructor)(tile, s);
                if (DebugIsSet(extDebugID, extDebAreaEnum))
                    extShowTile(tile, "area enum", 0);
                ExtFloodRegion(tile, s->plane, s);
                return 0;
            },
            (ClientData)&ctx);
    }
    SigEnableInterrupts();
    return s.region;
}

namespace {
struct extOtherArg {
    Rect r;
    ClientData unvisited;
};
}

// Pushes tiles on other planes of connected types that overlap the tile or
// share a piece of a side with it.
void extPushOtherPlanes(CellDef *def, Tile *tile, const TileTypeBitMask *conn,
                        PlaneMask planes, ClientData unvisited)
{
    extOtherArg a;
    a.r = extTileRect(tile);
    a.unvisited = unvisited;
    // Grown by one so that the search also reports tiles that merely touch a side.
    Rect grown = a.r;
    grown.r_xbot--, grown.r_ybot--, grown.r_xtop++, grown.r_ytop++;
    int home = DBTypePlaneTbl[TiGetType(tile)];
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (p == home || !PlaneMaskHasPlane(planes, p))
            continue;
        DBSrPaintArea(
            nullptr, def->cd_planes[p], &grown, conn,
            [](Tile *t, ClientData cd) -> int {
                extOtherArg *a = (extOtherArg *)cd;
                if (TiGetClient(t) != a->unvisited)
                    return 0;
                Rect r = extTileRect(t);
                // Extent of the shared part, 0 where the tiles just touch. Beside a tile 0..10
                // both ways, one at x 10..20, y 5..15 gives w 0, h 5 and joins; at y 10..20 both
                // are 0.
                int w = std::min(r.r_xtop, a->r.r_xtop) - std::max(r.r_xbot, a->r.r_xbot);
                int h = std::min(r.r_ytop, a->r.r_ytop) - std::max(r.r_ybot, a->r.r_ybot);
                // A corner alone does not join.
                if (w < 0 || h < 0 || (w == 0 && h == 0))
                    return 0;
                extPush(t);
                return 0;
            },
            (ClientData)&a);
    }
}

// Pushes the contact's images directly below and above its home plane.
void extPushContactImages(CellDef *def, Tile *tile, const TileTypeBitMask *conn,
                          ClientData unvisited)
{
    TileType type = TiGetType(tile);
    int home = DBTypePlaneTbl[type];
    // Visits two planes: for home 5, planes 4 and 6. Here conn is the whole table, indexed by
    // type, while extPushOtherPlanes takes one type's mask.
    for (int p = home - 1; p <= home + 1; p += 2) {
        if (p < PL_TECHDEPBASE || p >= DBNumPlanes || !PlaneMaskHasPlane(DBConnPlanes[type], p))
            continue;
        Plane *pl = def->cd_planes[p];
        Tile *t = TiSrPoint(nullptr, pl, &tile->ti_ll);
        if (TiGetClient(t) == unvisited && TTMaskHasType(&conn[type], TiGetType(t)))
            extPush(t);
    }
}

// The explicit stack keeps large regions from exhausting the call stack. s->region must be set
// beforehand: a null one would make the mark 0, the value extPush writes, and the start tile would
// be skipped. The plane argument is ignored. Returns 1 if tileFunc stopped the flood.
int ExtFloodRegion(Tile *start, int, ExtRegionSearch *s)
{
    extStackInit();
    ExtRegion *reg = s->region;
    ClientData mark = (ClientData)reg;
    extPush(start);
    while (StackLook(extWorkStack) != nullptr) {
        Tile *tile = (Tile *)StackPop(extWorkStack);
        if (TiGetClient(tile) == mark)
            continue;
        TiSetClient(tile, mark);
        if (DebugIsSet(extDebugID, extDebNeighbor))
            extShowTile(tile, "neighbor", 1);
        TileType type = TiGetType(tile);
        const TileTypeBitMask *conn = &s->connect[type];
        Tile *tp;
        // Top, right to left.
        for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
            if (TiGetClient(tp) == s->unvisited && TTMaskHasType(conn, TiGetType(tp))) extPush(tp);
        // Left, bottom to top.
        for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
            if (TiGetClient(tp) == s->unvisited && TTMaskHasType(conn, TiGetType(tp))) extPush(tp);
        // Bottom, left to right.
        for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
            if (TiGetClient(tp) == s->unvisited && TTMaskHasType(conn, TiGetType(tp))) extPush(tp);
        // Right, top to bottom.
        for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
            if (TiGetClient(tp) == s->unvisited && TTMaskHasType(conn, TiGetType(tp))) extPush(tp);
        int home = DBTypePlaneTbl[type];
        // When tileFunc stops the flood, the waiting tiles still get the region's mark, so none
        // keeps the interim 0, and the shared stack is left empty for the next flood.
        if (s->tileFunc != nullptr && (*s->tileFunc)(tile, home, s) != 0) {
            while (StackLook(extWorkStack) != nullptr)
                TiSetClient((Tile *)StackPop(extWorkStack), mark);
            return 1;
        }
        if (TTMaskHasType(&DBContactBits, type))
            extPushContactImages(s->def, tile, s->connect, s->unvisited);
        if (DBAllConnPlanes[type] != 0)
            extPushOtherPlanes(s->def, tile, conn, DBAllConnPlanes[type], s->unvisited);
    }
    return 0;
}

// Returns the length of the tile's sides that face types in mask; a null callback just measures.
// One ExtBoundary serves all calls, so a callback must copy what it keeps. Its return value is
// ignored.
int ExtWalkPerimeter(Tile *tile, const TileTypeBitMask *mask,
                     int (*callback)(ExtBoundary *b, ClientData cdata), ClientData cdata)
{
    ExtBoundary b;
    b.inside = tile;
    b.plane = 0;
    int total = 0;
    Tile *tp;
    auto visit = [&](Tile *out, int dir, Rect seg) {
        b.outside = out;
        b.direction = dir;
        b.segment = seg;
        // One extent of a segment is 0, so the sum is its length. Above a tile at x 0..10, a
        // neighbour at 6..20 adds 10 - 6 = 4.
        total += (seg.r_xtop - seg.r_xbot) + (seg.r_ytop - seg.r_ybot);
        if (callback != nullptr)
            (*callback)(&b, cdata);
    };
    // Top.
    for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
        if (TTMaskHasType(mask, TiGetType(tp)))
            visit(tp, 1, Rect{{std::max(LEFT(tp), LEFT(tile)), TOP(tile)},
                              {std::min(RIGHT(tp), RIGHT(tile)), TOP(tile)}});
    // Bottom.
    for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
        if (TTMaskHasType(mask, TiGetType(tp)))
            visit(tp, 3, Rect{{std::max(LEFT(tp), LEFT(tile)), BOTTOM(tile)},
                              {std::min(RIGHT(tp), RIGHT(tile)), BOTTOM(tile)}});
    // Left.
    for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
        if (TTMaskHasType(mask, TiGetType(tp)))
            visit(tp, 0, Rect{{LEFT(tile), std::max(BOTTOM(tp), BOTTOM(tile))},
                              {LEFT(tile), std::min(TOP(tp), TOP(tile))}});
    // Right.
    for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
        if (TTMaskHasType(mask, TiGetType(tp)))
            visit(tp, 2, Rect{{RIGHT(tile), std::max(BOTTOM(tp), BOTTOM(tile))},
                              {RIGHT(tile), std::min(TOP(tp), TOP(tile))}});
    return total;
}

// Only the last character decides. Empty text has none and gives 0, as does a kind that mask
// leaves out.
int ExtLabelKind(const char *text, int mask)
{
    size_t n = strlen(text);
    if (n == 0)
        return 0;
    int kind;
    switch (text[n - 1]) {
    case '$': kind = EXT_LABEL_TERMATTR; break;
    case '@': kind = EXT_LABEL_NODEATTR; break;
    case '^': kind = EXT_LABEL_GATEATTR; break;
    default: kind = EXT_LABEL_NAME; break;
    }
    return kind & mask;
}

static void extAttach(CellDef *def, const TileTypeBitMask *connect, ExtRegion *only)
{
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (lab->lab_type == TT_SPACE)
            continue;
        int p = DBTypePlaneTbl[lab->lab_type];
        if (p < PL_TECHDEPBASE)
            continue;
        Plane *plane = def->cd_planes[p];
        int x = lab->lab_rect.r_xbot, y = lab->lab_rect.r_ybot;
        // A tile holds its left and bottom edges but not its right and top ones, so these points
        // reach the tiles around the corner: for (5, 5) also (5, 4), (4, 4) and (4, 5). The first
        // match takes the label, which thus joins one region at most.
        const Point pts[4] = {{x, y}, {x, y - 1}, {x - 1, y - 1}, {x - 1, y}};
        for (const Point &pt : pts) {
            Tile *t = TiSrPoint(nullptr, plane, &pt);
            if (!TTMaskHasType(&connect[TiGetType(t)], lab->lab_type))
                continue;
            ExtRegion *reg = extTileRegion(t);
            if (reg == nullptr || (only != nullptr && reg != only))
                continue;
            ExtLabelRef *ref = (ExtLabelRef *)mallocZamix(sizeof(ExtLabelRef));
            ref->label = lab;
            ref->terminal = -1;
            ref->next = reg->labels;
            reg->labels = ref;
            break;
        }
    }
}

void ExtAttachLabels(CellDef *def, const TileTypeBitMask *connect)
{
    extAttach(def, connect, nullptr);
}

void ExtAttachLabelsOne(CellDef *def, const TileTypeBitMask *connect, ExtRegion *region)
{
    extAttach(def, connect, region);
}

void ExtClearTileMarks(CellDef *def, ClientData value)
{
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBPlaneSetClient(def->cd_planes[p], value);
}

// Frees regions and label references, not the labels themselves. Tile marks keep the old
// addresses, so the caller must reset them before they are read again.
void ExtFreeRegionList(ExtRegion *list)
{
    while (list != nullptr) {
        ExtRegion *next = list->next;
        for (ExtLabelRef *l = list->labels; l != nullptr;) {
            ExtLabelRef *n = l->next;
            freeZamix(l);
            l = n;
        }
        freeZamix(list);
        list = next;
    }
}

// tileOut is set even when the tile is space and the result null, but stays untouched when the
// plane is out of range.
ExtRegion *extRegionAtPoint(CellDef *def, int plane, int x, int y, Tile **tileOut)
{
    if (plane < PL_TECHDEPBASE || plane >= DBNumPlanes)
        return nullptr;
    Point p = {x, y};
    Tile *t = TiSrPoint(nullptr, def->cd_planes[plane], &p);
    if (tileOut != nullptr)
        *tileOut = t;
    if (TiGetType(t) == TT_SPACE)
        return nullptr;
    return extTileRegion(t);
}

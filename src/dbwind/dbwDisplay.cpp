// dbwind: layout redisplay.  One damaged area of one window is drawn from
// scratch: paint style by style, labels, subcell outlines and names, the
// grid and the edit cell's origin, the watched plane; the highlights over
// it are redrawn afterwards by the client's update procedure.

#include <climits>
#include <cstdio>
#include <vector>

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "tiles/tiles.h"
#include "utils/utils.h"
#include "windows/windows.h"

static DBWRouterWidths dbwRouterWidths = {2, 2, 2};

void DBWSetRouterWidths(const DBWRouterWidths *widths)
{
    dbwRouterWidths = *widths;
}

const DBWRouterWidths *DBWGetRouterWidths()
{
    return &dbwRouterWidths;
}

// Half this many units on the screen is how tall label text may be: the
// larger of the router's two wire widths.
static int dbwLabelReferenceWidth()
{
    return dbwRouterWidths.layer1Width > dbwRouterWidths.layer2Width ? dbwRouterWidths.layer1Width
                                                                     : dbwRouterWidths.layer2Width;
}

// What one redisplay shares with its search callbacks.
struct dbwDisplayState {
    WindowRec *w;
    LayoutWinData *data;
    Rect clip;                  // S: the area on the screen
    CellDef *editDef;           // NULL: no cell counts as the edit cell
    Transform editTrans;
    Rect watchArea;             // watched plane: search area in its cell
    int textW, textH;           // size of "BBB" at the smallest text size
};

static inline bool dbwSameTrans(const Transform &a, const Transform &b)
{
    return a.t_a == b.t_a && a.t_b == b.t_b && a.t_c == b.t_c && a.t_d == b.t_d &&
           a.t_e == b.t_e && a.t_f == b.t_f;
}

// A coordinate moved by d, kept inside the int range.
static inline int dbwAdd(int v, long long d)
{
    long long r = (long long) v + d;
    if (r > INT_MAX / 2) return INT_MAX / 2;
    if (r < INT_MIN / 2) return INT_MIN / 2;
    return (int) r;
}

// ---- labels ----

// Reference point of a label rectangle for a position code.
static Point dbwLabelPoint(const Rect *r, int pos)
{
    int cx = (r->r_xbot + r->r_xtop) / 2, cy = (r->r_ybot + r->r_ytop) / 2;
    switch (pos) {
    case GEO_NORTH: return Point{cx, r->r_ytop};
    case GEO_NORTHEAST: return Point{r->r_xtop, r->r_ytop};
    case GEO_EAST: return Point{r->r_xtop, cy};
    case GEO_SOUTHEAST: return Point{r->r_xtop, r->r_ybot};
    case GEO_SOUTH: return Point{cx, r->r_ybot};
    case GEO_SOUTHWEST: return Point{r->r_xbot, r->r_ybot};
    case GEO_WEST: return Point{r->r_xbot, cy};
    case GEO_NORTHWEST: return Point{r->r_xbot, r->r_ytop};
    default: return Point{cx, cy};
    }
}

void DBWDrawLabel(const char *text, Rect *screenRect, int position, int style, int size,
                  Rect *margin)
{
    if (style >= 0)
        GrDrawStyledBox(screenRect, style);
    else
        GrClipBox(screenRect);
    if (size < 0) return;
    Point p = dbwLabelPoint(screenRect, position);
    Rect actual;
    if (!GrPutText(text, style, &p, position, size, false, &GrScreenRect, &actual)) return;
    if (margin == nullptr) return;
    Rect rel = {{actual.r_xbot - p.p_x, actual.r_ybot - p.p_y},
                {actual.r_xtop - p.p_x, actual.r_ytop - p.p_y}};
    GeoIncludeAll(&rel, margin);
}

static int dbwLabelFunc(HierContext *scx, Label *lab, TerminalPath *, ClientData cd)
{
    dbwDisplayState *st = (dbwDisplayState *) cd;
    Rect root, screen;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &root);
    int pos = GeoTransPos(&scx->scx_trans, lab->lab_just);
    WindSurfaceToScreen(st->w, &root, &screen);
    const Rect &sa = st->w->w_screenArea;
    if (screen.r_xbot > sa.r_xtop || screen.r_xtop < sa.r_xbot || screen.r_ybot > sa.r_ytop ||
        screen.r_ytop < sa.r_ybot)
        return 0;
    DBWDrawLabel(lab->lab_text, &screen, pos, -1, st->data->labelSize, &st->data->labelMargin);
    return 0;
}

// ---- paint ----

// One tile to draw in one style: its screen rectangle, and whether it lies
// outside the edit cell (drawn in the style + 64).
struct dbwTileDraw {
    Rect screen;
    bool pale;
};

// The tiles of every style, in the order of a style-by-style search: one
// hierarchical search collects them all, so each plane is searched once
// however many styles its layers are in.  A tile that looks the same as
// the one before it in its style is drawn once (drawing it again changes
// no pixel).
static std::vector<dbwTileDraw> dbwStyleTiles[DBW_NUM_LAYER_STYLES];
// The styles each type is drawn in for the current window.
static std::vector<int> dbwTypeStyles[TT_MAXTYPES];

static int dbwPaintFunc(Tile *tile, TreeContext *cxp)
{
    dbwDisplayState *st = (dbwDisplayState *) cxp->tc_filter->tf_arg;
    HierContext *scx = cxp->tc_scx;
    dbwTileDraw draw;
    draw.pale = !(st->data->flags & DBW_ALLSAME) &&
                !(scx->scx_use->cu_def == st->editDef && dbwSameTrans(scx->scx_trans, st->editTrans));
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(&scx->scx_trans, &r, &root);
    WindSurfaceToScreen(st->w, &root, &draw.screen);
    for (int style : dbwTypeStyles[TiGetType(tile)]) {
        std::vector<dbwTileDraw> &tiles = dbwStyleTiles[style];
        if (!tiles.empty()) {
            const dbwTileDraw &last = tiles.back();
            if (last.pale == draw.pale && last.screen.r_xbot == draw.screen.r_xbot &&
                last.screen.r_ybot == draw.screen.r_ybot && last.screen.r_xtop == draw.screen.r_xtop &&
                last.screen.r_ytop == draw.screen.r_ytop)
                continue;
        }
        tiles.push_back(draw);
    }
    return 0;
}

// Draws the paint, style by style in increasing order; the window is
// locked while one style's tiles are drawn.
static void dbwDrawPaint(dbwDisplayState *st, HierContext *scx)
{
    TileTypeBitMask all;
    TTMaskZero(&all);
    for (int t = 0; t < TT_MAXTYPES; t++) dbwTypeStyles[t].clear();
    for (int style = 0; style < DBW_NUM_LAYER_STYLES; style++) {
        TileTypeBitMask mask;
        TTMaskAndMask3(&mask, &DBWStyleToTypes[style], &st->data->visibleTypes);
        if (TTMaskIsZero(&mask)) continue;
        TTMaskSetMask(&all, &mask);
        for (int t = 0; t < TT_MAXTYPES; t++)
            if (TTMaskHasType(&mask, t)) dbwTypeStyles[t].push_back(style);
    }
    if (TTMaskIsZero(&all)) return;
    DBTreeSrTiles(scx, &all, st->data->windowMask, dbwPaintFunc, (ClientData) st);

    for (int style = 0; style < DBW_NUM_LAYER_STYLES; style++) {
        std::vector<dbwTileDraw> &tiles = dbwStyleTiles[style];
        if (tiles.empty()) continue;
        (*GrLockProc)(st->w, true);
        GrClipTo(&st->clip);
        int current = -1;
        for (dbwTileDraw &d : tiles) {
            int s = d.pale ? style + GR_OUTSIDE_EDIT : style;
            if (s != current) {
                GrSetStuff(s);
                current = s;
            }
            GrClipBox(&d.screen);
        }
        (*GrUnlockProc)(st->w);
        tiles.clear();
    }
}

// ---- subcells ----

static int dbwCellFunc(HierContext *scx, ClientData cd)
{
    dbwDisplayState *st = (dbwDisplayState *) cd;
    CellDef *def = scx->scx_use->cu_def;
    Rect root, screen;
    GeoTransRect(&scx->scx_trans, &def->cd_bbox, &root);
    WindSurfaceToScreen(st->w, &root, &screen);
    GrClipBox(&screen);
    if (screen.r_xtop - screen.r_xbot < st->textW || screen.r_ytop - screen.r_ybot < st->textH)
        return 0;

    DBWDrawCellNames(st->w, scx, &screen);
    return 0;
}

void DBWDrawCellNames(WindowRec *w, HierContext *scx, const Rect *screen)
{
    Rect cut = *screen;
    GeoClip(&cut, &w->w_screenArea);
    Point p;
    p.p_x = (screen->r_xbot + screen->r_xtop) / 2;
    p.p_y = (2 * screen->r_ytop + screen->r_ybot) / 3;
    GrPutText(scx->scx_use->cu_def->cd_name, -1, &p, GEO_CENTER, GR_TEXT_LARGE, true, &cut,
              nullptr);

    char id[101];
    DBPrintUseId(scx, id, sizeof id);
    p.p_x = (cut.r_xbot + cut.r_xtop) / 2;
    p.p_y = (2 * cut.r_ybot + cut.r_ytop) / 3;
    GrPutText(id, -1, &p, GEO_CENTER, GR_TEXT_LARGE, true, &cut, nullptr);
}

// ---- the watched plane ----

// A corner of a tile on the screen, kept inside S.
static Point dbwWatchPoint(dbwDisplayState *st, const Point *p)
{
    Point root, screen;
    GeoTransPoint(&st->data->watchTrans, p, &root);
    WindSurfaceToScreenPoint(st->w, &root, &screen);
    GeoClipPoint(&screen, &st->clip);
    return screen;
}

static void dbwWatchArrow(int x, int y, int dir)
{
    // dir: 0 left, 1 down, 2 up, 3 right; shaft from 9 pixels on the
    // neighbour's side to 5 on the other, head lines 1 and 2 back.
    int sx = (dir == 0) ? -1 : (dir == 3) ? 1 : 0;
    int sy = (dir == 1) ? -1 : (dir == 2) ? 1 : 0;
    Rect shaft;
    if (sx != 0) {
        shaft = Rect{{x + (sx < 0 ? -9 : -5), y}, {x + (sx < 0 ? 5 : 9), y}};
    } else {
        shaft = Rect{{x, y + (sy < 0 ? -9 : -5)}, {x, y + (sy < 0 ? 5 : 9)}};
    }
    GrClipBox(&shaft);
    for (int back = 1; back <= 2; back++) {
        int half = back == 1 ? 1 : 2;   // 3 and 5 pixels long
        Rect head;
        if (sx != 0) {
            int hx = x + sx * (9 - back);
            head = Rect{{hx, y - half}, {hx, y + half}};
        } else {
            int hy = y + sy * (9 - back);
            head = Rect{{x - half, hy}, {x + half, hy}};
        }
        GrClipBox(&head);
    }
}

static int dbwWatchFunc(Tile *tile, ClientData cd)
{
    dbwDisplayState *st = (dbwDisplayState *) cd;
    LayoutWinData *data = st->data;
    Rect r, root, screen;
    TiToRect(tile, &r);
    GeoClip(&r, &st->watchArea);
    GeoTransRect(&data->watchTrans, &r, &root);
    WindSurfaceToScreen(st->w, &root, &screen);
    GrDrawStyledBox(&screen, GR_STYLE_WATCH);

    Point ll = {LEFT(tile), BOTTOM(tile)}, ur = {RIGHT(tile), TOP(tile)};
    Point sll = dbwWatchPoint(st, &ll), sur = dbwWatchPoint(st, &ur);
    Rect cut = screen;
    GeoClip(&cut, &st->clip);

    char text[40];
    if (data->flags & DBW_WATCHTYPES)
        snprintf(text, sizeof text, "%s", DBTypeShortName(TiGetType(tile)));
    else
        snprintf(text, sizeof text, "%lx", (unsigned long) (uintptr_t) tile);
    if (!(data->flags & DBW_WATCHDEMO) || (data->flags & DBW_WATCHTYPES)) {
        Point c = {(cut.r_xbot + cut.r_xtop) / 2, (cut.r_ybot + cut.r_ytop) / 2};
        GrPutText(text, GR_STYLE_WATCH, &c, GEO_CENTER, GR_TEXT_LARGE, false, &cut, nullptr);
    }

    // The stitches: bottom-most left, leftmost lower, rightmost upper,
    // topmost right neighbour.
    const Transform &t = data->watchTrans;
    struct {
        Tile *next;
        Point from;
        int dx, dy, pos, arrow;
    } stitches[4] = {
        {BL(tile), sll, 0, 12, GEO_NORTHEAST, 0},
        {LB(tile), sll, 12, 0, GEO_NORTHEAST, 1},
        {RT(tile), sur, -12, 0, GEO_SOUTHWEST, 2},
        {TR(tile), sur, 0, -12, GEO_SOUTHWEST, 3},
    };
    for (auto &s : stitches) {
        int dx = s.dx, dy = s.dy;
        if (t.t_a == 0) {
            int tmp = dx;
            dx = dy;
            dy = tmp;
        }
        if (t.t_a < 0 || t.t_b < 0) dx = -dx;
        if (t.t_d < 0 || t.t_e < 0) dy = -dy;
        Point p = {s.from.p_x + dx, s.from.p_y + dy};
        int pos = GeoTransPos(&t, s.pos);
        if (data->flags & DBW_WATCHDEMO) {
            GrSetStuff(GR_STYLE_LABEL);
            dbwWatchArrow(p.p_x, p.p_y, s.arrow);
        } else if (!(data->flags & DBW_WATCHTYPES)) {
            char id[40];
            snprintf(id, sizeof id, "%lx", (unsigned long) (uintptr_t) s.next);
            GrPutText(id, GR_STYLE_WATCH, &p, pos, GR_TEXT_SMALL, false, &screen, nullptr);
        }
    }
    return 0;
}

// ---- the redisplay ----

// m pixels as units: rounded away from zero when a unit is a pixel or
// more, else times the units a pixel spans.
static long long dbwPixelsToUnits(int m, int ppu, int upp)
{
    if (ppu > 0) return m >= 0 ? ((long long) m + ppu - 1) / ppu : -((-(long long) m + ppu - 1) / ppu);
    return (long long) m * upp;
}

// The label text size for the window's view, chosen again after the view
// changed.
static void dbwChooseLabelSize(WindowRec *w, LayoutWinData *data)
{
    if (w->w_origin.p_x == data->viewOrigin.p_x && w->w_origin.p_y == data->viewOrigin.p_y &&
        w->w_scale == data->viewScale && w->w_surfaceArea.r_xbot == data->viewArea.r_xbot &&
        w->w_surfaceArea.r_ybot == data->viewArea.r_ybot &&
        w->w_surfaceArea.r_xtop == data->viewArea.r_xtop &&
        w->w_surfaceArea.r_ytop == data->viewArea.r_ytop)
        return;
    int limit = (int) (((long long) dbwLabelReferenceWidth() * w->w_scale) >> 13);
    Rect r;
    int size;
    for (size = GR_TEXT_XLARGE; size >= GR_TEXT_SMALL; size--) {
        GrLabelSize("B", GEO_CENTER, size, &r);
        if (r.r_ytop - r.r_ybot < limit) break;
    }
    if (size < GR_TEXT_SMALL) {
        GrLabelSize("B", GEO_CENTER, GR_TEXT_SMALL, &r);
        size = (3LL * limit > r.r_ytop - r.r_ybot) ? GR_TEXT_SMALL : -1;
    }
    data->labelSize = size;
    data->labelMargin = Rect{{0, 0}, {0, 0}};
    data->viewOrigin = w->w_origin;
    data->viewScale = w->w_scale;
    data->viewArea = w->w_surfaceArea;
}

void dbwLabelExtent(LayoutWinData *data, Rect *ext)
{
    *ext = Rect{{-3, -3}, {3, 3}};
    GeoIncludeAll(&data->labelMargin, ext);
}

void DBWRedisplay(WindowRec *w, Rect *area, Rect *)
{
    LayoutWinData *data = dbwData(w);
    CellUse *rootUse = (CellUse *) w->w_surface;
    if (data == nullptr || rootUse == nullptr) return;

    (*GrLockProc)(w, true);
    Rect r1 = {{dbwAdd(area->r_xbot, -1), dbwAdd(area->r_ybot, -1)},
               {dbwAdd(area->r_xtop, 1), dbwAdd(area->r_ytop, 1)}};

    dbwChooseLabelSize(w, data);
    int ppu = w->w_scale >> WIND_SCALE_SHIFT;
    int upp = WIND_SCALE_ONE / w->w_scale + 1;
    Rect mark = {{-3, -3}, {3, 3}};
    GeoIncludeAll(&mark, &data->labelMargin);

    // Every label whose text can reach into r1.
    const Rect &lm = data->labelMargin;
    Rect r2;
    r2.r_xtop = dbwAdd(r1.r_xtop, -dbwPixelsToUnits(lm.r_xbot, ppu, upp));
    r2.r_ytop = dbwAdd(r1.r_ytop, -dbwPixelsToUnits(lm.r_ybot, ppu, upp));
    r2.r_xbot = dbwAdd(r1.r_xbot, -dbwPixelsToUnits(lm.r_xtop, ppu, upp));
    r2.r_ybot = dbwAdd(r1.r_ybot, -dbwPixelsToUnits(lm.r_ytop, ppu, upp));

    dbwDisplayState st;
    st.w = w;
    st.data = data;
    WindSurfaceToScreen(w, area, &st.clip);
    GrClipTo(&st.clip);
    st.editDef = nullptr;
    st.editTrans = GeoIdentityTransform;
    if (rootUse->cu_def == EditRootDef && EditCellUse != nullptr) {
        st.editDef = EditCellUse->cu_def;
        st.editTrans = EditToRootTransform;
    }

    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = r1;
    scx.scx_trans = GeoIdentityTransform;

    GrDrawStyledBox(&st.clip, GR_STYLE_CLEAR);
    (*GrUnlockProc)(w);

    dbwDrawPaint(&st, &scx);

    (*GrLockProc)(w, true);
    GrClipTo(&st.clip);

    if (data->flags & DBW_SEELABELS) {
        scx.scx_area = r2;
        if (scx.scx_area.r_xtop < scx.scx_area.r_xbot + 1)
            scx.scx_area.r_xtop = scx.scx_area.r_xbot + 1;
        if (scx.scx_area.r_ytop < scx.scx_area.r_ybot + 1)
            scx.scx_area.r_ytop = scx.scx_area.r_ybot + 1;
        GrClipTo(&GrScreenRect);
        GrSetStuff(GR_STYLE_LABEL);
        DBTreeSrLabels(&scx, &DBAllTypeBits, data->windowMask, nullptr, dbwLabelFunc,
                       (ClientData) &st);
        GrClipTo(&st.clip);
    }

    Rect bbb;
    GrLabelSize("BBB", GEO_CENTER, GR_TEXT_SMALL, &bbb);
    st.textW = bbb.r_xtop - bbb.r_xbot;
    st.textH = bbb.r_ytop - bbb.r_ybot;

    GrClipTo(&GrScreenRect);
    scx.scx_area = r1;
    GrSetStuff(GR_STYLE_CELL);
    DBTreeSrUses(&scx, data->windowMask, dbwCellFunc, (ClientData) &st);
    GrClipTo(&st.clip);

    if (data->flags & DBW_GRID) {
        long long gw = (long long) data->gridRect.r_xtop - data->gridRect.r_xbot;
        long long gh = (long long) data->gridRect.r_ytop - data->gridRect.r_ybot;
        if (gw > 0 && gh > 0) {
            long long scale = w->w_scale;
            long long x0 = w->w_origin.p_x -
                           (((long long) w->w_surfaceArea.r_xbot - data->gridRect.r_xbot) % gw) * scale;
            long long y0 = w->w_origin.p_y -
                           (((long long) w->w_surfaceArea.r_ybot - data->gridRect.r_ybot) % gh) * scale;
            auto clampInt = [](long long v) {
                return (int) (v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
            };
            Rect cell = {{clampInt(x0), clampInt(y0)},
                         {clampInt(x0 + gw * scale), clampInt(y0 + gh * scale)}};
            GrDrawStyledBox(&cell, GR_STYLE_GRID);
        }
        if (st.editDef != nullptr) {
            Rect square = {{-1, -1}, {1, 1}}, root, screen;
            GeoTransRect(&EditToRootTransform, &square, &root);
            WindSurfaceToScreen(w, &root, &screen);
            if (screen.r_xtop - screen.r_xbot > 3) {
                Point origin = {0, 0}, rootPoint, sp;
                GeoTransPoint(&EditToRootTransform, &origin, &rootPoint);
                WindSurfaceToScreenPoint(w, &rootPoint, &sp);
                Rect markBox = {{sp.p_x - 2, sp.p_y - 2}, {sp.p_x + 2, sp.p_y + 2}};
                GrDrawStyledBox(&markBox, GR_STYLE_ORIGIN);
            }
        }
    }

    if (data->watchPlane >= 0 && data->watchDef != nullptr && data->watchPlane < MAXPLANES &&
        data->watchDef->cd_planes[data->watchPlane] != nullptr) {
        Transform inverse;
        GeoInvertTrans(&data->watchTrans, &inverse);
        GeoTransRect(&inverse, &w->w_surfaceArea, &st.watchArea);
        st.watchArea.r_xbot = dbwAdd(st.watchArea.r_xbot, -upp);
        st.watchArea.r_ybot = dbwAdd(st.watchArea.r_ybot, -upp);
        st.watchArea.r_xtop = dbwAdd(st.watchArea.r_xtop, upp);
        st.watchArea.r_ytop = dbwAdd(st.watchArea.r_ytop, upp);
        GeoClip(&st.watchArea, &TiPlaneRect);
        TiSrArea(nullptr, data->watchDef->cd_planes[data->watchPlane], &st.watchArea, dbwWatchFunc,
                 (ClientData) &st);
    }

    dbwRecordArea(data->hlRedrawPlane, &r2);
    (*GrUnlockProc)(w);
}

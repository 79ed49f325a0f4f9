// windows: damage and redisplay. A change only marks screen pixels in an
// update plane; WindUpdate redraws what is marked: frames, captions and
// scroll bars, and the client's contents through its redisplay procedure.
// Also keeps each window's list of areas covered by windows above it.

#include <cstdio>

#include "database/database.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Remembers which pixels need redrawing and redraws them later in one pass. WindAreaChanged paints
// damage into a window's own update plane or the shared one, leaving out the frames that
// windReClip listed as lying above. WindUpdate then goes through the windows from the top down,
// has windUpdateFunc redraw the border and contents under each damaged tile, and erases the marks.
// The obscured lists must match the current stacking before damage is marked. Window rectangles
// include their upper edges while tiles exclude them, hence the many adjustments by 1.
Plane *windSharedUpdatePlane = nullptr;
// Once on, a change reported for no particular window is passed to each window in turn. Nothing
// here turns it off again.
bool windSeparateRedisplay = false;
// Setting this during a redisplay asks WindUpdate for one more pass.
bool windUpdateAgain = false;
int WindScrollBarWidth = 7;
int windCaptionHeight = 0;
GrGlyphs *windGlyphs = nullptr;

// ---- obscured areas ----

void windFreeList(LinkedRect **list)
{
    // The successor is read before its node is freed. The caller's pointer ends up null, so the
    // list can be filled again or freed twice without harm.
    LinkedRect *lr = *list;
    while (lr != nullptr) {
        LinkedRect *next = lr->r_next;
        freeZamix(lr);
        lr = next;
    }
    *list = nullptr;
}

// Rebuilds the obscured list of every window from the stacking order and the frames, so it has to
// run again after either changes. On displays that are not a shared screen the lists are just
// emptied.
void windReClip()
{
    for (WindowRec *w = windBottomWindow; w != nullptr; w = w->w_prev) {
        windFreeList(&w->w_obscuredBy);
        if (WindPackageType != WIND_SHARED_SCREEN) continue;
        LinkedRect **tail = &w->w_obscuredBy;
        // Walks from the top window down to w, so only windows above w are considered. Comparing
        // frames, not insides, makes borders and captions count as cover.
        for (WindowRec *above = windTopWindow; above != nullptr && above != w;
             above = above->w_next) {
            if (!windTouching(&above->w_frameArea, &w->w_frameArea)) continue;
            LinkedRect *lr = (LinkedRect *) mallocZamix(sizeof(LinkedRect));
            lr->r_r = above->w_frameArea;
            lr->r_next = nullptr;
            *tail = lr;
            // tail points at the link to fill next, which appends in stacking order without a
            // special case for the first node.
            tail = &lr->r_next;
        }
    }
}

// ---- marking damage ----

// Result rows of the damage planes: marking turns space into damage,
// clearing turns damage back into space.
static PaintResultType windMarkTbl[TT_MAXTYPES];
static PaintResultType windClearTbl[TT_MAXTYPES];
static bool windRowsMade = false;

// Each row maps a tile type to itself apart from one entry, so marking pixels already damaged, or
// clearing clean ones, leaves them unchanged.
static void windMakeRows()
{
    for (int t = 0; t < TT_MAXTYPES; t++) windMarkTbl[t] = windClearTbl[t] = (PaintResultType) t;
    windMarkTbl[TT_SPACE] = WIND_DAMAGE_TYPE;
    windClearTbl[WIND_DAMAGE_TYPE] = TT_SPACE;
    windRowsMade = true;
}

static inline const PaintResultType *windMarkRow()
{
    // The rows are made at first use, so damage can be marked without a separate start-up call.
    if (!windRowsMade) windMakeRows();
    return windMarkTbl;
}

static inline const PaintResultType *windClearRow()
{
    if (!windRowsMade) windMakeRows();
    return windClearTbl;
}

// Returns a plane made of one space tile, meaning no damage. The caller owns it and gives it back
// through windFreeUpdatePlane.
Plane *windNewUpdatePlane()
{
    Tile *body = TiAlloc();
    TiSetType(body, TT_SPACE);
    body->ti_ll = TiPlaneRect.r_ll;
    return TiNewPlane(body);
}

void windFreeUpdatePlane(Plane *plane)
{
    // The tiles go first, because they are reached through the plane.
    DBPlaneFreeTiles(plane);
    TiFreePlane(plane);
}

// Empties a damage plane: back to one space tile.
static void windClearPlane(Plane *plane)
{
    // Paints the whole extent with the clearing row, so space stays space and the former damage
    // merges with it.
    DBPlanePaint(plane, &TiPlaneRect, windClearRow(), nullptr);
}

// Carries the rest of the recursion through GeoDisjoint, whose callback takes a single ClientData.
struct windUnobscuredArg {
    LinkedRect *next;  // the obscuring rectangles still to cut away
    Plane *plane;
};

static void windPaintUnobscured(Rect *region, LinkedRect *obscure, Plane *plane);

// Receives one piece left over after a frame was cut away, and cuts the remaining frames out of
// it.
static bool windUnobscuredFunc(Rect *piece, ClientData cd)
{
    windUnobscuredArg *arg = (windUnobscuredArg *) cd;
    windPaintUnobscured(piece, arg->next, arg->plane);
    return true;
}

// Paints region (tile coordinates) less every obscuring frame of the list.
static void windPaintUnobscured(Rect *region, LinkedRect *obscure, Plane *plane)
{
    // With no frames left to cut, the piece is visible and gets marked. An empty list therefore
    // marks the whole region.
    if (obscure == nullptr) {
        DBPlanePaint(plane, region, windMarkRow(), nullptr);
        return;
    }
    // Frames are inclusive pixels; the plane's tiles cover [xbot, xtop).
    Rect hole = obscure->r_r;
    hole.r_xtop += 1;
    hole.r_ytop += 1;
    // Each level removes one frame and passes on the rest of the list. A region from 0 to 100
    // under a frame covering pixels 40 to 59 has a hole from 40 to 60, leaving 0 to 40 and 60 to
    // 100, each then tested against the next frame.
    windUnobscuredArg arg = {obscure->r_next, plane};
    GeoDisjoint(region, &hole, windUnobscuredFunc, (ClientData) &arg);
}

// Marks an area, in inclusive screen pixels, to be redrawn by the next WindUpdate. A null area
// means the whole window, or the whole screen if w is null too, and also flags the icons for
// redrawing.
void WindAreaChanged(WindowRec *w, Rect *area)
{
    Plane *plane;
    Rect region;

    // With separate planes one mark in the shared plane would miss the windows that have their
    // own, so the call is repeated for each window.
    if (w == nullptr && windSeparateRedisplay) {
        WindowRec *next;
        for (WindowRec *win = windTopWindow; win != nullptr; win = next) {
            next = win->w_next;
            WindAreaChanged(win, area);
        }
        return;
    }
    if (w == nullptr)
        plane = windSharedUpdatePlane;
    else
        plane = (w->w_updatePlane != nullptr) ? w->w_updatePlane : windSharedUpdatePlane;
    // Without a plane there is nowhere to record the damage, and the change is dropped.
    if (plane == nullptr) return;

    if (area == nullptr) {
        if (w != nullptr) {
            region = w->w_allArea;
            w->w_flags |= WIND_ICONCHANGED;
        } else {
            region = GrScreenRect;
            for (WindowRec *win = windTopWindow; win != nullptr; win = win->w_next)
                win->w_flags |= WIND_ICONCHANGED;
        }
    } else {
        region = *area;
    }
    if (windEmpty(&region)) return;
    // Turns inclusive pixels into tile bounds: pixels 10 to 19 become 10 to 20. Without this the
    // last row and column would not be marked.
    region.r_xtop += 1;
    region.r_ytop += 1;
    // Only the plane's own extent can be marked.
    windClip(&region, &TiPlaneRect);
    if (region.r_xbot >= region.r_xtop || region.r_ybot >= region.r_ytop) return;

    // Damage is not an edit to the design, so undo is held off while the plane is painted. No
    // return may come between this and UndoEnable.
    UndoDisable();
    if (w != nullptr && w->w_obscuredBy != nullptr)
        windPaintUnobscured(&region, w->w_obscuredBy, plane);
    else
        DBPlanePaint(plane, &region, windMarkRow(), nullptr);
    UndoEnable();
}

void WindRedisplay(WindowRec *w)
{
    WindAreaChanged(w, &w->w_allArea);
}

void WindCaption(WindowRec *w, const char *caption)
{
    // Passing the window's own caption string skips the copy and only redraws it.
    if (caption != w->w_caption) StrDup(&w->w_caption, caption);
    Rect bar = w->w_allArea;
    // The + 1 allows for inclusive edges: a top of 99 and a caption height of 12 give rows 88 to
    // 99. With height 0 the rectangle comes out empty, and WindAreaChanged marks nothing.
    bar.r_ybot = bar.r_ytop - windCaptionOf(w) + 1;
    WindAreaChanged(w, &bar);
    if (GrWindowNameProc != nullptr) (*GrWindowNameProc)(w, w->w_caption);
}

void WindIconChanged(WindowRec *w)
{
    if (w == nullptr) {
        ReportBotch("WindIconChanged");
        return;
    }
    w->w_flags |= WIND_ICONCHANGED;
}

// Gives the window its own damage plane unless it has one already. The flag set here is global, so
// it changes how WindAreaChanged treats a null window for all windows.
void WindSeparateRedisplay(WindowRec *w)
{
    if (w->w_updatePlane == nullptr) w->w_updatePlane = windNewUpdatePlane();
    windSeparateRedisplay = true;
}

// Fills in a missing window when exactly one exists, so that the choice is unambiguous. Otherwise
// *w is left as it was and may still be null.
void WindCheckOnlyWindow(WindowRec **w)
{
    if (*w == nullptr && windNumWindows == 1) *w = windTopWindow;
}

// ---- scroll bars and borders ----

void windBarLocations(WindowRec *w, Rect *leftBar, Rect *botBar, Rect *up, Rect *down,
                      Rect *right, Rect *left, Rect *zoom)
{
    // Lays out the bars, arrows and zoom box, leaving two-pixel gaps for the border lines. For a
    // scroll bar width of 7, an area from 0 to 199 and a caption of 12, the left side holds,
    // upwards, zoom at 2 to 8, the down arrow at 11 to 17, the bar at 20 to 178 and the up arrow
    // at 181 to 187, just below the caption.
    Rect *a = &w->w_allArea;
    int s = WindScrollBarWidth;
    int c = windCaptionOf(w);
    // Makes room for the extra box, as the down and left arrows sit between the zoom box and the
    // start of the bars.
    int e = (w->w_flags & WIND_SCROLLBARS) ? s : 0;

    leftBar->r_xbot = a->r_xbot + 2;
    leftBar->r_xtop = a->r_xbot + s + 1;
    leftBar->r_ybot = a->r_ybot + s + 6 + e;
    leftBar->r_ytop = a->r_ytop - s - 2 - c;

    botBar->r_ybot = a->r_ybot + 2;
    botBar->r_ytop = a->r_ybot + s + 1;
    botBar->r_xbot = a->r_xbot + s + 6 + e;
    botBar->r_xtop = a->r_xtop - s - 6;

    up->r_xbot = leftBar->r_xbot;
    up->r_xtop = leftBar->r_xtop;
    up->r_ybot = leftBar->r_ytop + 3;
    up->r_ytop = up->r_ybot + s - 1;

    down->r_xbot = leftBar->r_xbot;
    down->r_xtop = leftBar->r_xtop;
    down->r_ytop = leftBar->r_ybot - 3;
    down->r_ybot = down->r_ytop - s + 1;

    right->r_ybot = botBar->r_ybot;
    right->r_ytop = botBar->r_ytop;
    right->r_xbot = botBar->r_xtop + 3;
    right->r_xtop = right->r_xbot + s - 1;

    left->r_ybot = botBar->r_ybot;
    left->r_ytop = botBar->r_ytop;
    left->r_xtop = botBar->r_xbot - 3;
    left->r_xbot = left->r_xtop - s + 1;

    zoom->r_xbot = a->r_xbot + 2;
    zoom->r_xtop = a->r_xbot + s + 1;
    zoom->r_ybot = a->r_ybot + 2;
    zoom->r_ytop = a->r_ybot + s + 1;
}

void windRedrawScrollBars(WindowRec *w)
{
    Rect leftBar, botBar, up, down, right, left, zoom;
    windBarLocations(w, &leftBar, &botBar, &up, &down, &right, &left, &zoom);
    // Only the two bars are marked, since the elevators move in them while the arrows and zoom box
    // stay the same.
    WindAreaChanged(w, &leftBar);
    WindAreaChanged(w, &botBar);
}

static void windBox(int xbot, int ybot, int xtop, int ytop, int style, Rect *clip)
{
    Rect r;
    r.r_xbot = xbot;
    r.r_ybot = ybot;
    r.r_xtop = xtop;
    r.r_ytop = ytop;
    // A null clip skips the overlap test, not the clipping itself: windDrawBorder has already set
    // the clip area with GrClipTo.
    if (clip == nullptr || windTouching(&r, clip)) GrDrawStyledBox(&r, style);
}

// Position of an elevator end along a bar of length len starting at base.
static int windElevatorPos(int base, int len, int surf, int boxLow, int boxLen)
{
    // The product is formed in long long because a bar length times a surface distance can exceed
    // an int. For a bar of length 100 from 20 and a box of length 200 from 0, surface position 49
    // maps to 20 + 100 * 50 / 200 = 45.
    return base + (int) ((long long) len * ((long long) surf - boxLow + 1) / boxLen);
}

// The extent along a scroll bar (barLo to barHi) of the elevator that shows
// surfLo to surfHi of the box boxLo to boxHi: at least 3 long, and 2 inside
// each end of the bar.
static void windElevatorSpan(int barLo, int barHi, int surfLo, int surfHi, int boxLo, int boxHi,
                             int *lo, int *hi)
{
    int len = barHi - barLo + 1;
    // Both lengths are kept at 1 or more, which also rules out a division by zero for an empty
    // box.
    if (len < 1) len = 1;
    int boxLen = boxHi - boxLo + 1;
    if (boxLen < 1) boxLen = 1;
    int l = windElevatorPos(barLo, len, surfLo, boxLo, boxLen);
    int h = windElevatorPos(barLo, len, surfHi, boxLo, boxLen);
    // The order matters: the upper end is limited first, the lower end follows it, and the last
    // two tests restore the minimum length. On a bar from 20 to 119, a view of 0 to 9 in a box of
    // 0 to 199 first gives 20 to 25 and ends as 22 to 25. On a very short bar the minimum length
    // wins over the margin.
    if (h > barHi - 2) h = barHi - 2;
    if (l > h - 3) l = h - 3;
    if (l < barLo + 2) l = barLo + 2;
    if (h < l + 3) h = l + 3;
    *lo = l;
    *hi = h;
}

void windDrawBorder(WindowRec *w, Rect *clip)
{
    // Draws the frame parts of one window within clip. Every way out after the lock has to unlock
    // the window.
    Rect *a = &w->w_allArea;
    int s = WindScrollBarWidth;
    int c = windCaptionOf(w);

    (*GrLockProc)(w, false);
    GrClipTo(clip);

    Rect bar;
    bar.r_xbot = a->r_xbot;
    bar.r_ybot = a->r_ytop - c + 1;
    bar.r_xtop = a->r_xtop;
    bar.r_ytop = a->r_ytop;
    if (windTouching(&bar, clip)) {
        GrDrawStyledBox(&bar, GR_STYLE_BORDER);
        if (w->w_caption != nullptr && (w->w_flags & WIND_CAPTION)) {
            Point p;
            p.p_x = (a->r_xbot + a->r_xtop) / 2;
            p.p_y = (a->r_ytop - c + 1 + a->r_ytop + 1) / 2;
            GrPutText(w->w_caption, GR_STYLE_CAPTION, &p, GEO_CENTER, GR_TEXT_DEFAULT, false,
                      &bar, nullptr);
        }
    }

    windBox(a->r_xtop - 3, a->r_ybot, a->r_xtop, a->r_ytop - c, GR_STYLE_BORDER, clip);

    // Without scroll bars the left and bottom edges are solid strips four pixels wide, like the
    // right edge, and there is nothing more to draw.
    if (!(w->w_flags & WIND_SCROLLBARS)) {
        windBox(a->r_xbot, a->r_ybot, a->r_xbot + 3, a->r_ytop - c, GR_STYLE_BORDER, clip);
        windBox(a->r_xbot, a->r_ybot, a->r_xtop, a->r_ybot + 3, GR_STYLE_BORDER, clip);
        (*GrUnlockProc)(w);
        return;
    }

    // With scroll bars each of these two edges becomes a pair of two-pixel lines, with the bar
    // lying between them.
    windBox(a->r_xbot, a->r_ybot, a->r_xbot + 1, a->r_ytop - c, GR_STYLE_BORDER, clip);
    windBox(a->r_xbot + s + 2, a->r_ybot, a->r_xbot + s + 3, a->r_ytop - c, GR_STYLE_BORDER, clip);
    windBox(a->r_xbot, a->r_ybot, a->r_xtop, a->r_ybot + 1, GR_STYLE_BORDER, clip);
    windBox(a->r_xbot, a->r_ybot + s + 2, a->r_xtop, a->r_ybot + s + 3, GR_STYLE_BORDER, clip);

    Rect leftBar, botBar, up, down, right, left, zoom;
    windBarLocations(w, &leftBar, &botBar, &up, &down, &right, &left, &zoom);
    GrDrawStyledBox(&leftBar, GR_STYLE_CAPTION);
    GrDrawStyledBox(&botBar, GR_STYLE_CAPTION);

    // The elevators show the visible surface in proportion to this box, so they cannot be placed
    // without it.
    Rect *box = w->w_bbox;
    if (box == nullptr) {
        TxError("Warning:  scroll bars but no w->w_bbox!\n");
        TxError("Report this to a zamix implementer.\n");
        (*GrUnlockProc)(w);
        return;
    }
    Rect *surf = &w->w_surfaceArea;

    // Vertical elevator.
    {
        Rect *L = &leftBar;
        int bot, top;
        windElevatorSpan(L->r_ybot, L->r_ytop, surf->r_ybot, surf->r_ytop, box->r_ybot,
                         box->r_ytop, &bot, &top);
        windBox(L->r_xbot + 2, bot, L->r_xtop - 2, top, GR_STYLE_ELEVATOR, nullptr);
        windBox(L->r_xbot, L->r_ybot - 2, L->r_xtop, L->r_ybot - 1, GR_STYLE_BORDER, nullptr);
        windBox(L->r_xbot, L->r_ytop + 1, L->r_xtop, L->r_ytop + 2, GR_STYLE_BORDER, nullptr);
    }

    // Horizontal elevator.
    {
        Rect *B = &botBar;
        int lo, hi;
        windElevatorSpan(B->r_xbot, B->r_xtop, surf->r_xbot, surf->r_xtop, box->r_xbot,
                         box->r_xtop, &lo, &hi);
        windBox(lo, B->r_ybot + 2, hi, B->r_ytop - 2, GR_STYLE_ELEVATOR, nullptr);
        windBox(B->r_xbot - 2, B->r_ybot, B->r_xbot - 1, B->r_ytop, GR_STYLE_BORDER, nullptr);
        windBox(B->r_xtop + 1, B->r_ybot, B->r_xtop + 2, B->r_ytop, GR_STYLE_BORDER, nullptr);
    }

    if (windGlyphs != nullptr && windGlyphs->gr_num >= 5 && GrDrawGlyphProc != nullptr) {
        // The order must match the glyphs in windGlyphs: up, down, left, right, zoom. Each is
        // placed by the lower left corner of its box.
        Rect *where[5] = {&up, &down, &left, &right, &zoom};
        for (int i = 0; i < 5; i++) (*GrDrawGlyphProc)(windGlyphs->gr_glyph[i], &where[i]->r_ll);
    }
    (*GrUnlockProc)(w);
}

void windRedrawIcon(WindowRec *w)
{
    Rect *a = &w->w_allArea;
    (*GrLockProc)(w, false);
    GrDrawStyledBox(a, GR_STYLE_CLEAR);
    if (w->w_client->w_icon != nullptr && GrDrawGlyphProc != nullptr)
        (*GrDrawGlyphProc)(w->w_client->w_icon, &a->r_ll);
    // A window without an icon name of its own shows its client's name.
    const char *name = (w->w_iconName != nullptr) ? w->w_iconName : w->w_client->w_clientName;
    Point p;
    p.p_x = (a->r_xbot + a->r_xtop) / 2;
    p.p_y = a->r_ybot;
    GrPutText(name, GR_STYLE_BORDER, &p, GEO_NORTH, GR_TEXT_SMALL, true, a, nullptr);
    // Clearing the flag keeps WindUpdate from drawing the icon again until something changes.
    w->w_flags &= ~WIND_ICONCHANGED;
    (*GrUnlockProc)(w);
}

// ---- redisplay ----

static int windUpdateFunc(Tile *tile, ClientData cd)
{
    WindowRec *w = (WindowRec *) cd;
    Rect r;

    // Tiles cover [xbot, xtop); the window's areas are inclusive pixels.
    TiToRect(tile, &r);
    r.r_xtop -= 1;
    r.r_ytop -= 1;
    // A damaged tile can reach beyond the window or the screen, so it is cut to both; what is left
    // may be empty.
    windClip(&r, &w->w_allArea);
    windClip(&r, &GrScreenRect);
    if (windEmpty(&r)) return 0;

    // r is in inclusive pixels already, so any pixel beyond the inside
    // belongs to the frame.
    if (!windSurrounds(&w->w_screenArea, &r)) windDrawBorder(w, &r);

    // The client draws only the part inside the border, and gets the same area twice: in surface
    // coordinates to find what to draw, and in screen pixels to clip to. The border's lock has
    // been released by this point.
    if (windTouching(&r, &w->w_screenArea) && w->w_client->w_redisplay != nullptr) {
        Rect clip = r;
        windClip(&clip, &w->w_screenArea);
        Rect surface;
        WindScreenToSurface(w, &clip, &surface);
        (*w->w_client->w_redisplay)(w, &surface, &clip);
    }
    return 0;
}

// Fills damage that no window claimed with the background style. It locks the screen as a whole,
// as there is no window to lock.
static int windBackgroundFunc(Tile *tile, ClientData)
{
    Rect r;
    TiToRect(tile, &r);
    r.r_xtop -= 1;
    r.r_ytop -= 1;
    windClip(&r, &GrScreenRect);
    if (windEmpty(&r)) return 0;
    (*GrLockProc)(GR_LOCK_SCREEN, false);
    GrDrawStyledBox(&r, GR_STYLE_BACKGROUND);
    (*GrUnlockProc)(GR_LOCK_SCREEN);
    return 0;
}

// Draws all the damage recorded so far, then calls the clients' own update procedures and flushes
// the driver. The pass repeats while windUpdateAgain is set.
void WindUpdate()
{
    TileTypeBitMask damage;
    TTMaskSetOnlyType(&damage, WIND_DAMAGE_TYPE);

    do {
        // Cleared at the start of the pass, so that a request made during it survives to the test
        // at the bottom.
        windUpdateAgain = false;
        if (SigWindowResized) {
            // Reset before the driver is called, so that a resize arriving during the call is not
            // lost.
            SigWindowResized = false;
            if (GrDamagedProc != nullptr) (*GrDamagedProc)();
        }

        UndoDisable();
        for (WindowRec *w = windTopWindow; w != nullptr; w = w->w_next) {
            // An icon is redrawn on its flag alone; the damage planes are not consulted for it.
            if (w->w_flags & WIND_ICONIC) {
                if (w->w_flags & WIND_ICONCHANGED) windRedrawIcon(w);
                continue;
            }
            Plane *plane = (w->w_updatePlane != nullptr) ? w->w_updatePlane : windSharedUpdatePlane;
            if (plane == nullptr) continue;
            Rect area = w->w_allArea;
            area.r_xtop += 1;
            area.r_ytop += 1;
            DBSrPaintArea(nullptr, plane, &area, &damage, windUpdateFunc, (ClientData) w);
            // The marks are erased after the search, as painting may merge the tiles being
            // searched. In the shared plane only this window's area is cleared, leaving damage for
            // the windows below; going from the top down also keeps lower windows from drawing
            // over upper ones.
            if (plane == windSharedUpdatePlane)
                DBPlanePaint(plane, &area, windClearRow(), nullptr);
            else
                windClearPlane(plane);
        }

        // The windows have cleared their own areas by now, so what remains in the shared plane is
        // bare screen. This must therefore follow the loop above.
        if (WindPackageType == WIND_SHARED_SCREEN && windSharedUpdatePlane != nullptr) {
            Rect screen = GrScreenRect;
            screen.r_xtop += 1;
            screen.r_ytop += 1;
            DBSrPaintArea(nullptr, windSharedUpdatePlane, &screen, &damage, windBackgroundFunc,
                          nullptr);
            windClearPlane(windSharedUpdatePlane);
        }
        UndoEnable();

        for (WindClientRec *rc = windClientList; rc != nullptr; rc = rc->w_nextClient)
            if (rc->w_update != nullptr) (*rc->w_update)();
        if (GrFlushProc != nullptr) (*GrFlushProc)();
    } while (windUpdateAgain);
}

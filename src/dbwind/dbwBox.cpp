// dbwind: the box, the rectangle most layout commands act on, and the
// conversion of a command's cursor into root coordinates with optional
// snapping to the window's grid.

#include <algorithm>
#include <cstdlib>

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Keeps one box for all layout windows: a root cell and a rectangle in that cell's coordinates,
// where a null BoxRootDef means there is no box. Moves take a point, or turn the cursor into one
// and snap it if asked, work out the new rectangle, cut it to the tile plane and hand it to
// DBWSetBox. That routine has the old highlight erased, records undo data and stores the new box,
// and the undo callbacks go through it too. Until dbwBoxUndoInit has run, changes are not
// recorded.
CellDef *BoxRootDef = nullptr;
Rect BoxRect = {{0, 0}, {0, 0}};
int DBWSnapToGrid = 0;

// ---- asking for the box ----

bool DBWGetBox(CellDef **root, Rect *rect)
{
    if (BoxRootDef == nullptr) return false;
    if (root != nullptr) *root = BoxRootDef;
    if (rect != nullptr) *rect = BoxRect;
    return true;
}

struct dbwBoxWindowArgs {
    WindowRec *last;
    int mask;
};

static int dbwBoxWindowFunc(WindowRec *w, ClientData cd)
{
    LayoutWinData *data = dbwData(w);
    if (data == nullptr || dbwRootDef(w) != BoxRootDef) return 0;
    dbwBoxWindowArgs *args = (dbwBoxWindowArgs *) cd;
    // Each match overwrites last but adds to mask, so the caller gets the last window visited and
    // the union of the masks of all windows on the box's root.
    args->last = w;
    args->mask |= data->windowMask;
    return 0;
}

WindowRec *DBWGetBoxWindow(Rect *rect, int *mask)
{
    dbwBoxWindowArgs args = {nullptr, 0};
    if (BoxRootDef != nullptr && DBWclientID != nullptr)
        WindSearch(DBWclientID, nullptr, nullptr, dbwBoxWindowFunc, (ClientData) &args);
    // The rectangle is written only when a window was found; the mask is written either way and is
    // 0 when none was.
    if (args.last != nullptr && rect != nullptr) *rect = BoxRect;
    if (mask != nullptr) *mask = args.mask;
    return args.last;
}

bool DBWGetEditBox(Rect *rect)
{
    if (BoxRootDef == nullptr) {
        TxError("Box must be present\n");
        return false;
    }
    // RootToEditTransform applies to coordinates of EditRootDef, so a box in another root cannot
    // be converted.
    if (BoxRootDef != EditRootDef) {
        TxError("The box isn't in a window on the edit cell.\n");
        return false;
    }
    GeoTransRect(&RootToEditTransform, &BoxRect, rect);
    return true;
}

// ---- points ----

// One axis of grid snapping: the nearer grid line, a tie to the higher.
static int dbwSnapAxis(int p, int origin, int spacing)
{
    long long d = (long long) p - origin;
    // Division truncates toward zero, so for negative d the line found is the upper neighbour.
    // With origin 0 and spacing 10, p = -13 gives k = -1, hi = -10, lo = -20 and snaps to -10.
    long long k = d / spacing, lo, hi;
    if (d < 0) {
        hi = origin + k * spacing;
        lo = hi - spacing;
    } else {
        lo = origin + k * spacing;
        hi = lo + spacing;
    }
    long long to = (llabs(p - lo) < llabs(p - hi)) ? lo : hi;
    // Near the limits the held value need not lie on a grid line.
    if (to > TI_INFINITY) to = TI_INFINITY;
    if (to < TI_MINFINITY) to = TI_MINFINITY;
    return (int) to;
}

void dbwSnapToGrid(WindowRec *w, Point *point, Rect *rect)
{
    LayoutWinData *data = dbwData(w);
    if (data == nullptr || point == nullptr) return;
    const Rect &g = data->gridRect;
    int gw = g.r_xtop - g.r_xbot, gh = g.r_ytop - g.r_ybot;
    // An empty or inverted grid rectangle leaves the point as it is and keeps dbwSnapAxis from
    // dividing by zero.
    if (gw <= 0 || gh <= 0) return;
    int x = dbwSnapAxis(point->p_x, g.r_xbot, gw);
    int y = dbwSnapAxis(point->p_y, g.r_ybot, gh);
    if (rect != nullptr) {
        // The rectangle moves by the same step as the point, so this has to come before the point
        // is overwritten.
        int dx = x - point->p_x, dy = y - point->p_y;
        rect->r_xbot += dx;
        rect->r_xtop += dx;
        rect->r_ybot += dy;
        rect->r_ytop += dy;
    }
    point->p_x = x;
    point->p_y = y;
}

// The layout window the command's cursor is in (its drawing area, edges
// included), or NULL.
static WindowRec *dbwCommandWindow(TxCommand *cmd)
{
    if (cmd == nullptr || DBWclientID == nullptr) return nullptr;
    WindowRec *w = WindSearchWid(cmd->tx_wid);
    if (w == nullptr || dbwData(w) == nullptr || w->w_surface == nullptr) return nullptr;
    const Rect &sa = w->w_screenArea;
    if (cmd->tx_p.p_x < sa.r_xbot || cmd->tx_p.p_x > sa.r_xtop || cmd->tx_p.p_y < sa.r_ybot ||
        cmd->tx_p.p_y > sa.r_ytop)
        return nullptr;
    return w;
}

WindowRec *dbwPointToWindow(TxCommand *cmd, Point *point, Rect *rect)
{
    WindowRec *w = dbwCommandWindow(cmd);
    if (w == nullptr) return nullptr;
    WindPointToSurface(w, &cmd->tx_p, point, rect);
    // Snapping follows the conversion because the grid is given in surface units, not pixels.
    if (DBWSnapToGrid) dbwSnapToGrid(w, point, rect);
    return w;
}

WindowRec *DBWGetPoint(Point *point, Rect *rect)
{
    if (WindCurrentCommand == nullptr) return nullptr;
    return dbwPointToWindow(WindCurrentCommand, point, rect);
}

// ---- changing the box ----

static int dbwBoxUndoClient = -1;

// Holds the complete box before and after, so undo and redo each need nothing but this record.
struct dbwBoxEvent {
    CellDef *be_oldRoot;
    Rect be_oldRect;
    CellDef *be_newRoot;
    Rect be_newRect;
};

// Asks for the box's highlight: a big box as its four edges, so that the
// inside is not drawn again.
static void dbwBoxRedraw(bool erase)
{
    if (BoxRootDef == nullptr) return;
    const Rect &b = BoxRect;
    // Both sides must reach 20 units; a long thin box is redrawn whole.
    if (b.r_xtop - b.r_xbot >= 20 && b.r_ytop - b.r_ybot >= 20) {
        Rect strips[4] = {
            {{b.r_xbot, b.r_ybot}, {b.r_xbot + 1, b.r_ytop}},
            {{b.r_xbot, b.r_ybot}, {b.r_xtop, b.r_ybot + 1}},
            {{b.r_xtop - 1, b.r_ybot}, {b.r_xtop, b.r_ytop}},
            {{b.r_xbot, b.r_ytop - 1}, {b.r_xtop, b.r_ytop}},
        };
        for (Rect &s : strips) DBWHLRedraw(BoxRootDef, &s, erase);
    } else {
        Rect whole = b;
        DBWHLRedraw(BoxRootDef, &whole, erase);
    }
}

void DBWSetBox(CellDef *rootDef, Rect *rect)
{
    // dbwBoxRedraw reads the globals, so the erase must come before they are overwritten and the
    // second call after.
    dbwBoxRedraw(true);
    if (dbwBoxUndoClient >= 0) {
        dbwBoxEvent *ev = (dbwBoxEvent *) UndoNewEvent(dbwBoxUndoClient, sizeof(dbwBoxEvent));
        // Without an event the box still changes, only unrecorded.
        if (ev != nullptr) {
            ev->be_oldRoot = BoxRootDef;
            ev->be_oldRect = BoxRect;
            ev->be_newRoot = rootDef;
            ev->be_newRect = *rect;
        }
    }
    BoxRootDef = rootDef;
    BoxRect = *rect;
    dbwBoxRedraw(false);
}

static void dbwBoxUndoForw(void *data)
{
    dbwBoxEvent *ev = (dbwBoxEvent *) data;
    DBWSetBox(ev->be_newRoot, &ev->be_newRect);
}

static void dbwBoxUndoBack(void *data)
{
    dbwBoxEvent *ev = (dbwBoxEvent *) data;
    DBWSetBox(ev->be_oldRoot, &ev->be_oldRect);
}

void dbwBoxUndoInit()
{
    // A second call must not register another client, since earlier events belong to the first
    // number.
    if (dbwBoxUndoClient >= 0) return;
    dbwBoxUndoClient =
        UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbwBoxUndoForw, dbwBoxUndoBack, "box change");
}

// The target point and root of a box move.
static bool dbwBoxTarget(void *pointOrCommand, bool fromScreen, CellDef *root, Point *p,
                         CellDef **target)
{
    // The flag decides what the pointer is: a Point in the coordinates of root, or a TxCommand, in
    // which case root is ignored and the window under the cursor supplies the target.
    if (!fromScreen) {
        *p = *(Point *) pointOrCommand;
        *target = root;
        return true;
    }
    WindowRec *w = dbwPointToWindow((TxCommand *) pointOrCommand, p, nullptr);
    if (w == nullptr) {
        TxError("Can't put box there.\n");
        return false;
    }
    *target = dbwRootDef(w);
    return true;
}

// Clamps each coordinate by itself and returns true if r did not fit. A rectangle wholly outside
// the plane collapses onto its border.
bool DBWHoldRect(const GeoWideRect &r, Rect *held)
{
    auto hold = [](long long v, int lo, int hi) { return (int)std::clamp<long long>(v, lo, hi); };
    const Rect &lim = TiPlaneRect;
    *held = Rect{{hold(r.xbot, lim.r_xbot, lim.r_xtop), hold(r.ybot, lim.r_ybot, lim.r_ytop)},
                 {hold(r.xtop, lim.r_xbot, lim.r_xtop), hold(r.ytop, lim.r_ybot, lim.r_ytop)}};
    return !GeoWideInside(r, &lim);
}

void DBWMoveBox(int corner, void *pointOrCommand, bool fromScreen, CellDef *root)
{
    Point p;
    CellDef *target;
    if (!dbwBoxTarget(pointOrCommand, fromScreen, root, &p, &target)) return;
    // Wide coordinates keep the shift from overflowing before DBWHoldRect cuts the result.
    GeoWideRect b = GeoWiden(&BoxRect);
    long long fromX, fromY;
    switch (corner) {
    case DBW_LOWER_RIGHT: fromX = b.xtop, fromY = b.ybot; break;
    case DBW_UPPER_RIGHT: fromX = b.xtop, fromY = b.ytop; break;
    case DBW_UPPER_LEFT: fromX = b.xbot, fromY = b.ytop; break;
    default: fromX = b.xbot, fromY = b.ybot; break;
    }
    long long dx = p.p_x - fromX, dy = p.p_y - fromY;
    // Moving the upper right corner of (0,0)-(10,5) to (30,20) gives dx = 20 and dy = 15, hence
    // (20,15)-(30,20).
    b = GeoWideRect{b.xbot + dx, b.ybot + dy, b.xtop + dx, b.ytop + dy};
    Rect moved;
    // A box pushed over the plane's border loses size there, as its far side is held while the
    // other still moves.
    DBWHoldRect(b, &moved);
    DBWSetBox(target, &moved);
}

void DBWMoveBoxCorner(int corner, void *pointOrCommand, bool fromScreen, CellDef *root)
{
    Point p;
    CellDef *target;
    if (!dbwBoxTarget(pointOrCommand, fromScreen, root, &p, &target)) return;
    // A corner can only be dragged within the box's own root; otherwise the whole box moves there.
    // The point is already converted and snapped, hence false for fromScreen.
    if (BoxRootDef != target || corner < 0 || corner > 3) {
        DBWMoveBox(corner, &p, false, target);
        return;
    }
    Rect b = BoxRect;
    switch (corner) {
    case DBW_LOWER_LEFT: b.r_ll = p; break;
    case DBW_LOWER_RIGHT: b.r_xtop = p.p_x; b.r_ybot = p.p_y; break;
    case DBW_UPPER_RIGHT: b.r_ur = p; break;
    default: b.r_xbot = p.p_x; b.r_ytop = p.p_y; break;
    }
    Rect canonical;
    // A corner may be dragged past its opposite: the lower left of (0,0)-(10,10) put at (15,3)
    // gives (15,3)-(10,10), which is reordered to (10,3)-(15,10).
    GeoCanonicalRect(&b, &canonical);
    DBWHoldRect(GeoWiden(&canonical), &canonical);
    DBWSetBox(target, &canonical);
}

int DBWGetBoxCorner(TxCommand *cmd)
{
    WindowRec *w = dbwCommandWindow(cmd);
    if (w == nullptr || dbwRootDef(w) != BoxRootDef) return DBW_LOWER_LEFT;
    Rect screen;
    WindSurfaceToScreen(w, &BoxRect, &screen);
    // Clipping first puts the midlines in the visible part, so a box largely off the screen can
    // still be picked by all four corners.
    GeoClip(&screen, &w->w_screenArea);
    int mx = (screen.r_xbot + screen.r_xtop) / 2, my = (screen.r_ybot + screen.r_ytop) / 2;
    int x = cmd->tx_p.p_x, y = cmd->tx_p.p_y;
    // Points on a midline count as right or upper.
    if (x >= mx && y < my) return DBW_LOWER_RIGHT;
    if (x >= mx) return DBW_UPPER_RIGHT;
    if (y >= my) return DBW_UPPER_LEFT;
    return DBW_LOWER_LEFT;
}

void DBWSetBoxCursor(int button, int corner)
{
    static const int move[4] = {6, 7, 9, 8};
    static const int resize[4] = {2, 3, 5, 4};
    // The corner indexes both tables, so other values must stop here.
    if (corner < 0 || corner > 3) return;
    int glyph = (button == TX_LEFT_BUTTON) ? move[corner] : resize[corner];
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(glyph);
}

// ---- the box's highlight ----

static int dbwBoxTouchFunc(Tile *, ClientData)
{
    // One tile is enough to answer the question, so the search ends at the first.
    return 1;
}

void dbwBoxHighlight(WindowRec *w, Plane *redrawAreas)
{
    if (BoxRootDef == nullptr || dbwRootDef(w) != BoxRootDef) return;
    Rect area = BoxRect;
    // A box without width or height would have no interior to search, so the search area gets one
    // unit; the box drawn below keeps its true size.
    if (area.r_xtop <= area.r_xbot) area.r_xtop = area.r_xbot + 1;
    if (area.r_ytop <= area.r_ybot) area.r_ytop = area.r_ybot + 1;
    if (!DBSrPaintArea(nullptr, redrawAreas, &area, &DBAllButSpaceBits, dbwBoxTouchFunc, nullptr))
        return;

    Rect b;
    WindSurfaceToScreen(w, &BoxRect, &b);
    int bw = b.r_xtop - b.r_xbot, bh = b.r_ytop - b.r_ybot;
    // A box that shrinks to a point on the screen is marked by two nested outlines. The edge code
    // below then draws nothing, as both sizes are 0.
    if (bw == 0 && bh == 0) {
        GrDrawStyledBox(&b, GR_STYLE_OUTLINE);
        Rect grown = {{b.r_xbot - 1, b.r_ybot - 1}, {b.r_xtop + 1, b.r_ytop + 1}};
        GrDrawStyledBox(&grown, GR_STYLE_OUTLINE);
    }
    // Sides of 1 to 3 pixels leave no room for two-pixel edges and get the plain outline. A side
    // of 0 passes, so a flat box becomes a thick line.
    if ((bw == 0 || bw >= 4) && (bh == 0 || bh >= 4)) {
        const Rect &sa = w->w_screenArea;
        GrSetStuff(GR_STYLE_SOLID);
        // Edges outside the window are skipped rather than clipped: with the window starting at 0,
        // an edge at -1 would otherwise put its second pixel column on 0.
        auto inX = [&](int x) { return x >= sa.r_xbot && x <= sa.r_xtop; };
        auto inY = [&](int y) { return y >= sa.r_ybot && y <= sa.r_ytop; };
        if (bh > 0 && inX(b.r_xbot)) {
            Rect s = {{b.r_xbot, b.r_ybot}, {b.r_xbot + 1, b.r_ytop}};
            GrClipBox(&s);
        }
        if (bw > 0 && inY(b.r_ybot)) {
            Rect s = {{b.r_xbot, b.r_ybot}, {b.r_xtop, b.r_ybot + 1}};
            GrClipBox(&s);
        }
        if (bh > 0 && inX(b.r_xtop)) {
            Rect s = {{b.r_xtop - 1, b.r_ybot}, {b.r_xtop, b.r_ytop}};
            GrClipBox(&s);
        }
        if (bw > 0 && inY(b.r_ytop)) {
            Rect s = {{b.r_xbot, b.r_ytop - 1}, {b.r_xtop, b.r_ytop}};
            GrClipBox(&s);
        }
    } else {
        GrDrawStyledBox(&b, GR_STYLE_OUTLINE);
    }
}

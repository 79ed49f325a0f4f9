// dbwind: highlights.  Changes are collected per window while commands run
// (screen areas to erase, root areas to redraw) and drawn once by the
// client's update procedure, after the layout has been repainted.

#include "dbwind/dbwInt.h"

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "tiles/tiles.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Gathers highlight changes for each window in two planes and draws them in one pass. DBWHLRedraw
// marks screen pixels in the erase plane and root units in the redraw plane of the windows that
// show the given root. DBWHLRedisplayAll later erases the marked pixels, lets the registered
// clients draw over the marked root areas and empties both planes. Erasing has to come first, or
// it would wipe out what the clients have just drawn.
static DBWHLClientProc dbwHLClients[DBW_MAX_HL_CLIENTS];

// Recording turns every covered tile non-space, whatever it held.
static PaintResultType dbwRecordRow[TT_MAXTYPES];
static bool dbwRecordRowMade = false;

void dbwRecordArea(Plane *plane, const Rect *area)
{
    if (!dbwRecordRowMade) {
        for (int t = 0; t < TT_MAXTYPES; t++) dbwRecordRow[t] = (PaintResultType) t;
        // Other types map to themselves, so recording over an area already marked changes nothing
        // there.
        dbwRecordRow[TT_SPACE] = TT_ERROR_P;
        dbwRecordRowMade = true;
    }
    Rect r = *area;
    GeoClip(&r, &TiPlaneRect);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return;
    DBPlanePaint(plane, &r, dbwRecordRow, nullptr);
}

// Takes the first free slot, which may be one left by a removal, and slot order is drawing order.
// With a full table the client is reported and dropped.
void DBWHLAddClient(DBWHLClientProc proc)
{
    for (int i = 0; i < DBW_MAX_HL_CLIENTS; i++) {
        if (dbwHLClients[i] == nullptr) {
            dbwHLClients[i] = proc;
            return;
        }
    }
    TxError("Zamix error:  ran out of space in highlight client table.\n");
    TxError("Tell your system maintainer to enlarge the table.\n");
}

void DBWHLRemoveClient(DBWHLClientProc proc)
{
    for (int i = 0; i < DBW_MAX_HL_CLIENTS; i++) {
        if (dbwHLClients[i] == proc) {
            dbwHLClients[i] = nullptr;
            return;
        }
    }
    ReportBotch("DBWHLRemoveClient");
}

// ---- collecting ----

struct dbwHLArgs {
    CellDef *root;
    Rect area;
    bool erase;
};

static int dbwHLRedrawFunc(WindowRec *w, ClientData cd)
{
    dbwHLArgs *args = (dbwHLArgs *) cd;
    LayoutWinData *data = dbwData(w);
    if (data == nullptr || dbwRootDef(w) != args->root) return 0;

    // Highlights drawn into the layout's own planes go only with it.
    if (args->erase && (GrDisplayStyles[GR_STYLE_ERASE_HIGHLIGHTS].mask &
                        GrDisplayStyles[GR_STYLE_LAYOUT_PLANES].mask) != 0) {
        // The erase style shares bits with the layout, so the area is repainted in this window
        // instead and neither highlight plane is marked here.
        DBWAreaChanged(args->root, &args->area, data->windowMask, nullptr);
        windUpdateAgain = true;
        return 0;
    }

    Rect s, ext;
    WindSurfaceToScreen(w, &args->area, &s);
    // ext is how far label text may reach around its label, in pixels. An erased area grows by it,
    // and the redraw area then by its mirror image, since a label on the left reaches in with its
    // right extent. With ext from -5 to 20, pixels 100 to 110 are erased as 95 to 130 and redrawn
    // as 75 to 135.
    dbwLabelExtent(data, &ext);
    if (args->erase) {
        s.r_xbot += ext.r_xbot;
        s.r_ybot += ext.r_ybot;
        s.r_xtop += ext.r_xtop;
        s.r_ytop += ext.r_ytop;
        // Inclusive pixels; the plane's tiles cover [xbot, xtop).
        Rect tiles = {s.r_ll, {s.r_xtop + 1, s.r_ytop + 1}};
        dbwRecordArea(data->hlErasePlane, &tiles);
    }
    // Highlight text that reaches into the area is drawn again too.
    s.r_xbot -= ext.r_xtop;
    s.r_ybot -= ext.r_ytop;
    s.r_xtop -= ext.r_xbot;
    s.r_ytop -= ext.r_ybot;
    Rect root;
    WindScreenToSurface(w, &s, &root);
    // The extra unit on each side also keeps a tiny area from becoming empty, which dbwRecordArea
    // would ignore.
    root.r_xbot -= 1;
    root.r_ybot -= 1;
    root.r_xtop += 1;
    root.r_ytop += 1;
    dbwRecordArea(data->hlRedrawPlane, &root);
    return 0;
}

void DBWHLRedraw(CellDef *root, Rect *area, bool erase)
{
    if (DBWclientID == nullptr || area == nullptr) return;
    dbwHLArgs args = {root, *area, erase};
    // Lines and points get one unit of size, so 7 to 7 becomes 7 to 8. This works on a copy and
    // leaves the caller's rectangle alone.
    if (args.area.r_xbot >= args.area.r_xtop) args.area.r_xtop = args.area.r_xbot + 1;
    if (args.area.r_ybot >= args.area.r_ytop) args.area.r_ytop = args.area.r_ybot + 1;
    WindSearch(DBWclientID, nullptr, &args.area, dbwHLRedrawFunc, (ClientData) &args);
}

// ---- drawing ----

static int dbwFirstTileFunc(Tile *, ClientData)
{
    return 1;
}

static bool dbwPlaneEmpty(Plane *plane)
{
    return !DBSrPaintArea(nullptr, plane, &TiPlaneRect, &DBAllButSpaceBits, dbwFirstTileFunc, nullptr);
}

static int dbwEraseTileFunc(Tile *tile, ClientData)
{
    Rect r;
    TiToRect(tile, &r);
    // Back from tile edges to inclusive pixels: pixels 10 to 14 were recorded as a tile from 10 to
    // 15.
    r.r_xtop -= 1;
    r.r_ytop -= 1;
    GrDrawStyledBox(&r, GR_STYLE_ERASE_HIGHLIGHTS);
    return 0;
}

static int dbwHLWindowFunc(WindowRec *w, ClientData)
{
    LayoutWinData *data = dbwData(w);
    if (data == nullptr) return 0;
    // A window with nothing recorded is left before the lock is taken.
    if (dbwPlaneEmpty(data->hlErasePlane) && dbwPlaneEmpty(data->hlRedrawPlane)) return 0;
    (*GrLockProc)(w, true);
    DBSrPaintArea(nullptr, data->hlErasePlane, &TiPlaneRect, &DBAllButSpaceBits, dbwEraseTileFunc,
                  nullptr);
    for (int i = 0; i < DBW_MAX_HL_CLIENTS; i++)
        if (dbwHLClients[i] != nullptr) (*dbwHLClients[i])(w, data->hlRedrawPlane);
    // The planes are emptied only now because the clients search the redraw plane to decide what
    // to draw.
    DBPlaneReset(data->hlErasePlane);
    DBPlaneReset(data->hlRedrawPlane);
    (*GrUnlockProc)(w);
    return 0;
}

void DBWHLRedisplayAll()
{
    if (DBWclientID == nullptr) return;
    WindSearch(DBWclientID, nullptr, nullptr, dbwHLWindowFunc, nullptr);
}

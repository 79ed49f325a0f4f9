// windows: creating and deleting windows, their stacking order, moving,
// resizing and full-screen toggling, and the layout of a window's areas.

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Keeps all windows in one doubly linked list running from top to bottom, and turns every change
// of frame or stacking into new areas and marked damage. A frame is stored first,
// WindSetWindowAreas derives the outer and inner areas from it, the transform is then fitted to
// the inner area, and windReClip runs once list and frames are final. Damage that depends on the
// old position or old neighbours is marked before the change, because the list links and areas it
// reads are overwritten. The client is asked before a deletion or a new frame takes effect.
WindowRec *windTopWindow = nullptr;
WindowRec *windBottomWindow = nullptr;
int WindMaxWindows = 32;
int windNumWindows = 0;
unsigned int windIdMask = 0;
bool WindNewWindowsHaveScrollBars = true;
int WindPackageType = WIND_SHARED_SCREEN;

// ---- stacking list ----

static void windPutOnTop(WindowRec *w)
{
    // The window must be in no list here: its old links are overwritten, not repaired. The first
    // window becomes the bottom one as well, so both ends are NULL together or set together.
    w->w_prev = nullptr;
    w->w_next = windTopWindow;
    if (windTopWindow != nullptr) windTopWindow->w_prev = w;
    windTopWindow = w;
    if (windBottomWindow == nullptr) windBottomWindow = w;
}

static void windPutAtBottom(WindowRec *w)
{
    w->w_next = nullptr;
    w->w_prev = windBottomWindow;
    if (windBottomWindow != nullptr) windBottomWindow->w_next = w;
    windBottomWindow = w;
    if (windTopWindow == nullptr) windTopWindow = w;
}

// Repairs the neighbours or the list ends, then clears the links so that the window can be put
// back elsewhere. An end pointer moves only if it really names w, so a record with NULL links that
// is not in the list leaves both ends alone.
void windUnlink(WindowRec *w)
{
    if (w == nullptr || windTopWindow == nullptr || windTopWindow->w_prev != nullptr ||
        windBottomWindow->w_next != nullptr) {
        ReportBotch("windUnlink");
        return;
    }
    if (w->w_prev != nullptr)
        w->w_prev->w_next = w->w_next;
    else if (windTopWindow == w)
        windTopWindow = w->w_next;
    if (w->w_next != nullptr)
        w->w_next->w_prev = w->w_prev;
    else if (windBottomWindow == w)
        windBottomWindow = w->w_prev;
    w->w_next = w->w_prev = nullptr;
}

// Releases what the record owns and then the record itself. It does not touch the stacking list,
// so callers unlink first; the identifier's bit becomes free for the next WindCreate.
void windFree(WindowRec *w)
{
    windIdMask &= ~(1u << w->w_id);
    windNumWindows--;
    if (w->w_caption != nullptr) freeZamix(w->w_caption);
    if (w->w_iconName != nullptr) freeZamix(w->w_iconName);
    if (w->w_updatePlane != nullptr) windFreeUpdatePlane(w->w_updatePlane);
    windFreeList(&w->w_obscuredBy);
    freeZamix(w);
}

void windPackageHook(WindowRec *) {}

void windUnobscuredCopy(Rect *r, Rect *out)
{
    // No cursor window is ever set, so nothing is cut away.
    *out = *r;
}

// ---- areas ----

void WindOutToIn(WindowRec *w, Rect *out, Rect *in)
{
    // The left and bottom edges carry the scroll bars as well as the 4-pixel border. With bars 7
    // wide, x from 0 to 99 outside becomes 11 to 95 inside. The copy in r lets both pointers name
    // the same rectangle.
    int e = (w->w_flags & WIND_SCROLLBARS) ? WindScrollBarWidth : 0;
    Rect r = *out;
    in->r_xbot = r.r_xbot + 4 + e;
    in->r_ybot = r.r_ybot + 4 + e;
    in->r_xtop = r.r_xtop - 4;
    in->r_ytop = r.r_ytop - windCaptionOf(w);
}

// Exact inverse of WindOutToIn for the same flags. WindReframe passes one rectangle as both input
// and output.
void WindInToOut(WindowRec *w, Rect *in, Rect *out)
{
    int e = (w->w_flags & WIND_SCROLLBARS) ? WindScrollBarWidth : 0;
    Rect r = *in;
    out->r_xbot = r.r_xbot - 4 - e;
    out->r_ybot = r.r_ybot - 4 - e;
    out->r_xtop = r.r_xtop + 4;
    out->r_ytop = r.r_ytop + windCaptionOf(w);
}

void WindSetWindowAreas(WindowRec *w)
{
    // On a shared screen the areas are in screen pixels. Otherwise they count from the window's
    // own lower left corner, so a frame from 100 to 299 gives 0 to 199.
    if (WindPackageType == WIND_SHARED_SCREEN) {
        w->w_allArea = w->w_frameArea;
    } else {
        w->w_allArea.r_xbot = 0;
        w->w_allArea.r_ybot = 0;
        w->w_allArea.r_xtop = w->w_frameArea.r_xtop - w->w_frameArea.r_xbot;
        w->w_allArea.r_ytop = w->w_frameArea.r_ytop - w->w_frameArea.r_ybot;
    }
    WindOutToIn(w, &w->w_allArea, &w->w_screenArea);
}

// ---- creation and deletion ----

WindowRec *WindCreate(WindClientRec *client, Rect *frame, bool, int argc, char *argv[])
{
    if (windNumWindows + 1 > WindMaxWindows) {
        TxError("Can't have more than %d windows.\n", WindMaxWindows);
        return nullptr;
    }
    // Takes the lowest free identifier. The mask has 32 bits, so this limit holds even if
    // WindMaxWindows is set higher.
    int id = 0;
    while (id < 32 && (windIdMask & (1u << id))) id++;
    if (id >= 32) {
        TxError("Can't have more than %d windows.\n", 32);
        return nullptr;
    }

    windNumWindows++;
    WindowRec *w = (WindowRec *) mallocZamix(sizeof(WindowRec));
    w->w_next = w->w_prev = nullptr;
    w->w_clientData = nullptr;
    w->w_client = client;
    w->w_caption = nullptr;
    w->w_surface = nullptr;
    w->w_flags = WIND_SCROLLABLE | WIND_CAPTION;
    if (WindNewWindowsHaveScrollBars) w->w_flags |= WIND_SCROLLBARS;
    w->w_obscuredBy = nullptr;
    w->w_savedFrame = Rect{{0, 0}, {0, 0}};
    w->w_savedDepth = 0;
    w->w_bbox = nullptr;
    w->w_id = id;
    w->w_driverData = nullptr;
    w->w_iconName = nullptr;
    w->w_updatePlane = nullptr;
    windIdMask |= (1u << id);

    if (frame != nullptr) {
        w->w_frameArea = *frame;
    } else if (WindPackageType != WIND_SHARED_SCREEN) {
        w->w_frameArea.r_xbot = GrScreenRect.r_xbot;
        w->w_frameArea.r_ybot = (GrScreenRect.r_ytop - GrScreenRect.r_ybot) / 2;
        w->w_frameArea.r_xtop = (GrScreenRect.r_xtop - GrScreenRect.r_xbot) / 2;
        w->w_frameArea.r_ytop = GrScreenRect.r_ytop;
    } else {
        w->w_frameArea = GrScreenRect;
    }
    WindSetWindowAreas(w);

    // Until the client shows something: one surface unit per pixel, so
    // that every transform is defined.
    w->w_scale = WIND_SCALE_ONE;
    // The origin is the screen position of the surface area's low edge in 1/4096 pixel. With the
    // inner area starting at pixel 11 it is 45056, and surface unit 5 lands on pixel 16.
    w->w_origin.p_x = w->w_screenArea.r_xbot * WIND_SCALE_ONE;
    w->w_origin.p_y = w->w_screenArea.r_ybot * WIND_SCALE_ONE;
    w->w_surfaceArea.r_xbot = 0;
    w->w_surfaceArea.r_ybot = 0;
    w->w_surfaceArea.r_xtop = w->w_screenArea.r_xtop - w->w_screenArea.r_xbot;
    w->w_surfaceArea.r_ytop = w->w_screenArea.r_ytop - w->w_screenArea.r_ybot;

    // The window is in the list before the client's procedure runs, so a refusal has to unlink it
    // again before the record is freed.
    windPutOnTop(w);

    bool ok = true;
    if (client->w_create != nullptr) ok = (*client->w_create)(w, argc, argv);
    if (ok && GrCreateWindowProc != nullptr) ok = (*GrCreateWindowProc)(w);

    if (ok) {
        // Computed again because the two creation procedures may have changed the frame or the
        // flags.
        WindSetWindowAreas(w);
        windPackageHook(w);
        WindAreaChanged(w, &w->w_allArea);
    } else {
        windUnlink(w);
        windFree(w);
        w = nullptr;
    }
    windReClip();
    return w;
}

bool WindDelete(WindowRec *w)
{
    if (w == nullptr) {
        ReportBotch("WindDelete");
        return false;
    }
    // The client is asked before anything is taken apart here, so on a refusal the window stays in
    // the list.
    if (w->w_client->w_delete != nullptr && !(*w->w_client->w_delete)(w)) return false;
    WindAreaChanged(w, &w->w_allArea);
    if (GrDeleteWindowProc != nullptr) (*GrDeleteWindowProc)(w);
    windUnlink(w);
    windReClip();
    // A frame being dragged goes with its window: the release must not
    // reframe a freed record.
    if (windFrameWindow == w) windFrameWindow = nullptr;
    windFree(w);
    return true;
}

// ---- stacking ----

void WindOver(WindowRec *w)
{
    if (WindPackageType == WIND_UNTOUCHED_WINDOWS) return;
    if (WindPackageType == WIND_SEPARATE_WINDOWS) {
        if (GrRaiseWindowProc != nullptr) (*GrRaiseWindowProc)(w);
        return;
    }
    // Only the parts that were covered need drawing. The list of covering rectangles describes the
    // old stacking, so it is read before the window is moved to the top.
    for (LinkedRect *lr = w->w_obscuredBy; lr != nullptr; lr = lr->r_next) {
        Rect r = lr->r_r;
        windClip(&r, &w->w_frameArea);
        if (!windEmpty(&r)) WindAreaChanged(nullptr, &r);
    }
    windUnlink(w);
    windPutOnTop(w);
    windReClip();
}

void WindUnder(WindowRec *w)
{
    if (WindPackageType == WIND_UNTOUCHED_WINDOWS) return;
    if (WindPackageType == WIND_SEPARATE_WINDOWS) {
        if (GrLowerWindowProc != nullptr) (*GrLowerWindowProc)(w);
        return;
    }
    // Lowering the window exposes its overlaps with the windows beneath it. This walk needs
    // w_next, which windUnlink clears.
    for (WindowRec *below = w->w_next; below != nullptr; below = below->w_next) {
        Rect r = below->w_allArea;
        windClip(&r, &w->w_allArea);
        if (!windEmpty(&r)) WindAreaChanged(w, &r);
    }
    windUnlink(w);
    windPutAtBottom(w);
    windReClip();
}

// ---- moving and resizing ----

struct windOutsideArg {
    WindowRec *w;
};

static bool windOutsideFunc(Rect *piece, ClientData cd)
{
    // Back from tile coordinates to inclusive pixels.
    Rect r = *piece;
    r.r_xtop -= 1;
    r.r_ytop -= 1;
    WindAreaChanged(((windOutsideArg *) cd)->w, &r);
    return true;
}

// Marks the pixels of area that lie outside keep damaged for w.
static void windAreaChangedOutside(WindowRec *w, Rect *area, Rect *keep)
{
    if (windEmpty(area)) return;
    if (windEmpty(keep) || !windTouching(area, keep)) {
        WindAreaChanged(w, area);
        return;
    }
    // The tile routine takes upper bounds as exclusive, so one is added. With area 0 to 99 and
    // keep 0 to 79, the tiles are 0 to 100 and 0 to 80; the piece 80 to 100 returns as pixels 80
    // to 99.
    Rect a = *area, k = *keep;
    a.r_xtop += 1;
    a.r_ytop += 1;
    k.r_xtop += 1;
    k.r_ytop += 1;
    windOutsideArg arg = {w};
    GeoDisjoint(&a, &k, windOutsideFunc, (ClientData) &arg);
}

// Gives the window a new frame from any two opposite corners in r; inside means that r describes
// the inner area. With move the origin shifts along with the frame, without it the origin stays
// and windFixSurfaceArea shows more or less of the surface.
void WindReframe(WindowRec *w, Rect *r, bool inside, bool move)
{
    Rect f, keep;
    int s = WindScrollBarWidth;

    f.r_xbot = (r->r_xbot < r->r_xtop) ? r->r_xbot : r->r_xtop;
    f.r_xtop = (r->r_xbot < r->r_xtop) ? r->r_xtop : r->r_xbot;
    f.r_ybot = (r->r_ybot < r->r_ytop) ? r->r_ybot : r->r_ytop;
    f.r_ytop = (r->r_ybot < r->r_ytop) ? r->r_ytop : r->r_ybot;
    if (inside) WindInToOut(w, &f, &f);

    if (!(w->w_flags & WIND_ICONIC)) {
        // Enlarges a frame that is too small by moving its right and top edges, leaving the lower
        // left corner in place. With bars 7 wide, the right edge is at least 58 pixels from the
        // left one. Iconified windows are exempt.
        if (f.r_xtop < f.r_xbot + 37 + 3 * s) f.r_xtop = f.r_xbot + 37 + 3 * s;
        if (f.r_ytop < f.r_ybot + 33 + 3 * s + windCaptionHeight)
            f.r_ytop = f.r_ybot + 33 + 3 * s + windCaptionHeight;
    }

    // This first call, with false, comes before the frame is used, so a client can still adjust f.
    // The call at the end, with true, reports the frame as applied.
    if (w->w_client->w_reposition != nullptr) (*w->w_client->w_reposition)(w, &f, false);

    if (move) {
        // Uses the difference from the old frame, so it must precede the assignment to
        // w_frameArea. A shift of 3 pixels adds 12288.
        w->w_origin.p_x += (f.r_xbot - w->w_frameArea.r_xbot) * WIND_SCALE_ONE;
        w->w_origin.p_y += (f.r_ybot - w->w_frameArea.r_ybot) * WIND_SCALE_ONE;
    }

    bool shared = (WindPackageType == WIND_SHARED_SCREEN);
    if (shared) {
        if (!move) {
            // The origin is unchanged, so pixels inside both the old and the new inner area keep
            // their picture. Only the rest is marked: the old frame's part here, the new frame's
            // part after the change.
            WindOutToIn(w, &f, &keep);
            windClip(&keep, &w->w_screenArea);
            Rect oldFrame = w->w_frameArea;
            windAreaChangedOutside(w, &oldFrame, &keep);
        } else {
            // A moved picture is stale everywhere, so the whole old area is marked now; afterwards
            // only the part of the new area outside it remains to be marked.
            keep = w->w_allArea;
            WindAreaChanged(w, &w->w_allArea);
        }
    }

    w->w_frameArea = f;
    // windFixSurfaceArea reads the inner area, so the areas must be derived from the new frame
    // first.
    WindSetWindowAreas(w);
    windPackageHook(w);
    windFixSurfaceArea(w);
    windReClip();

    if (shared) {
        Rect all = w->w_allArea;
        windAreaChangedOutside(w, &all, &keep);
    }

    if (w->w_client->w_reposition != nullptr) (*w->w_client->w_reposition)(w, &f, true);
}

// Toggles between the whole screen and the saved frame. The surface area shown before is fitted to
// the new size, so the scale changes; the number of windows above is saved to restore the
// stacking.
void WindFullScreen(WindowRec *w)
{
    Rect newFrame;
    int depth;

    newFrame = (w->w_flags & WIND_FULLSCREEN) ? w->w_savedFrame : GrScreenRect;
    if (w->w_client->w_reposition != nullptr) (*w->w_client->w_reposition)(w, &newFrame, false);

    if (w->w_flags & WIND_FULLSCREEN) {
        depth = w->w_savedDepth;
        w->w_flags &= ~WIND_FULLSCREEN;
    } else {
        depth = 0;
        int above = 0;
        WindowRec *cur = windTopWindow;
        while (cur != nullptr && cur != w) {
            above++;
            cur = cur->w_next;
        }
        if (cur == nullptr) {
            ReportBotch("WindFullScreen");
            return;
        }
        w->w_flags |= WIND_FULLSCREEN;
        w->w_savedFrame = w->w_frameArea;
        w->w_savedDepth = above;
    }

    w->w_frameArea = newFrame;
    WindSetWindowAreas(w);
    windPackageHook(w);
    Rect view = w->w_surfaceArea;
    WindMove(w, &view);

    if (depth > 0) {
        windUnlink(w);
        WindowRec *after = windTopWindow;
        // Stops at the window that should be directly above w. With depth 2 it steps once, to the
        // second window, and w becomes third. If fewer windows remain, w goes to the bottom.
        for (int i = 1; after != nullptr && after->w_next != nullptr && i < depth; i++)
            after = after->w_next;
        if (after == nullptr) {
            windPutOnTop(w);
        } else {
            w->w_prev = after;
            w->w_next = after->w_next;
            if (after->w_next != nullptr)
                after->w_next->w_prev = w;
            else
                windBottomWindow = w;
            after->w_next = w;
        }
        windReClip();
    } else if (WindPackageType != WIND_SEPARATE_WINDOWS) {
        // Depth 0 covers entering full screen as well as leaving it for a window that was on top.
        WindOver(w);
    }

    if (w->w_client->w_reposition != nullptr) (*w->w_client->w_reposition)(w, &newFrame, true);

    switch (WindPackageType) {
        case WIND_UNTOUCHED_WINDOWS: WindAreaChanged(w, &w->w_allArea); break;
        case WIND_SEPARATE_WINDOWS:
            if (GrConfigureWindowProc != nullptr) (*GrConfigureWindowProc)(w);
            break;
        default: WindAreaChanged(nullptr, nullptr); break;
    }
}

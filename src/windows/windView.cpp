// windows: the mapping between screen pixels and a window's surface, held in
// fixed point with 12 fraction bits, and the views: move, zoom, view, scroll.

#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Surface coordinates a view may reach: the extent of the tile planes, so
// that zooming far out can never overflow the arithmetic below.
#define WIND_MAX_COORD 0x3fffffa

// Maps surface units to pixels by one relation: pixel times 4096 equals the unit's distance from
// the surface area's low edge times w_scale, plus w_origin. Those three fields must therefore
// change together. WindMove sets them all from a wanted rectangle, and loading, zooming and
// viewing go through it; WindScroll keeps the scale and shifts the other two. windFixSurfaceArea
// then refits the surface area to the window without moving the picture. Products are formed in
// this wider type because coordinates times 4096 can exceed an int.
typedef long long windWide;

// The value -1 gives -1, where a division would give 0 and put positions on both sides of zero on
// the same pixel.
static inline int windShift(windWide v)
{
    // Arithmetic shift right by 12: rounds toward minus infinity.
    return (int) (v >> WIND_SCALE_SHIFT);
}

// ---- screen to surface ----

// One coordinate: the surface unit whose box holds the pixel (low end) and
// the nearest surface unit (point).
static void windToSurface(int pixel, int origin, int scale, int surfLow, int *boxLow,
                          int *boxHigh, int *point)
{
    windWide d = (windWide) pixel * WIND_SCALE_ONE - origin;
    // Whole surface units per pixel, 0 when a unit is larger than a pixel. The scale must be at
    // least 1 here, which WindMove and WindCreate see to.
    int n = WIND_SCALE_ONE / scale;
    if (boxLow != nullptr) {
        // Makes the division round down for negative distances too: with scale 100, a distance of
        // -1 gives -1 and -100 also gives -1.
        windWide dd = (d < 0) ? d + 1 - scale : d;
        *boxLow = (int) (dd / scale + surfLow);
        // One unit is added because a pixel can straddle unit boundaries. At scale 1024 four units
        // fit in a pixel and the box spans five.
        if (boxHigh != nullptr) *boxHigh = *boxLow + n + 1;
    }
    if (point != nullptr) {
        // Rounds to the nearest unit, halves away from zero: with scale 1000, 1500 gives 2 and
        // -1500 gives -2.
        windWide r = (d >= 0) ? d + scale / 2 : d - scale / 2;
        *point = (int) (r / scale + surfLow);
    }
}

void WindPointToSurface(WindowRec *w, Point *screen, Point *surfacePoint, Rect *surfaceBox)
{
    int bxl, bxh, byl, byh, px, py;
    windToSurface(screen->p_x, w->w_origin.p_x, w->w_scale, w->w_surfaceArea.r_xbot, &bxl,
                  &bxh, &px);
    windToSurface(screen->p_y, w->w_origin.p_y, w->w_scale, w->w_surfaceArea.r_ybot, &byl,
                  &byh, &py);
    if (surfaceBox != nullptr) {
        surfaceBox->r_xbot = bxl;
        surfaceBox->r_xtop = bxh;
        surfaceBox->r_ybot = byl;
        surfaceBox->r_ytop = byh;
    }
    if (surfacePoint != nullptr) {
        surfacePoint->p_x = px;
        surfacePoint->p_y = py;
    }
}

void WindScreenToSurface(WindowRec *w, Rect *screen, Rect *surface)
{
    Rect lowBox, highBox;
    // Copied so that screen and surface may be the same rectangle. The low edges come from the
    // lower left pixel's box and the high edges from the upper right one's, so the result covers
    // every pixel.
    Rect in = *screen;
    WindPointToSurface(w, &in.r_ll, nullptr, &lowBox);
    WindPointToSurface(w, &in.r_ur, nullptr, &highBox);
    surface->r_xbot = lowBox.r_xbot;
    surface->r_ybot = lowBox.r_ybot;
    surface->r_xtop = highBox.r_xtop;
    surface->r_ytop = highBox.r_ytop;
}

// ---- surface to screen ----

static int windToScreen(int v, int surfLow, int surfHigh, int scrLow, int scrHigh, int scale,
                        int origin)
{
    // A coordinate beyond the surface area becomes the pixel just outside the window, which keeps
    // far-off values out of the arithmetic below.
    if (v > surfHigh) return scrHigh + 1;
    if (v < surfLow) return scrLow - 1;
    // With scale 2048, low edge 100 and origin 40960, unit 110 gives 20480 + 40960 = 61440, which
    // is pixel 15.
    return windShift((windWide) (v - surfLow) * scale + origin);
}

void WindSurfaceToScreen(WindowRec *w, Rect *surface, Rect *screen)
{
    Rect *s = &w->w_surfaceArea, *sc = &w->w_screenArea;
    Rect in = *surface;
    screen->r_xbot = windToScreen(in.r_xbot, s->r_xbot, s->r_xtop, sc->r_xbot, sc->r_xtop,
                                  w->w_scale, w->w_origin.p_x);
    screen->r_xtop = windToScreen(in.r_xtop, s->r_xbot, s->r_xtop, sc->r_xbot, sc->r_xtop,
                                  w->w_scale, w->w_origin.p_x);
    screen->r_ybot = windToScreen(in.r_ybot, s->r_ybot, s->r_ytop, sc->r_ybot, sc->r_ytop,
                                  w->w_scale, w->w_origin.p_y);
    screen->r_ytop = windToScreen(in.r_ytop, s->r_ybot, s->r_ytop, sc->r_ybot, sc->r_ytop,
                                  w->w_scale, w->w_origin.p_y);
}

void WindSurfaceToScreenPoint(WindowRec *w, Point *surface, Point *screen)
{
    Rect *s = &w->w_surfaceArea;
    windWide x = surface->p_x, y = surface->p_y;
    // Unlike WindSurfaceToScreen, a point out of range is held at the nearest edge of the surface
    // area and then converted as usual.
    if (x > s->r_xtop) x = s->r_xtop;
    if (y > s->r_ytop) y = s->r_ytop;
    x -= s->r_xbot;
    y -= s->r_ybot;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    screen->p_x = windShift(x * w->w_scale + w->w_origin.p_x);
    screen->p_y = windShift(y * w->w_scale + w->w_origin.p_y);
}

void windScreenToFrame(WindowRec *w, Point *p, Point *out)
{
    if (WindPackageType == WIND_SHARED_SCREEN) {
        *out = *p;
    } else {
        // Outside the shared screen a window's pixels count from its own corner, so the frame's
        // position is added.
        out->p_x = p->p_x + w->w_frameArea.r_xbot;
        out->p_y = p->p_y + w->w_frameArea.r_ybot;
    }
}

// ---- views ----

void WindMove(WindowRec *w, Rect *surfaceArea)
{
    Rect r = *surfaceArea;
    Rect *sc = &w->w_screenArea;

    windWide rw = (windWide) r.r_xtop - r.r_xbot + 1;
    // The bounds are inclusive, hence the added one. An empty or reversed rectangle counts as one
    // unit, which keeps the divisors positive.
    windWide rh = (windWide) r.r_ytop - r.r_ybot + 1;
    if (rw < 1) rw = 1;
    if (rh < 1) rh = 1;
    windWide sx = ((windWide) (sc->r_xtop - sc->r_xbot + 1) * WIND_SCALE_ONE) / rw;
    windWide sy = ((windWide) (sc->r_ytop - sc->r_ybot + 1) * WIND_SCALE_ONE) / rh;
    // The smaller scale makes the rectangle fit both ways. Showing 1600 by 400 units in 800 by 400
    // pixels gives 2048 and 4096; 2048 is taken, and more than the wanted height is visible.
    windWide scale = (sx < sy) ? sx : sy;
    if (scale < 1) scale = 1;
    w->w_scale = (int) scale;

    // Half the window's extent in surface units, as 2048 is half of 4096, plus one unit to spare.
    // For pixels 0 to 799 at scale 2048 this is 800.
    windWide hx = ((windWide) (sc->r_xtop - sc->r_xbot) * 2048) / scale + 1;
    windWide hy = ((windWide) (sc->r_ytop - sc->r_ybot) * 2048) / scale + 1;
    // Centres the view on the rectangle's middle. Continuing with units 0 to 1599, the middle is
    // 799 and the area runs from -1 to 1600.
    w->w_surfaceArea.r_xbot = (int) (((windWide) r.r_xbot + r.r_xtop) / 2 - hx);
    w->w_surfaceArea.r_xtop = (int) (w->w_surfaceArea.r_xbot + 2 * hx + 1);
    w->w_surfaceArea.r_ybot = (int) (((windWide) r.r_ybot + r.r_ytop) / 2 - hy);
    w->w_surfaceArea.r_ytop = (int) (w->w_surfaceArea.r_ybot + 2 * hy + 1);
    // Places the surface's low edge hx units left of the window's centre. In the example that is
    // 799 * 2048 - 800 * 2048 = -2048, half a pixel outside the window.
    w->w_origin.p_x = (int) ((windWide) (sc->r_xtop + sc->r_xbot) * 2048 - hx * scale);
    w->w_origin.p_y = (int) ((windWide) (sc->r_ytop + sc->r_ybot) * 2048 - hy * scale);

    WindAreaChanged(w, &w->w_screenArea);
    windRedrawScrollBars(w);
}

// Refits the surface area to the window plus a margin of one pixel on each side. Moving the low
// edge by 3 units at scale 1024 adds 3072 to the origin, so each unit keeps its pixel. The old low
// edge is needed for that, so the area is stored last.
void windFixSurfaceArea(WindowRec *w)
{
    Rect g = w->w_screenArea;
    g.r_xbot -= 1;
    g.r_ybot -= 1;
    g.r_xtop += 1;
    g.r_ytop += 1;
    Rect s;
    WindScreenToSurface(w, &g, &s);
    w->w_origin.p_x += (s.r_xbot - w->w_surfaceArea.r_xbot) * w->w_scale;
    w->w_origin.p_y += (s.r_ybot - w->w_surfaceArea.r_ybot) * w->w_scale;
    w->w_surfaceArea = s;
}

bool WindLoad(WindowRec *w, WindClientRec *client, ClientData surface, Rect *surfaceArea)
{
    // A client that does not own the window is refused before anything changes.
    if (w->w_client != client) return false;
    w->w_surface = surface;
    WindMove(w, surfaceArea);
    return true;
}

// Limits the value before the cast, since converting a float outside the range of int is
// undefined.
static int windClampCoord(float v)
{
    if (!(v > -WIND_MAX_COORD)) return -WIND_MAX_COORD;  // also catches NaN
    if (v > WIND_MAX_COORD) return WIND_MAX_COORD;
    return (int) v;
}

// Scales the visible area about its centre: a factor of 2 turns 0 to 100 into -50 to 150, showing
// more, and 0.5 turns it into 25 to 75.
void WindZoom(WindowRec *w, float factor)
{
    float f = factor;
    Rect *s = &w->w_surfaceArea;
    int cx = (s->r_xbot + s->r_xtop) / 2;
    int cy = (s->r_ybot + s->r_ytop) / 2;
    Rect r;
    r.r_xbot = windClampCoord(cx - (cx - s->r_xbot) * f);
    r.r_ybot = windClampCoord(cy - (cy - s->r_ybot) * f);
    r.r_xtop = windClampCoord(cx + (s->r_xtop - cx) * f);
    r.r_ytop = windClampCoord(cy + (s->r_ytop - cy) * f);
    WindMove(w, &r);
}

void WindView(WindowRec *w)
{
    if (w == nullptr) return;
    if (w->w_bbox == nullptr) {
        TxError("Can't do 'view' because w_bbox is NULL.\n");
        TxError("Report this to a zamix implementer.\n");
        return;
    }
    Rect r = *w->w_bbox;
    // Adds about a tenth on each side. The upper margin is reckoned from the lowered edge, so 0 to
    // 99 becomes -10 to 110.
    r.r_xbot -= (r.r_xtop - r.r_xbot + 1) / 10;
    r.r_xtop += (r.r_xtop - r.r_xbot + 1) / 10;
    r.r_ybot -= (r.r_ytop - r.r_ybot + 1) / 10;
    r.r_ytop += (r.r_ytop - r.r_ybot + 1) / 10;
    WindMove(w, &r);
}

// Moves the picture by pixels along one axis: whole surface units go into
// the surface area, the remainder into the origin.
static void windScrollAxis(int pixels, int scale, int *low, int *high, int *origin)
{
    windWide t = (windWide) pixels * WIND_SCALE_ONE;
    windWide u = t / scale;
    // Three pixels at scale 5000 are 12288: two whole units, leaving 2288 for the origin, so no
    // fraction is lost.
    windWide rem = t - u * scale;
    // Never past the coordinate range: the picture then stops at its edge.
    if (*low - u < -WIND_MAX_COORD) {
        // Chosen so that the low edge lands exactly on the limit; the high edge moves equally and
        // the extent is kept.
        u = *low + (windWide) WIND_MAX_COORD;
        rem = 0;
    } else if (*low - u > WIND_MAX_COORD) {
        u = *low - (windWide) WIND_MAX_COORD;
        rem = 0;
    }
    *low -= (int) u;
    *high -= (int) u;
    *origin += (int) rem;
}

void WindScroll(WindowRec *w, Point *surfaceOffset, Point *screenOffset)
{
    if (surfaceOffset != nullptr) {
        // Shifting the area moves the view, so the picture goes the opposite way; a screen offset
        // moves the picture itself. Both may be given in one call.
        w->w_surfaceArea.r_xbot += surfaceOffset->p_x;
        w->w_surfaceArea.r_xtop += surfaceOffset->p_x;
        w->w_surfaceArea.r_ybot += surfaceOffset->p_y;
        w->w_surfaceArea.r_ytop += surfaceOffset->p_y;
    }
    if (screenOffset != nullptr) {
        windScrollAxis(screenOffset->p_x, w->w_scale, &w->w_surfaceArea.r_xbot,
                       &w->w_surfaceArea.r_xtop, &w->w_origin.p_x);
        windScrollAxis(screenOffset->p_y, w->w_scale, &w->w_surfaceArea.r_ybot,
                       &w->w_surfaceArea.r_ytop, &w->w_origin.p_y);
    }
    windFixSurfaceArea(w);
    WindAreaChanged(w, &w->w_screenArea);
    windRedrawScrollBars(w);
}

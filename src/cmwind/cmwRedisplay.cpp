// The drawing of a colour window: six bars with their names and pumps, the
// colour box and the title, all at fixed places of its surface.
#include "cmwind/cmwInt.h"

#include "graphics/graphics.h"
#include "windows/windows.h"

const Rect cmwSurfaceArea = {{0, 1500}, {24000, 17000}};

const cmwBar cmwBars[CMW_NUM_BARS] = {
    {"Red", 0, 135, {{2000, 8000}, {10000, 9000}}, {{2000, 9500}, {10000, 10500}}},
    {"Green", 1, 138, {{2000, 5000}, {10000, 6000}}, {{2000, 6500}, {10000, 7500}}},
    {"Blue", 2, 141, {{2000, 2000}, {10000, 3000}}, {{2000, 3500}, {10000, 4500}}},
    {"Hue", 3, 145, {{14000, 8000}, {22000, 9000}}, {{14000, 9500}, {22000, 10500}}},
    {"Saturation", 4, 131, {{14000, 5000}, {22000, 6000}}, {{14000, 6500}, {22000, 7500}}},
    {"Value", 5, 148, {{14000, 2000}, {22000, 3000}}, {{14000, 3500}, {22000, 4500}}},
};

#define CMW_RGB_STEP 0.0078
#define CMW_HSV_STEP 0.01

const cmwPump cmwPumps[] = {
    {0, -CMW_RGB_STEP, {{500, 8000}, {1500, 9000}}},
    {0, CMW_RGB_STEP, {{10500, 8000}, {11500, 9000}}},
    {1, -CMW_RGB_STEP, {{500, 5000}, {1500, 6000}}},
    {1, CMW_RGB_STEP, {{10500, 5000}, {11500, 6000}}},
    {2, -CMW_RGB_STEP, {{500, 2000}, {1500, 3000}}},
    {2, CMW_RGB_STEP, {{10500, 2000}, {11500, 3000}}},
    {3, -CMW_HSV_STEP, {{12500, 8000}, {13500, 9000}}},
    {3, CMW_HSV_STEP, {{22500, 8000}, {23500, 9000}}},
    {4, -CMW_HSV_STEP, {{12500, 5000}, {13500, 6000}}},
    {4, CMW_HSV_STEP, {{22500, 5000}, {23500, 6000}}},
    {5, -CMW_HSV_STEP, {{12500, 2000}, {13500, 3000}}},
    {5, CMW_HSV_STEP, {{22500, 2000}, {23500, 3000}}},
    {-1, 0, {{0, 0}, {0, 0}}},
};

const Rect cmwColorBox = {{6000, 12000}, {18000, 15000}};
const Rect cmwTitleBox = {{6000, 15500}, {18000, 16500}};

// TRUE when the rectangles touch or overlap, edges included.
static bool cmwTouches(const Rect &a, const Rect &b)
{
    return a.r_xbot <= b.r_xtop && b.r_xbot <= a.r_xtop && a.r_ybot <= b.r_ytop
           && b.r_ybot <= a.r_ytop;
}

// Text in style 172, centred in a surface rectangle and kept inside its
// screen rectangle as far as that lies on the screen.  Text is centred on
// its advance and ascent, so a glyph whose ink sits above the baseline or
// right of its origin ("-") would land off the middle of a small box: the
// point is moved by the extent's own offset, at the largest size that fits.
static void cmwText(WindowRec *w, const char *text, const Rect &where)
{
    Rect screen;
    WindSurfaceToScreen(w, (Rect *) &where, &screen);
    Point p = {(screen.r_xbot + screen.r_xtop) / 2, (screen.r_ybot + screen.r_ytop) / 2};
    GeoClip(&screen, &GrScreenRect);
    int size = GR_TEXT_LARGE;
    Rect extent;
    for (;; size--) {
        GrLabelSize(text, GEO_CENTER, size, &extent);
        bool fits = extent.r_xtop - extent.r_xbot <= screen.r_xtop - screen.r_xbot
                    && extent.r_ytop - extent.r_ybot <= screen.r_ytop - screen.r_ybot;
        if (fits || size == GR_TEXT_SMALL)
            break;
    }
    p.p_x -= (extent.r_xbot + extent.r_xtop) / 2;
    p.p_y -= (extent.r_ybot + extent.r_ytop) / 2;
    GrPutText(text, GR_STYLE_CELL, &p, GEO_CENTER, size, true, &screen, nullptr);
}

static void cmwBox(WindowRec *w, const Rect &surface, int style)
{
    Rect screen;
    WindSurfaceToScreen(w, (Rect *) &surface, &screen);
    GrDrawStyledBox(&screen, style);
}

void cmwRedisplay(WindowRec *w, Rect *surfaceArea, Rect *clipArea)
{
    CMWclientRec *cr = (CMWclientRec *) w->w_clientData;
    if (cr == nullptr)
        return;
    (*GrLockProc)(w, true);
    GrClipTo(clipArea);
    GrDrawStyledBox(clipArea, GR_STYLE_CLEAR);

    int red, green, blue;
    GrGetColor(cr->cmw_color, &red, &green, &blue);
    double values[6];
    values[0] = (red + 0.5) / 255.0;
    values[1] = (green + 0.5) / 255.0;
    values[2] = (blue + 0.5) / 255.0;
    cmwRGBtoHSV(values[0], values[1], values[2], &values[3], &values[4], &values[5]);

    for (const cmwBar &bar : cmwBars) {
        if (cmwTouches(bar.cb_rect, *surfaceArea)) {
            Rect part = bar.cb_rect;
            part.r_xtop = part.r_xbot
                          + (int) ((part.r_xtop - part.r_xbot) * values[bar.cb_component]);
            cmwBox(w, part, bar.cb_style);
            cmwBox(w, bar.cb_rect, GR_STYLE_CELL);
        }
        if (cmwTouches(bar.cb_label, *surfaceArea))
            cmwText(w, bar.cb_name, bar.cb_label);
    }
    for (const cmwPump *pump = cmwPumps; pump->cp_component >= 0; pump++) {
        if (!cmwTouches(pump->cp_rect, *surfaceArea))
            continue;
        cmwBox(w, pump->cp_rect, GR_STYLE_CELL);
        cmwText(w, pump->cp_step < 0 ? "-" : "+", pump->cp_rect);
    }
    if (cmwTouches(cmwColorBox, *surfaceArea)) {
        // The box shows the entry being edited.
        GrDisplayStyles[GR_STYLE_COLOR_BOX].color = cr->cmw_color & grBitPlaneMask;
        cmwBox(w, cmwColorBox, GR_STYLE_COLOR_BOX);
        cmwBox(w, cmwColorBox, GR_STYLE_CELL);
    }
    if (cmwTouches(cmwTitleBox, *surfaceArea))
        cmwText(w, "Color Being Edited", cmwTitleBox);
    (*GrUnlockProc)(w);
}

static int cmwRedrawFunc(WindowRec *w, ClientData cd)
{
    CMWclientRec *cr = (CMWclientRec *) w->w_clientData;
    int color = CD2INT(cd);
    if (cr == nullptr || (color >= 0 && cr->cmw_color != color))
        return 0;
    for (const cmwBar &bar : cmwBars) {
        Rect screen;
        WindSurfaceToScreen(w, (Rect *) &bar.cb_rect, &screen);
        WindAreaChanged(w, &screen);
    }
    return 0;
}

void cmwRedrawBars(int color)
{
    if (CMWclientID != nullptr)
        WindSearch(CMWclientID, nullptr, nullptr, cmwRedrawFunc, INT2CD(color));
}

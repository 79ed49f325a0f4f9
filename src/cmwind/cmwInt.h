// cmwind: what only the colour-map window's own files share.
#pragma once

#include "cmwind/cmwind.h"

// The client data of a colour window.
struct CMWclientRec {
    int cmw_color;          // the colour-map index being edited
};

extern WindClientRec *CMWclientID;
extern bool cmwModified;    // changed here since the last save

// The surface every colour window shows.
extern const Rect cmwSurfaceArea;

// Bars and pumps, in surface coordinates.
struct cmwBar {
    const char *cb_name;
    int cb_component;       // 0 red .. 5 value
    int cb_style;
    Rect cb_rect;
    Rect cb_label;
};
#define CMW_NUM_BARS 6
extern const cmwBar cmwBars[CMW_NUM_BARS];

struct cmwPump {
    int cp_component;       // -1 ends the table
    double cp_step;
    Rect cp_rect;
};
extern const cmwPump cmwPumps[];

extern const Rect cmwColorBox;
extern const Rect cmwTitleBox;

// TRUE when p lies in r, edges included.
inline bool cmwInside(const Point &p, const Rect &r)
{
    return p.p_x >= r.r_xbot && p.p_x <= r.r_xtop && p.p_y >= r.r_ybot && p.p_y <= r.r_ytop;
}

void cmwRedisplay(WindowRec *w, Rect *surfaceArea, Rect *clipArea);
// Asks every colour window editing the colour (-1: every one) to redraw its bars.
void cmwRedrawBars(int color);

// The commands of the client's table, in its order.
extern const char *const cmwCommandTable[];
void cmwColorCmd(WindowRec *w, TxCommand *cmd);
void cmwLoadCmd(WindowRec *w, TxCommand *cmd);
void cmwSaveCmd(WindowRec *w, TxCommand *cmd);
// Reads an octal colour number that the colour map has; FALSE after a message.
bool cmwParseColor(const char *text, int *color);

// Undo.
void CMWundoInit();
void cmwUndoColor(int index, int oldR, int oldG, int oldB, int newR, int newG, int newB);

// Colour spaces, every value from 0.0 to 1.0.  cmwRGBtoHSV and cmwRGBtoHLS
// return 0 when hue and saturation are undefined (a grey).
int cmwRGBtoHSV(double r, double g, double b, double *h, double *s, double *v);
void cmwHSVtoRGB(double h, double s, double v, double *r, double *g, double *b);
int cmwRGBtoHLS(double r, double g, double b, double *h, double *s, double *l);
void cmwHLStoRGB(double h, double s, double l, double *r, double *g, double *b);
void cmwClipToGamut(double *r, double *g, double *b);
void cmwWhiteTransform(double a, double b, double c, double *x, double *y, double *z);
void cmwGamutLine(double *p, double *q, double pr, double qr);

// Shared set-up of the layout window tests: the default technology, the
// null display with a recording driver whose colour is the display style,
// the window manager and the layout client; helpers to build cells and to
// read what reached the display.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "windows/windows.h"

// One drawing call: "fill", "text", "grid" or "cursor", with the style
// selected when it was made (the recorder's colour is the style number).
struct DwDraw {
    std::string what;
    int style;
    Rect r;             // fill: the box; text: the point in r_ll; grid: the cell
    std::string text;
};
extern std::vector<DwDraw> dwDraws;
std::vector<DwDraw> dwDrawsOf(const char *what, int style = -1);
// The styles of the fills in the order drawn, each run of one style once.
std::vector<int> dwFillStyleRuns();

// Deletes every window, opens one layout window over the whole screen and
// forgets what was drawn; returns the window.
WindowRec *dwReset();
// The only layout window's data.
LayoutWinData *dwData(WindowRec *w);
// Redraws everything in every window and records it (earlier records go).
void dwRedrawAll();
// Redraws what is damaged and records it (earlier records go).
void dwUpdate();

// A new available cell named after the running test and the suffix.
CellDef *dwCell(const char *suffix);
// Places child in parent at (dx, dy), with a name; arrays with nx by ny
// elements at the separations.
CellUse *dwPlace(CellDef *child, CellDef *parent, int dx, int dy, int nx = 1, int ny = 1,
                 int xsep = 0, int ysep = 0);
void dwPaint(CellDef *def, const char *layer, int xbot, int ybot, int xtop, int ytop);

// Shows the cell in the window with the view (root coordinates).
void dwShow(WindowRec *w, CellDef *def, const Rect &view);
// The screen rectangle of a root rectangle.
Rect dwScreen(WindowRec *w, const Rect &root);

// A button command at a screen point, sent through the window manager.
void dwButton(int button, int action, int x, int y);

inline Rect dwRect(int a, int b, int c, int d)
{
    Rect r;
    r.r_xbot = a;
    r.r_ybot = b;
    r.r_xtop = c;
    r.r_ytop = d;
    return r;
}
inline bool operator==(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop &&
           a.r_ytop == b.r_ytop;
}
inline std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << "(" << r.r_xbot << "," << r.r_ybot << ")-(" << r.r_xtop << "," << r.r_ytop
              << ")";
}

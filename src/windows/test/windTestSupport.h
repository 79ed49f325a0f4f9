// Shared set-up of the window tests: a recording display driver on the
// null display's locks, test clients ("layout" among them) and helpers to
// send typed and button commands.
#pragma once

#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "windows/windows.h"

// One drawing call that reached the display.
struct WtDraw {
    std::string what;   // "fill", "glyph" or "text"
    int style;          // the style whose colour was set last
    Rect r;             // fill: the box; glyph and text: the point in r_ll
    std::string text;
};
extern std::vector<WtDraw> wtDraws;
std::vector<WtDraw> wtDrawsOf(const char *what, int style);

// What the test clients saw.
struct WtSeen {
    std::string client;   // name of the client whose command procedure ran
    std::string word;     // first word, or "button"
    WindowRec *window;
    int wid;              // the command's window identifier
    int argc;
};
extern std::vector<WtSeen> wtSeen;

struct WtRedisplay {
    WindowRec *w;
    Rect surface;
    Rect clip;
};
extern std::vector<WtRedisplay> wtRedisplays;
extern int wtCounter;                 // changed by the undoable "bump" command
extern WindClientRec *wtLayout;       // test "layout" client
extern WindClientRec *wtOther;        // test "colorish" client
extern Rect wtBBox;                   // the bounding box the test windows show

// Deletes every window, clears grabs, buttons and records.
void wtReset();
// A window of the given client and frame.
WindowRec *wtOpen(WindClientRec *client, int xbot, int ybot, int xtop, int ytop);
// Sends a typed command (words separated by blanks) at a point.
int wtSend(const std::string &line, int x = 100, int y = 100, int wid = WIND_UNKNOWN_WINDOW,
           WindClientRec *client = nullptr);
int wtButton(int button, int action, int x, int y, int wid = WIND_UNKNOWN_WINDOW);
// Runs f and returns what it printed on standard output and standard error.
struct WtOutput {
    std::string out, err;
};
template <class F> WtOutput wtCapture(F f);

// Damage of a plane over an area, as a list of rectangles.
std::vector<Rect> wtDamage(Plane *plane, const Rect &area);

#include <gtest/gtest.h>

template <class F> WtOutput wtCapture(F f)
{
    fflush(stdout);
    fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    fflush(stdout);
    fflush(stderr);
    WtOutput o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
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
inline Rect wtRect(int a, int b, int c, int d)
{
    Rect r;
    r.r_xbot = a;
    r.r_ybot = b;
    r.r_xtop = c;
    r.r_ytop = d;
    return r;
}

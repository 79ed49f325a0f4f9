// Window clients and the routing of commands: by point or identifier,
// drawing area versus frame, iconified windows, no window, input grabs, the
// lookup of words in the global and client tables, and help.

#include <gtest/gtest.h>

#include "windTestSupport.h"
#include "windows/windInt.h"

class WindRouting : public testing::Test {
  protected:
    WindowRec *a = nullptr, *b = nullptr;
    void SetUp() override
    {
        wtReset();
        a = wtOpen(wtLayout, 0, 0, 200, 200);      // inside: (11, 11)-(196, 187)
        b = wtOpen(wtOther, 250, 0, 450, 200);     // inside: (261, 11)-(446, 187)
        wtSeen.clear();
    }
};

TEST_F(WindRouting, ClientLookupByPrefix)
{
    EXPECT_EQ(WindGetClient("layout"), wtLayout);
    EXPECT_EQ(WindGetClient("lay"), wtLayout);
    EXPECT_EQ(WindGetClient("colorish"), wtOther);
    EXPECT_EQ(WindGetClient("*w"), windWindowClient);
    EXPECT_EQ(WindGetClient("nosuch"), nullptr);
    EXPECT_EQ(WindGetClient(""), nullptr);   // begins every name
    WtOutput o = wtCapture([] { WindPrintClientList(false); });
    EXPECT_NE(o.err.find("\tlayout\n"), std::string::npos);
    EXPECT_EQ(o.err.find("*window"), std::string::npos);
    o = wtCapture([] { WindPrintClientList(true); });
    EXPECT_NE(o.err.find("\t*window\n"), std::string::npos);
}

// One row: a typed word at a point (or window id), and where it must go.
struct RouteCase {
    const char *line;
    int x, y, wid;
    int result;
    const char *client;    // client whose command ran; "" none (global or refused)
    const char *err;       // expected standard error, or NULL for none
};

TEST_F(WindRouting, TypedWordsTable)
{
    const RouteCase cases[] = {
        // inside A: its own words, global words, and the tie rules
        {"paint m1", 100, 100, -2, 1, "layout", nullptr},
        {"PAI", 100, 100, -2, 1, "layout", nullptr},
        {"zoo", 100, 100, -2, 1, "layout", nullptr},      // exact client, prefix of zoom
        {"view", 100, 100, -2, 1, "", nullptr},           // exact in both: the global one
        {"echo", 100, 100, -2, 1, "", nullptr},
        {"sc", 100, 100, -2, 0, "", "That command abbreviation is ambiguous\n"},
        {"s", 100, 100, -2, 0, "", "That command abbreviation is ambiguous.\n"},
        {"sel", 100, 100, -2, 1, "layout", nullptr},
        {"frob", 100, 100, -2, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        {"pushcolor", 100, 100, -2, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        // inside B
        {"pushc", 300, 100, -2, 1, "colorish", nullptr},
        {"paint", 300, 100, -2, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        // on A's caption and scroll bar: the "*window" client
        {"paint", 100, 195, -2, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        {"paint", 5, 100, -2, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        {"zoo", 100, 195, -2, 1, "", nullptr},            // zoom, the only "zoo..." there
        // no window under the point: the "layout" client
        {"paint", 480, 400, -2, 1, "layout", nullptr},
        // by window identifier: the point must lie in that window's inside
        {"pushcolor", 300, 100, 1, 1, "colorish", nullptr},
        {"pushcolor", 100, 100, 1, 0, "",
         "Unknown command.  (Did you point to the correct window?)\n"},
        // no window at all
        {"paint", 100, 100, -3, 1, "layout", nullptr},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        wtSeen.clear();
        int result = 0;
        WtOutput o = wtCapture([&] { result = wtSend(c.line, c.x, c.y, c.wid); });
        EXPECT_EQ(result, c.result);
        if (c.client[0] == '\0') {
            EXPECT_TRUE(wtSeen.empty());
        } else {
            ASSERT_EQ(wtSeen.size(), 1u);
            EXPECT_EQ(wtSeen[0].client, c.client);
        }
        if (c.err != nullptr) {
            EXPECT_EQ(o.err, c.err);
        }
    }
}

TEST_F(WindRouting, WindowPassedToClient)
{
    wtSend("paint", 100, 100);
    ASSERT_EQ(wtSeen.size(), 1u);
    EXPECT_EQ(wtSeen[0].window, a);
    EXPECT_EQ(WindCurrentWindow, a);
    ASSERT_NE(WindCurrentCommand, nullptr);
    EXPECT_EQ(WindCurrentCommand->tx_wid, a->w_id);   // found from the point

    wtSeen.clear();
    wtSend("paint", 480, 400);
    ASSERT_EQ(wtSeen.size(), 1u);
    EXPECT_EQ(wtSeen[0].window, nullptr);
    EXPECT_EQ(WindCurrentWindow, nullptr);

    // A client passed in gets the command with no window.
    wtSeen.clear();
    wtSend("pushcolor", 100, 100, WIND_UNKNOWN_WINDOW, wtOther);
    ASSERT_EQ(wtSeen.size(), 1u);
    EXPECT_EQ(wtSeen[0].client, "colorish");
    EXPECT_EQ(wtSeen[0].window, nullptr);
}

TEST_F(WindRouting, IconicWindowGoesToWindowClient)
{
    a->w_flags |= WIND_ICONIC;
    WtOutput o = wtCapture([] { EXPECT_EQ(wtSend("paint", 100, 100), 0); });
    EXPECT_TRUE(wtSeen.empty());
    EXPECT_NE(o.err.find("Unknown command."), std::string::npos);
    a->w_flags &= ~WIND_ICONIC;
}

TEST_F(WindRouting, FirstButtonGrabsUntilAllAreUp)
{
    // Press in A, release over B: both go to A's client.
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, 100, 100);
    EXPECT_EQ(windGrabber, wtLayout);
    EXPECT_EQ(WindButtonsDown, TX_LEFT_BUTTON);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 300, 100);
    ASSERT_EQ(wtSeen.size(), 2u);
    EXPECT_EQ(wtSeen[0].client, "layout");
    EXPECT_EQ(wtSeen[1].client, "layout");
    EXPECT_EQ(wtSeen[1].window, b);
    EXPECT_EQ(windGrabber, nullptr);
    EXPECT_EQ(WindButtonsDown, 0);

    // Two buttons: the grab lasts until the last is released.
    wtSeen.clear();
    wtButton(TX_RIGHT_BUTTON, TX_BUTTON_DOWN, 300, 100);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, 100, 100);
    wtButton(TX_RIGHT_BUTTON, TX_BUTTON_UP, 100, 100);
    EXPECT_EQ(windGrabber, wtOther);
    // A typed command meanwhile goes to the grabber too.
    WtOutput o = wtCapture([] { EXPECT_EQ(wtSend("paint", 100, 100), 0); });
    EXPECT_EQ(o.err,
              "Unknown command.  ('colorish' window is waiting for a button to be released.)\n");
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 100, 100);
    ASSERT_EQ(wtSeen.size(), 4u);
    for (const WtSeen &s : wtSeen) EXPECT_EQ(s.client, "colorish");
    EXPECT_EQ(windGrabber, nullptr);
}

TEST_F(WindRouting, ExplicitGrabs)
{
    WindGrabInput(wtOther);
    WindGrabInput(wtLayout);
    EXPECT_EQ(windGrabber, wtLayout);
    WtOutput o = wtCapture([] { EXPECT_EQ(WindReleaseInput(wtOther), wtLayout); });
    EXPECT_NE(o.err.find("WindReleaseInput botched"), std::string::npos);
    EXPECT_EQ(WindReleaseInput(wtLayout), wtOther);
    EXPECT_EQ(WindReleaseInput(wtOther), nullptr);
}

TEST_F(WindRouting, HelpListsBothTables)
{
    WtOutput o = wtCapture([] { EXPECT_EQ(wtSend("he", 100, 100), 1); });
    EXPECT_NE(o.out.find("\nGlobal Commands\n---------------\n"), std::string::npos);
    EXPECT_NE(o.out.find("\nLayout Commands\n---------------\n"), std::string::npos);
    EXPECT_NE(o.out.find("zoom amount\t\tzoom window by amount\n"), std::string::npos);
    EXPECT_NE(o.out.find("paint layers\t\tpaint mask information\n"), std::string::npos);
    EXPECT_EQ(o.out.find("*crash"), std::string::npos);
    EXPECT_EQ(o.out.find("*probe"), std::string::npos);
    EXPECT_LT(o.out.find("Global Commands"), o.out.find("Layout Commands"));
    EXPECT_TRUE(wtSeen.empty());

    o = wtCapture([] { wtSend("help wizard", 100, 100); });
    EXPECT_NE(o.out.find("Wizard Global Commands\n----------------------\n"), std::string::npos);
    EXPECT_NE(o.out.find("*crash\t\t\tcause a core dump\n"), std::string::npos);
    EXPECT_NE(o.out.find("Wizard Layout Commands\n"), std::string::npos);
    EXPECT_NE(o.out.find("*probe"), std::string::npos);
    EXPECT_EQ(o.out.find("echo"), std::string::npos);

    // A pattern keeps the entries that contain it anywhere.
    o = wtCapture([] { wtSend("help zoo", 100, 100); });
    EXPECT_NE(o.out.find("zoom amount"), std::string::npos);
    EXPECT_NE(o.out.find("zoo\t\t\ta word"), std::string::npos);
    EXPECT_NE(o.out.find("view               \tzoom window out"), std::string::npos);
    EXPECT_EQ(o.out.find("paint"), std::string::npos);

    // On a frame only the global table; three words are refused.
    o = wtCapture([] { wtSend("help", 100, 195); });
    EXPECT_NE(o.out.find("Global Commands"), std::string::npos);
    EXPECT_EQ(o.out.find("Layout Commands"), std::string::npos);
    o = wtCapture([] { wtSend("help a b", 100, 100); });
    EXPECT_NE(o.err.find("Usage:  help [pattern]\n"), std::string::npos);
}

TEST_F(WindRouting, WindowSearches)
{
    Point p = {100, 195};
    bool inside = true;
    EXPECT_EQ(WindSearchPoint(&p, &inside), a);
    EXPECT_FALSE(inside);
    p = {196, 185};   // the inside's corner belongs to it
    EXPECT_EQ(WindSearchPoint(&p, &inside), a);
    EXPECT_TRUE(inside);
    p = {225, 100};
    EXPECT_EQ(WindSearchPoint(&p, nullptr), nullptr);
    EXPECT_EQ(WindSearchWid(a->w_id), a);
    EXPECT_EQ(WindSearchWid(31), nullptr);

    std::vector<WindowRec *> seen;
    auto collect = [](WindowRec *w, ClientData cd) {
        ((std::vector<WindowRec *> *) cd)->push_back(w);
        return 0;
    };
    WindSearch(nullptr, nullptr, nullptr, collect, (ClientData) &seen);
    EXPECT_EQ(seen, (std::vector<WindowRec *>{b, a}));   // top first
    seen.clear();
    WindSearch(wtLayout, nullptr, nullptr, collect, (ClientData) &seen);
    EXPECT_EQ(seen, (std::vector<WindowRec *>{a}));
    seen.clear();
    Rect far = wtRect(100000, 100000, 100001, 100001);
    WindSearch(nullptr, nullptr, &far, collect, (ClientData) &seen);
    EXPECT_TRUE(seen.empty());
    auto stop = [](WindowRec *, ClientData) { return 7; };
    EXPECT_EQ(WindSearch(nullptr, nullptr, nullptr, stop, nullptr), 7);
}

TEST_F(WindRouting, ButtonsOnFramesMoveAndResize)
{
    // Left press on A's frame and release elsewhere moves the frame so
    // that its lower-left corner lands on the release point.
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, 198, 100);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 20, 250);
    EXPECT_EQ(a->w_frameArea, wtRect(20, 250, 220, 450));
    EXPECT_TRUE(wtSeen.empty());

    // Right press resizes by the upper-right corner.
    wtButton(TX_RIGHT_BUTTON, TX_BUTTON_DOWN, 218, 300);
    wtButton(TX_RIGHT_BUTTON, TX_BUTTON_UP, 300, 400);
    EXPECT_EQ(a->w_frameArea, wtRect(20, 250, 300, 400));

    // In the separate-window mode no button moves a frame.
    WindPackageType = WIND_SEPARATE_WINDOWS;
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, 298, 300);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 0, 0);
    WindPackageType = WIND_SHARED_SCREEN;
    EXPECT_EQ(a->w_frameArea, wtRect(20, 250, 300, 400));
}

TEST_F(WindRouting, WindowDeletedWhileItsFrameIsDragged)
{
    // The release after the window went away changes nothing (and touches
    // no freed window).
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, 198, 100);
    EXPECT_EQ(windFrameWindow, a);
    EXPECT_TRUE(WindDelete(a));
    a = nullptr;
    EXPECT_EQ(windFrameWindow, nullptr);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, 20, 250);
    EXPECT_EQ(b->w_frameArea, wtRect(250, 0, 450, 200));
    EXPECT_EQ(windGrabber, nullptr);
    EXPECT_EQ(WindButtonsDown, 0);
}

TEST_F(WindRouting, FrameGeometryHelpers)
{
    Rect r = wtRect(0, 0, 100, 100);
    Point p = {10, 90};
    EXPECT_EQ(windCornerNearest(&p, &r), 3);
    p = {60, 10};
    EXPECT_EQ(windCornerNearest(&p, &r), 1);
    p = {50, 50};
    EXPECT_EQ(windCornerNearest(&p, &r), 2);

    // Resizing past the opposite corner swaps the sides.
    p = {150, -20};
    windMoveRect(false, 3, &p, &r);
    EXPECT_EQ(r, wtRect(100, -20, 150, 0));
    r = wtRect(0, 0, 100, 100);
    p = {30, 40};
    windMoveRect(true, 2, &p, &r);
    EXPECT_EQ(r, wtRect(-70, -60, 30, 40));
}

TEST_F(WindRouting, ScrollBarButtons)
{
    WindMove(a, &wtBBox);
    Rect leftBar, botBar, up, down, right, left, zoom;
    windBarLocations(a, &leftBar, &botBar, &up, &down, &right, &left, &zoom);
    Rect before = a->w_surfaceArea;

    // Middle button on the up arrow scrolls by one inside height.
    wtButton(TX_MIDDLE_BUTTON, TX_BUTTON_DOWN, up.r_xbot, up.r_ybot);
    wtButton(TX_MIDDLE_BUTTON, TX_BUTTON_UP, up.r_xbot, up.r_ybot);
    EXPECT_GT(a->w_surfaceArea.r_ybot, before.r_ybot);

    // Middle button in the left bar's middle brings the middle of the
    // bounding box to the middle of the view.
    int midY = (leftBar.r_ybot + leftBar.r_ytop) / 2;
    wtButton(TX_MIDDLE_BUTTON, TX_BUTTON_DOWN, leftBar.r_xbot, midY);
    wtButton(TX_MIDDLE_BUTTON, TX_BUTTON_UP, leftBar.r_xbot, midY);
    int centre = (a->w_surfaceArea.r_ybot + a->w_surfaceArea.r_ytop) / 2;
    EXPECT_NEAR(centre, 49, 2);

    // Left button in the zoom box shows twice the area.
    int width = a->w_surfaceArea.r_xtop - a->w_surfaceArea.r_xbot;
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_DOWN, zoom.r_xbot, zoom.r_ybot);
    wtButton(TX_LEFT_BUTTON, TX_BUTTON_UP, zoom.r_xbot, zoom.r_ybot);
    EXPECT_NEAR(a->w_surfaceArea.r_xtop - a->w_surfaceArea.r_xbot, 2 * width, 3);
    EXPECT_TRUE(wtSeen.empty());
}

// The X11 driver: what it computes by itself (dash lists, window names, the
// relay's records and their translation into input events and window
// operations), and, on an X server of the test's own, its visuals, colour
// tables, drawing, text, glyphs, cursors, windows and display types.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "grDriverTest.h"
#include "grXvfb.h"
#include "graphics/grX11Int.h"
#include "graphics/grX11Record.h"
#include "textio/test/txDoubles.h"
#include "textio/textio.h"

namespace {

// The first half packs records as the relay would and feeds them to the driver, directly or
// through a pipe, while a test input queue and recording window procedures collect what comes out;
// it needs no display. The second half opens the driver on an Xvfb server of a chosen depth, draws
// or makes windows, and reads pixels and window properties back from the server. Both fixtures set
// up global state and take it down after each test. Editor y grows upward and X y downward, and
// many of the expected numbers come from turning one into the other.
const std::string sysDir = std::string(ZAMIX_SOURCE_DIR) + "/sys";

// ---- records written into a pipe, read by the driver ----

class RelayRecords : public ::testing::Test {
  protected:
    // The read end and the write end. With -1, close just fails, so TearDown also works when the
    // pipe was never made or a test has closed an end.
    int fds[2] = {-1, -1};
    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        // The input queue the relay's events go into.
        GrReset();
        txdInit();
        txdReset();
        grtWindowCalls.clear();
        GrSetWindowProcs(&grtRecordingProcs, nullptr);
        // Stands in for window creation: the table leads from an X window id, used directly as the
        // key, to the editor's window.
        HashInit(&grXwindowTable, 8, HT_WORDKEYS);
        // The height of 1024 is what window frames are measured from when X positions are turned
        // upward.
        GrScreenRect = {{0, 0}, {1280, 1024}};
    }
    void TearDown() override
    {
        close(fds[0]);
        close(fds[1]);
        HashKill(&grXwindowTable);
        GrSetWindowProcs(nullptr, nullptr);
    }
    // HashFind adds a missing entry, so a new id works too. A null w gives the state of a deleted
    // window: the entry is there but names nothing.
    void enter(uint32_t xw, WindowRec *w)
    {
        HashFind(&grXwindowTable, (const void *)(uintptr_t)xw)->h_value = w;
    }
    // Writes and then reads in one thread, so the bytes must fit in the pipe's buffer, and each
    // call makes the driver take one record.
    void send(const unsigned char *rec, size_t n = GRX_RECORD_SIZE)
    {
        ASSERT_EQ(write(fds[1], rec, n), (ssize_t)n);
        grx11ReadRelayEvent(fds[0], nullptr);
    }
    // A key press has one byte more than other records, its character, sent in the same write
    // right behind the record.
    void key(uint32_t xw, int x, int y, uint32_t state, uint32_t code, char ch)
    {
        GrxInputFields f{};
        f.window = xw;
        f.x = x;
        f.y = y;
        f.state = state;
        f.detail = code;
        unsigned char rec[GRX_RECORD_SIZE + 1];
        GrxPackInput(rec, GRX_KEYPRESS, f);
        rec[GRX_RECORD_SIZE] = (unsigned char)ch;
        send(rec, sizeof rec);
    }
    void expose(uint32_t xw, int x, int y, int width, int height)
    {
        unsigned char rec[GRX_RECORD_SIZE];
        GrxPackExpose(rec, 0, false, xw, x, y, width, height, 0);
        send(rec);
    }
};

// The relay packs this layout and the driver unpacks it, so both depend on these offsets. The
// words are 32 bits wide even where long has 64, which is why the record isn't simply Xlib's event
// structure of this machine.
TEST(RelayRecord, FieldsStandAtTheOffsetsOfThe32BitEventStructure)
{
    auto word = [](const unsigned char *rec, int off) {
        uint32_t v;
        memcpy(&v, rec + off, 4);
        return v;
    };
    unsigned char rec[GRX_RECORD_SIZE];
    // A filler other than zero lets the check of the tail tell bytes that the packer cleared from
    // bytes it never wrote.
    memset(rec, 0xee, sizeof rec);
    GrxInputFields f{};
    f.serial = 7;
    f.window = 0x400074;
    f.root = 0x50d;
    f.time = 1234;
    f.x = 10;
    f.y = -3;
    f.xRoot = 110;
    f.yRoot = 97;
    f.state = ControlMask | ShiftMask;
    f.detail = 38;
    f.sameScreen = true;
    GrxPackInput(rec, GRX_KEYPRESS, f);
    EXPECT_EQ(word(rec, 0), 2u);
    EXPECT_EQ(word(rec, 4), 7u);
    // The event structure has its display pointer here; it would mean nothing in another process,
    // so the record holds zero.
    EXPECT_EQ(word(rec, 12), 0u);
    EXPECT_EQ(word(rec, 16), 0x400074u);
    EXPECT_EQ(word(rec, 20), 0x50du);
    EXPECT_EQ(word(rec, 28), 1234u);
    EXPECT_EQ(word(rec, 32), 10u);
    // A negative position must keep its sign through the unsigned word.
    EXPECT_EQ((int32_t)word(rec, 36), -3);
    EXPECT_EQ(word(rec, 40), 110u);
    EXPECT_EQ(word(rec, 44), 97u);
    EXPECT_EQ(word(rec, 48), (uint32_t)(ControlMask | ShiftMask));
    EXPECT_EQ(word(rec, 52), 38u);
    EXPECT_EQ(word(rec, 56), 1u);
    for (int off = 60; off < GRX_RECORD_SIZE; off++) EXPECT_EQ(rec[off], 0) << off;

    // The type words are X's own event numbers: 2 for a key press, 5 for a button release, 12 for
    // an exposure and 22 for a change of configuration.
    GrxPackInput(rec, GRX_BUTTONRELEASE, f);
    EXPECT_EQ(word(rec, 0), 5u);

    GrxPackExpose(rec, 9, true, 0x400074, 1, 2, 30, 40, 3);
    EXPECT_EQ(word(rec, 0), 12u);
    EXPECT_EQ(word(rec, 8), 1u);
    EXPECT_EQ(word(rec, 16), 0x400074u);
    EXPECT_EQ(word(rec, 20), 1u);
    EXPECT_EQ(word(rec, 24), 2u);
    EXPECT_EQ(word(rec, 28), 30u);
    EXPECT_EQ(word(rec, 32), 40u);
    EXPECT_EQ(word(rec, 36), 3u);

    GrxConfigureFields c{};
    // The two ids differ so that a swap of their words would be noticed.
    c.event = 0x400074;
    c.window = 0x400075;
    c.x = 5;
    c.y = 6;
    c.width = 700;
    c.height = 500;
    c.border = 1;
    c.above = 0x99;
    GrxPackConfigure(rec, c);
    EXPECT_EQ(word(rec, 0), 22u);
    EXPECT_EQ(word(rec, 16), 0x400074u);
    EXPECT_EQ(word(rec, 20), 0x400075u);
    EXPECT_EQ(word(rec, 24), 5u);
    EXPECT_EQ(word(rec, 28), 6u);
    EXPECT_EQ(word(rec, 32), 700u);
    EXPECT_EQ(word(rec, 36), 500u);
    EXPECT_EQ(word(rec, 40), 1u);
    EXPECT_EQ(word(rec, 44), 0x99u);
}

TEST_F(RelayRecords, KeysAndButtonsBecomeInputEvents)
{
    GrtWindow w(3, {{0, 724}, {640, 1024}});  // all area 640 x 300
    enter(0x400074, &w.w);
    // For a key the action holds the key code with the modifiers eight bits higher. Control is 4,
    // so control with key 38 gives 4 * 256 + 38 = 1062; shift 1, lock 2 and mod1 8 add up to 11,
    // and mod2 drops out. For a button the action is down or up.
    struct {
        int type;
        uint32_t state, detail;
        char ch;
        int button, action;
        char wantCh;
    } cases[] = {
        {GRX_KEYPRESS, 0, 38, 'a', TX_NO_BUTTON, 38, 'a'},
        // Return types carriage return; the editor reads a line feed.
        {GRX_KEYPRESS, 0, 36, '\r', TX_NO_BUTTON, 36, '\n'},
        // Shift, lock, control and mod1 above the key code; other
        // modifiers are not part of it.
        {GRX_KEYPRESS, ControlMask, 38, 1, TX_NO_BUTTON, (4 << 8) | 38, 1},
        {GRX_KEYPRESS, ShiftMask | LockMask | Mod1Mask | Mod2Mask, 24, 'Q', TX_NO_BUTTON,
         (11 << 8) | 24, 'Q'},
        {GRX_KEYPRESS, 0, 114, 0, TX_NO_BUTTON, 114, 0},
        {GRX_BUTTONPRESS, Button1Mask, 1, 0, TX_LEFT_BUTTON, TX_BUTTON_DOWN, 0},
        {GRX_BUTTONRELEASE, 0, 2, 0, TX_MIDDLE_BUTTON, TX_BUTTON_UP, 0},
        {GRX_BUTTONPRESS, 0, 3, 0, TX_RIGHT_BUTTON, TX_BUTTON_DOWN, 0},
        // The wheel reads as a key of no character.
        {GRX_BUTTONPRESS, 0, 4, 0, TX_NO_BUTTON, TX_BUTTON_DOWN, 0},
    };
    for (auto &c : cases) {
        GrxInputFields f{};
        f.window = 0x400074;
        f.x = 20;
        f.y = 100;
        f.state = c.state;
        f.detail = c.detail;
        unsigned char rec[GRX_RECORD_SIZE];
        GrxPackInput(rec, c.type, f);
        TxInputEvent e;
        ASSERT_EQ(grx11TranslateInput(rec, c.type, c.ch, &e), &w.w);
        EXPECT_EQ(e.txe_button, c.button) << c.detail;
        EXPECT_EQ(e.txe_buttonAction, c.action) << c.detail;
        EXPECT_EQ(e.txe_ch, c.wantCh) << c.detail;
        // y grows upward from the bottom of the window.
        EXPECT_EQ(e.txe_p.p_x, 20);
        // The window is 300 high, so X row 100 becomes 300 - 100 = 200.
        EXPECT_EQ(e.txe_p.p_y, 200);
        EXPECT_EQ(e.txe_wid, 3);
    }
    // Through the pipe, into the input queue.
    key(0x400074, 20, 100, ControlMask, 36, '\r');
    std::vector<TxInputEvent> events = txdTakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].txe_ch, '\n');
    EXPECT_EQ(events[0].txe_buttonAction, (4 << 8) | 36);
    EXPECT_EQ(events[0].txe_wid, 3);
    EXPECT_EQ(events[0].txe_p.p_y, 200);
    EXPECT_TRUE(grtWindowCalls.empty());
}

// Buttons and keys of a window the table no longer names are dropped, and
// the character byte of a dropped key is still read: the next record is
// read in step.
TEST_F(RelayRecords, LateEventsOfADeletedWindowAreDropped)
{
    GrtWindow w(1, {{0, 724}, {640, 1024}});
    enter(0x400074, &w.w);
    enter(0x400099, nullptr);  // deleted: the entry names no window
    key(0x400099, 5, 5, 0, 38, 'x');
    GrxInputFields f{};
    f.window = 0x400099;
    f.detail = 1;
    unsigned char rec[GRX_RECORD_SIZE];
    GrxPackInput(rec, GRX_BUTTONPRESS, f);
    send(rec);
    expose(0x400099, 0, 0, 10, 10);
    // One never entered at all.
    key(0x1234, 5, 5, 0, 38, 'y');
    // Shows that the stream is still in step: the live window's exposure is understood and gives
    // the only window calls, with rows 0 to 10 turned into 290 to 300.
    expose(0x400074, 0, 0, 10, 10);
    ASSERT_EQ(grtWindowCalls.size(), 2u);
    EXPECT_EQ(grtWindowCalls[0], "changed 1 0 290 10 300");
    EXPECT_EQ(grtWindowCalls[1], "update");
    // Nothing of them was queued.
    key(0x400074, 5, 5, 0, 38, 'z');
    std::vector<TxInputEvent> events = txdTakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].txe_ch, 'z');
}

// Another driver's hook (the OpenGL driver sets its drawing state there).
void recHook(WindowRec *w, int width, int height)
{
    // Goes into the same list as the window procedures' calls, so the order of hook and reframe
    // can be compared.
    grtWindowCalls.push_back("hook " + std::to_string(w->w_id) + " " + std::to_string(width) + " "
                             + std::to_string(height));
}

TEST_F(RelayRecords, ExposureAndResizingReachTheWindowPackage)
{
    GrtWindow w(2, {{0, 724}, {640, 1024}});
    enter(0x400074, &w.w);
    expose(0x400074, 0, 0, 10, 10);
    // The bottom is 300 - (50 + 5) = 245 and the top 300 - 50 = 250.
    expose(0x400074, 100, 50, 20, 5);

    GrxConfigureFields c{};
    c.event = c.window = 0x400074;
    c.x = 10;
    c.y = 20;
    c.width = 800;
    c.height = 600;
    unsigned char rec[GRX_RECORD_SIZE];
    GrxPackConfigure(rec, c);
    send(rec);
    // A hook sees the new size before the window package reframes.
    grx11ConfigureHook = recHook;
    send(rec);
    // The hook is a global of the driver and would otherwise also run in later tests.
    grx11ConfigureHook = nullptr;

    // The relay's other records are read and ignored.
    GrxPackExpose(rec, 0, false, 0x400074, 0, 0, 1, 1, 0);
    GrxPutWord(rec, GRX_OFF_TYPE, 19);  // MapNotify
    send(rec);

    // With the screen height of 1024, the frame's bottom is 1024 - (20 + 600) = 404, its top 1024
    // - 20 = 1004 and its right side 10 + 800 = 810.
    std::vector<std::string> want = {
        "changed 2 0 290 10 300",
        "update",
        "changed 2 100 245 120 250",
        "update",
        // Frame from the display's height: (x, S - (y + h), x + w, S - y).
        "reframe 2 10 404 810 1004",
        "redisplay 2",
        "hook 2 800 600",
        "reframe 2 10 404 810 1004",
        "redisplay 2",
    };
    // Comparing the whole list also proves that the ignored record added no call after the last
    // redisplay.
    EXPECT_EQ(grtWindowCalls, want);
}

TEST_F(RelayRecords, CreationOfAWindowShowsItsWholeSurface)
{
    GrtWindow w(4, {{0, 724}, {640, 1024}});
    enter(0x400074, &w.w);
    unsigned char rec[GRX_RECORD_SIZE];
    // An exposure is packed and its type overwritten. Its window word stands where a creation
    // record has the parent, and that is the id the driver looks up.
    GrxPackExpose(rec, 0, false, 0x400074, 0, 0, 0, 0, 0);
    GrxPutWord(rec, GRX_OFF_TYPE, GRX_CREATENOTIFY);
    send(rec);
    EXPECT_EQ(grtWindowCalls, std::vector<std::string>{"view 4"});
    // An id that isn't in the table leads to the message, not to a null window being passed on.
    GrxPutWord(rec, GRX_OFF_CREATE_PARENT, 0x777);
    EXPECT_EQ(grtOutputOf([&] { send(rec); }), "CreateNotify: w = 0.\n");
}

TEST_F(RelayRecords, TheEndOfThePipeLeavesStandardInput)
{
    // With the write end closed, read reports the end of the file, as it would after the relay's
    // exit. The -1 keeps TearDown from closing the same number again.
    close(fds[1]);
    fds[1] = -1;
    EXPECT_EQ(grtErrorsOf([&] { grx11ReadRelayEvent(fds[0], nullptr); }),
              "The X event relay has ended: the windows take no more input, standard input "
              "still does.\n");
    // Zero stands for having no relay, as it does after a failed fork.
    EXPECT_EQ(grx11RelayPid, 0);
}

TEST(X11Dashes, ListsOfOutlinePatterns)
{
    // The eight bits are read from the highest down as runs, and the list begins with an on run:
    // 0xE0 is 11100000, three on and five off. In 0363, 11110011, the last two ones join the first
    // four and make 6 on, 2 off. A list whose halves are equal is halved; X repeats a list of one
    // number, so {2} still means two on, two off. A pattern without a change of bit gives an empty
    // list.
    struct {
        int pattern;
        std::vector<int> want;
    } cases[] = {
        {0xE0, {3, 5}},
        {0xCC, {2}},     // 2 2 2 2 halved twice
        {0x1F, {5, 3}},  // off 3 then on 5: rotated to begin on
        {0252, {1}},
        {0210, {1, 3}},
        // A last run of the first run's kind continues it.
        {0363, {6, 2}},
        {0x3C, {4}},
        {0x81, {2, 6}},
        {0, {}},
        {0377, {}},
    };
    for (auto &c : cases) {
        // Eight bits can't have more than eight runs, so the array is large enough for any
        // pattern.
        char dashes[8];
        int n = grx11DashList(c.pattern, dashes);
        std::vector<int> got(dashes, dashes + n);
        EXPECT_EQ(got, c.want) << std::hex << c.pattern;
    }
}

TEST(X11WindowName, FromTheCaption)
{
    // With EDITING in the caption, the cell after it gives the name; otherwise the text before the
    // bracketed note does. A caption that is nothing but the note, or has its bracket directly
    // behind a letter, is kept whole.
    struct {
        const char *caption, *want;
    } cases[] = {
        {"adder [NOT BEING EDITED]", "adder"},
        {"chip EDITING adder", "adder"},
        {"plain", "plain"},
        {"[NOT BEING EDITED]", "[NOT BEING EDITED]"},
        {"a[b]", "a[b]"},
    };
    for (auto &c : cases) {
        char buf[64];
        grx11WindowName(c.caption, buf, sizeof buf);
        EXPECT_STREQ(buf, c.want) << c.caption;
    }
}

// ---- on an X server ----

class X11Display : public ::testing::Test {
  protected:
    // A private home directory, where resources() puts the .Xdefaults file. It stays empty if
    // SetUp ends early, and TearDown checks for that.
    std::string home;

    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, so GrX11Close is then
        // called for a display that was never opened.
        if (system("command -v Xvfb >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        GrReset();
        txdInit();
        txdReset();
        grtWindowCalls.clear();
        GrSetWindowProcs(&grtRecordingProcs, nullptr);
        char tmpl[] = "/tmp/grx11-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        // Keeps the settings of whoever runs the tests out of the results.
        setenv("HOME", home.c_str(), 1);
        unsetenv("ZAMIX_COLOR");
        GrStyleType = "7bit";
        GrCMapType = "7bit";
        grXrequestedPlanes = 0;
    }
    void TearDown() override
    {
        GrX11Close();
        GrSetWindowProcs(nullptr, nullptr);
        // Opening a display can change both types, to "24bit" on true colour or to a null colour
        // map type for one plane, so they are put back.
        GrStyleType = "7bit";
        GrCMapType = "7bit";
        if (!home.empty())
            (void)system(("rm -rf " + home).c_str());
    }

    // Opens the display as start-up does: the driver, then the styles and
    // the colour map. FALSE (with the test skipped) without a server.
    bool open(int depth, int planes = 0)
    {
        std::string display = grXvfbDisplay(depth);
        if (display.empty()) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded and false tells the caller to stop.
            ADD_FAILURE() << "Xvfb could not be started";
            return false;
        }
        setenv("DISPLAY", display.c_str(), 1);
        grXrequestedPlanes = planes;
        if (!GrX11Init())
            return false;
        // The order matters. GrX11Init settles the visual and may change the types that choose the
        // files read below, and the driver table must be filled before the readers pass stipples
        // and colours on to the driver.
        grx11FillDriverTable();
        GrScreenRect = {{0, 0},
                        {DisplayWidth(grXdpy, grXscreen), DisplayHeight(grXdpy, grXscreen)}};
        if (GrLoadStyles("mos", sysDir.c_str(), nullptr) != 0)
            return false;
        return GrReadCMap("mos", nullptr, "std", sysDir.c_str(), nullptr);
    }

    // The tests call this before open(), so that the driver finds the file when it starts. The
    // temporary stream is closed at the end of the statement.
    void resources(const std::string &text) { std::ofstream(home + "/.Xdefaults") << text; }

    // The colour shown at editor point (x, y) of the window.
    XColor shown(WindowRec *w, int x, int y)
    {
        // X counts rows down from the window's top, so the row is the top of the area minus y.
        XImage *image = XGetImage(grXdpy, (Window)w->w_driverData, x, w->w_allArea.r_ytop - y, 1, 1,
                                  AllPlanes, ZPixmap);
        XColor c;
        c.pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        XQueryColor(grXdpy, grXcolormap, &c);
        // X gives 16 bits for each colour part, while the colour map holds 8, so the high byte is
        // compared.
        c.red >>= 8;
        c.green >>= 8;
        c.blue >>= 8;
        return c;
    }
    // The argument is a colour index; the map holds red, green and blue one after another, so
    // colour 2 starts at byte 6. Comparing shown colours and not pixels works for every visual.
    void expectColorOf(WindowRec *w, int x, int y, int color)
    {
        XColor c = shown(w, x, y);
        EXPECT_EQ(c.red, GrColorMap[3 * color]) << x << " " << y;
        EXPECT_EQ(c.green, GrColorMap[3 * color + 1]) << x << " " << y;
        EXPECT_EQ(c.blue, GrColorMap[3 * color + 2]) << x << " " << y;
    }
    // The boxes wait in a batch until the unlock sends them, and XSync then waits until the server
    // has handled them, so a pixel read next is up to date.
    void fill(WindowRec *w, int style, Rect r)
    {
        GrLockProc(w, true);
        GrDrawStyledBox(&r, style);
        GrUnlockProc(w);
        XSync(grXdpy, False);
    }
};

TEST_F(X11Display, TrueColorReloadsTheDeepStylesAndDrawsColourMapColours)
{
    std::string out = grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    EXPECT_NE(out.find("Using TrueColor, VisualID 0x"), std::string::npos) << out;
    EXPECT_NE(out.find(" depth 24\n"), std::string::npos) << out;
    // The driver replaces the style type set in SetUp but keeps the type of the colour map.
    EXPECT_STREQ(GrStyleType, "24bit");
    EXPECT_STREQ(GrCMapType, "7bit");
    EXPECT_EQ(grXplanes, 24);
    // The 24-bit styles write all planes.
    EXPECT_EQ(GrDisplayStyles[1].mask, 0377);
    // Pixels follow the visual's masks (red the high byte here).
    for (int i : {1, 2, 34, 64}) {
        unsigned long want = ((unsigned long)GrColorMap[3 * i] << 16)
                             | ((unsigned long)GrColorMap[3 * i + 1] << 8) | GrColorMap[3 * i + 2];
        EXPECT_EQ(grXpixels[i], want) << i;
    }

    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, 1, {{10, 10}, {59, 59}});
    expectColorOf(&t.w, 30, 30, GrDisplayStyles[1].color);
    // Read back, the true-colour pixel names its colour index.
    GrLockProc(&t.w, true);
    EXPECT_EQ((*GrReadPixelProc)(&t.w, 30, 30), GrDisplayStyles[1].color);
    // The window is 400 wide, so this point lies outside it and reads as colour 0.
    EXPECT_EQ((*GrReadPixelProc)(&t.w, 5000, 30), 0);
    GrUnlockProc(&t.w);
    // A pixel no colour has comes back as the nearest colour's index.
    int index = grx11PixelToColor(0xfefefe);
    // 0xfefefe is one step below white in each part, so the nearest colour must have full red;
    // which index that is doesn't matter.
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 256);
    EXPECT_EQ(GrColorMap[3 * index], 255);
}

TEST_F(X11Display, PseudoColorPlanesMixLayersAndKeepHighlightsApart)
{
    std::string out = grtOutputOf([&] { ASSERT_TRUE(open(8)); });
    EXPECT_NE(out.find("Using PseudoColor, VisualID 0x"), std::string::npos) << out;
    EXPECT_STREQ(GrStyleType, "7bit");
    EXPECT_EQ(grXplanes, 7);
    // Seven planes give 2^7 = 128 colours.
    EXPECT_EQ(grXcolorCount, 128);
    // Colour i is the base pixel with the allocated plane of each of its bits.
    for (int i : {0, 1, 5, 0100, 0177}) {
        // The server picks the planes, so they needn't be the low bits of a pixel. Colour 5 is the
        // base with the masks of planes 0 and 2.
        unsigned long m = grXbasePixel;
        for (int j = 0; j < 7; j++)
            if (i & (1 << j))
                m |= grXplaneMasks[j];
        EXPECT_EQ(grXpixels[i], m) << i;
    }

    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});
    // ndiff writes plane 02, poly plane 01: where both lie the colour is 03.
    fill(&t.w, 1, {{10, 10}, {49, 49}});
    // The boxes overlap from 30 to 49. Each writes only the planes of its style's mask, so at 40
    // the bits add up: 02 | 01 is 03.
    fill(&t.w, 3, {{30, 30}, {69, 69}});
    expectColorOf(&t.w, 20, 20, 02);
    expectColorOf(&t.w, 60, 60, 01);
    expectColorOf(&t.w, 40, 40, 03);
    // The box's plane lies over both and is erased without touching them.
    fill(&t.w, GR_STYLE_SOLID, {{35, 35}, {44, 44}});
    // The highlight sets plane 0100 above the layers, 03 | 0100 = 0103; erasing clears that plane
    // alone, so 03 comes back.
    expectColorOf(&t.w, 40, 40, 0103);
    fill(&t.w, GR_STYLE_ERASE_HIGHLIGHTS, {{0, 0}, {399, 499}});
    expectColorOf(&t.w, 40, 40, 03);
    expectColorOf(&t.w, 20, 20, 02);
}

TEST_F(X11Display, PlanesAskedForByTheDisplayType)
{
    // The request chooses the style and colour map files, not the number of planes in use: true
    // colour keeps 24, and PseudoColor keeps seven even when four are asked for.
    struct {
        int depth, planes;
        const char *style, *cmap;
        int finalPlanes;
    } cases[] = {
        {24, 8, "24bit", "8bit", 24},  // an 8-plane request on true colour
        {8, 4, "4bit", "4bit", 7},     // four of the seven planes of PseudoColor
        {8, 6, "6bit", "6bit", 7},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.planes);
        grtOutputOf([&] { ASSERT_TRUE(open(c.depth, c.planes)); });
        EXPECT_STREQ(GrStyleType, c.style);
        EXPECT_STREQ(GrCMapType, c.cmap);
        EXPECT_EQ(grXplanes, c.finalPlanes);
        // The next case opens a server anew, maybe of another depth, and the types changed by this
        // one would choose the wrong files for it.
        GrX11Close();
        GrStyleType = GrCMapType = "7bit";
    }

    // One plane is black and white, without a colour map.
    grtOutputOf([&] { ASSERT_TRUE(open(24, 1)); });
    EXPECT_STREQ(GrStyleType, "bw");
    EXPECT_EQ(GrCMapType, nullptr);
    EXPECT_EQ(grXplanes, 0);
    // Without planes there are two colours, 0 shown as white and 1 as black, so a cleared window
    // reads as red 255 and a drawn box as red 0.
    EXPECT_EQ(grXpixels[0], WhitePixel(grXdpy, grXscreen));
    EXPECT_EQ(grXpixels[1], BlackPixel(grXdpy, grXscreen));
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});
    fill(&t.w, GR_STYLE_SOLID, {{10, 10}, {19, 19}});
    EXPECT_EQ(shown(&t.w, 15, 15).red, 0);
    EXPECT_EQ(shown(&t.w, 30, 30).red, 255);
    GrX11Close();

    // The request is refused while the driver starts, so open() returns false before any file is
    // read.
    std::string err = grtErrorsOf([&] { EXPECT_FALSE(open(8, 24)); });
    EXPECT_EQ(err, "You cannot specify more planes (24) than the display has (8).\n");
}

TEST_F(X11Display, BatchesGoOutInOneRequestEach)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    // A first box and line send the style to the drawing contexts.
    Rect r = {{1, 1}, {2, 2}};
    GrLockProc(&t.w, true);
    GrSetStuff(1);
    GrClipBox(&r);
    GrClipLine(0, 0, 5, 5);
    GrUnlockProc(&t.w);

    GrLockProc(&t.w, true);
    // NextRequest is the number of the next request Xlib will make, so differences count requests
    // without asking the server.
    unsigned long before = NextRequest(grXdpy);
    for (int i = 0; i < GRX11_BATCH; i++) GrX11DrawLine(0, i % 400, 10, i % 400);
    EXPECT_EQ(NextRequest(grXdpy), before);
    // A full batch is only stored; one line more sends it and starts the next batch with itself.
    GrX11DrawLine(0, 1, 10, 1);
    EXPECT_EQ(NextRequest(grXdpy), before + 1);
    for (int i = 0; i < 500; i++) GrX11FillRect(&r);
    EXPECT_EQ(NextRequest(grXdpy), before + 1);
    GrUnlockProc(&t.w);
    // The unlock sends what is left: one request for the single line and one for the 500 boxes,
    // which are kept in a batch of their own.
    EXPECT_EQ(NextRequest(grXdpy), before + 3);
    // The same style again sends nothing.
    GrLockProc(&t.w, true);
    GrSetStuff(1);
    GrClipBox(&r);
    GrUnlockProc(&t.w);
    // One request for the one box. Sending the style again would have added requests to change the
    // drawing context.
    EXPECT_EQ(NextRequest(grXdpy), before + 4);
}

TEST_F(X11Display, StipplesAndDashes)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    int height = t.w.w_allArea.r_ytop;
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});

    // Stipple 9 of the styles: one row in four, from the window's top.
    GrDisplayStyles[200] = {0377, 2, 0, GR_FILL_STIPPLE, 9};
    fill(&t.w, 200, {{0, 0}, {63, height}});
    for (int xy = 0; xy < 16; xy++) {
        // xy counts rows down from the top, so rows 0, 4, 8 and 12 show colour 2 and the others
        // keep the background, colour 0.
        XColor c = shown(&t.w, 5, height - xy);
        EXPECT_EQ(c.green, xy % 4 == 0 ? GrColorMap[3 * 2 + 1] : GrColorMap[1]) << xy;
    }

    // Outline 0xE0: three pixels on, five off.
    GrDisplayStyles[201] = {0377, 2, 0340, GR_FILL_OUTLINE, 0};
    GrLockProc(&t.w, true);
    GrSetStuff(201);
    GrClipLine(100, 200, 140, 200);
    GrUnlockProc(&t.w);
    XSync(grXdpy, False);
    for (int x = 100; x < 116; x++) {
        XColor c = shown(&t.w, x, 200);
        // The pattern begins at the line's left end: 100 to 102 are drawn, 103 to 107 are not, and
        // 108 starts the next round.
        EXPECT_EQ(c.green != GrColorMap[1], (x - 100) % 8 < 3) << x;
    }

    // A stipple no line defined: said once, drawn solid.
    GrDisplayStyles[202] = {0377, 2, 0, GR_FILL_STIPPLE, 30};
    // Two boxes use the same undefined stipple: the second must be silent and yet be drawn like
    // the first.
    std::string err = grtErrorsOf([&] {
        fill(&t.w, 202, {{200, 10}, {209, 19}});
        fill(&t.w, 202, {{200, 30}, {209, 39}});
    });
    EXPECT_EQ(err, "Stipple 30 is not defined; drawing solid instead.\n");
    expectColorOf(&t.w, 205, 15, 2);
    expectColorOf(&t.w, 206, 36, 2);
}

TEST_F(X11Display, GridIsDrawnOnlyWhenItsCellsAreWideEnough)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});
    GrLockProc(&t.w, true);
    grx11SetWMandC(0377, 2);
    Rect clip = {{0, 0}, {99, 99}};
    // Grid cells are given in 4096ths of a pixel, so this one is 3 pixels wide, which is refused,
    // while the next is 10.
    Rect narrow = {{0, 0}, {3 * 4096, 3 * 4096}};
    EXPECT_FALSE(GrX11DrawGrid(&narrow, 0377, &clip));
    Rect cell = {{0, 0}, {10 * 4096, 10 * 4096}};
    EXPECT_TRUE(GrX11DrawGrid(&cell, 0377, &clip));
    GrUnlockProc(&t.w);
    XSync(grXdpy, False);
    // Lines at x = 0, 10, 20, ... and y = 0, 10, 20, ... inside the clip.
    expectColorOf(&t.w, 20, 55, 2);
    // 25 lies between two lines. Row 30 below is on a horizontal line, and row 150 is above the
    // clip's top of 99, so the line at 20 has ended there.
    expectColorOf(&t.w, 25, 55, 0);
    expectColorOf(&t.w, 55, 30, 2);
    expectColorOf(&t.w, 20, 150, 0);
}

TEST_F(X11Display, FontsAndTheirFallback)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    Rect small, large;
    GrX11TextSize("Wyq", GR_TEXT_SMALL, &small);
    GrX11TextSize("Wyq", GR_TEXT_LARGE, &large);
    // The box is measured from the baseline at 0: letters rise above it, and the tails of y and q
    // go below.
    EXPECT_GT(small.r_ytop, 0);
    EXPECT_LT(small.r_ybot, 0);
    EXPECT_GT(large.r_xtop, small.r_xtop);
    EXPECT_GT(large.r_ytop, small.r_ytop);
    Rect before = small;
    EXPECT_EQ(grtErrorsOf([&] { GrX11TextSize("Wyq", 7, &small); }),
              "GrX11TextSize: Unknown character size 7\n");
    EXPECT_EQ(small.r_xtop, before.r_xtop);
    // Resources take effect at opening, so the display is closed before they are written and
    // opened again after.
    GrX11Close();

    // A font the server lacks gives way to 9x15, nine pixels a character.
    resources("zamix.small: -nosuch-font-here\nzamix.large: 9x15\n");
    // The two captures can be nested because they take different streams.
    std::string err = grtErrorsOf([&] { grtOutputOf([&] { ASSERT_TRUE(open(24)); }); });
    EXPECT_EQ(err, "Unable to load font -nosuch-font-here\n");
    GrX11TextSize("abc", GR_TEXT_SMALL, &small);
    GrX11TextSize("abc", GR_TEXT_DEFAULT, &large);
    // Three characters of nine pixels make 27, and the box is one wider.
    EXPECT_EQ(small.r_xtop - small.r_xbot, 28);
    EXPECT_EQ(large.r_xtop, small.r_xtop);
}

TEST_F(X11Display, TextIsDrawnInItsBoxAndKeptOffCoveredParts)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});
    Rect screen = {{0, 0}, {399, 499}};
    // Counts the pixels whose green differs from the background's. Each one is a separate question
    // to the server, so the areas are kept small.
    auto inked = [&](Rect area) {
        int n = 0;
        for (int x = area.r_xbot; x <= area.r_xtop; x++)
            for (int y = area.r_ybot; y <= area.r_ytop; y++)
                if (shown(&t.w, x, y).green != GrColorMap[1])
                    n++;
        return n;
    };
    GrLockProc(&t.w, true);
    Point p = {50, 100};
    Rect drawn;
    ASSERT_TRUE(GrPutText("WWWW", 2, &p, 0, GR_TEXT_MEDIUM, false, &screen, &drawn));
    // Under a window above, nothing is drawn.
    Point q = {50, 300};
    // The cover spans the whole width from 250 to 350, so all of the text at 300 lies under it.
    LinkedRect cover = {{{0, 250}, {399, 350}}, nullptr};
    GrX11PutText("WWWW", &q, &screen, &cover);
    GrUnlockProc(&t.w);
    XSync(grXdpy, False);
    EXPECT_GT(inked(drawn), 20);
    // Starts two pixels right of the reported box, to show that the text doesn't run past it.
    EXPECT_EQ(inked({{drawn.r_xtop + 2, drawn.r_ybot}, {drawn.r_xtop + 12, drawn.r_ytop}}), 0);
    EXPECT_EQ(inked({{40, 290}, {110, 320}}), 0);
}

TEST_F(X11Display, WindowsTheirGeometryNameAndEnd)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    int sh = DisplayHeight(grXdpy, grXscreen);
    // The frame's top is 30 below the screen's top and its height is 300, which X must report as y
    // 30 and height 300. Without a geometry resource the frame is kept, so creation makes no
    // reframe call.
    GrtWindow t(0, {{20, sh - 330}, {420, sh - 30}}, "adder [NOT BEING EDITED]");
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    Window xw = (Window)t.w.w_driverData;
    ASSERT_NE(xw, 0u);
    EXPECT_EQ(grtWindowCalls, std::vector<std::string>{"separate 0"});

    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(grXdpy, xw, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);
    char *name = nullptr;
    XFetchName(grXdpy, xw, &name);
    // XFetchName and the calls like it hand over memory that the caller has to free.
    EXPECT_STREQ(name, "adder");
    XFree(name);
    char *icon = nullptr;
    XGetIconName(grXdpy, xw, &icon);
    EXPECT_STREQ(icon, "adder");
    XFree(icon);
    XClassHint hint;
    ASSERT_TRUE(XGetClassHint(grXdpy, xw, &hint));
    EXPECT_STREQ(hint.res_class, "zamix");
    XFree(hint.res_name);
    XFree(hint.res_class);

    GrX11SetWindowName(&t.w, "chip EDITING adder2");
    XFetchName(grXdpy, xw, &name);
    EXPECT_STREQ(name, "adder2");
    XFree(name);

    // The new top is 100 below the screen's top and both sides are 600 long. Raising and lowering
    // only have to pass without disturbing this; the stacking isn't checked.
    t.w.w_frameArea = {{100, sh - 700}, {700, sh - 100}};
    GrX11ConfigureWindow(&t.w);
    GrX11RaiseWindow(&t.w);
    GrX11LowerWindow(&t.w);
    XSync(grXdpy, False);
    XGetGeometry(grXdpy, xw, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(width, 600u);
    EXPECT_EQ(height, 600u);

    GrX11DeleteWindow(&t.w);
    XSync(grXdpy, False);
    // Looks without adding; HashFind would make a missing entry and hide its loss. The entry stays
    // with a null value, so late events for this id find no window and are dropped.
    HashEntry *h = HashLookOnly(&grXwindowTable, (const void *)xw);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->h_value, nullptr);
    EXPECT_EQ(t.w.w_driverData, nullptr);
    // The X window is gone: asking for it is an error, reported and survived.
    std::string err = grtErrorsOf([&] {
        // X errors arrive later than the call that caused them, so XSync must be inside the
        // capture to bring the error out in time.
        XRaiseWindow(grXdpy, xw);
        XSync(grXdpy, False);
    });
    EXPECT_EQ(err.rfind("X11 error: BadWindow", 0), 0u) << err;
}

TEST_F(X11Display, GeometryResourcesPlaceTheFirstAndLaterWindows)
{
    resources("zamix.window: 300x200+10+20\nzamix.newwindow: 250x150-0-0\n");
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    int sw = DisplayWidth(grXdpy, grXscreen), sh = DisplayHeight(grXdpy, grXscreen);
    GrtWindow first(0, {{0, 0}, {640, 512}}), later(1, {{0, 0}, {640, 512}});
    ASSERT_TRUE(GrX11CreateWindow(&first.w));
    ASSERT_TRUE(GrX11CreateWindow(&later.w));
    // The first window is 200 high at X row 20, so it reaches from sh - 220 to sh - 20. The
    // offsets -0-0 put the later one against the right and bottom edges: x from sw - 250 to sw, y
    // from 0 to 150.
    std::vector<std::string> want = {
        "separate 0",
        "reframe 0 10 " + std::to_string(sh - 220) + " 310 " + std::to_string(sh - 20),
        "separate 1",
        "reframe 1 " + std::to_string(sw - 250) + " 0 " + std::to_string(sw) + " 150",
    };
    EXPECT_EQ(grtWindowCalls, want);
    XSizeHints hints;
    long supplied;
    XGetWMNormalHints(grXdpy, (Window)first.w.w_driverData, &hints, &supplied);
    // This flag tells the window manager that the user chose the place, so it should keep it.
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_EQ(hints.width, 300);
}

TEST_F(X11Display, GlyphsAndCursors)
{
    grtOutputOf([&] { ASSERT_TRUE(open(24)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});

    // A 2 x 2 glyph: bottom row 1 2, top row 2 1.
    int pixels[4] = {1, 2, 2, 1};
    // The rows start at the bottom, as in glyphs read from a file, and the values are styles, so
    // the colour shown comes from the style table.
    GrGlyph g = {{0, 0}, 2, 2, nullptr, nullptr, pixels};
    Point p = {30, 40};
    GrLockProc(&t.w, true);
    GrX11DrawGlyph(&g, &p);
    GrUnlockProc(&t.w);
    XSync(grXdpy, False);
    expectColorOf(&t.w, 30, 40, GrDisplayStyles[1].color);
    expectColorOf(&t.w, 31, 40, GrDisplayStyles[2].color);
    expectColorOf(&t.w, 30, 41, GrDisplayStyles[2].color);
    expectColorOf(&t.w, 31, 41, GrDisplayStyles[1].color);

    // Kept off a window above it, and inside the clip area.
    fill(&t.w, GR_STYLE_CLEAR, {{0, 0}, {399, 499}});
    // Drawn at 30, the row covers 30 to 41. The window above takes away 33 to 35 and the clip ends
    // at 39, which leaves 30 to 32 and 36 to 39.
    int wide[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    GrGlyph row = {{0, 0}, 12, 1, nullptr, nullptr, wide};
    LinkedRect cover = {{{33, 0}, {35, 100}}, nullptr};
    t.w.w_obscuredBy = &cover;
    Point at = {30, 60};
    GrLockProc(&t.w, true);
    Rect clip = {{0, 0}, {39, 499}};
    GrClipTo(&clip);
    GrX11DrawGlyph(&row, &at);
    GrUnlockProc(&t.w);
    // The cover is a local variable, so the window must not keep pointing to it.
    t.w.w_obscuredBy = nullptr;
    XSync(grXdpy, False);
    for (int x = 29; x <= 42; x++) {
        bool drawn = (x >= 30 && x <= 32) || (x >= 36 && x <= 39);
        expectColorOf(&t.w, x, 60, drawn ? GrDisplayStyles[1].color : 0);
    }

    // The cursors: the last of three is 15 wide, so only two are made.
    GrGlyphs *cursors = nullptr;
    grtErrorsOf([&] { ASSERT_TRUE(GrReadGlyphs("bw", sysDir.c_str(), nullptr, &cursors)); });
    ASSERT_NE(cursors, nullptr);
    // three and many borrow this pointer array and own nothing, so only cursors is freed at the
    // end.
    GrGlyphs three = {3, cursors->gr_glyph};
    int narrowPixels[15 * 16] = {};
    GrGlyph narrow = {{0, 0}, 15, 16, nullptr, nullptr, narrowPixels};
    GrGlyph *saved = cursors->gr_glyph[2];
    cursors->gr_glyph[2] = &narrow;
    EXPECT_EQ(grtErrorsOf([&] { GrX11DefineCursor(&three); }),
              "Cursors for the X must be 16 X 16 pixels.\n");
    // The real glyph must be back before GrFreeGlyphs, which would otherwise be handed one on the
    // stack, and the real one would be lost.
    cursors->gr_glyph[2] = saved;
    EXPECT_FALSE(GrHaveLock());
    GrX11SetCursor(1);
    EXPECT_NE(grx11CurrentCursor(), 0u);
    Cursor one = grx11CurrentCursor();
    GrX11SetCursor(2);  // never made: the cursor stays
    EXPECT_EQ(grx11CurrentCursor(), one);

    // The count is above 32 and also above what the array holds, so it must be refused before any
    // glyph is looked at.
    GrGlyphs many = {33, cursors->gr_glyph};
    EXPECT_EQ(grtErrorsOf([&] { GrX11DefineCursor(&many); }), "X only has room for 32 cursors\n");
    GrFreeGlyphs(cursors);
}

// ---- the display type with its relay ----

int failingFork()
{
    // Fails the way fork does when the system has no room for another process: errno set and -1
    // returned.
    errno = EAGAIN;
    return -1;
}

TEST_F(X11Display, ARelayThatCannotBeForkedLeavesStandardInput)
{
    std::string display = grXvfbDisplay(24);
    ASSERT_FALSE(display.empty());
    setenv("DISPLAY", display.c_str(), 1);
    // CAD_HOME is the build's CAD tree, where the relay is.
    grx11ForkProc = failingFork;
    char type[] = "XWIND";
    bool ok = false;
    std::string err = grtErrorsOf([&] { ok = GrX11SetDisplay(type, nullptr, nullptr); });
    // Put back at once, since a failing ASSERT further down would leave the test with the fake
    // still in place.
    grx11ForkProc = fork;
    // A missing relay isn't a failure of the display: the driver reports it and goes on without
    // window input.
    EXPECT_TRUE(ok);
    EXPECT_NE(err.find("Couldn't start helper process \""), std::string::npos) << err;
    EXPECT_NE(err.find("The windows take no input; standard input does.\n"), std::string::npos);
    EXPECT_EQ(grx11RelayPid, 0);
    EXPECT_TRUE(GrSeparateWindows);
    EXPECT_EQ(GrScrollBarWidth, 14);
    EXPECT_EQ(GrScreenRect.r_xtop, DisplayWidth(grXdpy, grXscreen));

    // Windows are still made, and announced to no one: no signal goes
    // anywhere (a signal to process 0 would end this test) and nothing
    // waits for a relay.
    ASSERT_EQ(GrLoadStyles("mos", sysDir.c_str(), nullptr), 0);
    grtOutputOf([&] { ASSERT_TRUE(GrReadCMap("mos", nullptr, "std", sysDir.c_str(), nullptr)); });
    GrtWindow t(0, {{0, 524}, {400, 1024}});
    // time counts whole seconds, so a difference of 1 can come from passing a second's end and is
    // allowed.
    time_t start = time(nullptr);
    ASSERT_TRUE(GrX11CreateWindow(&t.w));
    EXPECT_LE(time(nullptr) - start, 1);
}

}  // namespace

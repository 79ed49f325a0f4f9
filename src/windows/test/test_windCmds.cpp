// The global window commands, run through the dispatcher as typed words.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "macros/macros.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windTestSupport.h"
#include "windows/windInt.h"

class WindCmds : public testing::Test {
  protected:
    WindowRec *a = nullptr;
    // wtSeen is cleared last, with the window already open, so a test that counts entries counts
    // what its own commands add. The window covers 0 to 300 both ways, has number 0 and belongs to
    // the wtLayout client.
    void SetUp() override
    {
        wtReset();
        a = wtOpen(wtLayout, 0, 0, 300, 300);
        wtSeen.clear();
    }
    // The output of one command typed inside a.
    WtOutput run(const std::string &line, int x = 100, int y = 100)
    {
        // The default point lies inside a. Tests pass points such as (480, 480), beyond its edge
        // at 300, to see what a command does with no window under the cursor.
        return wtCapture([&] { wtSend(line, x, y); });
    }
};

TEST_F(WindCmds, Echo)
{
    // "-n" works just as the first word: it drops the newline, and the text then comes out with a
    // blank before it. In "x -n" it is printed like any other word.
    struct {
        const char *line, *out;
    } cases[] = {
        {"echo a b", "a b\n"},
        {"echo", "\n"},
        {"echo -n hi", " hi"},
        {"echo -n", ""},
        {"echo x -n", "x -n\n"},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.line).out, c.out) << c.line;
}

TEST_F(WindCmds, UndoAndRedoByWholeCommands)
{
    // Events left by earlier tests could be undone along with the three bumps and spoil the
    // counts.
    UndoFlush();
    wtCounter = 0;
    for (int i = 0; i < 3; i++) wtSend("bump");
    EXPECT_EQ(wtCounter, 3);
    run("undo");
    EXPECT_EQ(wtCounter, 2);
    run("undo 5");   // more than there is: undoes what there is, quietly
    EXPECT_EQ(wtCounter, 0);
    EXPECT_EQ(run("undo").out, "Nothing more to undo\n");
    run("redo 2");
    EXPECT_EQ(wtCounter, 2);
    run("redo");
    EXPECT_EQ(run("redo").out, "Nothing more to redo\n");
    EXPECT_EQ(wtCounter, 3);

    // redo 0 stops recording, undo 0 starts it again.
    run("redo 0");
    // The counter goes from 3 to 4 without an undo event, and the recorded bump below makes it 5.
    // Undoing that one gives 4; the next undo takes back one of the first three bumps, giving 3.
    wtSend("bump");
    run("undo 0");
    EXPECT_EQ(wtCounter, 4);
    wtSend("bump");
    run("undo");
    EXPECT_EQ(wtCounter, 4);
    run("undo");   // the unrecorded bump is skipped
    EXPECT_EQ(wtCounter, 3);

    // Counts beyond the range of an int still mean "as many as there are".
    run("undo 4294967297");
    // Cut to 32 bits, 4294967297 would be 1 and the counter would stop at 2. Two recorded bumps
    // are left to undo, so 3 becomes 1. Redoing the four recorded bumps then gives 5; there
    // 3000000000 would have turned negative if cut.
    EXPECT_EQ(wtCounter, 1);   // all but the unrecorded bump
    EXPECT_EQ(run("undo").out, "Nothing more to undo\n");
    EXPECT_EQ(run("redo 3000000000").err, "");
    EXPECT_EQ(wtCounter, 5);

    EXPECT_EQ(run("undo x").err, "Count must be numeric\n");
    EXPECT_EQ(run("redo -2").err, "Count must be a positive integer\n");
    EXPECT_EQ(run("undo 1 2").err, "Usage: undo [count]\n");
    EXPECT_EQ(run("redo 1 2").err, "Usage: redo [count]\n");
    EXPECT_EQ(UndoDisableCount, 0);
}

TEST_F(WindCmds, ZoomLimits)
{
    Rect before = a->w_surfaceArea;
    // Both limits are excluded: 0 and 20 are refused while 19.9 passes. A word that is not a
    // number gets the same message, and a refusal leaves the view as it was.
    EXPECT_EQ(run("zoom 20").err, "zoom factor must be between 0 and 20.\n");
    EXPECT_EQ(run("zoom 0").err, "zoom factor must be between 0 and 20.\n");
    EXPECT_EQ(run("zoom nonsense").err, "zoom factor must be between 0 and 20.\n");
    EXPECT_EQ(run("zoom").err, "Usage: zoom factor\n");
    EXPECT_EQ(a->w_surfaceArea, before);
    EXPECT_EQ(run("zoom 19.9").err, "");
    EXPECT_GT(a->w_surfaceArea.r_xtop - a->w_surfaceArea.r_xbot, 10 * (before.r_xtop - before.r_xbot));
    // No window: nothing at all.
    EXPECT_EQ(run("zoom 2", 450, 450).err, "");
    // This part comes last, since a can no longer be zoomed or scrolled once the flag is gone.
    a->w_flags &= ~WIND_SCROLLABLE;
    EXPECT_EQ(run("zoom 2").err, "Sorry, can't zoom this window.\n");
    EXPECT_EQ(run("view").err, "Sorry, can't zoom out this window.\n");
    EXPECT_EQ(run("scroll n").err, "Sorry, can't scroll this window.\n");
    EXPECT_EQ(run("center").err, "Sorry, can't scroll this window.\n");
}

TEST_F(WindCmds, ScrollDirectionsAndAmounts)
{
    Rect box = wtRect(0, 0, 99, 99);
    WindMove(a, &box);
    Point p = {50, 50}, before, after;
    // The test follows surface point (50, 50). Scrolling moves the view, so the point's place on
    // the screen shifts the opposite way; one pixel of difference is allowed for rounding.
    WindSurfaceToScreenPoint(a, &p, &before);
    int h = a->w_screenArea.r_ytop - a->w_screenArea.r_ybot;
    int wd = a->w_screenArea.r_xtop - a->w_screenArea.r_xbot;

    run("scroll n");   // half a window: the picture moves down
    WindSurfaceToScreenPoint(a, &p, &after);
    EXPECT_NEAR(before.p_y - after.p_y, h / 2, 1);
    EXPECT_EQ(after.p_x, before.p_x);

    // Measured again, because the first scroll has already moved the point.
    WindSurfaceToScreenPoint(a, &p, &before);
    run("scroll west 0.25");
    WindSurfaceToScreenPoint(a, &p, &after);
    EXPECT_NEAR(after.p_x - before.p_x, (int) (wd * 0.25), 1);

    Rect s0 = a->w_surfaceArea;
    EXPECT_EQ(run("scroll center").err, "");
    EXPECT_EQ(a->w_surfaceArea, s0);
    EXPECT_NE(run("scroll sideways").err.find("\"sideways\" is not a valid direction"),
              std::string::npos);
    EXPECT_EQ(run("scroll n lots").err, "Usage: scroll [direction [amount]]\n");
    // "nan" is not a finite number, and 1e999 is beyond the range of a double; both are refused
    // like a plain word. The 1e30 below is finite and therefore accepted.
    EXPECT_EQ(run("scroll n nan").err, "Usage: scroll [direction [amount]]\n");
    EXPECT_EQ(run("scroll n 1e999").err, "Usage: scroll [direction [amount]]\n");
    EXPECT_EQ(run("scroll").err, "Usage: scroll [direction [amount]]\n");
    EXPECT_EQ(run("scroll n 1 2").err, "Usage: scroll [direction [amount]]\n");
    EXPECT_EQ(run("scroll n", 450, 450).err, "Point to a window first.\n");
    EXPECT_EQ(a->w_surfaceArea, s0);
    // A huge amount is held to the range the arithmetic takes.
    EXPECT_EQ(run("scroll ne 1e30").err, "");
}

TEST_F(WindCmds, OpeningAndClosing)
{
    // openwindow: 300 by 300 around the point, in the "layout" client.
    run("openwindow cellname", 160, 170);
    WindowRec *w = windTopWindow;
    ASSERT_NE(w, a);
    EXPECT_EQ(w->w_client, wtLayout);
    EXPECT_EQ(w->w_frameArea, wtRect(10, 20, 310, 320));
    // With no window under the point: around the middle of the screen.
    run("closewindow", 160, 170);
    EXPECT_EQ(windTopWindow, a);
    run("openwindow", 480, 470);
    // (480, 470) is outside a, so the middle (255, 241) is used instead: 255 - 150 = 105 and 241 -
    // 150 = 91.
    EXPECT_EQ(windTopWindow->w_frameArea, wtRect(105, 91, 405, 391));

    WtOutput o = run("closewindow", 500, 5);
    EXPECT_EQ(o.err, "Point to a window first\n");
    o = run("closewindow", 200, 200);
    EXPECT_EQ(o.out, "flock_close_wlist called.\n");
    // The client refuses the close through this hook. The client record is shared with other
    // tests, so the hook is set back to null before the checks. A refused close does not print the
    // flock_close_wlist line, and the window stays.
    wtLayout->w_delete = [](WindowRec *) { return false; };
    o = run("closewindow", 200, 200);
    wtLayout->w_delete = nullptr;
    EXPECT_EQ(o.err, "Unable to close that window\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(windTopWindow, a);

    // specialopen: a client by name around the point, or a frame.
    run("specialopen colorish", 200, 200);
    EXPECT_EQ(windTopWindow->w_client, wtOther);
    EXPECT_EQ(windTopWindow->w_frameArea, wtRect(50, 50, 350, 350));
    run("specialopen 0 0 10 10 layout");
    EXPECT_EQ(windTopWindow->w_frameArea, wtRect(0, 0, 58, 67));   // grown to the minimum
    run("specialopen 5 6 400 300 colorish");
    EXPECT_EQ(windTopWindow->w_frameArea, wtRect(5, 6, 400, 300));

    const char *usage = "Usage: specialopen [leftx bottomy rightx topy] type [args]\n"
                        "Valid window types are:\n";
    // In order: no words, three coordinates instead of four, a name with "*", an unknown name, and
    // a coordinate that is no number. The usage goes to standard output, the client names go to
    // the error stream, and no window is opened.
    for (const char *bad : {"specialopen", "specialopen 1 2 3 layout", "specialopen *window",
                            "specialopen nosuch", "specialopen 1 2 x 4 layout"}) {
        int before = windNumWindows;
        o = run(bad);
        EXPECT_EQ(o.out, usage) << bad;
        EXPECT_NE(o.err.find("\tlayout\n"), std::string::npos) << bad;
        EXPECT_EQ(windNumWindows, before) << bad;
    }
    // Coordinates far outside any screen are held in range.
    run("specialopen 99999999999 0 -99999999999 5 layout");
    // The bound is 33554432, far under the 99999999999 typed, which would not fit an int. Left and
    // right are also given in reverse order here.
    EXPECT_LT(windTopWindow->w_frameArea.r_xtop, 1 << 25);
}

TEST_F(WindCmds, WindowLimitAndIdentifiers)
{
    WindMaxWindows = 3;
    WindowRec *b = wtOpen(wtLayout, 10, 10, 100, 100);
    WindowRec *c = wtOpen(wtLayout, 20, 20, 100, 100);
    EXPECT_EQ(a->w_id, 0);
    EXPECT_EQ(b->w_id, 1);
    EXPECT_EQ(c->w_id, 2);
    WtOutput o = wtCapture([] { EXPECT_EQ(wtOpen(wtLayout, 0, 0, 50, 50), nullptr); });
    EXPECT_EQ(o.err, "Can't have more than 3 windows.\n");
    WindDelete(b);
    // Number 1 became free with b and is handed out again rather than 3, so a number identifies a
    // window just while that window is open.
    WindowRec *d = wtOpen(wtLayout, 0, 0, 50, 50);
    EXPECT_EQ(d->w_id, 1);
}

TEST_F(WindCmds, StackingCommands)
{
    // b overlaps a, but (50, 50) lies in a alone, so the commands below reach a even while b is on
    // top.
    WindowRec *b = wtOpen(wtOther, 100, 100, 350, 350);
    EXPECT_EQ(windTopWindow, b);
    run("over", 50, 50);
    EXPECT_EQ(windTopWindow, a);
    WtOutput o = run("underneath extra", 50, 50);   // usage, and it still goes on
    EXPECT_EQ(o.err, "Usage: underneath\n");
    EXPECT_EQ(windBottomWindow, a);
    EXPECT_EQ(run("over", 480, 480).err, "Point to a window first\n");
    EXPECT_EQ(run("underneath", 480, 480).err, "Point to a window first.\n");

    // grow toggles full screen and back to the same frame and depth.
    run("grow", 50, 50);
    // The underneath command above left a at the bottom. Full screen brings it to the top, so the
    // second grow has both a frame and a depth to restore.
    EXPECT_EQ(a->w_frameArea, GrScreenRect);
    EXPECT_TRUE(a->w_flags & WIND_FULLSCREEN);
    EXPECT_EQ(windTopWindow, a);
    run("grow", 50, 50);
    EXPECT_EQ(a->w_frameArea, wtRect(0, 0, 300, 300));
    EXPECT_EQ(windBottomWindow, a);
    EXPECT_EQ(run("grow", 480, 480).err, "Point to a window first.\n");
    EXPECT_EQ(run("center", 480, 480).err, "Point to a window first.\n");
    EXPECT_EQ(run("center x", 50, 50).err, "Usage: center\n");
}

TEST_F(WindCmds, PositionsWrittenAndSourcedBack)
{
    wtOpen(wtOther, 320, 10, 500, 470);
    // mkstemp writes the chosen name over the X's, so path has to be a writable array. The
    // descriptor is closed because the command opens the file by name.
    char path[] = "/tmp/windpos-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    run(std::string("windowpositions ") + path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Windows are listed from the top down, so the one opened later comes first. Sourcing opens
    // them in file order with the newest on top, which is why the order read back below is
    // reversed.
    EXPECT_EQ(text.str(), "specialopen 320 10 500 470 colorish\n"
                          "specialopen 0 0 300 300 layout\n");

    wtReset();
    run(std::string("source ") + path);
    ASSERT_EQ(windNumWindows, 2);
    std::vector<std::string> seen;
    for (WindowRec *w = windTopWindow; w; w = w->w_next) {
        char line[100];
        snprintf(line, sizeof line, "%d %d %d %d %s", w->w_frameArea.r_xbot,
                 w->w_frameArea.r_ybot, w->w_frameArea.r_xtop, w->w_frameArea.r_ytop,
                 w->w_client->w_clientName);
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0 0 300 300 layout", "320 10 500 470 colorish"}));
    unlink(path);

    EXPECT_EQ(run("windowpositions a b").err, "Usage:  windowpositions [file]\n");
    EXPECT_EQ(run("windowpositions /nonexistent/dir/file").err,
              "Could not open file /nonexistent/dir/file for writing.\n");
    EXPECT_EQ(run("source /nonexistent/file").err, "Couldn't read from /nonexistent/file.\n");
    // On Linux a directory can be opened for reading and the failure shows at the first read, so a
    // successful open is not enough to go by.
    EXPECT_EQ(run("source /").err, "Couldn't read from /.\n");
    EXPECT_EQ(run("source").err, "Usage: source filename\n");
}

TEST_F(WindCmds, ScrollBarsForNewWindows)
{
    EXPECT_EQ(run("windowscrollbars off").out, "New windows will not have scroll bars.\n");
    WindowRec *w = wtOpen(wtLayout, 10, 10, 100, 100);
    EXPECT_FALSE(w->w_flags & WIND_SCROLLBARS);
    EXPECT_EQ(run("windowscrollbars on").out, "New windows will have scroll bars.\n");
    EXPECT_EQ(run("windowscrollbars").err, "Usage: windowscrollbars [on|off]\n");
    // "o" could mean either word and is refused. The setting stays on, as the next check shows.
    EXPECT_EQ(run("windowscrollbars o").err, "Usage: windowscrollbars [on|off]\n");
    EXPECT_TRUE(WindNewWindowsHaveScrollBars);
}

TEST_F(WindCmds, PushbuttonIsAClick)
{
    // "l" and "u" are accepted as short forms in the second command. The press needs its release:
    // after the pair no button counts as down and windGrabber is null again.
    run("pushbutton left down", 100, 100);
    run("pushbutton l u", 100, 100);
    ASSERT_EQ(wtSeen.size(), 2u);
    EXPECT_EQ(wtSeen[0].word, "button");
    EXPECT_EQ(wtSeen[0].window, a);
    EXPECT_EQ(wtSeen[1].window, a);
    EXPECT_EQ(WindButtonsDown, 0);
    EXPECT_EQ(windGrabber, nullptr);
    EXPECT_EQ(run("pushbutton left").err, "Usage: pushbutton button action\n");
    EXPECT_EQ(run("pushbutton top down").err, "Usage: pushbutton button action\n");
}

TEST_F(WindCmds, SendRunsInTheClientsFirstWindow)
{
    // With no window of the client the command goes with none (commands
    // that need one refuse it themselves).
    run("send colorish pushcolor red", 100, 100);
    ASSERT_EQ(wtSeen.size(), 1u);
    EXPECT_EQ(wtSeen[0].window, nullptr);
    wtSeen.clear();

    WindowRec *b = wtOpen(wtOther, 320, 10, 500, 470);
    // The window is chosen by its client and not by the cursor. The words "send colorish" are
    // taken off, which leaves two words for b.
    run("send colorish pushcolor red", 100, 100);   // cursor in a, a layout window
    ASSERT_EQ(wtSeen.size(), 1u);
    EXPECT_EQ(wtSeen[0].client, "colorish");
    EXPECT_EQ(wtSeen[0].word, "pushcolor");
    EXPECT_EQ(wtSeen[0].window, b);
    EXPECT_EQ(wtSeen[0].wid, b->w_id);
    EXPECT_EQ(wtSeen[0].argc, 2);
    for (const char *bad : {"send colorish", "send *window echo", "send nosuch x"}) {
        WtOutput o = run(bad);
        // 26 characters cover the usage line, its newline and the tab; the client names that
        // follow are not compared.
        EXPECT_EQ(o.err.substr(0, 26), "Usage: send type command\n\t") << bad;
        EXPECT_EQ(o.out, "Valid window types are:\n") << bad;
    }
}

TEST_F(WindCmds, SetpointSleepAndVersion)
{
    EXPECT_EQ(run("setpoint", 100, 100).out,
              "Point is at screen coordinates (100, 100) in window 0.\n");
    EXPECT_EQ(run("setpoint", 480, 480).out, "Point is at screen coordinates (480, 480).\n");
    for (const char *bad : {"setpoint 1", "setpoint a b", "setpoint 1 2 3 4"})
        EXPECT_EQ(run(bad).err, "Usage: setpoint [x y [window ID]]\n") << bad;

    auto t0 = std::chrono::steady_clock::now();
    // With a pause of n - 1 seconds, 1 means no wait, and a negative count does not wait either.
    run("sleep 1");
    run("sleep -4");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    // The interrupt is pending before the command starts, so the pause must end long before its 29
    // seconds are over. The flag is cleared right afterwards, or later commands would still find
    // it set.
    SigInterruptPending = 1;
    t0 = std::chrono::steady_clock::now();
    run("sleep 30");
    SigInterruptPending = 0;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
    EXPECT_EQ(run("sleep").err, "Usage: sleep seconds\n");

    // Other signals (keys typed, the window resized) cut the system's sleep
    // short: the pause still lasts its n - 1 seconds.
    struct sigaction caught = {}, saved;
    // SIGWINCH is ignored by default and would then not interrupt a sleep, so a handler that does
    // nothing is installed.
    caught.sa_handler = [](int) {};
    sigaction(SIGWINCH, &caught, &saved);
    pid_t parent = getpid();
    pid_t storm = fork();
    if (storm == 0) {
        // 40 signals 50 milliseconds apart last about two seconds, the whole length of the pause
        // under test.
        for (int i = 0; i < 40; i++) {
            kill(parent, SIGWINCH);
            usleep(50000);
        }
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
        // belong to the parent's test run.
        _exit(0);
    }
    t0 = std::chrono::steady_clock::now();
    run("sleep 3");
    // The pause is 3 - 1 = 2 seconds, less 10 milliseconds of tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1990));
    // Collects the child before the old handler returns, so no more signals are on their way and
    // no finished process is left behind.
    waitpid(storm, nullptr, 0);
    sigaction(SIGWINCH, &saved, nullptr);

    WtOutput o = run("version");
    EXPECT_EQ(o.out.substr(0, 8), "Version ");
    EXPECT_NE(o.out.find(".  Compiled on "), std::string::npos);
    EXPECT_NE(o.out.find("\nPatch level 0.\nPatch history: "), std::string::npos);
    EXPECT_EQ(run("version x").err, "Usage: version\n");
}

TEST_F(WindCmds, Macros)
{
    EXPECT_EQ(run("macro").out, "No macros are defined.\n");
    run("macro a paint");
    run("imacro b box");
    EXPECT_EQ(run("macro a").out, "Macro 'a' contains \"paint\"\n");
    EXPECT_EQ(run("macro b").out, "Interactive macro 'b' contains \"box\"\n");
    EXPECT_EQ(run("macro").out,
              "Macro 'a' contains \"paint\"\nInteractive macro 'b' contains \"box\"\n");
    // An empty text deletes the macro.
    static TxCommand cmd;
    // "macro" and its zero fill bytes 0 to 5, "a" and its zero fill bytes 6 and 7, and byte 8 is
    // zero from the memset. The third word is therefore an empty string.
    memset(&cmd, 0, sizeof cmd);
    strcpy(cmd.tx_argstring, "macro");
    strcpy(cmd.tx_argstring + 6, "a");
    cmd.tx_argv[0] = cmd.tx_argstring;
    cmd.tx_argv[1] = cmd.tx_argstring + 6;
    cmd.tx_argv[2] = cmd.tx_argstring + 8;
    cmd.tx_argc = 3;
    cmd.tx_p = {100, 100};
    cmd.tx_wid = WIND_UNKNOWN_WINDOW;
    WindSendCommand(nullptr, &cmd);
    EXPECT_EQ(run("macro a").out, "");
    // Macros outlive the window, and the first check of this test needs an empty table, so the
    // second macro is removed as well.
    MacroDelete('b', 0);

    WtOutput o = run("macro Control_a x");
    EXPECT_NE(o.err.find("Unrecognized macro name Control_a\n"), std::string::npos);
    EXPECT_EQ(run("macro a b c").err, "Usage: macro [macro_name [string]]\n");
}

TEST_F(WindCmds, LogcommandsWords)
{
    EXPECT_EQ(run("logcommands a b").err, "Usage: logcommands [filename [update]]\n");
    EXPECT_EQ(run("logcommands a update c").err, "Usage: logcommands [filename [update]]\n");
    EXPECT_EQ(run("logcommands").err, "");
}

TEST_F(WindCmds, DisplayCommands)
{
    // Works off the damage pending from SetUp, so what is found after the redraw command comes
    // from that command.
    WindUpdate();
    run("redraw");
    EXPECT_FALSE(wtDamage(windSharedUpdatePlane, wtRect(0, 0, 512, 484)).empty());
    run("updatedisplay");
    EXPECT_TRUE(wtDamage(windSharedUpdatePlane, wtRect(0, 0, 512, 484)).empty());
    EXPECT_EQ(run("updatedisplay now").err, "Usage: updatedisplay\n");
    EXPECT_EQ(run("reset now").err, "Usage: reset\n");
    WindPackageType = WIND_SEPARATE_WINDOWS;
    EXPECT_EQ(run("reset").err, "The :reset command doesn't make sense unless you are\n"
                                "using a serial-line graphics terminal.\n");
    WindPackageType = WIND_SHARED_SCREEN;
}

TEST_F(WindCmds, ViewAndXview)
{
    run("view");
    Rect expected = a->w_surfaceArea;
    // The view is moved away first, so xview has something to bring back; for this window it
    // arrives at the same area as view.
    Rect other = wtRect(500, 500, 600, 600);
    WindMove(a, &other);
    run("xview");
    EXPECT_EQ(a->w_surfaceArea, expected);
    EXPECT_EQ(run("view", 480, 480).err, "");
}

TEST_F(WindCmds, WizardCommands)
{
    WtOutput o = run("*winddebug");
    EXPECT_EQ(o.out, "Window command debugging set to TRUE\n");
    // Commands are reported before they run. The second *winddebug is therefore still reported,
    // since it turns the flag off afterwards.
    o = run("echo hi");
    EXPECT_EQ(o.out, "Sending command:\n 'echo' 'hi' at (100, 100)\nhi\n");
    o = run("*winddebug");
    EXPECT_EQ(o.out, "Sending command:\n '*winddebug' at (100, 100)\n"
                     "Window command debugging set to FALSE\n");
    EXPECT_EQ(run("*winddebug x").err, "Usage:  *winddebug\n");

    o = run("*winddump");
    EXPECT_NE(o.out.find("------------ Clients ----------\n"), std::string::npos);
    EXPECT_NE(o.out.find("\nWindow 0: ''\n"), std::string::npos);
    EXPECT_NE(o.out.find("  All area (0, 0) (300, 300)\n"), std::string::npos);
    EXPECT_NE(o.out.find("  No areas obscure the window.\n"), std::string::npos);

    o = run("*files");
    // The capture sends the error stream to a temporary file, so descriptor 2 is a regular file
    // here even when the test is started from a terminal.
    EXPECT_NE(o.err.find("file descriptor 2: open  (type: 'regular'"), std::string::npos);
    EXPECT_NE(o.err.find("open files, "), std::string::npos);

    o = run("*malloc 16");
    unsigned long block = 0;
    EXPECT_EQ(sscanf(o.out.c_str(), "Malloc(16) returned 0x%lx", &block), 1);
    freeZamix((void *) block);   // the command keeps it on purpose
    EXPECT_EQ(run("*malloc -1").err, "Number of bytes must be >= 0\n");
    // A size beyond an int is refused, never wrapped (4294967296 to 0).
    for (const char *big : {"4294967296", "-4294967297", "99999999999999999999"})
        EXPECT_EQ(run(std::string("*malloc ") + big).err,
                  std::string("Number of bytes out of range: ") + big + "\n");
    EXPECT_EQ(run("*malloc bogus").err,
              "Unrecognized subcommand: bogus\nValid subcommands: all off on only watch unwatch\n");
    EXPECT_EQ(run("*malloc watch").err, "Usage: *malloc watch address\n");
    EXPECT_EQ(run("*malloc").err, "Usasge: *malloc cmd [arg]\n");
    EXPECT_EQ(run("*malloc on").err, "");

    o = run("*memstats");
    EXPECT_EQ(o.out.substr(0, 16), "Size Statistics\n");
    EXPECT_NE(o.out.find("\n37\t0\t0\t0\t0\nslow\t0\t0\t0\t0\n\nPage Statistics\n\n"),
              std::string::npos);

    EXPECT_EQ(run("*profile on").out, "Profiling turned on\n");
    EXPECT_EQ(run("*profile sideways").err, "Usage: *profile on|off\n");
    EXPECT_NE(run("*runstats").out.find("   (Real time "), std::string::npos);
    EXPECT_EQ(run("*runstats x").err, "Usage: runstats\n");

    o = run("*grstats 2 160");
    EXPECT_NE(o.out.find(" rectangles, "), std::string::npos);
    EXPECT_FALSE(GrHaveLock());
    // A count far below an int draws no boxes (only the clearing one): it
    // must not wrap round to a huge count.
    o = run("*grstats -63809488378 160");
    // Cut to 32 bits, -63809488378 would become 615021062 boxes.
    EXPECT_NE(o.out.find("\n1 rectangles, "), std::string::npos) << o.out;
    EXPECT_EQ(run("*grstats x").err, "Count & style must be numeric\n");
    EXPECT_EQ(run("*grstats 1 999").err, "Usage: grstats num [ style ]\n");
    EXPECT_EQ(run("*grstats 1", 480, 480).err, "Point to a window first.\n");

    // The command returns after its report, so the checks can run in the same process.
    o = run("*crash");
    EXPECT_EQ(o.out.substr(0, 18), "OK -- crashing...\n");
    EXPECT_NE(o.out.find("Zamix has encountered a major internal inconsistency:"),
              std::string::npos);
}

TEST_F(WindCmds, QuitAsksEveryClient)
{
    // EXPECT_EXIT runs the command in a child process, so quit ends that one and not the test
    // program. Exit code 0 is required, and the empty pattern accepts whatever is on the error
    // stream.
    EXPECT_EXIT(wtSend("quit"), testing::ExitedWithCode(0), "");
}

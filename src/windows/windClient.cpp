// windows: window clients, window searches, command routing, input grabs,
// the "*window" client's buttons on frames, the help listing and the
// debugging dumps.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "graphics/graphics.h"
#include "main/main.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windCmd.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Keeps the list of window clients and decides which client, and which window, gets each typed
// command or button event. WindInit must run first: it registers the "*window" client and creates
// the grab stack that routing relies on. WindSendCommand then updates the button state, finds
// window and client, and calls that client's command procedure. The first button press grabs
// input, so events keep going to one client until the last button is released. Commands for the
// "*window" client reach windCmdInterp, which runs a table entry or turns presses into scrolling,
// zooming and frame changes; the frame state below lasts from press to release.
WindClientRec *windClientList = nullptr;
WindClientRec *windWindowClient = nullptr;
// Client that receives all input at present, or null when input is routed by position. The clients
// it displaced wait in windGrabStack.
WindClientRec *windGrabber = nullptr;
Stack *windGrabStack = nullptr;
bool windPrintCommands = false;

// Bit mask of the buttons now held. WindButtonsBefore is the same mask before the current command,
// so 0 there marks a first press and 0 here a last release.
int WindButtonsDown = 0;
int WindButtonsBefore = 0;
TxCommand *WindCurrentCommand = nullptr;
WindowRec *WindCurrentWindow = nullptr;

// Window whose frame is being moved or resized, or null when no such operation runs. windFrameUp
// relies on it being set.
WindowRec *windFrameWindow = nullptr;
Rect windFrameRect;
// The first button pressed, which decides between moving (left) and resizing (right), whatever is
// pressed later.
int windFrameButton = 0;
// Corners count from the lower left: 0 lower left, 1 lower right, 2 upper right, 3 upper left.
int windFrameCorner = 0;

// Routing finds the "*window" client by name on its first command.
static bool windClientsKnown = false;

// ---- start-up ----

// What the main loop asks of the window manager.
static int windSendCommandProc(TxCommand *cmd, ClientData)
{
    return WindSendCommand(nullptr, cmd);
}

static void windUpdateProc(ClientData)
{
    WindUpdate();
}

// What a display driver does on the events of its windows.
static void windDriverAreaChanged(WindowRec *w, Rect *area, ClientData)
{
    WindAreaChanged(w, area);
}
static void windDriverReframe(WindowRec *w, Rect *frame, ClientData)
{
    // The rectangle is the outer frame, not the inside area, and the contents are not to be
    // carried along with it.
    WindReframe(w, frame, false, false);
}
static void windDriverRedisplay(WindowRec *w, ClientData)
{
    WindRedisplay(w);
}
static void windDriverView(WindowRec *w, ClientData)
{
    WindView(w);
}
static void windDriverSeparateRedisplay(WindowRec *w, ClientData)
{
    WindSeparateRedisplay(w);
}

void WindInit()
{
    char glyphName[32];
    Rect ts;

    static const TxWindowProcs mainLoop = {windSendCommandProc, windUpdateProc};
    TxSetWindowProcs(&mainLoop, nullptr);

    // What the display driver asked for, and what it calls on its events.
    if (GrSeparateWindows)
        WindPackageType = WIND_SEPARATE_WINDOWS;
    // Settled before the glyphs are read, since the width is part of the glyph file's name.
    if (GrScrollBarWidth > 0)
        WindScrollBarWidth = GrScrollBarWidth;
    static const GrWindowProcs procs = {windDriverAreaChanged, windUpdateProc,
                                        windDriverReframe,     windDriverRedisplay,
                                        windDriverView,        windDriverSeparateRedisplay};
    GrSetWindowProcs(&procs, nullptr);

    windClientInit();
    windGrabStack = StackNew(2);
    windSharedUpdatePlane = windNewUpdatePlane();

    // A scroll bar width of 7 asks for "windows7"; without glyphs of the matching width the
    // program exits.
    snprintf(glyphName, sizeof glyphName, "windows%d", WindScrollBarWidth);
    if (!GrReadGlyphs(glyphName, ".", MainSystemPath, &windGlyphs)) MainExit(1);

    ts.r_xbot = ts.r_ybot = ts.r_xtop = ts.r_ytop = 0;
    if (GrTextSizeProc != nullptr) (*GrTextSizeProc)("XWyqP", GR_TEXT_DEFAULT, &ts);
    // The sample has both tall and descending letters. A text box from -2 to 8 gives 10 + 3 = 13;
    // with no text size procedure the box stays empty and the height is 3.
    windCaptionHeight = ts.r_ytop - ts.r_ybot + 3;

    WindAreaChanged(nullptr, nullptr);
}

// ---- clients ----

WindClientRec *WindAddClient(const char *name, WindCreateProc create, WindDeleteProc del,
                             WindRedisplayProc redisplay, WindCommandProc command,
                             WindUpdateProc update, WindExitProc exitProc,
                             WindRepositionProc reposition,
                             const char *const *commandTable, GrGlyph *icon)
{
    // These three are required because routing uses them without testing for null. The other
    // procedures and the icon may be null.
    if (name == nullptr || command == nullptr || commandTable == nullptr) {
        ReportBotch("WindAddClient");
        return nullptr;
    }
    WindClientRec *rc = (WindClientRec *) mallocZamix(sizeof(WindClientRec));
    rc->w_clientName = StrDup(nullptr, name);
    rc->w_create = create;
    rc->w_delete = del;
    rc->w_redisplay = redisplay;
    rc->w_command = command;
    rc->w_update = update;
    rc->w_exit = exitProc;
    rc->w_reposition = reposition;
    rc->w_icon = icon;
    // Only the name is copied. The table is kept by pointer, so it must live as long as the client
    // does.
    rc->w_commandTable = commandTable;
    // New clients go to the head, so listings show the latest registration first.
    rc->w_nextClient = windClientList;
    windClientList = rc;
    return rc;
}

WindClientRec *WindGetClient(const char *name)
{
    // The name may be an abbreviation: "lay" finds "layout" if no other client begins that way.
    // Two matches give null, just as none does, and this holds even if one of them is the exact
    // name.
    WindClientRec *found = nullptr;
    size_t len = strlen(name);
    for (WindClientRec *rc = windClientList; rc != nullptr; rc = rc->w_nextClient) {
        if (strncmp(rc->w_clientName, name, len) == 0) {
            if (found != nullptr) return nullptr;
            found = rc;
        }
    }
    return found;
}

void WindPrintClientList(bool all)
{
    for (WindClientRec *rc = windClientList; rc != nullptr; rc = rc->w_nextClient)
        if (all || rc->w_clientName[0] != '*') TxError("\t%s\n", rc->w_clientName);
}

// ---- input grabs ----

void WindGrabInput(WindClientRec *client)
{
    if (client == nullptr) {
        ReportBotch("WindGrabInput");
        return;
    }
    // The previous grabber is pushed even when it is null, so grabs nest and releasing the
    // outermost one brings back routing by position.
    StackPush((ClientData) windGrabber, windGrabStack);
    windGrabber = client;
}

WindClientRec *WindReleaseInput(WindClientRec *client)
{
    // Only the client holding the grab can give it up. For any other the grab stays as it is, and
    // the result is the client in force in either case.
    if (client != windGrabber) {
        ReportBotch("WindReleaseInput");
        return windGrabber;
    }
    windGrabber = (WindClientRec *) StackPop(windGrabStack);
    return windGrabber;
}

// ---- window searches ----

WindowRec *WindSearchPoint(Point *p, bool *inside)
{
    // The list runs from the top window down, so where windows overlap the upper one is found. The
    // inside flag is written only when a window is found; callers set it beforehand.
    for (WindowRec *w = windTopWindow; w != nullptr; w = w->w_next) {
        if (windPointIn(p, &w->w_allArea)) {
            if (inside != nullptr) *inside = windPointIn(p, &w->w_screenArea);
            return w;
        }
    }
    return nullptr;
}

WindowRec *WindSearchWid(int wid)
{
    for (WindowRec *w = windTopWindow; w != nullptr; w = w->w_next)
        if (w->w_id == wid) return w;
    return nullptr;
}

int WindSearch(WindClientRec *client, ClientData surface, Rect *surfaceArea,
               WindSearchProc proc, ClientData cd)
{
    // A null client, surface or area leaves that filter out. The first nonzero result of the
    // procedure ends the search and is returned; 0 means that it ran to the end.
    WindowRec *next;
    for (WindowRec *w = windTopWindow; w != nullptr; w = next) {
        // The procedure may delete the window.
        next = w->w_next;
        if (client != nullptr && w->w_client != client) continue;
        if (surface != nullptr && w->w_surface != surface) continue;
        if (surfaceArea != nullptr && !windTouching(surfaceArea, &w->w_surfaceArea)) continue;
        int res = (*proc)(w, cd);
        if (res != 0) return res;
    }
    return 0;
}

// ---- routing ----

int WindSendCommand(WindClientRec *client, TxCommand *cmd)
{
    // Returns 1 when the command was carried out or was empty, and 0 when it was refused. A null
    // client asks for routing by window and position.
    WindowRec *w = nullptr;
    bool inside = false;
    // Lookup gives -1 for an ambiguous word and -2 for an unknown one; button commands keep the
    // -2.
    int globalIndex = -2;

    if (!windClientsKnown) {
        windClientsKnown = true;
        if (windWindowClient == nullptr) windWindowClient = WindGetClient("*window");
    }

    if (cmd->tx_button == TX_NO_BUTTON && cmd->tx_argc == 0) return 1;
    if (cmd->tx_button != TX_NO_BUTTON && cmd->tx_argc > 0) {
        ReportBotch("WindSendCommand");
        return 0;
    }

    // The old mask must be saved before the new one is computed. With left held, pressing right
    // gives before = left and down = left and right, which is neither a first press nor a last
    // release.
    WindButtonsBefore = WindButtonsDown;
    if (cmd->tx_button != TX_NO_BUTTON) {
        if (cmd->tx_buttonAction == TX_BUTTON_DOWN)
            WindButtonsDown |= cmd->tx_button;
        else if (cmd->tx_buttonAction == TX_BUTTON_UP)
            WindButtonsDown &= ~cmd->tx_button;
    } else {
        globalIndex = Lookup(cmd->tx_argv[0], windCommandTable);
    }

    if (client != nullptr) {
        // A command sent to a client by name runs in the window it names
        // when that window is the client's own: its procedures read their
        // window's data.
        w = cmd->tx_wid >= 0 ? WindSearchWid(cmd->tx_wid) : nullptr;
        if (w != nullptr && w->w_client != client)
            w = nullptr;
    } else {
        // The window found is written back into the command, so the client sees a definite
        // identifier.
        if (cmd->tx_wid == WIND_UNKNOWN_WINDOW) {
            w = WindSearchPoint(&cmd->tx_p, &inside);
            if (w != nullptr) cmd->tx_wid = w->w_id;
        } else if (cmd->tx_wid >= 0) {
            w = WindSearchWid(cmd->tx_wid);
            if (w != nullptr) inside = windPointIn(&cmd->tx_p, &w->w_screenArea);
        }
        // With no window the command goes to the layout client. Inside an open window it goes to
        // that window's client, while borders and icons belong to "*window".
        if (w == nullptr) {
            client = WindGetClient("layout");
        } else if (inside && !(w->w_flags & WIND_ICONIC)) {
            client = w->w_client;
        } else {
            client = windWindowClient;
        }
    }

    // A grab overrides the client but not the window, so a client can be called with a window that
    // belongs to another.
    if (windGrabber != nullptr) client = windGrabber;
    if (client == nullptr) {
        ReportBotch("WindSendCommand");
        return 0;
    }

    if (windPrintCommands) {
        TxPrintf("Sending command:\n");
        windPrintCommand(cmd);
    }

    // Set only once the command has a client; on the earlier returns both still describe the
    // previous command.
    WindCurrentCommand = cmd;
    WindCurrentWindow = w;

    if (cmd->tx_button != TX_NO_BUTTON) {
        // The first press grabs for the client just chosen. On the last release that client is the
        // grabber, so WindReleaseInput accepts it, and the grab is gone before the command
        // procedure runs.
        if (WindButtonsBefore == 0)
            WindGrabInput(client);
        else if (WindButtonsDown == 0)
            WindReleaseInput(client);
        (*client->w_command)(w, cmd);
    } else {
        int clientIndex = Lookup(cmd->tx_argv[0], client->w_commandTable);

        // An abbreviation that is ambiguous in either table is refused, even if it has a single
        // match in the other.
        if (globalIndex == -1 || clientIndex == -1) {
            TxError("That command abbreviation is ambiguous.\n");
            return 0;
        }
        if (globalIndex == -2 && clientIndex == -2) {
            // Held buttons are tested first, because they normally come with a grab and are the
            // more useful explanation.
            char reason[200];
            if (WindButtonsDown != 0)
                snprintf(reason, sizeof reason,
                         "'%s' window is waiting for a button to be released.",
                         client->w_clientName);
            else if (windGrabber != nullptr)
                snprintf(reason, sizeof reason, "'%s' window is grabbing all input.",
                         client->w_clientName);
            else
                snprintf(reason, sizeof reason, "Did you point to the correct window?");
            TxError("Unknown command.  (%s)\n", reason);
            return 0;
        }
        // Help is handled here because it needs both tables. For "*window" the two are the same
        // table, so the second listing is left out.
        if (globalIndex >= 0 && strncmp(windCommandTable[globalIndex], "help", 4) == 0) {
            TxUseMore();
            windHelp(cmd, "Global", windCommandTable);
            if (client != windWindowClient)
                windHelp(cmd, client->w_clientName, client->w_commandTable);
            TxStopMore();
            return 1;
        }
        // The client table is the global table in this case, so the same entry was found twice.
        // Dropping one index avoids comparing the entry with itself below.
        if (client == windWindowClient) clientIndex = -2;

        if (globalIndex < 0) {
            (*client->w_command)(w, cmd);
        } else if (clientIndex < 0) {
            (*windWindowClient->w_command)(w, cmd);
        } else {
            // Both tables know the word, so a two-entry table decides between them. With the
            // entries zoom and zoo, typing zo fits both and is refused.
            const char *both[3];
            both[0] = windCommandTable[globalIndex];
            both[1] = client->w_commandTable[clientIndex];
            both[2] = nullptr;
            int which = Lookup(cmd->tx_argv[0], both);
            if (which == -1) {
                TxError("That command abbreviation is ambiguous\n");
                return 0;
            }
            if (which == 0)
                (*windWindowClient->w_command)(w, cmd);
            else
                (*client->w_command)(w, cmd);
        }
    }

    // Once no button is held, one level of grab ends with the command. This also covers a release
    // that arrives with no button down: the old mask was 0, so it took a grab above.
    if (WindButtonsDown == 0 && windGrabber != nullptr) WindReleaseInput(windGrabber);
    return 1;
}

// ---- the "*window" client ----

void windClientInit()
{
    // The client has no procedures besides its command procedure. Its table is the one
    // WindSendCommand uses for global commands, which the index handling there depends on.
    windWindowClient = WindAddClient("*window", nullptr, nullptr, nullptr, windCmdInterp,
                                     nullptr, nullptr, nullptr, windCommandTable, nullptr);
}

void windCmdInterp(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_button == TX_NO_BUTTON && cmd->tx_argc > 0) {
        // The index found in windCommandTable selects the procedure in windCommandProcs, so the
        // two arrays must keep the same order.
        int index = Lookup(cmd->tx_argv[0], windCommandTable);
        if (index < 0) {
            ReportBotch("windCmdInterp");
            return;
        }
        (*windCommandProcs[index])(w, cmd);
        // Each typed command becomes its own undo step.
        UndoCloseGroup();
        return;
    }
    switch (cmd->tx_button) {
        case TX_LEFT_BUTTON:
        case TX_MIDDLE_BUTTON:
        case TX_RIGHT_BUTTON:
            windClientButtons(w, cmd);
            break;
        default:
            ReportBotch("windCmdInterp");
            break;
    }
}

void windClientButtons(WindowRec *w, TxCommand *cmd)
{
    // Only a first press can hit the caption or scroll bars, and icons have neither. Clearing
    // windFrameWindow here makes the later release do nothing unless windFrameDown sets it again.
    if (WindButtonsBefore == 0 && (w == nullptr || !(w->w_flags & WIND_ICONIC))) {
        windFrameWindow = nullptr;
        if (w == nullptr) return;

        Rect *a = &w->w_allArea;
        Point *p = &cmd->tx_p;
        // The caption is the top windCaptionHeight rows of the window: with a top of 423 and a
        // height of 13, rows 411 to 423.
        if (WindPackageType == WIND_SHARED_SCREEN && cmd->tx_button == TX_MIDDLE_BUTTON
            && (w->w_flags & WIND_CAPTION) && p->p_x >= a->r_xbot && p->p_x <= a->r_xtop
            && p->p_y >= a->r_ytop - windCaptionHeight + 1 && p->p_y <= a->r_ytop) {
            WindFullScreen(w);
            return;
        }

        if (w->w_flags & WIND_SCROLLBARS) {
            Rect leftBar, botBar, up, down, right, left, zoom;
            windBarLocations(w, &leftBar, &botBar, &up, &down, &right, &left, &zoom);
            if (cmd->tx_button == TX_MIDDLE_BUTTON) {
                Rect *s = &w->w_surfaceArea;
                Rect *b = w->w_bbox;
                Point offset;
                if (windPointIn(p, &leftBar)) {
                    int barHeight = leftBar.r_ytop - leftBar.r_ybot;
                    if (b != nullptr && barHeight != 0) {
                        // The press is scaled from the bar to the bounding box, in long long
                        // because the product can exceed an int. With a box from 0 to 99 and a bar
                        // 200 high, a press 50 above its bottom gives 99 * 50 / 200 = 24.
                        long long y = (long long) (b->r_ytop - b->r_ybot) *
                                      (p->p_y - leftBar.r_ybot) / barHeight;
                        offset.p_x = 0;
                        // The offset brings that position to the middle of the view: if the view
                        // runs from -1 to 100, its middle is 49 and the offset is 24 + 0 - 49 =
                        // -25.
                        offset.p_y =
                            (int) (y + b->r_ybot - ((long long) s->r_ybot + s->r_ytop) / 2);
                        WindScroll(w, &offset, nullptr);
                    }
                    // A press in the bar is used up here even when there is no bounding box to
                    // scroll by.
                    return;
                }
                if (windPointIn(p, &botBar)) {
                    int barWidth = botBar.r_xtop - botBar.r_xbot;
                    if (b != nullptr && barWidth != 0) {
                        long long x = (long long) (b->r_xtop - b->r_xbot) *
                                      (p->p_x - botBar.r_xbot) / barWidth;
                        offset.p_x =
                            (int) (x + b->r_xbot - ((long long) s->r_xbot + s->r_xtop) / 2);
                        offset.p_y = 0;
                        WindScroll(w, &offset, nullptr);
                    }
                    return;
                }
                int sw = w->w_screenArea.r_xtop - w->w_screenArea.r_xbot;
                int sh = w->w_screenArea.r_ytop - w->w_screenArea.r_ybot;
                Point *so = nullptr;
                if (windPointIn(p, &up)) {
                    offset.p_x = 0;
                    // The arrows scroll by one inside area, given in pixels. A negative offset
                    // moves the picture down and so brings the surface above into view; rows 11 to
                    // 410 make a step of 399.
                    offset.p_y = -sh;
                    so = &offset;
                } else if (windPointIn(p, &down)) {
                    offset.p_x = 0;
                    offset.p_y = sh;
                    so = &offset;
                } else if (windPointIn(p, &right)) {
                    offset.p_x = -sw;
                    offset.p_y = 0;
                    so = &offset;
                } else if (windPointIn(p, &left)) {
                    offset.p_x = sw;
                    offset.p_y = 0;
                    so = &offset;
                }
                // A press that hit no arrow goes on to the zoom box.
                if (so != nullptr) {
                    WindScroll(w, nullptr, so);
                    return;
                }
            }
            if (windPointIn(p, &zoom)) {
                switch (cmd->tx_button) {
                    case TX_MIDDLE_BUTTON: WindView(w); break;
                    // The factor applies to the surface shown, not to the picture: 2.0 shows twice
                    // as much in each direction, and 0.5 half as much.
                    case TX_LEFT_BUTTON: WindZoom(w, 2.0f); break;
                    case TX_RIGHT_BUTTON: WindZoom(w, 0.5f); break;
                }
                return;
            }
        }
    }

    // Frames are moved and resized here only when the program draws them.
    if (WindPackageType == WIND_UNTOUCHED_WINDOWS || WindPackageType == WIND_SEPARATE_WINDOWS)
        return;
    // The middle button takes no part in moving or resizing.
    if (cmd->tx_button == TX_MIDDLE_BUTTON) return;
    // This is the release that follows a press already used up by a scroll bar or the zoom box.
    if (cmd->tx_buttonAction == TX_BUTTON_UP && windFrameWindow == nullptr) return;
    switch (cmd->tx_buttonAction) {
        case TX_BUTTON_DOWN: windFrameDown(w, cmd); break;
        case TX_BUTTON_UP: windFrameUp(w, cmd); break;
        default: TxError("windClientButtons failed!!.\n"); break;
    }
}

void windFrameDown(WindowRec *w, TxCommand *cmd)
{
    // A first press starts the operation on a copy of the frame. The window itself changes only in
    // windFrameUp, when the last button is released.
    if (WindButtonsBefore == 0) {
        if (w == nullptr) return;
        windFrameRect = w->w_frameArea;
        windFrameWindow = w;
        windFrameButton = cmd->tx_button;
    }
    // A second button pressed outside any frame operation has nothing to act on.
    if (windFrameWindow == nullptr) return;

    // With both buttons held the pointer picks the corner. The operation itself stays the one
    // begun by the first button.
    if ((WindButtonsDown & TX_LEFT_BUTTON) && (WindButtonsDown & TX_RIGHT_BUTTON)) {
        windFrameCorner = windCornerNearest(&cmd->tx_p, &windFrameRect);
    } else if (cmd->tx_button == TX_LEFT_BUTTON) {
        // The left button alone moves the window by its lower left corner; the right button alone
        // drags the upper right corner.
        windFrameCorner = 0;
        windCornerCursor(windFrameButton, windFrameCorner);
    } else if (cmd->tx_button == TX_RIGHT_BUTTON) {
        windFrameCorner = 2;
        windCornerCursor(windFrameButton, windFrameCorner);
    }
}

void windFrameUp(WindowRec *, TxCommand *cmd)
{
    // While another button is still held, a release only picks the corner again. Pressing left,
    // then right, then letting go of left still ends as a move, by the corner nearest the pointer
    // at that moment.
    if (WindButtonsDown != 0) {
        windFrameCorner = windCornerNearest(&cmd->tx_p, &windFrameRect);
        windCornerCursor(windFrameButton, windFrameCorner);
        return;
    }
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(0);
    if (cmd->tx_button == TX_LEFT_BUTTON || cmd->tx_button == TX_RIGHT_BUTTON) {
        // The first button decides, not the one released last. The same flag goes to WindReframe,
        // so the contents travel with a moved frame but stay put on a resize.
        bool move = (windFrameButton == TX_LEFT_BUTTON);
        windMoveRect(move, windFrameCorner, &cmd->tx_p, &windFrameRect);
        WindReframe(windFrameWindow, &windFrameRect, false, move);
    }
    windFrameWindow = nullptr;
}

int windCornerNearest(Point *p, Rect *frame)
{
    Rect r = *frame;
    // Clipping to the screen measures from the middle of the visible part, so a frame that is
    // partly off the screen still offers all four corners.
    windClip(&r, &GrScreenRect);
    int midx = (r.r_xbot + r.r_xtop) / 2;
    int midy = (r.r_ybot + r.r_ytop) / 2;
    // A point exactly on a middle line counts as right or upper: for a frame from 0 to 100 both
    // ways, (50, 20) gives corner 1.
    if (p->p_x < midx) return (p->p_y < midy) ? 0 : 3;
    return (p->p_y < midy) ? 1 : 2;
}

void windCornerCursor(int firstButton, int corner)
{
    // Corners run round the frame, but the cursors have the two upper ones in the other order, so
    // 2 and 3 change places: corner 2 gives 10 + 3 = 13 for the left button and 17 otherwise.
    static const int k[4] = {0, 1, 3, 2};
    int cursor = ((firstButton == TX_LEFT_BUTTON) ? 10 : 14) + k[corner & 3];
    if (GrSetCursorProc != nullptr) (*GrSetCursorProc)(cursor);
}

void windMoveRect(bool move, int corner, Point *p, Rect *r)
{
    if (move) {
        // Moving keeps the size and puts the chosen corner on the point. For (0, 0)-(100, 50),
        // corner 2 and the point (110, 40), the shift is (10, -10) and the result (10, -10)-(110,
        // 40).
        int dx = 0, dy = 0;
        switch (corner) {
            case 0: dx = p->p_x - r->r_xbot; dy = p->p_y - r->r_ybot; break;
            case 1: dx = p->p_x - r->r_xtop; dy = p->p_y - r->r_ybot; break;
            case 2: dx = p->p_x - r->r_xtop; dy = p->p_y - r->r_ytop; break;
            case 3: dx = p->p_x - r->r_xbot; dy = p->p_y - r->r_ytop; break;
        }
        r->r_xbot += dx;
        r->r_xtop += dx;
        r->r_ybot += dy;
        r->r_ytop += dy;
        return;
    }
    // Resizing moves only the chosen corner; the opposite one stays where it is.
    switch (corner) {
        case 0: r->r_xbot = p->p_x; r->r_ybot = p->p_y; break;
        case 1: r->r_xtop = p->p_x; r->r_ybot = p->p_y; break;
        case 2: r->r_xtop = p->p_x; r->r_ytop = p->p_y; break;
        case 3: r->r_xbot = p->p_x; r->r_ytop = p->p_y; break;
    }
    // Dragging past the opposite side turns the rectangle over, so the sides are swapped back into
    // order. With x from 0 to 100 and corner 0 dragged to 120, the result is 100 to 120.
    if (r->r_xbot > r->r_xtop) {
        int t = r->r_xbot;
        r->r_xbot = r->r_xtop;
        r->r_xtop = t;
    }
    if (r->r_ybot > r->r_ytop) {
        int t = r->r_ybot;
        r->r_ybot = r->r_ytop;
        r->r_ytop = t;
    }
}

// ---- help ----

void windHelp(TxCommand *cmd, const char *clientName, const char *const *table)
{
    char name[100];
    char pattern[200];
    bool wizard;

    if (cmd->tx_argc >= 3) {
        TxError("Usage:  help [pattern]\n");
        return;
    }
    // WindSendCommand may call this twice in a row, so an interrupt during the first listing also
    // suppresses the second.
    if (SigInterruptPending) return;

    snprintf(name, sizeof name, "%s", clientName);
    // "layout" is printed as "Layout"; "*window" is unchanged, as its first character is not a
    // letter.
    if (islower((unsigned char) name[0])) name[0] = (char) toupper((unsigned char) name[0]);
    TxPrintf("\n");

    if (cmd->tx_argc == 2 && strcmp(cmd->tx_argv[1], "wizard") == 0) {
        wizard = true;
        snprintf(pattern, sizeof pattern, "*");
        TxPrintf("Wizard %s Commands\n", name);
        TxPrintf("----------------------\n");
    } else {
        // The argument is wrapped in stars so that it matches anywhere. It is cut at 195
        // characters, which with two stars and the terminating zero still fits the 200 bytes.
        wizard = false;
        if (cmd->tx_argc == 2)
            snprintf(pattern, sizeof pattern, "*%.195s*", cmd->tx_argv[1]);
        else
            snprintf(pattern, sizeof pattern, "*");
        TxPrintf("%s Commands\n", name);
        TxPrintf("---------------\n");
    }

    for (const char *const *entry = table; *entry != nullptr; entry++) {
        if (SigInterruptPending) return;
        // Entries that begin with a star are wizard commands; they appear in the wizard listing
        // and nowhere else.
        if (((*entry)[0] == '*') != wizard) continue;
        // The whole entry is matched, so a pattern also finds words in the description after the
        // command name.
        if (Match(pattern, *entry)) TxPrintf("%s\n", *entry);
    }
}

// ---- debugging prints ----

void windPrintWindow(WindowRec *w)
{
    TxPrintf("\nWindow %d: '%s'\n", w->w_id, w->w_caption ? w->w_caption : "");
    TxPrintf("  Client %lx  Surface %lx \n", (unsigned long) w->w_client,
             (unsigned long) w->w_surface);
    TxPrintf("  All area (%d, %d) (%d, %d)\n", w->w_allArea.r_xbot, w->w_allArea.r_ybot,
             w->w_allArea.r_xtop, w->w_allArea.r_ytop);
    TxPrintf("  Screen area (%d, %d) (%d, %d)\n", w->w_screenArea.r_xbot,
             w->w_screenArea.r_ybot, w->w_screenArea.r_xtop, w->w_screenArea.r_ytop);
    TxPrintf("  Frame area (%d, %d) (%d, %d)\n", w->w_frameArea.r_xbot, w->w_frameArea.r_ybot,
             w->w_frameArea.r_xtop, w->w_frameArea.r_ytop);
    if (w->w_obscuredBy != nullptr) {
        TxPrintf("  These areas obscure the window:\n");
        for (LinkedRect *lr = w->w_obscuredBy; lr != nullptr; lr = lr->r_next)
            TxPrintf("    (%d, %d) (%d, %d) \n", lr->r_r.r_xbot, lr->r_r.r_ybot,
                     lr->r_r.r_xtop, lr->r_r.r_ytop);
    } else {
        TxPrintf("  No areas obscure the window.\n");
    }
    TxPrintf("  Surface area (%d, %d) (%d, %d) \n", w->w_surfaceArea.r_xbot,
             w->w_surfaceArea.r_ybot, w->w_surfaceArea.r_xtop, w->w_surfaceArea.r_ytop);
    // Origin and scale are fixed-point numbers in which 4096 stands for one: a scale of 16384
    // means 4 pixels to a surface unit.
    TxPrintf("  Origin (%d, %d)\n", w->w_origin.p_x, w->w_origin.p_y);
    TxPrintf("  Scale %d\n", w->w_scale);
}

void windDump()
{
    TxPrintf("\n\n------------ Clients ----------\n");
    for (WindClientRec *rc = windClientList; rc != nullptr; rc = rc->w_nextClient)
        TxPrintf("'%10s'  %lx %lx %lx %lx\n", rc->w_clientName, (unsigned long) rc->w_create,
                 (unsigned long) rc->w_delete, (unsigned long) rc->w_redisplay,
                 (unsigned long) rc->w_command);
    TxPrintf("\n");
    // Windows are printed from the top one down.
    for (WindowRec *w = windTopWindow; w != nullptr; w = w->w_next) windPrintWindow(w);
}

void windPrintCommand(TxCommand *cmd)
{
    if (cmd->tx_button != TX_NO_BUTTON) {
        switch (cmd->tx_button) {
            case TX_LEFT_BUTTON: TxPrintf("Left"); break;
            case TX_MIDDLE_BUTTON: TxPrintf("Middle"); break;
            case TX_RIGHT_BUTTON: TxPrintf("Right"); break;
            default: TxPrintf("STRANGE"); break;
        }
        TxPrintf(" button ");
        // Any action other than a press is printed as "up".
        TxPrintf("%s", cmd->tx_buttonAction == TX_BUTTON_DOWN ? "down" : "up");
    } else {
        for (int i = 0; i < cmd->tx_argc; i++) TxPrintf(" '%s'", cmd->tx_argv[i]);
    }
    TxPrintf(" at (%d, %d)\n", cmd->tx_p.p_x, cmd->tx_p.p_y);
}

// ---- for the tests ----

void WindReset()
{
    // Deletion asks the client; a client that refuses keeps its window.
    for (WindowRec *w = windTopWindow; w != nullptr;) {
        // The link is read first, because WindDelete may free the window.
        WindowRec *next = w->w_next;
        WindDelete(w);
        w = next;
    }
    while (windGrabber != nullptr) WindReleaseInput(windGrabber);
    // With both masks at 0 the next press counts as a first press again and takes a new grab.
    WindButtonsDown = 0;
    WindButtonsBefore = 0;
    windFrameWindow = nullptr;
    WindPackageType = WIND_SHARED_SCREEN;
    WindMaxWindows = 32;
    WindNewWindowsHaveScrollBars = true;
    WindSetLayoutProcs(nullptr, nullptr);
    // The update comes last, so it runs with the windows gone and the default settings back in
    // place.
    WindUpdate();
}

// The X11 display types "XWIND" and "X11": their initialisation and the
// link to the event relay. The editor reads no X events itself: the relay
// program watches its windows and writes their events into a pipe, and the
// editor writes the identifier of every X window it makes into another.
// Events become input events (keys, buttons) or window operations
// (exposure, resizing); standard input stays a second input device.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "graphics/grX11Int.h"
#include "graphics/grX11Record.h"
#include "signals/signals.h"
#include "textio/textio.h"

int grx11RelayPid = 0;
static int grx11ForkSystem()
{
    return (int)fork();
}
int (*grx11ForkProc)() = grx11ForkSystem;

static const char grx11RelayName[] = "eventfeeder";
static const char grx11RelayPath[] = ". ~cad/bin";

// The editor's ends of the pipes: events in, window identifiers out.
static int grx11EventFd = -1;
static int grx11WindowFd = -1;

static void grx11CloseFd(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

static void grx11CloseOnExec(int fd)
{
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Reads exactly n bytes; FALSE at the end of the pipe or on an error.
static bool grx11ReadAll(int fd, unsigned char *buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += (size_t)r;
    }
    return true;
}

// ---- the relay's life ----

// Whether the relay still runs. A relay that some other wait has reaped
// has a process id that may already belong to another process.
static bool grx11RelayAlive()
{
    if (grx11RelayPid <= 0)
        return false;
    int status;
    pid_t r;
    do r = waitpid(grx11RelayPid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return true;
    grx11RelayPid = 0;
    return false;
}

void grx11StopRelay()
{
    if (grx11EventFd >= 0) {
        TxDelete1InputDevice(grx11EventFd);
        grx11CloseFd(&grx11EventFd);
    }
    grx11CloseFd(&grx11WindowFd);
    if (grx11RelayAlive()) {
        kill(grx11RelayPid, SIGKILL);
        ChildWait(grx11RelayPid, nullptr);
    }
    grx11RelayPid = 0;
}

// The relay has gone: windows take no more input, standard input does.
static void grx11RelayGone()
{
    TxError("The X event relay has ended: the windows take no more input, standard input still "
            "does.\n");
    grx11StopRelay();
}

void grx11AnnounceWindow(unsigned long xw, unsigned int waitMicroseconds)
{
    if (grx11WindowFd < 0 || !grx11RelayAlive())
        return;
    uint32_t id = (uint32_t)xw;
    // A relay that died must not kill the editor with a broken pipe.
    struct sigaction ignore, old;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    ssize_t n;
    do n = write(grx11WindowFd, &id, sizeof id);
    while (n < 0 && errno == EINTR);
    sigaction(SIGPIPE, &old, nullptr);
    if (n != (ssize_t)sizeof id) {
        grx11RelayGone();
        return;
    }
    kill(grx11RelayPid, SIGTERM);
    // The relay's time to start watching the window, whatever signals come.
    struct timespec left = {(time_t)(waitMicroseconds / 1000000),
                            (long)(waitMicroseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) < 0 && errno == EINTR) {
    }
}

// ---- reading the relay's records ----

static WindowRec *grx11WindowOf(uint32_t xw)
{
    HashEntry *h = HashLookOnly(&grXwindowTable, (const void *)(uintptr_t)xw);
    return h != nullptr ? (WindowRec *)h->h_value : nullptr;
}

WindowRec *grx11TranslateInput(const unsigned char *rec, int type, char ch, TxInputEvent *event)
{
    uint32_t xw = GrxWord(rec, GRX_OFF_INPUT_WINDOW);
    WindowRec *w = grx11WindowOf(xw);
    // A late event of a window deleted meanwhile.
    if (w == nullptr)
        return nullptr;

    uint32_t detail = GrxWord(rec, GRX_OFF_INPUT_DETAIL);
    event->txe_ch = 0;
    if (type == GRX_KEYPRESS) {
        event->txe_button = TX_NO_BUTTON;
        event->txe_ch = ch == '\r' ? '\n' : ch;
        event->txe_buttonAction =
            (int)(((GrxWord(rec, GRX_OFF_INPUT_STATE) & 017) << 8) | (detail & 0377));
    } else {
        // Other buttons read as keys of no character.
        event->txe_button = detail == 1   ? TX_LEFT_BUTTON
                            : detail == 2 ? TX_MIDDLE_BUTTON
                            : detail == 3 ? TX_RIGHT_BUTTON
                                          : TX_NO_BUTTON;
        event->txe_buttonAction = type == GRX_BUTTONPRESS ? TX_BUTTON_DOWN : TX_BUTTON_UP;
    }
    int h = w->w_allArea.r_ytop;
    event->txe_p.p_x = GrxInt(rec, GRX_OFF_INPUT_X);
    event->txe_p.p_y = h - GrxInt(rec, GRX_OFF_INPUT_Y);
    event->txe_wid = w->w_id;
    return w;
}

static void grx11InputEvent(const unsigned char *rec, int type, char ch)
{
    TxInputEvent translated;
    WindowRec *w = grx11TranslateInput(rec, type, ch, &translated);
    if (w == nullptr)
        return;
    grCurrentWindow = w;
    grCurrentXWindow = (Window)w->w_driverData;
    TxInputEvent *event = TxNewEvent();
    *event = translated;
    TxAddEvent(event);
}

static void grx11Expose(const unsigned char *rec)
{
    WindowRec *w = grx11WindowOf(GrxWord(rec, GRX_OFF_EXPOSE_WINDOW));
    if (w == nullptr)
        return;
    int h = w->w_allArea.r_ytop;
    int x = GrxInt(rec, GRX_OFF_EXPOSE_X), y = GrxInt(rec, GRX_OFF_EXPOSE_Y);
    int width = GrxInt(rec, GRX_OFF_EXPOSE_WIDTH), height = GrxInt(rec, GRX_OFF_EXPOSE_HEIGHT);
    Rect area = {{x, h - (y + height)}, {x + width, h - y}};
    grx11WindAreaChanged(w, &area);
    grx11WindUpdate();
}

static void grx11CreateNotify(const unsigned char *rec)
{
    WindowRec *w = grx11WindowOf(GrxWord(rec, GRX_OFF_CREATE_PARENT));
    if (w == nullptr) {
        TxPrintf("CreateNotify: w = %d.\n", 0);
        return;
    }
    SigDisableInterrupts();
    grx11WindView(w);
    SigEnableInterrupts();
}

void (*grx11ConfigureHook)(WindowRec *w, int width, int height) = nullptr;

static void grx11Configure(const unsigned char *rec)
{
    WindowRec *w = grx11WindowOf(GrxWord(rec, GRX_OFF_CONFIG_WINDOW));
    if (w == nullptr)
        return;
    int s = GrScreenRect.r_ytop;
    int x = GrxInt(rec, GRX_OFF_CONFIG_X), y = GrxInt(rec, GRX_OFF_CONFIG_Y);
    int width = GrxInt(rec, GRX_OFF_CONFIG_WIDTH), height = GrxInt(rec, GRX_OFF_CONFIG_HEIGHT);
    Rect frame = {{x, s - (y + height)}, {x + width, s - y}};
    bool hooked = grx11ConfigureHook != nullptr;
    if (hooked) {
        SigDisableInterrupts();
        (*grx11ConfigureHook)(w, width, height);
    }
    grx11WindReframe(w, &frame);
    grx11WindRedisplay(w);
    if (hooked)
        SigEnableInterrupts();
}

void grx11ReadRelayEvent(int fd, ClientData)
{
    unsigned char rec[GRX_RECORD_SIZE];
    if (!grx11ReadAll(fd, rec, sizeof rec)) {
        grx11RelayGone();
        return;
    }
    int type = (int)GrxWord(rec, GRX_OFF_TYPE);
    switch (type) {
    case GRX_KEYPRESS: {
        unsigned char ch;
        if (!grx11ReadAll(fd, &ch, 1)) {
            grx11RelayGone();
            return;
        }
        grx11InputEvent(rec, type, (char)ch);
        break;
    }
    case GRX_BUTTONPRESS:
    case GRX_BUTTONRELEASE: grx11InputEvent(rec, type, 0); break;
    case GRX_EXPOSE: grx11Expose(rec); break;
    case GRX_CREATENOTIFY: grx11CreateNotify(rec); break;
    case GRX_CONFIGURENOTIFY: grx11Configure(rec); break;
    default: break;
    }
}

void grx11ReadStdin(int fd, ClientData)
{
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    TxInputEvent *event = TxNewEvent();
    event->txe_button = n == 1 ? TX_NO_BUTTON : TX_EOF;
    event->txe_buttonAction = 0;
    event->txe_ch = n == 1 ? c : 0;
    event->txe_wid = WIND_NO_WINDOW;
    event->txe_p.p_x = 100;
    event->txe_p.p_y = 100;
    TxAddEvent(event);
}

// ---- the display types ----

// Starts the relay with the two pipe ends it works with. FALSE only when
// the program cannot be found; a relay that cannot be forked or run leaves
// the editor with standard input alone.
static bool grx11StartRelay()
{
    int events[2], windows[2];
    if (pipe(events) < 0) {
        perror("zamix");
        return false;
    }
    if (pipe(windows) < 0) {
        perror("zamix");
        close(events[0]);
        close(events[1]);
        return false;
    }
    // Only the relay holds the ends it uses: when the editor ends, for
    // whatever reason, the relay sees its pipe close and ends too.
    grx11CloseOnExec(events[0]);
    grx11CloseOnExec(windows[1]);
    grx11EventFd = events[0];
    grx11WindowFd = windows[1];
    TxAdd1InputDevice(grx11EventFd, grx11ReadRelayEvent, nullptr);

    char *found = nullptr;
    FILE *f = PathOpen(grx11RelayName, "r", nullptr, grx11RelayPath, nullptr, &found);
    if (f == nullptr) {
        TxError("Couldn't find helper process %s in search path \"%s\"\n", grx11RelayName,
                grx11RelayPath);
        uint32_t zero = 0;
        ssize_t written = write(events[1], &zero, sizeof zero);
        (void)written;
        close(events[1]);
        close(windows[0]);
        grx11StopRelay();
        return false;
    }
    char *program = StrDup(nullptr, found);
    fclose(f);

    char arg[40];
    snprintf(arg, sizeof arg, "%d %d", windows[0], events[1]);
    TxFlush();
    int pid = (*grx11ForkProc)();
    if (pid == 0) {
        execl(program, program, arg, (char *)nullptr);
        TxError("Couldn't execute helper process \"%s\".\n", program);
        TxFlush();
        _exit(656);
    }
    close(events[1]);
    close(windows[0]);
    if (pid < 0) {
        TxError("Couldn't start helper process \"%s\": %s\n", program, strerror(errno));
        TxError("The windows take no input; standard input does.\n");
        grx11StopRelay();
    } else {
        ChildRegister(pid);
        grx11RelayPid = pid;
    }
    freeZamix(program);
    return true;
}

bool GrX11SetDisplay(char *type, char *, char *)
{
    GrSeparateWindows = true;
    GrCursorType = "bw";
    grXrequestedPlanes = strlen(type) > 5 ? atoi(type + 5) : 0;
    GrScrollBarWidth = 14;

    return grx11StartDisplay(grx11FillDriverTable, GrX11Init);
}

bool grx11StartDisplay(void (*fillTable)(), bool (*init)())
{
    if (!grx11StartRelay())
        return false;
    // The relay's time to open the display.
    if (grx11RelayPid > 0)
        sleep(1);
    (*fillTable)();
    TxAdd1InputDevice(fileno(stdin), grx11ReadStdin, nullptr);

    if (!(*init)()) {
        grx11StopRelay();
        return false;
    }
    GrScreenRect.r_xbot = 0;
    GrScreenRect.r_ybot = 0;
    GrScreenRect.r_xtop = DisplayWidth(grXdpy, grXscreen);
    GrScreenRect.r_ytop = DisplayHeight(grXdpy, grXscreen);
    return true;
}

// eventfeeder: the editor's X event relay. Started by the editor with one
// argument, "<in> <out>": the descriptor it reads X window identifiers from
// (4 bytes each, the editor's byte order) and the one it writes events to.
// For every window it is told about it selects keys, buttons, exposure and
// changes of size, and writes each such event as a 96-byte record laid out
// as the X library's event structure on a 32-bit machine; a key record is
// followed by one byte, the character the key types (0 for none). It ends
// when either pipe closes or the X connection dies.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "graphics/grX11Record.h"

static const long efEventMask =
    KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;

static int efOut = -1;

// The editor sends this after each identifier it writes; the identifier is
// read when the pipe is readable, so the signal need only wake the wait.
static void efOnTerm(int) {}

static int efIOError(Display *)
{
    _exit(0);
}

// Windows deleted before their identifier is read give errors that do not
// matter.
static int efXError(Display *, XErrorEvent *)
{
    return 0;
}

// The editor must get all of a record or none: a pipe write of this size
// is atomic.
static void efWrite(const unsigned char *buf, size_t n)
{
    ssize_t w;
    do w = write(efOut, buf, n);
    while (w < 0 && errno == EINTR);
    if (w != (ssize_t)n)
        exit(0);
}

static GrxInputFields efInput(const XKeyEvent &e)
{
    GrxInputFields f;
    f.serial = (uint32_t)e.serial;
    f.sendEvent = e.send_event != 0;
    f.window = (uint32_t)e.window;
    f.root = (uint32_t)e.root;
    f.subwindow = (uint32_t)e.subwindow;
    f.time = (uint32_t)e.time;
    f.x = e.x;
    f.y = e.y;
    f.xRoot = e.x_root;
    f.yRoot = e.y_root;
    f.state = e.state;
    f.detail = e.keycode;
    f.sameScreen = e.same_screen != 0;
    return f;
}

static void efRelay(XEvent &ev)
{
    unsigned char rec[GRX_RECORD_SIZE + 1];
    switch (ev.type) {
    case KeyPress: {
        char text[8];
        KeySym ks;
        int n = XLookupString(&ev.xkey, text, sizeof text, &ks, nullptr);
        // Shift, control and the like only change the next key.
        if (IsModifierKey(ks))
            return;
        GrxPackInput(rec, GRX_KEYPRESS, efInput(ev.xkey));
        rec[GRX_RECORD_SIZE] = n > 0 ? (unsigned char)text[0] : 0;
        efWrite(rec, GRX_RECORD_SIZE + 1);
        return;
    }
    case ButtonPress:
    case ButtonRelease: {
        // A button event has a key event's layout, the button in the
        // key code's place.
        XKeyEvent k;
        const XButtonEvent &b = ev.xbutton;
        k.serial = b.serial;
        k.send_event = b.send_event;
        k.window = b.window;
        k.root = b.root;
        k.subwindow = b.subwindow;
        k.time = b.time;
        k.x = b.x;
        k.y = b.y;
        k.x_root = b.x_root;
        k.y_root = b.y_root;
        k.state = b.state;
        k.keycode = b.button;
        k.same_screen = b.same_screen;
        GrxPackInput(rec, ev.type == ButtonPress ? GRX_BUTTONPRESS : GRX_BUTTONRELEASE, efInput(k));
        efWrite(rec, GRX_RECORD_SIZE);
        return;
    }
    case Expose: {
        const XExposeEvent &e = ev.xexpose;
        GrxPackExpose(rec, (uint32_t)e.serial, e.send_event != 0, (uint32_t)e.window, e.x, e.y,
                      e.width, e.height, e.count);
        efWrite(rec, GRX_RECORD_SIZE);
        return;
    }
    case ConfigureNotify: {
        const XConfigureEvent &e = ev.xconfigure;
        GrxConfigureFields f;
        f.serial = (uint32_t)e.serial;
        f.sendEvent = e.send_event != 0;
        f.event = (uint32_t)e.event;
        f.window = (uint32_t)e.window;
        f.x = e.x;
        f.y = e.y;
        f.width = e.width;
        f.height = e.height;
        f.border = e.border_width;
        f.above = (uint32_t)e.above;
        f.overrideRedirect = e.override_redirect != 0;
        GrxPackConfigure(rec, f);
        efWrite(rec, GRX_RECORD_SIZE);
        return;
    }
    default: return;
    }
}

int main(int argc, char **argv)
{
    int in, out;
    char extra;
    if (argc != 2 || sscanf(argv[1], "%d %d %c", &in, &out, &extra) != 2 || in < 0 || out < 0) {
        fprintf(stderr, "Usage: eventfeeder \"<window descriptor> <event descriptor>\"\n");
        return 2;
    }
    efOut = out;

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = efOnTerm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    // Interrupts typed at the editor's terminal are the editor's.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
    sigaction(SIGTSTP, &sa, nullptr);
    // The editor may have blocked the announcement signal when it forked.
    sigset_t announce;
    sigemptyset(&announce);
    sigaddset(&announce, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &announce, nullptr);

    Display *dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        fprintf(stderr, "eventfeeder: cannot open the X display\n");
        return 1;
    }
    XSetIOErrorHandler(efIOError);
    XSetErrorHandler(efXError);

    unsigned char ids[64];
    size_t have = 0;
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            efRelay(ev);
        }
        struct pollfd fds[3] = {{ConnectionNumber(dpy), POLLIN, 0}, {in, POLLIN, 0}, {out, 0, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // The editor closed its end of the event pipe.
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL))
            return 0;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            ssize_t n = read(in, ids + have, sizeof ids - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 0;
            have += (size_t)n;
            size_t used = 0;
            for (; have - used >= 4; used += 4) {
                uint32_t id;
                memcpy(&id, ids + used, 4);
                XSelectInput(dpy, (Window)id, efEventMask);
            }
            memmove(ids, ids + used, have - used);
            have -= used;
            XFlush(dpy);
        }
    }
}

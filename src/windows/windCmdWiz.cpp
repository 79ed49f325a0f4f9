// windows: the wizard commands of the "*window" client, for those who
// debug the program.

#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/graphics.h"
#include "main/main.h"
#include "misc/misc.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windCmd.h"
#include "windows/windInt.h"
#include "windows/windows.h"

// Gives developers a view into the running program: a deliberate crash, the open descriptors,
// drawing speed, allocator tracing and statistics, processor time, and switches for profiling and
// command tracing. Handlers check their words, call the facility concerned and print what it
// returns. Output written directly to stdout is preceded by a flush of the Tx text, so that the
// two do not mix. Little is kept between calls: the running times in windRunstatsCmd and the flag
// that windDebugCmd flips.
void windCrashCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage:  *crash\n");
        return;
    }
    TxPrintf("OK -- crashing...\n");
    // An abort does not write out buffered text, so without this flush the message could be lost.
    TxFlush();
    NiceAbort();
}

void windFilesCmd(WindowRec *, TxCommand *cmd)
{
    // Any argument switches from the descriptor table to the list of file locks.
    if (cmd->tx_argc > 1) {
        flock_print_list();
        return;
    }
    int open = 0, unopened = 0;
    // Only descriptors 0 to 19 are examined, and the totals at the end refer to these twenty
    // alone.
    for (int fd = 0; fd < 20; fd++) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            // EBADF means that the descriptor is not in use. Other errors are printed and enter
            // neither total, so the two counts can add up to less than 20.
            if (errno == EBADF) {
                unopened++;
                continue;
            }
            const char *text = strerror(errno);
            if (text == nullptr || strncmp(text, "Unknown error", 13) == 0)
                TxError("file descriptor %d: unknown error\n", fd);
            else
                TxError("file descriptor %d: %s\n", fd, text);
            continue;
        }
        const char *type;
        // S_IFMT keeps the file type and strips the permission bits, which would otherwise keep
        // the cases from matching.
        switch (st.st_mode & S_IFMT) {
            case S_IFCHR: type = "character special"; break;
            case S_IFDIR: type = "directory"; break;
            case S_IFBLK: type = "block special"; break;
            case S_IFREG: type = "regular"; break;
            case S_IFLNK: type = "symbolic link"; break;
            case S_IFSOCK: type = "socket"; break;
            default: type = "unknown"; break;
        }
        TxError("file descriptor %d: open  (type: '%s', inode number %ld)\n", fd, type,
                (long) st.st_ino);
        open++;
    }
    TxError("%d open files, %d unopened file descriptors left\n", open, unopened);
}

// Measures drawing speed. Without a style it redraws the whole window count times; with one it
// fills the window's inside count times with a grid of boxes in that style.
void windGrstatsCmd(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_argc < 2 || cmd->tx_argc > 3) {
        TxError("Usage: grstats num [ style ]\n");
        return;
    }
    if (!StrIsInt(cmd->tx_argv[1]) || (cmd->tx_argc == 3 && !StrIsInt(cmd->tx_argv[2]))) {
        TxError("Count & style must be numeric\n");
        return;
    }
    // Held to an int, so that a huge negative count does not wrap to a
    // huge positive one.
    int count = StrToIntClamped(cmd->tx_argv[1]);
    // The value -1 stands for "no style given" and selects the redraw test throughout the
    // function.
    int style = (cmd->tx_argc == 3) ? atoi(cmd->tx_argv[2]) : -1;
    // Only the styles of the table exist.
    if (cmd->tx_argc == 3 && (style < 0 || style >= GR_NUM_STYLES)) {
        TxError("Usage: grstats num [ style ]\n");
        return;
    }
    if (w == nullptr) {
        TxError("Point to a window first.\n");
        return;
    }

    struct tms last, delta;
    memset(&last, 0, sizeof last);
    // Damage already waiting is drawn before the clock starts, so it is not charged to the test.
    // The first RunStats call sets the starting point in last, and the rectangle count is zeroed
    // after it.
    WindUpdate();
    RunStats(RS_TINCR, &last, &delta);
    grNumRects = 0;

    // The window stays locked for the whole box test and is released at the end of the function.
    // An interrupt only leaves the loop, so it still reaches that unlock.
    if (style >= 0) {
        (*GrLockProc)(w, true);
        GrDrawStyledBox(&w->w_screenArea, GR_STYLE_CLEAR);
    }
    for (int i = 0; i < count && !SigInterruptPending; i++) {
        if (style < 0) {
            // Marking alone draws nothing, so each round needs its own WindUpdate. No lock is held
            // here, since the redisplay code takes its own.
            WindAreaChanged(w, &w->w_allArea);
            WindUpdate();
            continue;
        }
        GrSetStuff(style);
        Rect *sa = &w->w_screenArea;
        // Boxes reach 14 beyond their origin and start every 20 pixels, so they never overlap. The
        // grid begins 7 pixels outside the area, which makes clipping part of the test: an area
        // from 0 to 100 gives origins -7, 13, 33, 53, 73 and 93.
        for (int x = sa->r_xbot - 7; x <= sa->r_xtop; x += 20) {
            for (int y = sa->r_ybot - 7; y <= sa->r_ytop; y += 20) {
                Rect box;
                box.r_xbot = x;
                box.r_ybot = y;
                box.r_xtop = x + 14;
                box.r_ytop = y + 14;
                GrClipBox(&box);
            }
        }
    }
    // The time is taken before anything is printed, so the report does not count itself.
    char *text = RunStats(RS_TINCR, &last, &delta);
    int rects = grNumRects;
    int us = (int) delta.tms_utime * 16666;
    // Both divisors are raised to at least 1, since a short run can show no time and a count of 0
    // or less draws nothing. At 50 uS per rectangle the rate comes to 20000 per second.
    int perRect = us / (rects > 0 ? rects : 1);
    int rate = 1000000 / (perRect > 0 ? perRect : 1);
    TxPrintf("[%s]\n%d rectangles, %d uS, %d uS/rectangle, %d rects/sec\n", text, rects, us,
             perRect, rate);
    if (style >= 0) (*GrUnlockProc)(w);
}

void windMallocCmd(WindowRec *, TxCommand *cmd)
{
    static const char *const subcommands[] = {"all", "off", "on", "only", "watch", "unwatch",
                                              nullptr};
    // Runs parallel to subcommands: "only" is entry 3 there, and codes[3] is 4, the case that
    // calls mallocTraceOnlyWatched(1). A new word needs an entry at the same place in both tables.
    static const int codes[] = {5, 1, 0, 4, 2, 3};

    if (cmd->tx_argc < 2 || cmd->tx_argc > 3) {
        TxError("Usasge: *malloc cmd [arg]\n");
        return;
    }
    // A numeric word asks for a trial allocation of that many bytes. An empty word is kept out of
    // this branch and goes to Lookup like any other name.
    if (cmd->tx_argv[1][0] != '\0' && StrIsInt(cmd->tx_argv[1])) {
        int n;
        if (!StrToInt(cmd->tx_argv[1], &n)) {
            // Never a wrapped size.
            TxError("Number of bytes out of range: %s\n", cmd->tx_argv[1]);
            return;
        }
        if (n < 0) {
            TxError("Number of bytes must be >= 0\n");
            return;
        }
        void *p = mallocZamix((size_t) n);
        TxPrintf("Malloc(%d) returned 0x%lx\n", n, (unsigned long) p);
        if (!mallocVerify()) TxError("ERROR:  mallocVerify() returned FALSE!\n");
        return;
    }
    int which = Lookup(cmd->tx_argv[1], subcommands);
    if (which < 0) {
        TxError("Unrecognized subcommand: %s\n", cmd->tx_argv[1]);
        TxError("Valid subcommands:");
        for (int i = 0; subcommands[i] != nullptr; i++) TxError(" %s", subcommands[i]);
        TxError("\n");
        return;
    }
    unsigned long addr;
    switch (codes[which]) {
        case 0: mallocTraceOn(cmd->tx_argc == 3 ? cmd->tx_argv[2] : "malloc.out"); break;
        case 1: mallocTraceOff(); break;
        case 4: mallocTraceOnlyWatched(1); break;
        case 5: mallocTraceOnlyWatched(0); break;
        case 2:
            // The address is read as hexadecimal, and %lx accepts a leading 0x, so a value printed
            // by the Malloc line above can be typed back as it stands. The count of words is
            // tested first, as tx_argv[2] may not exist.
            if (cmd->tx_argc < 3 || sscanf(cmd->tx_argv[2], "%lx", &addr) != 1) {
                TxError("Usage: *malloc watch address\n");
                return;
            }
            mallocTraceWatch((void *) addr);
            break;
        case 3:
            if (cmd->tx_argc < 3 || sscanf(cmd->tx_argv[2], "%lx", &addr) != 1) {
                TxError("Usage: *malloc unwatch address\n");
                return;
            }
            mallocTraceUnWatch((void *) addr);
            break;
    }
}

void windMemstatsCmd(WindowRec *, TxCommand *cmd)
{
    FILE *f = stdout;
    if (cmd->tx_argc > 1) {
        // Append mode lets several reports collect in one file for comparison.
        f = fopen(cmd->tx_argv[1], "a");
        if (f == nullptr) {
            perror(cmd->tx_argv[1]);
            return;
        }
    } else {
        TxFlush();
    }
    // mallocSizeStats is given no array length, so these arrays must be large enough for each
    // index it writes. Entry 0 holds the counts for the "slow" row, and the others are indexed by
    // size.
    int cum[40], cur[40], cumTotal = 0, curTotal = 0;
    memset(cum, 0, sizeof cum);
    memset(cur, 0, sizeof cur);
    mallocSizeStats(cum, cur, &cumTotal, &curTotal);

    fprintf(f, "Size Statistics\n");
    fprintf(f, "#w\t# cum\t# now\t#w cum\t#w now\n");
    for (int size = 1; size <= 37; size++) {
        fprintf(f, "%d\t%d\t%d\t", size, cum[size], cur[size]);
        fprintf(f, "%d\t%d\n", size * cum[size], size * cur[size]);
        // Each size takes its share out of the totals, leaving the amount for the "slow" row. From
        // a total of 100, ten blocks of size 4 take 40 and leave 60.
        cumTotal -= size * cum[size];
        curTotal -= size * cur[size];
    }
    fprintf(f, "slow\t%d\t%d\t%d\t%d\n", cum[0], cur[0], cumTotal, curTotal);
    fprintf(f, "\nPage Statistics\n");
    mallocPageStats(f);
    fprintf(f, "\n");
    if (f != stdout)
        fclose(f);
    else
        fflush(stdout);
}

void windPauseCmd(WindowRec *, TxCommand *cmd)
{
    char line[98];
    // Brings the screen up to date and pushes it out to the display before waiting, so that the
    // user sees the state the pause was meant to show.
    WindUpdate();
    if (GrFlushProc != nullptr) (*GrFlushProc)();
    for (int i = 1; i < cmd->tx_argc; i++) TxError("%s ", cmd->tx_argv[i]);
    if (cmd->tx_argc > 1) TxError(" ");
    TxError("Pausing: type <cr> to continue: ");
    // The line is read only in order to wait; its text is not used.
    TxGetLine(line, sizeof line);
}

void windProfileCmd(WindowRec *, TxCommand *cmd)
{
    static const char *const offOn[] = {"off", "on", nullptr};
    // Lookup yields the index in offOn, so "off" is 0 and "on" is 1, and the same index picks the
    // word for the message below.
    int which = (cmd->tx_argc == 2) ? Lookup(cmd->tx_argv[1], offOn) : -2;
    if (which < 0) {
        TxError("Usage: *profile on|off\n");
        return;
    }
    MainSetProfiling(which == 1);
    TxPrintf("Profiling turned %s\n", offOn[which]);
}

void windRunstatsCmd(WindowRec *, TxCommand *cmd)
{
    // Static so that last survives between calls: the incremental figures then cover the time
    // since the previous runstats command.
    static struct tms last, delta;
    if (cmd->tx_argc > 1) {
        TxError("Usage: runstats\n");
        return;
    }
    TxPrintf("%s   (Real time %s)\n", RunStats(RS_TCUM | RS_TINCR | RS_MEM, &last, &delta),
             RunStatsRealTime());
}

void windDebugCmd(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc > 1) {
        TxError("Usage:  *winddebug\n");
        return;
    }
    // Each call flips the flag, so giving the command twice restores the earlier setting.
    windPrintCommands = !windPrintCommands;
    TxPrintf("Window command debugging set to %s\n", windPrintCommands ? "TRUE" : "FALSE");
}

void windDumpCmd(WindowRec *, TxCommand *)
{
    windDump();
}

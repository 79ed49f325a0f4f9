// Run statistics: process times, memory growth and real time, as short
// texts for the commands that time operations.
#include "misc/misc.h"

#include <cstdio>

#include <sys/time.h>
#include <unistd.h>

// End of the program's static data: the data area grows from here.
extern "C" char end;

// The system's ticks, whatever their rate, in ticks of 1/60 second, so
// that callers can turn differences into time.
static clock_t runStatsTicks(clock_t ticks)
{
    static long rate = 0;
    if (rate <= 0) {
        rate = sysconf(_SC_CLK_TCK);
        if (rate <= 0)
            rate = RS_TICKS_PER_SECOND;
    }
    return (clock_t)((long long)ticks * RS_TICKS_PER_SECOND / rate);
}

char *RunStats(int flags, struct tms *lastt, struct tms *deltat)
{
    static char buf[200];
    struct tms raw;
    times(&raw);
    struct tms now;
    now.tms_utime = runStatsTicks(raw.tms_utime);
    now.tms_stime = runStatsTicks(raw.tms_stime);
    now.tms_cutime = runStatsTicks(raw.tms_cutime);
    now.tms_cstime = runStatsTicks(raw.tms_cstime);

    char *p = buf;
    char *limit = buf + sizeof buf;
    buf[0] = '\0';
    if (flags & RS_TCUM) {
        long u = (now.tms_utime + 30) / 60;
        long s = (now.tms_stime + 30) / 60;
        p += snprintf(p, limit - p, "%d:%02du %d:%02ds", (int)(u / 60), (int)(u % 60),
                      (int)(s / 60), (int)(s % 60));
    }
    if (flags & RS_TINCR) {
        long du = now.tms_utime - (lastt != nullptr ? lastt->tms_utime : 0);
        long ds = now.tms_stime - (lastt != nullptr ? lastt->tms_stime : 0);
        // minutes:seconds.tenths
        p += snprintf(p, limit - p, "%s%d:%02d.%du %d:%02d.%ds", p != buf ? " " : "",
                      (int)(du / 3600), (int)((du / 60) % 60), (int)((du % 60) / 6),
                      (int)(ds / 3600), (int)((ds / 60) % 60), (int)((ds % 60) / 6));
        if (deltat != nullptr) {
            deltat->tms_utime = (clock_t)du;
            deltat->tms_stime = (clock_t)ds;
            if (lastt != nullptr)
                *lastt = now;
        }
    }
    if (flags & RS_MEM) {
        long kbytes = (long)(((char *)sbrk(0) - &end) / 1024);
        p += snprintf(p, limit - p, "%s%ldk", p != buf ? " " : "", kbytes);
    }
    return buf;
}

// Minutes, seconds and tenths of a time difference.
static void runStatsSplit(struct timeval from, struct timeval to, long *mins, long *secs,
                          long *tenths)
{
    long s = to.tv_sec - from.tv_sec;
    long us = to.tv_usec - from.tv_usec;
    if (us < 0) {
        us += 1000000;
        s--;
    }
    long t = (us + 50000) / 100000;
    if (t >= 10) {
        t -= 10;
        s++;
    }
    *mins = s / 60;
    *secs = s % 60;
    *tenths = t;
}

char *RunStatsRealTime(void)
{
    static char buf[100];
    static bool started = false;
    static struct timeval first, prev;
    struct timeval now;
    gettimeofday(&now, nullptr);
    if (!started) {
        first = prev = now;
        started = true;
    }
    long m1, s1, t1, m2, s2, t2;
    runStatsSplit(first, now, &m1, &s1, &t1);
    runStatsSplit(prev, now, &m2, &s2, &t2);
    snprintf(buf, sizeof buf, "%ld:%02ld.%ld %ld:%02d.%ld", m1, s1, t1, m2, (int)s2, t2);
    prev = now;
    return buf;
}

// Full redisplay of a 1000 x 1000 array of a 10-rectangle cell in a
// 1000 x 800 window on an Xvfb server of its own, through the X11 driver,
// next to the same redisplay through the null driver (the drawing cost
// above the search): the whole array zoomed to fit, and its lower-left
// hundredth. Reported per redisplay: the time and the number of X requests.
//
// The window is the layout window start-up opens, showing the array; its
// whole area is damaged and redrawn by the window package's update as after
// any change: the layout redisplay, the highlights, the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "benchLayout.h"
#include "graphics/graphics.h"
#include "graphics/test/grX11Probe.h"
#include "graphics/test/grXvfb.h"
#include "windows/windows.h"

namespace {

WindowRec *window = nullptr;
bool onX = false;
Rect xScreen;
void (*xClose)() = nullptr;

// The first window, of 1000 x 800 pixels, comes from the X resource.
bool openDisplay()
{
    std::string display = grXvfbDisplay(24, 1280, 1024);
    if (display.empty())
        return false;
    setenv("DISPLAY", display.c_str(), 1);
    char home[] = "/tmp/x11bench-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return false;
    setenv("HOME", home, 1);
    std::string resources = std::string(home) + "/.Xdefaults";
    if (FILE *f = fopen(resources.c_str(), "w")) {
        fputs("zamix.window: 1000x800+0+0\n", f);
        fclose(f);
    }
    // The relay is found in the build's CAD tree.
    setenv("CAD_HOME", ZAMIX_CAD_DIR, 1);
    window = BenchLayoutStart("XWIND");
    remove(resources.c_str());
    rmdir(home);
    if (window == nullptr)
        return false;
    xScreen = GrScreenRect;
    xClose = GrCloseProc;
    onX = true;
    return true;
}

// The X11 driver first, then the null driver; no way back.
void useNull()
{
    if (!onX)
        return;
    char type[] = "NULL", port[] = "/dev/null";
    GrSetDisplay(type, port, port);
    // The same screen for both, so that both clip alike.
    GrScreenRect = xScreen;
    onX = false;
}

struct Totals {
    double seconds = 0;
    double fastest = 0;
    long runs = 0;
};
std::map<std::string, Totals> totals;

void redisplay(benchmark::State &state, bool x11, bool corner)
{
    if (window == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    if (x11 && !onX) {
        state.SkipWithError("the X11 driver comes first");
        return;
    }
    if (!x11)
        useNull();
    BenchShow(window, BenchArray(), corner);
    grx11ProbeSync();
    grNumRects = 0;
    unsigned long requests = 0;
    std::string name = std::string(x11 ? "x11 " : "null ") + (corner ? "corner" : "fit");
    for (auto _ : state) {
        unsigned long before = grx11ProbeNextRequest();
        auto start = std::chrono::steady_clock::now();
        WindAreaChanged(window, nullptr);
        WindUpdate();
        // The server's drawing counts too.
        if (onX)
            grx11ProbeSync();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        if (onX)
            requests = grx11ProbeNextRequest() - before - 1;  // less the sync
        Totals &t = totals[name];
        t.seconds += took.count();
        if (t.runs == 0 || took.count() < t.fastest)
            t.fastest = took.count();
        t.runs++;
    }
    state.counters["xrequests"] = (double)requests;
    state.counters["boxes"] = (double)grNumRects / (double)state.iterations();
}

void BM_X11Fit(benchmark::State &s)
{
    redisplay(s, true, false);
}
void BM_X11Corner(benchmark::State &s)
{
    redisplay(s, true, true);
}
void BM_NullFit(benchmark::State &s)
{
    redisplay(s, false, false);
}
void BM_NullCorner(benchmark::State &s)
{
    redisplay(s, false, true);
}

BENCHMARK(BM_X11Fit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_X11Corner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_NullFit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_NullCorner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char **argv)
{
    if (!openDisplay())
        fprintf(stderr, "x11_bench: no X display (Xvfb) could be opened\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The fastest run of each, as the least disturbed by other work on the
    // machine, and the mean.
    for (const char *view : {"fit", "corner"}) {
        Totals x = totals[std::string("x11 ") + view], n = totals[std::string("null ") + view];
        if (x.runs == 0 || n.runs == 0)
            continue;
        double xm = x.seconds / (double)x.runs, nm = n.seconds / (double)n.runs;
        printf("redisplay %-6s  fastest: X11 %7.1f ms, null %7.1f ms, X11/null %.2f, drawing above "
               "the search %6.1f ms;  mean: X11 %7.1f ms, null %7.1f ms\n",
               view, x.fastest * 1e3, n.fastest * 1e3, x.fastest / n.fastest,
               (x.fastest - n.fastest) * 1e3, xm * 1e3, nm * 1e3);
    }
    // The X display and its relay, still open under the null driver.
    if (xClose != nullptr)
        (*xClose)();
    return 0;
}

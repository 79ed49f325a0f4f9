/*
 * Helpers for routing benchmarks: a scratch directory, muted standard output, a random netlist and
 * a processor clock. The netlist depends only on the arguments, as its shuffles and choices draw
 * on one generator started from the seed.
 */
#include "benchNets.h"

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

std::string BenchEnterTempDir(const char *name)
{
    std::string dir = std::string("/tmp/") + name + "_XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so dir holds the real name afterwards.
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
        perror(name);
        return "";
    }
    return dir;
}

BenchQuiet::BenchQuiet()
{
    // Text buffered earlier must reach the real output before descriptor 1 is redirected.
    fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
}

BenchQuiet::~BenchQuiet()
{
    // Flushed while descriptor 1 is still /dev/null, or the buffered progress text would appear
    // after the restore.
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
}

void BenchWriteNets(const std::string &path, int n, const std::vector<std::string> &terms,
                    int nets, int minTerms, int maxTerms, unsigned seed)
{
    std::mt19937 rng(seed);
    // The unused terminals of cell (a, b) are at a * n + b; taking one from the back removes it,
    // so no two nets share it.
    std::vector<std::vector<std::string>> free((size_t) (n * n));
    for (auto &pool : free) {
        pool = terms;
        std::shuffle(pool.begin(), pool.end(), rng);
    }
    FILE *f = fopen(path.c_str(), "w");
    fprintf(f, " Netlist File\n");
    unsigned spread = (unsigned) (maxTerms - minTerms + 1);
    // The limit on tries ends the loop when the pools run too low to complete the nets asked for.
    for (int made = 0, tries = 0; made < nets && tries < 100 * nets; tries++) {
        int i = (int) (rng() % (unsigned) n), j = (int) (rng() % (unsigned) n);
        int count = minTerms + (int) (rng() % spread);
        std::vector<std::string> net;
        for (int t = 0; t < count; t++) {
            // Clamping folds the window at the border: from i = 0, the offsets -1 and 0 both give
            // row 0.
            int a = std::clamp(i + (int) (rng() % 3) - 1, 0, n - 1);
            int b = std::clamp(j + (int) (rng() % 3) - 1, 0, n - 1);
            auto &pool = free[(size_t) (a * n + b)];
            if (pool.empty()) continue;
            net.push_back("c" + std::to_string(a) + "_" + std::to_string(b) + "/" + pool.back());
            pool.pop_back();
        }
        // A net needs two ends. Terminals already taken for a dropped net are not put back.
        if (net.size() < 2) continue;
        fprintf(f, "\n");
        for (auto &t : net) fprintf(f, "%s\n", t.c_str());
        made++;
    }
    fclose(f);
}

double BenchCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + ts.tv_nsec * 1e-9;
}

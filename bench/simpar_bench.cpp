// simpar on generated netlists: N distinct transistors, each followed
// later by a parallel duplicate (half of them with source and drain
// swapped), so every second line must find its partner among up to N
// stored devices.  Runs the real program with the netlist on standard input
// and prints the best wall time of a few runs for N = 25,000 and 99,999;
// the ratio of the two shows whether the work grows linearly.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char **environ;

// The netlist: every device once, then every device again with width 5,
// source and drain exchanged on the odd ones.
static std::string benchNetlist(int n)
{
    char name[] = "/tmp/simpar_bench_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        perror("mkstemp");
        exit(1);
    }
    FILE *f = fdopen(fd, "w");
    fprintf(f, "| units: 100 tech: scmos\n");
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < n; i++) {
            int gate = i % 97, len = 2 + i % 3;
            bool swap = pass == 1 && (i & 1);
            char src[32], drn[32];
            snprintf(src, sizeof src, "n%d_%s", i, swap ? "d" : "s");
            snprintf(drn, sizeof drn, "n%d_%s", i, swap ? "s" : "d");
            fprintf(f, "%c in%d %s %s %d %d %d %d g=S_in%d s=A_%d,P_%d d=A_%d,P_%d\n",
                    (i & 2) ? 'p' : 'n', gate, src, drn, len, 4 + pass, i * 3, i * 5, gate,
                    10 + pass, 12, 20, 22);
        }
    }
    fclose(f);
    return name;
}

// Seconds one run took; exits when the program fails.
static double benchRun(const char *simpar, const std::string &input)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char *argv[] = {(char *)simpar, nullptr};

    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, simpar, &fa, nullptr, argv, environ) != 0) {
        perror(simpar);
        exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed on %s\n", simpar, input.c_str());
        exit(1);
    }
    return std::chrono::duration<double>(end - start).count();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: simpar_bench <simpar program>\n");
        return 2;
    }
    const int sizes[] = {25000, 99999};
    double best[2];
    for (int k = 0; k < 2; k++) {
        std::string input = benchNetlist(sizes[k]);
        best[k] = 1e9;
        for (int rep = 0; rep < 5; rep++) {
            double t = benchRun(argv[1], input);
            if (t < best[k]) best[k] = t;
        }
        unlink(input.c_str());
        printf("simpar: %d distinct devices + %d parallel duplicates: %.3f s (best of 5)\n",
               sizes[k], sizes[k], best[k]);
    }
    // About 4 when the work grows linearly, 16 when it grows quadratically.
    printf("simpar: %.2f times the time for %.2f times the devices\n", best[1] / best[0],
           (double)sizes[1] / sizes[0]);
    return 0;
}

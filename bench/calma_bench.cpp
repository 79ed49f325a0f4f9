// "calma read", "calma write" and "cif write" as a user gives them: the
// editor on the null display reads a GDS-II stream named on the command
// line (reads times in one run, for a stream too small to time once) and
// quits; given a top cell, it also reads the stream once, loads that cell
// and writes it as GDS-II or CIF.  The time of a read is the best run of
// the editor reading the stream less the best run of the editor starting
// and quitting alone, over the reads; the time of a write is the best run
// reading and writing less the best run reading (five of each; the machine
// may be busy with other work).  Writes {"read_ms", "start_ms", "reads",
// "calma_write_ms", "cif_write_ms"} to the JSON file; a time is null when
// the difference is lost in the start-up's own variation.  An input style
// (cif istyle) is chosen first when given ("-": the default).
// calma_compare.py runs it on the streams KLayout writes and reads
// (klayout_calma.py) in the same run.
//
// Usage: calma_bench <zamix> <CAD tree> <stream> <out.json> [reads [style [top cell]]]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

// Milliseconds the editor took on the commands; exits when it fails.
static double benchRun(const char *zamix, const std::string &commands)
{
    char name[] = "/tmp/calma_bench_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0 || write(fd, commands.data(), commands.size()) != (ssize_t)commands.size()) {
        perror("calma_bench");
        exit(1);
    }
    close(fd);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, name, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char *argv[] = {(char *)zamix, (char *)"-d", (char *)"NULL", nullptr};

    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, zamix, &fa, nullptr, argv, environ) != 0) {
        perror(zamix);
        exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    unlink(name);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed on %s", zamix, commands.c_str());
        exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

static double best(const char *zamix, const std::string &commands)
{
    double b = 1e30;
    for (int i = 0; i < 5; i++) {
        double t = benchRun(zamix, commands);
        if (t < b) b = t;
    }
    return b;
}

// "%.3f" of the difference, or null when it is not above zero.
static std::string calmaMs(double with, double without, int times)
{
    if (with <= without) return "null";
    char text[32];
    snprintf(text, sizeof text, "%.3f", (with - without) / times);
    return text;
}

int main(int argc, char **argv)
{
    if (argc < 5 || argc > 8) {
        fprintf(stderr, "usage: calma_bench <zamix> <CAD tree> <stream> <out.json> [reads "
                        "[style [top cell]]]\n");
        return 2;
    }
    setenv("CAD_HOME", argv[2], 1);
    int reads = argc > 5 ? atoi(argv[5]) : 1;
    if (reads < 1) reads = 1;
    std::string style = argc > 6 && strcmp(argv[6], "-") != 0
                            ? std::string(":cif istyle ") + argv[6] + "\n"
                            : "";
    std::string read = std::string(":calma read ") + argv[3] + "\n";
    std::string commands = style;
    for (int i = 0; i < reads; i++) commands += read;
    // The cells read are modified: quitting asks, and is told yes.
    double start = best(argv[1], style + ":quit\n");
    double readAll = best(argv[1], commands + ":quit\nyes\n");
    std::string calma = "null", cif = "null";
    if (argc > 7) {
        std::string loaded = style + read + ":load " + argv[7] + "\n";
        double load = best(argv[1], loaded + ":quit\nyes\n");
        calma = calmaMs(best(argv[1], loaded + ":calma write bench_out\n:quit\nyes\n"), load, 1);
        cif = calmaMs(best(argv[1], loaded + ":cif write bench_out\n:quit\nyes\n"), load, 1);
    }
    FILE *f = fopen(argv[4], "w");
    if (f == nullptr) {
        perror(argv[4]);
        return 1;
    }
    fprintf(f,
            "{\"read_ms\": %s, \"start_ms\": %.3f, \"reads\": %d, \"calma_write_ms\": %s, "
            "\"cif_write_ms\": %s}\n",
            calmaMs(readAll, start, reads).c_str(), start, reads, calma.c_str(), cif.c_str());
    fclose(f);
    return 0;
}

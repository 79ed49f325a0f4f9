// "calma read", "calma write" and "cif write" as a user gives them: the
// editor on the null display reads a GDS-II stream named on the command
// line (and loads its top cell, then writes it as GDS-II or CIF) and quits.
// The time of a read is the best run of the editor reading the stream less
// the best run of the editor starting and quitting alone; the time of a
// write is the best run reading and writing less the best run reading (five
// of each; the machine may be busy with other work).  Writes {"read_ms",
// "start_ms", "calma_write_ms", "cif_write_ms"} to the JSON file named
// last.  calma_compare.py runs it on the streams KLayout writes and reads
// (klayout_calma.py) in the same run.
//
// Usage: calma_bench <zamix> <CAD tree> <stream> <top cell> <out.json>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: calma_bench <zamix> <CAD tree> <stream> <top cell> <out.json>\n");
        return 2;
    }
    setenv("CAD_HOME", argv[2], 1);
    // The cells read are modified: quitting asks, and is told yes.
    double start = best(argv[1], ":quit\n");
    std::string read = std::string(":calma read ") + argv[3] + "\n";
    double readOnly = best(argv[1], read + ":quit\nyes\n");
    std::string loaded = read + ":load " + argv[4] + "\n";
    double load = best(argv[1], loaded + ":quit\nyes\n");
    double calma = best(argv[1], loaded + ":calma write bench_out\n:quit\nyes\n");
    double cif = best(argv[1], loaded + ":cif write bench_out\n:quit\nyes\n");
    FILE *f = fopen(argv[5], "w");
    if (f == nullptr) {
        perror(argv[5]);
        return 1;
    }
    fprintf(f,
            "{\"read_ms\": %.3f, \"start_ms\": %.3f, \"calma_write_ms\": %.3f, "
            "\"cif_write_ms\": %.3f}\n",
            readOnly - start, start, calma - load, cif - load);
    fclose(f);
    return 0;
}

/*
 * Starts Xvfb servers on demand and hands out their display names, one server for a given depth
 * and size. A child process becomes the server and writes the display number it picked into a
 * pipe, which the parent reads up to the newline. The result stays in a map for the life of the
 * process, a failed start included, so a failure is not tried again.
 */
#include "grXvfb.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Server {
    pid_t pid = -1;
    std::string display;
};

std::map<std::string, Server> &servers()
{
    static std::map<std::string, Server> all;
    return all;
}

void stopAll()
{
    for (auto &kv : servers()) {
        // A failed start is stored with pid -1, which kill would take to mean every process it may
        // signal.
        if (kv.second.pid <= 0)
            continue;
        kill(kv.second.pid, SIGTERM);
        waitpid(kv.second.pid, nullptr, 0);
    }
}

Server start(int depth, int width, int height)
{
    Server s;
    int fds[2];
    if (pipe(fds) < 0)
        return s;
    char geometry[64], fd[16];
    snprintf(geometry, sizeof geometry, "%dx%dx%d", width, height, depth);
    snprintf(fd, sizeof fd, "%d", fds[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", geometry, "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        // _exit skips the exit handlers copied from the parent, which would otherwise stop the
        // parent's other servers.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies gives end of file at once instead of
    // a 20 second wait.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return s;
    }
    std::string number;
    for (;;) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return s;
    }
    s.pid = pid;
    s.display = ":" + number;
    return s;
}

}  // namespace

std::string grXvfbDisplay(int depth, int width, int height)
{
    std::string key =
        std::to_string(depth) + "/" + std::to_string(width) + "x" + std::to_string(height);
    auto it = servers().find(key);
    if (it != servers().end())
        return it->second.display;
    // The lookup above has already constructed the map, so this handler runs before the map is
    // destroyed.
    if (servers().empty())
        atexit(stopAll);
    Server s = start(depth, width, height);
    servers()[key] = s;
    return s.display;
}

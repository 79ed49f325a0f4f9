// utils: names expanded for writing, and files written under a temporary
// name that takes the place of the real one only once the whole file is
// written.

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "utils/utils.h"

std::string PathExpandName(const std::string &name)
{
    char buf[1001];
    const char *src = name.c_str();
    char *dst = buf;
    if (PathExpand(&src, &dst, (int)sizeof buf) < 0)
        return name;
    std::string path(buf, (size_t)(dst - buf));
    path += src;
    return path;
}

// Seven characters for a temporary name.
static void pathTempSuffix(char out[8])
{
    static const char chars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[7];
    if (getrandom(raw, sizeof raw, GRND_NONBLOCK) != (ssize_t)sizeof raw) {
        static unsigned long seed = 0;
        seed = seed * 6364136223846793005UL + (unsigned long)time(nullptr)
               + (unsigned long)getpid() * 1442695040888963407UL + 1;
        for (int i = 0; i < 7; i++)
            raw[i] = (unsigned char)(seed >> (8 * i + 3));
    }
    for (int i = 0; i < 7; i++)
        out[i] = chars[raw[i] % (sizeof chars - 1)];
    out[7] = '\0';
}

int PathCreateTemp(const char *path, std::string *tempName)
{
    struct stat st;
    bool exists = stat(path, &st) == 0;
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[8];
        pathTempSuffix(suffix);
        *tempName = std::string(path) + "." + suffix;
        int fd = open(tempName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (exists && fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Another owner cannot be given away; the group may still be.
            if (fchown(fd, (uid_t)-1, st.st_gid) != 0) {
            }
        }
        fchmod(fd, mode);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

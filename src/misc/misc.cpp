// The load-image stub and the descriptor copy routines.
#include "misc/misc.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

// Copies or pads a counted number of bytes on open descriptors, one block of at most 8192 at a
// time, and gives up with a message and false at the first block that is not transferred whole.
// What was written before a failure stays written, and the descriptors are left open for the
// caller.
int SaveImage(const char *, const char *)
{
    return 0;
}

#define FILE_BLOCK 8192

// read() and write() that go on after a signal interrupted them.
static ssize_t fileRead(int fd, void *buf, size_t n)
{
    ssize_t r;
    do
        r = read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

static ssize_t fileWrite(int fd, const void *buf, size_t n)
{
    ssize_t r;
    do
        r = write(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

bool FileCopyBytes(int from, int to, long nbytes)
{
    char buf[FILE_BLOCK];
    while (nbytes > 0) {
        // The last block is cut to what remains: 17000 bytes go as 8192, 8192 and 616. A count of
        // zero or less never gets here and succeeds.
        size_t want = nbytes < FILE_BLOCK ? (size_t)nbytes : FILE_BLOCK;
        ssize_t got = fileRead(from, buf, want);
        if (got != (ssize_t)want) {
            perror("Read error");
            return false;
        }
        if (fileWrite(to, buf, want) != (ssize_t)want) {
            perror("Write error");
            return false;
        }
        nbytes -= (long)want;
    }
    return true;
}

bool FilePadZeros(int fd, long nbytes)
{
    static const char zeros[FILE_BLOCK] = {0};
    while (nbytes > 0) {
        size_t want = nbytes < FILE_BLOCK ? (size_t)nbytes : FILE_BLOCK;
        if (fileWrite(fd, zeros, want) != (ssize_t)want) {
            perror("Write error while padding");
            return false;
        }
        nbytes -= (long)want;
    }
    return true;
}

void BufOutputFlush(void)
{
}

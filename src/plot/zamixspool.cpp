// zamixspool: the spooler Versatec plots are handed to by default.  There
// is no printer behind it: each plot file it is given is copied to
// "<printer>.<n>.plot" in the current directory, n the first number not
// taken, and with -r the plot file is removed once it is copied.
//
//     zamixspool [-P printer] [-J job] [-r] [-c] [-s] file ...
//
// -c and -s (raster data, symbolic link) are accepted and change nothing.
// The exit status is 0 when every file was spooled.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

static bool spoolCopy(const char *from, int to)
{
    int in = open(from, O_RDONLY);
    if (in < 0) return false;
    char buf[65536];
    ssize_t n;
    bool ok = true;
    while ((n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int e = errno;
    close(in);
    errno = e;
    return ok;
}

static bool spoolFile(const char *file, const std::string &printer, bool remove)
{
    std::string dest;
    int out = -1;
    for (int n = 1; out < 0; n++) {
        dest = printer + "." + std::to_string(n) + ".plot";
        out = open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (out < 0 && errno != EEXIST) {
            fprintf(stderr, "zamixspool: cannot create \"%s\": %s\n", dest.c_str(), strerror(errno));
            return false;
        }
    }
    bool ok = spoolCopy(file, out);
    int e = errno;
    if (close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        fprintf(stderr, "zamixspool: cannot spool \"%s\": %s\n", file, strerror(e));
        unlink(dest.c_str());
        return false;
    }
    if (remove) unlink(file);
    printf("zamixspool: \"%s\" spooled to \"%s\".\n", file, dest.c_str());
    return true;
}

int main(int argc, char **argv)
{
    std::string printer = "versatec";
    bool remove = false;
    std::vector<const char *> files;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (a[0] != '-' || a[1] == '\0') {
            files.push_back(a);
            continue;
        }
        char opt = a[1];
        if (opt == 'P' || opt == 'J') {
            const char *value = a[2] != '\0' ? a + 2 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value == nullptr) {
                fprintf(stderr, "zamixspool: -%c needs a value\n", opt);
                return 2;
            }
            if (opt == 'P') printer = value;
        } else if (opt == 'r') {
            remove = true;
        } else if (opt != 'c' && opt != 's') {
            fprintf(stderr, "zamixspool: unknown option \"%s\"\n", a);
            return 2;
        }
    }
    // The printer names a file of the current directory: a plain name only.
    if (printer.empty() || printer[0] == '.' || printer.find('/') != std::string::npos) {
        fprintf(stderr, "zamixspool: \"%s\" is not a printer name\n", printer.c_str());
        return 2;
    }
    if (files.empty()) {
        fprintf(stderr, "usage: zamixspool [-P printer] [-J job] [-r] [-c] [-s] file ...\n");
        return 2;
    }
    int status = 0;
    for (const char *f : files)
        if (!spoolFile(f, printer, remove)) status = 1;
    return status;
}

// File locks: a record in "flock_list" beside each cell file of the current
// directory that this editor opened, so that a second editor (or user)
// opens the file for reading only and is told who holds it.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "utils/utils.h"

int flock_flag = 0;

static bool flockLockingOn = true;
static bool flockAnnounce = true;

// The head of the held-lock list: who this process is, and its records in
// the order created. Set up by flock_init; a program that never calls it
// (the cell-usage tool) opens cell files without locking.
static struct {
    bool fh_set;
    char fh_host[101];
    int fh_pid;
    FlockEntry *fh_first;
} flockHeld;

// The run record, once written.
static char *flockRunRecord = nullptr;

#define FLOCK_DIR "flock_list"
#define FLOCK_EXT ".zmx"

static bool flockIsLocal(const char *name)
{
    return strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr;
}

static void flockMakeDir()
{
    struct stat st;
    if (stat(FLOCK_DIR, &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (mkdir(FLOCK_DIR, 0777) == 0) TxPrintf("flock_list directory created.\n");
}

static std::string flockRecordName(const char *name)
{
    std::string record = FLOCK_DIR "/";
    record += name;
    record += ".lock";
    return record;
}

static const char *flockUser()
{
    const char *user = getenv("USER");
    if (user != nullptr) return user;
    struct passwd *pw = getpwuid(getuid());
    return pw != nullptr ? pw->pw_name : "unknown";
}

static std::string flockCurrentDir()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

static const char *flockHost()
{
    if (!flockHeld.fh_set) {
        static char host[101];
        if (gethostname(host, sizeof host - 1) != 0) strcpy(host, "unknown");
        host[sizeof host - 1] = '\0';
        return host;
    }
    return flockHeld.fh_host;
}

// ---- lock records ----

enum { FLOCK_NONE, FLOCK_OURS, FLOCK_STALE, FLOCK_FOREIGN, FLOCK_UNREADABLE };

struct flockRecordInfo {
    char fr_host[120];
    char fr_user[120];
    char fr_dir[120];
    char fr_time[26];
    int fr_pid;
};

// Reads a record and says whose it is. A record of this process, or one left
// by a process of this user on this host that no longer runs, does not lock
// the file; records of live processes and of other users and hosts do.
static int flockReadRecord(const char *record, flockRecordInfo *info)
{
    strcpy(info->fr_host, "unknown");
    strcpy(info->fr_user, "unknown");
    strcpy(info->fr_dir, "unknown");
    strcpy(info->fr_time, " unknown");
    info->fr_pid = 0;

    // A record that cannot exist (its name too long, "flock_list" not a
    // directory) is no lock; only one that is there but cannot be read is.
    if (access(record, F_OK) != 0
        && (errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR))
        return FLOCK_NONE;
    FILE *f = fopen(record, "r");
    if (f == nullptr) return FLOCK_UNREADABLE;

    char line[4][120];
    int nLines = 0;
    while (nLines < 4 && fgets(line[nLines], sizeof line[nLines], f) != nullptr) nLines++;
    fclose(f);

    char word[120];
    if (nLines > 0) sscanf(line[0], "%119s %119s %119s %d", word, info->fr_host, word, &info->fr_pid);
    if (nLines > 1) sscanf(line[1], "%119s %119s", word, info->fr_user);
    if (nLines > 2) sscanf(line[2], "%119s %119s", word, info->fr_dir);
    if (nLines > 3) {
        const char *p = line[3];
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') p++;
        int n = 0;
        while (n < 25 && p[n] != '\0' && p[n] != '\n') n++;
        memcpy(info->fr_time, p, n);
        info->fr_time[n] = '\0';
    }

    if (strcmp(info->fr_host, flockHost()) != 0 || info->fr_pid <= 0) return FLOCK_FOREIGN;
    if (info->fr_pid == (int)getpid()) return FLOCK_OURS;
    if (strcmp(info->fr_user, flockUser()) == 0 && kill((pid_t)info->fr_pid, 0) != 0
        && errno == ESRCH)
        return FLOCK_STALE;
    return FLOCK_FOREIGN;
}

// Creates the record afresh; FALSE with errno set when it cannot.
static bool flockWriteRecord(const char *record)
{
    int fd = open(record, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return false;
    FILE *f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        return false;
    }
    const char *id = getenv("ZAMIXID");
    time_t now = time(nullptr);
    fprintf(f, "host: %s pid: %d \nUSER: %s ZAMIXID: %s\nPWD: %s\nTDstamp: %s\n", flockHost(),
            (int)getpid(), flockUser(), id != nullptr ? id : "unknown", flockCurrentDir().c_str(),
            asctime(localtime(&now)));
    fclose(f);
    return true;
}

static void flockHold(const std::string &record)
{
    if (flock_find(record.c_str()) == nullptr) flock_add(StrDup(nullptr, record.c_str()));
}

FILE *flock_lock_file(const char *name, FILE *f)
{
    // Nothing is locked while locking is off or was never set up.
    if (!flockLockingOn || !flockHeld.fh_set) {
        flock_flag = 0;
        return f;
    }
    if (!flockIsLocal(name)) {
        flock_flag = 2;
        TxPrintf("Non-local filename <%s> found flock_flag = 2\n", name);
        if (f != nullptr) fclose(f);
        return fopen(name, "r");
    }
    std::string record = flockRecordName(name);
    flockMakeDir();

    flockRecordInfo info;
    int state = FLOCK_NONE;
    for (int attempt = 0; attempt < 2; attempt++) {
        state = flockReadRecord(record.c_str(), &info);
        if (state == FLOCK_OURS) {
            flockHold(record);
            return f;
        }
        if (state == FLOCK_STALE) {
            TxPrintf("Lock record %s was left by process %d, which no longer runs; "
                     "taking the lock.\n", record.c_str(), info.fr_pid);
            unlink(record.c_str());
            state = FLOCK_NONE;
        }
        if (state != FLOCK_NONE) break;
        if (flockWriteRecord(record.c_str())) {
            flockHold(record);
            return f;
        }
        // Another process may have made the record meanwhile: read whose it is.
        if (errno != EEXIST || attempt > 0) {
            // Held all the same, so that reopening the file does not try
            // (and complain) again.
            flockHold(record);
            TxError("fopen of lock_record %s failed!\n", record.c_str());
            return f;
        }
    }

    if (state == FLOCK_UNREADABLE) {
        TxError("File locking directory could not be opened. Fatal lock error.\n");
    } else {
        TxPrintf("File %s is locked by user %s on host: %s.\n  Directory: %s,\n"
                 "  Time lock set: %s\nRead-only mode set.\n",
                 name, info.fr_user, info.fr_host, info.fr_dir, info.fr_time);
    }
    // An unreadable record locks the file too, so the cell becomes read-only.
    flock_flag = 1;
    if (f != nullptr) fclose(f);
    return fopen(name, "r");
}

FILE *flock_open(const char *name, const char *ext, const char *mode)
{
    flock_flag = 0;
    if (ext == nullptr || !flockLockingOn || !flockHeld.fh_set || strcmp(ext, FLOCK_EXT) != 0)
        return fopen(name, mode);

    // A file this process may not write is never opened for writing first:
    // that would truncate or create it before the lock is known.
    bool local = flockIsLocal(name);
    std::string record = local ? flockRecordName(name) : std::string();
    const char *openMode = mode;
    if (mode[0] == 'w' || mode[0] == 'a') {
        flockRecordInfo info;
        if (!local)
            openMode = "r";
        else if (flock_find(record.c_str()) == nullptr) {
            int state = flockReadRecord(record.c_str(), &info);
            if (state == FLOCK_FOREIGN || state == FLOCK_UNREADABLE) openMode = "r";
        }
    }

    FILE *f = fopen(name, openMode);
    if (f == nullptr) return nullptr;
    if (flockAnnounce) {
        TxPrintf("File locking is active.\n");
        flockAnnounce = false;
    }
    if (local) {
        if (flock_find(record.c_str()) != nullptr) return f;
        return flock_lock_file(name, f);
    }
    if (strcmp(openMode, "r") != 0) {
        fclose(f);
        f = fopen(name, "r");
    }
    flock_flag = 2;
    return f;
}

FlockEntry *flock_find(const char *name)
{
    for (FlockEntry *fe = flockHeld.fh_first; fe != nullptr; fe = fe->fe_next)
        if (strcmp(fe->fe_name, name) == 0) return fe;
    return nullptr;
}

void flock_add(char *name)
{
    FlockEntry **last = &flockHeld.fh_first;
    for (; *last != nullptr; last = &(*last)->fe_next)
        if (strcmp((*last)->fe_name, name) == 0) return;
    FlockEntry *fe = (FlockEntry *)mallocZamix(sizeof(FlockEntry));
    fe->fe_name = name;
    fe->fe_next = nullptr;
    *last = fe;
}

// ---- the run ----

void flock_init()
{
    flockMakeDir();

    struct timeval tv;
    gettimeofday(&tv, nullptr);
    char runId[40];
    snprintf(runId, sizeof runId, "lock_%u%u", (unsigned)tv.tv_sec, (unsigned)tv.tv_usec);
    const char *cad = getenv("CAD_HOME");
    std::string runRecord = std::string(cad != nullptr ? cad : "") + "/flock/" + runId;

    // Children inherit the identifier of the run that started them.
    if (getenv("ZAMIXID") == nullptr) setenv("ZAMIXID", runId, 1);

    const char *link = FLOCK_DIR "/link";
    FILE *f = fopen(link, "w");
    if (f == nullptr) {
        TxError("Error opening %s.\n", link);
        flockLockingOn = false;
    } else {
        fputs(runRecord.c_str(), f);
        fclose(f);
    }

    // Without CAD_HOME the name would point below the root directory.
    f = cad != nullptr ? fopen(runRecord.c_str(), "w") : nullptr;
    if (f == nullptr) {
        TxPrintf("Directory $CAD_HOME/flock/ not found: file locking disabled\n");
        flockLockingOn = false;
    } else {
        fprintf(f, "%s/" FLOCK_DIR, flockCurrentDir().c_str());
        fclose(f);
        StrDup(&flockRunRecord, runRecord.c_str());
    }

    if (gethostname(flockHeld.fh_host, sizeof flockHeld.fh_host - 1) != 0)
        strcpy(flockHeld.fh_host, "unknown");
    flockHeld.fh_host[sizeof flockHeld.fh_host - 1] = '\0';
    flockHeld.fh_pid = (int)getpid();
    flockHeld.fh_set = true;
}

void flock_remove_all()
{
    FlockEntry *fe = flockHeld.fh_first;
    flockHeld.fh_first = nullptr;
    while (fe != nullptr) {
        if (unlink(fe->fe_name) != 0)
            TxError("Could not remove lock record %s. Please remove manually.\n", fe->fe_name);
        FlockEntry *next = fe->fe_next;
        freeZamix(fe->fe_name);
        freeZamix(fe);
        fe = next;
    }
    if (flockRunRecord != nullptr) {
        unlink(flockRunRecord);
        StrDup(&flockRunRecord, nullptr);
    }
}

void flock_print_list()
{
    TxPrintf("\nList of locked files: hostname: %s, pid: %d", flockHost(),
             flockHeld.fh_set ? flockHeld.fh_pid : (int)getpid());
    int n = 1;
    for (FlockEntry *fe = flockHeld.fh_first; fe != nullptr; fe = fe->fe_next, n++) {
        TxPrintf("\n %d: %s\n", n, fe->fe_name);
        FILE *f = fopen(fe->fe_name, "r");
        if (f == nullptr) continue;
        char line[100];
        while (fgets(line, sizeof line, f) != nullptr) TxPrintf("      %s", line);
        fclose(f);
    }
}

void flock_close(FILE *, CellDef *, const char *)
{
}

void flock_close_wlist()
{
    TxPrintf("flock_close_wlist called.\n");
}

void flock_reset()
{
    FlockEntry *fe = flockHeld.fh_first;
    while (fe != nullptr) {
        FlockEntry *next = fe->fe_next;
        freeZamix(fe->fe_name);
        freeZamix(fe);
        fe = next;
    }
    flockHeld.fh_first = nullptr;
    flockHeld.fh_set = false;
    flockHeld.fh_host[0] = '\0';
    flockHeld.fh_pid = 0;
    StrDup(&flockRunRecord, nullptr);
    flockLockingOn = true;
    flockAnnounce = true;
    flock_flag = 0;
}

// Search paths: tilde expansion, opening a file along a path, enumerating
// a path, keyword files found along a path, and the "displays" table.

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "utils/pathInt.h"
#include "utils/utils.h"

// The last name PathOpen tried or opened.
#define PATH_NAME_MAX 258
// Turns search-path strings into file names, then opens, enumerates or scans the files they lead
// to. PathExpand copies out one element with its tilde replaced from a cache; pathNextName joins
// that directory to a file name, and PathOpen and PathEnum both loop on it until PATH_END.
// PathVisitFiles runs PathEnum with a callback that splits each file into lines and offers them to
// registered clients, while FindDisplay reads its table through PathOpen. Names handed back in
// static buffers last only until a later call refills them.
static char pathFullName[PATH_NAME_MAX + 1];

// Names after '~' and their expanded directories (private copies). A name
// whose expansion failed has no value and is tried again next time.
static HashTable pathTildeCache;
// While this is false the table is not initialised and must be neither searched nor freed.
static bool pathTildeCacheMade = false;

// Room PathEnum gives one directory and the file name.
#define PATH_ENUM_SIZE 1024

static inline bool pathIsBlank(char c)
{
    // isspace is undefined for negative values other than EOF, which a plain char with its high
    // bit set can have, hence the cast.
    return isspace((unsigned char)c) != 0;
}

static inline bool pathElementEnd(char c)
{
    return c == '\0' || c == ':' || pathIsBlank(c);
}

static void pathTooLong(const char *text, size_t length, int limit)
{
    int shown = length > 100 ? 100 : (int)length;
    TxError("File name too long (more than %d characters): \"%.*s%s\"\n", limit, shown, text,
            length > 100 ? "..." : "");
}

// An empty name uses HOME alone; "cad" tries CAD_HOME first and then the password database, where
// other names go directly. The string returned stays with the cache, and PathExpand copies it at
// once.
static const char *pathTildeValue(const char *user)
{
    if (!pathTildeCacheMade) {
        HashInit(&pathTildeCache, 16, HT_STRINGKEYS);
        pathTildeCacheMade = true;
    }
    HashEntry *he = HashFind(&pathTildeCache, user);
    if (he->h_value != nullptr) return (const char *)he->h_value;

    const char *value = nullptr;
    if (user[0] == '\0') {
        value = getenv("HOME");
    } else if (strcmp(user, "cad") == 0) {
        value = getenv("CAD_HOME");
        if (value != nullptr) TxPrintf("CAD_HOME sets \"~cad\" to \"%s\".\n", value);
    }
    if (value == nullptr && user[0] != '\0') {
        struct passwd *pw = getpwnam(user);
        if (pw != nullptr) value = pw->pw_dir;
    }
    if (value == nullptr) return nullptr;
    // getenv and getpwnam return storage that later calls may overwrite, so the cache keeps its
    // own copy. Once it is set, the CAD_HOME message is not repeated until the cache is forgotten.
    he->h_value = StrDup(nullptr, value);
    return (const char *)he->h_value;
}

void pathTildeCacheForget()
{
    if (!pathTildeCacheMade) return;
    HashFreeKill(&pathTildeCache);
    pathTildeCacheMade = false;
}

// If "~cad" stands for /u/cad, the source "~cad/lib:x" with size 20 writes "/u/cad/lib", leaves
// *psource at the colon and returns 9. On failure *psource still moves to the end of the element,
// but *pdest stays where it was.
int PathExpand(const char **psource, char **pdest, int size)
{
    const char *src = *psource;
    const char *element = src;
    char *dst = *pdest;
    int room = size - 1;   // one character for the terminating zero

    if (*src == '~') {
        char user[100];
        int n = 0;
        for (src++; !pathElementEnd(*src) && *src != '/'; src++)
            if (n < (int)sizeof user - 1) user[n++] = *src;
        user[n] = '\0';
        const char *value = pathTildeValue(user);
        if (value == nullptr) goto fail;
        size_t length = strlen(value);
        // room is -1 when size is 0; testing that first keeps the cast from turning it into a huge
        // limit.
        if (room < 0 || length > (size_t)room) goto tooLong;
        memcpy(dst, value, length);
        dst += length;
        room -= (int)length;
    } else {
        while (src[0] == '.' && src[1] == '/') src += 2;
        // A lone "." yields an empty string, which pathNextName takes as no directory and so adds
        // no slash.
        if (src[0] == '.' && pathElementEnd(src[1])) src++;
    }

    for (; !pathElementEnd(*src); src++) {
        if (room <= 0) goto tooLong;
        *dst++ = *src;
        room--;
    }
    if (size > 0) *dst = '\0';
    *psource = src;
    *pdest = dst;
    // With size 0 and an empty element room is still -1, which must not be mistaken for the
    // failure result.
    return room < 0 ? 0 : room;

tooLong:
    // Cutting the name would give the name of another file.
    {
        // src may have stopped partway, so the message measures the element again from its start.
        const char *end = element;
        while (!pathElementEnd(*end)) end++;
        pathTooLong(element, (size_t)(end - element), size - 1);
    }
fail:
    while (!pathElementEnd(*src)) src++;
    // Part of the name may already be written; *pdest still points at its beginning, so a zero
    // there hides it.
    if (size > 0) **pdest = '\0';
    *psource = src;
    return -1;
}

enum { PATH_END, PATH_NAME, PATH_EMPTY };

// The next name along a path: the next directory (expanded), a '/' unless it
// ends in one, and the file; the element "." gives the bare file name.
// PATH_EMPTY for an element that cannot be used (its '~' does not expand, or
// the name would not fit; the latter is reported once per call through
// *reported).
static int pathNextName(const char **ppath, const char *file, char *dest, int size,
                        bool *reported)
{
    const char *p = *ppath;
    while (*p == ':' || pathIsBlank(*p)) p++;
    if (*p == '\0') {
        *ppath = p;
        return PATH_END;
    }

    char *d = dest;
    int room = PathExpand(&p, &d, size);
    // Steps over one separator but not over the final zero, which the next call must find to
    // return PATH_END.
    if (*p != '\0') p++;
    *ppath = p;
    if (room < 0) {
        dest[0] = '\0';
        return PATH_EMPTY;
    }

    size_t length = strlen(file);
    // d != dest has to be tested first: after an empty directory d[-1] would lie before the
    // buffer.
    bool slash = d != dest && d[-1] != '/';
    // room leaves out the terminating zero. With size 10 and "/tmp" 5 characters remain, so
    // "a.txt" and its slash, needing 6, are refused.
    if (length + (slash ? 1 : 0) > (size_t)room) {
        if (!*reported) {
            *reported = true;
            size_t dirLength = (size_t)(d - dest);
            TxError("File name too long (more than %d characters): \"%.60s%s%s%.40s%s\"\n",
                    size - 1, dest, dirLength > 60 ? "..." : "", slash ? "/" : "", file,
                    length > 40 ? "..." : "");
        }
        dest[0] = '\0';
        return PATH_EMPTY;
    }
    if (slash) *d++ = '/';
    memcpy(d, file, length + 1);
    return PATH_NAME;
}

// "../a" counts as direct, but ".cfg" does not and is looked for along the path.
static bool pathIsDirect(const char *name)
{
    return name[0] == '/' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0
        || strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0;
}

FILE *PathOpen(const char *name, const char *mode, const char *ext, const char *path,
               const char *library, char **pRealName)
{
    // Set before any return, so the caller has a readable string even when nothing opens.
    if (pRealName != nullptr) *pRealName = pathFullName;
    if (name == nullptr || name[0] == '\0') {
        pathFullName[0] = '\0';
        return nullptr;
    }

    // The name is built apart from pathFullName, so a caller may pass back the string an earlier
    // call gave through pRealName.
    char realName[PATH_NAME_MAX + 1];
    size_t length = strlen(name);
    size_t extLength = ext != nullptr ? strlen(ext) : 0;
    // The length test keeps the comparison from starting before the name. With ".mag", both "a"
    // and "a.mag" give a total of 5.
    bool hasExt = ext == nullptr
        || (length >= extLength && strcmp(name + length - extLength, ext) == 0);
    size_t total = length + (hasExt ? 0 : extLength);
    if (total > PATH_NAME_MAX) {
        pathTooLong(name, length, PATH_NAME_MAX);
        pathFullName[0] = '\0';
        return nullptr;
    }
    memcpy(realName, name, length);
    if (!hasExt) memcpy(realName + length, ext, extLength);
    realName[total] = '\0';

    if (realName[0] == '~') {
        const char *src = realName;
        char *dst = pathFullName;
        int room = PathExpand(&src, &dst, (int)sizeof pathFullName);
        // PathExpand has already emptied pathFullName and reported a name that is too long.
        if (room < 0) return nullptr;
        // Only the first element is a directory to expand; the rest of the
        // name (blanks or colons included) stays as written.
        size_t rest = strlen(src);
        if (rest > (size_t)room) {
            pathTooLong(realName, total, PATH_NAME_MAX);
            pathFullName[0] = '\0';
            return nullptr;
        }
        memcpy(dst, src, rest + 1);
        return flock_open(pathFullName, ext, mode);
    }

    if (pathIsDirect(realName)) {
        memcpy(pathFullName, realName, total + 1);
        return flock_open(pathFullName, ext, mode);
    }

    // Without a search path a relative name is looked for here.
    const char *paths[2] = {path != nullptr ? path : ".", library};
    char candidate[PATH_NAME_MAX + 1];
    // Shared by both paths, so one call reports at most one candidate that does not fit.
    bool reported = false;
    // p is a copy of the pointer, which pathNextName moves along the string.
    for (const char *p : paths) {
        if (p == nullptr) continue;
        int kind;
        while ((kind = pathNextName(&p, realName, candidate, (int)sizeof candidate, &reported))
               != PATH_END) {
            if (kind == PATH_EMPTY) continue;
            // Stored before the attempt, so that the last name tried remains when every open
            // fails.
            strcpy(pathFullName, candidate);
            FILE *f = flock_open(pathFullName, ext, mode);
            if (f != nullptr) return f;
        }
    }
    return nullptr;
}

// The name passed to proc lives in a local buffer that the next element overwrites; a proc that
// needs it longer must copy it.
bool PathEnum(const char *path, const char *file, int (*proc)(const char *name, ClientData cdata),
              ClientData cdata)
{
    if (path == nullptr) return false;
    char name[PATH_ENUM_SIZE];
    bool reported = false;
    int kind;
    while ((kind = pathNextName(&path, file, name, (int)sizeof name, &reported)) != PATH_END) {
        if (kind == PATH_EMPTY) continue;
        if ((*proc)(name, cdata) != 0) return true;
    }
    return false;
}

void PathAppend(char **pathptr, const char *word)
{
    size_t wordLength = strlen(word);
    char *result;
    if (*pathptr == nullptr) {
        result = (char *)mallocZamix(wordLength + 1);
        memcpy(result, word, wordLength + 1);
    } else {
        size_t oldLength = strlen(*pathptr);
        result = (char *)mallocZamix(oldLength + 1 + wordLength + 1);
        memcpy(result, *pathptr, oldLength);
        result[oldLength] = ' ';
        memcpy(result + oldLength + 1, word, wordLength + 1);
        // Released only after both copies, so word may point into the old string.
        freeZamix(*pathptr);
    }
    *pathptr = result;
}

// Elements come out separated by single blanks with tildes unexpanded: "a:/b ~c" with the prefix
// "p/" gives "p/a /b ~c". No slash is added, so the prefix must bring its own.
char *PathPrefix(const char *path, const char *prefix)
{
    static char result[1000];
    size_t used = 0, prefixLength = strlen(prefix);
    const char *p = path;
    for (;;) {
        while (*p == ':' || pathIsBlank(*p)) p++;
        if (*p == '\0') break;
        const char *start = p;
        while (!pathElementEnd(*p)) p++;
        size_t length = (size_t)(p - start);
        bool prefixed = start[0] != '/' && start[0] != '~';
        size_t need = (used > 0 ? 1 : 0) + (prefixed ? prefixLength : 0) + length;
        // One byte is held back for the terminating zero, so at most 999 characters fit.
        if (used + need > sizeof result - 1) {
            pathTooLong(path, strlen(path), (int)sizeof result - 1);
            return nullptr;
        }
        if (used > 0) result[used++] = ' ';
        if (prefixed) {
            memcpy(result + used, prefix, prefixLength);
            used += prefixLength;
        }
        memcpy(result + used, start, length);
        used += length;
    }
    result[used] = '\0';
    return result;
}

// ---- keyword files ----

PathVisit *PathVisitInit()
{
    PathVisit *pv = (PathVisit *)mallocZamix(sizeof(PathVisit));
    pv->pv_first = nullptr;
    pv->pv_last = nullptr;
    return pv;
}

void PathVisitAddClient(PathVisit *pv, const char *keyword,
                        int (*proc)(char *line, ClientData cdata), ClientData cdata)
{
    PathVisitClient *pvc = (PathVisitClient *)mallocZamix(sizeof(PathVisitClient));
    pvc->pvc_next = nullptr;
    pvc->pvc_keyword = StrDup(nullptr, keyword);
    pvc->pvc_proc = proc;
    pvc->pvc_cdata = cdata;
    // New records go to the tail, which is what makes pathVisitLine try clients in the order they
    // were added.
    if (pv->pv_last == nullptr)
        pv->pv_first = pvc;
    else
        pv->pv_last->pvc_next = pvc;
    pv->pv_last = pvc;
}

// Hands one logical line to every client whose keyword begins with the
// line's first word, until one returns nonzero; that result, else 0.
static int pathVisitLine(char *line, PathVisit *pv)
{
    size_t wordLength = 0;
    while (line[wordLength] != '\0' && !isspace((unsigned char)line[wordLength])) wordLength++;
    // A line that is empty or starts with a blank has no first word and goes to no client.
    if (wordLength == 0) return 0;
    for (PathVisitClient *pvc = pv->pv_first; pvc != nullptr; pvc = pvc->pvc_next) {
        // The word may abbreviate the keyword: "lo" reaches both "load" and "look", but "loads"
        // does not reach "load".
        if (strncmp(pvc->pvc_keyword, line, wordLength) != 0) continue;
        int result = (*pvc->pvc_proc)(line, pvc->pvc_cdata);
        if (result != 0) return result;
    }
    return 0;
}

// One file of the visit: TRUE (ending the search along the path) when a
// client returned exactly 1.
static int pathVisitFile(const char *name, ClientData cdata)
{
    PathVisit *pv = (PathVisit *)cdata;
    FILE *f = fopen(name, "r");
    if (f == nullptr) return 0;

    char line[1024];
    int length = 0, result = 0, c;
    while ((c = getc(f)) != EOF) {
        if (c == '\n') {
            // A backslash before the newline joins the next line in its place.
            if (length > 0 && line[length - 1] == '\\') {
                // Dropping the backslash lets the next character take its place: "ab\" followed by
                // "cd" becomes "abcd".
                length--;
                continue;
            }
            line[length] = '\0';
            length = 0;
            if ((result = pathVisitLine(line, pv)) != 0) break;
            continue;
        }
        line[length++] = (char)c;
        // A full buffer is handed over as a line of 1023 characters, keeping the last byte for the
        // zero; what follows starts a new line.
        if (length == (int)sizeof line - 1) {
            line[length] = '\0';
            length = 0;
            if ((result = pathVisitLine(line, pv)) != 0) break;
        }
    }
    // Handles a last line without a newline. After a break length is already 0, so nothing is
    // handed over twice.
    if (result == 0 && length > 0) {
        line[length] = '\0';
        result = pathVisitLine(line, pv);
    }
    fclose(f);
    // Any other nonzero result ends only this file, and the search goes on in the next directory.
    return result == 1;
}

bool PathVisitFiles(const char *path, const char *file, PathVisit *pv)
{
    if (pv->pv_first == nullptr) return false;
    return PathEnum(path, file, pathVisitFile, (ClientData)pv);
}

void PathVisitFree(PathVisit *pv)
{
    // Each record is read for its link right after it is released.
    for (PathVisitClient *pvc = pv->pv_first; pvc != nullptr; pvc = pvc->pvc_next) {
        freeZamix(pvc->pvc_keyword);
        freeZamix(pvc);
    }
    freeZamix(pv);
}

// ---- the "displays" table ----

void FindDisplay(const char *tty, const char *file, const char *path, char **graphicsPort,
                 char **mousePort, char **displayType, char **monitorType)
{
    // The outputs point into this array, so a later successful lookup changes the words that
    // earlier callers hold.
    static char words[5][100];
    char terminal[256];

    if (tty == nullptr) {
        tty = ttyname(STDIN_FILENO);
        if (tty == nullptr) return;
    }
    snprintf(terminal, sizeof terminal, "%s", tty);

    FILE *f = PathOpen(file, "r", nullptr, path, nullptr, nullptr);
    if (f == nullptr) return;

    char line[100];
    while (fgets(line, 99, f) != nullptr) {
        char w[5][100];
        int n = sscanf(line, "%99s %99s %99s %99s %99s", w[0], w[1], w[2], w[3], w[4]);
        // A line with fewer than four words, even a blank one, ends the lookup, and the lines
        // after it are not read.
        if (n < 4) break;
        if (strcmp(w[0], terminal) != 0) continue;
        // Copied only on a match, so a failed lookup leaves earlier results intact. The order is
        // terminal, graphics, monitor, display and an optional mouse port, which defaults to the
        // graphics port.
        for (int i = 0; i < n; i++) strcpy(words[i], w[i]);
        *graphicsPort = words[1];
        *monitorType = words[2];
        *displayType = words[3];
        *mousePort = n == 5 ? words[4] : words[1];
        break;
    }
    fclose(f);
}

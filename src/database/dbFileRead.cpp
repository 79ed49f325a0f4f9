// The layout cell file reader: finding and opening a cell's file, reading
// it into the cell on demand, and the probe of the technology a file was
// written for.  Files are scanned through an own buffer: the rectangle lines
// are most of every file and are parsed straight from it.

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "database/database.h"
#include "database/databaseInt.h"
#include "database/dbFileInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// ---- opening ----

// The name of the file dbCellOpenFile opened last.
static std::string dbFileOpenedName;

// Cells read incompletely: the file each was read from.
static std::unordered_map<CellDef *, std::string> dbIncompleteFiles;

const char *dbFileIncompleteSource(CellDef *def)
{
    auto it = dbIncompleteFiles.find(def);
    return it != dbIncompleteFiles.end() ? it->second.c_str() : nullptr;
}

void dbFileIncompleteForget(CellDef *def)
{
    dbIncompleteFiles.erase(def);
}

int dbFileWritable(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    bool ok = S_ISREG(st.st_mode) && access(path, W_OK) == 0;
    if (ok) {
        if (st.st_uid == geteuid())
            ok = (st.st_mode & S_IWUSR) != 0;
        else
            ok = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    }
    if (ok)
        return 0;
    errno = EACCES;
    return -1;
}

static bool dbEndsWith(const char *s, const char *suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcmp(s + n - m, suffix) == 0;
}

static int dbExistsFunc(const char *name, ClientData cdata)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return 0;
    *(std::string *)cdata = name;
    return 1;
}

// A file of that name that exists where the open looked but could not be
// opened (no permission): its name in found.
static bool dbFindUnopened(const char *name, const char *ext, const char *path,
                           const char *library, std::string *found)
{
    std::string file = name;
    if (ext != nullptr && !dbEndsWith(name, ext))
        file += ext;
    if (file[0] == '~') {
        char expanded[1024];
        const char *src = file.c_str();
        char *dst = expanded;
        if (PathExpand(&src, &dst, (int)sizeof expanded) < 0)
            return false;
        return dbExistsFunc((std::string(expanded) + src).c_str(), (ClientData)found) != 0;
    }
    if (file[0] == '/' || file.compare(0, 2, "./") == 0 || file.compare(0, 3, "../") == 0)
        return dbExistsFunc(file.c_str(), (ClientData)found) != 0;
    for (const char *p : {path != nullptr ? path : ".", library})
        if (p != nullptr && PathEnum(p, file.c_str(), dbExistsFunc, (ClientData)found))
            return true;
    return false;
}

// A cell whose file is there but cannot be read is not a new cell: it is
// kept from ever being written over that file.
static void dbCellUnreadable(CellDef *def, const std::string &file, int err, bool recordName)
{
    TxError("File %s cannot be read: %s\n", file.c_str(), strerror(err));
    def->cd_flags |= CELL_FILE_INCOMPLETE | CELL_AVAILABLE;
    def->cd_flags &= ~CELL_NOT_FOUND;
    dbIncompleteFiles[def] = file;
    if (recordName)
        StrDup(&def->cd_file, file.c_str());
}

FILE *dbCellOpenFile(CellDef *def, const char *fileName, bool recordName)
{
    char *realName = nullptr;
    FILE *f;
    if (fileName != nullptr) {
        f = PathOpen(fileName, "r", DB_FILE_EXT, dbCellSearchPath(), dbCellLibraryPath(), &realName);
    } else if (def->cd_file != nullptr) {
        // The extension is given only where the name already carries it, so
        // that the same file is opened and its lock is still consulted.
        const char *ext = dbEndsWith(def->cd_file, DB_FILE_EXT) ? DB_FILE_EXT : nullptr;
        f = PathOpen(def->cd_file, "r", ext, ".", nullptr, &realName);
    } else {
        f = PathOpen(def->cd_name, "r", DB_FILE_EXT, dbCellSearchPath(), dbCellLibraryPath(),
                     &realName);
    }

    if (f == nullptr) {
        if (def->cd_flags & CELL_NOT_FOUND)
            return nullptr;
        std::string there;
        bool unopened;
        if (fileName != nullptr)
            unopened = dbFindUnopened(fileName, DB_FILE_EXT, dbCellSearchPath(),
                                      dbCellLibraryPath(), &there);
        else if (def->cd_file != nullptr)
            unopened = dbFindUnopened(def->cd_file, nullptr, ".", nullptr, &there);
        else
            unopened = dbFindUnopened(def->cd_name, DB_FILE_EXT, dbCellSearchPath(),
                                      dbCellLibraryPath(), &there);
        if (unopened) {
            int err = access(there.c_str(), R_OK) != 0 ? errno : EACCES;
            dbCellUnreadable(def, there, err, recordName);
            return nullptr;
        }
        if (fileName != nullptr) {
            TxError("File %s%s couldn't be found\n", fileName, DB_FILE_EXT);
        } else if (def->cd_file != nullptr) {
            TxError("File %s couldn't be found\n", def->cd_file);
        } else {
            TxError("Cell %s couldn't be found\n", def->cd_name);
            // Here alone, with the extension, so that its lock is consulted.
            f = PathOpen(def->cd_name, "r", DB_FILE_EXT, ".", nullptr, &realName);
        }
        if (f == nullptr)
            def->cd_flags |= CELL_NOT_FOUND;
    }
    struct stat st;
    if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string dir = realName != nullptr ? realName : def->cd_name;
        fclose(f);
        dbCellUnreadable(def, dir, EISDIR, recordName);
        return nullptr;
    }
    if (f != nullptr) {
        if (dbFileWritable(realName) < 0 || flock_flag != 0)
            def->cd_flags |= CELL_READ_ONLY;
        if (flock_flag == 1)
            TxPrintf("Warning: cell <%s> from file %s is not writeable\n", def->cd_name,
                     realName);
        def->cd_flags &= ~CELL_NOT_FOUND;
        dbFileOpenedName = realName;
    }
    if (recordName && realName != nullptr)
        StrDup(&def->cd_file, realName);
    def->cd_flags |= CELL_AVAILABLE;
    return f;
}

// ---- the scanner ----

namespace {

// Buffered input of one file with a line buffer that grows to the longest
// line, so that no line (a long label text) is ever cut.
struct dbFileIn {
    FILE *fi_file;
    char *fi_buf;
    size_t fi_pos = 0;
    size_t fi_end = 0;
    bool fi_eof = false;
    bool fi_skipped = false;    // a line was skipped: the cell is not all there
    std::string fi_line;        // the current line, newline kept

    static constexpr size_t BUFSIZE = 1 << 18;

    explicit dbFileIn(FILE *f) : fi_file(f), fi_buf((char *)mallocZamix(BUFSIZE)) {}
    ~dbFileIn() { freeZamix(fi_buf); }
    dbFileIn(const dbFileIn &) = delete;
    dbFileIn &operator=(const dbFileIn &) = delete;

    bool fill()
    {
        if (fi_eof)
            return false;
        fi_pos = 0;
        fi_end = fread(fi_buf, 1, BUFSIZE, fi_file);
        if (fi_end == 0) {
            fi_eof = true;
            return false;
        }
        return true;
    }
    int get()
    {
        if (fi_pos >= fi_end && !fill())
            return EOF;
        return (unsigned char)fi_buf[fi_pos++];
    }
    // Appends the rest of the current line (through its newline) to
    // fi_line; FALSE when the file ended before any character.
    bool restOfLine()
    {
        bool any = false;
        for (;;) {
            if (fi_pos >= fi_end && !fill())
                return any;
            const char *start = fi_buf + fi_pos;
            const char *nl = (const char *)memchr(start, '\n', fi_end - fi_pos);
            size_t n = nl != nullptr ? (size_t)(nl - start) + 1 : fi_end - fi_pos;
            fi_line.append(start, n);
            fi_pos += n;
            any = true;
            if (nl != nullptr)
                return true;
        }
    }
    void skipLine()
    {
        for (;;) {
            if (fi_pos >= fi_end && !fill())
                return;
            const char *start = fi_buf + fi_pos;
            const char *nl = (const char *)memchr(start, '\n', fi_end - fi_pos);
            if (nl != nullptr) {
                fi_pos += (size_t)(nl - start) + 1;
                return;
            }
            fi_pos = fi_end;
        }
    }
};

}  // namespace

// The next line that does not begin with "#", into in->fi_line (newline
// kept); FALSE at the end of the file.
static bool dbReadLine(dbFileIn *in)
{
    // At the end of the file the last line stays current.
    static std::string spare;
    spare.swap(in->fi_line);
    do {
        in->fi_line.clear();
        if (!in->restOfLine()) {
            spare.swap(in->fi_line);
            return false;
        }
    } while (in->fi_line[0] == '#');
    return true;
}

// The current line without its newline, for messages.
static std::string dbShown(const dbFileIn *in)
{
    std::string s = in->fi_line;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

static inline bool dbBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The largest coordinate a rectangle may have: the planes' searchable extent.
#define DB_COORD_LIMIT 0x3fffffa

// The four numbers of a rectangle line, after its first character 'r', read
// straight from the buffer: four characters skipped ("ect "), then four
// numbers, each an optional '-' and digits, the first three followed by
// blanks; the rest of the line is ignored.  FALSE for a malformed line or a
// coordinate the planes cannot hold (reported), the line consumed.
static bool dbReadRect(dbFileIn *in, Rect *r)
{
    for (int i = 0; i < 4; i++)
        if (in->get() == EOF)
            return false;
    int *fields[4] = {&r->r_xbot, &r->r_ybot, &r->r_xtop, &r->r_ytop};
    int c = in->get();
    for (int i = 0; i < 4; i++) {
        bool negative = c == '-';
        if (negative)
            c = in->get();
        long n = 0;
        bool tooBig = false;
        for (; c >= '0' && c <= '9'; c = in->get())
            if (!tooBig && (n = n * 10 + (c - '0')) > DB_COORD_LIMIT)
                tooBig = true;
        if (tooBig) {
            TxError("Rectangle coordinate out of range (at most %d in magnitude).\n",
                    DB_COORD_LIMIT);
            goto bad;
        }
        *fields[i] = negative ? (int)-n : (int)n;
        if (i == 3)
            break;
        if (!dbBlank(c))
            goto bad;
        while (dbBlank(c = in->get())) {
        }
    }
    if (c != '\n' && c != EOF)
        in->skipLine();
    return true;
bad:
    if (c != '\n' && c != EOF)
        in->skipLine();
    return false;
}

// ---- use blocks and labels ----

// Matches "keyword %d %d ..." like sscanf, except that a number beyond the
// range of an int does not match: sscanf would wrap it silently.
static bool dbScanInts(const char *line, const char *keyword, int *nums, int n)
{
    size_t k = strlen(keyword);
    if (strncmp(line, keyword, k) != 0)
        return false;
    const char *p = line + k;
    for (int i = 0; i < n; i++) {
        char *end;
        errno = 0;
        long v = strtol(p, &end, 10);
        if (end == p || errno != 0 || v > INT_MAX || v < INT_MIN)
            return false;
        nums[i] = (int)v;
        p = end;
    }
    return true;
}

// Whether a use of a child with that box, array and transform lies within
// the planes' extent: a use beyond it cannot be placed on the subcell
// plane, and its box arithmetic would overflow.
static bool dbUseInRange(const Rect &box, const int *ar, const Transform &t)
{
    const long lim = DB_COORD_LIMIT;
    for (int i = 0; i < 6; i++)
        if (std::labs(ar[i]) > lim)
            return false;
    if (std::labs(t.t_c) > lim || std::labs(t.t_f) > lim)
        return false;
    // ar: x first, x last, x separation, y first, y last, y separation.
    long ex = std::labs((long)(ar[1] - ar[0]) * ar[2]);
    long ey = std::labs((long)(ar[4] - ar[3]) * ar[5]);
    long xbot = box.r_xbot, ybot = box.r_ybot, xtop = box.r_xtop, ytop = box.r_ytop;
    // The separations are in the child's coordinates, the box too.
    if (ar[2] >= 0)
        xtop += ex;
    else
        xbot -= ex;
    if (ar[5] >= 0)
        ytop += ey;
    else
        ybot -= ey;
    long xs[2] = {xbot, xtop}, ys[2] = {ybot, ytop};
    for (long x : xs)
        for (long y : ys) {
            long tx = t.t_a * x + t.t_b * y + t.t_c;
            long ty = t.t_d * x + t.t_e * y + t.t_f;
            if (std::labs(x) > lim || std::labs(y) > lim || std::labs(tx) > lim
                || std::labs(ty) > lim)
                return false;
        }
    return true;
}

// Reads the block of one use whose "use" line is current, leaving the line
// after the block current; FALSE for a malformed block or the end of the
// file.
static bool dbReadUse(CellDef *def, dbFileIn *in)
{
    const char *line = in->fi_line.c_str();
    if (strncmp(line, "use", 3) != 0) {
        TxError("Expected \"use\" line but saw: %s\n", dbShown(in).c_str());
        return false;
    }
    char nameBuf[1024], idBuf[1024];
    int got = sscanf(line, "use %1023s %1023s", nameBuf, idBuf);
    if (got < 1) {
        TxError("Malformed \"use\" line: %s\n", dbShown(in).c_str());
        return false;
    }
    std::string name = nameBuf;
    bool haveId = got >= 2;
    std::string id = haveId ? idBuf : "";

    if (!dbReadLine(in))
        return false;
    int xlo = 0, xhi = 0, xsep = 0, ylo = 0, yhi = 0, ysep = 0;
    if (strncmp(in->fi_line.c_str(), "array", 5) == 0) {
        int f[6];
        if (!dbScanInts(in->fi_line.c_str(), "array", f, 6)) {
            TxError("Malformed \"array\" line: %s\n", dbShown(in).c_str());
            return false;
        }
        xlo = f[0], xhi = f[1], xsep = f[2], ylo = f[3], yhi = f[4], ysep = f[5];
        if (!dbReadLine(in))
            return false;
    }
    int stamp = 0;
    if (strncmp(in->fi_line.c_str(), "timestamp", 9) == 0) {
        if (!dbScanInts(in->fi_line.c_str(), "timestamp", &stamp, 1)) {
            TxError("Malformed \"timestamp\" line: %s\n", dbShown(in).c_str());
            return false;
        }
        if (!dbReadLine(in))
            return false;
    }
    int tf[6] = {0, 0, 0, 0, 0, 0};
    bool scanned = dbScanInts(in->fi_line.c_str(), "transform", tf, 6);
    Transform t = {tf[0], tf[1], tf[2], tf[3], tf[4], tf[5]};
    if (!scanned
        || !((t.t_a != 0 && t.t_b == 0 && t.t_d == 0 && std::abs(t.t_a) == 1
              && std::abs(t.t_e) == 1)
             || (t.t_a == 0 && t.t_e == 0 && std::abs(t.t_b) == 1 && std::abs(t.t_d) == 1))) {
        TxError("Malformed or illegal \"transform\" line: %s\n", dbShown(in).c_str());
        return false;
    }
    if (!dbReadLine(in))
        return false;
    int bf[4];
    if (!dbScanInts(in->fi_line.c_str(), "box", bf, 4)) {
        TxError("Malformed \"box\" line: %s\n", dbShown(in).c_str());
        return false;
    }
    Rect box = {{bf[0], bf[1]}, {bf[2], bf[3]}};

    CellDef *child = DBCellFindDef(name.c_str());
    // A new child takes the box, widened where it is degenerate: the range
    // check is of the box that will be placed.
    if (child == nullptr && (box.r_xbot >= box.r_xtop || box.r_ybot >= box.r_ytop)) {
        TxPrintf("Subcell has degenerate bounding box: %d %d %d %d\n", box.r_xbot, box.r_ybot,
                 box.r_xtop, box.r_ytop);
        TxPrintf("Adjusting bounding box of subcell %s of %s", name.c_str(), def->cd_name);
        if (box.r_xbot >= box.r_xtop)
            box.r_xtop = box.r_xbot + 1;
        if (box.r_ybot >= box.r_ytop)
            box.r_ytop = box.r_ybot + 1;
        TxPrintf(" to %d %d %d %d\n", box.r_xbot, box.r_ybot, box.r_xtop, box.r_ytop);
    }
    const int ar[6] = {xlo, xhi, xsep, ylo, yhi, ysep};
    if (!dbUseInRange(box, ar, t) || (child != nullptr && !dbUseInRange(child->cd_bbox, ar, t))) {
        TxError("Use of %s lies out of range (at most %d in magnitude).\n", name.c_str(),
                DB_COORD_LIMIT);
        return false;
    }
    if (child == nullptr) {
        child = DBCellCreateDef(name.c_str(), nullptr);
        child->cd_timestamp = stamp;
        child->cd_bbox = box;
    } else if (DBDefIsAncestor(child, def)) {
        TxPrintf("Subcells are used circularly!\n");
        TxPrintf("Ignoring subcell %s of %s.\n", name.c_str(), def->cd_name);
        return dbReadLine(in);
    }

    CellUse *use = DBCellCreateUse(child, haveId ? id.c_str() : nullptr);
    DBMakeArray(use, &GeoIdentityTransform, xlo, ylo, xhi, yhi, xsep, ysep);
    DBSetTrans(use, &t);
    DBPlaceCell(use, def);

    if (stamp != child->cd_timestamp || stamp == 0) {
        dbStampMismatch(child, &box);
        if (child->cd_flags & CELL_AVAILABLE)
            dbStampMismatch(child, &child->cd_bbox);
        else
            child->cd_timestamp = 0;
    }
    return dbReadLine(in);
}

// The text of a label line: everything after the one blank that follows
// the last number, to the end of the line, so that texts with leading
// blanks, empty texts and texts of any length read back as written.
static std::string dbLabelText(const char *rest)
{
    if (*rest == ' ' || *rest == '\t')
        rest++;
    std::string text = rest;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Reads a word and then n integers from the line; *rest is where the
// characters after the last integer start.  FALSE when any is missing.
static bool dbScanLabelFields(const char *line, std::string *word, int *nums, int n,
                              const char **rest)
{
    const char *p = line;
    while (*p != '\0' && !isspace((unsigned char)*p))
        p++;    // the keyword
    while (isspace((unsigned char)*p) && *p != '\n')
        p++;
    const char *w = p;
    while (*p != '\0' && !isspace((unsigned char)*p))
        p++;
    if (p == w)
        return false;
    word->assign(w, (size_t)(p - w));
    for (int i = 0; i < n; i++) {
        char *end;
        errno = 0;
        long v = strtol(p, &end, 10);
        if (end == p || errno != 0 || v > DB_COORD_LIMIT || v < -DB_COORD_LIMIT)
            return false;
        // A number must stand alone: "12ab" is no number.
        if (*end != '\0' && !isspace((unsigned char)*end))
            return false;
        nums[i] = (int)v;
        p = end;
    }
    *rest = p;
    return true;
}

// Reads the label section whose header is current; TRUE with the line that
// ended it current (also at the end of the file), FALSE at the end of the
// file right after the header.
static bool dbReadLabels(CellDef *def, dbFileIn *in)
{
    if (!dbReadLine(in))
        return false;
    for (;;) {
        const char *line = in->fi_line.c_str();
        if (line[0] == '\n') {
            if (!dbReadLine(in))
                return true;
            continue;
        }
        if (line[0] != 'r' && line[0] != 'l')
            return true;

        std::string typeName, text;
        Rect r;
        int pos = 0;
        bool good;
        const char *rest = nullptr;
        if (line[0] == 'r') {
            int v[5];
            good = strncmp(line, "rlabel", 6) == 0 && dbBlank(line[6])
                   && dbScanLabelFields(line, &typeName, v, 5, &rest) && v[4] >= 0 && v[4] <= 8;
            if (good) {
                r = Rect{{v[0], v[1]}, {v[2], v[3]}};
                pos = v[4];
                text = dbLabelText(rest);
            } else {
                TxError("Skipping bad \"rlabel\" line: %s\n", dbShown(in).c_str());
                in->fi_skipped = true;
            }
        } else {
            int v[3];
            good = strncmp(line, "label", 5) == 0 && dbBlank(line[5])
                   && dbScanLabelFields(line, &typeName, v, 3, &rest) && v[2] >= 0 && v[2] <= 8;
            if (good) {
                // The older form: a point label; its text follows any blanks.
                while (dbBlank(*rest))
                    rest++;
                r = Rect{{v[0], v[1]}, {v[0], v[1]}};
                pos = v[2];
                text = dbLabelText(rest);
                good = !text.empty();
            }
            if (!good) {
                TxError("Skipping bad \"label\" line: %s\n", dbShown(in).c_str());
                in->fi_skipped = true;
            }
        }
        if (good) {
            TileType type = DBTypeFind(typeName.c_str());
            if (type < 0) {
                TxError("Warning: label \"%s\" attached to unknown type \"%s\"\n", text.c_str(),
                        typeName.c_str());
                type = TT_SPACE;
                // Saved, the label would lose its layer's name.
                in->fi_skipped = true;
            }
            DBPutLabel(def, &r, pos, text.c_str(), type);
        }
        if (!dbReadLine(in))
            return true;
    }
}

// ---- reading a cell ----

// The word of a section header "<< word >>", or FALSE for another line.
static bool dbSectionWord(const std::string &line, std::string *word)
{
    if (line.size() < 2 || line[0] != '<' || line[1] != '<')
        return false;
    size_t p = 2;
    while (p < line.size() && isspace((unsigned char)line[p]))
        p++;
    size_t w = p;
    while (p < line.size() && !isspace((unsigned char)line[p]))
        p++;
    if (p == w)
        return false;
    word->assign(line, w, p - w);
    return true;
}

// Reads the rectangles of one paint section (the header is read) into the
// cell: type < 1 or a type without a paint plane drops them.  Returns with
// the line that ended the section current; FALSE for a format error.
static bool dbReadPaint(CellDef *def, TileType type, dbFileIn *in, int *rectCount,
                        DBPaintBatch *batch)
{
    int plane = type >= 1 ? DBTypePlaneTbl[type] : -1;
    bool keep = plane >= 1 && plane < DBNumPlanes && def->cd_planes[plane] != nullptr;
    // Painted as painting does: on every plane where painting the type
    // changes something, so that a contact over another contact's image
    // cuts that image as it does in an edit, and what is read is what the
    // writer saves.
    int nTargets = 0;
    Plane *targets[MAXPLANES];
    const PaintResultType *rows[MAXPLANES];
    if (keep)
        for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
            if (PlaneMaskHasPlane(DBTypePaintPlanesTbl[type], p) && def->cd_planes[p] != nullptr) {
                targets[nTargets] = def->cd_planes[p];
                rows[nTargets++] = DBStdPaintTbl(type, p);
            }

    for (;;) {
        int c = in->get();
        if (c == 'r') {
            Rect r;
            if (!dbReadRect(in, &r))
                return false;
            if (++*rectCount % 10000 == 0) {
                TxPrintf("%s: %d rects\n", def->cd_name, *rectCount);
                fflush(stdout);
            }
            if (!keep || r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop)
                continue;
            for (int i = 0; i < nTargets; i++)
                batch->add(targets[i], r, rows[i]);
        } else if (c == '#') {
            in->skipLine();
        } else if (c == EOF) {
            return false;
        } else {
            // The next line; the file ending right after its first
            // character lacks its "<< end >>".
            in->fi_line.assign(1, (char)c);
            if (c != '\n' && !in->restOfLine())
                return false;
            return true;
        }
    }
}

// The body of the file, the current line being its first: sections and use
// blocks up to "<< end >>".  FALSE for a format error.
static bool dbReadBody(CellDef *def, dbFileIn *in)
{
    // Files list rectangles in any order (hand-made, or written by another
    // program): they are painted in batches, whatever was read before a
    // format error too.
    DBPaintBatch batch;
    int rectCount = 0;
    std::string word;
    for (;;) {
        if (dbSectionWord(in->fi_line, &word)) {
            // The keywords first: a type whose name begins with "end" or
            // "labels" must not take their sections.
            if (word == "end")
                return true;
            if (word == "labels") {
                if (!dbReadLabels(def, in))
                    return false;
                continue;
            }
            TileType type = DBTypeFind(word.c_str());
            if (type < 0) {
                TxError("Unknown layer %s ignored in %s\n", word.c_str(), def->cd_name);
                in->fi_skipped = true;
            }
            if (!dbReadPaint(def, type, in, &rectCount, &batch))
                return false;
            // A section is a run of its own on each of its planes: painted
            // now, the memory it held serves the next.
            batch.paint();
            continue;
        }
        if (!dbReadUse(def, in))
            return false;
    }
}

// The header lines; FALSE for a format error, with *wrongTech set when the
// file belongs to another technology.  Leaves the first body line current.
static bool dbReadHeader(CellDef *def, dbFileIn *in, int *stamp, bool *wrongTech)
{
    if (!dbReadLine(in))
        return false;
    if (strncmp(in->fi_line.c_str(), "zamix", 5) != 0) {
        TxError("First line in file must be \"zamix\"; instead saw: %s\n", dbShown(in).c_str());
        return false;
    }
    if (!dbReadLine(in))
        return false;
    if (in->fi_line[0] == '<')
        return true;
    char tech[50];
    if (sscanf(in->fi_line.c_str(), "tech %49s", tech) != 1) {
        TxError("Malformed \"tech\" line: %s\n", dbShown(in).c_str());
        return false;
    }
    if (DBTechName == nullptr || strcmp(tech, DBTechName) != 0) {
        TxError("Cell %s has wrong technology %s\n", def->cd_name, tech);
        *wrongTech = true;
        return false;
    }
    if (!dbReadLine(in))
        return false;
    if (in->fi_line[0] == 'm') {
        int scale;
        if (sscanf(in->fi_line.c_str(), "maxlabscale %d", &scale) != 1)
            TxError("Expected maxlabscale but got: %s\n", dbShown(in).c_str());
        if (!dbReadLine(in))
            return false;
    }
    if (in->fi_line[0] == 't') {
        // As in use blocks, a number beyond an int is refused, not wrapped.
        if (!dbScanInts(in->fi_line.c_str(), "timestamp", stamp, 1)) {
            TxError("Expected timestamp but got: %s\n", dbShown(in).c_str());
            *stamp = 0;
        }
        if (!dbReadLine(in))
            return false;
    }
    return true;
}

static bool dbCellPlacedSomewhere(CellDef *def)
{
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent != nullptr)
            return true;
    return false;
}

bool DBCellLoad(CellDef *def, const char *fileName, bool recordName)
{
    if (def->cd_flags & CELL_AVAILABLE)
        return true;
    if (dbCellReader != nullptr)
        return (*dbCellReader)(def, fileName, recordName, dbCellReaderCd);

    SigDisableInterrupts();
    FILE *f = dbCellOpenFile(def, fileName, recordName);
    if (f == nullptr) {
        SigEnableInterrupts();
        return false;
    }
    // Only a complete read may be written back over this file.
    def->cd_flags &= ~CELL_FILE_INCOMPLETE;
    dbFileIncompleteForget(def);
    std::string openedName = dbFileOpenedName;

    bool result = true;
    bool wrongTech = false;
    int stamp = 0;
    bool undoOff = false;
    bool skipped = false;
    {
        dbFileIn in(f);
        if (!dbReadHeader(def, &in, &stamp, &wrongTech)) {
            result = false;
        } else {
            UndoDisable();
            undoOff = true;
            result = dbReadBody(def, &in);
        }
        skipped = in.fi_skipped;
    }
    if (wrongTech) {
        flock_close(f, def, openedName.c_str());
        fclose(f);
        def->cd_flags |= CELL_FILE_INCOMPLETE;
        dbIncompleteFiles[def] = openedName;
        SigEnableInterrupts();
        return false;
    }
    if (!result) {
        TxError("File %s contained format error\n", def->cd_name);
        def->cd_flags |= CELL_FILE_INCOMPLETE;
        dbIncompleteFiles[def] = openedName;
        dbQueueCheck(def, TT_CHECKPAINT, nullptr);
    } else if (skipped) {
        // What was skipped would be lost if this file were written over.
        def->cd_flags |= CELL_FILE_INCOMPLETE;
        dbIncompleteFiles[def] = openedName;
    }

    flock_close(f, def, openedName.c_str());
    fclose(f);
    def->cd_flags &= ~(CELL_MODIFIED | CELL_NEEDS_STAMP | CELL_CHILD_BOXES_CHANGED);
    DBMakeUseIdsUnique(def, true);
    if ((stamp != def->cd_timestamp || stamp == 0) && dbCellPlacedSomewhere(def))
        dbStampMismatch(def, &def->cd_bbox);
    def->cd_timestamp = stamp;
    if (stamp == 0) {
        TxError("\"%s\" has a zero timestamp; it should be written out\n", def->cd_name);
        TxError("    to establish a correct timestamp.\n");
        def->cd_flags |= CELL_NEEDS_STAMP | CELL_CHILD_STAMPS_CHANGED;
    }
    if (undoOff)
        UndoEnable();
    dbQueueCheck(def, TT_CHECKPAINT, nullptr);
    SigEnableInterrupts();
    return result;
}

// ---- the technology probe ----

const char *DBFileTechName(const char *cellName)
{
    static char name[512];
    FILE *f = PathOpen(cellName, "r", DB_FILE_EXT, dbCellSearchPath(), dbCellLibraryPath(), nullptr);
    if (f == nullptr)
        return nullptr;
    char line[511];
    const char *result = nullptr;
    if (fgets(line, sizeof line, f) != nullptr && strcmp(line, "zamix\n") == 0
        && fgets(line, sizeof line, f) != nullptr && strncmp(line, "tech ", 5) == 0) {
        const char *p = line + 5;
        while (isspace((unsigned char)*p))
            p++;
        size_t n = strlen(p);
        // Trailing blanks too: the reader's "tech" line ignores them.
        while (n > 0 && isspace((unsigned char)p[n - 1]))
            n--;
        memcpy(name, p, n);
        name[n] = '\0';
        // A "tech" line without a name records no technology.
        if (n > 0)
            result = name;
    }
    flock_close(f, nullptr, cellName);
    fclose(f);
    return result;
}

// The layout cell file writer, and the save that replaces a cell's file
// safely: the new contents go to a fresh temporary file beside it, which
// then takes the file's place, so that a failed save leaves the old file
// as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "database/dbFileInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

long dbFileBytesWritten = 0;

// ---- output ----

namespace {

// Buffered output that counts the bytes and remembers a failed write.
struct dbFileOut {
    FILE *fo_file;
    char fo_buf[1 << 16];
    size_t fo_n = 0;
    long fo_total = 0;
    bool fo_failed = false;

    explicit dbFileOut(FILE *f) : fo_file(f) {}

    void drain()
    {
        if (fo_n > 0 && !fo_failed && fwrite(fo_buf, 1, fo_n, fo_file) != fo_n)
            fo_failed = true;
        fo_total += (long)fo_n;
        fo_n = 0;
    }
    void room(size_t n)
    {
        if (fo_n + n > sizeof fo_buf)
            drain();
    }
    void str(const char *s, size_t n)
    {
        if (n > sizeof fo_buf) {
            drain();
            if (!fo_failed && fwrite(s, 1, n, fo_file) != n)
                fo_failed = true;
            fo_total += (long)n;
            return;
        }
        room(n);
        memcpy(fo_buf + fo_n, s, n);
        fo_n += n;
    }
    void str(const char *s) { str(s, strlen(s)); }
    void ch(char c)
    {
        room(1);
        fo_buf[fo_n++] = c;
    }
    // A signed decimal number; room for it must have been made.
    void num(int v)
    {
        char tmp[12];
        int n = 0;
        unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
        do {
            tmp[n++] = (char)('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            fo_buf[fo_n++] = '-';
        while (n > 0)
            fo_buf[fo_n++] = tmp[--n];
    }
    // Numbers separated by blanks, then a newline.
    void nums(const int *v, int count)
    {
        room((size_t)count * 12 + 1);
        for (int i = 0; i < count; i++) {
            if (i > 0)
                fo_buf[fo_n++] = ' ';
            num(v[i]);
        }
        fo_buf[fo_n++] = '\n';
    }
};

}  // namespace

static const char *dbTypeName(TileType t)
{
    const char *name = (t >= 0 && t < TT_MAXTYPES) ? DBTypeLongNameTbl[t] : nullptr;
    return name != nullptr ? name : "space";
}

static bool dbHasBlank(const char *s)
{
    for (; *s != '\0'; s++)
        if (isspace((unsigned char)*s))
            return true;
    return false;
}

// What the file format cannot hold without changing it on the way back:
// a label text with a line break, a child's name or identifier with a blank.
static bool dbCellWritable(CellDef *def)
{
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next)
        if (strchr(lab->lab_text, '\n') != nullptr) {
            TxError("Label \"%s\" in cell %s holds a line break, which a cell file cannot "
                    "keep.\n",
                    lab->lab_text, def->cd_name);
            return false;
        }
    const char *bad = nullptr;
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            const char **badp = (const char **)cd;
            if (dbHasBlank(use->cu_def->cd_name))
                *badp = use->cu_def->cd_name;
            else if (use->cu_id != nullptr && dbHasBlank(use->cu_id))
                *badp = use->cu_id;
            return *badp != nullptr;
        },
        (ClientData)&bad);
    if (bad != nullptr) {
        TxError("The name \"%s\" of a subcell of %s holds a blank, which a cell file cannot "
                "keep.\n",
                bad, def->cd_name);
        return false;
    }
    return true;
}

struct dbPaintGather {
    std::vector<Rect> *perType;     // indexed by type
};

static int dbGatherFunc(Tile *tile, ClientData cdata)
{
    std::vector<Rect> *perType = ((dbPaintGather *)cdata)->perType;
    Rect r;
    TiToRect(tile, &r);
    perType[TiGetType(tile)].push_back(r);
    return 0;
}

static bool dbWriteBody(CellDef *def, dbFileOut &out)
{
    out.str("zamix\ntech ");
    out.str(DBTechName != nullptr ? DBTechName : "");
    out.str("\ntimestamp ");
    out.nums(&def->cd_timestamp, 1);

    // Each plane is walked once, its tiles sorted by type in the walk's
    // order; the sections then follow in type order.
    std::vector<Rect> perType[TT_MAXTYPES];
    bool gathered[MAXPLANES] = {};
    dbPaintGather gather = {perType};
    for (TileType t = 1; t < DBNumUserLayers; t++) {
        int p = DBTypePlaneTbl[t];
        if (p < 1 || p >= DBNumPlanes || def->cd_planes[p] == nullptr)
            continue;
        if (!gathered[p]) {
            gathered[p] = true;
            TileTypeBitMask mask;
            TTMaskZero(&mask);
            for (TileType u = 1; u < DBNumUserLayers; u++)
                if (DBTypePlaneTbl[u] == p)
                    TTMaskSetType(&mask, u);
            DBSrPaintArea(nullptr, def->cd_planes[p], &TiPlaneRect, &mask, dbGatherFunc,
                          (ClientData)&gather);
        }
        std::vector<Rect> &rects = perType[t];
        if (rects.empty())
            continue;
        out.str("<< ");
        out.str(dbTypeName(t));
        out.str(" >>\n");
        for (const Rect &r : rects) {
            out.room(5 + 4 * 12 + 1);
            memcpy(out.fo_buf + out.fo_n, "rect ", 5);
            out.fo_n += 5;
            out.nums(&r.r_xbot, 1);
            out.fo_n--;     // the newline: three more numbers follow
            out.fo_buf[out.fo_n++] = ' ';
            int rest[3] = {r.r_ybot, r.r_xtop, r.r_ytop};
            out.nums(rest, 3);
        }
        std::vector<Rect>().swap(rects);
        if (out.fo_failed)
            return false;
    }

    // The uses in the order of the subcell plane; those sharing a lower
    // right corner (met in one tile, newest first) oldest first, which is
    // the order in which reading the file makes them again: a cell read and
    // saved unchanged writes the same file.
    std::vector<CellUse *> uses;
    DBEnumUses(
        def,
        [](CellUse *use, ClientData cd) -> int {
            ((std::vector<CellUse *> *)cd)->push_back(use);
            return 0;
        },
        (ClientData)&uses);
    auto sameCorner = [](const CellUse *a, const CellUse *b) {
        return a->cu_bbox.r_xtop == b->cu_bbox.r_xtop && a->cu_bbox.r_ybot == b->cu_bbox.r_ybot;
    };
    for (size_t i = 0; i < uses.size();) {
        size_t j = i + 1;
        while (j < uses.size() && sameCorner(uses[i], uses[j]))
            j++;
        std::reverse(uses.begin() + i, uses.begin() + j);
        i = j;
    }
    for (CellUse *use : uses) {
        dbFileOut &o = out;
        o.str("use ");
        o.str(use->cu_def->cd_name);
        o.ch(' ');
        o.str(use->cu_id != nullptr ? use->cu_id : "");
        o.ch('\n');
        const ArrayInfo &ar = use->cu_array;
        if (DBUseIsArray(use)) {
            o.str("array ");
            int v[6] = {ar.ar_xlo, ar.ar_xhi, ar.ar_xsep, ar.ar_ylo, ar.ar_yhi, ar.ar_ysep};
            o.nums(v, 6);
        }
        o.str("timestamp ");
        o.nums(&use->cu_def->cd_timestamp, 1);
        const Transform &t = use->cu_transform;
        int tv[6] = {t.t_a, t.t_b, t.t_c, t.t_d, t.t_e, t.t_f};
        o.str("transform ");
        o.nums(tv, 6);
        const Rect &b = use->cu_def->cd_bbox;
        int bv[4] = {b.r_xbot, b.r_ybot, b.r_xtop, b.r_ytop};
        o.str("box ");
        o.nums(bv, 4);
        if (o.fo_failed)
            break;
    }

    if (def->cd_labels != nullptr) {
        out.str("<< labels >>\n");
        for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next) {
            out.str("rlabel ");
            out.str(dbTypeName(lab->lab_type));
            out.ch(' ');
            const Rect &r = lab->lab_rect;
            int v[5] = {r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop, lab->lab_just};
            out.nums(v, 5);
            out.fo_n--;
            out.ch(' ');
            out.str(lab->lab_text);
            out.ch('\n');
        }
    }
    out.str("<< end >>\n");
    out.drain();
    return !out.fo_failed;
}

bool dbWriteCellBody(CellDef *def, FILE *f)
{
    if (f == nullptr)
        return false;
    if (def->cd_flags & CELL_NEEDS_STAMP)
        TxPrintf("Zamix error: writing out-of-date timestamp for %s.\n", def->cd_name);
    if (!dbCellWritable(def))
        return false;

    SigDisableInterrupts();
    dbFileOut *out = new dbFileOut(f);
    bool ok = dbWriteBody(def, *out);
    dbFileBytesWritten = out->fo_total;
    delete out;
    if (ok && (fflush(f) != 0 || ferror(f)))
        ok = false;
    SigEnableInterrupts();
    if (!ok) {
        TxError("Warning: I/O error in writing file\n");
        return false;
    }
    def->cd_flags &= ~(CELL_MODIFIED | CELL_CHILD_STAMPS_CHANGED | CELL_CHILD_BOXES_CHANGED);
    return true;
}

// ---- saving ----


static bool dbSameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    auto plain = [](const std::string &s) {
        size_t i = 0;
        while (s.compare(i, 2, "./") == 0)
            i += 2;
        return s.substr(i);
    };
    return plain(a) == plain(b);
}

// Writes the cell over the file in place, for a directory where no new file
// may be made: first after the old contents, so that the room is known to
// be there, then from the start.
static bool dbSaveInPlace(CellDef *def, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "r+");
    if (f == nullptr) {
        perror(path.c_str());
        return false;
    }
    std::string old;
    {
        char buf[1 << 16];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            old.append(buf, n);
    }
    long oldSize = (long)old.size();
    if (fseek(f, 0, SEEK_END) != 0 || !dbWriteCellBody(def, f)) {
        fclose(f);
        if (truncate(path.c_str(), oldSize) != 0) {
        }
        return false;
    }
    if (oldSize == 0) {
        if (fclose(f) != 0) {
            TxError("Warning: I/O error in writing file\n");
            return false;
        }
        return true;
    }
    errno = 0;
    if (fseek(f, 0, SEEK_SET) != 0 || !dbWriteCellBody(def, f)) {
        if (errno != 0)
            perror(path.c_str());
        // The old contents are still known: put them back.
        bool restored = fseek(f, 0, SEEK_SET) == 0
                        && fwrite(old.data(), 1, old.size(), f) == old.size() && fflush(f) == 0
                        && ftruncate(fileno(f), oldSize) == 0;
        fclose(f);
        if (restored) {
            TxError("The file %s could not be written; its old contents were put back.\n",
                    path.c_str());
        } else {
            TxError("Something went wrong and the file %s was truncated\n", path.c_str());
            TxError("Try saving it in another file that is on a \n");
            TxError("filesystem where there is enough space!\n");
        }
        return false;
    }
    bool ok = ftruncate(fileno(f), dbFileBytesWritten) == 0;
    if (fclose(f) != 0)
        ok = false;
    if (!ok)
        TxError("Warning: I/O error in writing file\n");
    return ok;
}

static bool dbSaveWork(CellDef *def, const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && dbFileWritable(path.c_str()) < 0) {
        perror(path.c_str());
        return false;
    }

    std::string temp;
    int fd = PathCreateTemp(path.c_str(), &temp);
    if (fd < 0)
        return dbSaveInPlace(def, path);

    FILE *f = fdopen(fd, "w");
    if (f == nullptr) {
        close(fd);
        unlink(temp.c_str());
        perror(temp.c_str());
        return false;
    }
    bool bodyOk = dbWriteCellBody(def, f);
    bool ok = bodyOk;
    // On the disk before it takes the old file's place (a file system
    // that cannot sync is no reason to refuse the save).
    if (ok && (fflush(f) != 0 || (fsync(fileno(f)) != 0 && errno != EINVAL && errno != ENOTSUP)))
        ok = false;
    if (fclose(f) != 0)
        ok = false;
    if (!ok) {
        // A failure after the body was written has not been reported yet.
        if (bodyOk)
            TxError("Warning: I/O error in writing file\n");
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        perror("rename");
        TxError("ATTENTION: Zamix was unable to rename file %s to %s.\n"
                 "If the file %s exists, it is the old copy of the cell %s.\n"
                 "The new copy is in the file %s.  Please copy this file\n"
                 "to a safe place before executing any more Zamix commands.\n",
                 temp.c_str(), path.c_str(), path.c_str(), def->cd_name, temp.c_str());
        return false;
    }
    return true;
}

bool dbCellSave(CellDef *def, const char *fileName, bool emergency)
{
    std::string name;
    if (fileName != nullptr)
        name = std::string(fileName) + DB_FILE_EXT;
    else if (def->cd_file != nullptr)
        name = def->cd_file;
    else if (def->cd_name != nullptr)
        name = std::string(def->cd_name) + DB_FILE_EXT;
    else
        return false;
    std::string path = PathExpandName(name);

    // What could not be read must not silently take the place of the file.
    const char *source = dbFileIncompleteSource(def);
    if (!emergency && (def->cd_flags & CELL_FILE_INCOMPLETE) && source != nullptr
        && dbSameFile(path, PathExpandName(source))) {
        TxError("Cell %s was not read completely from %s, so it is not written over that "
                "file.\nSave it under another name.\n",
                def->cd_name, source);
        return false;
    }
    if (fileName != nullptr)
        StrDup(&def->cd_file, name.c_str());

    if (!emergency && (def->cd_flags & CELL_READ_ONLY)) {
        TxPrintf("File %s is locked by another user or is read_only and cannot be written\n",
                 name.c_str());
        return false;
    }

    SigDisableInterrupts();
    // A write that fails after the body was written must not leave the
    // cell looking saved.
    int saved = def->cd_flags & (CELL_MODIFIED | CELL_CHILD_STAMPS_CHANGED | CELL_CHILD_BOXES_CHANGED);
    bool ok = dbSaveWork(def, path);
    if (!ok) {
        def->cd_flags |= saved;
        SigEnableInterrupts();
        return false;
    }

    StrDup(&def->cd_file, path.c_str());
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || (long)st.st_size != dbFileBytesWritten) {
        def->cd_flags |= CELL_MODIFIED;
        TxError("Warning: I/O error in writing file\n");
    }
    flock_close(nullptr, def, path.c_str());
    def->cd_flags &= ~CELL_FILE_INCOMPLETE;
    dbFileIncompleteForget(def);
    SigEnableInterrupts();
    return true;
}

bool DBCellSave(CellDef *def, const char *fileName)
{
    return dbCellSave(def, fileName, false);
}

/*
 * Backs the cell-file tests with a scratch directory per test and with helpers that turn planes
 * and files into plain values to compare. SetUp loads the technology once, clears interrupt and
 * undo state left by an earlier test, enters a new directory and only then hands the database its
 * search paths and callbacks. Those callbacks just count into globals, which SetUp zeroes last.
 * TearDown leaves the directory before deleting it.
 */
#include "database/test/fileTestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "signals/signals.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

// ---- stand-ins for the modules above the database ----

namespace filetest {
int queuedChecks = 0;
int areaChanges = 0;
char *cellPath = nullptr;
char *libraryPath = nullptr;

static void AreaChanged(CellDef *, Rect *, int, TileTypeBitMask *, ClientData)
{
    areaChanges++;
}
static void QueueCheck(CellDef *, int, Rect *, ClientData)
{
    queuedChecks++;
}
}  // namespace filetest

namespace filetest {

std::vector<Rect> Tiles(CellDef *def, TileType type, int p)
{
    std::vector<Rect> out;
    if (p < 0)
        p = DBTypePlaneTbl[type];
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, type);
    DBSrPaintArea(
        nullptr, def->cd_planes[p], &TiPlaneRect, &mask,
        [](Tile *tile, ClientData cd) -> int {
            Rect r;
            TiToRect(tile, &r);
            ((std::vector<Rect> *)cd)->push_back(r);
            return 0;
        },
        (ClientData)&out);
    return out;
}

// Sums the tiles found by Tiles, so a 5 by 5 rectangle gives 25 however it is split. The cast
// comes before the product because 67108858 * 334 = 22414358572 does not fit a 32-bit int.
long AreaOf(CellDef *def, TileType type, int p)
{
    long a = 0;
    for (const Rect &r : Tiles(def, type, p))
        a += (long)(r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot);
    return a;
}

static std::vector<std::pair<Rect, TileType>> PlaneTiles(Plane *plane)
{
    std::vector<std::pair<Rect, TileType>> out;
    TiSrArea(
        nullptr, plane, &TiPlaneRect,
        [](Tile *tile, ClientData cd) -> int {
            if (TiGetType(tile) != TT_SPACE) {
                Rect r;
                TiToRect(tile, &r);
                ((std::vector<std::pair<Rect, TileType>> *)cd)->push_back({r, TiGetType(tile)});
            }
            return 0;
        },
        (ClientData)&out);
    return out;
}

// Starts past the subcell plane, so uses and labels do not count. Tiles are compared in search
// order, so equal areas split into different tiles differ.
bool SamePaint(CellDef *a, CellDef *b)
{
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++) {
        auto ta = PlaneTiles(a->cd_planes[p]), tb = PlaneTiles(b->cd_planes[p]);
        if (ta.size() != tb.size())
            return false;
        for (size_t i = 0; i < ta.size(); i++)
            if (!Same(ta[i].first, tb[i].first) || ta[i].second != tb[i].second)
                return false;
    }
    return true;
}

// A file that cannot be opened gives "", just as an empty one does; use Exists to tell them apart.
std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A directory that cannot be opened gives an empty list. Sorting is needed because readdir
// promises no order.
std::vector<std::string> ListDir(const std::string &path)
{
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void FileTest::SetUp()
{
    LoadTechnology();
    SigInterruptPending = 0;
    while (UndoDisableCount > 0)
        UndoEnable();
    UndoFlush();
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/zamix-cellfile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    StrDup(&cellPath, ".");
    StrDup(&libraryPath, nullptr);
    // Takes the addresses of the pointers, so a test can set libraryPath later and the database
    // follows it.
    DBSetCellPaths(&cellPath, &libraryPath);
    static const DBRedisplayProcs redisplay = {AreaChanged, nullptr, nullptr};
    DBSetRedisplayProcs(&redisplay, nullptr);
    DBSetCheckProc(QueueCheck, nullptr);
    // The signal handlers of a run with -D.
    SigSetDebugMode(true);
    queuedChecks = areaChanges = 0;
}

void FileTest::TearDown()
{
    SigInterruptPending = 0;
    // dir is still empty if SetUp failed before naming it, and then nothing is removed.
    if (chdir("/tmp") == 0 && !dir.empty()) {
        // Tests may take write permission off directories, which would stop rm, so chmod restores
        // it first.
        std::string cmd = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
}

// Unlike NewDef, leaves the cell unavailable, so that DBCellLoad really reads its file.
CellDef *FileTest::Unread(const char *name)
{
    CellDef *def = DBCellCreateDef(N(name).c_str(), nullptr);
    EXPECT_NE(def, nullptr) << name;
    return def;
}

}  // namespace filetest

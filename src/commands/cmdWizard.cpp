// commands: the wizard commands of the layout client: coordinates of the
// point, box, root and edit cell (*coord), the technology's tables
// (*showtech), tile and page counts (*tilestats), timed point and area
// searches (*psearch, *tsearch), and a window drawing one plane's tiles
// (*watch).  The engines' wizard rows (*extract, *plow) are theirs.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/times.h>
#include <vector>

#include "commands/cmdInt.h"

#include "misc/misc.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Microseconds of one tick of the process times.
#define CMD_US_PER_TICK 16666

namespace {

const char *cmdLongName(TileType t)
{
    const char *name = (t >= 0 && t < TT_MAXTYPES) ? DBTypeLongNameTbl[t] : nullptr;
    return name != nullptr ? name : "??";
}

const char *cmdPlaneName(int p)
{
    const char *name = (p >= 0 && p < MAXPLANES) ? DBPlaneLongNameTbl[p] : nullptr;
    return name != nullptr ? name : "??";
}

// A quotient that is 0 when there is nothing to divide by.
long long cmdPer(long long a, long long b)
{
    return b > 0 ? a / b : 0;
}

// The words of *showtech and *tilestats: an optional flag, then an optional
// output file (the standard output without one); NULL after a message.
FILE *cmdWizardOutput(TxCommand *cmd, const char *flag, bool *flagSet, const char *usage,
                      bool sayNothingWritten)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    *flagSet = false;
    if (argc > 3) {
        TxError("%s", usage);
        return nullptr;
    }
    int next = 1;
    if (argc > 1 && strcmp(argv[1], flag) == 0) {
        *flagSet = true;
        next = 2;
    }
    if (next >= argc) {
        TxFlush();
        return stdout;
    }
    FILE *f = fopen(argv[next], "w");
    if (f == nullptr) {
        TxError("%s: %s\n", argv[next], strerror(errno));
        if (sayNothingWritten) TxError("Nothing written\n");
    }
    return f;
}

void cmdWizardClose(FILE *f)
{
    if (f != stdout)
        fclose(f);
    else
        fflush(stdout);
}

} // namespace

// ---- *coord ----

static void cmdCoordLine(const char *what, const Rect &r, CellDef *root)
{
    TxPrintf("%s\tr=(%d,%d)::(%d,%d)", what, r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    if (root == EditRootDef && root != nullptr) {
        Rect e;
        GeoTransRect(&RootToEditTransform, &r, &e);
        TxPrintf("\te=(%d,%d)::(%d,%d)", e.r_xbot, e.r_ybot, e.r_xtop, e.r_ytop);
    }
    TxPrintf("\n");
}

void CmdCoord(WindowRec *w, TxCommand *)
{
    Rect r;
    WindowRec *pw = DBWGetPoint(nullptr, &r);
    if (pw != nullptr) cmdCoordLine("Point:", r, ((CellUse *) pw->w_surface)->cu_def);
    CellDef *boxRoot;
    if (DBWGetBox(&boxRoot, &r)) cmdCoordLine("Box:", r, boxRoot);

    CellDef *root;
    if (w != nullptr && w->w_client == DBWclientID && w->w_surface != nullptr) {
        CellUse *rootUse = (CellUse *) w->w_surface;
        root = rootUse->cu_def;
        cmdCoordLine("Root cell:", rootUse->cu_bbox, root);
    } else {
        root = EditRootDef;
        cmdCoordLine("Root cell:", Rect{{0, 0}, {1, 1}}, root);
    }

    TxPrintf("Edit cell:");
    if (EditCellUse != nullptr) {
        if (root == EditRootDef) {
            GeoTransRect(&EditToRootTransform, &EditCellUse->cu_def->cd_bbox, &r);
            TxPrintf("\tr=(%d,%d)::(%d,%d)", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        }
        Transform inv;
        GeoInvertTrans(&EditCellUse->cu_transform, &inv);
        Rect e;
        GeoTransRect(&inv, &EditCellUse->cu_bbox, &e);
        TxPrintf("\te=(%d,%d)::(%d,%d)", e.r_xbot, e.r_ybot, e.r_xtop, e.r_ytop);
    }
    TxPrintf("\n");
}

// ---- *showtech ----

static void cmdShowPaintOrErase(FILE *f, bool erase, bool verbose)
{
    for (int p = 1; p < DBNumPlanes; p++) {
        fprintf(f, "\f%s: %s\n", erase ? "Erase" : "Paint", cmdPlaneName(p));
        fprintf(f, "%s\n", std::string(39, '=').c_str());
        for (TileType h = 0; h < DBNumTypes; h++) {
            if (h != TT_SPACE && DBTypePlaneTbl[h] != p) continue;
            bool printed = false;
            for (TileType t = 0; t < DBNumTypes; t++) {
                if (!verbose && (t == TT_SPACE || h == TT_SPACE)) continue;
                if (erase && !verbose && t == h) continue;
                TileType result = erase ? DBEraseTable[p][t][h] : DBPaintTable[p][t][h];
                if (result == h) continue;
                fprintf(f, "%s %c %s --> %s\n", cmdLongName(h), erase ? '-' : '+', cmdLongName(t),
                        cmdLongName(result));
                printed = true;
            }
            if (printed) fprintf(f, "%s\n", std::string(38, '-').c_str());
        }
    }
}

static void cmdShowPlanesAffected(FILE *f, const char *title, const PlaneMask *table)
{
    fprintf(f, "\f%s\n", title);
    fprintf(f, "Type                  Planes\n");
    fprintf(f, "----                  ------\n");
    for (TileType t = 0; t < DBNumTypes; t++) {
        fprintf(f, "%-22.22s", cmdLongName(t));
        const char *sep = "";
        for (int p = 0; p < DBNumPlanes; p++) {
            if (!PlaneMaskHasPlane(table[t], p)) continue;
            fprintf(f, "%s%s", sep, cmdPlaneName(p));
            sep = ", ";
        }
        fprintf(f, "\n");
    }
}

void CmdShowtech(WindowRec *, TxCommand *cmd)
{
    bool verbose;
    FILE *f = cmdWizardOutput(cmd, "-v", &verbose, "Usage: showtech [-v] [file]\n", true);
    if (f == nullptr) return;

    fprintf(f, "Technology %s\n", DBTechName != nullptr ? DBTechName : "");
    fprintf(f, "%d tile planes, %d tile types\n\n", DBNumPlanes, DBNumTypes);
    fprintf(f, "Planes:\n");
    for (int p = 0; p < DBNumPlanes; p++)
        fprintf(f, "%s\t%s\n", DBPlaneShortName(p), cmdPlaneName(p));
    fprintf(f, "\n");
    fprintf(f, "Types:\n");
    for (TileType t = 0; t < DBNumTypes; t++) {
        int p = DBTypePlaneTbl[t];
        fprintf(f, "%s\t%s\t%s\n", (p < 1 || p > DBNumPlanes) ? "??" : cmdPlaneName(p),
                DBTypeShortName(t), cmdLongName(t));
    }
    fprintf(f, "\n");

    fprintf(f, "\fConnectivity:\n");
    for (TileType i = 0; i < DBNumTypes; i++)
        for (TileType j = 0; j < i; j++)
            if (TTMaskHasType(&DBConnectTbl[j], i))
                fprintf(f, "%s :: %s\n", cmdLongName(i), cmdLongName(j));
    fprintf(f, "\n");

    fprintf(f, "\n\fComponent Layers:\n");
    for (TileType i = 0; i < DBNumUserLayers; i++)
        for (TileType j = 0; j < DBNumUserLayers; j++)
            if (i != j && TTMaskHasType(&DBComponentTbl[j], i))
                fprintf(f, "%s is a component of %s\n", cmdLongName(i), cmdLongName(j));
    fprintf(f, "\n");

    cmdShowPlanesAffected(f, "Planes affected by painting:", DBTypePaintPlanesTbl);
    cmdShowPlanesAffected(f, "Planes affected by erasing:", DBTypeErasePlanesTbl);
    cmdShowPaintOrErase(f, false, verbose);
    cmdShowPaintOrErase(f, true, verbose);

    cmdWizardClose(f);
}

// ---- *tilestats ----

namespace {

struct cmdTileStats {
    int own[TT_MAXTYPES];
    long long sub[TT_MAXTYPES];     // arrays count their elements in 64 bits
    bool done;
    int pages;
    double ratio;
};

struct cmdTileStatsArgs {
    FILE *f;
    CellDef *root;
    int total[TT_MAXTYPES];
};

cmdTileStatsArgs *cmdStatsArgs;
cmdTileStats *cmdCounting;
HashTable *cmdPageTable;

int cmdCountTileFunc(Tile *tile, ClientData)
{
    TileType t = TiGetType(tile);
    cmdCounting->own[t]++;
    cmdStatsArgs->total[t]++;
    HashEntry *he = HashFind(cmdPageTable, (const char *) (uintptr_t) ((uintptr_t) tile >> 12));
    if (he->h_value == nullptr) {
        he->h_value = (ClientData) 1;
        cmdCounting->pages++;
    }
    return 0;
}

int cmdStatsFirstFunc(CellDef *def, ClientData)
{
    if (def->cd_client != (ClientData) 0) return 1;
    cmdTileStats *st = new cmdTileStats();
    def->cd_client = (ClientData) st;
    cmdCounting = st;
    HashTable pages;
    HashInit(&pages, 256, HT_WORDKEYS);
    cmdPageTable = &pages;
    for (int p = PL_M_HINT; p < DBNumPlanes; p++)
        if (def->cd_planes[p] != nullptr)
            DBSrPaintArea(nullptr, def->cd_planes[p], &TiPlaneRect, &DBAllTypeBits,
                          cmdCountTileFunc, nullptr);
    HashKill(&pages);
    long long tiles = 0;
    for (int t = 0; t < TT_MAXTYPES; t++) tiles += st->own[t];
    long long least = (tiles + 112) / 113;
    st->ratio = least > 0 ? (double) st->pages / (double) least : 0.0;
    return 0;
}

int cmdStatsUseFunc(CellDef *parent, int64_t count, CellDef *child, ClientData)
{
    cmdTileStats *ps = (cmdTileStats *) parent->cd_client;
    cmdTileStats *cs = (cmdTileStats *) child->cd_client;
    if (ps == nullptr || cs == nullptr || ps->done) return 0;
    cs->done = true;
    for (int t = 0; t < TT_MAXTYPES; t++) ps->sub[t] += count * (cs->own[t] + cs->sub[t]);
    return 0;
}

int cmdStatsLastFunc(CellDef *def, ClientData)
{
    cmdTileStats *st = (cmdTileStats *) def->cd_client;
    if (st == nullptr) return 1;
    def->cd_client = (ClientData) 0;
    FILE *f = cmdStatsArgs->f;
    const char *root = cmdStatsArgs->root->cd_name;
    long long all = 0, own = 0;
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (st->own[t] == 0 && st->sub[t] == 0) continue;
        fprintf(f, "%s\t%s\t%s\t%lld\t%d\n", root, def->cd_name, cmdLongName(t),
                st->own[t] + st->sub[t], st->own[t]);
        all += st->own[t] + st->sub[t];
        own += st->own[t];
    }
    if (all > 0 || own > 0) {
        fprintf(f, "%s\t%s\tALL\t%lld\t%lld\n", root, def->cd_name, all, own);
        fprintf(f, "%s\t%s\tPAGES\t%d\t(%.1f)\n", root, def->cd_name, st->pages, st->ratio);
    }
    delete st;
    return 0;
}

void cmdTileStatsOf(CellDef *root, FILE *f)
{
    cmdTileStatsArgs args;
    args.f = f;
    args.root = root;
    for (int &t : args.total) t = 0;
    cmdStatsArgs = &args;
    DBTreeCountCells(root, cmdStatsFirstFunc, cmdStatsUseFunc, cmdStatsLastFunc, nullptr);
    long long all = 0;
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (args.total[t] == 0) continue;
        fprintf(f, "%s\tTOTAL\t%s\t%d\n", root->cd_name, cmdLongName(t), args.total[t]);
        all += args.total[t];
    }
    fprintf(f, "%s\tTOTAL\tALL\t%lld\n", root->cd_name, all);
}

} // namespace

void CmdTilestats(WindowRec *, TxCommand *cmd)
{
    bool all;
    FILE *f = cmdWizardOutput(cmd, "-a", &all, "Usage: tilestats [-a] [outputfile]\n", false);
    if (f == nullptr) return;
    if (all) {
        // Collected first: counting reads cells, which may add to the table.
        std::vector<CellDef *> defs;
        DBCellEnumDefs(
            0,
            [](CellDef *def, ClientData cd) -> int {
                ((std::vector<CellDef *> *) cd)->push_back(def);
                return 0;
            },
            (ClientData) &defs);
        for (CellDef *def : defs) cmdTileStatsOf(def, f);
    } else {
        CellUse *use = CmdGetSelectedCell(nullptr);
        if (use == nullptr)
            TxError("No cell selected.\n");
        else
            cmdTileStatsOf(use->cu_def, f);
    }
    cmdWizardClose(f);
}

// ---- *psearch and *tsearch ----

// The plane and count words of both searches; FALSE after a message.
static bool cmdSearchArgs(TxCommand *cmd, int *plane, int *count)
{
    *plane = DBPlaneFind(cmd->tx_argv[1]);
    if (*plane < 0) {
        TxError("Unrecognized plane: %s\n", cmd->tx_argv[1]);
        return false;
    }
    if (!StrIsInt(cmd->tx_argv[2])) {
        TxError("Count must be numeric\n");
        return false;
    }
    *count = StrToIntClamped(cmd->tx_argv[2]);
    return true;
}

void CmdPsearch(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_argc != 3) {
        TxError("Usage: psearch plane count\n");
        return;
    }
    int plane, count;
    if (!cmdSearchArgs(cmd, &plane, &count)) return;
    Rect box;
    if (!DBWGetEditBox(&box)) return;
    CellDef *def = EditCellUse->cu_def;
    Plane *pl = def->cd_planes[plane];
    if (pl == nullptr) return;
    Tile *start = TiSrPoint(nullptr, pl, &box.r_ll);
    const Rect &b = def->cd_bbox;

    for (int macro = 0; macro < 2; macro++) {
        struct tms last, delta;
        memset(&last, 0, sizeof last);
        RunStats(RS_TINCR, &last, &delta);
        Point p = b.r_ll;
        for (int i = 0; i < count; i++) {
            if (macro)
                (void) TiPointLocate(start, p.p_x, p.p_y);
            else
                TiSrPoint(start, pl, &p);
            if (++p.p_x >= b.r_xtop) {
                p.p_x = b.r_xbot;
                if (++p.p_y >= b.r_ytop) p = b.r_ll;
            }
        }
        char *text = RunStats(RS_TINCR, &last, &delta);
        long long us = (long long) delta.tms_utime * CMD_US_PER_TICK;
        TxPrintf("%s: %d searches, %lld us/search [%s]\n", macro ? "macro" : "proc", count,
                 cmdPer(us, count), text);
    }
}

static int cmdTsearchTiles = 0;

static int cmdTsearchFunc(Tile *, ClientData)
{
    cmdTsearchTiles++;
    return 0;
}

void CmdTsearch(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    if (argc < 3 || argc > 5) {
        TxError("Usage: tsearch plane count [mask [new|drev]]\n");
        return;
    }
    int plane, count;
    if (!cmdSearchArgs(cmd, &plane, &count)) return;
    Rect box;
    if (!DBWGetEditBox(&box)) return;
    Plane *pl = EditCellUse->cu_def->cd_planes[plane];
    if (pl == nullptr) return;
    TileTypeBitMask mask = DBAllTypeBits;
    if (argc >= 4 && !CmdParseLayers(cmd->tx_argv[3], &mask)) return;
    if (!TTMaskIsZero(&mask)) cmdTsearchTiles = 0;

    struct tms last, delta;
    memset(&last, 0, sizeof last);
    RunStats(RS_TINCR, &last, &delta);
    for (int i = 0; i < count && !SigInterruptPending; i++) {
        if (argc == 5)
            DBSrPaintArea(nullptr, pl, &box, &mask, cmdTsearchFunc, nullptr);
        else
            TiSrArea(nullptr, pl, &box, cmdTsearchFunc, nullptr);
    }
    char *text = RunStats(RS_TINCR, &last, &delta);
    if (cmdTsearchTiles == 0) cmdTsearchTiles = 1;
    long long us = (long long) delta.tms_utime * CMD_US_PER_TICK;
    int h = box.r_ytop - box.r_ybot, w = box.r_xtop - box.r_xbot;
    long long area = (long long) h * w;
    TxPrintf("[%s]: box = %dh x %dw  (area=%lld l**2)\n", text, h, w, area);
    TxPrintf("%d searches, %d tiles, %lld us/l**2, %lld us/tile, %lld us/search\n", count,
             cmdTsearchTiles, cmdPer(us, area * count), cmdPer(us, cmdTsearchTiles),
             cmdPer(us, count));
}

// ---- *watch ----

void CmdWatch(WindowRec *w, TxCommand *cmd)
{
    if (w == nullptr || w->w_client != DBWclientID) {
        TxError("Gee, you don't seem like a wizard!\n");
        TxError("Cursor not in a layout window.\n");
        return;
    }
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    int flags = 0;
    for (int i = 2; i < cmd->tx_argc; i++) {
        if (strcmp(cmd->tx_argv[i], "demo") == 0) {
            flags |= DBW_WATCHDEMO;
        } else if (strcmp(cmd->tx_argv[i], "types") == 0) {
            flags |= DBW_WATCHTYPES;
        } else {
            TxError("Gee, you don't sound like a wizard!\n");
            TxError("Usage: %s [plane] [demo] [types]\n", cmd->tx_argv[0]);
            return;
        }
    }
    if (cmd->tx_argc == 1) {
        data->watchDef = nullptr;
        data->watchPlane = -1;
    } else {
        int plane = DBPlaneFind(cmd->tx_argv[1]);
        if (plane < 0) {
            TxError("Unrecognized plane: %s.  Legal names are:\n", cmd->tx_argv[1]);
            for (int p = 0; p < DBNumPlanes; p++)
                if (DBPlaneLongNameTbl[p] != nullptr) TxError("\t%s\n", DBPlaneLongNameTbl[p]);
            return;
        }
        if (EditCellUse == nullptr) return;
        data->watchDef = EditCellUse->cu_def;
        data->watchTrans = EditToRootTransform;
        data->watchPlane = plane;
    }
    data->flags = (data->flags & ~(DBW_WATCHDEMO | DBW_WATCHTYPES)) | flags;
    WindAreaChanged(w, nullptr);
}

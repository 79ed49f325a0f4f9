// Path lengths: the shortest and longest wire length found by a depth-first
// walk from each declared driver terminal to each receiver terminal on its
// net, through a flat copy of the net.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debug.h"
#include "dbwind/dbwind.h"
#include "extract/extInt.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

namespace {
// Only the keys of these tables matter: names are entered with HashFind and no value is stored
// with them. extLengthTablesInit must have run before a name is entered or looked up.
HashTable extDriverHash, extReceiverHash;

// One label that matches a terminal name. A name can match several labels, so terminals are kept
// as linked lists that their holder must free. A type of TT_SPACE means the label sits on no
// material, and such a terminal is passed over when the net is copied and measured.
struct ExtLengthTerm {
    TileType type;
    Rect area;
    int position;
    ExtLengthTerm *next;
    std::string name;
};

// Result for one driver and receiver pair. It borrows both terminals and does not own them.
struct ExtPathRec {
    int shortest;
    int longest;
    ExtLengthTerm *driver;
    ExtLengthTerm *receiver;
};

// Scratch cell for the flat copy, made on the first call of extWritePathLengths and then reused,
// cleared, for each driver name.
CellUse *extPathUse = nullptr;
CellDef *extPathDef = nullptr;
// Receivers on the net now held in the scratch cell. extPathYankNet builds the list and
// extWritePathLengths frees it before the next net is copied.
ExtLengthTerm *extPathReceivers = nullptr;

#define EXT_PATH_INF 67108860

void extFreeTerms(ExtLengthTerm *t)
{
    while (t != nullptr) {
        // The link is read before the node that holds it is deleted.
        ExtLengthTerm *n = t->next;
        delete t;
        t = n;
    }
}

// Called for each label that matches the name. It puts a new terminal at the head of the caller's
// list and returns 0 so that the search goes on to further matches.
int extFindTermFunc(Rect *rect, const char *name, Label *lab, ClientData cd)
{
    ExtLengthTerm **list = (ExtLengthTerm **)cd;
    ExtLengthTerm *t = new ExtLengthTerm;
    t->type = lab->lab_type;
    t->area = *rect;
    t->position = 0;
    t->name = name;
    t->next = *list;
    *list = t;
    return 0;
}

// Returns a list owned by the caller, or null after an error message when no label has the name;
// extWritePathLengths then skips that driver.
ExtLengthTerm *extFindTerminals(CellUse *root, const char *name)
{
    ExtLengthTerm *list = nullptr;
    DBSrLabelByName(root, name, extFindTermFunc, (ClientData)&list);
    if (list == nullptr)
        TxError("Can't find terminal \"%s\"\n", name);
    return list;
}

struct RecvArg {
    Tile *tile;
};

// Called for labels of the root's tree near one tile of the copied net. A label becomes a receiver
// only if it is attached to the tile's own type and its full hierarchical name was declared, so a
// label of another layer over the net is not taken.
int extPathRecvLabel(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cd)
{
    RecvArg *a = (RecvArg *)cd;
    if (lab->lab_type != TiGetType(a->tile))
        return 0;
    // The path text and the label text are joined with nothing between them, so the path must
    // bring its own separator: "alu/" and "in" give "alu/in".
    std::string full = std::string(tpath->tp_first, (size_t)(tpath->tp_next - tpath->tp_first))
                       + lab->lab_text;
    // A pure lookup: HashFind would enter the name and so declare it a receiver.
    if (HashLookOnly(&extReceiverHash, full.c_str()) == nullptr)
        return 0;
    ExtLengthTerm *t = new ExtLengthTerm;
    t->type = lab->lab_type;
    // The label lies in its own cell's coordinates; the transform brings its rectangle and
    // position into those of the root, where the copied tiles lie.
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &t->area);
    t->position = GeoTransPos(&scx->scx_trans, lab->lab_just);
    t->name = full;
    t->next = extPathReceivers;
    extPathReceivers = t;
    return 0;
}

// Replaces the scratch cell's contents with the material connected to the drivers' labels, then
// searches the root for labels over each copied tile to build extPathReceivers. That list is reset
// here without being freed, so the caller must have released the former one.
void extPathYankNet(CellUse *root, ExtLengthTerm *drivers)
{
    if (DebugIsSet(extDebugID, extDebLength)) {
        // The old contents are marked for redisplay before they are cleared, while their bounding
        // box can still be computed.
        DBRecomputeCellBbox(extPathDef);
        DBWAreaChanged(extPathDef, &extPathDef->cd_bbox, -1, nullptr);
    }
    DBDefClearAll(extPathDef);
    for (ExtLengthTerm *d = drivers; d != nullptr; d = d->next) {
        if (d->type == TT_SPACE)
            continue;
        HierContext scx;
        scx.scx_use = root;
        scx.scx_x = scx.scx_y = 0;
        scx.scx_area = d->area;
        // Grown by one unit on each side so that a label without area still has an area to search:
        // a point at (5,5) becomes 4 to 6 in both directions. Material that only touches the label
        // is met as well.
        scx.scx_area.r_xbot--, scx.scx_area.r_ybot--, scx.scx_area.r_xtop++, scx.scx_area.r_ytop++;
        scx.scx_trans = GeoIdentityTransform;
        DBTreeCopyConnected(&scx, &DBConnectTbl[d->type], 0, DBConnectTbl, &TiPlaneRect,
                            extPathUse);
    }
    if (DebugIsSet(extDebugID, extDebLength)) {
        DBRecomputeCellBbox(extPathDef);
        DBWAreaChanged(extPathDef, &extPathDef->cd_bbox, -1, nullptr);
        WindUpdate();
        std::string msg = std::string("Yanked ") + (drivers != nullptr ? drivers->name : "(NONE)");
        TxMore(msg.c_str());
    }
    extPathReceivers = nullptr;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        // The tiles are gathered first, so the label searches run after the plane search has
        // ended.
        std::vector<Tile *> tiles;
        DBSrPaintArea(
            nullptr, extPathDef->cd_planes[p], &TiPlaneRect, &DBAllButSpaceBits,
            [](Tile *t, ClientData cd) -> int {
                ((std::vector<Tile *> *)cd)->push_back(t);
                return 0;
            },
            (ClientData)&tiles);
        for (Tile *t : tiles) {
            char buf[2048];
            TerminalPath tp;
            tp.tp_first = tp.tp_next = buf;
            tp.tp_last = buf + sizeof buf - 2;
            buf[0] = '\0';
            HierContext scx;
            scx.scx_use = root;
            scx.scx_x = scx.scx_y = 0;
            scx.scx_area = extTileRect(t);
            // One unit more at the top and right brings in labels that lie exactly on those edges.
            scx.scx_area.r_xtop++, scx.scx_area.r_ytop++;
            scx.scx_trans = GeoIdentityTransform;
            TileTypeBitMask m;
            TTMaskSetOnlyType(&m, TiGetType(t));
            RecvArg a = {t};
            DBTreeSrLabels(&scx, &m, 0, &tp, extPathRecvLabel, (ClientData)&a);
        }
    }
}

// Length at p2 for a path that has run d at p1: the Manhattan distance, plus the tile's width when
// both points lie on the same vertical side, or its height when both lie on the same horizontal
// side. In a tile 4 wide and 10 high, going from (0,2) to (0,8) with d = 5 gives 5 + 6 + 4 = 15.
int extPathDistance(Point p1, Point p2, Tile *t, int d)
{
    int dist = d + std::abs(p2.p_x - p1.p_x) + std::abs(p2.p_y - p1.p_y);
    if (p1.p_x == p2.p_x && (p1.p_x == LEFT(t) || p1.p_x == RIGHT(t)))
        dist += RIGHT(t) - LEFT(t);
    if (p1.p_y == p2.p_y && (p1.p_y == BOTTOM(t) || p1.p_y == TOP(t)))
        dist += TOP(t) - BOTTOM(t);
    return dist;
}

// One step of the walk: explicit, so that long nets cannot exhaust the
// call stack.
struct WalkItem {
    Tile *tile;
    // Where the path enters the tile; dist is the length run up to this point.
    Point p;
    int dist;
};

// Edges count as touching: spans 0 to 4 and 4 to 8 meet.
bool extTouches(const Rect &a, const Rect &b)
{
    return a.r_xbot <= b.r_xtop && a.r_xtop >= b.r_xbot && a.r_ybot <= b.r_ytop
           && a.r_ytop >= b.r_ybot;
}

// Visits each tile reachable from start at most once, marking it with client value 1, and folds
// the length of each arrival at the receiver into pr. The lengths therefore depend on the order of
// the walk, not on a search of all routes. Marks are left set for extPathLengths to clear.
void extPathWalk(Tile *start, Point p0, int d0, ExtPathRec *pr)
{
    std::vector<WalkItem> stack;
    stack.push_back({start, p0, d0});
    bool debug = DebugIsSet(extDebugID, extDebLength);
    while (!stack.empty()) {
        WalkItem w = stack.back();
        stack.pop_back();
        Tile *t = w.tile;
        // Marks are set when a tile is taken, not when it is pushed, so a tile may wait on the
        // stack several times; the later copies are dropped here.
        if (TiGetClient(t) == (ClientData)1)
            continue;
        TiSetClient(t, 1);
        TileType T = TiGetType(t);
        Rect tr = extTileRect(t);
        if (debug)
            TxMore("Visit tile");
        if (extTouches(tr, pr->receiver->area)
            && TTMaskHasType(&DBConnectTbl[T], pr->receiver->type)) {
            Point q = w.p;
            // Measures to the receiver's area from the entry point, so a path that enters within
            // that area adds no distance between the two points.
            GeoClipPoint(&q, &pr->receiver->area);
            int len = extPathDistance(w.p, q, t, w.dist);
            pr->shortest = std::min(pr->shortest, len);
            pr->longest = std::max(pr->longest, len);
            if (debug) {
                char msg[100];
                snprintf(msg, sizeof msg, "Reached destination, dist = %d", len);
                TxMore(msg);
            }
            // The branch ends at the receiver and does not go on through this tile. Branches still
            // on the stack carry on and may reach the receiver through another tile.
            continue;
        }
        // Pushed in reverse so that they are taken in the walk's order:
        // top, right, bottom, left, contacts, other planes.
        std::vector<WalkItem> next;
        // Queues a neighbour that is unvisited and connects to T. The path crosses at the middle
        // of the shared edge: an edge at x = 4 from y = 2 to 8 is crossed at (4,5).
        auto step = [&](Tile *n, int x0, int x1, int y0, int y1) {
            if (TiGetClient(n) == (ClientData)1 || !TTMaskHasType(&DBConnectTbl[TiGetType(n)], T))
                return;
            Point c = {(x0 + x1) / 2, (y0 + y1) / 2};
            next.push_back({n, c, extPathDistance(w.p, c, t, w.dist)});
        };
        Tile *n;
        // Each side is walked along the corner stitches: from the rightmost tile above, BL leads
        // left until a tile no longer overlaps the side. The other three loops do the same from
        // their own corners.
        for (n = RT(t); RIGHT(n) > LEFT(t); n = BL(n))
            step(n, std::max(LEFT(n), LEFT(t)), std::min(RIGHT(n), RIGHT(t)), TOP(t), TOP(t));
        for (n = TR(t); TOP(n) > BOTTOM(t); n = LB(n))
            step(n, RIGHT(t), RIGHT(t), std::max(BOTTOM(n), BOTTOM(t)), std::min(TOP(n), TOP(t)));
        for (n = LB(t); LEFT(n) < RIGHT(t); n = TR(n))
            step(n, std::max(LEFT(n), LEFT(t)), std::min(RIGHT(n), RIGHT(t)), BOTTOM(t), BOTTOM(t));
        for (n = BL(t); BOTTOM(n) < TOP(t); n = RT(n))
            step(n, LEFT(t), LEFT(t), std::max(BOTTOM(n), BOTTOM(t)), std::min(TOP(n), TOP(t)));
        int home = DBTypePlaneTbl[T];
        // A contact also leads to the planes directly below and above its home plane. The entry
        // point and length carry over unchanged, since changing planes adds no length.
        if (TTMaskHasType(&DBContactBits, T))
            for (int p = home - 1; p <= home + 1; p += 2) {
                if (p < PL_TECHDEPBASE || p >= DBNumPlanes || !PlaneMaskHasPlane(DBConnPlanes[T], p))
                    continue;
                Tile *u = TiSrPoint(nullptr, extPathDef->cd_planes[p], &t->ti_ll);
                if (TiGetClient(u) != (ClientData)1 && TTMaskHasType(&DBConnectTbl[T], TiGetType(u)))
                    next.push_back({u, w.p, w.dist});
            }
        if (DBAllConnPlanes[T] != 0) {
            Rect g = tr;
            // Grown by one unit so that tiles on other planes that only abut this one are found
            // too.
            g.r_xbot--, g.r_ybot--, g.r_xtop++, g.r_ytop++;
            for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
                if (p == home || !PlaneMaskHasPlane(DBAllConnPlanes[T], p))
                    continue;
                std::vector<Tile *> found;
                DBSrPaintClient(
                    nullptr, extPathDef->cd_planes[p], &g, &DBConnectTbl[T], CLIENTDEFAULT,
                    [](Tile *u, ClientData cd) -> int {
                        ((std::vector<Tile *> *)cd)->push_back(u);
                        return 0;
                    },
                    (ClientData)&found);
                for (Tile *u : found) {
                    Rect ur = extTileRect(u);
                    int x0 = std::max(ur.r_xbot, tr.r_xbot), x1 = std::min(ur.r_xtop, tr.r_xtop);
                    int y0 = std::max(ur.r_ybot, tr.r_ybot), y1 = std::min(ur.r_ytop, tr.r_ytop);
                    // A tile that overlaps this one is entered at the same point at no cost. One
                    // that only abuts has x0 = x1 or y0 = y1, and the path first runs to the
                    // middle of the common edge or to the common corner.
                    if (x1 > x0 && y1 > y0) {
                        next.push_back({u, w.p, w.dist});
                    } else {
                        Point c = {(x0 + x1) / 2, (y0 + y1) / 2};
                        next.push_back({u, c, extPathDistance(w.p, c, t, w.dist)});
                    }
                }
            }
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack.push_back(*it);
    }
}

// Measures one pair on the copied net. The tiles must carry CLIENTDEFAULT on entry, and all planes
// are reset to it at the end, so each pair starts with an unmarked net.
void extPathLengths(ExtLengthTerm *d, ExtLengthTerm *r, ExtPathRec *pr)
{
    // The bounds start the wrong way round so that the first arrival replaces both. If the
    // receiver is not reached, these start values stay and are written out as they are.
    pr->shortest = EXT_PATH_INF;
    pr->longest = -EXT_PATH_INF;
    pr->driver = d;
    pr->receiver = r;
    if (d->type == TT_SPACE || r->type == TT_SPACE)
        return;
    const TileTypeBitMask *M = &DBConnectTbl[d->type];
    PlaneMask planes = DBTypeMaskPlanes(M);
    Rect g = d->area;
    g.r_xbot--, g.r_ybot--, g.r_xtop++, g.r_ytop++;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(planes, p))
            continue;
        std::vector<Tile *> starts;
        DBSrPaintClient(
            nullptr, extPathDef->cd_planes[p], &g, M, CLIENTDEFAULT,
            [](Tile *t, ClientData cd) -> int {
                ((std::vector<Tile *> *)cd)->push_back(t);
                return 0;
            },
            (ClientData)&starts);
        for (Tile *t : starts) {
            // A walk from an earlier start may already have passed through this tile; the marks
            // are shared by all starts of the pair.
            if (TiGetClient(t) == (ClientData)1)
                continue;
            Rect c = extTileRect(t);
            // The walk starts at the middle of the label's part within the tile: a label from 6 to
            // 20 over a tile from 0 to 10 starts at 8.
            GeoClip(&c, &d->area);
            Point s = {(c.r_xbot + c.r_xtop) / 2, (c.r_ybot + c.r_ytop) / 2};
            extPathWalk(t, s, 0, pr);
        }
    }
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBPlaneSetClient(extPathDef->cd_planes[p], CLIENTDEFAULT);
}
} // namespace

void extLengthTablesInit()
{
    HashInit(&extDriverHash, 32, HT_STRINGKEYS);
    HashInit(&extReceiverHash, 32, HT_STRINGKEYS);
}

// Declaring a name twice leaves a single entry.
void ExtLengthDriver(const char *name)
{
    HashFind(&extDriverHash, name);
}

void ExtLengthReceiver(const char *name)
{
    HashFind(&extReceiverHash, name);
}

void ExtLengthForget()
{
    HashKill(&extDriverHash);
    HashKill(&extReceiverHash);
    // Made anew at once, so that names can be declared again straight after.
    extLengthTablesInit();
}

// Writes a "distance" line for each pair of a driver label and a receiver on its net, with the
// shortest length before the longest. Root's tree should be read in beforehand, as the labels are
// searched through it.
void extWritePathLengths(CellUse *root, FILE *f)
{
    if (extPathUse == nullptr)
        DBNewYank("__PATHYANK__", &extPathUse, &extPathDef);
    std::vector<std::pair<std::string, ExtLengthTerm *>> drivers;
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(&extDriverHash, &hs)) != nullptr;)
        drivers.push_back({he->h_key.h_name, nullptr});
    // All drivers are looked up before the first net is copied, so messages about missing
    // terminals come out together.
    for (auto &d : drivers) d.second = extFindTerminals(root, d.first.c_str());
    for (auto &d : drivers) {
        if (d.second == nullptr)
            continue;
        // One copy serves all labels of a driver name, and so does the receiver list found on it.
        extPathYankNet(root, d.second);
        for (ExtLengthTerm *dt = d.second; dt != nullptr;) {
            for (ExtLengthTerm *rt = extPathReceivers; rt != nullptr; rt = rt->next) {
                ExtPathRec pr;
                extPathLengths(dt, rt, &pr);
                fprintf(f, "distance %s %s %d %d\n", dt->name.c_str(), rt->name.c_str(),
                        pr.shortest, pr.longest);
            }
            // Driver terminals are freed as they are used up; rt only borrows from the receiver
            // list, which is freed after the last driver label.
            ExtLengthTerm *n = dt->next;
            delete dt;
            dt = n;
        }
        d.second = nullptr;
        extFreeTerms(extPathReceivers);
        extPathReceivers = nullptr;
    }
}

// Merge sets: nodes of a cell and of its yanked subcells (or of two array
// elements) found connected, gathered by hierarchical name with the
// corrections of capacitance, area and perimeter, written as merge lines.
// And the hard way of naming a subcell node that has no label in the area.

#include <algorithm>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Joins node names found touching across two yank buffers, corrects the electrical values of the
// joined sets and prints them. extHierConnectArea pairs tiles of two buffers and, through
// rec->mergeTable, joins the sets of their names; extHierSubtract then takes the parts' values off
// those sets, and extWriteMerges prints and frees them. That order matters, because joining drops
// the values of one of the two sets. Separately, extHardUseFunc walks down a tree of uses with the
// state from extHardInit until it can make a label, restoring tile marks and the path prefix as it
// leaves each cell.
Label *extMakeLabel(const Rect *r, int just, TileType type, const char *prefix, const char *text);

// The set and its pa array share one block, so freeing the set releases both; the name record is a
// block of its own, hung on the hash entry. The name is not copied but points at the entry's key,
// so it must not outlive the table. The entry must have no value yet, since h_value is
// overwritten.
ExtMergeSet *extNewMergeSet(HashEntry *he)
{
    int n = ExtCurStyle->numResistClasses;
    ExtMergeName *nm = (ExtMergeName *)mallocZamix(sizeof(ExtMergeName));
    ExtMergeSet *set =
        (ExtMergeSet *)mallocZamix(sizeof(ExtMergeSet) + (size_t)std::max(n, 1) * sizeof(ExtPerimArea));
    set->pa = (ExtPerimArea *)(set + 1);
    set->cap = 0.0;
    for (int i = 0; i < n; i++) set->pa[i].perim = set->pa[i].area = 0;
    nm->set = set;
    nm->name = he->h_key.h_name;
    nm->next = nullptr;
    set->first = nm;
    he->h_value = (ClientData)nm;
    return set;
}

// A name seen for the first time gets a set of its own: HashFind enters it with a null value,
// which extNewMergeSet fills in. The set is reached through the name record, so after a join the
// answer is the joined set.
static ExtMergeSet *extSetOfName(ExtHierRec *rec, const char *name)
{
    HashEntry *he = HashFind(&rec->mergeTable, name);
    if (he->h_value == nullptr)
        return extNewMergeSet(he);
    return ((ExtMergeName *)he->h_value)->set;
}

namespace {
// The tile callbacks are passed a null ClientData and read this state instead. Tiles of b drive
// the search and a is searched around each of them; tileB and planeB are the current tile of b and
// the plane being scanned.
struct ConnState {
    ExtHierRec *rec;
    ExtTreeBuffer *a, *b;
    Tile *tileB;
    int planeB;
};
ConnState extConn;

int extHierOverlapFunc(Tile *tA, ClientData)
{
    ConnState &c = extConn;
    Tile *tB = c.tileB;
    int left = std::max(LEFT(tA), LEFT(tB)), right = std::min(RIGHT(tA), RIGHT(tB));
    int bottom = std::max(BOTTOM(tA), BOTTOM(tB)), top = std::min(TOP(tA), TOP(tB));
    // Tiles that share an edge go on: x ranges 0..4 and 4..8 with a common y range 0..3 give left
    // = right = 4 but top > bottom. Tiles that meet only at a corner have zero extent both ways
    // and are dropped.
    if (right < left || top < bottom || (right == left && top == bottom))
        return 0;
    TileType typeA = TiGetType(tA), typeB = TiGetType(tB);
    if (TTMaskHasType(&ExtCurStyle->nodeConnect[typeB], typeA)) {
        const char *nameA = (*c.rec->nodeNameProc)(tA, c.a, c.rec, 1);
        ExtMergeSet *setA = extSetOfName(c.rec, nameA);
        const char *nameB = (*c.rec->nodeNameProc)(tB, c.b, c.rec, 1);
        ExtMergeSet *setB = extSetOfName(c.rec, nameB);
        // The name of A may have been overwritten by B's (both may share a
        // buffer): the sets are already found, which is all that counts.
        if (setA != setB) {
            // B's chain goes in front of A's: with a1 in A and b1, b2 in B the result is b1, b2,
            // a1. The moved names must point to setA before setB is freed. The cap and pa of setB
            // are not added to setA, so sets should be joined before extHierSubtract changes them.
            ExtMergeName *last = setB->first;
            for (ExtMergeName *m = setB->first; m != nullptr; m = m->next) {
                m->set = setA;
                last = m;
            }
            last->next = setA->first;
            setA->first = setB->first;
            freeZamix(setB);
        }
    } else if (right > left && top > bottom) {
        // Unconnected types may abut; only an overlap with real area is reported.
        Rect o = {{left, bottom}, {right, top}};
        extFeedback(true, &o, "Illegal overlap (types do not connect)", c.rec->rootUse->cu_def,
                    GR_STYLE_MEDIUM);
    }
    return 0;
}

int extHierTileFunc(Tile *tB, ClientData)
{
    ConnState &c = extConn;
    Tile *savedTile = c.tileB;
    c.tileB = tB;
    Rect r = extTileRect(tB);
    GeoClip(&r, &c.rec->useArea);
    // An area search finds tiles that reach into the area's interior, so the rectangle is grown by
    // one unit to catch those that merely abut tB: 4..8 becomes 3..9 and meets a tile ending at 4.
    r.r_xbot--, r.r_ybot--, r.r_xtop++, r.r_ytop++;
    const TileTypeBitMask *conn = &ExtCurStyle->nodeConnect[TiGetType(tB)];
    CellDef *defA = c.a->use->cu_def;
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
        if (!TTMaskIntersect(conn, &DBPlaneTypes[q]))
            continue;
        // On the plane of tB all paint is visited, so that extHierOverlapFunc also sees overlaps
        // of types that do not connect. On other planes only types connecting to tB are of
        // interest.
        DBSrPaintArea(nullptr, defA->cd_planes[q], &r, q == c.planeB ? &DBAllButSpaceBits : conn,
                      extHierOverlapFunc, nullptr);
    }
    c.tileB = savedTile;
    return 0;
}
} // namespace

// Runs the non-space tiles of b inside rec->useArea against the paint of a. The old extConn is put
// back at the end, so a nested call leaves the outer one's state intact.
void extHierConnectArea(ExtHierRec *rec, ExtTreeBuffer *a, ExtTreeBuffer *b)
{
    ConnState saved = extConn;
    extConn.rec = rec;
    extConn.a = a;
    extConn.b = b;
    CellDef *defB = b->use->cu_def;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        extConn.planeB = p;
        DBSrPaintArea(nullptr, defB->cd_planes[p], &rec->useArea, &DBAllButSpaceBits,
                      extHierTileFunc, nullptr);
    }
    extConn = saved;
}

// Takes part's coupling off cum->coupling, and its node capacitance, perimeter and area off the
// merge sets; lookup serves only to find node names. Nodes of different buffers are matched by
// plane and point, so the buffers must share one coordinate system.
void extHierSubtract(ExtHierRec *rec, ExtTreeBuffer *cum, ExtTreeBuffer *part,
                     ExtTreeBuffer *lookup)
{
    CellDef *cumDef = cum->use->cu_def;
    if (ExtOptions & EXT_DOCOUPLING) {
        std::vector<HashEntry *> entries;
        extSortCapEntries(&part->coupling, &entries);
        for (HashEntry *he : entries) {
            ExtRegion *n1 = (ExtRegion *)he->h_key.h_words[0];
            ExtRegion *n2 = (ExtRegion *)he->h_key.h_words[1];
            ExtRegion *r1 = extRegionAtPoint(cumDef, n1->plane, n1->x, n1->y, nullptr);
            ExtRegion *r2 = extRegionAtPoint(cumDef, n2->plane, n2->x, n2->y, nullptr);
            // When a point has no region in cum, or both nodes are one region there, no pair is
            // left to correct.
            if (r1 == nullptr || r2 == nullptr || r1 == r2)
                continue;
            HashWord key[2];
            // The lower address goes first, so a pair reaches the same entry whichever way round
            // its nodes were found.
            if ((uintptr_t)r1 < (uintptr_t)r2) {
                key[0] = (HashWord)r1;
                key[1] = (HashWord)r2;
            } else {
                key[0] = (HashWord)r2;
                key[1] = (HashWord)r1;
            }
            HashEntry *ce = HashFind(&cum->coupling, key);
            extSetCapValue(ce, extGetCapValue(ce) - extGetCapValue(he));
        }
    }
    int nc = ExtCurStyle->numResistClasses;
    CellDef *lookDef = lookup->use->cu_def;
    for (ExtNodeRegion *n = part->regions; n != nullptr; n = (ExtNodeRegion *)n->head.next) {
        Tile *t;
        // extNewNodeRegionHier starts a region at plane DBNumPlanes. One still at that value has
        // no point to look up and would index past the planes.
        if (n->head.plane < PL_TECHDEPBASE || n->head.plane >= DBNumPlanes)
            continue;
        // Only the tile is wanted; the region returned is ignored.
        extRegionAtPoint(lookDef, n->head.plane, n->head.x, n->head.y, &t);
        const char *name = (*rec->nodeNameProc)(t, lookup, rec, 0);
        if (name == nullptr)
            continue;
        // HashLookOnly adds no entry, so nodes whose names are not yet in the table get no
        // correction.
        HashEntry *he = HashLookOnly(&rec->mergeTable, name);
        if (he == nullptr || he->h_value == nullptr)
            continue;
        ExtMergeSet *set = ((ExtMergeName *)he->h_value)->set;
        if (set == nullptr)
            continue;
        // A fresh set starts at zero, so parts of 30 and 20 leave a cap of -50: the set holds a
        // correction, not a total.
        set->cap -= n->cap;
        for (int i = 0; i < nc; i++) {
            set->pa[i].perim -= n->pa[i].perim;
            set->pa[i].area -= n->pa[i].area;
        }
    }
}

// Each set is printed and freed at the first of its names to come up. The entries' h_value still
// points to freed records afterwards, so the table must be emptied before names are looked up in
// it again.
void extWriteMerges(HashTable *table, FILE *f)
{
    ExtractStyle *st = ExtCurStyle;
    // Sets in the order of their first names' entries: string keys hash the
    // same on every run.
    HashSearch hs;
    HashStartSearch(&hs);
    std::vector<ExtMergeName *> names;
    for (HashEntry *he; (he = HashNext(table, &hs)) != nullptr;)
        if (he->h_value != nullptr) names.push_back((ExtMergeName *)he->h_value);
    for (ExtMergeName *N : names) {
        ExtMergeSet *S = N->set;
        // Null means the set was already handled through another of its names; only this name
        // record is left to free.
        if (S == nullptr) {
            freeZamix(N);
            continue;
        }
        ExtMergeName *m1 = S->first;
        // A set with a single name prints nothing. Names a, b, c give "a" "b" with the values and
        // then "b" "c" without them, so the corrections appear once per set.
        if (m1 != nullptr && m1->next != nullptr) {
            fprintf(f, "merge \"%s\" \"%s\" %.6g", m1->name, m1->next->name, S->cap / st->cscale);
            for (int i = 0; i < st->numResistClasses; i++)
                fprintf(f, " %lld %d", S->pa[i].area, S->pa[i].perim);
            fputc('\n', f);
            for (ExtMergeName *m = m1->next; m->next != nullptr; m = m->next)
                fprintf(f, "merge \"%s\" \"%s\"\n", m->name, m->next->name);
        }
        // The whole chain is cleared before anything is freed, since the other names come up later
        // in the vector and would follow S into freed memory.
        for (ExtMergeName *m = S->first; m != nullptr; m = m->next) m->set = nullptr;
        freeZamix(S);
        freeZamix(N);
    }
}

// The new region goes to the front of the search's list. DBNumPlanes, one past the last plane,
// shows that no plane and point have been recorded yet. Only an ExtRegion is allocated, without
// the cap and pa of an ExtNodeRegion.
ExtRegion *extNewNodeRegionHier(Tile *, ExtRegionSearch *search)
{
    ExtRegion *r = (ExtRegion *)mallocZamix(sizeof(ExtRegion));
    r->next = search->region;
    r->plane = DBNumPlanes;
    r->type = TT_SPACE;
    r->x = r->y = 0;
    r->labels = nullptr;
    search->region = r;
    return r;
}

// ---- hard-way names ----

void extHardInit(ExtHardArgs *args, ExtHierRec *rec, Tile *tile, int alwaysPrefix)
{
    args->rec = rec;
    // Stays null until a name is found, which is how the outcome can be told after the search.
    args->label = nullptr;
    args->area = extTileRect(tile);
    args->generate = 0;
    args->pathBuf[0] = '\0';
    args->path.tp_first = args->path.tp_next = args->pathBuf;
    // Leaves space at the end of pathBuf for the slash and closing null added by extHardUseFunc: a
    // prefix ending at offset 4092 puts them at 4092 and 4093.
    args->path.tp_last = args->pathBuf + 4093;
    TileType type = TiGetType(tile);
    // Limits the search to types on the tile's home plane that connect to its type.
    TTMaskAndMask3(&args->connMask, &DBPlaneTypes[DBTypePlaneTbl[type]], &DBConnectTbl[type]);
    args->alwaysPrefix = alwaysPrefix;
    args->proc = extHardUseFunc;
}

// Restores the tile marks before the regions go. For each region the flood takes tiles marked r as
// still to be visited and marks them ExtUnvisited; otherwise they would keep pointers to freed
// regions. The list must hold ExtTransRegion records, because tr->tile is where the flood starts.
static void extHardFree(CellDef *def, ExtRegion *regions)
{
    for (ExtRegion *r = regions; r != nullptr; r = r->next) {
        ExtTransRegion *tr = (ExtTransRegion *)r;
        ExtRegionSearch s;
        s.connect = ExtCurStyle->nodeConnect;
        s.def = def;
        s.unvisited = (ClientData)r;
        s.constructor = nullptr;
        s.tileFunc = nullptr;
        // The flood marks its tiles with the search's region: here the
        // unvisited mark itself, which it never reads through.
        s.region = (ExtRegion *)ExtUnvisited;
        s.plane = DBTypePlaneTbl[TiGetType(tr->tile)];
        ExtFloodRegion(tr->tile, s.plane, &s);
    }
    ExtFreeRegionList(regions);
}

// Gives 0 if the region has no label of kind EXT_LABEL_NAME. Otherwise it sets args->label, moved
// by scx_trans and prefixed with the path, and gives 1 to end the search.
static int extHardFoundLabel(HierContext *scx, ExtRegion *reg, ExtHardArgs *args)
{
    ExtLabelRef *ref;
    for (ref = reg->labels; ref != nullptr; ref = ref->next)
        if (ExtLabelKind(ref->label->lab_text, EXT_LABEL_NAME)) break;
    if (ref == nullptr)
        return 0;
    Label *lab = ref->label;
    Rect r = lab->lab_rect;
    const Rect &area = scx->scx_area;
    bool inside = r.r_xbot >= area.r_xbot && r.r_xtop <= area.r_xtop && r.r_ybot >= area.r_ybot
                  && r.r_ytop <= area.r_ytop;
    // A label reaching outside the area is cut to a spot on the node. With area 0..10 both ways
    // and label (-4,2)-(3,5), the clipped lower left is (0,2); if its tile belongs to the region,
    // the label becomes (0,2)-(1,3). Failing that, the clipped upper right is tried as a bare
    // point, and failing that too, the full rectangle stays.
    if (!inside) {
        Rect c = lab->lab_rect;
        GeoClip(&c, &area);
        Plane *pl = scx->scx_use->cu_def->cd_planes[DBTypePlaneTbl[lab->lab_type]];
        Tile *t = TiSrPoint(nullptr, pl, &c.r_ll);
        // Reads the region marks, so extHardFree may run only after this.
        if (TiGetClient(t) == (ClientData)reg) {
            r = Rect{c.r_ll, {c.r_xbot + 1, c.r_ybot + 1}};
        } else {
            t = TiSrPoint(nullptr, pl, &c.r_ur);
            if (TiGetClient(t) == (ClientData)reg)
                r = Rect{c.r_ur, c.r_ur};
        }
    }
    Rect rr;
    GeoTransRect(&scx->scx_trans, &r, &rr);
    *args->path.tp_next = '\0';
    args->label = extMakeLabel(&rr, GEO_NORTH, lab->lab_type, args->path.tp_first, lab->lab_text);
    if (DebugIsSet(extDebugID, extDebHardWay))
        TxPrintf("Hard way: found label = \"%s\"\n", args->label->lab_text);
    return 1;
}

// Names the first region of the list. Its plane and point, in the subcell's own coordinates, make
// the name; the unit square only places the label, at the lower left of where tile and area meet:
// a tile from x = 2 and an area from x = 5 give 5..6.
static int extHardMakeLabel(HierContext *scx, ExtRegion *regions, ExtHardArgs *args)
{
    ExtTransRegion *R = (ExtTransRegion *)regions;
    char name[256];
    extGenName(name, sizeof name, R->head.plane, R->head.x, R->head.y);
    Rect r;
    r.r_xbot = std::max(LEFT(R->tile), scx->scx_area.r_xbot);
    r.r_ybot = std::max(BOTTOM(R->tile), scx->scx_area.r_ybot);
    r.r_xtop = r.r_xbot + 1;
    r.r_ytop = r.r_ybot + 1;
    Rect rr;
    GeoTransRect(&scx->scx_trans, &r, &rr);
    *args->path.tp_next = '\0';
    args->label = extMakeLabel(&rr, GEO_NORTH, TiGetType(R->tile), args->path.tp_first, name);
    if (DebugIsSet(extDebugID, extDebHardWay))
        TxPrintf("Hard way: generated label = \"%s\"\n", args->label->lab_text);
    return 1;
}

// Tries the cell itself, then its subcells depth first, and returns 1 once args->label is set.
// With generate off only existing labels count; with it on, the first cell with matching paint
// supplies a generated name. The path end is restored on leaving, so a sibling starts from its
// parent's prefix.
int extHardUseFunc(HierContext *scx, ExtHardArgs *args)
{
    char *savedEnd = args->path.tp_next;
    CellUse *use = scx->scx_use;
    CellDef *def = use->cu_def;
    if (!DBCellLoad(def, nullptr, true))
        return 0;
    // A use without a parent, or placed directly in the root cell, adds no prefix unless
    // alwaysPrefix is set. For use b inside use a of the root, label x becomes b/x, or a/b/x with
    // alwaysPrefix.
    if (args->alwaysPrefix || (use->cu_parent != nullptr
                               && use->cu_parent != args->rec->rootUse->cu_def)) {
        int room = (int)(args->path.tp_last - args->path.tp_next);
        if (room > 1) {
            DBPrintUseId(scx, args->path.tp_next, room);
            char *end = args->path.tp_next + strlen(args->path.tp_next);
            if (end < args->path.tp_last) {
                *end++ = '/';
                *end = '\0';
            }
            args->path.tp_next = end;
        }
    }
    // The regions are made by extNewTransRegion because extHardFree and extHardMakeLabel need each
    // region's tile.
    ExtRegion *regions = ExtFindRegions(def, &scx->scx_area, &args->connMask,
                                        ExtCurStyle->nodeConnect, ExtUnvisited,
                                        extNewTransRegion, extTransTileFunc);
    if (regions != nullptr) {
        if (args->generate) {
            extHardMakeLabel(scx, regions, args);
            extHardFree(def, regions);
            args->path.tp_next = savedEnd;
            *savedEnd = '\0';
            return 1;
        }
        ExtAttachLabels(def, ExtCurStyle->nodeConnect);
        for (ExtRegion *r = regions; r != nullptr; r = r->next)
            if (r->labels != nullptr && extHardFoundLabel(scx, r, args)) {
                extHardFree(def, regions);
                args->path.tp_next = savedEnd;
                *savedEnd = '\0';
                return 1;
            }
        extHardFree(def, regions);
    }
    // No name in this cell, so its subcells are tried; a 1 from one of them ends the search and is
    // passed up.
    int result = DBSrUsesInArea(
        scx, [](HierContext *child, ClientData cd) -> int {
            return extHardUseFunc(child, (ExtHardArgs *)cd);
        },
        (ClientData)args);
    args->path.tp_next = savedEnd;
    *savedEnd = '\0';
    return result;
}

// Subtree extraction: where subcells overlap or abut each other or the
// cell's own paint, square by square, the connections between parent and
// child nodes (merge lines) and the corrections of the parts' values, with
// the coupling across cell boundaries.

#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "utils/utils.h"

// Finds how a cell and its subcells interact, one square at a time. For each square with an
// interaction, extSubtreeArea puts the cell's own paint in a cumulative buffer, and
// extSubtreeUseFunc yanks each use into its own buffer, connects it to the paint gathered so far
// and then adds it. With EXT_DOADJUST the values of the whole are then added and each part passed
// to extHierSubtract. The merge table lasts for the whole cell and is written at the end, while
// extSubtreeBufList and extSubtreeFirstUse are set anew for each square.
long long extSubtreeTotalArea = 0, extSubtreeInterArea = 0, extSubtreeClipArea = 0;
static ExtTreeBuffer *extSubtreeBufList = nullptr;
static int extSubtreeFirstUse = 0;

void extAddLabelToCell(CellDef *def, Label *lab);

static ExtRegion *extSubtreeHardNode(Tile *tile, ExtTreeBuffer *buf, ExtHierRec *rec);

// Tries the cheap sources first: labels on the tile's own region, then a region of the real cell
// under the same area, then a search of the subcells. Without doHard the result may be null; with
// it, a failed search is reported and gives "(none)".
const char *extSubtreeNodeName(Tile *tile, ExtTreeBuffer *buf, ExtHierRec *rec, int doHard)
{
    ExtRegion *reg = extTileRegion(tile);
    if (reg != nullptr && reg->labels != nullptr)
        return ExtRegionName(reg);
    Rect r = extTileRect(tile);
    int plane = DBTypePlaneTbl[TiGetType(tile)];
    if (buf->realDef != nullptr && plane > 0) {
        ExtRegion *found = nullptr;
        DBSrPaintArea(
            nullptr, buf->realDef->cd_planes[plane], &r, &DBAllButSpaceBits,
            [](Tile *t, ClientData cd) -> int {
                ExtRegion *reg = extTileRegion(t);
                if (reg == nullptr) return 0;
                *(ExtRegion **)cd = reg;
                return 1;
            },
            (ClientData)&found);
        if (found != nullptr)
            return SigInterruptPending ? "(none)" : ExtRegionName(found);
    }
    if (!doHard)
        return nullptr;
    if (reg != nullptr) {
        ExtRegion *named = extSubtreeHardNode(tile, buf, rec);
        if (named != nullptr) {
            if (ExtDoWarn & EXT_WARNLABELS)
                extFeedback(false, &r, "Warning: node labels should be inside overlap area",
                            rec->rootUse->cu_def, GR_STYLE_PALE);
            return ExtRegionName(named);
        }
    }
    extFeedback(true, &r, "Cannot find the name of this node (probable extractor error)",
                rec->rootUse->cu_def, GR_STYLE_MEDIUM);
    return "(none)";
}

namespace {
struct HardUseArg {
    ExtHardArgs *args;
};

// Runs for an array element; the inverse transform takes the search area from the parent's
// coordinates into the child's.
int extSubtreeHardUse(CellUse *use, Transform *trans, int x, int y, ClientData cd)
{
    ExtHardArgs *args = (ExtHardArgs *)cd;
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = x;
    scx.scx_y = y;
    Transform inv;
    GeoInvertTrans(trans, &inv);
    GeoTransRect(&inv, &args->area, &scx.scx_area);
    scx.scx_trans = *trans;
    return (*args->proc)(&scx, args);
}

// Paint in the cumulative buffer may come from any use, so each buffered use is tried until one
// yields a label. The cell's own buffer has no subUse and is passed over. Other buffers search
// only curUse.
void extSubtreeHardSearch(ExtTreeBuffer *buf, ExtHardArgs *args, ExtHierRec *rec)
{
    args->proc = extHardUseFunc;
    if (buf == &rec->cumBuffer) {
        for (ExtTreeBuffer *b = extSubtreeBufList; b != nullptr; b = b->next) {
            if (b->subUse == nullptr)
                continue;
            DBArrayElementsInArea(b->subUse, &args->area, extSubtreeHardUse, (ClientData)args);
            if (args->label != nullptr)
                break;
        }
    } else if (rec->curUse != nullptr) {
        DBArrayElementsInArea(rec->curUse, &args->area, extSubtreeHardUse, (ClientData)args);
    }
}
} // namespace

static ExtRegion *extSubtreeHardNode(Tile *tile, ExtTreeBuffer *buf, ExtHierRec *rec)
{
    ExtRegion *reg = extTileRegion(tile);
    if (reg->labels != nullptr)
        ReportBotch("extSubtreeHardNode");
    ExtHardArgs *args = new ExtHardArgs;
    extHardInit(args, rec, tile, 1);
    extSubtreeHardSearch(buf, args, rec);
    // A second pass with generate set runs only if the first found no label; extHardInit resets
    // the arguments in between.
    if (args->label == nullptr) {
        extHardInit(args, rec, tile, 1);
        args->generate = 1;
        extSubtreeHardSearch(buf, args, rec);
    }
    Label *lab = args->label;
    delete args;
    if (lab == nullptr)
        return nullptr;
    ExtLabelRef *ref = (ExtLabelRef *)mallocZamix(sizeof(ExtLabelRef));
    ref->label = lab;
    ref->terminal = -1;
    ref->next = nullptr;
    // Keeping the label on the region lets later lookups for its tiles succeed at the first test
    // in extSubtreeNodeName.
    reg->labels = ref;
    extAddLabelToCell(buf->use->cu_def, lab);
    return reg;
}

static int extSubtreeUseFunc(HierContext *scx, ClientData cd)
{
    ExtHierRec *rec = (ExtHierRec *)cd;
    CellUse *use = scx->scx_use;
    ExtTreeBuffer *b = ExtTreeBufferGet();
    b->subUse = use;
    rec->curUse = use;
    rec->useArea = use->cu_bbox;
    GeoClip(&rec->useArea, &rec->interArea);
    ExtYankArgs ya = {&rec->useArea, b->use, 1};
    // Takes in the array elements that meet useArea, so one buffer serves the whole array.
    DBArrayElementsInArea(use, &rec->useArea, extYankArea, (ClientData)&ya);
    CellDef *bdef = b->use->cu_def;
    b->regions = ExtCollectNodes(bdef, &rec->clipArea);
    ExtAttachLabels(bdef, ExtCurStyle->nodeConnect);
    if ((ExtOptions & EXT_DOADJUST) && (ExtOptions & EXT_DOCOUPLING))
        ExtComputeCoupling(bdef, &b->coupling, &rec->clipArea);

    CellDef *cumDef = rec->cumBuffer.use->cu_def;
    // Before the first use the cumulative buffer holds just the cell's own paint, which
    // extSubtreeNodeName can look up through realDef, so no regions are built.
    if (extSubtreeFirstUse) {
        extSubtreeFirstUse = 0;
    } else {
        rec->cumBuffer.regions = (ExtNodeRegion *)ExtFindRegions(
            cumDef, &TiPlaneRect, &DBAllButSpaceBits, ExtCurStyle->nodeConnect, ExtUnvisited,
            extNewNodeRegionHier, nullptr);
        ExtAttachLabels(cumDef, ExtCurStyle->nodeConnect);
    }
    // Must come before the paint is copied below, or the use would be compared with itself.
    extHierConnectArea(rec, &rec->cumBuffer, b);
    if (rec->cumBuffer.regions != nullptr) {
        // The next use's ExtFindRegions starts only from unvisited tiles, and the old marks would
        // point to freed regions.
        ExtClearTileMarks(cumDef, ExtUnvisited);
        ExtFreeRegionList((ExtRegion *)rec->cumBuffer.regions);
        rec->cumBuffer.regions = nullptr;
    }
    HierContext bscx;
    bscx.scx_use = b->use;
    bscx.scx_x = bscx.scx_y = 0;
    bscx.scx_area = rec->useArea;
    bscx.scx_trans = GeoIdentityTransform;
    DBCellCopyPaint(&bscx, &DBAllButSpaceBits, 0, rec->cumBuffer.use);
    extYankLabels(bdef, cumDef);
    b->next = extSubtreeBufList;
    extSubtreeBufList = b;
    return 2;
}

static void extSubtreeAdjustNodes(ExtHierRec *rec)
{
    int nc = ExtCurStyle->numResistClasses;
    // Only nodes already in the merge table are adjusted; HashLookOnly adds no entry for the
    // others. Sums build up because a set can gain from several squares.
    for (ExtNodeRegion *R = rec->cumBuffer.regions; R != nullptr;
         R = (ExtNodeRegion *)R->head.next) {
        const char *name = ExtRegionName(&R->head);
        HashEntry *he = HashLookOnly(&rec->mergeTable, name);
        if (he == nullptr || he->h_value == nullptr)
            continue;
        ExtMergeSet *set = ((ExtMergeName *)he->h_value)->set;
        if (set == nullptr)
            continue;
        set->cap += R->cap;
        for (int i = 0; i < nc; i++) {
            set->pa[i].perim += R->pa[i].perim;
            set->pa[i].area += R->pa[i].area;
        }
    }
}

static void extSubtreeWriteCaps(ExtHierRec *rec)
{
    CellDef *cumDef = rec->cumBuffer.use->cu_def;
    std::vector<HashEntry *> entries;
    extSortCapEntries(&rec->cumBuffer.coupling, &entries);
    for (HashEntry *he : entries) {
        double v = extGetCapValue(he) / ExtCurStyle->cscale;
        // A coupling that comes to exactly 0 after the subtraction needs no line.
        if (v == 0.0)
            continue;
        ExtRegion *a, *b;
        extCapPair(he, &a, &b);
        Tile *t;
        extRegionAtPoint(cumDef, a->plane, a->x, a->y, &t);
        fprintf(rec->file, "cap \"%s\" ", extSubtreeNodeName(t, &rec->cumBuffer, rec, 1));
        extRegionAtPoint(cumDef, b->plane, b->x, b->y, &t);
        fprintf(rec->file, "\"%s\" %.6g\n", extSubtreeNodeName(t, &rec->cumBuffer, rec, 1), v);
    }
}

// Connections are sought over interArea, which includes the halo, but node values and coupling are
// measured over clipArea.
static void extSubtreeArea(ExtHierRec *rec)
{
    CellDef *def = rec->rootUse->cu_def;
    CellDef *cumDef = rec->cumBuffer.use->cu_def;
    bool adjust = (ExtOptions & EXT_DOADJUST) != 0, couple = (ExtOptions & EXT_DOCOUPLING) != 0;
    HierContext scx;
    scx.scx_use = rec->rootUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = rec->interArea;
    scx.scx_trans = GeoIdentityTransform;
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, rec->cumBuffer.use);
    ExtTreeBuffer *b0 = ExtTreeBufferGet();
    DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, b0->use);
    b0->regions = ExtCollectNodes(b0->use->cu_def, &rec->clipArea);
    if (adjust && couple)
        ExtComputeCoupling(b0->use->cu_def, &b0->coupling, &rec->clipArea);
    b0->realDef = def;
    b0->subUse = nullptr;
    extSubtreeBufList = b0;
    rec->cumBuffer.regions = nullptr;
    rec->cumBuffer.realDef = def;
    extSubtreeFirstUse = 1;
    DBSrUsesInArea(&scx, extSubtreeUseFunc, (ClientData)rec);
    if (adjust) {
        rec->cumBuffer.regions = ExtCollectNodes(cumDef, &rec->clipArea);
        ExtAttachLabels(cumDef, ExtCurStyle->nodeConnect);
        if (couple) {
            HashInit(&rec->cumBuffer.coupling, 32, HT_TWOWORDKEYS);
            ExtComputeCoupling(cumDef, &rec->cumBuffer.coupling, &rec->clipArea);
        }
        // No single use is current from here on, so a hard search on a buffer other than the
        // cumulative one finds nothing.
        rec->curUse = nullptr;
        extSubtreeAdjustNodes(rec);
        // The list includes b0, so the cell's own paint counts as a part too. Coupling is written
        // only after this loop.
        for (ExtTreeBuffer *p = extSubtreeBufList; p != nullptr; p = p->next)
            extHierSubtract(rec, &rec->cumBuffer, p, &rec->cumBuffer);
        if (couple) {
            extSubtreeWriteCaps(rec);
            extFreeCapTable(&rec->cumBuffer.coupling);
        }
    }
    while (extSubtreeBufList != nullptr) {
        ExtTreeBuffer *n = extSubtreeBufList->next;
        ExtTreeBufferFree(extSubtreeBufList);
        extSubtreeBufList = n;
    }
    if (rec->cumBuffer.regions != nullptr) {
        ExtFreeRegionList((ExtRegion *)rec->cumBuffer.regions);
        rec->cumBuffer.regions = nullptr;
    }
    // The cumulative cell is reused for the next square and must start without marks, labels or
    // paint.
    ExtClearTileMarks(cumDef, ExtUnvisited);
    extFreeLabels(cumDef);
    DBDefClearAll(cumDef);
}

void extSubtreeCell(CellUse *use, FILE *f)
{
    CellDef *def = use->cu_def;
    bool adjCouple = (ExtOptions & EXT_DOADJUST) && (ExtOptions & EXT_DOCOUPLING);
    // Coupling reaches sideHalo beyond a square, so the margin grows with it: a sideHalo of 8
    // gives 9, otherwise 1.
    int halo = adjCouple ? ExtCurStyle->sideHalo + 1 : 1;
    const Rect &bb = def->cd_bbox;
    // Widened before multiplying: a box of 100000 by 100000 would overflow an int.
    extSubtreeTotalArea += (long long)(bb.r_xtop - bb.r_xbot) * (bb.r_ytop - bb.r_ybot);
    ExtHierRec *rec = new ExtHierRec();
    rec->file = f;
    rec->rootUse = use;
    rec->nodeNameProc = extSubtreeNodeName;
    rec->cumBuffer.use = extCumUse;
    rec->cumBuffer.realDef = def;
    HashInit(&rec->mergeTable, 32, HT_STRINGKEYS);
    int step = ExtCurStyle->step;
    // Nothing to interact with in a cell without uses.
    bool anyUse = DBEnumUses(def, [](CellUse *, ClientData) -> int { return 1; }, nullptr) != 0;
    for (int y0 = bb.r_ybot; anyUse && y0 < bb.r_ytop; y0 += step) {
        for (int x0 = bb.r_xbot; x0 < bb.r_xtop; x0 += step) {
            if (SigInterruptPending) {
                extWriteMerges(&rec->mergeTable, f);
                HashKill(&rec->mergeTable);
                delete rec;
                return;
            }
            Rect square = {{x0 - halo, y0 - halo}, {x0 + step + halo, y0 + step + halo}};
            Rect inter;
            if (!DRCInteractionArea(def, &square, halo, &inter))
                continue;
            rec->interArea = inter;
            // The square without its halo. With step 100 and halo 1, the first search covers
            // -1..101 but the clip 0..100, so neighbouring squares do not measure the same paint
            // twice.
            Rect clip = {{x0, y0}, {x0 + step, y0 + step}};
            rec->clipArea = inter;
            GeoClip(&rec->clipArea, &clip);
            extSubtreeInterArea +=
                (long long)(inter.r_xtop - inter.r_xbot) * (inter.r_ytop - inter.r_ybot);
            // An interaction lying only in the halo leaves clipArea empty, and two negative
            // extents would multiply to a positive area. extSubtreeArea still runs, for the
            // connections.
            if (rec->clipArea.r_xbot < rec->clipArea.r_xtop
                && rec->clipArea.r_ybot < rec->clipArea.r_ytop)
                extSubtreeClipArea += (long long)(rec->clipArea.r_xtop - rec->clipArea.r_xbot)
                                      * (rec->clipArea.r_ytop - rec->clipArea.r_ybot);
            extSubtreeArea(rec);
        }
    }
    // Written once after the last square, since a merge set can grow in each.
    extWriteMerges(&rec->mergeTable, f);
    HashKill(&rec->mergeTable);
    delete rec;
}

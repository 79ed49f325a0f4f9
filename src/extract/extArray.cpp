// Array extraction: one representative pair of neighbouring elements per
// direction of each arrayed use, whose merge and cap lines carry subscript
// ranges standing for every such pair.

#include <algorithm>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "extract/extInt.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "utils/utils.h"

// Connects neighbouring elements of the arrays in a cell and writes the resulting merge and cap
// lines. extArrayCell visits the uses; for an array, extArrayUseFunc picks up to three pair areas,
// and extArrayPairArea yanks a first element and then compares it with the second elements found
// in that area. The current pair lives in namespace variables (indexes, transforms, first buffer),
// which must be set before a node is named, because subscripts are worked out from them. Merges
// gather in one table and are written at the end, while coupling lines go to the file as pairs are
// processed.
void extAddLabelToCell(CellDef *def, Label *lab);

namespace {
// Which neighbours extArraySecondFunc accepts: 0 takes the one in the same parent column and the
// diagonal one, 1 the one in the same parent row, 2 the diagonal one seen from the upper left
// corner.
int extArrayPairKind;
// Set by extArrayFirstFunc and freed by extArrayPairArea; null between pair areas. Its cell also
// serves to tell whether a node belongs to the first or the second element.
ExtTreeBuffer *extArrayFirstBuf;
int extArrayFirstX, extArrayFirstY, extArraySecondX, extArraySecondY;
Transform extArrayFirstTrans, extArraySecondTrans;
// Holds the last name built by extArrayNodeName. The next call overwrites it, so a caller must use
// or copy one name before asking for another.
char extArrayName[2048];

// Appends one index range, smaller index first, and returns the new end of the string. With opened
// set the bracket is already there; with more set the range ends in a comma for the next one.
// Ranges 0:2 and 1:3 give "[0:2,1:3]" in two calls.
char *extArraySubscript(char *p, int lo, int hi, bool opened, bool more)
{
    if (!opened)
        *p++ = '[';
    p += sprintf(p, "%d:%d", std::min(lo, hi), std::max(lo, hi));
    *p++ = more ? ',' : ']';
    *p = '\0';
    return p;
}

// Chooses the index and transform of the element whose buffer is cell, then runs proc on it. The
// area in args is in parent coordinates, so it goes through the inverse transform to reach the
// coordinates of the element's own cell.
int extArrayElementContext(CellDef *cell, ExtHardArgs *args, HierContext *scx,
                           int (*proc)(HierContext *, ExtHardArgs *))
{
    bool first = extArrayFirstBuf != nullptr && cell == extArrayFirstBuf->use->cu_def;
    scx->scx_x = first ? extArrayFirstX : extArraySecondX;
    scx->scx_y = first ? extArrayFirstY : extArraySecondY;
    scx->scx_trans = first ? extArrayFirstTrans : extArraySecondTrans;
    Transform inv;
    GeoInvertTrans(&scx->scx_trans, &inv);
    GeoTransRect(&inv, &args->area, &scx->scx_area);
    return (*proc)(scx, args);
}

// Finds a name inside the element's hierarchy for a node without labels. The label found becomes
// the region's label list, so a later request for the same region takes the quick path in
// extArrayNodeName. Returns null if both searches fail.
ExtRegion *extArrayHardName(Tile *tile, CellDef *cell, ExtHierRec *rec)
{
    ExtHardArgs *args = new ExtHardArgs;
    extHardInit(args, rec, tile, 0);
    HierContext scx;
    scx.scx_use = rec->curUse;
    extArrayElementContext(cell, args, &scx, extHardUseFunc);
    // No existing label was found: start again from fresh arguments, this time with generate set.
    if (args->label == nullptr) {
        extHardInit(args, rec, tile, 0);
        args->generate = 1;
        extArrayElementContext(cell, args, &scx, extHardUseFunc);
    }
    Label *lab = args->label;
    delete args;
    if (lab == nullptr)
        return nullptr;
    ExtRegion *reg = extTileRegion(tile);
    ExtLabelRef *ref = (ExtLabelRef *)mallocZamix(sizeof(ExtLabelRef));
    ref->label = lab;
    ref->terminal = -1;
    ref->next = nullptr;
    // Replaces the list outright; the one caller gets here only when the region has no labels.
    reg->labels = ref;
    extAddLabelToCell(cell, lab);
    return reg;
}

// Builds "id[yrange,xrange]/node" for a node of either element. The hard search is tried whatever
// doHard says; doHard decides what failure does: zero returns null, nonzero posts feedback and
// returns "(none)".
const char *extArrayNodeName(Tile *tile, ExtTreeBuffer *buf, ExtHierRec *rec, int doHard)
{
    CellUse *use = rec->curUse;
    const ArrayInfo &ar = use->cu_array;
    bool xArr = ar.ar_xlo != ar.ar_xhi, yArr = ar.ar_ylo != ar.ar_yhi;
    int dx = extArraySecondX - extArrayFirstX, dy = extArraySecondY - extArrayFirstY;
    ExtRegion *reg = extTileRegion(tile);
    ExtRegion *named = nullptr;
    if (reg != nullptr && reg->labels != nullptr)
        named = reg;
    else if (reg != nullptr && !DebugIsSet(extDebugID, extDebNoHard))
        named = extArrayHardName(tile, buf->use->cu_def, rec);
    if (named == nullptr) {
        if (!doHard)
            return nullptr;
        Rect r = extTileRect(tile);
        extFeedback(true, &r, "Cannot find the name of this node (probable extractor error)",
                    rec->rootUse->cu_def, GR_STYLE_MEDIUM);
        return "(none)";
    }
    const char *id = use->cu_id != nullptr ? use->cu_id : "";
    // Long ids are cut at 2008 characters, which leaves 40 bytes of the buffer. An id that reaches
    // the limit gets no subscripts.
    size_t n = std::min(strlen(id), (size_t)2008);
    memcpy(extArrayName, id, n);
    char *p = extArrayName + n;
    *p = '\0';
    if (n < 2008) {
        bool first = extArrayFirstBuf != nullptr && buf->use->cu_def == extArrayFirstBuf->use->cu_def;
        // The far end of the array as seen from the first element. With y running 0 to 3, first 0
        // and second 1, yEnd is 3 and dy is 1: the first element gets 0:2 and the second 1:3, so
        // equal positions in the ranges are neighbours. Starting from 3 with second 2, yEnd is 0
        // and dy is -1, giving 1:3 and 0:2. If both share an index, dy is 0 and both get the full
        // range.
        int yEnd = extArrayFirstY != ar.ar_ylo ? ar.ar_ylo : ar.ar_yhi;
        int xEnd = extArrayFirstX != ar.ar_xlo ? ar.ar_xlo : ar.ar_xhi;
        bool opened = false;
        if (yArr) {
            p = first ? extArraySubscript(p, extArrayFirstY, yEnd - dy, false, xArr)
                      : extArraySubscript(p, extArraySecondY, yEnd, false, xArr);
            opened = true;
        }
        if (xArr)
            p = first ? extArraySubscript(p, extArrayFirstX, xEnd - dx, opened, false)
                      : extArraySubscript(p, extArraySecondX, xEnd, opened, false);
    }
    snprintf(p, sizeof extArrayName - (size_t)(p - extArrayName), "/%s", ExtRegionName(named));
    return extArrayName;
}

// Names a node of the combined cell by looking up its reference point in the elements, B before F.
// The combined cell receives paint but no labels, so names have to come from the element buffers.
const char *extArrayNodeAt(ExtRegion *R, ExtHierRec *rec, ExtTreeBuffer *B, ExtTreeBuffer *F)
{
    Tile *t;
    if (extRegionAtPoint(B->use->cu_def, R->plane, R->x, R->y, &t) != nullptr)
        return extArrayNodeName(t, B, rec, 1);
    if (extRegionAtPoint(F->use->cu_def, R->plane, R->x, R->y, &t) != nullptr)
        return extArrayNodeName(t, F, rec, 1);
    return "(none)";
}

// Replaces the values of merged nodes by those of the combined paint, then lets extHierSubtract
// work on each element in turn. It relies on extHierConnectArea having filled the merge table
// under the same names.
void extArrayAdjust(ExtHierRec *rec, ExtTreeBuffer *B, ExtTreeBuffer *F)
{
    int nc = ExtCurStyle->numResistClasses;
    for (ExtNodeRegion *R = rec->cumBuffer.regions; R != nullptr;
         R = (ExtNodeRegion *)R->head.next) {
        const char *name = extArrayNodeAt(&R->head, rec, B, F);
        HashEntry *he = HashLookOnly(&rec->mergeTable, name);
        // The lookup does not create entries, so a node that took part in no merge is passed over.
        if (he == nullptr || he->h_value == nullptr)
            continue;
        ExtMergeSet *set = ((ExtMergeName *)he->h_value)->set;
        if (set == nullptr)
            continue;
        set->cap = R->cap;
        for (int i = 0; i < nc; i++) set->pa[i] = R->pa[i];
    }
    extHierSubtract(rec, &rec->cumBuffer, B, B);
    extHierSubtract(rec, &rec->cumBuffer, F, F);
    if (ExtOptions & EXT_DOCOUPLING) {
        std::vector<HashEntry *> entries;
        extSortCapEntries(&rec->cumBuffer.coupling, &entries);
        for (HashEntry *he : entries) {
            double v = extGetCapValue(he) / ExtCurStyle->cscale;
            // Pairs whose value has come down to exactly zero get no line.
            if (v == 0.0)
                continue;
            ExtRegion *a, *b;
            extCapPair(he, &a, &b);
            // Two calls are needed: both names are built in the same buffer, and a single fprintf
            // could print one of them twice.
            fprintf(rec->file, "cap \"%s\" ", extArrayNodeAt(a, rec, B, F));
            fprintf(rec->file, "\"%s\" %.6g\n", extArrayNodeAt(b, rec, B, F), v);
        }
    }
}

// Copies one element into buf, collects its nodes within clipArea and attaches labels, in that
// order, since labels attach to collected nodes. Coupling is computed only when the adjustment
// will use it.
void extArrayYank(ExtHierRec *rec, ExtTreeBuffer *buf, CellUse *use, Transform *trans, int x,
                  int y)
{
    ExtYankArgs ya = {&rec->useArea, buf->use, 0};
    extYankArea(use, trans, x, y, (ClientData)&ya);
    CellDef *def = buf->use->cu_def;
    buf->regions = ExtCollectNodes(def, &rec->clipArea);
    ExtAttachLabels(def, ExtCurStyle->nodeConnect);
    if ((ExtOptions & EXT_DOADJUST) && (ExtOptions & EXT_DOCOUPLING))
        ExtComputeCoupling(def, &buf->coupling, &rec->clipArea);
}

int extArrayFirstFunc(CellUse *use, Transform *trans, int x, int y, ClientData cd)
{
    ExtHierRec *rec = (ExtHierRec *)cd;
    extArrayFirstX = x;
    extArrayFirstY = y;
    extArrayFirstTrans = *trans;
    // The element's box in parent coordinates, cut down to the interaction area, is all that gets
    // yanked.
    GeoTransRect(trans, &use->cu_def->cd_bbox, &rec->useArea);
    GeoClip(&rec->useArea, &rec->interArea);
    extArrayFirstBuf = ExtTreeBufferGet();
    extArrayYank(rec, extArrayFirstBuf, use, trans, x, y);
    // Stops the search: one representative element is enough.
    return 1;
}

// Handles one candidate neighbour from start to finish. It returns 0 even for rejected elements so
// that the search goes on to the others.
int extArraySecondFunc(CellUse *use, Transform *trans, int x, int y, ClientData cd)
{
    ExtHierRec *rec = (ExtHierRec *)cd;
    if (x == extArrayFirstX && y == extArrayFirstY)
        return 0;
    // A nonzero t_a means that the x index runs along the parent's x axis. For a use turned by 90
    // degrees the roles of x and y swap, so columns and rows are judged as the parent sees them.
    bool alongX = trans->t_a != 0;
    bool sameCol = alongX ? x == extArrayFirstX : y == extArrayFirstY;
    bool sameRow = alongX ? y == extArrayFirstY : x == extArrayFirstX;
    bool diagonal = x != extArrayFirstX && y != extArrayFirstY;
    // Unrotated, with the first element at (0,0), kind 0 keeps (0,1) and (1,1) and leaves (1,0) to
    // kind 1.
    bool keep = extArrayPairKind == 0 ? (diagonal || sameCol)
                : extArrayPairKind == 1 ? sameRow
                                        : diagonal;
    if (!keep)
        return 0;
    extArraySecondX = x;
    extArraySecondY = y;
    extArraySecondTrans = *trans;
    GeoTransRect(trans, &use->cu_def->cd_bbox, &rec->useArea);
    GeoClip(&rec->useArea, &rec->interArea);
    ExtTreeBuffer *B = ExtTreeBufferGet();
    extArrayYank(rec, B, use, trans, x, y);
    extHierConnectArea(rec, extArrayFirstBuf, B);
    // Without EXT_DOADJUST no regions are collected, and the test before ExtFreeRegionList depends
    // on this null.
    rec->cumBuffer.regions = nullptr;
    CellDef *cumDef = rec->cumBuffer.use->cu_def;
    if (ExtOptions & EXT_DOADJUST) {
        // Paint of both elements goes into one cell, so that nodes touching across the boundary
        // are collected as single nodes.
        for (ExtTreeBuffer *src : {B, extArrayFirstBuf}) {
            HierContext scx;
            scx.scx_use = src->use;
            scx.scx_x = scx.scx_y = 0;
            scx.scx_area = TiPlaneRect;
            scx.scx_trans = GeoIdentityTransform;
            DBCellCopyPaint(&scx, &DBAllButSpaceBits, 0, rec->cumBuffer.use);
        }
        bool couple = (ExtOptions & EXT_DOCOUPLING) != 0;
        if (couple)
            HashInit(&rec->cumBuffer.coupling, 32, HT_TWOWORDKEYS);
        rec->cumBuffer.regions = ExtCollectNodes(cumDef, &rec->clipArea);
        if (couple)
            ExtComputeCoupling(cumDef, &rec->cumBuffer.coupling, &rec->clipArea);
        extArrayAdjust(rec, B, extArrayFirstBuf);
        if (couple)
            extFreeCapTable(&rec->cumBuffer.coupling);
    }
    ExtTreeBufferFree(B);
    if (rec->cumBuffer.regions != nullptr) {
        ExtFreeRegionList((ExtRegion *)rec->cumBuffer.regions);
        rec->cumBuffer.regions = nullptr;
    }
    // The combined cell is shared by successive pairs and must be left without marks or paint for
    // the next one.
    ExtClearTileMarks(cumDef, ExtUnvisited);
    DBDefClearAll(cumDef);
    return 0;
}

// Takes the first element from the small box C, then runs all candidates in interArea against it.
// The first buffer stays alive for the whole second search and is released here.
void extArrayPairArea(ExtHierRec *rec, const Rect *C)
{
    extArrayFirstBuf = nullptr;
    int r = DBArrayElementsInArea(rec->curUse, C, extArrayFirstFunc, (ClientData)rec);
    if (extArrayFirstBuf == nullptr) {
        // Feedback is given only if the search ran to its end; a nonzero result without a buffer
        // returns quietly.
        if (r == 0) {
            Rect c = *C;
            extFeedback(true, &c, "System error: expected array element but none found",
                        rec->rootUse->cu_def, GR_STYLE_MEDIUM);
        }
        return;
    }
    if (!SigInterruptPending)
        DBArrayElementsInArea(rec->curUse, &rec->interArea, extArraySecondFunc, (ClientData)rec);
    ExtTreeBufferFree(extArrayFirstBuf);
    extArrayFirstBuf = nullptr;
}

// Derives the pair areas from pitch and element size in parent coordinates. Returns 1 if an
// interrupt is seen after the first or second kind, otherwise 2.
int extArrayUseFunc(HierContext *scx, ClientData cd)
{
    ExtHierRec *rec = (ExtHierRec *)cd;
    CellUse *use = scx->scx_use;
    if (!DBUseIsArray(use))
        return 2;
    const ArrayInfo &ar = use->cu_array;
    bool adjCouple = (ExtOptions & EXT_DOADJUST) && (ExtOptions & EXT_DOCOUPLING);
    // The margin is at least 1, so that elements which merely abut still share an area; with
    // coupling it grows to reach past the side halo.
    int h = adjCouple ? ExtCurStyle->sideHalo + 1 : 1;
    const Rect &db = use->cu_def->cd_bbox;
    // A direction with a single element gets a pitch larger than the element, so the tests below
    // reject it: width 10 gives 12, and 12 <= 10 fails.
    int sx = ar.ar_xlo != ar.ar_xhi ? ar.ar_xsep : (db.r_xtop - db.r_xbot) + 2;
    int sy = ar.ar_ylo != ar.ar_yhi ? ar.ar_ysep : (db.r_ytop - db.r_ybot) + 2;
    Rect sep = {{0, 0}, {sx, sy}}, tsep;
    GeoTransRect(&use->cu_transform, &sep, &tsep);
    // Differences of the transformed corners drop the translation and keep any swap of x and y
    // from a rotation.
    int SX = tsep.r_xtop - tsep.r_xbot, SY = tsep.r_ytop - tsep.r_ybot;
    Rect el;
    GeoTransRect(&use->cu_transform, &db, &el);
    int W = el.r_xtop - el.r_xbot, H = el.r_ytop - el.r_ybot;
    int bx0 = use->cu_bbox.r_xbot, by0 = use->cu_bbox.r_ybot, by1 = use->cu_bbox.r_ytop;
    Rect C = {{bx0, by0}, {bx0 + 1, by0 + 1}};
    rec->curUse = use;
    // Elements must overlap or abut vertically. With by0 0, H 10, SY 8 and h 1 the area spans y 7
    // to 11: the shared band 8 to 10 plus the margin.
    if (SY <= H) {
        rec->interArea = rec->clipArea = Rect{{bx0, by0 + SY - h}, {bx0 + W + h, by0 + H + h}};
        extArrayPairKind = 0;
        extArrayPairArea(rec, &C);
        if (SigInterruptPending) return 1;
    }
    if (SX <= W) {
        rec->interArea = rec->clipArea = Rect{{bx0 + SX - h, by0}, {bx0 + W + h, by0 + H + h}};
        extArrayPairKind = 1;
        extArrayPairArea(rec, &C);
        if (SigInterruptPending) return 1;
    }
    if (SY <= H && SX <= W) {
        // The other diagonal needs a first element at the upper left. With by1 20, H 10, SY 8 and
        // h 1 the area spans y 9 to 13, around the band from 10 to 12 shared with the row below.
        C = Rect{{bx0, by1 - 1}, {bx0 + 1, by1}};
        rec->interArea = rec->clipArea =
            Rect{{bx0 + SX - h, by1 - H - h}, {bx0 + W + h, by1 - SY + h}};
        extArrayPairKind = 2;
        extArrayPairArea(rec, &C);
    }
    return 2;
}
} // namespace

// Processes all arrays directly under use with one merge table, written once after the search so
// that merges from different pairs can join.
void extArrayCell(CellUse *use, FILE *f)
{
    ExtHierRec *rec = new ExtHierRec();
    rec->file = f;
    rec->rootUse = use;
    // Lets the shared hierarchical code ask for names in the subscripted form.
    rec->nodeNameProc = extArrayNodeName;
    rec->cumBuffer.use = extCumUse;
    HashInit(&rec->mergeTable, 32, HT_STRINGKEYS);
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = TiPlaneRect;
    scx.scx_trans = GeoIdentityTransform;
    DBSrUsesInArea(&scx, extArrayUseFunc, (ClientData)rec);
    extWriteMerges(&rec->mergeTable, f);
    HashKill(&rec->mergeTable);
    delete rec;
}

// The plow driver: start-up with the rule-procedure tables, the frame that
// turns every plow into an eastward one, the yank buffer, the initial
// edges of a plowed area or of the selection, and the propagation loop
// with its retry when the plowing boundary is hit.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "commands/commands.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "plow/plowInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

// PlowStraighten sets this to 0 for its own pass and puts the old value back afterwards.
int plowJogHorizon = 0;
bool plowDoStraighten = false;

int plowDirection = GEO_EAST;
// The two transforms and plowDirection change together in plowSetDirection. This one maps cell
// coordinates to the eastward frame, plowInverseTrans maps back.
Transform plowYankTrans = GeoIdentityTransform;
Transform plowInverseTrans = GeoIdentityTransform;

CellUse *plowYankTopUse = nullptr;
CellDef *plowSpareDef = nullptr;
CellUse *plowSpareUse = nullptr;
// Not linked into any cell's list of instances: only its definition and
// transform are read by the copies.
static CellUse plowDummyRecord;
// Its cu_def must be set just before a copy: plowCopyIntoFrame uses the record as the source,
// plowJogCopyBack as the target.
CellUse *plowDummyUse = &plowDummyRecord;
// The yank buffer itself; plowYankDef may point elsewhere while a test
// sub-command looks at the edit cell.
static CellDef *plowYankBuffer = nullptr;

// Both rectangles are in frame coordinates, so they go stale as soon as the direction changes.
Rect plowCellBbox;
Rect plowYankedArea;
int plowYankHalo = 0;

PlowRuleProc plowRuleProcs[PLOW_MAXRULES];
// The end pointers stand one past the last filled slot and move forward as plowBuildTables fills
// the tables.
PlowRuleProc *plowRuleProcsEnd = plowRuleProcs;
PlowRuleProc plowCellRuleProcs[PLOW_MAXRULES];
PlowRuleProc *plowCellRuleProcsEnd = plowCellRuleProcs;
PlowRuleProc plowInitialRule[1];

// This pointer decides what happens to an edge that a rule wants moved: plowQueueAdd queues it for
// plowing, plowJogMoveFunc merely notes that something would move. A jog pass leaves its own
// procedure here, so a plow pass has to set it again, as plowStartQueue does.
int (*plowPropagateProc)(PlowEdge *edge) = plowQueueAdd;

int plowProcessedCount;
int plowMovedCount;

int plowPropagateFunc(PlowEdge *edge, ClientData)
{
    return (*plowPropagateProc)(edge);
}

// ---- the frame and the hidden cells ----

void plowSetDirection(int direction)
{
    switch (direction) {
        case GEO_NORTH: plowYankTrans = Geo90Transform; break;
        case GEO_EAST: plowYankTrans = GeoIdentityTransform; break;
        case GEO_SOUTH: plowYankTrans = Geo270Transform; break;
        case GEO_WEST: plowYankTrans = Geo180Transform; break;
        // An unknown direction leaves the former direction and both transforms in force, still
        // consistent with each other.
        default: return;
    }
    plowDirection = direction;
    GeoInvertTrans(&plowYankTrans, &plowInverseTrans);
}

void plowYankCreate()
{
    // The hidden cells are made on the first call and then kept. Later calls just aim plowYankDef
    // back at the buffer and reset the hints.
    if (plowYankBuffer == nullptr) {
        DBNewYank("__PLOWYANK__", &plowYankTopUse, &plowYankBuffer);
        DBNewYank("__PLOWINCR__", &plowSpareUse, &plowSpareDef);
        plowDummyRecord.cu_transform = GeoIdentityTransform;
        plowDummyRecord.cu_expandMask = ~0;
        plowDummyRecord.cu_client = CLIENTDEFAULT;
    }
    plowYankDef = plowYankBuffer;
    plowHintsReset();
}

void plowPushPiece(const Rect &piece, int newx, int pNum, TileType ltype, TileType rtype)
{
    // A piece without height is dropped here, so callers may pass the empty remainder of a split
    // side.
    if (piece.r_ybot >= piece.r_ytop)
        return;
    PlowEdge e = {};
    e.e_x = piece.r_xbot;
    e.e_ybot = piece.r_ybot;
    e.e_ytop = piece.r_ytop;
    e.e_newx = newx;
    e.e_pNum = pNum;
    e.e_ltype = ltype;
    e.e_rtype = rtype;
    (*plowPropagateProc)(&e);
}

void plowCopyIntoFrame(CellDef *def, const Rect *frameArea, CellUse *target, bool uses)
{
    // The target is scratch space, so this copy must not land on the undo list.
    UndoDisable();
    plowDummyUse->cu_def = def;
    HierContext scx;
    scx.scx_use = plowDummyUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_trans = plowYankTrans;
    // The search area is expected in the coordinates of the source cell, so the frame area goes
    // through the inverse transform, while scx_trans turns the paint found there into the frame.
    GeoTransRect(&plowInverseTrans, frameArea, &scx.scx_area);
    DBCellCopyPaint(&scx, &DBAllButSpaceAndDRCBits, 0, target);
    if (uses)
        DBCellCopyUses(&scx, target, nullptr);
    UndoEnable();
}

void plowYankArea(CellDef *def, const Rect *frameArea)
{
    DBDefClearAll(plowYankDef);
    // With this debug flag the whole cell is yanked with a margin of one unit, and frameArea is
    // ignored.
    if (DebugIsSet(plowDebugID, plowDebYankAll)) {
        Rect all = plowGrown(def->cd_bbox, 1);
        GeoTransRect(&plowYankTrans, &all, &plowYankedArea);
    } else {
        plowYankedArea = *frameArea;
        GeoClip(&plowYankedArea, &TiPlaneRect);
    }
    plowCopyIntoFrame(def, &plowYankedArea, plowYankTopUse, true);
    plowHintsReset();
}

// ---- the rule-procedure tables ----

void plowInitRule(PlowRuleProc *slot, PlowRuleProc *limit, int kind,
                  void (*proc)(PlowEdge *, PlowRule *), const char *name,
                  TileTypeBitMask ltypes, TileTypeBitMask rtypes)
{
    // A rule that does not fit is reported and dropped; the slots already filled stay usable.
    if (slot >= limit) {
        TxError("Too many rules in PlowMain (maximum %d)\n", PLOW_MAXRULES);
        return;
    }
    slot->prc_ltypes = ltypes;
    slot->prc_rtypes = rtypes;
    slot->prc_kind = kind;
    slot->prc_proc = proc;
    slot->prc_name = name;
}

// The types that are the left (right) type of some non-empty list.
static void plowRuleSides(PlowRule *table[TT_MAXTYPES][TT_MAXTYPES], TileTypeBitMask *left,
                          TileTypeBitMask *right)
{
    TTMaskZero(left);
    TTMaskZero(right);
    for (TileType i = 0; i < DBNumTypes; i++) {
        for (TileType j = 0; j < DBNumTypes; j++) {
            // The two masks are gathered independently, so together they are a coarse filter.
            // Lists for the pairs (1,2) and (3,4) give left {1,3} and right {2,4}, which also lets
            // the pair (1,4) through although its list is empty.
            if (table[i][j] != nullptr) {
                TTMaskSetType(left, i);
                TTMaskSetType(right, j);
            }
        }
    }
}

static void plowBuildTables()
{
    TileTypeBitMask wl, wr, sl, sr;
    plowRuleSides(plowWidthRules, &wl, &wr);
    plowRuleSides(plowSpacingRules, &sl, &sr);

    // This entry has no procedure. It gives plowCurrentRule something to point at, with a name,
    // while the edges being handled come from the plow itself and not from a rule.
    plowInitRule(plowInitialRule, plowInitialRule + 1, PlowRulesNone, nullptr, "initial edge",
                 DBZeroTypeBits, DBZeroTypeBits);

    TileTypeBitMask all = DBAllTypeBits;
    TileTypeBitMask cellOnly;
    TTMaskZero(&cellOnly);
    TTMaskSetType(&cellOnly, L_CELL);
    TileTypeBitMask notFixed, dragLeft;
    TTMaskCom2(&notFixed, &PlowFixedTypes);
    TTMaskCom2(&dragLeft, &PlowDragTypes);
    TTMaskClearType(&dragLeft, TT_SPACE);

    PlowRuleProc *table = plowCellRuleProcs;
    PlowRuleProc **end = &plowCellRuleProcsEnd;
    // The lambda holds table and end by reference, so reassigning them further down redirects the
    // later calls to the other table. Each call fills the next slot, which makes the order of the
    // calls the order of the table.
    auto slot = [&](int kind, void (*proc)(PlowEdge *, PlowRule *), const char *name,
                    TileTypeBitMask l, TileTypeBitMask r) {
        plowInitRule(*end, table + PLOW_MAXRULES, kind, proc, name, l, r);
        // When the table is full the end pointer stays at the limit, so a further call gets the
        // error message instead of writing past the array.
        if (*end < table + PLOW_MAXRULES)
            (*end)++;
    };
    plowCellRuleProcsEnd = plowCellRuleProcs;
    slot(PlowRulesNone, plowDragPaintCellsRule, "drag paint with cells", all, cellOnly);

    table = plowRuleProcs;
    end = &plowRuleProcsEnd;
    plowRuleProcsEnd = plowRuleProcs;
    slot(PlowRulesNone, plowClearUmbraRule, "clear umbra", all, DBAllButSpaceAndDRCBits);
    slot(PlowRulesWidthsFound, plowUmbraRule, "umbra width", wl, wr);
    slot(PlowRulesSpacing, plowUmbraRule, "umbra spacing", sl, sr);
    slot(PlowRulesWidthsFound, plowPenumbraTopRule, "top penumbra width", wl, wr);
    slot(PlowRulesSpacing, plowPenumbraTopRule, "top penumbra spacing", sl, sr);
    slot(PlowRulesWidthsFound, plowPenumbraBotRule, "bottom penumbra width", wl, wr);
    slot(PlowRulesSpacing, plowPenumbraBotRule, "bottom penumbra spacing", sl, sr);
    slot(PlowRulesSpacingIfNone, plowPenumbraTopFixedRule,
         "top penumbra spacing (RHS fixed-width)", all, PlowFixedTypes);
    slot(PlowRulesSpacingIfNone, plowPenumbraBotFixedRule,
         "bottom penumbra spacing (RHS fixed-width)", all, PlowFixedTypes);
    slot(PlowRulesWidth, plowSliverTopRule, "top width slivers", wl, wr);
    slot(PlowRulesSpacing, plowSliverTopRule, "top spacing slivers", sl, sr);
    slot(PlowRulesWidth, plowSliverBotRule, "bottom width slivers", wl, wr);
    slot(PlowRulesSpacing, plowSliverBotRule, "bottom spacing slivers", sl, sr);
    slot(PlowRulesNone, plowInSliverRule, "inside slivers", notFixed, notFixed);
    slot(PlowRulesNone, plowIllegalTopRule, "top illegal edges", all, all);
    slot(PlowRulesNone, plowIllegalBotRule, "bottom illegal edges", all, all);
    slot(PlowRulesNone, plowCoverTopRule, "top covering", PlowCoveredTypes, all);
    slot(PlowRulesNone, plowCoverBotRule, "bottom covering", PlowCoveredTypes, all);
    slot(PlowRulesNone, plowFixedLeftRule, "LHS is fixed", PlowFixedTypes, all);
    slot(PlowRulesNone, plowFixedRightRule, "RHS is fixed", all, PlowFixedTypes);
    slot(PlowRulesNone, plowFixedStubsRule, "RHS fixed dragging stubs", dragLeft, PlowDragTypes);
    slot(PlowRulesNone, plowContactLeftRule, "LHS is contact", PlowContactTypes, all);
    slot(PlowRulesNone, plowContactRightRule, "RHS is contact", all, PlowContactTypes);
    slot(PlowRulesNone, plowContactConnectRule, "contact connections", all, all);
    slot(PlowRulesNone, plowFindCellsRule, "find cells", all, all);
}

void PlowInit()
{
    // The masks are computed from the width and spacing lists as they stand now, so the design
    // rules must be loaded before this call.
    plowBuildTables();
    plowDebugInit();
    plowYankHalo = DRCTechHalo;
    CmdRegisterHandler("*plow", PlowTest);
    CmdRegisterHandler("plow", CmdPlow);
    CmdRegisterHandler("straighten", CmdStraighten);
}

// ---- statistics ----

static void plowUserTime(struct timeval *t)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    *t = usage.ru_utime;
}

void plowShowStats(const struct timeval *before, const struct timeval *after, int queued,
                   int processed, int moved)
{
    // The microsecond difference may be negative and still adds up: from 1 s 900000 to 3 s 100000
    // gives 2000000 - 800000 = 1200000, printed as 1.20.
    double secs = ((after->tv_sec - before->tv_sec) * 1000000.0
                   + (after->tv_usec - before->tv_usec))
                  / 1000000.0;
    printf("%.2f sec, %d queued, %d processed, %d moved\n", secs, queued, processed, moved);
    fflush(stdout);
}

// ---- initial edges ----

int plowInitialPaint(PlowEdge *edge, ClientData newx)
{
    // The target x travels inside the pointer-sized client data; it is a number and must not be
    // dereferenced.
    edge->e_newx = (int)(intptr_t)newx;
    edge->e_flags = PlowEdgeInitial;
    plowQueueAdd(edge);
    return 0;
}

// A use is represented by the right side of its bounding box, with L_CELL on both sides. The
// distance is added to that side, so the whole use shifts by it.
PlowEdge plowCellEdge(CellUse *use, int distance, int flags)
{
    PlowEdge e = {};
    e.e_x = use->cu_bbox.r_xtop;
    e.e_ybot = use->cu_bbox.r_ybot;
    e.e_ytop = use->cu_bbox.r_ytop;
    e.e_newx = use->cu_bbox.r_xtop + distance;
    e.e_pNum = PL_SUBCELL;
    e.e_ltype = e.e_rtype = L_CELL;
    e.e_flags = flags;
    e.e_use = use;
    return e;
}

// A use in the plowed area moves so that its left side lands on the area's
// right side; one that reaches over both sides of the area stays.
static int plowInitialCell(Tile *tile, ClientData plowRect)
{
    if (TiGetBody(tile) == TI_BOUNDARY_BODY)
        return 0;
    const Rect *c = (const Rect *)plowRect;
    for (CellTileBody *ctb = (CellTileBody *)TiGetBody(tile); ctb != nullptr;
         ctb = ctb->ctb_next) {
        CellUse *use = ctb->ctb_use;
        const Rect &b = use->cu_bbox;
        int distance;
        // Take an area from x 10 to 30. A use from 5 to 20 sticks out on the left and moves by 30
        // - 20 = 10, so its right side lands on 30. One from 5 to 30 stays. One from 15 to 25
        // moves by 30 - 15 = 15, so its left side lands on 30.
        if (b.r_xbot < c->r_xbot) {
            if (b.r_xtop >= c->r_xtop)
                continue;
            distance = c->r_xtop - b.r_xtop;
        } else {
            distance = c->r_xtop - b.r_xbot;
        }
        PlowEdge e = plowCellEdge(use, distance, PlowEdgeInitial);
        plowQueueAdd(&e);
    }
    return 0;
}

// ---- one pass ----

// The edges leftmost first; edges beyond the boundary, and every edge once
// an interrupt is pending, are only taken out.
void plowPropagateLoop(CellDef *def, Rect *changed, int *shrink)
{
    PlowEdge e;
    // The edge is taken out into a local copy, so plowProcessEdge may queue further edges while
    // this one is handled. Skipped edges use continue, not break, so that the queue is empty when
    // the loop ends.
    while (plowQueueLeftmost(&e)) {
        if (e.e_x == e.e_newx)
            continue;
        if (plowCheckBoundary && plowCheckBound(def, &e, shrink))
            continue;
        if (SigInterruptPending || plowAbandoned)
            continue;
        plowProcessEdge(&e, changed);
    }
}

PlowPassTimer::PlowPassTimer() : timed(DebugIsSet(plowDebugID, plowDebTime))
{
    if (timed)
        plowUserTime(&before);
    // The counters are cleared even when no timing is asked for, so the timer must be built before
    // the pass queues its first edge.
    plowQueuedCount = plowProcessedCount = plowMovedCount = 0;
}

void PlowPassTimer::done()
{
    if (!timed)
        return;
    struct timeval after;
    plowUserTime(&after);
    plowShowStats(&before, &after, plowQueuedCount, plowProcessedCount, plowMovedCount);
}

void plowStartQueue(int dist)
{
    plowQueueInit(&plowCellBbox, dist);
    // An earlier jog pass may have left plowJogMoveFunc here, and then rules would record moves
    // instead of queueing them.
    plowPropagateProc = plowQueueAdd;
    plowCurrentRule = plowInitialRule;
}

// One pass over an area; TRUE when the boundary asks for a retry, area then
// reduced.
static bool plowPropagateRect(CellDef *def, Rect *area, const TileTypeBitMask &keep,
                              Rect *changed)
{
    *changed = GeoNullRect;
    Rect r;
    GeoTransRect(&plowYankTrans, area, &r);
    // A zero-width area plows nothing. This also ends the retries once the boundary has reduced
    // the area to nothing.
    if (r.r_xbot == r.r_xtop)
        return false;
    // Cells are looked up in the area as given, while the paint search starts one unit further
    // left to take in edges on the area's left side. An area from 10 to 30 gives 10 to 30 for
    // cells and 9 to 30 for paint, hence a queue distance of 21.
    Rect cellRect = r;
    r.r_xbot--;

    Rect yank = plowGrown(r, plowYankHalo);
    // Every pass yanks afresh from the cell, so a retry does not start from what the pass before
    // it moved in the buffer.
    plowYankArea(def, &yank);

    PlowPassTimer timer;
    plowStartQueue(r.r_xtop - r.r_xbot);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        plowSrShadowInitial(p, &r, keep, plowInitialPaint, (ClientData)(intptr_t)r.r_xtop);
    TiSrArea(nullptr, plowYankDef->cd_planes[PL_SUBCELL], &cellRect, plowInitialCell,
             (ClientData)&cellRect);

    int shrink = plowRunPass(def, changed, timer);
    if (shrink <= 0)
        return false;
    // The rectangle is computed again because r was widened above. With 10 to 30, a shrink of 5
    // leaves 10 to 25; a shrink of 25 would give 5 and is held at 10, an empty area.
    GeoTransRect(&plowYankTrans, area, &r);
    // An area that would shrink by its width or more plows nothing.
    r.r_xtop = std::max(r.r_xtop - shrink, r.r_xbot);
    // The reduced area goes back through the caller's pointer, where the next pass picks it up.
    GeoTransRect(&plowInverseTrans, &r, area);
    return true;
}

// An interrupt drains the queue without moving anything more, and the copy
// back then writes nothing: the user is told.
void plowReportInterrupt()
{
    if (SigInterruptPending)
        TxError("Plowing interrupted: the cell was not changed.\n");
}

// ---- internal errors ----

bool plowAbandoned = false;
static PlowAbandonGuard *plowGuard = nullptr;

void plowBotch(const char *label)
{
    // Under a guard, reports stop once the pass is abandoned; without a guard each one goes out.
    if (plowGuard == nullptr || !plowAbandoned)
        ReportBotch(label);
}

// The internal-error reporter's procedure while a guard is up: the first
// report goes out as it would without the guard.
static void plowAbandonProc(ClientData)
{
    if (plowAbandoned || plowGuard == nullptr)
        return;
    plowAbandoned = true;
    // The saved procedure is put back for the length of the NiceAbort call so that it handles this
    // first report. Were this procedure still installed, the call would come straight back here
    // and return without reporting.
    NiceAbortSetProc(plowGuard->pg_proc, plowGuard->pg_cd);
    NiceAbort();
    NiceAbortSetProc(plowAbandonProc, nullptr);
}

PlowAbandonGuard::PlowAbandonGuard()
{
    NiceAbortGetProc(&pg_proc, &pg_cd);
    // The flag is cleared here and not in the destructor, so callers can still read the outcome
    // after the guard is gone.
    plowAbandoned = false;
    plowGuard = this;
    NiceAbortSetProc(plowAbandonProc, nullptr);
}

PlowAbandonGuard::~PlowAbandonGuard()
{
    NiceAbortSetProc(pg_proc, pg_cd);
    // The pointer goes to null, not to an earlier guard, so guards must not be nested.
    plowGuard = nullptr;
}

void plowReportAbandoned()
{
    if (plowAbandoned)
        TxError("Plowing abandoned after an internal error: the cell was not changed.\n");
}

int plowRunPass(CellDef *def, Rect *changed, PlowPassTimer &timer)
{
    int shrink = 0;
    plowPropagateLoop(def, changed, &shrink);
    plowQueueDone();
    timer.done();
    return shrink;
}

bool plowDrive(CellDef *def, int direction, bool (*pass)(CellDef *def, Rect *changed,
                                                        ClientData cdata),
               ClientData cdata)
{
    plowYankCreate();
    plowSetDirection(direction);
    GeoTransRect(&plowYankTrans, &def->cd_bbox, &plowCellBbox);
    bool result = true;
    // This starts without a value, so a pass must set it before it returns, even when it finds
    // nothing to do.
    Rect changed;
    {
        PlowAbandonGuard guard;
        // A pass returns true to be run again with reduced work. The result is therefore true when
        // the first pass went through in full and false when the boundary forced a retry.
        while ((*pass)(def, &changed, cdata) && !plowAbandoned)
            result = false;
    }
    if (plowAbandoned) {
        plowReportAbandoned();
        return result;
    }
    // An empty rectangle means nothing moved, and the cell is then left untouched.
    bool any = changed.r_xbot < changed.r_xtop && changed.r_ybot < changed.r_ytop;
    plowReportInterrupt();
    if (any)
        plowUpdate(def, direction, &changed);
    return result;
}

// Carries the arguments of Plow through the client data, since the lambda passed as a plain
// function pointer cannot capture them. It lives on the stack of Plow, which outlasts all the
// passes.
struct PlowAreaPass {
    Rect *area;
    TileTypeBitMask keep;
};

bool Plow(CellDef *def, Rect *area, TileTypeBitMask layers, int direction)
{
    PlowAreaPass args;
    args.area = area;
    // The search takes the types to pass over, hence the complement of the layers to be plowed.
    TTMaskCom2(&args.keep, &layers);
    return plowDrive(
        def, direction,
        [](CellDef *d, Rect *changed, ClientData cd) {
            PlowAreaPass *a = (PlowAreaPass *)cd;
            return plowPropagateRect(d, a->area, a->keep, changed);
        },
        (ClientData)&args);
}

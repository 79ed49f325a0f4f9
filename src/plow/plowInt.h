// plow: what the files of plowing share.  Everything is in the eastward
// frame: plowing turns every plow so that material moves towards larger x,
// and works on a copy of the plowed cell, the yank buffer.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <sys/time.h>

#include "database/database.h"
#include "plow/plow.h"
#include "select/select.h"

// ---- edges ----

// A vertical piece of boundary between two types on one plane, or the right
// side of a cell use, and the x it must be moved to.  The rectangle reads as
// the area swept by the move: xbot the edge's x, xtop its new x, and
// ybot <= y < ytop the part of the boundary covered.
struct PlowEdge {
    Rect e_rect;
    int e_pNum;             // 0 for a cell edge, else a paint plane
    TileType e_ltype;       // type left of the edge; L_CELL for a cell edge
    TileType e_rtype;       // type right of the edge; L_CELL for a cell edge
    int e_flags;
    CellUse *e_use;         // a cell edge's use in the yank buffer, else none
    PlowEdge *e_next;       // next edge of the same queue bin
};
#define e_x e_rect.r_xbot
#define e_ybot e_rect.r_ybot
#define e_newx e_rect.r_xtop
#define e_ytop e_rect.r_ytop

// e_flags: queued by the plow itself as part of the plowed material.
#define PlowEdgeInitial 1

// Where a tile's left side (trailing) and right side (leading) will lie
// after the plow: the client word once a move has set it, else the tile's
// own left side.  Every tile along a tile's right side has one trailing
// coordinate, so the leading coordinate is that of its topmost right
// neighbour.
inline int plowTrailing(const Tile *tp)
{
    return TiGetClient(tp) == CLIENTDEFAULT ? LEFT(tp) : (int)(intptr_t)TiGetClient(tp);
}
inline int plowLeading(const Tile *tp)
{
    return plowTrailing(TR(tp));
}
inline void plowSetTrailing(Tile *tp, int x)
{
    TiSetClient(tp, (intptr_t)x);
}

// A rectangle grown by d on every side.
inline Rect plowGrown(const Rect &r, int d)
{
    return Rect{{r.r_xbot - d, r.r_ybot - d}, {r.r_xtop + d, r.r_ytop + d}};
}

// ---- rules ----

// One width or spacing rule of a pair of types (left of an edge, right of
// it).  Made from the technology's drc section; owned by its table list.
struct PlowRule {
    TileTypeBitMask pr_ltypes;      // the rule's own side: the outline walks follow it
    TileTypeBitMask pr_oktypes;     // may lie within the distance; the first other type is pushed
    int pr_dist;
    short pr_pNum;                  // plane of the rule's searches
    unsigned short pr_flags;
    PlowRule *pr_next;
};

// pr_flags
#define PR_WIDTH 0x1            // from a width line
#define PR_PENUMBRAONLY 0x2     // corner rule of an edge line
#define PR_EDGE 0x4             // from an edge line
#define PR_EDGE4WAY 0x8         // from an edge4way line
#define PR_EDGEBACK 0x10        // the reverse rule of an edge4way line

// [left type][right type]: the width lines' rules, and those of the
// spacing, edge and edge4way lines.
extern PlowRule *plowWidthRules[TT_MAXTYPES][TT_MAXTYPES];
extern PlowRule *plowSpacingRules[TT_MAXTYPES][TT_MAXTYPES];
// Per left type, the largest distance of its rules in either table.
extern int plowMaxDist[TT_MAXTYPES];

// The plowing section: covered and drag types; and the contacts, which are
// all fixed as well.  (The fixed types are PlowFixedTypes, read by the
// selection's stretch too.)
extern TileTypeBitMask PlowCoveredTypes;
extern TileTypeBitMask PlowDragTypes;
extern TileTypeBitMask PlowContactTypes;

// Builders of plowing's reading of the drc section; (word count, words) of
// one line.
int plowWidthRule(int argc, char *argv[]);
int plowSpacingRule(int argc, char *argv[]);
int plowEdgeRule(int argc, char *argv[]);
// Drops every rule that another rule of the list makes redundant; returns
// the list's new head.
PlowRule *plowPruneRules(PlowRule *list);

// ---- the edge queue ----

// Statistics of the current pass.
extern int plowQueuedCount;

// Bins for edges whose x lies in box's x range; no edge is queued to move
// further than dist.
void plowQueueInit(const Rect *box, int dist);
void plowQueueDone();
// Queues a copy of the edge, merged with the edges already queued; lowers
// the caller's new x to the distance limit.  Always 0.
int plowQueueAdd(PlowEdge *edge);
// Takes out the edge with the smallest (largest) x; FALSE, out untouched,
// when the queue is empty.
bool plowQueueLeftmost(PlowEdge *out);
bool plowQueueRightmost(PlowEdge *out);
// The number of queued edges.
int plowQueueCount();

// ---- the yank buffer and the searches ----

// The cell the searches look at: the yank buffer while a plow runs, the
// edit cell during the test command's searches.
extern CellDef *plowYankDef;

// The tile containing the point in the buffer's plane, found from the last
// tile found in its row; the plane's hint is left there.
Tile *plowLocate(int pNum, int x, int y);
// The same, also trying the tiles given (none are skipped) as hints: the
// search starts from whichever makes the shortest walk.
Tile *plowLocateNear(int pNum, int x, int y, std::initializer_list<Tile *> near);
// A tile of the buffer the plow joined into another, or made by a split;
// and a fresh start for the hints, whenever anything else frees the
// buffer's tiles.
void plowHintJoined(Tile *freed, Tile *kept);
void plowHintMade(Tile *made);
void plowHintsReset();

// One slot of the rule-procedure tables: the procedure is tried on every
// edge whose left type is in ltypes and right type in rtypes.
struct PlowRuleProc {
    TileTypeBitMask prc_ltypes;
    TileTypeBitMask prc_rtypes;
    int prc_kind;                   // which rule list the procedure receives
    void (*prc_proc)(PlowEdge *edge, PlowRule *rules);
    const char *prc_name;           // shown by the debugging display
};

// The slot whose procedure is running, for the debugging display; none
// outside a plow.
extern PlowRuleProc *plowCurrentRule;

typedef int (*PlowEdgeFunc)(PlowEdge *edge, ClientData cdata);

int plowSrArea(int pNum, const Rect *area, const TileTypeBitMask *mask, TileSrFunc proc,
               ClientData cdata);
// Every boundary right of area.xbot and left of area.xtop where material
// stops being of okTypes, seen from x = area.xbot, pieces from the top down.
int plowSrShadow(int pNum, const Rect *area, TileTypeBitMask okTypes, PlowEdgeFunc proc,
                 ClientData cdata);
// The same, but the first step from each tile at area.xbot also passes a
// neighbour of the tile's own type (the plowed material's own extent).
int plowSrShadowInitial(int pNum, const Rect *area, TileTypeBitMask okTypes,
                        PlowEdgeFunc proc, ClientData cdata);
// The mirror image: seen from x = area.xtop leftwards, from the bottom up.
int plowSrShadowBack(int pNum, const Rect *area, TileTypeBitMask okTypes, PlowEdgeFunc proc,
                     ClientData cdata);
// The line x = area.xbot split into edges between single tiles, each that
// must still reach area.xtop reported with that new x.
int plowAtomize(int pNum, const Rect *area, PlowEdgeFunc proc, ClientData cdata);

// One segment of an outline walk, inside (types of the walk's mask) on the
// walker's left.
struct PlowOutline {
    Rect o_rect;                // the segment, zero wide or zero high
    Tile *o_inside;
    Tile *o_outside;
    int o_pNum;
    int o_prevDir;
    int o_currentDir;
    int o_nextDir;
    TileTypeBitMask o_insideTypes;
    // The walk's own: the next segment.
    Tile *o_nextIn;
    Tile *o_nextOut;
    Rect o_nextRect;
};
typedef int (*PlowOutlineFunc)(PlowOutline *outline, ClientData cdata);

// Walks the outline of mask from start (initial direction north or south),
// giving proc the segments whose direction has its bit in dirMask, until
// proc returns nonzero.  It also ends after one full round of the outline,
// at the plane's edge and on an interrupt.
void plowSrOutlineDriver(int pNum, const Point *start, TileTypeBitMask mask, int initialDir,
                         int dirMask, PlowOutlineFunc proc, ClientData cdata);

// ---- the driver ----

// The settings of the plow command: how far beyond its ends a moving edge
// drags the straight continuation of its boundary (0: jogs are inserted,
// TI_INFINITY: never), and whether every plow straightens what it changed.
extern int plowJogHorizon;
extern bool plowDoStraighten;

// The frame of the current plow: its direction, edit cell -> eastward
// frame and back.
extern int plowDirection;
extern Transform plowYankTrans;
extern Transform plowInverseTrans;

// The yank buffer's top use, the spare buffer into which a larger copy is
// made, and the unlinked use through which the plowed cell is copied.
extern CellUse *plowYankTopUse;
extern CellDef *plowSpareDef;
extern CellUse *plowSpareUse;
extern CellUse *plowDummyUse;

// The plowed cell's box in the frame, the part of it now in the yank buffer,
// and the margin yanked around whatever is looked at.
extern Rect plowCellBbox;
extern Rect plowYankedArea;
extern int plowYankHalo;

// Which rule list a slot's procedure receives.
#define PlowRulesNone 0
#define PlowRulesWidth 1
#define PlowRulesWidthsFound 2
#define PlowRulesSpacing 3
#define PlowRulesSpacingIfNone 4

#define PLOW_MAXRULES 100

// The slots tried on every paint edge, on every cell edge, and the one named
// while the initial edges are queued.
extern PlowRuleProc plowRuleProcs[PLOW_MAXRULES];
extern PlowRuleProc *plowRuleProcsEnd;
extern PlowRuleProc plowCellRuleProcs[PLOW_MAXRULES];
extern PlowRuleProc *plowCellRuleProcsEnd;
extern PlowRuleProc plowInitialRule[1];

// Where the rules hand the edges that must move: the queue while plowing,
// the jog checker while straightening.
extern int (*plowPropagateProc)(PlowEdge *edge);
// plowPropagateProc as a search procedure.
int plowPropagateFunc(PlowEdge *edge, ClientData cdata);
// Hands on the vertical piece of boundary at piece's left side (its height
// is piece's) with the types on either side, to move to newx; an empty
// piece is not handed on.
void plowPushPiece(const Rect &piece, int newx, int pNum, TileType ltype, TileType rtype);

extern int plowProcessedCount;
extern int plowMovedCount;

void plowSetDirection(int direction);
void plowYankCreate();
void plowInitRule(PlowRuleProc *slot, PlowRuleProc *limit, int kind,
                  void (*proc)(PlowEdge *, PlowRule *), const char *name,
                  TileTypeBitMask ltypes, TileTypeBitMask rtypes);
void plowShowStats(const struct timeval *before, const struct timeval *after, int queued,
                   int processed, int moved);
// Empties the yank buffer and copies the area of def (frame coordinates)
// into it; "yankall" copies the whole cell instead.
void plowYankArea(CellDef *def, const Rect *frameArea);
// Copies the paint (and with uses the child uses) of def within frameArea,
// turned into the frame, into target's cell, with undo off.
void plowCopyIntoFrame(CellDef *def, const Rect *frameArea, CellUse *target, bool uses);

// The initial edges: a paint edge to move to newx, a use's edge.
int plowInitialPaint(PlowEdge *edge, ClientData newx);
PlowEdge plowCellEdge(CellUse *use, int distance, int flags);
// A pass's queue, its loop (edges leftmost first; beyond the boundary, or
// once an interrupt is pending, only taken out) and its statistics.
void plowStartQueue(int dist);
void plowPropagateLoop(CellDef *def, Rect *changed, int *shrink);
struct PlowPassTimer {
    struct timeval before;
    bool timed;
    PlowPassTimer();
    void done();
};
// Tells the user when an interrupt kept the plow from changing the cell.
void plowReportInterrupt();

// Set once a consistency check failed in the current plow or
// straightening: the rest of the queue is only taken out and nothing is
// written into the cell, as after an interrupt.
extern bool plowAbandoned;
// A failed consistency check of plowing; not reported again once the
// operation is abandoned.
void plowBotch(const char *label);
// Around the passes of one plow or straightening: the first internal
// error met there, plowing's own or one of what it calls, is reported as
// usual and abandons the operation; later ones are not reported, so that
// one command never piles up reports.
struct PlowAbandonGuard {
    PlowAbandonGuard();
    ~PlowAbandonGuard();
    PlowAbandonGuard(const PlowAbandonGuard &) = delete;
    PlowAbandonGuard &operator=(const PlowAbandonGuard &) = delete;
    void (*pg_proc)(ClientData);
    ClientData pg_cd;
};
// Tells the user that an internal error kept the cell as it was.
void plowReportAbandoned();
// The rest of a pass once its initial edges are queued: the loop, the
// queue emptied, the statistics; the shrink the boundary asks for.
int plowRunPass(CellDef *def, Rect *changed, PlowPassTimer &timer);
// A plow: the frame, passes until none asks for a retry (each pass fills
// changed), the copy back; FALSE when a pass was retried.
bool plowDrive(CellDef *def, int direction,
               bool (*pass)(CellDef *def, Rect *changed, ClientData cdata), ClientData cdata);

// ---- edge processing ----

void plowProcessEdge(PlowEdge *edge, Rect *changed);
void plowApplyRules(PlowEdge *edge);
PlowRule *plowFindWidthRules(PlowEdge *edge, const Rect *bbox, int *halo);
void plowMoveEdge(PlowEdge *edge);
Tile *plowSplitY(Tile *tile, int y);
void plowMergeTop(Tile *tile, Plane *plane);
void plowMergeBottom(Tile *tile, Plane *plane);
void plowDragEdge(PlowEdge *edge);

// The debugging watch points: an edge with that x and top (bottom).
extern bool plowWatchTop, plowWatchBot;
extern Point plowWatchTopPoint, plowWatchBotPoint;

// ---- the yank buffer's growth and the copy back ----

// Makes the buffer cover area grown by halo up, down and right and by back
// to the left; TRUE when it was replaced, every tile held being stale.
bool plowYankMore(const Rect *area, int halo, int back);
// Writes the plow's result into def; changed (frame) grows by one.
void plowUpdate(CellDef *def, int direction, Rect *changed);

// Set while jog reduction paints into the buffer: it is then never grown.
extern bool plowYankFrozen;

// ---- jog reduction ----

void plowCleanupJogs(Rect *area, Rect *changed);
// The jog pass for def, whose labels keep the material under them (labels
// do not move), with a failed consistency check abandoning it; FALSE when
// it was abandoned: nothing may then be written back.
bool plowCleanupJogsOf(CellDef *def, Rect *area, Rect *changed);
int plowJogMoveFunc(PlowEdge *edge);
// Erases area of def and copies the buffer's paint within changed back.
void plowJogCopyBack(CellDef *def, const Rect *changed, const Rect *area);

// ---- the random test ----

void PlowRandomTest(CellDef *def);
void plowRandomRect(const Rect *area, Rect *out);
int plowGenRandom(int lo, int hi);

// ---- the boundary ----

extern bool plowCheckBoundary;
bool plowCheckBound(CellDef *def, const PlowEdge *edge, int *shrink);

// ---- the rules ----

// Umbra and penumbra.
void plowClearUmbraRule(PlowEdge *edge, PlowRule *rules);
void plowUmbraRule(PlowEdge *edge, PlowRule *rules);
void plowPenumbraTopRule(PlowEdge *edge, PlowRule *rules);
void plowPenumbraBotRule(PlowEdge *edge, PlowRule *rules);
// Fixed, stub, contact and covering rules.
void plowPenumbraTopFixedRule(PlowEdge *edge, PlowRule *rules);
void plowPenumbraBotFixedRule(PlowEdge *edge, PlowRule *rules);
void plowCoverTopRule(PlowEdge *edge, PlowRule *rules);
void plowCoverBotRule(PlowEdge *edge, PlowRule *rules);
void plowFixedLeftRule(PlowEdge *edge, PlowRule *rules);
void plowFixedRightRule(PlowEdge *edge, PlowRule *rules);
void plowFixedStubsRule(PlowEdge *edge, PlowRule *rules);
void plowContactLeftRule(PlowEdge *edge, PlowRule *rules);
void plowContactRightRule(PlowEdge *edge, PlowRule *rules);
void plowContactConnectRule(PlowEdge *edge, PlowRule *rules);
// Slivers.
void plowSliverTopRule(PlowEdge *edge, PlowRule *rules);
void plowSliverBotRule(PlowEdge *edge, PlowRule *rules);
void plowInSliverRule(PlowEdge *edge, PlowRule *rules);
// Illegal edges and cells.
void plowIllegalTopRule(PlowEdge *edge, PlowRule *rules);
void plowIllegalBotRule(PlowEdge *edge, PlowRule *rules);
void plowFindCellsRule(PlowEdge *edge, PlowRule *rules);
void plowDragPaintCellsRule(PlowEdge *edge, PlowRule *rules);
// What the distance keepers are given: the moving edge and its rule.
struct PlowDistContext {
    PlowEdge *dc_edge;
    PlowRule *dc_rule;
};
int plowApplyRuleDist(PlowEdge *found, ClientData context);
int plowPenumbraCornerProc(PlowEdge *found, ClientData context);

// ---- width finding ----

// The width of the material of ok right (left) of the edge, not measured
// beyond bbox.xtop + 1 (bbox.xbot - 1); out gets the measured rectangle.
int plowFindWidth(const PlowEdge *edge, TileTypeBitMask ok, const Rect *bbox, Rect *out);
int plowFindWidthBack(const PlowEdge *edge, TileTypeBitMask ok, const Rect *bbox, Rect *out);

// ---- debugging ----

extern int plowDebugID;
// Flag indices of the "plow" debugging client.
extern int plowDebAdd, plowDebJogs, plowDebMove, plowDebNext, plowDebTime, plowDebWidth,
    plowDebYankAll;
void plowDebugInit();
// Shows one edge, names the rule, and waits for the user.
void plowDebugEdge(const PlowEdge *edge, const PlowRuleProc *rule, const char *label);

// Where the debugging displays go: the layout windows' feedback areas, the
// redisplay and the terminal.  Tests install their own.
struct PlowDisplayProcs {
    void (*pd_feedbackAdd)(Rect *area, const char *text, CellDef *def, int scale, int style);
    void (*pd_feedbackClear)();
    void (*pd_update)();
    char *(*pd_getLine)(char *buf, int len, const char *prompt);
};
extern PlowDisplayProcs plowDisplay;
void plowDisplayDefaults();

// ---- the commands ----

void CmdPlow(WindowRec *w, TxCommand *cmd);
void CmdStraighten(WindowRec *w, TxCommand *cmd);
void cmdPlowSelection(TxCommand *cmd, CellDef *rootDef, const Rect *rootBox);

// ---- the test command ----

// Search procedures of the shadow and outline sub-commands.
int plowTestShadowProc(PlowEdge *edge, ClientData def);
int plowTestOutlineProc(PlowOutline *outline, ClientData start);

// The sub-commands on def with the box in def's coordinates; argv[0] is the
// command's name.  setBox moves the box to a rectangle of def.
void plowTestCommand(CellDef *def, const Rect *box, int argc, char *argv[],
                     void (*setBox)(const Rect *area));

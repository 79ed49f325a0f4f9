// The maze search: best first over path points ordered by cost so far plus
// the estimate of the cost still to go, with a window on the estimate
// that sweeps from the start towards the destinations.  Inside the window
// the search runs blooms, depth-first bursts along straight and downhill
// moves kept on stacks, before the next cheapest point is taken from the
// heaps.  Every new point passes mzAddPoint, which keeps only the
// cheapest path to each point.

#include <vector>

#include "dbwind/dbwind.h"
#include "mzrouter/mzInternal.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Words of a point's key in the point hash.
#define MZ_KEY_WORDS 5

// Where the path being extended came from.
#define SOURCE_INIT 0
#define SOURCE_BLOOM 1
#define SOURCE_STRAIGHT 2
#define SOURCE_DOWNHILL 3
#define SOURCE_WALK 4

// Set by mzTakeFromStacks just before a path is extended and read by mzAddPoint, which chooses
// from it where the new points wait. It must be SOURCE_INIT while the start terminals are seeded.
int mzPathSource = SOURCE_INIT;
DoubleInt mzWInitialMinToGo, mzWInitialMaxToGo;
// The lowest total cost among the start points, against which the reports measure complete paths.
DoubleInt mzInitialEstimate;
bool mzSearchSetUp = false;

// Maps a point's key to the record of the cheapest path found to it. A record that loses its place
// here stays in its stack or heap until mzPathIsCurrent rejects it.
static HashTable mzPointHash;
static std::vector<RoutePath *> mzWalkStack, mzDownHillStack, mzStraightStack, mzBloomStack;
// The first heap gives the largest estimate to go first, the second the lowest cost, the third the
// lowest cost plus penalty for paths that lie before the window, and the last the cheapest
// complete path.
static Heap mzMaxToGoHeap, mzMinCostHeap, mzMinAdjCostHeap, mzMinCostCompleteHeap;
static DoubleInt mzWindowMinToGo, mzWindowMaxToGo;
// The cost up to which straight runs of the current bloom may go on; mzBloomInit sets it.
static DoubleInt mzBloomMaxCost;

static int mzNumBlooms, mzNumOutsideBlooms;
static int mzNumPathsAdded, mzNumPointsProcessed, mzNumComplete;
// Points between two periodic reports; 0: no periodic report.
static int mzReportInterval = 0;
static int mzPointsTilReport = 0;

// Complete paths whose routes were found to break the rules against
// themselves, and the top of the complete heap already found clean.
static int mzNumDirty;
static RoutePath *mzCleanTop;

// Drops complete paths from the top of the heap until the top is one
// whose route keeps the rules; that path, or NULL when none is left.
static RoutePath *mzCleanCompleteTop()
{
    // The path last found clean is remembered, so asking again does not repeat the check while it
    // stays on top. A cheaper path added later takes the top and is checked in its turn. When
    // mzAbandon is set after a rejection, the answer is NULL even if paths remain.
    for (HeapEntry *top; (top = HeapLookAtTop(&mzMinCostCompleteHeap)) != nullptr;) {
        RoutePath *path = (RoutePath *)top->he_id;
        if (path == mzCleanTop || mzPathIsClean(path)) {
            mzCleanTop = path;
            return path;
        }
        HeapEntry e;
        HeapRemoveTop(&mzMinCostCompleteHeap, &e);
        mzNumDirty++;
        if (mzAbandon)
            return nullptr;
    }
    return nullptr;
}

// Has to run before the start points are added: mzAddPoint lowers mzInitialEstimate from the
// maximum set here, and does so only while the source is SOURCE_INIT.
void mzResetSearchStats()
{
    mzPathSource = SOURCE_INIT;
    mzInitialEstimate = MZ_DOUBLE_MAX;
    mzBlockGenCalls = 0;
    mzBlockGenArea = 0.0;
    mzNumBlooms = mzNumOutsideBlooms = 0;
    mzNumPathsAdded = mzNumPointsProcessed = mzNumComplete = 0;
    mzPointsTilReport = mzReportInterval;
}

void mzSetUpSearch()
{
    mzSearchSetUp = true;
    // The third argument makes this heap give its largest key first; the other three give their
    // smallest. The fourth says that the entries are plain pointers and not strings.
    HeapInitType(&mzMaxToGoHeap, 64, 1, 0, HE_DLONG);
    HeapInitType(&mzMinCostHeap, 64, 0, 0, HE_DLONG);
    HeapInitType(&mzMinAdjCostHeap, 64, 0, 0, HE_DLONG);
    HeapInitType(&mzMinCostCompleteHeap, 64, 0, 0, HE_DLONG);
    mzWalkStack.clear();
    mzDownHillStack.clear();
    mzStraightStack.clear();
    mzBloomStack.clear();
    HashInit(&mzPointHash, 64, MZ_KEY_WORDS);
    mzBloomMaxCost = MZDoubleOf(0);
    mzNumDirty = 0;
    mzCleanTop = nullptr;
}

// The heaps, stacks and hash hold pointers to path records, so they are emptied before the pool is
// reset. The path returned by mzSearch is such a record and has to be used before this call.
void mzFreeSearch()
{
    HeapKill(&mzMaxToGoHeap, nullptr);
    HeapKill(&mzMinCostHeap, nullptr);
    HeapKill(&mzMinAdjCostHeap, nullptr);
    HeapKill(&mzMinCostCompleteHeap, nullptr);
    mzWalkStack.clear();
    mzDownHillStack.clear();
    mzStraightStack.clear();
    mzBloomStack.clear();
    HashKill(&mzPointHash);
    mzPathPoolReset();
    mzSearchSetUp = false;
}

static double mzReal(DoubleInt d)
{
    return DoubleToReal(d);
}

// The key of a point: its x, y, layer and orientation, after a mixed
// word of all four.  The table spreads multi-word keys by the sum of their
// words, and the plain words alone would put every point of an
// anti-diagonal into one bucket.
static void mzPathKey(const Point *p, RouteLayer *layer, int orient, HashWord key[MZ_KEY_WORDS])
{
    // The plain words stay in the key, so two different points cannot be taken for the same one
    // even if their mixed words agree.
    key[1] = (HashWord)(intptr_t)p->p_x;
    key[2] = (HashWord)(intptr_t)p->p_y;
    key[3] = (HashWord)layer;
    key[4] = (HashWord)(intptr_t)orient;
    // Going through uint32_t gives negative coordinates a defined bit pattern, and the unsigned
    // products simply wrap. The multiplications and shifts carry a small change in one coordinate
    // into many bits of the sum.
    uint64_t h = (uint64_t)(uint32_t)p->p_x * 0x9e3779b97f4a7c15ull;
    h ^= ((uint64_t)(uint32_t)p->p_y + 0x632be59bd9b4e019ull) * 0xbf58476d1ce4e5b9ull;
    h ^= ((uint64_t)(uintptr_t)layer >> 4) * 0x94d049bb133111ebull + (uint64_t)orient;
    h ^= h >> 31;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    // The sum of the words is what spreads the keys: the mixed word makes
    // up for the others.
    key[0] = (HashWord)(h - key[1] - key[2] - key[3] - key[4]);
}

// ---- adding points ----

void mzAddPoint(RoutePath *prev, Point *point, RouteLayer *layer, int orient, int extendCode,
                DoubleInt segmentCost)
{
    if (mzDebugMaze())
        TxPrintf("mzAddPoint called:  point=(%d,%d), layer=%s, orient='%c'\n", point->p_x,
                 point->p_y, DBTypeLongNameTbl[layer->rl_routeType.rt_tileType], orient);
    // Points on the edge of the bounding box are kept; those beyond it are dropped before they
    // touch the hash.
    if (point->p_x < mzBoundingRect.r_xbot || point->p_x > mzBoundingRect.r_xtop
        || point->p_y < mzBoundingRect.r_ybot || point->p_y > mzBoundingRect.r_ytop)
        return;

    int64_t togo = extendCode == EC_COMPLETE ? 0 : MZDoubleValue(mzEstimatedCost(point));
    int64_t cost = MZDoubleValue(segmentCost);
    if (prev != nullptr) {
        // A jog is a change between horizontal and vertical on one layer. A point of orientation
        // 'O' has no direction yet, so the first run after a start or a contact pays nothing
        // extra.
        if (prev->rp_rLayer == layer && prev->rp_orient != 'O' && prev->rp_orient != orient)
            cost += layer->rl_jogCost;
        cost += MZDoubleValue(prev->rp_cost);
        // The cost of a path includes its estimate to go, so the predecessor's estimate is taken
        // off before the new one is added. With a predecessor cost of 100 of which 40 is estimate,
        // a segment of 10 and a new estimate of 30, the sum is 10 + 100 - 40 + 30 = 100: the move
        // is downhill. Start records carry an estimate of zero, so seeding has nothing to take
        // off.
        if (mzPathSource != SOURCE_INIT)
            cost -= MZDoubleValue(prev->rp_togo);
    }
    cost += togo;
    DoubleInt dCost = MZDoubleOf(cost);

    HashWord key[MZ_KEY_WORDS];
    mzPathKey(point, layer, orient, key);
    // HashFind makes the entry when the point is new, with a null value, so a null old path means
    // the first visit.
    HashEntry *he = HashFind(&mzPointHash, key);
    RoutePath *old = (RoutePath *)he->h_value;
    // A tie goes to the path already there. Accepting equal costs would let paths replace each
    // other at the same point without any gain.
    if (old != nullptr && MZDoubleValue(old->rp_cost) <= MZDoubleValue(dCost)) {
        if (mzDebugMaze()) {
            TxPrintf("new point NOT added, at least as good path to pt already exists:  ");
            TxPrintf("new cost = %.0f, ", mzReal(dCost));
            TxPrintf("cheapest cost = %.0f\n", mzReal(old->rp_cost));
        }
        return;
    }
    if (mzPathSource == SOURCE_INIT && MZDoubleValue(dCost) < MZDoubleValue(mzInitialEstimate))
        mzInitialEstimate = dCost;

    RoutePath *path = mzPathAlloc();
    path->rp_back = prev;
    path->rp_rLayer = layer;
    path->rp_orient = orient;
    path->rp_entry = *point;
    path->rp_extendCode = extendCode;
    path->rp_cost = dCost;
    path->rp_togo = MZDoubleOf(togo);
    // Points at the latest record on the path whose layer differs from its predecessor's, which is
    // this one when the layer has just changed. A path that has stayed on one layer has NULL here.
    path->rp_lastContact = prev == nullptr ? nullptr
                           : prev->rp_rLayer != layer ? path
                                                      : prev->rp_lastContact;
    mzNumPathsAdded++;
    he->h_value = (ClientData)path;

    // A complete path goes to its own heap and on no stack, so it is not extended further.
    if (extendCode == EC_COMPLETE) {
        HeapAdd(&mzMinCostCompleteHeap, &path->rp_cost, (char *)path);
        mzNumComplete++;
        if (mzDebugMaze())
            TxPrintf("PATH COMPLETE (WALKED IN).  Add to complete heap.\n");
        // The overrun is relative to the initial estimate: a cost of 250 against an estimate of
        // 200 prints 25%. An estimate of zero prints 0% rather than dividing by it.
        if (mzVerbosity >= 2) {
            mzPrintStats();
            TxPrintf("PATH #%d  ", mzNumComplete);
            TxPrintf("cst:%.0f, ", mzReal(path->rp_cost));
            double est = mzReal(mzInitialEstimate);
            if (mzReal(path->rp_cost) < est)
                TxPrintf("(<est)");
            else
                TxPrintf("overrun: %.0f%%",
                         est > 0 ? (mzReal(path->rp_cost) - est) * 100.0 / est : 0.0);
            TxPrintf("\n");
        }
        return;
    }
    // Walk points go on the stack that mzTakeFromStacks empties first, whatever the source, so a
    // path that has reached a destination's walk area is finished before other work.
    if (extendCode >= EC_WALKRIGHT) {
        mzWalkStack.push_back(path);
        return;
    }
    switch (mzPathSource) {
    case SOURCE_INIT:
        // Start points wait in the to-go heap until the window reaches them.
        HeapAdd(&mzMaxToGoHeap, &path->rp_togo, (char *)path);
        break;
    case SOURCE_BLOOM:
        // A contact point stays in the bloom. A run along the cheaper direction of its layer goes
        // on as a straight burst, and where both directions cost the same either one qualifies. A
        // run along the dearer direction waits in the heap.
        if (orient == 'O')
            mzBloomStack.push_back(path);
        else if ((orient == 'H' && layer->rl_vCost >= layer->rl_hCost)
                 || (orient == 'V' && layer->rl_hCost >= layer->rl_vCost))
            mzStraightStack.push_back(path);
        else
            HeapAdd(&mzMaxToGoHeap, &path->rp_togo, (char *)path);
        break;
    case SOURCE_STRAIGHT:
        // The burst goes on while the direction holds and the cost stays within the bloom's limit.
        // Other points go to the downhill stack, which is emptied before the next straight point
        // is taken.
        if (prev != nullptr && orient == prev->rp_orient
            && MZDoubleValue(path->rp_cost) <= MZDoubleValue(mzBloomMaxCost))
            mzStraightStack.push_back(path);
        else
            mzDownHillStack.push_back(path);
        break;
    case SOURCE_DOWNHILL:
        // Since the cost includes the estimate, a cost no higher than the predecessor's means that
        // the move lost nothing by the estimate. Anything dearer leaves the bloom and waits in the
        // heap.
        if (prev != nullptr && MZDoubleValue(path->rp_cost) <= MZDoubleValue(prev->rp_cost))
            mzDownHillStack.push_back(path);
        else
            HeapAdd(&mzMaxToGoHeap, &path->rp_togo, (char *)path);
        break;
    default:
        // Extensions of walk points make complete points only.
        HeapAdd(&mzMaxToGoHeap, &path->rp_togo, (char *)path);
        break;
    }
}

// A bloom may start only when the previous one is used up; otherwise nothing changes but the
// reported error. The limit for straight runs is the path's own cost plus mzBloomDeltaCost, so 500
// and 50 allow costs up to 550.
void mzBloomInit(RoutePath *path)
{
    if (!mzBloomStack.empty()) {
        mzBotch("mzBloomInit", "the bloom stack is not empty");
        return;
    }
    mzBloomStack.push_back(path);
    mzBloomMaxCost =
        MZDoubleOf(MZDoubleValue(path->rp_cost) + MZDoubleValue(mzBloomDeltaCost));
    mzNumBlooms++;
}

void mzPrintStats()
{
    if (mzVerbosity < 2)
        return;
    // Prints the blooms started inside the window, then the total in brackets.
    TxPrintf("  Blms:%d(%d)", mzNumBlooms - mzNumOutsideBlooms, mzNumBlooms);
    // The percentage tells how far the window's upper bound has come down: with a span of 1000 and
    // a bound of 250 it is 75%. An empty span prints 0.
    double span = mzReal(mzWWidth) + mzReal(mzInitialEstimate);
    TxPrintf("  Wndw:%.0f(%.0f%%)", mzReal(mzWindowMaxToGo),
             span > 0 ? (1.0 - mzReal(mzWindowMaxToGo) / span) * 100.0 : 0.0);
    TxPrintf("  Pts:%d(%d)", mzNumPointsProcessed, mzNumPathsAdded);
    TxPrintf("  Blkgen: %dx%.0f", mzBlockGenCalls,
             mzBlockGenCalls > 0 ? mzBlockGenArea / mzBlockGenCalls : 0.0);
    double est = mzReal(mzInitialEstimate);
    TxPrintf("(%.0f/icst)", est > 0 ? mzBlockGenArea / est : 0.0);
    TxPrintf("\n");
}

// ---- extending ----

void mzExtendPath(RoutePath *path)
{
    // The ordinary codes are bits that may be combined, so one point can be extended several ways.
    // Of the walk codes just one is followed.
    int code = path->rp_extendCode;
    if (code & EC_RIGHT)
        mzExtendRight(path);
    if (code & EC_LEFT)
        mzExtendLeft(path);
    if (code & EC_UP)
        mzExtendUp(path);
    if (code & EC_DOWN)
        mzExtendDown(path);
    if (code & EC_CONTACTS)
        mzExtendViaContacts(path);
    if (code >= EC_WALKRIGHT) {
        if (code & EC_WALKRIGHT)
            mzWalkRight(path);
        else if (code & EC_WALKLEFT)
            mzWalkLeft(path);
        else if (code & EC_WALKUP)
            mzWalkUp(path);
        else if (code & EC_WALKDOWN)
            mzWalkDown(path);
        else if (code & EC_WALKCONTACT)
            mzWalkContact(path);
    }
}

// ---- the search ----

static RoutePath *mzPopStack(std::vector<RoutePath *> &stack)
{
    // The stack must not be empty; mzTakeFromStacks checks that first.
    RoutePath *p = stack.back();
    stack.pop_back();
    return p;
}

// A stack is looked at only when those before it are empty, so new walk, downhill and straight
// points are used up before the next bloom point. NULL tells mzSearch to start another bloom.
static RoutePath *mzTakeFromStacks()
{
    static const char *const words[] = {"WALK", "DOWNHILL", "STRAIGHT", "BLOOM"};
    std::vector<RoutePath *> *stacks[] = {&mzWalkStack, &mzDownHillStack, &mzStraightStack,
                                          &mzBloomStack};
    static const int sources[] = {SOURCE_WALK, SOURCE_DOWNHILL, SOURCE_STRAIGHT, SOURCE_BLOOM};
    for (int i = 0; i < 4; i++) {
        if (stacks[i]->empty())
            continue;
        mzPathSource = sources[i];
        RoutePath *path = mzPopStack(*stacks[i]);
        if (mzDebugMaze()) {
            TxPrintf("POPPING TOP OF %s STACK for extension.\n", words[i]);
            MZPrintPathPoint(path);
        }
        return path;
    }
    return nullptr;
}

// Generates blockages where the point lies on the edge of what has been
// generated; 0 when an interrupt came meanwhile.
static bool mzGenerateAround(RoutePath *path)
{
    Point p = path->rp_entry;
    // Left and right edges are read from the horizontal bounds plane, bottom and top edges from
    // the vertical one. Space means that nothing has been generated at the point. Extending from
    // an edge without generating first would run into an area whose blockages are not known.
    Tile *hb = TiSrPoint(nullptr, mzHBoundsPlane, &p);
    bool extend = false;
    if (TiGetType(hb) == TT_SPACE || p.p_x == LEFT(hb) || p.p_x == RIGHT(hb)) {
        if (mzDebugMaze())
            TxPrintf("Path ends on vertical boundary of blockage"
                     " planes, BLOCKAGE PLANES BEING EXTENDED.\n");
        extend = true;
    } else {
        Tile *vb = TiSrPoint(nullptr, mzVBoundsPlane, &p);
        if (p.p_y == BOTTOM(vb) || p.p_y == TOP(vb)) {
            if (mzDebugMaze())
                TxPrintf("Path ends on horizontal boundary of blockage planes,  BLOCKAGE "
                         "PLANES BEING EXTENDED.\n");
            extend = true;
        }
    }
    if (extend)
        mzGenBlockagesAtPoint(&p);
    // Generation may have been cut short by an interrupt, so the caller must not extend the path
    // then.
    return !SigInterruptPending;
}

static int mzSegments(RoutePath *path)
{
    int n = 0;
    for (RoutePath *p = path->rp_back; p != nullptr; p = p->rp_back)
        n++;
    return n;
}

static void mzStepPath(RoutePath *path)
{
    TxPrintf("READY TO EXTEND PATH ");
    TxPrintf("(blooms: %d, points-processed: %d):\n", mzNumBlooms, mzNumPointsProcessed);
    MZPrintPathPoint(path);
    TxPrintf("  (%d segments in path)\n", mzSegments(path));
    CellDef *root;
    Rect box;
    // The box keeps its size and moves its lower left corner to the point, which shows the place
    // on the screen before the pause.
    if (DBWGetBox(&root, &box) && mzRouteUse != nullptr) {
        Rect moved = {path->rp_entry,
                      {path->rp_entry.p_x + box.r_xtop - box.r_xbot,
                       path->rp_entry.p_y + box.r_ytop - box.r_ybot}};
        DBWSetBox(mzRouteUse->cu_def, &moved);
        WindUpdate();
    }
    TxMore("");
}

// The penalty rate is a fraction, mantissa over a power of two: with a mantissa of 3 and a shift
// of 1, an excess of 10 costs 15. The product is formed in 128 bits, and a result beyond the
// largest cost is cut to it.
static int64_t mzPenalised(int64_t over)
{
    __int128 v = (__int128)over * mzPenaltyMantissa;
    v >>= mzPenaltyShift;
    return v > MZ_DOUBLE_MAX_VALUE ? MZ_DOUBLE_MAX_VALUE : (int64_t)v;
}

static void mzPrintHeapTop(const char *title, Heap *heap, bool adj)
{
    TxPrintf("%s", title);
    HeapEntry *top = HeapLookAtTop(heap);
    if (top == nullptr) {
        TxPrintf("  nil\n");
        return;
    }
    MZPrintPathPoint((RoutePath *)top->he_id);
    if (adj)
        TxPrintf("  Heap-key adjCost:  %.0f\n", mzReal(top->he_key.hk_dlong));
}

// All stacks are empty: moves the window and chooses the path that starts
// the next bloom; 0 when the search is to stop.
static bool mzNextBloom()
{
    if (mzDebugMaze())
        TxPrintf("BLOOM STACK EMPTY.  Choosing path from heaps to initial it with.\n");
    // A limit of zero or less means no limit.
    if (mzBloomLimit > 0 && mzNumBlooms > mzBloomLimit) {
        if (mzVerbosity >= 1)
            TxPrintf("Bloom limit (%d) hit.\n", mzBloomLimit);
        return false;
    }
    // The window moves down by mzWRate for each bloom begun and stops at zero. With initial bounds
    // of 800 and 1000 and a rate of 10, 30 blooms give 500 and 700, and 100 blooms bring the upper
    // bound to 0.
    int64_t d = MZDoubleValue(mzWRate) * (int64_t)mzNumBlooms;
    if (MZDoubleValue(mzWRate) != 0 && d / MZDoubleValue(mzWRate) != mzNumBlooms)
        d = MZ_DOUBLE_MAX_VALUE;
    int64_t minToGo = MZDoubleValue(mzWInitialMinToGo), maxToGo = MZDoubleValue(mzWInitialMaxToGo);
    mzWindowMinToGo = MZDoubleOf(d > minToGo ? 0 : minToGo - d);
    mzWindowMaxToGo = MZDoubleOf(d > maxToGo ? 0 : maxToGo - d);
    if (mzDebugMaze()) {
        TxPrintf("New window thresholds:  ");
        TxPrintf("windowMinToGo = %.0f, ", mzReal(mzWindowMinToGo));
        TxPrintf("windowMaxToGo = %.0f\n ", mzReal(mzWindowMaxToGo));
    }
    int64_t windowMin = MZDoubleValue(mzWindowMinToGo);
    int64_t windowMax = MZDoubleValue(mzWindowMaxToGo);
    // The search may stop on a complete path only after the window has swept down to zero, and
    // only if that path keeps the rules. Without one it goes on with the paths still waiting.
    if (windowMax == 0 && mzCleanCompleteTop() != nullptr) {
        if (mzDebugMaze())
            TxPrintf("WINDOW SWEEP DONE AND COMPLETE PATH EXISTS.  Stop searching.\n");
        return false;
    }

    if (mzDebugMaze())
        TxPrintf("Moving paths into window (maxTogoHeap -> minCostHeap):  \n");
    HeapEntry e;
    // The heap gives the largest estimate first, so the first path below the window ends the loop.
    // Paths above the upper bound come along too and are sorted out by the next loop.
    for (HeapEntry *top; (top = HeapLookAtTop(&mzMaxToGoHeap)) != nullptr;) {
        RoutePath *p = (RoutePath *)top->he_id;
        if (MZDoubleValue(p->rp_togo) < windowMin)
            break;
        HeapRemoveTop(&mzMaxToGoHeap, &e);
        HeapAdd(&mzMinCostHeap, &p->rp_cost, (char *)p);
        if (mzDebugMaze())
            MZPrintPathPoint(p);
    }
    if (mzDebugMaze())
        TxPrintf("Moving paths out of window (minCostHeap -> minAdjCostHeap):  \n");
    // Only the top is examined, so a path above the window can stay deeper in this heap until the
    // cheaper ones before it are gone.
    for (HeapEntry *top; (top = HeapLookAtTop(&mzMinCostHeap)) != nullptr;) {
        RoutePath *p = (RoutePath *)top->he_id;
        int64_t togo = MZDoubleValue(p->rp_togo);
        if (togo <= windowMax)
            break;
        HeapRemoveTop(&mzMinCostHeap, &e);
        // The key charges the whole estimate, not just the part above the window. The window's
        // bound would take the same amount off every key, so the order, apart from rounding, holds
        // as the window moves.
        DoubleInt adj = MZDoubleOf(MZDoubleValue(p->rp_cost) + mzPenalised(togo));
        HeapAdd(&mzMinAdjCostHeap, &adj, (char *)p);
        if (mzDebugMaze()) {
            MZPrintPathPoint(p);
            TxPrintf("  Heap-key adjCost = %.0f\n", mzReal(adj));
        }
    }
    if (mzDebugMaze()) {
        mzPrintHeapTop("Max togo top:\n", &mzMaxToGoHeap, false);
        mzPrintHeapTop("Min cost top:\n", &mzMinCostHeap, false);
        mzPrintHeapTop("Min adjcost top:\n", &mzMinAdjCostHeap, true);
    }

    HeapEntry *costTop = HeapLookAtTop(&mzMinCostHeap);
    HeapEntry *adjTop = HeapLookAtTop(&mzMinAdjCostHeap);
    Heap *from = nullptr;
    bool outside = false;
    const char *which = nullptr;
    if (costTop != nullptr && adjTop != nullptr) {
        RoutePath *a = (RoutePath *)adjTop->he_id;
        // Here the penalty covers just the excess over the window, which makes the cost comparable
        // with one from inside. At a penalty of 2 per unit, a bound of 100, a cost of 500 and an
        // estimate of 140, the key is 780 but the corrected cost is 500 + 80 = 580.
        int64_t over = MZDoubleValue(a->rp_togo) - windowMax;
        if (over <= 0)
            mzBotch("mzSearch", "a path in the adjusted-cost heap lies inside the window");
        int64_t corrected = MZDoubleValue(a->rp_cost) + mzPenalised(over > 0 ? over : 0);
        if (mzDebugMaze())
            TxPrintf("WINDOW-CORRECTED ADJCOST:  %.0f\n", (double)corrected);
        RoutePath *c = (RoutePath *)costTop->he_id;
        // A tie favours the path inside the window.
        if (MZDoubleValue(c->rp_cost) <= corrected) {
            from = &mzMinCostHeap;
            which = "WITH TOP OF MIN COST HEAP.\n";
        } else {
            from = &mzMinAdjCostHeap;
            outside = true;
            which = "WITH TOP OF MIN ADJCOST HEAP.\n";
        }
    } else if (costTop != nullptr) {
        from = &mzMinCostHeap;
        which = "WITH TOP OF MIN COST HEAP.\n";
    } else if (adjTop != nullptr) {
        from = &mzMinAdjCostHeap;
        outside = true;
        which = "WITH TOP OF MIN ADJCOST HEAP.\n";
    } else if (HeapLookAtTop(&mzMaxToGoHeap) != nullptr) {
        // The last resort is a path the window has not reached yet, the one with the largest
        // estimate. It counts as a bloom outside the window.
        from = &mzMaxToGoHeap;
        outside = true;
        which = "WITH TOP OF MAX TOGO HEAP.\n";
    } else {
        if (mzDebugMaze())
            TxPrintf("NO PATHS LEFT TO EXTEND FROM.\n");
        return false;
    }
    if (mzDebugMaze()) {
        TxPrintf("INITIALIZING BLOOM STACK ");
        TxPrintf("%s", which);
    }
    HeapRemoveTop(from, &e);
    if (outside)
        mzNumOutsideBlooms++;
    // The chosen path goes on the bloom stack instead of being extended here, so that mzSearch
    // takes it like any other and sets the source for it.
    mzBloomInit((RoutePath *)e.he_id);
    return !mzAbandon;
}

static bool mzPathIsCurrent(RoutePath *path)
{
    HashWord key[MZ_KEY_WORDS];
    mzPathKey(&path->rp_entry, path->rp_rLayer, path->rp_orient, key);
    // This lookup makes no entry, unlike the one in mzAddPoint. A path on a stack was entered
    // there when it was added, so a missing entry is an internal error and not a reason to add
    // one.
    HashEntry *he = HashLookOnly(&mzPointHash, key);
    if (he == nullptr || he->h_value == nullptr) {
        mzBotch("mzFindPath", "a path on a stack is not in the point hash");
        return false;
    }
    // A cheaper path to the same point has taken the entry since this one was stored; extending
    // the old one would repeat work at a higher cost.
    if ((RoutePath *)he->h_value != path) {
        if (mzDebugMaze())
            TxPrintf("HASH LOOKUP reveals better path, REJECT path.\n");
        return false;
    }
    return true;
}

RoutePath *mzSearch()
{
    if (mzVerbosity >= 2)
        TxPrintf("Initial Cost Estimate:   %.0f\n", mzReal(mzInitialEstimate));
    if (mzDebugMaze()) {
        TxPrintf("\nBEGINNING SEARCH.\n");
        TxPrintf("\tmzWRate = %.0f\n", mzReal(mzWRate));
        TxPrintf("\tmzWInitialMinToGo = %.0f\n", mzReal(mzWInitialMinToGo));
        TxPrintf("\tmzWInitialMaxToGo = %.0f\n", mzReal(mzWInitialMaxToGo));
        TxPrintf("\tmzBloomDeltaCost = %.0f\n", mzReal(mzBloomDeltaCost));
    }
    // One round takes a path, checks that it is still the best to its point, generates its
    // surroundings and then extends it. The order matters: outdated paths cost no generation, and
    // the block code is read only after generation.
    while (!SigInterruptPending && !mzAbandon) {
        if (mzDebugMaze()) {
            TxPrintf("\nABOUT TO SELECT NEXT PATH TO EXTEND.\n");
            TxMore("");
        }
        RoutePath *path = mzTakeFromStacks();
        if (path == nullptr) {
            if (!mzNextBloom())
                break;
            continue;
        }
        if (!mzPathIsCurrent(path))
            continue;
        if (!mzGenerateAround(path))
            break;
        // A point found where the generated area ended may turn out to be
        // blocked once its surroundings are generated: it goes no further.
        if (path->rp_extendCode < EC_WALKRIGHT
            && mzCodeAt(path->rp_rLayer->rl_routeType.rt_hBlock, path->rp_entry.p_x,
                        path->rp_entry.p_y)
                   != BLOCK_FREE)
            continue;
        if (DebugIsSet(mzDebugID, mzDebStep))
            mzStepPath(path);
        mzExtendPath(path);
        mzNumPointsProcessed++;
        // An interval of zero skips the countdown altogether.
        if (mzReportInterval > 0 && --mzPointsTilReport <= 0) {
            mzPrintStats();
            mzPointsTilReport = mzReportInterval;
        }
    }
    mzPrintStats();
    // After an interrupt the best clean path found so far is still returned, but after mzAbandon
    // there is none. The result can be NULL in both cases.
    RoutePath *best = mzAbandon ? nullptr : mzCleanCompleteTop();
    if (best == nullptr && mzNumDirty > 0 && mzVerbosity >= 1)
        TxError("Every route found breaks the design rules against itself.\n");
    return best;
}

// The counters outlive mzFreeSearch and hold until mzResetSearchStats clears them, so they can be
// read after a search. None of the three pointers may be null.
void MZSearchCounts(int *processed, int *added, int *blooms)
{
    *processed = mzNumPointsProcessed;
    *added = mzNumPathsAdded;
    *blooms = mzNumBlooms;
}

// The edge queue: edges waiting to be moved, binned by plane and by x, with
// overlapping requests for one boundary merged so that each piece of it is
// queued once, to the largest x asked for.
//
// A bin exists only while it holds edges (an ordered map per plane, keyed by
// x), so the queue's size follows the number of edges queued, not the width
// of the plowed cell times its planes.

#include <map>

#include "debug/debug.h"
#include "plow/plowInt.h"

int plowQueuedCount;

// Per plane (0 for cells, the paint planes from PL_TECHDEPBASE): x -> the
// bin's edges.  A paint bin is ordered by ybot, its edges do not overlap
// and touching ones that agree in types and new x are one; a cell bin holds
// one edge per use, the newest first.
static std::map<int, PlowEdge *> plowBins[MAXPLANES];
static int plowBinXbase;        // the legal x range, for the consistency check
static int plowNumBins;
static int plowNumEdges;
static int plowQueueDist;       // the largest move an edge may ask for

void plowQueueInit(const Rect *box, int dist)
{
    plowQueueDone();
    plowBinXbase = box->r_xbot;
    plowNumBins = box->r_xtop - box->r_xbot + 1;
    plowQueueDist = dist;
    plowNumEdges = 0;
}

void plowQueueDone()
{
    for (auto &plane : plowBins) {
        for (auto &bin : plane) {
            for (PlowEdge *e = bin.second; e != nullptr; e = e->e_next)
                freeZamix(e);
        }
        plane.clear();
    }
    plowNumEdges = 0;
}

int plowQueueCount()
{
    return plowNumEdges;
}

static PlowEdge *plowCopyEdge(const PlowEdge *from)
{
    PlowEdge *e = (PlowEdge *)mallocZamix(sizeof(PlowEdge));
    *e = *from;
    e->e_next = nullptr;
    plowNumEdges++;
    return e;
}

static inline bool plowSameTypes(const PlowEdge *a, const PlowEdge *b)
{
    return a->e_ltype == b->e_ltype && a->e_rtype == b->e_rtype;
}

// prev (none: the head) takes over the edge after it, which it touches
// and agrees with; prev is returned.
static PlowEdge *plowJoinNext(PlowEdge *prev)
{
    PlowEdge *next = prev->e_next;
    prev->e_ytop = next->e_ytop;
    prev->e_next = next->e_next;
    freeZamix(next);
    plowNumEdges--;
    return prev;
}

static inline bool plowJoinable(const PlowEdge *lower, const PlowEdge *upper)
{
    return lower != nullptr && upper != nullptr && plowSameTypes(lower, upper)
           && lower->e_newx == upper->e_newx && lower->e_ytop == upper->e_ybot;
}

// Links e after prev, or at the head when there is no prev.
static void plowLinkAfter(PlowEdge **head, PlowEdge *prev, PlowEdge *e)
{
    if (prev == nullptr) {
        e->e_next = *head;
        *head = e;
    } else {
        e->e_next = prev->e_next;
        prev->e_next = e;
    }
}

// The part [b, top) of eadd, placed after prev: prev grows up to top when it
// agrees with eadd and ends at b, else a new piece is linked in.  Returns
// the edge that now ends at top.
static PlowEdge *plowPlacePart(PlowEdge **head, PlowEdge *prev, const PlowEdge *from,
                               const PlowEdge *eadd, int b, int top)
{
    if (prev != nullptr && plowSameTypes(prev, eadd) && prev->e_newx == eadd->e_newx
        && prev->e_ytop == b) {
        prev->e_ytop = top;
        return prev;
    }
    PlowEdge *piece = plowCopyEdge(from);
    piece->e_ybot = b;
    piece->e_ytop = top;
    piece->e_newx = eadd->e_newx;
    plowLinkAfter(head, prev, piece);
    return piece;
}

// Merges eadd into a non-empty paint bin.
static void plowMergePaint(PlowEdge **head, const PlowEdge *eadd)
{
    PlowEdge *prev = nullptr;
    PlowEdge *cur = *head;
    int b = eadd->e_ybot;      // the lowest y of eadd not yet placed

    while (cur != nullptr && cur->e_ytop < eadd->e_ybot) {
        prev = cur;
        cur = cur->e_next;
    }

    while (cur != nullptr && cur->e_ybot < eadd->e_ytop && b < eadd->e_ytop) {
        if (!plowSameTypes(cur, eadd)) {
            // Another boundary can only end where this one's part begins.
            if (cur->e_ytop != b)
                plowBotch("plowQueueAdd");
            prev = cur;
            cur = cur->e_next;
            continue;
        }
        if (cur->e_newx == eadd->e_newx) {
            if (b < cur->e_ybot)
                cur->e_ybot = b;
        } else {
            bool touchesOnly = false;
            if (b < cur->e_ybot) {
                // The part of eadd below cur; a new piece carries cur's
                // fields.
                prev = plowPlacePart(head, prev, cur, eadd, b, cur->e_ybot);
                b = cur->e_ybot;
            } else if (cur->e_ybot < b) {
                if (cur->e_ytop == b) {
                    touchesOnly = true;
                } else {
                    // The part of cur below eadd keeps its own new x.
                    PlowEdge *piece = plowCopyEdge(cur);
                    piece->e_ytop = b;
                    plowLinkAfter(head, prev, piece);
                    prev = piece;
                    cur->e_ybot = b;
                }
            }
            if (!touchesOnly) {
                if (cur->e_ytop > eadd->e_ytop) {
                    // The part of cur above eadd keeps its own new x.
                    PlowEdge *piece = plowCopyEdge(cur);
                    piece->e_ybot = eadd->e_ytop;
                    plowLinkAfter(head, cur, piece);
                    cur->e_ytop = eadd->e_ytop;
                }
                if (eadd->e_newx > cur->e_newx)
                    cur->e_newx = eadd->e_newx;
            }
        }
        b = cur->e_ytop;
        if (plowJoinable(prev, cur))
            cur = plowJoinNext(prev);
        prev = cur;
        cur = cur->e_next;
    }

    // The part of eadd above every old edge.
    if (b < eadd->e_ytop)
        prev = plowPlacePart(head, prev, eadd, eadd, b, eadd->e_ytop);
    if (prev != nullptr && plowJoinable(prev, prev->e_next))
        plowJoinNext(prev);
}

int plowQueueAdd(PlowEdge *eadd)
{
    if (eadd->e_ybot >= eadd->e_ytop || eadd->e_pNum < 0 || eadd->e_pNum >= MAXPLANES) {
        plowBotch("plowQueueAdd");
        return 0;
    }
    // An edge outside the plowed cell is a fault of its caller; it is
    // reported, and still queued, so that the plow keeps the rules.
    if (eadd->e_x - plowBinXbase < 0 || eadd->e_x - plowBinXbase >= plowNumBins)
        plowBotch("plowQueueAdd");

    if (eadd->e_newx > eadd->e_x + plowQueueDist)
        eadd->e_newx = eadd->e_x + plowQueueDist;

    plowQueuedCount++;
    if (DebugIsSet(plowDebugID, plowDebAdd))
        plowDebugEdge(eadd, plowCurrentRule, "add");

    PlowEdge *&head = plowBins[eadd->e_pNum][eadd->e_x];
    if (head == nullptr) {
        head = plowCopyEdge(eadd);
        return 0;
    }

    if (eadd->e_pNum == PL_SUBCELL) {
        if (eadd->e_use == nullptr) {
            plowBotch("plowQueueAdd");
            return 0;
        }
        for (PlowEdge *e = head; e != nullptr; e = e->e_next) {
            if (e->e_use == eadd->e_use) {
                if (eadd->e_newx > e->e_newx)
                    e->e_newx = eadd->e_newx;
                return 0;
            }
        }
        PlowEdge *e = plowCopyEdge(eadd);
        e->e_next = head;
        head = e;
        return 0;
    }

    plowMergePaint(&head, eadd);
    return 0;
}

// Takes the head edge of the plane's leftmost (rightmost) bin, the planes
// tried in increasing order and a later one taken only when strictly
// better.
static bool plowQueueTake(PlowEdge *out, bool leftmost, const char *label)
{
    if (plowNumEdges <= 0)
        return false;

    int best = -1;
    int bestX = 0;
    for (int p = 0; p < MAXPLANES; p++) {
        if (plowBins[p].empty())
            continue;
        int x = leftmost ? plowBins[p].begin()->first : plowBins[p].rbegin()->first;
        if (best < 0 || (leftmost ? x < bestX : x > bestX)) {
            best = p;
            bestX = x;
        }
    }
    if (best < 0) {
        plowBotch(label);
        plowNumEdges = 0;
        return false;
    }

    auto bin = plowBins[best].find(bestX);
    PlowEdge *e = bin->second;
    bin->second = e->e_next;
    if (bin->second == nullptr)
        plowBins[best].erase(bin);
    plowNumEdges--;

    if (DebugIsSet(plowDebugID, plowDebNext))
        plowDebugEdge(e, nullptr, "next");
    if (e->e_ybot >= e->e_ytop || e->e_newx < e->e_x)
        plowBotch(label);
    *out = *e;
    out->e_next = nullptr;
    freeZamix(e);
    return true;
}

bool plowQueueLeftmost(PlowEdge *out)
{
    return plowQueueTake(out, true, "plowQueueLeftmost");
}

bool plowQueueRightmost(PlowEdge *out)
{
    return plowQueueTake(out, false, "plowQueueRightmost");
}

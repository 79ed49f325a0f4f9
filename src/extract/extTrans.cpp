// The transistors of one cell: regions of transistor material, their gate,
// terminals, perimeters, substrate and attributes, and the "fet" lines.

#include <algorithm>
#include <cstring>

#include "commands/commands.h"
#include "extract/extInt.h"
#include "extract/extOut.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "utils/utils.h"

#define EXT_MAXTERMS 10

namespace {
// The place of a terminal: the lowest plane, then the leftmost and lowest tile found there.
// Terminals are sorted by it, so their order in the output does not depend on the order in which
// the perimeter was walked.
struct TermPos {
    int plane, x, y;
};
// What the flood of one transistor gathers. The parallel arrays share one index, and a label's
// terminal field holds that same index, so anything that moves an entry must move all of them. The
// callbacks reach the record through the single global below, so just one transistor can be in
// progress at a time.
struct TransRec {
    int count;
    int gatePerim;
    ExtNodeRegion *gate;
    ExtNodeRegion *termNode[EXT_MAXTERMS];
    int termLen[EXT_MAXTERMS];
    int totalPerim;
    TermPos termPos[EXT_MAXTERMS];
};
TransRec extTransRec;

bool posLess(const TermPos &a, const TermPos &b)
{
    if (a.plane != b.plane) return a.plane < b.plane;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
}
}

// Puts a new region at the front of the search's list. The plane starts at DBNumPlanes, above any
// real one, so the first tile given to extTransTileFunc sets the position. The tile is kept as the
// starting point for the later floods.
ExtRegion *extNewTransRegion(Tile *tile, ExtRegionSearch *search)
{
    ExtTransRegion *r = (ExtTransRegion *)mallocZamix(sizeof(ExtTransRegion));
    r->head.next = search->region;
    r->head.plane = DBNumPlanes;
    r->head.type = TiGetType(tile);
    r->head.x = LEFT(tile);
    r->head.y = BOTTOM(tile);
    r->head.labels = nullptr;
    r->tile = tile;
    r->area = 0;
    search->region = &r->head;
    return &r->head;
}

// Adds up the area and keeps the position at the lowest plane, then the smallest x, then the
// smallest y, so the name and place of a transistor do not depend on the order of the flood. The
// factor is widened to long long before multiplying, to avoid int overflow.
int extTransTileFunc(Tile *tile, int plane, ExtRegionSearch *search)
{
    ExtTransRegion *r = (ExtTransRegion *)search->region;
    r->area += (long long)(RIGHT(tile) - LEFT(tile)) * (TOP(tile) - BOTTOM(tile));
    if (plane < r->head.plane) {
        r->head.plane = plane;
        r->head.type = TiGetType(tile);
        r->head.x = LEFT(tile);
        r->head.y = BOTTOM(tile);
    } else if (plane == r->head.plane
               && (LEFT(tile) < r->head.x || (LEFT(tile) == r->head.x && BOTTOM(tile) < r->head.y))) {
        r->head.type = TiGetType(tile);
        r->head.x = LEFT(tile);
        r->head.y = BOTTOM(tile);
    }
    return 0;
}

// The caller owns the returned list, and the tiles stay marked with their regions until the marks
// are cleared.
ExtRegion *extFindTransistors(CellDef *def)
{
    return ExtFindRegions(def, &TiPlaneRect, &ExtCurStyle->transTypes, ExtCurStyle->transConnect,
                          ExtUnvisited, extNewTransRegion, extTransTileFunc);
}

// Sorts one stretch of the outline by the material outside it. For a channel with two 4-long
// terminal edges and two 2-long gate edges, the terminal lengths are 4 and 4, gatePerim is 4 and
// totalPerim is 12. Edges against anything else enter totalPerim alone.
static int extTransTermSegment(ExtBoundary *b, ClientData)
{
    ExtractStyle *st = ExtCurStyle;
    TransRec &tr = extTransRec;
    TileType T = TiGetType(b->inside), N = TiGetType(b->outside);
    // A boundary segment has extent in one direction only, so the sum of both is its length: 0
    // wide and 6 high gives 6.
    int L = (b->segment.r_xtop - b->segment.r_xbot) + (b->segment.r_ytop - b->segment.r_ybot);
    ExtNodeRegion *m = (ExtNodeRegion *)extTileRegion(b->outside);
    // Tested before the gate connection, so a type found in both masks counts as a terminal.
    if (TTMaskHasType(&st->transTermTypes[T], N)) {
        TermPos pos = {DBTypePlaneTbl[N], LEFT(b->outside), BOTTOM(b->outside)};
        int i;
        // Terminals are told apart by node, not by edge: two separate edges on the same node
        // become one terminal with the lengths added.
        for (i = 0; i < tr.count; i++)
            if (tr.termNode[i] == m) break;
        if (i < tr.count) {
            TermPos &p = tr.termPos[i];
            if (pos.plane < p.plane) {
                p = pos;
            } else if (pos.plane == p.plane) {
                if (pos.x < p.x) {
                    p.x = pos.x;
                    p.y = pos.y;
                } else if (pos.x == p.x && pos.y < p.y) {
                    p.y = pos.y;
                }
            }
        } else if (tr.count < EXT_MAXTERMS) {
            i = tr.count++;
            tr.termNode[i] = m;
            tr.termLen[i] = 0;
            tr.termPos[i] = pos;
        } else {
            // More distinct terminals than the record holds: the rest count
            // only as perimeter.
            i = -1;
        }
        if (i >= 0) {
            tr.termLen[i] += L;
            for (ExtLabelRef *l = tr.gate != nullptr ? tr.gate->head.labels : nullptr; l != nullptr;
                 l = l->next) {
                // A label's terminal is -1 while unclaimed, -2 for the gate and otherwise an index
                // into the record. The first segment that contains the label's lower left corner,
                // ends included, claims it; later segments pass it by.
                if (l->terminal != -1 || !ExtLabelKind(l->label->lab_text, EXT_LABEL_TERMATTR))
                    continue;
                Point ll = l->label->lab_rect.r_ll;
                if (ll.p_x >= b->segment.r_xbot && ll.p_x <= b->segment.r_xtop
                    && ll.p_y >= b->segment.r_ybot && ll.p_y <= b->segment.r_ytop)
                    l->terminal = i;
            }
        }
    } else if (TTMaskHasType(&st->nodeConnect[T], N)) {
        tr.gatePerim += L;
    }
    tr.totalPerim += L;
    return 0;
}

// Gate attributes are claimed here by touching the tile, edges included. The walk then covers the
// borders with types that do not connect to this transistor type, so edges between two tiles of
// the same channel add no perimeter.
static int extTransPerimFunc(Tile *tile, int, ExtRegionSearch *)
{
    TransRec &tr = extTransRec;
    Rect r = extTileRect(tile);
    if (tr.gate != nullptr)
        for (ExtLabelRef *l = tr.gate->head.labels; l != nullptr; l = l->next) {
            if (l->terminal != -1 || !ExtLabelKind(l->label->lab_text, EXT_LABEL_GATEATTR))
                continue;
            const Rect &lr = l->label->lab_rect;
            if (lr.r_xbot <= r.r_xtop && lr.r_xtop >= r.r_xbot && lr.r_ybot <= r.r_ytop
                && lr.r_ytop >= r.r_ybot)
                l->terminal = -2;
        }
    TileTypeBitMask mask;
    TTMaskCom2(&mask, &ExtCurStyle->transConnect[TiGetType(tile)]);
    ExtWalkPerimeter(tile, &mask, extTransTermSegment, nullptr);
    return 0;
}

// Searches the planes upwards under the transistor's starting tile alone and takes the first
// substrate tile that has a node. Tiles without one are passed over, and returning 1 ends the
// search. The result is null when there is none, and the caller then keeps the default name from
// the style.
static ExtNodeRegion *extFindSubstrate(CellDef *def, ExtTransRegion *t)
{
    const TileTypeBitMask *subs = &ExtCurStyle->transSubsTypes[TiGetType(t->tile)];
    Rect r = extTileRect(t->tile);
    ExtNodeRegion *found = nullptr;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes && found == nullptr; p++) {
        if (!TTMaskIntersect(&DBPlaneTypes[p], subs))
            continue;
        DBSrPaintArea(
            nullptr, def->cd_planes[p], &r, subs,
            [](Tile *tile, ClientData cd) -> int {
                ExtRegion *reg = extTileRegion(tile);
                if (reg == nullptr) return 0;
                *(ExtNodeRegion **)cd = (ExtNodeRegion *)reg;
                return 1;
            },
            (ClientData)&found);
    }
    return found;
}

static void extWriteTerminal(ExtNodeRegion *node, ExtLabelRef *labels, int which, int length,
                             ExtLine &line)
{
    line.str(" \"").str(ExtRegionName(&node->head)).str("\" ").num(length);
    bool any = false;
    for (ExtLabelRef *l = labels; l != nullptr; l = l->next) {
        if (l->terminal != which)
            continue;
        const char *text = l->label->lab_text;
        // The last character of the label marks its kind and is not written: a text of 5
        // characters gives its first 4. A space comes before the first attribute and commas before
        // the others; with none at all, a 0 holds the place.
        line.ch(any ? ',' : ' ').ch('"').str(text, strlen(text) - 1).ch('"');
        // Labels hang on the gate node, which several transistors can share. Releasing the label
        // lets the next transistor on that node claim it.
        l->terminal = -1;
        any = true;
    }
    if (!any)
        line.str(" 0");
}

static void extSortTerminals(TransRec &tr, ExtLabelRef *labels)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i + 1 < tr.count; i++) {
            // Only a strictly smaller position moves forward. Equal ones stay as they are, without
            // which the loop would swap them forever.
            if (!posLess(tr.termPos[i + 1], tr.termPos[i]))
                continue;
            std::swap(tr.termNode[i], tr.termNode[i + 1]);
            std::swap(tr.termLen[i], tr.termLen[i + 1]);
            std::swap(tr.termPos[i], tr.termPos[i + 1]);
            for (ExtLabelRef *l = labels; l != nullptr; l = l->next) {
                // The labels follow their terminals through the swap. The else matters: without
                // it, a label just moved from i to i + 1 would be moved straight back.
                if (l->terminal == i) l->terminal = i + 1;
                else if (l->terminal == i + 1) l->terminal = i;
            }
            changed = true;
        }
    }
}

void extWriteTransistors(CellDef *def, ExtRegion *list, FILE *f)
{
    ExtractStyle *st = ExtCurStyle;
    for (ExtRegion *reg = list; reg != nullptr; reg = reg->next) {
        if (SigInterruptPending)
            return;
        ExtTransRegion *t = (ExtTransRegion *)reg;
        TransRec &tr = extTransRec;
        tr.count = tr.gatePerim = tr.totalPerim = 0;
        // The tiles must still carry their node regions at this point, since the gate node and the
        // terminal nodes are read from those marks.
        tr.gate = (ExtNodeRegion *)extTileRegion(t->tile);
        ExtRegionSearch s;
        s.connect = st->transConnect;
        s.def = def;
        s.plane = DBTypePlaneTbl[TiGetType(t->tile)];
        // The first flood takes the tiles marked with the gate node, marks them with the
        // transistor and measures the perimeter. The second swaps the two marks and has no tile
        // function, so it just puts the gate node back. Without it, later lookups on these tiles
        // would find the transistor in place of the node.
        s.unvisited = (ClientData)tr.gate;
        s.constructor = nullptr;
        s.tileFunc = extTransPerimFunc;
        s.region = reg;
        ExtFloodRegion(t->tile, s.plane, &s);
        s.unvisited = (ClientData)reg;
        s.tileFunc = nullptr;
        s.region = &tr.gate->head;
        ExtFloodRegion(t->tile, s.plane, &s);

        TileType type = TiGetType(t->tile);
        int n = st->transMinTerms[type];
        if (tr.count < n) {
            char msg[512];
            int missing = n - tr.count;
            int len = snprintf(msg, sizeof msg, "fet missing %d terminal%s", missing,
                               missing == 1 ? "" : "s");
            // The last real terminal is repeated with length 0 until the minimum is reached: with
            // 1 found and 2 needed, entry 1 becomes a copy of entry 0. The count is raised after
            // the loop because the loop copies from count - 1. With no terminal at all there is
            // nothing to copy and none is written.
            if (tr.count > 0) {
                snprintf(msg + len, sizeof msg - (size_t)len, ";\n connecting remainder to node %s",
                         ExtRegionName(&tr.termNode[tr.count - 1]->head));
                for (int i = tr.count; i < n && i < EXT_MAXTERMS; i++) {
                    tr.termNode[i] = tr.termNode[tr.count - 1];
                    tr.termLen[i] = 0;
                    tr.termPos[i] = tr.termPos[tr.count - 1];
                }
                tr.count = std::min(n, EXT_MAXTERMS);
            }
            if (ExtDoWarn & EXT_WARNFETS) {
                Rect r = extTileRect(t->tile);
                extFeedback(false, &r, msg, def, GR_STYLE_PALE);
            }
        }
        const char *subsName = st->transSubsNode[type];
        char subsBuf[512];
        if (!TTMaskIsZero(&st->transSubsTypes[type])) {
            ExtNodeRegion *sub = extFindSubstrate(def, t);
            if (sub != nullptr) {
                // (A copy: the name may be the generator's buffer.)
                const char *name = ExtRegionName(&sub->head);
                // A name longer than the buffer is cut to 511 characters, which leaves room for
                // the terminating zero.
                size_t len = std::min(strlen(name), sizeof subsBuf - 1);
                memcpy(subsBuf, name, len);
                subsBuf[len] = '\0';
                subsName = subsBuf;
            }
        }
        static ExtLine line;
        line.str("fet ").str(st->transName[type]).ch(' ').num(reg->x).ch(' ').num(reg->y);
        line.ch(' ').num(reg->x + 1).ch(' ').num(reg->y + 1).ch(' ').num(t->area).ch(' ');
        line.num(tr.totalPerim).str(" \"").str(subsName ? subsName : "").ch('"');
        ExtLabelRef *labels = tr.gate->head.labels;
        extWriteTerminal(tr.gate, labels, -2, tr.gatePerim, line);
        // The terminals are sorted by position; their positions of the
        // padded copies equal the last real one, which keeps them last.
        extSortTerminals(tr, labels);
        for (int i = 0; i < tr.count; i++)
            extWriteTerminal(tr.termNode[i], labels, i, tr.termLen[i], line);
        line.ch('\n').put(f);
    }
}

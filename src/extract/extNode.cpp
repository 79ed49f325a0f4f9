// The electrical nodes of one cell: area, perimeter and resistance per
// resist class, capacitance to substrate, names, and the node, attr and
// equiv lines of the extraction file.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "extract/extInt.h"
#include "extract/extOut.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "utils/utils.h"

namespace {
// The node being built and its class accumulators.
struct NodeBuild {
    // Nodes found so far, newest first; the head is the one being built.
    ExtNodeRegion *list = nullptr;
    // Limits what is measured, not what is connected; null measures whole tiles.
    const Rect *clip = nullptr;
    int *resistArea = nullptr;
    int *resistPerim = nullptr;
    CellDef *def = nullptr;
};
NodeBuild nb;
// Area and perimeter per resist class for the node at the head of the list only. extNodeResistance
// moves them into the node and zeroes them for the next one.
std::vector<long long> extResistArea;
std::vector<int> extResistPerim;
}

// Estimates resistance by treating each class's area A and perimeter P as one rectangle. With d
// the root of P*P - 16A, (P + d) / (P - d) is its length over its width. A 10 by 2 strip has A =
// 20 and P = 24, so d = 16 and the ratio is 40 / 8 = 5 squares, each worth the class's value.
void extNodeResistance(ExtNodeRegion *node)
{
    int n = ExtCurStyle->numResistClasses;
    for (int i = 0; i < n; i++) {
        long long A = extResistArea[i];
        int P = extResistPerim[i];
        node->pa[i].area = A;
        node->pa[i].perim = P;
        if (A > 0 && P > 0) {
            // Formed in 64 bits: a large node's P*P overflows an int.
            long long s2 = (long long)P * P - 16LL * A;
            // A negative value means that no rectangle has this area and perimeter; d = 0 then
            // counts the shape as one square.
            float d = s2 >= 0 ? std::sqrt((float)s2) : 0.0f;
            node->resistance += (int)((P + d) / (P - d) * ExtCurStyle->resistClassValue[i]);
        }
        extResistArea[i] = 0;
        extResistPerim[i] = 0;
    }
}

// Makes an empty node in front of the present list; the caller must still store it as the new
// head.
static ExtNodeRegion *extNewNode()
{
    int n = ExtCurStyle->numResistClasses;
    // The node and its per-class array share one block, so pa needs no release of its own.
    ExtNodeRegion *node =
        (ExtNodeRegion *)mallocZamix(sizeof(ExtNodeRegion) + (size_t)std::max(n, 1) * sizeof(ExtPerimArea));
    node->head.next = (ExtRegion *)nb.list;
    // Higher than any real plane, so the first tile visited sets the node's position and type.
    node->head.plane = DBNumPlanes;
    node->head.type = TT_SPACE;
    node->head.x = node->head.y = 0;
    node->head.labels = nullptr;
    node->cap = 0.0;
    node->resistance = 0;
    node->pa = (ExtPerimArea *)(node + 1);
    for (int i = 0; i < n; i++) node->pa[i].perim = node->pa[i].area = 0;
    return node;
}

// Length of a tile's side within the clip area. A side has no thickness, so one of the two
// differences is zero and their sum is the length. With a clip from x = 0 to 10, a side from 6 to
// 15 counts 4; one that lies outside counts 0.
static inline int extClipLen(const Rect &seg, const Rect *clip)
{
    if (clip == nullptr)
        return (seg.r_xtop - seg.r_xbot) + (seg.r_ytop - seg.r_ybot);
    Rect r = seg;
    GeoClip(&r, clip);
    if (r.r_xbot > r.r_xtop || r.r_ybot > r.r_ytop)
        return 0;
    // Inside the clip area only when the clipped piece lies within it.
    if (r.r_xbot < clip->r_xbot || r.r_xtop > clip->r_xtop || r.r_ybot < clip->r_ybot
        || r.r_ytop > clip->r_ytop)
        return 0;
    return (r.r_xtop - r.r_xbot) + (r.r_ytop - r.r_ybot);
}

extern void extPushOtherPlanes(CellDef *def, Tile *tile, const TileTypeBitMask *conn,
                               PlaneMask planes, ClientData unvisited);
extern void extPushContactImages(CellDef *def, Tile *tile, const TileTypeBitMask *conn,
                                 ClientData unvisited);

// Starts a node at an unvisited tile and floods through all that connects to it, adding up
// capacitance, area and perimeter. The whole node is marked on return, so the plane search calls
// this once per node.
static int extNodeTileFunc(Tile *start, ClientData)
{
    ExtractStyle *st = ExtCurStyle;
    bool doRes = (ExtOptions & EXT_DORESISTANCE) != 0;
    // The previous node is complete now, and its class totals must be taken out before this one
    // adds to them.
    if (nb.list != nullptr && doRes)
        extNodeResistance(nb.list);
    ExtNodeRegion *node = extNewNode();
    nb.list = node;
    ClientData mark = (ClientData)node;
    // A client value of 0 means waiting on the stack; the node's address means taken and counted.
    TiSetClient(start, 0);
    StackPush((ClientData)start, extWorkStack);
    while (StackLook(extWorkStack) != nullptr) {
        Tile *t = (Tile *)StackPop(extWorkStack);
        if (TiGetClient(t) == mark)
            continue;
        TiSetClient(t, mark);
        if (DebugIsSet(extDebugID, extDebNeighbor))
            extShowTile(t, "neighbor", 1);
        TileType T = TiGetType(t);
        int home = DBTypePlaneTbl[T];
        // The node's position is that of its lowest plane, and there of its leftmost and then
        // lowest tile: (-4,7) wins over (3,2). The result does not depend on the order of the
        // flood, which keeps generated names stable.
        if (home < node->head.plane) {
            node->head.plane = home;
            node->head.type = T;
            node->head.x = LEFT(t);
            node->head.y = BOTTOM(t);
        } else if (home == node->head.plane
                   && (LEFT(t) < node->head.x
                       || (LEFT(t) == node->head.x && BOTTOM(t) < node->head.y))) {
            node->head.type = T;
            node->head.x = LEFT(t);
            node->head.y = BOTTOM(t);
        }
        int cls = st->resistClassOf[T];
        Rect r = extTileRect(t);
        long long area;
        // Tiles outside the clip area add nothing, yet the flood still passes through them, so
        // parts joined only outside remain one node.
        if (nb.clip != nullptr) {
            GeoClip(&r, nb.clip);
            area = (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
                       ? (long long)(r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot)
                       : 0;
        } else {
            area = (long long)(RIGHT(t) - LEFT(t)) * (TOP(t) - BOTTOM(t));
        }
        if (cls >= 0)
            extResistArea[cls] += area;
        node->cap += area * st->areaCap[T];
        const TileTypeBitMask *conn = &st->nodeConnect[T];
        // Handles one neighbour along one side: queues it if it connects and is unvisited, and
        // adds the side's length to the capacitance and perimeter that apply to this pair of
        // types. Lengths are added even if the neighbour was visited before, because they belong
        // to t's own edge.
        auto side = [&](Tile *n, Rect seg) {
            int len = extClipLen(seg, nb.clip);
            TileType N = TiGetType(n);
            if (TTMaskHasType(conn, N) && TiGetClient(n) == ExtUnvisited) {
                // Marked before it is pushed, so another tile that borders on it does not queue it
                // again.
                TiSetClient(n, 0);
                StackPush((ClientData)n, extWorkStack);
            }
            if (st->perimCap[T][N] != 0.0)
                node->cap += len * st->perimCap[T][N];
            if (cls >= 0 && TTMaskHasType(&st->resistPerimTypes[T], N))
                extResistPerim[cls] += len;
        };
        Tile *tp;
        for (tp = RT(t); RIGHT(tp) > LEFT(t); tp = BL(tp))
            side(tp, Rect{{std::max(LEFT(tp), LEFT(t)), TOP(t)}, {std::min(RIGHT(tp), RIGHT(t)), TOP(t)}});
        for (tp = BL(t); BOTTOM(tp) < TOP(t); tp = RT(tp))
            side(tp, Rect{{LEFT(t), std::max(BOTTOM(tp), BOTTOM(t))}, {LEFT(t), std::min(TOP(tp), TOP(t))}});
        for (tp = LB(t); LEFT(tp) < RIGHT(t); tp = TR(tp))
            side(tp, Rect{{std::max(LEFT(tp), LEFT(t)), BOTTOM(t)}, {std::min(RIGHT(tp), RIGHT(t)), BOTTOM(t)}});
        for (tp = TR(t); TOP(tp) > BOTTOM(t); tp = LB(tp))
            side(tp, Rect{{RIGHT(t), std::max(BOTTOM(tp), BOTTOM(t))}, {RIGHT(t), std::min(TOP(tp), TOP(t))}});
        // With capacitance turned off the sum is dropped after every tile, so the node ends at
        // zero.
        if ((ExtOptions & EXT_DOCAPACITANCE) == 0)
            node->cap = 0.0;
        if (TTMaskHasType(&DBContactBits, T))
            extPushContactImages(nb.def, t, st->nodeConnect, ExtUnvisited);
        // Material may also connect to types on other planes that do not border on it in its own
        // plane.
        if (DBAllConnPlanes[T] != 0)
            extPushOtherPlanes(nb.def, t, conn, DBAllConnPlanes[T], ExtUnvisited);
    }
    return 0;
}

// Builds the list of nodes, which the caller must free. Tiles have to be marked ExtUnvisited
// beforehand and are left pointing at their nodes; that link holds until the marks are cleared.
ExtNodeRegion *ExtCollectNodes(CellDef *def, const Rect *clip)
{
    int n = ExtCurStyle->numResistClasses;
    extResistArea.assign((size_t)std::max(n, 1), 0);
    extResistPerim.assign((size_t)std::max(n, 1), 0);
    NodeBuild saved = nb;
    nb = NodeBuild();
    nb.clip = clip;
    nb.def = def;
    if (extWorkStack == nullptr)
        extWorkStack = StackNew(64);
    // Held off during the whole search, so that the list and the tile marks come out complete and
    // agree with each other.
    SigDisableInterrupts();
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBSrPaintClient(nullptr, def->cd_planes[p], &TiPlaneRect, &DBAllButSpaceBits,
                        ExtUnvisited, extNodeTileFunc, nullptr);
    SigEnableInterrupts();
    // No further node follows to close the last one, so its totals are taken here.
    if (nb.list != nullptr && (ExtOptions & EXT_DORESISTANCE))
        extNodeResistance(nb.list);
    ExtNodeRegion *list = nb.list;
    nb = saved;
    return list;
}

void extGenName(char *buf, size_t size, int plane, int x, int y)
{
    // "%s_%s%d_%s%d#" of the plane, the signs and the magnitudes, built by
    // hand: every unlabelled node's name is made so, several times.
    static ExtLine line;
    line.clear();
    // Widened before the sign is removed, as the lowest int has no positive counterpart. On a
    // plane called "m1", the point (-12,40) gives "m1_n12_40#".
    line.str(DBPlaneShortName(plane)).ch('_').str(x < 0 ? "n" : "").num(std::abs((long long)x));
    line.ch('_').str(y < 0 ? "n" : "").num(std::abs((long long)y)).ch('#');
    if (size == 0)
        return;
    // A name too long for the buffer is cut short but still ends in a null.
    size_t n = std::min(line.size(), size - 1);
    memcpy(buf, line.c_str(), n);
    buf[n] = '\0';
}

// Prefers the first label that can serve as a name and makes one from the node's position
// otherwise. A generated name lies in a static buffer and lasts only until the next one is made,
// so a caller that needs two at once must copy the first.
const char *ExtRegionName(ExtRegion *node)
{
    static char genName[256];
    if (node == nullptr || SigInterruptPending)
        return "(none)";
    for (ExtLabelRef *l = node->labels; l != nullptr; l = l->next)
        if (ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME))
            return l->label->lab_text;
    extGenName(genName, sizeof genName, node->plane, node->x, node->y);
    return genName;
}

// Writes each node's line, followed by its attributes and its other names. All of them carry the
// same name text, by which a reader ties them together.
void extWriteNodes(ExtNodeRegion *list, FILE *f)
{
    ExtractStyle *st = ExtCurStyle;
    for (ExtNodeRegion *n = list; n != nullptr; n = (ExtNodeRegion *)n->head.next) {
        if (SigInterruptPending)
            return;
        const char *name = ExtRegionName(&n->head);
        bool fromLabel = false;
        ExtLabelRef *nameRef = nullptr;
        // Finds the label that ExtRegionName chose, as the equiv lines start from the one after
        // it.
        for (ExtLabelRef *l = n->head.labels; l != nullptr; l = l->next)
            if (ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME)) {
                fromLabel = true;
                nameRef = l;
                break;
            }
        static ExtLine line;
        // Half the scale is added to round to the nearest unit: with a scale of 1000, 2600 gives 3
        // and 2499 gives 2.
        line.str("node \"").str(name).str("\" ").num((n->resistance + st->rscale / 2) / st->rscale);
        line.ch(' ').g6(n->cap / st->cscale).ch(' ').num(n->head.x).ch(' ').num(n->head.y);
        line.ch(' ').str(DBTypeShortName(n->head.type));
        // One pair of area and perimeter per class, in the same order as the header's
        // resistclasses line.
        for (int i = 0; i < st->numResistClasses; i++)
            line.ch(' ').num(n->pa[i].area).ch(' ').num(n->pa[i].perim);
        line.ch('\n').put(f);
        for (ExtLabelRef *l = n->head.labels; l != nullptr; l = l->next) {
            Label *lab = l->label;
            if (!ExtLabelKind(lab->lab_text, EXT_LABEL_NODEATTR))
                continue;
            fprintf(f, "attr %s %d %d %d %d %s \"", name, lab->lab_rect.r_xbot,
                    lab->lab_rect.r_ybot, lab->lab_rect.r_xtop, lab->lab_rect.r_ytop,
                    DBTypeShortName(lab->lab_type));
            // The last character of the label's text is left out.
            fwrite(lab->lab_text, 1, strlen(lab->lab_text) - 1, f);
            fputs("\"\n", f);
        }
        // A node labelled in, a and b gets two lines, pairing "in" with "a" and with "b". A
        // generated name has no equivalents, since no label of the name kind was found.
        if (fromLabel)
            for (ExtLabelRef *l = nameRef->next; l != nullptr; l = l->next)
                if (ExtLabelKind(l->label->lab_text, EXT_LABEL_NAME))
                    fprintf(f, "equiv \"%s\" \"%s\"\n", name, l->label->lab_text);
    }
}

// Warns of a name that appears on more than one node. The table remembers the first node seen with
// each name; a second, different node sets off a report of all labels with that text.
void extCheckLabels(CellDef *def, ExtNodeRegion *list)
{
    HashTable table;
    bool made = false;
    // Only its address is used: it differs from every node in the list, so it can stand in the
    // table for "done".
    static ExtNodeRegion reported;      // the value of a name already reported
    for (ExtNodeRegion *n = list; n != nullptr; n = (ExtNodeRegion *)n->head.next) {
        for (ExtLabelRef *l = n->head.labels; l != nullptr; l = l->next) {
            const char *text = l->label->lab_text;
            if (!ExtLabelKind(text, EXT_LABEL_NAME))
                continue;
            if (!made) {
                HashInit(&table, 32, HT_STRINGKEYS);
                made = true;
            }
            HashEntry *he = HashFind(&table, text);
            // A null value means the name is new; its node is stored and nothing is reported yet.
            if (he->h_value == nullptr) {
                he->h_value = (ClientData)n;
                continue;
            }
            if (he->h_value == (ClientData)n || he->h_value == (ClientData)&reported)
                continue;
            // Goes through the whole list again because the first node's labels passed without a
            // warning and must be shown as well.
            for (ExtNodeRegion *m = list; m != nullptr; m = (ExtNodeRegion *)m->head.next)
                for (ExtLabelRef *k = m->head.labels; k != nullptr; k = k->next) {
                    if (strcmp(k->label->lab_text, text) != 0)
                        continue;
                    char gen[256], msg[600];
                    extGenName(gen, sizeof gen, m->head.plane, m->head.x, m->head.y);
                    snprintf(msg, sizeof msg,
                             "Label \"%s\" attached to more than one unconnected node: %s", text,
                             gen);
                    // Marks a box two units wide around the label's lower left corner, so that a
                    // point label is visible too: (10,20) gives (9,19) to (11,21).
                    Rect r = {{k->label->lab_rect.r_xbot - 1, k->label->lab_rect.r_ybot - 1},
                              {k->label->lab_rect.r_xbot + 1, k->label->lab_rect.r_ybot + 1}};
                    extFeedback(false, &r, msg, def, GR_STYLE_PALE);
                }
            // Later labels of this name are then skipped, or each would repeat the full report.
            he->h_value = (ClientData)&reported;
        }
    }
    if (made)
        HashKill(&table);
}

// Coupling capacitance between the nodes of a cell: overlap (less what
// shield material hides), sidewall between facing edges within the side
// halo, and sideoverlap between an edge and material on other planes; the
// substrate capacitance of the nodes is corrected where coupling replaces it.

#include <algorithm>
#include <vector>

#include "extract/extInt.h"
#include "signals/signals.h"
#include "utils/utils.h"

namespace {
// Work record for extShieldSubtract: the rectangle under test, the area of it not yet found
// shielded, the planes still to be searched, and the types that shield. The search uses up planes,
// so the mask must be set again before each new run.
struct ShieldRec {
    Rect r;
    long long remaining;
    PlaneMask planes;
    TileTypeBitMask shieldTypes;
};

// Context of the running ExtComputeCoupling call, needed by the search callbacks below; it is
// saved and restored there.
HashTable *extCoupleHash;
const Rect *extCoupleSearchArea;    // none: the whole plane
CellDef *extCoupleDef;

inline long long rectArea(const Rect &r)
{
    // Widened before multiplying: a 100000 by 100000 rectangle has an area of 10000000000, too
    // large for 32 bits.
    return (long long)(r.r_xtop - r.r_xbot) * (r.r_ytop - r.r_ybot);
}

// Rectangles that only share an edge do not intersect. The output is written even when the result
// is false, and may then be empty or inverted.
bool intersect(const Rect &a, const Rect &b, Rect *out)
{
    out->r_xbot = std::max(a.r_xbot, b.r_xbot);
    out->r_ybot = std::max(a.r_ybot, b.r_ybot);
    out->r_xtop = std::min(a.r_xtop, b.r_xtop);
    out->r_ytop = std::min(a.r_ytop, b.r_ytop);
    return out->r_xbot < out->r_xtop && out->r_ybot < out->r_ytop;
}

// Orders the two addresses so that (a,b) and (b,a) reach the same entry, whichever node a search
// meets first.
HashEntry *extPairEntry(HashTable *table, ExtRegion *a, ExtRegion *b)
{
    HashWord key[2];
    if ((uintptr_t)a < (uintptr_t)b) {
        key[0] = (HashWord)a;
        key[1] = (HashWord)b;
    } else {
        key[0] = (HashWord)b;
        key[1] = (HashWord)a;
    }
    return HashFind(table, key);
}

// Adds to what the pair already has; a new entry starts at zero through extCapRecord.
void extAddCouple(ExtRegion *a, ExtRegion *b, double v)
{
    HashEntry *he = extPairEntry(extCoupleHash, a, b);
    extSetCapValue(he, extGetCapValue(he) + v);
}

// Takes the lowest plane left in the mask, subtracts what is shielded there and passes the
// unshielded pieces on to the remaining planes, so area hidden on two planes counts once. For a 10
// by 10 rectangle, a 4 by 10 shield leaves 60; a 6 by 10 shield on the next plane that overlaps it
// by 2 by 10 removes 40 more and leaves 20.
void extShieldSubtract(ShieldRec *rec)
{
    int p = -1;
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++)
        if (PlaneMaskHasPlane(rec->planes, q)) {
            p = q;
            break;
        }
    if (p < 0)
        return;
    // Cleared before any copy is made, which is what ends the recursion.
    rec->planes &= ~PlaneNumToMaskBit(p);
    Plane *plane = extCoupleDef->cd_planes[p];
    // On the last plane nothing is left to pass on, so a search for the shielding types alone is
    // enough.
    if (rec->planes == 0) {
        DBSrPaintArea(
            nullptr, plane, &rec->r, &rec->shieldTypes,
            [](Tile *t, ClientData cd) -> int {
                ShieldRec *rec = (ShieldRec *)cd;
                Rect ov;
                if (intersect(extTileRect(t), rec->r, &ov))
                    rec->remaining -= rectArea(ov);
                return 0;
            },
            (ClientData)rec);
        return;
    }
    // All types are searched, space included, because uncovered pieces must still be checked on
    // the other planes.
    DBSrPaintArea(
        nullptr, plane, &rec->r, &DBAllTypeBits,
        [](Tile *t, ClientData cd) -> int {
            ShieldRec *rec = (ShieldRec *)cd;
            Rect ov;
            if (!intersect(extTileRect(t), rec->r, &ov))
                return 0;
            if (TTMaskHasType(&rec->shieldTypes, TiGetType(t))) {
                rec->remaining -= rectArea(ov);
                return 0;
            }
            ShieldRec copy = *rec;
            copy.r = ov;
            extShieldSubtract(&copy);
            // The copy carried the running total down; hand it back so that the next tile
            // continues from it.
            rec->remaining = copy.remaining;
            return 0;
        },
        (ClientData)rec);
}

// ---- overlap ----

struct OverlapArg {
    Tile *top;
    int topPlane;
    int botPlane;
};

// Adds the overlap between the current top tile and one tile on another plane. Tiles of the same
// node, or without a node, have no coupling to record.
int extOverlapBottom(Tile *b, ClientData cd)
{
    OverlapArg *a = (OverlapArg *)cd;
    ExtRegion *tn = extTileRegion(a->top), *bn = extTileRegion(b);
    if (tn == bn || tn == nullptr || bn == nullptr)
        return 0;
    ExtractStyle *st = ExtCurStyle;
    TileType T = TiGetType(a->top), B = TiGetType(b);
    Rect ov;
    if (!intersect(extTileRect(a->top), extTileRect(b), &ov))
        return 0;
    if (extCoupleSearchArea != nullptr) {
        GeoClip(&ov, extCoupleSearchArea);
        if (ov.r_xbot >= ov.r_xtop || ov.r_ybot >= ov.r_ytop)
            return 0;
    }
    ShieldRec rec;
    rec.r = ov;
    rec.remaining = rectArea(ov);
    if (st->overlapShieldPlanes[T][B] != 0) {
        rec.planes = st->overlapShieldPlanes[T][B];
        rec.shieldTypes = st->overlapShieldTypes[T][B];
        extShieldSubtract(&rec);
    }
    if (rec.remaining <= 0)
        return 0;
    // Where the top tile's plane ranks higher in planeOrder, the unshielded part no longer counts
    // as area over substrate. With 50 units left, areaCap 2 and overlapCap 3, the node loses 100
    // and the pair gains 150.
    if (st->planeOrder[a->topPlane] > st->planeOrder[a->botPlane])
        ((ExtNodeRegion *)tn)->cap -= rec.remaining * st->areaCap[T];
    extAddCouple(tn, bn, rec.remaining * st->overlapCap[T][B]);
    return 0;
}

// Receives a pointer to its plane number and searches the other planes under the clipped tile.
int extOverlapTop(Tile *t, ClientData cd)
{
    int P = *(int *)cd;
    ExtractStyle *st = ExtCurStyle;
    TileType T = TiGetType(t);
    Rect r = extTileRect(t);
    if (extCoupleSearchArea != nullptr)
        GeoClip(&r, extCoupleSearchArea);
    // Clipping can leave nothing, or an inverted rectangle, which must not be used as a search
    // area.
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop)
        return 0;
    OverlapArg a = {t, P, 0};
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
        if (q == P || !PlaneMaskHasPlane(st->overlapOtherPlanes[T], q))
            continue;
        a.botPlane = q;
        DBSrPaintArea(nullptr, extCoupleDef->cd_planes[q], &r, &st->overlapOtherTypes[T],
                      extOverlapBottom, (ClientData)&a);
    }
    return 0;
}

// ---- sidewall and sideoverlap ----

struct SideArg {
    ExtBoundary *b;
    ExtRegion *nearNode;
    Rect piece;
    int plane;
};

// Adds the sidewall capacitance between the edge and one far tile, in proportion to the facing
// length and inversely to the distance. The direction says on which side of the edge the far tile
// lies: 0 left, 1 above, 2 right, otherwise below.
void extSidewallFar(Tile *f, SideArg *a)
{
    ExtractStyle *st = ExtCurStyle;
    TileType I = TiGetType(a->b->inside), O = TiGetType(a->b->outside), F = TiGetType(f);
    ExtRegion *m = extTileRegion(f);
    const Rect &pc = a->piece;
    bool vertical = a->b->direction == 0 || a->b->direction == 2;
    int sep;
    switch (a->b->direction) {
    case 0: sep = pc.r_xbot - RIGHT(f); break;
    case 2: sep = LEFT(f) - pc.r_xbot; break;
    case 1: sep = BOTTOM(f) - pc.r_ybot; break;
    default: sep = pc.r_ybot - TOP(f); break;
    }
    // A far tile touching the edge itself is no sidewall: nothing to divide by.
    if (sep <= 0)
        return;
    int plo = vertical ? pc.r_ybot : pc.r_xbot, phi = vertical ? pc.r_ytop : pc.r_xtop;
    int flo = vertical ? BOTTOM(f) : LEFT(f), fhi = vertical ? TOP(f) : RIGHT(f);
    // Handles one tile n that borders f on the side facing the edge. The length is what edge, far
    // tile and n have in common, and all matching rules add up. With length 20, distance 4 and a
    // rule value of 2 the pair gains 10.
    auto term = [&](Tile *n) {
        int nlo = vertical ? BOTTOM(n) : LEFT(n), nhi = vertical ? TOP(n) : RIGHT(n);
        int ext = std::min({phi, fhi, nhi}) - std::max({plo, flo, nlo});
        if (ext <= 0)
            return;
        for (ExtSideCapRule *r = st->sidewallRules[I][O]; r != nullptr; r = r->next)
            if (TTMaskHasType(&r->nearTypes, TiGetType(n)) && TTMaskHasType(&r->farTypes, F))
                extAddCouple(a->nearNode, m, ext * r->cap / sep);
    };
    Tile *n;
    // Follows the corner stitches along the side of f that faces the edge; for a far tile on the
    // left this is its right side, from top to bottom.
    switch (a->b->direction) {
    case 0:
        for (n = TR(f); TOP(n) > BOTTOM(f); n = LB(n)) term(n);
        break;
    case 2:
        for (n = BL(f); BOTTOM(n) < TOP(f); n = RT(n)) term(n);
        break;
    case 1:
        for (n = LB(f); LEFT(n) < RIGHT(f); n = TR(n)) term(n);
        break;
    default:
        for (n = RT(f); RIGHT(n) > LEFT(f); n = BL(n)) term(n);
        break;
    }
}

// Adds the coupling between an edge and the material g found in the strip just outside it, or
// raises the node's own capacitance where g is space.
void extSideOverlapTile(Tile *g, SideArg *a, const Rect &strip)
{
    ExtractStyle *st = ExtCurStyle;
    ExtRegion *gn = extTileRegion(g);
    if (gn != nullptr && gn == a->nearNode)
        return;
    TileType I = TiGetType(a->b->inside), O = TiGetType(a->b->outside), G = TiGetType(g);
    const Rect &pc = a->piece;
    bool vertical = a->b->direction == 0 || a->b->direction == 2;
    int L = vertical ? std::min(pc.r_ytop, TOP(g)) - std::max(pc.r_ybot, BOTTOM(g))
                     : std::min(pc.r_xtop, RIGHT(g)) - std::max(pc.r_xbot, LEFT(g));
    ShieldRec rec;
    rec.r = extTileRect(g);
    GeoClip(&rec.r, &strip);
    // The strip is one unit wide, so the clipped area equals the length along the edge. This lets
    // extShieldSubtract, which counts area, be used for lengths.
    if (rectArea(rec.r) != L)
        ReportBotch("extSideOverlap");
    double sum = 0.0;
    int covered = 0;
    for (ExtSideCapRule *r = st->sideOverlapRules[I][O]; r != nullptr; r = r->next) {
        // Space occurs on all planes, so a rule for space applies only while its own plane is
        // being searched; otherwise it would count once per plane.
        if (!TTMaskHasType(&r->nearTypes, G) || (G == TT_SPACE && a->plane != r->plane))
            continue;
        Rect keep = rec.r;
        // Each rule starts again from the full length and the full plane mask, since the previous
        // run changed both. In these rules farTypes holds the shielding types.
        rec.remaining = L;
        if (st->sideOverlapShieldPlanes[I][G] != 0) {
            rec.planes = st->sideOverlapShieldPlanes[I][G];
            rec.shieldTypes = r->farTypes;
            extShieldSubtract(&rec);
            rec.r = keep;
        }
        sum += rec.remaining * r->cap;
        covered += rec.remaining;
    }
    ExtNodeRegion *nearNode = (ExtNodeRegion *)a->nearNode;
    // Nothing to couple to here, so the sum goes to the node itself.
    if (G == TT_SPACE) {
        nearNode->cap += sum;
        return;
    }
    if (gn == nullptr)
        return;
    extAddCouple(a->nearNode, gn, sum);
    // Perimeter capacitance is taken back only for material on a lower plane. Several rules can
    // cover the same length: two unshielded rules over length 10 give covered 20, but no more than
    // 10 may be removed.
    if (st->planeOrder[DBTypePlaneTbl[G]] < st->planeOrder[DBTypePlaneTbl[I]])
        nearNode->cap -= std::min(covered, L) * st->perimCap[I][O];
}

// Prepares one edge for both kinds of side coupling. Edges whose pair of types has no rules of
// either kind are dropped at once.
int extSideEdge(ExtBoundary *b, ClientData)
{
    ExtractStyle *st = ExtCurStyle;
    TileType I = TiGetType(b->inside), O = TiGetType(b->outside);
    if (st->sidewallRules[I][O] == nullptr && st->sideOverlapRules[I][O] == nullptr)
        return 0;
    Rect pc = b->segment;
    if (extCoupleSearchArea != nullptr) {
        GeoClip(&pc, extCoupleSearchArea);
        // An edge has zero thickness, so equal coordinates are normal here and only an inverted
        // box means it lies outside. The next test drops edges clipped down to a point.
        if (pc.r_xbot > pc.r_xtop || pc.r_ybot > pc.r_ytop)
            return 0;
        if ((pc.r_xtop - pc.r_xbot) + (pc.r_ytop - pc.r_ybot) == 0)
            return 0;
    }
    SideArg a;
    a.b = b;
    a.nearNode = extTileRegion(b->inside);
    a.piece = pc;
    if (a.nearNode == nullptr)
        return 0;
    // Both boxes grow from the edge to its outside. The halo is not clipped again, so a far tile
    // beyond the search area still couples to an edge within it.
    Rect halo = pc, strip = pc;
    int h = st->sideHalo;
    switch (b->direction) {
    case 0: halo.r_xbot -= h; strip.r_xbot -= 1; break;
    case 1: halo.r_ytop += h; strip.r_ytop += 1; break;
    case 2: halo.r_xtop += h; strip.r_xtop += 1; break;
    default: halo.r_ybot -= h; strip.r_ybot -= 1; break;
    }
    if (st->sidewallRules[I][O] != nullptr && h > 0) {
        struct FarArg {
            SideArg *a;
        } fa = {&a};
        // Sidewall coupling is sought on the plane of the inside type alone.
        DBSrPaintArea(
            nullptr, extCoupleDef->cd_planes[DBTypePlaneTbl[I]], &halo, &st->sidewallFarTypes[I][O],
            [](Tile *f, ClientData cd) -> int {
                SideArg *a = ((FarArg *)cd)->a;
                ExtRegion *m = extTileRegion(f);
                if (m == nullptr || m == a->nearNode)
                    return 0;
                extSidewallFar(f, a);
                return 0;
            },
            (ClientData)&fa);
    }
    if (st->sideOverlapRules[I][O] != nullptr) {
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
            if (!PlaneMaskHasPlane(st->sideOverlapPlanes[I][O], p))
                continue;
            b->plane = p;
            a.plane = p;
            struct OvArg {
                SideArg *a;
                Rect strip;
            } oa = {&a, strip};
            DBSrPaintArea(
                nullptr, extCoupleDef->cd_planes[p], &strip, &st->sideOverlapTypes[I][O],
                [](Tile *g, ClientData cd) -> int {
                    OvArg *oa = (OvArg *)cd;
                    extSideOverlapTile(g, oa->a, oa->strip);
                    return 0;
                },
                (ClientData)&oa);
        }
    }
    return 0;
}

// Hands extSideEdge those edges of the tile where the type outside is one that its own type can
// couple across.
int extSideTile(Tile *t, ClientData)
{
    ExtWalkPerimeter(t, &ExtCurStyle->sideCapOutTypes[TiGetType(t)], extSideEdge, nullptr);
    return 0;
}
} // namespace

// An entry's value: the capacitance first, then the entry's serial, so
// that files list the pairs in the order they were met, the same on every
// run whatever the addresses of the nodes.
namespace {
struct CapValue {
    double cap;
    long serial;
};
// Never reset, so serials stay distinct across tables; only their order matters.
long extCapSerial = 0;

// Gives an entry its record on first use. Merely reading a value through extGetCapValue therefore
// also creates a zero record and takes a serial.
CapValue *extCapRecord(HashEntry *he)
{
    if (he->h_value == nullptr) {
        CapValue *v = (CapValue *)mallocZamix(sizeof(CapValue));
        v->cap = 0.0;
        v->serial = extCapSerial++;
        he->h_value = (ClientData)v;
    }
    return (CapValue *)he->h_value;
}
}

double extGetCapValue(HashEntry *he)
{
    return extCapRecord(he)->cap;
}

void extSetCapValue(HashEntry *he, double value)
{
    extCapRecord(he)->cap = value;
}

// Fills out with the table's entries by ascending serial, discarding its former contents.
void extSortCapEntries(HashTable *table, std::vector<HashEntry *> *out)
{
    HashSearch hs;
    HashStartSearch(&hs);
    out->clear();
    for (HashEntry *he; (he = HashNext(table, &hs)) != nullptr;) {
        // The comparison below reads the record without a check, so it has to exist by then.
        extCapRecord(he);
        out->push_back(he);
    }
    std::sort(out->begin(), out->end(), [](HashEntry *a, HashEntry *b) {
        return ((CapValue *)a->h_value)->serial < ((CapValue *)b->h_value)->serial;
    });
}

// The key is ordered by address, which can differ between runs; ordering by position makes the
// printed pair repeatable.
void extCapPair(HashEntry *he, ExtRegion **first, ExtRegion **second)
{
    ExtRegion *a = (ExtRegion *)he->h_key.h_words[0], *b = (ExtRegion *)he->h_key.h_words[1];
    // The lower node (plane, then x, then y) first.
    bool swap = b->plane < a->plane || (b->plane == a->plane && (b->x < a->x || (b->x == a->x && b->y < a->y)));
    *first = swap ? b : a;
    *second = swap ? a : b;
}

// Frees the records while the entries can still be walked, then the table itself, which needs
// HashInit before it is used again.
void extFreeCapTable(HashTable *table)
{
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(table, &hs)) != nullptr;)
        if (he->h_value != nullptr) {
            freeZamix(he->h_value);
            he->h_value = nullptr;
        }
    HashKill(table);
}

// Adds the coupling of def to table, which must be initialised already. Nodes must have been
// collected on the tiles first, since the callbacks find them there and lower or raise their cap
// in place. A null area means the whole plane. For each plane the overlap search runs before the
// edge search.
void ExtComputeCoupling(CellDef *def, HashTable *table, const Rect *area)
{
    ExtractStyle *st = ExtCurStyle;
    HashTable *savedHash = extCoupleHash;
    const Rect *savedArea = extCoupleSearchArea;
    CellDef *savedDef = extCoupleDef;
    extCoupleHash = table;
    extCoupleSearchArea = area;
    extCoupleDef = def;
    const Rect *search = area != nullptr ? area : &TiPlaneRect;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (PlaneMaskHasPlane(st->overlapPlanes, p))
            DBSrPaintArea(nullptr, def->cd_planes[p], search, &st->overlapTypesOnPlane[p],
                          extOverlapTop, (ClientData)&p);
        if (PlaneMaskHasPlane(st->sideCapPlanes, p))
            DBSrPaintArea(nullptr, def->cd_planes[p], search, &st->sideCapTypesOnPlane[p],
                          extSideTile, nullptr);
    }
    // Gives an enclosing caller its context back.
    extCoupleHash = savedHash;
    extCoupleSearchArea = savedArea;
    extCoupleDef = savedDef;
}

// Writes the pairs in order of serial, scaled by cscale and with six significant digits. Unlike
// the array version it takes names straight from the regions. Values of exactly zero are left out.
void extWriteCoupling(HashTable *table, FILE *f)
{
    std::vector<HashEntry *> entries;
    extSortCapEntries(table, &entries);
    for (HashEntry *he : entries) {
        double v = extGetCapValue(he) / ExtCurStyle->cscale;
        if (v == 0.0)
            continue;
        ExtRegion *a, *b;
        extCapPair(he, &a, &b);
        fprintf(f, "cap \"%s\" ", ExtRegionName(a));
        fprintf(f, "\"%s\" %.6g\n", ExtRegionName(b), v);
    }
}

// Integer plane geometry: points, rectangles, orthogonal transforms,
// position codes and the pieces of a rectangle outside another.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "utils/utils.h"

// Moves, combines and compares integer points and rectangles, and names the directions between
// them. A Transform holds a 2x2 matrix (a, b, d, e) and an offset (c, f). The inverse, the
// position mapping and the decomposition count on that matrix being a mirror or quarter-turn one
// with entries -1, 0 or 1. Position codes run clockwise in steps of 45 degrees, so turning a
// direction is modular arithmetic on its code. Beyond the constant tables nothing here keeps
// state, and results go to the caller's storage or to a callback.
const Transform GeoIdentityTransform = {1, 0, 0, 0, 1, 0};
const Rect GeoNullRect = {{0, 0}, {0, 0}};
const Transform GeoUpsideDownTransform = {1, 0, 0, 0, -1, 0};
const Transform GeoSidewaysTransform = {-1, 0, 0, 0, 1, 0};
const Transform Geo90Transform = {0, 1, 0, -1, 0, 0};
const Transform Geo180Transform = {-1, 0, 0, 0, -1, 0};
const Transform Geo270Transform = {0, -1, 0, 1, 0, 0};

// Indexed by position code, so the order must follow the GEO_ numbering. Centre maps to itself;
// the others lie four steps round, as with northeast (2) and southwest (6).
const int GeoOppositePos[9] = {
    GEO_CENTER, GEO_SOUTH, GEO_SOUTHWEST, GEO_WEST, GEO_NORTHWEST,
    GEO_NORTH, GEO_NORTHEAST, GEO_EAST, GEO_SOUTHEAST,
};

// Direction and position names, looked up by unique prefix.
struct geoPosName {
    const char *pos_name;   // first: the lookup reads the name here
    int pos_value;
    bool pos_manhattan;
};

// The row with the null name ends the table, and the listing loop in GeoNameToPos stops on it.
// Centre counts as not Manhattan, so a Manhattan-only lookup refuses it along with the diagonals.
static const geoPosName geoPosTable[] = {
    {"bottom", GEO_SOUTH, true},
    {"center", GEO_CENTER, false},
    {"down", GEO_SOUTH, true},
    {"e", GEO_EAST, true},
    {"east", GEO_EAST, true},
    {"left", GEO_WEST, true},
    {"n", GEO_NORTH, true},
    {"ne", GEO_NORTHEAST, false},
    {"north", GEO_NORTH, true},
    {"northeast", GEO_NORTHEAST, false},
    {"northwest", GEO_NORTHWEST, false},
    {"nw", GEO_NORTHWEST, false},
    {"right", GEO_EAST, true},
    {"s", GEO_SOUTH, true},
    {"se", GEO_SOUTHEAST, false},
    {"south", GEO_SOUTH, true},
    {"southeast", GEO_SOUTHEAST, false},
    {"southwest", GEO_SOUTHWEST, false},
    {"sw", GEO_SOUTHWEST, false},
    {"top", GEO_NORTH, true},
    {"up", GEO_NORTH, true},
    {"w", GEO_WEST, true},
    {"west", GEO_WEST, true},
    {nullptr, 0, false},
};

void GeoTransPoint(const Transform *t, const Point *p, Point *result)
{
    // Both sums are finished before either store, because p and result may be the same point.
    int x = t->t_a * p->p_x + t->t_b * p->p_y + t->t_c;
    int y = t->t_d * p->p_x + t->t_e * p->p_y + t->t_f;
    result->p_x = x;
    result->p_y = y;
}

GeoWideRect GeoWiden(const Rect *r)
{
    return GeoWideRect{r->r_xbot, r->r_ybot, r->r_xtop, r->r_ytop};
}

// The corners are long long, so each product and sum is done in 64 bits: an xtop of 2000000000
// moved by 2000000000 gives 4000000000 instead of overflowing. A turn or mirror can swap the
// corners, hence the min and max.
GeoWideRect GeoTransWide(const Transform *t, const GeoWideRect &r)
{
    long long x1 = t->t_a * r.xbot + t->t_b * r.ybot + t->t_c;
    long long y1 = t->t_d * r.xbot + t->t_e * r.ybot + t->t_f;
    long long x2 = t->t_a * r.xtop + t->t_b * r.ytop + t->t_c;
    long long y2 = t->t_d * r.xtop + t->t_e * r.ytop + t->t_f;
    return GeoWideRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// When this holds for a canonical r, its four coordinates also fit an int, since they lie between
// those of area.
bool GeoWideInside(const GeoWideRect &r, const Rect *area)
{
    return r.xbot >= area->r_xbot && r.ybot >= area->r_ybot && r.xtop <= area->r_xtop
           && r.ytop <= area->r_ytop;
}

void GeoTransRect(const Transform *t, const Rect *r, Rect *result)
{
    int x1 = t->t_a * r->r_xbot + t->t_b * r->r_ybot + t->t_c;
    int y1 = t->t_d * r->r_xbot + t->t_e * r->r_ybot + t->t_f;
    int x2 = t->t_a * r->r_xtop + t->t_b * r->r_ytop + t->t_c;
    int y2 = t->t_d * r->r_xtop + t->t_e * r->r_ytop + t->t_f;
    // Mirrors and turns can exchange low and high edges, so each axis is put in order again.
    // Geo90Transform takes (0,0)-(4,2) to corners (0,0) and (2,-4), stored as (0,-4)-(2,0).
    if (x1 <= x2) {
        result->r_xbot = x1;
        result->r_xtop = x2;
    } else {
        result->r_xbot = x2;
        result->r_xtop = x1;
    }
    if (y1 <= y2) {
        result->r_ybot = y1;
        result->r_ytop = y2;
    } else {
        result->r_ybot = y2;
        result->r_ytop = y1;
    }
}

// The shift happens after t, so it is simply added to the offset; GeoTransTranslate shifts before
// t instead.
void GeoTranslateTrans(const Transform *t, int dx, int dy, Transform *result)
{
    result->t_a = t->t_a;
    result->t_b = t->t_b;
    result->t_c = t->t_c + dx;
    result->t_d = t->t_d;
    result->t_e = t->t_e;
    result->t_f = t->t_f + dy;
}

void GeoTransTranslate(int dx, int dy, const Transform *t, Transform *result)
{
    // The shift comes before t, so it passes through the matrix too. With dx 5, dy 0 and
    // Geo90Transform the offset becomes (0, -5), where GeoTranslateTrans would give (5, 0).
    int c = dx * t->t_a + dy * t->t_b + t->t_c;
    int f = dx * t->t_d + dy * t->t_e + t->t_f;
    result->t_a = t->t_a;
    result->t_b = t->t_b;
    result->t_d = t->t_d;
    result->t_e = t->t_e;
    result->t_c = c;
    result->t_f = f;
}

void GeoTransTrans(const Transform *first, const Transform *second, Transform *result)
{
    // Built in a local because result may be first or second, and the later sums still read their
    // fields. The offset of first goes through the matrix of second before the offset of second is
    // added.
    Transform r;
    r.t_a = first->t_a * second->t_a + first->t_d * second->t_b;
    r.t_b = first->t_b * second->t_a + first->t_e * second->t_b;
    r.t_c = first->t_c * second->t_a + first->t_f * second->t_b + second->t_c;
    r.t_d = first->t_a * second->t_d + first->t_d * second->t_e;
    r.t_e = first->t_b * second->t_d + first->t_e * second->t_e;
    r.t_f = first->t_c * second->t_d + first->t_f * second->t_e + second->t_f;
    *result = r;
}

void GeoInvertTrans(const Transform *t, Transform *result)
{
    // Undo the translation, then apply the transposed (inverse) matrix.
    Transform shift = {1, 0, -t->t_c, 0, 1, -t->t_f};
    // Transposing inverts the matrix only because it is orthogonal; a scaling transform would come
    // out wrong. For Geo90Transform with t_c 10, (0,3) maps to (13,0); the inverse shifts that to
    // (3,0) and turns it back to (0,3).
    Transform transposed = {t->t_a, t->t_d, 0, t->t_b, t->t_e, 0};
    GeoTransTrans(&shift, &transposed, result);
}

int GeoTransPos(const Transform *t, int pos)
{
    // Centre has no direction to turn, and codes outside the compass range pass through unchanged.
    if (pos < 1 || pos > 8)
        return pos;

    // Working from 0 to 7 makes a half turn plus 4 and a clockwise quarter turn plus 2. With
    // Geo90Transform north (1) becomes q = 0 + 2, which is code 3, east.
    int q = pos - 1;
    if (t->t_a < 0)
        q += 4;
    else if (t->t_a == 0)
        q += (t->t_b < 0) ? 6 : 2;
    while (q > 7)
        q -= 8;
    pos = q + 1;

    // A mirror shows as unequal a and e, or, when x and y are exchanged, as equal b and d. The
    // turn above was chosen from the x row alone, so a mirrored transform still needs north and
    // south swapped. GeoSidewaysTransform takes north to south by the half turn, and the swap
    // brings it back to north.
    bool mirror = (t->t_a != t->t_e) || (t->t_a == 0 && t->t_e == 0 && t->t_b == t->t_d);
    if (mirror) {
        switch (pos) {
        case GEO_NORTH: pos = GEO_SOUTH; break;
        case GEO_SOUTH: pos = GEO_NORTH; break;
        case GEO_NORTHEAST: pos = GEO_SOUTHEAST; break;
        case GEO_SOUTHEAST: pos = GEO_NORTHEAST; break;
        case GEO_NORTHWEST: pos = GEO_SOUTHWEST; break;
        case GEO_SOUTHWEST: pos = GEO_NORTHWEST; break;
        default: break;
        }
    }
    return pos;
}

int GeoNameToPos(const char *name, bool manhattanOnly, bool verbose)
{
    // The entry size is the stride by which the lookup steps from one name to the next.
    int n = LookupStruct(name, geoPosTable, (int) sizeof geoPosTable[0]);
    bool notManhattan = false;
    if (n >= 0) {
        if (!manhattanOnly || geoPosTable[n].pos_manhattan)
            return geoPosTable[n].pos_value;
        // A known name of the wrong kind is reported to the caller as -2, like an unknown one; the
        // flag is kept so that the message can tell them apart.
        notManhattan = true;
        n = -2;
    }
    if (!verbose)
        return n;

    if (notManhattan)
        TxError("\"%s\" is not a Manhattan direction or position.\n", name);
    else if (n == -2)
        TxError("\"%s\" is not a valid direction or position.\n", name);
    else
        TxError("\"%s\" is ambiguous.\n", name);
    TxError("Legal directions/positions are:\n\t");
    bool first = true;
    for (const geoPosName *pp = geoPosTable; pp->pos_name != nullptr; pp++) {
        if (manhattanOnly && !pp->pos_manhattan)
            continue;
        // The first name goes out without a comma, and skipped diagonals do not count as first.
        TxError(first ? "%s" : ",%s", pp->pos_name);
        first = false;
    }
    TxError("\n");
    return n;
}

const char *GeoPosToName(int pos)
{
    switch (pos) {
    case GEO_CENTER: return "CENTER";
    case GEO_NORTH: return "NORTH";
    case GEO_NORTHEAST: return "NORTHEAST";
    case GEO_EAST: return "EAST";
    case GEO_SOUTHEAST: return "SOTHEAST";
    case GEO_SOUTH: return "SOUTH";
    case GEO_SOUTHWEST: return "SOUTHWEST";
    case GEO_WEST: return "WEST";
    case GEO_NORTHWEST: return "NORTHWEST";
    // Unknown codes yield a printable string, so the result can go straight into a message.
    default: return "*ILLEGAL*";
    }
}

// Widens target to cover r; TRUE when it changed.
static inline bool geoWiden(const Rect *r, Rect *target)
{
    bool changed = false;
    if (r->r_xbot < target->r_xbot) { target->r_xbot = r->r_xbot; changed = true; }
    if (r->r_ybot < target->r_ybot) { target->r_ybot = r->r_ybot; changed = true; }
    if (r->r_xtop > target->r_xtop) { target->r_xtop = r->r_xtop; changed = true; }
    if (r->r_ytop > target->r_ytop) { target->r_ytop = r->r_ytop; changed = true; }
    return changed;
}

bool GeoInclude(const Rect *r, Rect *target)
{
    // A rectangle of zero width or height adds nothing here, even if it lies outside target.
    if (r->r_xbot >= r->r_xtop || r->r_ybot >= r->r_ytop)
        return false;
    // An empty target is replaced, not widened, so a box started at GeoNullRect does not drag the
    // origin in.
    if (target->r_xbot >= target->r_xtop || target->r_ybot >= target->r_ytop) {
        *target = *r;
        return true;
    }
    return geoWiden(r, target);
}

bool GeoIncludeAll(const Rect *r, Rect *target)
{
    // Only an inverted target counts as unset. GeoNullRect is a real point here: adding
    // (5,5)-(6,6) to it gives (0,0)-(6,6). This test comes first, so an unset target takes r even
    // when r is inverted.
    if (target->r_xbot > target->r_xtop || target->r_ybot > target->r_ytop) {
        *target = *r;
        return true;
    }
    if (r->r_xbot > r->r_xtop || r->r_ybot > r->r_ytop)
        return false;
    return geoWiden(r, target);
}

void GeoIncludePoint(const Point *p, Rect *target)
{
    // As in GeoIncludeAll, a box must start inverted for its first point to replace it; one
    // started at GeoNullRect keeps the origin.
    if (target->r_xtop < target->r_xbot || target->r_ytop < target->r_ybot) {
        target->r_ll = *p;
        target->r_ur = *p;
        return;
    }
    if (p->p_x < target->r_xbot) target->r_xbot = p->p_x;
    if (p->p_y < target->r_ybot) target->r_ybot = p->p_y;
    if (p->p_x > target->r_xtop) target->r_xtop = p->p_x;
    if (p->p_y > target->r_ytop) target->r_ytop = p->p_y;
}

void GeoClip(Rect *r, const Rect *area)
{
    // The edges move independently, so an x range of 0 to 2 clipped to 5 to 9 ends as 5 to 2.
    // Callers must test for that before using r as an area.
    if (r->r_xbot < area->r_xbot) r->r_xbot = area->r_xbot;
    if (r->r_ybot < area->r_ybot) r->r_ybot = area->r_ybot;
    if (r->r_xtop > area->r_xtop) r->r_xtop = area->r_xtop;
    if (r->r_ytop > area->r_ytop) r->r_ytop = area->r_ytop;
}

// The point may end up on the top or right edge of area, which is outside the half-open range a
// tile covers.
void GeoClipPoint(Point *p, const Rect *area)
{
    if (p->p_x < area->r_xbot) p->p_x = area->r_xbot;
    if (p->p_y < area->r_ybot) p->p_y = area->r_ybot;
    if (p->p_x > area->r_xtop) p->p_x = area->r_xtop;
    if (p->p_y > area->r_ytop) p->p_y = area->r_ytop;
}

void GeoCanonicalRect(const Rect *r, Rect *result)
{
    // Collected in a local so that result may be r itself.
    Rect c;
    c.r_xbot = r->r_xbot <= r->r_xtop ? r->r_xbot : r->r_xtop;
    c.r_xtop = r->r_xbot <= r->r_xtop ? r->r_xtop : r->r_xbot;
    c.r_ybot = r->r_ybot <= r->r_ytop ? r->r_ybot : r->r_ytop;
    c.r_ytop = r->r_ybot <= r->r_ytop ? r->r_ytop : r->r_ybot;
    *result = c;
}

bool GeoDisjoint(const Rect *area, const Rect *clip,
                 bool (*func)(Rect *piece, ClientData cdata), ClientData cdata)
{
    if (area == nullptr) {
        ReportBotch("GeoDisjoint");
        return false;
    }
    Rect piece;
    // Rectangles that merely share an edge count as disjoint, so area is then passed on whole, as
    // one piece.
    if (clip == nullptr || area->r_xbot >= clip->r_xtop || clip->r_xbot >= area->r_xtop
        || area->r_ybot >= clip->r_ytop || clip->r_ybot >= area->r_ytop) {
        piece = *area;
        return (*func)(&piece, cdata);
    }

    // Every piece is offered even after one has failed.
    Rect w = *area;
    // w is the part of area not yet handed out, and shrinks after each cut so that pieces never
    // overlap. For area (0,0)-(10,10) and clip (3,3)-(6,6) the pieces are (0,6)-(10,10),
    // (0,0)-(10,3), (6,3)-(10,6) and (0,3)-(3,6). If clip covers area, func is not called and the
    // result is true.
    bool ok = true;
    if (clip->r_ytop < w.r_ytop) {
        // The piece is copied afresh from w for each call, so a callback may change it without
        // upsetting later pieces.
        piece = w;
        piece.r_ybot = clip->r_ytop;
        if (!(*func)(&piece, cdata)) ok = false;
        w.r_ytop = clip->r_ytop;
    }
    if (clip->r_ybot > w.r_ybot) {
        piece = w;
        piece.r_ytop = clip->r_ybot;
        if (!(*func)(&piece, cdata)) ok = false;
        w.r_ybot = clip->r_ybot;
    }
    if (clip->r_xtop < w.r_xtop) {
        piece = w;
        piece.r_xbot = clip->r_xtop;
        if (!(*func)(&piece, cdata)) ok = false;
        w.r_xtop = clip->r_xtop;
    }
    if (clip->r_xbot > w.r_xbot) {
        piece = w;
        piece.r_xtop = clip->r_xbot;
        if (!(*func)(&piece, cdata)) ok = false;
        w.r_xbot = clip->r_xbot;
    }
    return ok;
}

// Gives the length of an offset along one axis. When both parts are non-zero y is ignored, so
// (3,4) gives 3.
int GeoPointExtent(const Point *p)
{
    return p->p_x != 0 ? abs(p->p_x) : abs(p->p_y);
}

// Only coordinates are compared, so a point on the extension of an edge counts as being on it. At
// a corner west or east wins over south or north.
int GeoPointSide(const Rect *r, const Point *p)
{
    if (p->p_x == r->r_xbot) return GEO_WEST;
    if (p->p_x == r->r_xtop) return GEO_EAST;
    if (p->p_y == r->r_ybot) return GEO_SOUTH;
    if (p->p_y == r->r_ytop) return GEO_NORTH;
    return GEO_CENTER;
}

// The answer is the side of r where other begins. Overlap along the shared line is not checked, so
// callers must already know that the two touch.
int GeoRectSide(const Rect *r, const Rect *other)
{
    if (r->r_xbot == other->r_xtop) return GEO_WEST;
    if (r->r_xtop == other->r_xbot) return GEO_EAST;
    if (r->r_ybot == other->r_ytop) return GEO_SOUTH;
    if (r->r_ytop == other->r_ybot) return GEO_NORTH;
    return GEO_CENTER;
}

int geoTrueFunc()
{
    return 1;
}

// Splits t into an optional y mirror done first and then a clockwise turn of 0, 90, 180 or 270
// degrees; the offset is ignored.
void GeoDecomposeTransform(const Transform *t, bool *upsideDown, int *angle)
{
    Transform copy = *t;
    copy.t_c = 0;
    copy.t_f = 0;
    // Each quarter turn and each of its mirrored forms gives these three tests a different parity:
    // identity yields 0^1^1 = 0, GeoUpsideDownTransform 0^1^0 = 1.
    bool flip = (copy.t_a == 0) ^ (copy.t_b == copy.t_d) ^ (copy.t_a == copy.t_e);
    Transform r;
    if (flip)
        GeoTransTrans(&copy, &GeoUpsideDownTransform, &r);
    else
        r = copy;
    if (r.t_a != r.t_e)
        ReportBotch("GeoDecomposeTransform");

    int a = 0;
    if (r.t_b != 0) {
        a += 90;
        // Mirroring a second time leaves the inverse of the wanted turn, so 90 and 270 trade
        // places. With b = d = 1 and a = e = 0, r.t_b is 1 and the angle is 90 + 180 = 270.
        if (flip)
            a += 180;
    }
    if (r.t_a < 0 || r.t_b < 0)
        a += 180;
    if (a > 270)
        a -= 360;
    *upsideDown = flip;
    *angle = a;
}

void PrintTrans(const Transform *t)
{
    TxPrintf("Translate: (%d, %d)\n", t->t_c, t->t_f);
    // The matrix is printed transposed: each row shows where one unit vector goes, so
    // Geo90Transform prints 0 -1 and then 1 0.
    TxPrintf("%d\t%d\n", t->t_a, t->t_d);
    TxPrintf("%d\t%d\n", t->t_b, t->t_e);
}

void PrintRect(const Rect *r)
{
    TxPrintf("(%d,%d) :: (%d,%d)\n", r->r_xbot, r->r_ybot, r->r_xtop, r->r_ytop);
}

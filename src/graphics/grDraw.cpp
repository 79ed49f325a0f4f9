// Clipped drawing: boxes, lines and text in the current display style,
// clipped to the locked area and kept off the parts of the locked window
// that windows above it cover.
#include <cstdlib>

#include "graphics/grInt.h"
#include "textio/textio.h"

// Turns boxes, lines and labels into calls through the driver's procedure pointers, after cutting
// them to grCurClip and removing what the rectangles on the grCurObscure list cover. Choosing a
// style only records it in grCurStyle; the next primitive sends it, so several changes in a row
// cost one transmission. Filled areas are split into rectangles by GrDisjoint, while outlines,
// crosses and free lines are cut into segments by GrClipLine. Boxes untouched by clip border and
// cover skip the splitting and go straight to the driver. Text is placed, and if wanted shrunk and
// shifted, here, but its covered parts are left to the driver's text procedure.
GrCurrentStyle grCurStyle = {0, 0, 0, GR_FILL_SOLID, 0, false};
// Holds the box of the latest grid request uncut, because the driver gets the grid's geometry and
// the area to fill as separate arguments.
Rect grGridRect;
// Counts calls of GrClipBox, including those whose box turns out to be invisible.
int grNumRects = 0;

// A style number out of range leaves the current style in force. Clearing sent is what makes the
// new values reach the driver.
void GrSetStuff(int style)
{
    if (style < 0 || style >= GR_NUM_STYLES) return;
    const GrDisplayStyle *ds = &GrDisplayStyles[style];
    grCurStyle.mask = ds->mask;
    grCurStyle.color = ds->color;
    grCurStyle.outline = ds->outline;
    grCurStyle.fill = ds->fill;
    grCurStyle.stipple = ds->stipple;
    grCurStyle.sent = false;
}

// The fill kind is not sent: GrClipBox reads it to choose which procedures to call.
void grSendStyle()
{
    (*GrSetWMandCProc)(grCurStyle.mask, grCurStyle.color);
    (*GrSetLineStyleProc)(grCurStyle.outline);
    (*GrSetStippleProc)(grCurStyle.stipple);
    grCurStyle.sent = true;
}

// What every primitive does first.
static inline void grDrawStart()
{
    if (grLockedWindow == nullptr) grNoLock();
    if (!grCurStyle.sent) grSendStyle();
}

static bool grTouchesObscure(const Rect *r)
{
    for (LinkedRect *o = grCurObscure; o != nullptr; o = o->r_next)
        if (grShare(&o->r_r, r)) return true;
    return false;
}

// ---- pieces of areas ----

bool GrDisjoint(Rect *area, Rect *box, bool (*func)(Rect *, ClientData), ClientData cd)
{
    // A null area is reported as an internal error and func is not called.
    if (area == nullptr) {
        ReportBotch("GrDisjoint");
        return false;
    }
    // Without overlap the area goes to func whole, in a single call.
    if (box == nullptr || !grShare(area, box)) return (*func)(area, cd);

    // r shrinks after each cut, so the pieces never overlap. Area (0,0)-(9,9) with box (3,3)-(5,5)
    // gives top (0,6)-(9,9), bottom (0,0)-(9,2), right (6,3)-(9,5) and left (0,3)-(2,5). Bounds
    // are inclusive, hence the steps of one.
    Rect r = *area, piece;
    // One false answer makes the result false, but the remaining pieces are still handed out.
    bool result = true;
    if (box->r_ytop < r.r_ytop) {  // top, full width
        piece = r;
        piece.r_ybot = box->r_ytop + 1;
        if (!(*func)(&piece, cd)) result = false;
        r.r_ytop = box->r_ytop;
    }
    if (box->r_ybot > r.r_ybot) {  // bottom, full width
        piece = r;
        piece.r_ytop = box->r_ybot - 1;
        if (!(*func)(&piece, cd)) result = false;
        r.r_ybot = box->r_ybot;
    }
    if (box->r_xtop < r.r_xtop) {  // right, between the two
        piece = r;
        piece.r_xbot = box->r_xtop + 1;
        if (!(*func)(&piece, cd)) result = false;
        r.r_xtop = box->r_xtop;
    }
    if (box->r_xbot > r.r_xbot) {  // left
        piece = r;
        piece.r_xtop = box->r_xbot - 1;
        if (!(*func)(&piece, cd)) result = false;
    }
    return result;
}

// Inserts a piece at the link the client data points to, and moves that
// link past it, so pieces come out in order where the split one was.
static bool grAddPiece(Rect *r, ClientData cd)
{
    // The extra level of pointer reaches grObscureSubtract's own link variable, so its loop
    // resumes behind the new pieces, which already lie outside o.
    LinkedRect ***where = (LinkedRect ***) cd;
    LinkedRect *lr = (LinkedRect *) mallocZamix(sizeof(LinkedRect));
    lr->r_r = *r;
    lr->r_next = **where;
    **where = lr;
    *where = &lr->r_next;
    return true;
}

// Replaces every piece that touches o by its parts outside o.
static void grObscureSubtract(Rect *o, LinkedRect **list)
{
    LinkedRect **link = list;
    while (*link != nullptr) {
        LinkedRect *piece = *link;
        if (!grShare(&piece->r_r, o)) {
            link = &piece->r_next;
            continue;
        }
        *link = piece->r_next;
        // The rectangle is copied out because its piece is freed before the split. If o covers it
        // entirely, GrDisjoint hands out nothing and the piece simply disappears.
        Rect r = piece->r_r;
        freeZamix(piece);
        GrDisjoint(&r, o, grAddPiece, (ClientData) &link);
    }
}

// Starts with the area as a single piece, subtracts each cover in turn from all that is left, then
// draws and frees the remainder. A fully covered area leaves an empty list and draws nothing.
static void grObscuredFill(Rect *area)
{
    LinkedRect *pieces = (LinkedRect *) mallocZamix(sizeof(LinkedRect));
    pieces->r_r = *area;
    pieces->r_next = nullptr;
    for (LinkedRect *o = grCurObscure; o != nullptr; o = o->r_next)
        if (grShare(&o->r_r, area)) grObscureSubtract(&o->r_r, &pieces);
    while (pieces != nullptr) {
        // Each piece passes the same grGridRect, and only the area to be filled differs.
        if (grCurStyle.fill == GR_FILL_GRID)
            (*GrDrawGridProc)(&grGridRect, grCurStyle.outline, &pieces->r_r);
        else
            (*GrFillRectProc)(&pieces->r_r);
        LinkedRect *next = pieces->r_next;
        freeZamix(pieces);
        pieces = next;
    }
}

// ---- boxes ----

static inline void grBoxLine(bool clipped, int x1, int y1, int x2, int y2)
{
    // The direct call is right only for a line known to lie inside the clip and clear of every
    // cover.
    if (clipped)
        GrClipLine(x1, y1, x2, y2);
    else
        (*GrDrawLineProc)(x1, y1, x2, y2);
}

// Fills first and draws outline and cross afterwards, so that the lines end up on top of the fill.
void GrClipBox(Rect *prect)
{
    grNumRects++;
    grDrawStart();

    int fill = grCurStyle.fill;
    Rect box = *prect;
    // For a grid the argument describes the grid, not its extent: the area drawn is the entire
    // clip rectangle, and an empty clip ends the call.
    if (fill == GR_FILL_GRID) {
        grGridRect = *prect;
        box = grCurClip;
        if (box.r_xbot > box.r_xtop || box.r_ybot > box.r_ytop) return;
    } else if (!grShare(&box, &grCurClip)) {
        return;
    }
    bool needClip = !grInside(&box, &grCurClip);
    bool obscured = grCurObscure != nullptr && grTouchesObscure(&box);

    if (fill == GR_FILL_SOLID || fill == GR_FILL_STIPPLE || fill == GR_FILL_GRID) {
        // Only this copy is cut to the clip. box keeps its real edges, since an outline taken from
        // the cut area would show false sides along the clip border.
        Rect area = box;
        if (needClip) GeoClip(&area, &grCurClip);
        if (obscured)
            grObscuredFill(&area);
        else if (fill == GR_FILL_GRID)
            (*GrDrawGridProc)(&grGridRect, grCurStyle.outline, &area);
        else
            (*GrFillRectProc)(&area);
    }

    // Small boxes get neither outline nor cross.
    if (box.r_xtop - box.r_xbot <= 3 && box.r_ytop - box.r_ybot <= 3 && fill != GR_FILL_OUTLINE)
        return;

    bool clipped = needClip || obscured;
    if (grCurStyle.outline != 0 && fill != GR_FILL_GRID) {
        if (fill == GR_FILL_OUTLINE && box.r_xbot == box.r_xtop && box.r_ybot == box.r_ytop) {
            // A single pixel shows as a plus sign.
            int x = box.r_xbot, y = box.r_ybot;
            // The plus reaches 3 pixels beyond the box, so it needs its own test: a pixel on the
            // clip's left edge is inside, but its left arm is not.
            Rect grown = {{x - 3, y - 3}, {x + 3, y + 3}};
            bool plusClipped = clipped || !grInside(&grown, &grCurClip)
                || (grCurObscure != nullptr && grTouchesObscure(&grown));
            grBoxLine(plusClipped, x, y - 3, x, y + 3);
            grBoxLine(plusClipped, x - 3, y, x + 3, y);
        } else {
            grBoxLine(clipped, box.r_xbot, box.r_ytop, box.r_xtop, box.r_ytop);
            grBoxLine(clipped, box.r_xbot, box.r_ybot, box.r_xtop, box.r_ybot);
            grBoxLine(clipped, box.r_xbot, box.r_ybot, box.r_xbot, box.r_ytop);
            grBoxLine(clipped, box.r_xtop, box.r_ybot, box.r_xtop, box.r_ytop);
        }
    }
    // The diagonals stay within the box, so the clipping decision made for the box holds for them
    // too.
    if (fill == GR_FILL_CROSS) {
        grBoxLine(clipped, box.r_xbot, box.r_ybot, box.r_xtop, box.r_ytop);
        grBoxLine(clipped, box.r_xbot, box.r_ytop, box.r_xtop, box.r_ybot);
    }
}

// The style remains current after the box is drawn.
void GrDrawStyledBox(Rect *r, int style)
{
    GrSetStuff(style);
    GrClipBox(r);
}

// ---- lines ----

// Clips the segment p1-p2 (p1 left of or above p2 in x) to box; tells
// whether each end lies on the box boundary afterwards. FALSE: not visible.
static bool grClipPoints(Point *p1, Point *p2, const Rect *box, bool *on1, bool *on2)
{
    long x1 = p1->p_x, y1 = p1->p_y, x2 = p2->p_x, y2 = p2->p_y;
    // dy is a magnitude, and rising and falling carry its sign. dx and dy stay those of the full
    // segment, so every cut uses the original slope.
    long dx = x2 - x1, dy = labs(y2 - y1);
    bool rising = y2 > y1;
    bool falling = y2 < y1;

    if (dx < 0) return false;
    if (x1 < box->r_xbot) {
        if (dx == 0) return false;
        // Adding half the divisor rounds to the nearest pixel. For (0,0)-(10,5) and a left edge at
        // 4, d = (4 * 5 + 5) / 10 = 2, and the segment starts at (4,2).
        long d = ((box->r_xbot - x1) * dy + dx / 2) / dx;
        y1 += falling ? -d : d;
        x1 = box->r_xbot;
    }
    if (x1 > box->r_xtop) return false;
    if (x2 > box->r_xtop) {
        if (dx == 0) return false;
        long d = ((x2 - box->r_xtop) * dy + dx / 2) / dx;
        y2 += falling ? d : -d;
        x2 = box->r_xtop;
    }
    if (x2 < box->r_xbot) return false;

    // A rising segment has dy > 0 and can be divided by it freely; the other branch also takes
    // horizontal ones, hence its tests for zero.
    if (rising) {
        if (y1 < box->r_ybot) {
            x1 += ((box->r_ybot - y1) * dx + dy / 2) / dy;
            y1 = box->r_ybot;
        }
        if (y1 > box->r_ytop) return false;
        if (y2 > box->r_ytop) {
            x2 -= ((y2 - box->r_ytop) * dx + dy / 2) / dy;
            y2 = box->r_ytop;
        }
        if (y2 < box->r_ybot) return false;
    } else {
        if (y1 > box->r_ytop) {
            if (dy == 0) return false;
            x1 += ((y1 - box->r_ytop) * dx + dy / 2) / dy;
            y1 = box->r_ytop;
        }
        if (y1 < box->r_ybot) return false;
        if (y2 < box->r_ybot) {
            if (dy == 0) return false;
            x2 -= ((box->r_ybot - y2) * dx + dy / 2) / dy;
            y2 = box->r_ybot;
        }
        if (y2 > box->r_ytop) return false;
    }

    *on1 = x1 == box->r_xbot || y1 == box->r_ybot || y1 == box->r_ytop;
    *on2 = x2 == box->r_xtop || y2 == box->r_ybot || y2 == box->r_ytop;
    // The early false returns come before this point and leave the caller's points and flags unset
    // or unchanged.
    p1->p_x = (int) x1;
    p1->p_y = (int) y1;
    p2->p_x = (int) x2;
    p2->p_y = (int) y2;
    // With neither end on the boundary, the position of the first end decides.
    if (*on1 || *on2) return true;
    return x1 >= box->r_xbot && x1 <= box->r_xtop && y1 >= box->r_ybot && y1 <= box->r_ytop;
}

namespace {
// A stretch of a line still thought visible. The list belongs to one GrClipLine call, which frees
// every element on dropping or drawing it.
struct GrSegment {
    Point s_p1, s_p2;  // s_p1 never right of s_p2
    GrSegment *s_next;
};
}

static GrSegment *grNewSegment(Point p1, Point p2, GrSegment *next)
{
    GrSegment *s = (GrSegment *) mallocZamix(sizeof(GrSegment));
    s->s_p1 = p1;
    s->s_p2 = p2;
    s->s_next = next;
    return s;
}

static inline bool grSamePoint(Point a, Point b) { return a.p_x == b.p_x && a.p_y == b.p_y; }

void GrClipLine(int x1, int y1, int x2, int y2)
{
    grDrawStart();

    Point p1 = {x1, y1}, p2 = {x2, y2};
    // grClipPoints refuses a segment running leftward, so the ends are exchanged here. Vertical
    // lines are exchanged too, which does no harm.
    if (!(x1 < x2)) {
        p1 = {x2, y2};
        p2 = {x1, y1};
    }
    Rect bbox = {{p1.p_x, p1.p_y < p2.p_y ? p1.p_y : p2.p_y},
                 {p2.p_x, p1.p_y < p2.p_y ? p2.p_y : p1.p_y}};
    if (!grShare(&bbox, &grCurClip)) return;
    bool on1, on2;
    if (!grClipPoints(&p1, &p2, &grCurClip, &on1, &on2)) return;

    if (grCurObscure == nullptr) {
        (*GrDrawLineProc)(p1.p_x, p1.p_y, p2.p_x, p2.p_y);
        return;
    }

    GrSegment *pieces = grNewSegment(p1, p2, nullptr);
    for (LinkedRect *o = grCurObscure; o != nullptr; o = o->r_next) {
        // The cover is grown by one pixel so that cut points fall just outside it and may be
        // drawn. A cover from 10 to 20 cuts a horizontal line from 0 to 30 into 0 to 9 and 21 to
        // 30.
        Rect g = o->r_r;
        g.r_xbot--;
        g.r_ybot--;
        g.r_xtop++;
        g.r_ytop++;
        GrSegment **link = &pieces;
        while (*link != nullptr) {
            GrSegment *s = *link;
            Point c1 = s->s_p1, c2 = s->s_p2;
            // The clipping works on copies, because the piece must keep its own ends if it misses
            // the cover.
            if (!grClipPoints(&c1, &c2, &g, &on1, &on2)) {
                link = &s->s_next;
                continue;
            }
            if (!on1 && !on2) {  // wholly inside: dropped
                *link = s->s_next;
                freeZamix(s);
                continue;
            }
            // A clipped end that differs from both of the piece's ends is a true crossing of the
            // grown edge, with a visible part beyond it.
            bool enters = on1 && !grSamePoint(c1, s->s_p1) && !grSamePoint(c1, s->s_p2);
            bool leaves = on2 && !grSamePoint(c2, s->s_p1) && !grSamePoint(c2, s->s_p2);
            if (enters && leaves) {
                // The far part becomes a new piece right behind the near one. Both are clear of
                // this cover, so the walk passes over them, but later covers are tested against
                // each.
                GrSegment *after = grNewSegment(c2, s->s_p2, s->s_next);
                s->s_p2 = c1;
                s->s_next = after;
                link = &after->s_next;
            } else if (enters) {
                s->s_p2 = c1;
                link = &s->s_next;
            } else if (leaves) {
                s->s_p1 = c2;
                link = &s->s_next;
            } else {
                // Both ends are the piece's own, on or inside G: it runs
                // along G's edge, or into or across the cover itself.
                Point o1 = s->s_p1, o2 = s->s_p2;
                if (grClipPoints(&o1, &o2, &o->r_r, &on1, &on2)) {
                    *link = s->s_next;
                    freeZamix(s);
                    continue;
                }
                link = &s->s_next;
            }
        }
    }
    while (pieces != nullptr) {
        (*GrDrawLineProc)(pieces->s_p1.p_x, pieces->s_p1.p_y, pieces->s_p2.p_x, pieces->s_p2.p_y);
        GrSegment *next = pieces->s_next;
        freeZamix(pieces);
        pieces = next;
    }
}

// ---- text ----

// Offsets that place text of extent r at a point in a position; FALSE for
// a position outside 0..8.
static bool grTextOffset(const Rect *r, int pos, const Point *p, int *x, int *y)
{
    if (pos < 0 || pos > 8) return false;
    // Text 20 wide at x = 100 starts at 90 when centred, at 105 on the east side and at 75 on the
    // west side, where it ends 5 short of the point.
    switch (pos) {
        case GEO_CENTER: case GEO_NORTH: case GEO_SOUTH:
            *x = p->p_x - r->r_xtop / 2;
            break;
        case GEO_NORTHEAST: case GEO_EAST: case GEO_SOUTHEAST:
            *x = p->p_x + 5;
            break;
        default:
            *x = p->p_x - r->r_xtop - 5;
            break;
    }
    switch (pos) {
        case GEO_CENTER: case GEO_EAST: case GEO_WEST:
            *y = p->p_y - r->r_ytop / 2;
            break;
        case GEO_NORTH: case GEO_NORTHEAST: case GEO_NORTHWEST:
            *y = p->p_y + 5;
            break;
        default:
            *y = p->p_y - r->r_ytop - 5;
            break;
    }
    return true;
}

static inline void grMoveRect(Rect *r, int dx, int dy)
{
    r->r_xbot += dx;
    r->r_xtop += dx;
    r->r_ybot += dy;
    r->r_ytop += dy;
}

// The shift along one axis that moves [lo, hi] into [clipLo, clipHi] as far
// as it can.
static int grShiftInto(int lo, int hi, int clipLo, int clipHi)
{
    // A positive value is how far the span sticks out on that side, a negative one how much room
    // is left there.
    int over = hi - clipHi, under = clipLo - lo;
    // The shift stops when the other side's room is used up. [8,15] in [0,10] moves by -5 to
    // [3,10]; [0,15] in [-2,10] moves only by -2.
    if (over > 0 && under < 0) return -(over < -under ? over : -under);
    if (over <= 0 && under > 0) return under < -over ? under : -over;
    // The span already fits, or it has no room on either side to move into.
    return 0;
}

bool GrPutText(const char *text, int style, Point *p, int pos, int size, bool adjust,
               Rect *clip, Rect *actual)
{
    // The caller's clip is copied, so narrowing it to the current clip does not change it.
    Rect c = *clip;
    GeoClip(&c, &grCurClip);
    grDrawStart();
    // Cleared first, so that an illegal position returns an empty rectangle.
    if (actual != nullptr) *actual = {{0, 0}, {0, 0}};

    Rect r;
    int descent;
    while (true) {
        (*GrTextSizeProc)(text, size, &r);
        // Taken before the rectangle is moved, since r_ybot is a mere position afterwards.
        descent = -r.r_ybot;
        int x, y;
        if (!grTextOffset(&r, pos, p, &x, &y)) {
            TxError("Illegal position (%d) for text (internal error)\n", pos);
            return false;
        }
        grMoveRect(&r, x, y);
        if (grInside(&r, &c) || !adjust) break;
        // Large enough for the text means that shifting alone will bring it inside, so it need not
        // shrink further.
        if (c.r_xtop - c.r_xbot >= r.r_xtop - r.r_xbot && c.r_ytop - c.r_ybot >= r.r_ytop - r.r_ybot)
            break;
        // Size 0 is the smallest tried; what still sticks out is left to the clip.
        if (size <= 0) break;
        size--;
    }
    if (adjust) {
        grMoveRect(&r, grShiftInto(r.r_xbot, r.r_xtop, c.r_xbot, c.r_xtop),
                   grShiftInto(r.r_ybot, r.r_ytop, c.r_ybot, c.r_ytop));
    }

    (*GrSetCharSizeProc)(size);
    // A style out of range draws the text in the mask and colour already set.
    if (style >= 0 && style < GR_NUM_STYLES)
        (*GrSetWMandCProc)(GrDisplayStyles[style].mask, GrDisplayStyles[style].color);
    // Adding the descent turns the rectangle's bottom back into the baseline: with a descent of 3
    // and a baseline at 50, the bottom is 47 and the origin 50 again.
    Point origin = {r.r_xbot, r.r_ybot + descent};
    (*GrPutTextProc)(text, &origin, &c, grCurObscure);
    // This is the placed extent, not cut to the clip.
    if (actual != nullptr) *actual = r;
    return true;
}

void GrLabelSize(const char *text, int pos, int size, Rect *r)
{
    (*GrTextSizeProc)(text, size, r);
    // Placing the text at the origin makes the result relative to the label's point. An illegal
    // position leaves the bare extent.
    Point zero = {0, 0};
    int x, y;
    if (grTextOffset(r, pos, &zero, &x, &y)) grMoveRect(r, x, y);
}

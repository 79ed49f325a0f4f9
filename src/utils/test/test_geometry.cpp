// Transforms, position codes, rectangle growth and clipping, and the pieces
// of a rectangle outside another.
#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "utils/utils.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks the geometry routines of utils on small rectangles, points and transforms whose results
// can be worked out by hand. The helpers at the top build, compare and print rectangles, and
// orientations() supplies the turns and mirrors that the transform tests loop over, with apply()
// as the yardstick: rectangles, compositions and position codes must agree with what happens to
// single points. The GeoDisjoint test gathers pieces through callbacks that append to a vector
// passed as client data, so that vector has to be emptied between calls.
Rect R(int xbot, int ybot, int xtop, int ytop)
{
    Rect r;
    r.r_xbot = xbot;
    r.r_ybot = ybot;
    r.r_xtop = xtop;
    r.r_ytop = ytop;
    return r;
}

bool sameRect(const Rect &a, const Rect &b)
{
    return a.r_xbot == b.r_xbot && a.r_ybot == b.r_ybot && a.r_xtop == b.r_xtop
           && a.r_ytop == b.r_ytop;
}

std::string show(const Rect &r)
{
    // Four 32-bit values of up to 11 characters each, 7 characters of punctuation and the
    // terminator come to 52 bytes, so 80 cannot overflow.
    char buf[80];
    snprintf(buf, sizeof buf, "(%d,%d)-(%d,%d)", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
    return buf;
}

// The eight orientations, each with a translation.
std::vector<Transform> orientations()
{
    // The first four entries turn without mirroring and the last four mirror. The translation
    // (3,-7) has two different nonzero parts, so a result that drops it, swaps its parts or
    // forgets to turn it gives wrong numbers.
    return {
        {1, 0, 3, 0, 1, -7},   {0, 1, 3, -1, 0, -7}, {-1, 0, 3, 0, -1, -7},
        {0, -1, 3, 1, 0, -7},  {-1, 0, 3, 0, 1, -7}, {1, 0, 3, 0, -1, -7},
        {0, 1, 3, 1, 0, -7},   {0, -1, 3, -1, 0, -7},
    };
}

// Takes the point by value and writes to a separate one, so calls can be nested, as in apply(t2,
// apply(t1, p)).
Point apply(const Transform &t, Point p)
{
    Point q;
    GeoTransPoint(&t, &p, &q);
    return q;
}

TEST(Geometry, TransRectIsCanonicalAndMayWorkInPlace)
{
    // A quarter turn clockwise sends (x,y) to (y,-x), so the corner (2,1) lands on (1,-2). The
    // lower left corner of the result is then (0,-2), which neither source corner maps to; it has
    // to be put together from the smaller x and the smaller y.
    Rect src = R(0, 0, 2, 1), out;
    GeoTransRect(&Geo90Transform, &src, &out);
    EXPECT_TRUE(sameRect(out, R(0, -2, 1, 0))) << show(out);

    for (const Transform &t : orientations()) {
        Rect r = R(-3, 5, 10, 8);
        // The expected corners are taken before the in-place call, because GeoTransRect overwrites
        // r.
        Point ll = apply(t, r.r_ll), ur = apply(t, r.r_ur);
        Rect expect = R(std::min(ll.p_x, ur.p_x), std::min(ll.p_y, ur.p_y),
                        std::max(ll.p_x, ur.p_x), std::max(ll.p_y, ur.p_y));
        GeoTransRect(&t, &r, &r);
        EXPECT_TRUE(sameRect(r, expect)) << show(r);
    }
}

TEST(Geometry, ComposeInvertAndTranslate)
{
    const Point probes[] = {{0, 0}, {5, -2}, {-11, 13}};
    for (const Transform &t1 : orientations()) {
        // The inverse undoes the transform, on either side and in place.
        Transform inv, id1, id2;
        // For the entry {0,1,3,-1,0,-7}, x' = y+3 and y' = -x-7, so the inverse is x = -y'-7 and y
        // = x'-3. The translation therefore changes to (-7,-3) and is not merely negated.
        GeoInvertTrans(&t1, &inv);
        GeoTransTrans(&inv, &t1, &id1);
        GeoTransTrans(&t1, &inv, &id2);
        for (const Transform *id : {&id1, &id2}) {
            EXPECT_EQ(id->t_a, 1); EXPECT_EQ(id->t_b, 0); EXPECT_EQ(id->t_c, 0);
            EXPECT_EQ(id->t_d, 0); EXPECT_EQ(id->t_e, 1); EXPECT_EQ(id->t_f, 0);
        }
        // Source and destination are the same object here, so the inverse must not read a field it
        // has already overwritten. The result has to equal the separate-output one byte for byte.
        Transform self = t1;
        GeoInvertTrans(&self, &self);
        EXPECT_EQ(memcmp(&self, &inv, sizeof inv), 0);

        for (Point p : probes) {
            // GeoTranslateTrans: the transform, then the shift.
            Transform tt;
            // With the second orientation and p = (5,-2), t1 gives (1,-12) and the shift added
            // afterwards gives (5,-21).
            GeoTranslateTrans(&t1, 4, -9, &tt);
            Point q = apply(t1, p);
            Point r = apply(tt, p);
            EXPECT_EQ(r.p_x, q.p_x + 4);
            EXPECT_EQ(r.p_y, q.p_y - 9);
            // GeoTransTranslate: the shift, then the transform.
            GeoTransTranslate(4, -9, &t1, &tt);
            // The same p is now moved to (9,-11) before t1 acts, which gives (-8,-16). The two
            // calls differ because here the shift is turned along with the point.
            q = apply(t1, Point{p.p_x + 4, p.p_y - 9});
            r = apply(tt, p);
            EXPECT_EQ(r.p_x, q.p_x);
            EXPECT_EQ(r.p_y, q.p_y);

            // GeoTransTrans applies its first argument first.
            for (const Transform &t2 : orientations()) {
                Transform both;
                GeoTransTrans(&t1, &t2, &both);
                Point seq = apply(t2, apply(t1, p));
                Point once = apply(both, p);
                EXPECT_EQ(seq.p_x, once.p_x);
                EXPECT_EQ(seq.p_y, once.p_y);
            }
        }
    }
}

// The direction vector of each position code 1..8.
const Point directionOf[9] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, -1},
                              {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

TEST(Geometry, TransPosTurnsDirectionsLikeTheTransform)
{
    for (const Transform &t : orientations()) {
        Transform m = t;
        // A direction has no place, so the translation is removed; otherwise (3,-7) would be added
        // to the unit vector and match no table entry. For the second orientation, north (0,1)
        // becomes (1,0), which is code 3, east.
        m.t_c = m.t_f = 0;
        EXPECT_EQ(GeoTransPos(&t, GEO_CENTER), GEO_CENTER);
        // Values outside the eight directions come back unchanged, and so does the center.
        EXPECT_EQ(GeoTransPos(&t, 9), 9);
        EXPECT_EQ(GeoTransPos(&t, -1), -1);
        for (int pos = 1; pos <= 8; pos++) {
            Point v = apply(m, directionOf[pos]);
            int got = GeoTransPos(&t, pos);
            // These stop the test before got is used as an index into directionOf.
            ASSERT_GE(got, 1);
            ASSERT_LE(got, 8);
            EXPECT_EQ(directionOf[got].p_x, v.p_x) << pos;
            EXPECT_EQ(directionOf[got].p_y, v.p_y) << pos;
        }
    }
    EXPECT_EQ(GeoTransPos(&GeoSidewaysTransform, GEO_NORTH), GEO_NORTH);
    EXPECT_EQ(GeoTransPos(&GeoSidewaysTransform, GEO_EAST), GEO_WEST);
    EXPECT_EQ(GeoTransPos(&GeoUpsideDownTransform, GEO_NORTHEAST), GEO_SOUTHEAST);
    // Starts at 0, so the opposite of the center is covered as well: it is the center itself.
    for (int pos = 0; pos <= 8; pos++)
        EXPECT_EQ(GeoTransPos(&Geo180Transform, pos), GeoOppositePos[pos]);
}

TEST(Geometry, NameToPos)
{
    // A result of -1 means that the name is ambiguous, and -2 that it is unknown or, with
    // manhattan set, not one of the four straight directions. The empty string is a prefix of
    // every name and so counts as ambiguous. Abbreviations and synonyms such as "bot" and "Left"
    // are accepted in either case.
    struct { const char *name; bool manhattan; int expect; } cases[] = {
        {"n", false, GEO_NORTH},
        {"no", false, -1},          // north, northeast, northwest
        {"north", false, GEO_NORTH},  // an exact match wins
        {"NORTHE", false, GEO_NORTHEAST},
        {"ne", false, GEO_NORTHEAST},
        {"ne", true, -2},
        {"center", true, -2},
        {"Left", true, GEO_WEST},
        {"bot", true, GEO_SOUTH},
        {"xyzzy", false, -2},
        {"", false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GeoNameToPos(c.name, c.manhattan, false), c.expect) << c.name;

    // The third argument turns on the messages, which go to stderr. With manhattan set the list of
    // legal names leaves out the diagonals and the center, while the ambiguity message further
    // down lists them all.
    CaptureStderr();
    EXPECT_EQ(GeoNameToPos("nw", true, true), -2);
    EXPECT_EQ(GetCapturedStderr(),
              "\"nw\" is not a Manhattan direction or position.\n"
              "Legal directions/positions are:\n"
              "\tbottom,down,e,east,left,n,north,right,s,south,top,up,w,west\n");
    CaptureStderr();
    EXPECT_EQ(GeoNameToPos("no", false, true), -1);
    EXPECT_EQ(GetCapturedStderr(),
              "\"no\" is ambiguous.\n"
              "Legal directions/positions are:\n"
              "\tbottom,center,down,e,east,left,n,ne,north,northeast,northwest,nw,"
              "right,s,se,south,southeast,southwest,sw,top,up,w,west\n");
    CaptureStderr();
    EXPECT_EQ(GeoNameToPos("q", true, true), -2);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("\"q\" is not a valid direction or position.\n", 0), 0u) << err;
    // Asking for messages prints nothing when the name is found.
    CaptureStderr();
    EXPECT_EQ(GeoNameToPos("up", true, true), GEO_NORTH);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(Geometry, Include)
{
    Rect target = R(0, 0, 10, 10);
    // GeoInclude skips a source without area and returns false. Its result says whether the target
    // changed, which is why the rectangle already inside is false too.
    Rect thin = R(20, 0, 20, 30);   // zero width
    EXPECT_FALSE(GeoInclude(&thin, &target));
    EXPECT_TRUE(sameRect(target, R(0, 0, 10, 10)));
    Rect inside = R(2, 2, 5, 5);
    EXPECT_FALSE(GeoInclude(&inside, &target));
    Rect out = R(-5, 3, 4, 12);
    EXPECT_TRUE(GeoInclude(&out, &target));
    EXPECT_TRUE(sameRect(target, R(-5, 0, 10, 12)));
    // A plain union with the point (0,0) would give (0,0)-(5,5), so the result shows that an empty
    // target contributes nothing.
    Rect empty = R(0, 0, 0, 0);
    EXPECT_TRUE(GeoInclude(&inside, &empty));   // an empty target is replaced
    EXPECT_TRUE(sameRect(empty, inside));

    // GeoIncludeAll: zero-width counts; only inverted rectangles are empty.
    Rect inverted = R(1, 1, 0, 0);
    EXPECT_TRUE(GeoIncludeAll(&thin, &inverted));
    EXPECT_TRUE(sameRect(inverted, thin));
    EXPECT_TRUE(GeoIncludeAll(&inside, &inverted));
    EXPECT_TRUE(sameRect(inverted, R(2, 0, 20, 30)));
    // An inverted source is ignored while the target is a proper rectangle. The next call returns
    // false because (2,2)-(5,5) already lies within (2,0)-(20,30).
    Rect bad = R(5, 5, 4, 4);
    EXPECT_FALSE(GeoIncludeAll(&bad, &inverted));
    EXPECT_FALSE(GeoIncludeAll(&inside, &inverted));
    Rect inv2 = R(3, 3, 2, 2);
    EXPECT_TRUE(GeoIncludeAll(&bad, &inv2));    // copied even when inverted
    EXPECT_TRUE(sameRect(inv2, bad));

    // An inverted box serves as the empty start value: the first point replaces it with a
    // zero-size rectangle at that point, and later points stretch it. Starting from a zero
    // rectangle at the origin would not show that replacement.
    Rect box = R(1, 1, 0, 0);
    Point p = {7, -3};
    GeoIncludePoint(&p, &box);
    EXPECT_TRUE(sameRect(box, R(7, -3, 7, -3)));
    Point q = {2, 4};
    GeoIncludePoint(&q, &box);
    EXPECT_TRUE(sameRect(box, R(2, -3, 7, 4)));
}

TEST(Geometry, ClipAndCanonical)
{
    Rect r = R(0, 0, 10, 10), area = R(5, -5, 20, 5);
    GeoClip(&r, &area);
    EXPECT_TRUE(sameRect(r, R(5, 0, 10, 5)));
    // Without overlap, clipping leaves an inverted rectangle: xbot stays 30 while xtop drops to
    // 20, and ybot stays 30 while ytop drops to 5. Callers can recognize an empty result by that.
    Rect far = R(30, 30, 40, 40);
    GeoClip(&far, &area);
    EXPECT_TRUE(far.r_xbot > far.r_xtop && far.r_ybot > far.r_ytop) << show(far);

    Point p = {-100, 100};
    GeoClipPoint(&p, &area);
    EXPECT_EQ(p.p_x, 5);
    EXPECT_EQ(p.p_y, 5);

    // Only the x pair is out of order, so x is swapped and y must stay as it is.
    Rect src = R(10, -1, 2, 5), out;
    GeoCanonicalRect(&src, &out);
    EXPECT_TRUE(sameRect(out, R(2, -1, 10, 5)));
}

// Stores a copy of the piece, so the results stay valid after GeoDisjoint returns. Returning true
// reports success for the piece.
bool collect(Rect *piece, ClientData cdata)
{
    ((std::vector<Rect> *) cdata)->push_back(*piece);
    return true;
}

// Records the piece like collect, but reports failure for widths of 10 or more.
bool failWide(Rect *piece, ClientData cdata)
{
    ((std::vector<Rect> *) cdata)->push_back(*piece);
    return piece->r_xtop - piece->r_xbot < 10;
}

TEST(Geometry, Disjoint)
{
    std::vector<Rect> pieces;
    Rect area = R(0, 0, 10, 10);

    // Nothing of the area is left outside the cover, so the callback is not called and the result
    // is true.
    Rect cover = R(-1, -1, 11, 11);
    EXPECT_TRUE(GeoDisjoint(&area, &cover, collect, &pieces));
    EXPECT_TRUE(pieces.empty());

    // Touching is not overlapping: the whole area, once.
    Rect touch = R(10, 0, 20, 10);
    EXPECT_TRUE(GeoDisjoint(&area, &touch, collect, &pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(sameRect(pieces[0], area));
    pieces.clear();
    EXPECT_TRUE(GeoDisjoint(&area, nullptr, collect, &pieces));
    ASSERT_EQ(pieces.size(), 1u);
    pieces.clear();

    // A hole in the middle: top and bottom full width, then right, left.
    Rect hole = R(3, 4, 6, 7);
    EXPECT_TRUE(GeoDisjoint(&area, &hole, collect, &pieces));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(sameRect(pieces[0], R(0, 7, 10, 10))) << show(pieces[0]);
    EXPECT_TRUE(sameRect(pieces[1], R(0, 0, 10, 4))) << show(pieces[1]);
    EXPECT_TRUE(sameRect(pieces[2], R(6, 4, 10, 7))) << show(pieces[2]);
    EXPECT_TRUE(sameRect(pieces[3], R(0, 4, 3, 7))) << show(pieces[3]);
    pieces.clear();

    // A failure is passed on, but every piece is still offered.
    EXPECT_FALSE(GeoDisjoint(&area, &hole, failWide, &pieces));
    EXPECT_EQ(pieces.size(), 4u);
    pieces.clear();
    EXPECT_FALSE(GeoDisjoint(&area, &touch, failWide, &pieces));
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(Geometry, DecomposeRebuildsEveryOrientation)
{
    for (const Transform &t : orientations()) {
        bool upsideDown = false;
        // Not a legal angle, so a call that leaves it unset fails the assertion below.
        int angle = -1;
        GeoDecomposeTransform(&t, &upsideDown, &angle);
        ASSERT_TRUE(angle == 0 || angle == 90 || angle == 180 || angle == 270) << angle;
        // Mirror in y when upside down, then turn clockwise by the angle.
        Transform m = upsideDown ? GeoUpsideDownTransform : GeoIdentityTransform;
        const Transform *turn[] = {&GeoIdentityTransform, &Geo90Transform, &Geo180Transform,
                                   &Geo270Transform};
        Transform rebuilt;
        // The mirror goes first because composition applies its first argument first; with the
        // order reversed, a mirrored quarter turn would come out as a different orientation. The
        // translation is not compared, since a flag and an angle cannot carry it.
        GeoTransTrans(&m, turn[angle / 90], &rebuilt);
        EXPECT_EQ(rebuilt.t_a, t.t_a);
        EXPECT_EQ(rebuilt.t_b, t.t_b);
        EXPECT_EQ(rebuilt.t_d, t.t_d);
        EXPECT_EQ(rebuilt.t_e, t.t_e);
    }
}

TEST(Geometry, SidesAndNames)
{
    Rect r = R(0, 0, 10, 20);
    // The corner (0,0) lies on both the west and the south side and is reported as west. A point
    // that touches no side gives the center.
    struct { Point p; int side; } points[] = {
        {{0, 5}, GEO_WEST}, {{10, 5}, GEO_EAST}, {{4, 0}, GEO_SOUTH},
        {{4, 20}, GEO_NORTH}, {{4, 5}, GEO_CENTER}, {{0, 0}, GEO_WEST},
    };
    for (const auto &c : points)
        EXPECT_EQ(GeoPointSide(&r, &c.p), c.side);
    // The answer tells where the second rectangle lies as seen from the first, so swapping the
    // arguments gives the opposite side. Rectangles that do not touch give the center.
    Rect right = R(10, 0, 15, 5), above = R(0, 20, 3, 30), apart = R(50, 50, 60, 60);
    EXPECT_EQ(GeoRectSide(&r, &right), GEO_EAST);
    EXPECT_EQ(GeoRectSide(&right, &r), GEO_WEST);
    EXPECT_EQ(GeoRectSide(&r, &above), GEO_NORTH);
    EXPECT_EQ(GeoRectSide(&above, &r), GEO_SOUTH);
    EXPECT_EQ(GeoRectSide(&r, &apart), GEO_CENTER);
    // The extent is the absolute x when x is not zero, and the absolute y otherwise: (-4,9) gives
    // 4, not 9.
    Point e1 = {-4, 9}, e2 = {0, -6};
    EXPECT_EQ(GeoPointExtent(&e1), 4);
    EXPECT_EQ(GeoPointExtent(&e2), 6);
    EXPECT_STREQ(GeoPosToName(GEO_SOUTHEAST), "SOTHEAST");
    EXPECT_STREQ(GeoPosToName(GEO_NORTHWEST), "NORTHWEST");
    EXPECT_STREQ(GeoPosToName(9), "*ILLEGAL*");
}

}  // namespace

// The "drc" technology section: every line becomes rules in the lists of
// the type pairs it concerns; the end of the section prunes rules that can
// add nothing.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "tech/tech.h"
#include "textio/textio.h"

// Turns technology lines into design rules, kept per ordered pair of tile types in linked lists
// sorted mainly by distance. DRCTechInit gives each pair a dummy list head and builds the paint
// table; DRCTechLine then looks up each line's keyword and calls its handler, which inserts rules
// and returns a distance that may raise DRCTechHalo. DRCTechFinal drops the dummies and prunes the
// lists. Lines must therefore be read between those two calls, because insertion starts from the
// dummy. DRCTechRescale later adjusts the finished rules in place, and the rules share explanation
// texts owned by a separate list.
DRCRule *DRCRuleTable[TT_MAXTYPES][TT_MAXTYPES];
// The largest distance returned by a line handler since DRCTechInit; DRCTechLine only ever raises
// it.
int DRCTechHalo = 0;
int DRCStepSize = 0;
// Starts as a copy of DBPaintTable with illegal overlaps turned into TT_ERROR_S; no_overlap lines
// add more such entries afterwards.
PaintResultType DRCPaintTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
// Gathers the types of all exact_overlap lines, since each line adds to it and only DRCTechInit
// clears it.
TileTypeBitMask drcExactOverlapMask;
int drcRuleLineCount = 0;
// Counts the rules DRCTechFinal pruned; the dummies it strips are not included.
int drcRulesRemoved = 0;

// ---- why texts ----

struct drcWhyNode {
    char *text;
    drcWhyNode *next;
};
// Owns the text of each why string. Rules hold bare pointers into this list, so one text can serve
// the many rules of a line.
static drcWhyNode *drcWhyList = nullptr;

// Copies the text and returns the copy, which lives until drcFreeWhyTexts. Handlers call it only
// once their line has passed its checks, so a rejected line leaves no text behind.
char *drcSaveWhy(const char *text)
{
    drcWhyNode *node = (drcWhyNode *)mallocZamix(sizeof *node);
    node->text = StrDup(nullptr, text);
    node->next = drcWhyList;
    drcWhyList = node;
    return node->text;
}

// Leaves the why pointer of any surviving rule dangling. DRCTechInit can call it first because it
// then frees the old rules without reading their texts.
void drcFreeWhyTexts(void)
{
    while (drcWhyList != nullptr) {
        drcWhyNode *node = drcWhyList;
        drcWhyList = node->next;
        freeZamix(node->text);
        freeZamix(node);
    }
}

// ---- the rule lists ----

// While the section is read every list begins with a dummy rule of
// distance -1, so that an insertion never replaces the list's head.
static bool drcListsHaveDummies = false;

// Returns an unlinked rule. The masks are copied, so callers may pass local variables, while why
// is stored as a pointer and must come from storage that outlives the rule.
DRCRule *drcNewRule(int distance, const TileTypeBitMask *ok, const TileTypeBitMask *corner,
                    int cornerDistance, char *why, int flags, int plane)
{
    DRCRule *r = (DRCRule *)mallocZamix(sizeof *r);
    r->distance = distance;
    r->okTypes = *ok;
    r->cornerTypes = *corner;
    r->next = nullptr;
    r->why = why;
    r->cornerDistance = cornerDistance;
    r->flags = flags;
    r->plane = plane;
    return r;
}

// Frees the rules but not their why texts, which other rules may share. An empty list is accepted,
// as on the first DRCTechInit, when the static table is still all null.
static void drcFreeList(DRCRule *r)
{
    while (r != nullptr) {
        DRCRule *next = r->next;
        freeZamix(r);
        r = next;
    }
}

// In front of the first rule whose distance is at least the new one's.
static void drcInsertRule(TileType t1, TileType t2, DRCRule *rule)
{
    // Relies on the dummy head: the walk starts from it and reads its next field, so the list must
    // not be empty. That holds only between DRCTechInit and DRCTechFinal.
    DRCRule *prev = DRCRuleTable[t1][t2];
    // The strict comparison puts a new rule ahead of those with equal distance. With distances 2,
    // 5 in the list, a new 5 gives 2, new 5, old 5; the pruning in DRCTechFinal later favours the
    // older of two identical rules for this reason.
    while (prev->next != nullptr && prev->next->distance < rule->distance)
        prev = prev->next;
    rule->next = prev->next;
    prev->next = rule;
}

// Returns the dummy itself when the list has no rules yet, so the caller always has a node to link
// behind.
static DRCRule *drcListTail(TileType t1, TileType t2)
{
    DRCRule *r = DRCRuleTable[t1][t2];
    while (r->next != nullptr)
        r = r->next;
    return r;
}

// ---- words ----

// A decimal integer: an optional sign and the digits that follow; a word
// without them reads as 0.  False, after a complaint, when the number does
// not fit in an int.
bool drcReadInt(const char *word, int *value)
{
    const char *p = word;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        // Checked after each digit, so v never passes 21474836489 and the long long cannot
        // overflow. One more than INT_MAX is let through here because "-2147483648" is a valid
        // int; the same digits without the minus are caught by the test after the sign is applied.
        if (v > (long long)INT_MAX + 1) {
            TechError("Number %s is out of range\n", word);
            return false;
        }
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN) {
        TechError("Number %s is out of range\n", word);
        return false;
    }
    *value = (int)v;
    return true;
}

// A rule distance: a number whose reach from any coordinate of a plane,
// and whose effect on the step size, still fit in an int.
bool drcReadDistance(const char *word, int *value)
{
    // The value is written before the limit is tested, so a caller must not use it when the result
    // is false.
    if (!drcReadInt(word, value))
        return false;
    if (*value > DRC_MAX_DISTANCE || *value < -DRC_MAX_DISTANCE) {
        TechError("Distance %s is too large (at most %d)\n", word, DRC_MAX_DISTANCE);
        return false;
    }
    return true;
}

// The handler's result when a number was refused: the line fails.
#define DRC_REFUSED (-1)

// ---- planes of type lists ----

static inline bool drcSamePlanePair(TileType t1, TileType t2)
{
    // Space counts as being on whatever plane the other type is on, so an edge between material
    // and space passes for any material.
    return t1 == TT_SPACE || t2 == TT_SPACE || DBTypePlaneTbl[t1] == DBTypePlaneTbl[t2];
}

// The first paint plane on which every listed layer is present (itself or
// one of its images), with the listed types found there; -1 when none.
static int drcListPlane(const TileTypeBitMask *list, TileTypeBitMask *onPlane)
{
    // The search begins at PL_TECHDEPBASE, so the planes below it are never chosen. Callers read
    // onPlane only after a result that is not negative.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (DBMaskComponentsMeet(list, &DBPlaneTypes[p], onPlane))
            return p;
    return -1;
}

// The first paint plane on which both lists are present, each list's
// types there in the outputs; -1 when none.
static int drcCommonPlane(const TileTypeBitMask *a, const TileTypeBitMask *b,
                          TileTypeBitMask *aOnPlane, TileTypeBitMask *bOnPlane)
{
    // Both lists must meet on the same plane p; being present on two different planes is not
    // enough. The outputs count only when a plane was found.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (DBMaskComponentsMeet(a, &DBPlaneTypes[p], aOnPlane)
            && DBMaskComponentsMeet(b, &DBPlaneTypes[p], bOnPlane))
            return p;
    return -1;
}

// The plane of an edge between two types. Space has no plane of its own, so the other side
// decides.
static inline int drcHomePlane(TileType t1, TileType t2)
{
    return DBTypePlaneTbl[t1 == TT_SPACE ? t2 : t1];
}

// f(t1, t2) for every type t1 of a and t2 of b, in type order.
template <typename F>
static void drcEachPair(const TileTypeBitMask *a, const TileTypeBitMask *b, F &&f)
{
    // Pairs with t1 equal to t2 are not skipped when the masks overlap, and space takes part if a
    // mask holds it. A caller that needs real edges must filter for itself.
    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        if (!TTMaskHasType(a, t1))
            continue;
        for (TileType t2 = 0; t2 < DBNumTypes; t2++)
            if (TTMaskHasType(b, t2))
                f(t1, t2);
    }
}

// A list that must name material and holds space, after the complaint: the
// checker would look for space on a plane of its own, which it has not.
static bool drcHoldsSpace(const TileTypeBitMask *list, const char *keyword)
{
    if (!TTMaskHasType(list, TT_SPACE))
        return false;
    TechError("The layers of \"%s\" must not include space\n", keyword);
    return true;
}

// ---- the line handlers ----

// Rules in [t1][t2] for every same-plane pair with t1 outside and t2
// inside the layers: width, area and maxwidth lines.
static void drcInsideRules(const TileTypeBitMask *set, int plane, int distance,
                           int cornerDistance, int flags, char *why)
{
    // The complement covers types of other planes too, so the pair test below is needed to keep
    // only edges that can occur, those within one plane or against space.
    TileTypeBitMask outside;
    TTMaskCom2(&outside, set);
    drcEachPair(&outside, set, [&](TileType t1, TileType t2) {
        // The edge is entered from outside, and the area beyond it may hold only the layers
        // themselves. For a width of 3, the 3 units inward from the edge must all be of the set;
        // area and maxwidth lines reuse the same shape with flags that change how the numbers are
        // read.
        if (drcSamePlanePair(t1, t2))
            drcInsertRule(t1, t2, drcNewRule(distance, set, set, cornerDistance, why, flags, plane));
    });
}

// The layers of a width, area or maxwidth line on their plane; -1 after
// the complaint when they are on several or include space.
static int drcLayersOnPlane(const char *layers, const char *keyword, TileTypeBitMask *set)
{
    // Space is rejected before the plane search. On success the set holds the types found on the
    // returned plane, not the list as written.
    TileTypeBitMask list;
    DBParseTypeList(layers, &list);
    if (drcHoldsSpace(&list, keyword))
        return -1;
    int plane = drcListPlane(&list, set);
    if (plane < 0)
        TechError("All layers for \"%s\" must be on same plane\n", keyword);
    return plane;
}

// A width or area line: rules of the layers on their plane.
static int drcInsideLine(const char *layers, const char *keyword, int distance,
                         int cornerDistance, int flags, const char *why)
{
    // Returns 0 when the layers are refused: the complaint is already made, the line still counts
    // as handled and the halo stays as it was. Otherwise the distance goes back to raise the halo.
    TileTypeBitMask set;
    int plane = drcLayersOnPlane(layers, keyword, &set);
    if (plane < 0)
        return 0;
    drcInsideRules(&set, plane, distance, cornerDistance, flags, drcSaveWhy(why));
    return distance;
}

static int drcRuleWidth(int, char *argv[])
{
    int width;
    if (!drcReadDistance(argv[2], &width))
        return DRC_REFUSED;
    // The width serves both as the distance across the edge and as the corner distance, so
    // material is checked equally far around corners.
    return drcInsideLine(argv[1], "width", width, width, 0, argv[3]);
}

static int drcRuleArea(int, char *argv[])
{
    int area, horizon;
    // The area is read as a plain integer because it is an amount, not a reach, and may exceed
    // DRC_MAX_DISTANCE. It travels in the cornerDistance field, while the horizon is the rule's
    // distance and so the value that can raise the halo.
    if (!drcReadInt(argv[2], &area) || !drcReadDistance(argv[3], &horizon))
        return DRC_REFUSED;
    return drcInsideLine(argv[1], "area", horizon, area, RULE_AREA, argv[4]);
}

static int drcRuleMaxwidth(int, char *argv[])
{
    int maxwidth;
    if (!drcReadDistance(argv[2], &maxwidth))
        return DRC_REFUSED;
    TileTypeBitMask set;
    int plane = drcLayersOnPlane(argv[1], "maxwidth", &set);
    if (plane < 0)
        return 0;
    int bend;
    if (strcmp(argv[3], "bend_illegal") == 0)
        bend = 0;
    else if (strcmp(argv[3], "bend_ok") == 0)
        bend = RULE_BEND_OK;
    else {
        TechError("unknown bend option %s\n", argv[3]);
        return 0;
    }
    // Both numbers of the rule hold the maximum width, and the bend option survives only as a flag
    // bit.
    drcInsideRules(&set, plane, maxwidth, maxwidth, RULE_MAXWIDTH | bend, drcSaveWhy(argv[4]));
    return maxwidth;
}

static int drcRuleRectangle(int, char *argv[])
{
    const char *w = argv[2];
    const char *digits = (*w == '+' || *w == '-') ? w + 1 : w;
    // A word without digits would read as 0, and 0 is meaningful here because it means no size
    // limit. This test keeps "abc" from being taken for that.
    if (*digits < '0' || *digits > '9') {
        TechError("bad maxwidth in rectangle rule");
        return 0;
    }
    int maxwidth;
    if (!drcReadDistance(w, &maxwidth))
        return DRC_REFUSED;
    static const char *const selectors[] = {"any", "even", "odd", nullptr};
    int which = Lookup(argv[3], selectors);
    if (which < 0) {
        TechError("bad [even|odd|any] selection in rectangle rule");
        return 0;
    }
    // Depends on the order of the selectors: "any" at index 0 gives -1, "even" at 1 gives 0 and
    // "odd" at 2 gives 1. The result is stored in the cornerDistance of the size rule.
    int parity = which - 1;     // -1 any, 0 even, 1 odd
    TileTypeBitMask list, set;
    DBParseTypeList(argv[1], &list);
    if (drcHoldsSpace(&list, "rectangle"))
        return 0;
    int plane = drcListPlane(&list, &set);
    if (plane < 0) {
        TechError("Layers in rectangle rule must lie in a single plane.");
        return 0;
    }
    TileTypeBitMask others;
    TTMaskClearMask3(&others, &DBPlaneTypes[plane], &set);
    char *why = drcSaveWhy(argv[4]);
    drcEachPair(&set, &others, [&](TileType t1, TileType t2) {
        // This rule and its reversed twin both require the unit strip outside the edge to hold
        // none of the layers, with corners of any type included. A plain rectangle meets that; an
        // L shape fails at its inner corner, where its own material shows up again.
        drcInsertRule(t1, t2, drcNewRule(1, &others, &DBAllTypeBits, 1, why, 0, plane));
        drcInsertRule(t2, t1, drcNewRule(1, &others, &DBAllTypeBits, 1, why, RULE_REVERSE, plane));
        // The size rule sits on the edge seen from outside, like a width rule, and has no corner
        // types. With a maxwidth of 0 only the shape is checked.
        if (maxwidth > 0)
            drcInsertRule(t2, t1, drcNewRule(maxwidth, &set, &DBZeroTypeBits, parity, why,
                                             RULE_RECTANGLE, plane));
    });
    return maxwidth;
}

// The rules of one side of a spacing line: edges from a type of `from` to
// a type of `beyond`, whose constraint areas on each plane of `planes` must
// hold nothing of `other`.
static void drcSpacingSide(TileType t1, TileType t2, const TileTypeBitMask *other,
                           const TileTypeBitMask *beyond, PlaneMask planes, int separation,
                           bool bothCorners, char *why)
{
    // One rule is made for each plane in the mask, since a rule tests a single plane.
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
        if (!PlaneMaskHasPlane(planes, q))
            continue;
        TileTypeBitMask ok, corner;
        // The area may hold anything on plane q except the other list. For a separation of 3,
        // finding one of those types within 3 units past the edge breaks the rule.
        TTMaskClearMask3(&ok, &DBPlaneTypes[q], other);
        TTMaskAndMask3(&corner, &DBPlaneTypes[q], beyond);
        // An area on a plane other than the edge's own must carry RULE_CROSS_PLANE. DRCTechFinal
        // relies on it, because the types beside the edge say nothing about what lies on another
        // plane.
        int flags = (q != drcHomePlane(t1, t2) ? RULE_CROSS_PLANE : 0)
                    | (bothCorners ? RULE_BOTH_CORNERS : 0);
        drcInsertRule(t1, t2, drcNewRule(separation, &ok, &corner, separation, why, flags, q));
        // The twin is filed under the swapped pair, and RULE_REVERSE keeps its area on the side of
        // t2, the same side as the first rule's.
        if (bothCorners)
            drcInsertRule(t2, t1, drcNewRule(separation, &ok, &corner, separation, why,
                                             RULE_REVERSE | RULE_BOTH_CORNERS, q));
    }
}

static int drcRuleSpacing(int, char *argv[])
{
    // Handles each list in turn as the one whose edges are examined, with the other as the
    // forbidden material. c1 and c2 are the types that may lie beyond such an edge, and planes1
    // and planes2 tell where to look.
    int separation;
    if (!drcReadDistance(argv[3], &separation))
        return DRC_REFUSED;
    TileTypeBitMask list1, list2, s1, s2;
    DBParseTypeList(argv[1], &list1);
    DBParseTypeList(argv[2], &list2);
    PlaneMask q1 = DBMaskToPlaneTypes(&list1, &s1);
    PlaneMask q2 = DBMaskToPlaneTypes(&list2, &s2);
    TileTypeBitMask unused1, unused2;
    int common = drcCommonPlane(&s1, &s2, &unused1, &unused2);
    // Equal lists make the two sides identical, so the second is skipped below to avoid entering
    // each rule twice.
    bool differ = !TTMaskEqual(&s1, &s2);

    TileTypeBitMask c1, c2;
    PlaneMask planes1, planes2;
    bool bothCorners;
    const char *adjacency = argv[4];
    if (strcmp(adjacency, "touching_ok") == 0) {
        if (common < 0) {
            TechError("Spacing check with touching ok must all be in one plane.\n");
            return 0;
        }
        // Leaves out both lists, so an edge where the two touch gets no rule. For layers A and B,
        // A against space is checked for B nearby, while A against B is accepted.
        TTMaskSetMask3(&c1, &s1, &s2);
        TTMaskCom(&c1);
        c2 = c1;
        planes1 = planes2 = PlaneNumToMaskBit(common);
        bothCorners = differ;
    } else if (strcmp(adjacency, "touching_illegal") == 0) {
        if (TTMaskIntersect(&s1, &s2)) {
            TechError("Spacing check with touching illegal must be between non intersecting "
                      "type lists.\n");
            return 0;
        }
        // Only the list itself is left out, so an edge of A against B does get a rule and breaks
        // it at once, B being right at the edge.
        TTMaskCom2(&c1, &s1);
        TTMaskCom2(&c2, &s2);
        // The planes are crossed over: edges of the first list are tested on the planes where the
        // second occurs, and the reverse.
        planes1 = q2;
        planes2 = q1;
        bothCorners = false;
    } else {
        TechError("Badly formed drc spacing line\n");
        return 0;
    }

    char *why = drcSaveWhy(argv[5]);
    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        for (TileType t2 = 0; t2 < DBNumTypes; t2++) {
            // A type against itself forms no edge, and types of different planes cannot share one.
            if (t1 == t2 || !drcSamePlanePair(t1, t2))
                continue;
            if (TTMaskHasType(&s1, t1) && TTMaskHasType(&c1, t2))
                drcSpacingSide(t1, t2, &s2, &c1, planes1, separation, bothCorners, why);
            if (!differ)
                continue;
            if (TTMaskHasType(&s2, t1) && TTMaskHasType(&c2, t2))
                drcSpacingSide(t1, t2, &s1, &c2, planes2, separation, bothCorners, why);
            // Across planes: material of the second list under the border
            // of the first.  These go after the rules already present.
            if (common < 0 && !TTMaskHasType(&s1, t1) && TTMaskHasType(&s1, t2)) {
                // The tail is taken once per pair and each new rule is linked directly behind it,
                // so rules for higher planes end up before those for lower ones. Their distance of
                // 1 may follow larger distances, which means the list is not strictly sorted here.
                DRCRule *at = drcListTail(t1, t2);
                for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
                    if (!PlaneMaskHasPlane(q2, q) || q == drcHomePlane(t1, t2))
                        continue;
                    TileTypeBitMask ok;
                    // Tests the first unit inside the border for the second list. The corner mask
                    // is empty, so no corner type can match it.
                    TTMaskClearMask3(&ok, &DBPlaneTypes[q], &s2);
                    DRCRule *r = drcNewRule(1, &ok, &DBZeroTypeBits, separation, why,
                                            RULE_CROSS_PLANE, q);
                    r->next = at->next;
                    at->next = r;
                }
            }
        }
    }
    return separation;
}

// "edge" and "edge4way", told apart by the row the keyword found.
static int drcRuleEdgeWith(char *argv[], int argc, bool fourWay)
{
    // Both numbers are validated before any layer is parsed, so a refused number fails the line
    // without side effects on the lists.
    int distance, cornerDistance;
    if (!drcReadDistance(argv[3], &distance) || !drcReadDistance(argv[6], &cornerDistance))
        return DRC_REFUSED;
    TileTypeBitMask list1, list2, s1, s2;
    DBParseTypeList(argv[1], &list1);
    DBParseTypeList(argv[2], &list2);
    int plane = drcCommonPlane(&list1, &list2, &s1, &s2);
    if (plane < 0) {
        TechError("All edges in edge rule must lie in one plane.\n");
        return 0;
    }
    // Only a warning: the line goes on, and pairs of different types still get their rules.
    if (TTMaskIntersect(&s1, &s2))
        TechError("Warning:  types1 and types2 have nonempty intersection.  DRC does not "
                  "check edges with the same type on both sides.\n");
    TileTypeBitMask cornerList, corner;
    DBParseTypeList(argv[5], &cornerList);
    if (!DBMaskComponentsMeet(&cornerList, &DBPlaneTypes[plane], &corner)) {
        TechError("Corner types aren't in same plane as edges.\n");
        return 0;
    }
    // The area is tested on the plane of the edges unless the optional ninth word names another.
    // The corner types are still matched against the edge's plane, while the OK types must fit the
    // plane being tested.
    int checkPlane = plane;
    if (argc == 9) {
        checkPlane = DBPlaneFindNoisy(argv[8]);
        if (checkPlane < 0)
            return 0;
    }
    TileTypeBitMask okList, ok;
    DBParseTypeList(argv[4], &okList);
    if (!DBMaskComponentsMeet(&okList, &DBPlaneTypes[checkPlane], &ok)) {
        TechError("OK types aren't all in the right plane.\n");
        return 0;
    }
    int cross = checkPlane != plane ? RULE_CROSS_PLANE : 0;
    char *why = drcSaveWhy(argv[7]);
    int flags = cross | (fourWay ? RULE_BOTH_CORNERS : 0);
    drcEachPair(&s1, &s2, [&](TileType t1, TileType t2) {
        drcInsertRule(t1, t2,
                      drcNewRule(distance, &ok, &corner, cornerDistance, why, flags, checkPlane));
        // The four-way form adds a reversed twin under the swapped pair, whose area stays on the
        // side of t2. It keeps the cross-plane flag because its area lies on the same checkPlane.
        if (fourWay)
            drcInsertRule(t2, t1, drcNewRule(distance, &ok, &corner, cornerDistance, why,
                                             RULE_REVERSE | RULE_BOTH_CORNERS | cross, checkPlane));
    });
    // The halo must cover the longer of the two reaches: a distance of 2 with a corner distance of
    // 5 returns 5.
    return std::max(distance, cornerDistance);
}

static int drcRuleEdge(int argc, char *argv[])
{
    return drcRuleEdgeWith(argv, argc, false);
}

static int drcRuleEdge4way(int argc, char *argv[])
{
    return drcRuleEdgeWith(argv, argc, true);
}

static int drcRuleNoOverlap(int, char *argv[])
{
    TileTypeBitMask s1, s2;
    DBParseTypeList(argv[1], &s1);
    DBParseTypeList(argv[2], &s2);
    if (drcHoldsSpace(&s1, "no_overlap") || drcHoldsSpace(&s2, "no_overlap"))
        return 0;
    // Overwrites entries in both paint orders and on each plane. The table must already have been
    // built, since DRCTechInit copies it afresh and would erase these entries.
    drcEachPair(&s1, &s2, [](TileType t1, TileType t2) {
        for (int p = 0; p < DBNumPlanes; p++) {
            DRCPaintTable[p][t1][t2] = TT_ERROR_S;
            DRCPaintTable[p][t2][t1] = TT_ERROR_S;
        }
    });
    return 0;
}

static int drcRuleExactOverlap(int, char *argv[])
{
    TileTypeBitMask list;
    DBParseTypeList(argv[1], &list);
    if (drcHoldsSpace(&list, "exact_overlap"))
        return 0;
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (!TTMaskHasType(&list, t))
            continue;
        TTMaskSetType(&drcExactOverlapMask, t);
        // Removes the other types of the same layer from the local list, so that once one of them
        // is recorded the rest are passed over as the loop reaches them.
        TTMaskClearMask(&list, &DBLayerTypeMaskTbl[t]);
    }
    return 0;
}

static int drcRuleStepsize(int, char *argv[])
{
    int step;
    // The step is stored before it is judged: zero or less is reported and replaced by 0, while 1
    // to 15 brings a warning but is kept. The handler returns 0 because a step size is no rule
    // distance and must not raise the halo.
    if (!drcReadDistance(argv[1], &step))
        return DRC_REFUSED;
    DRCStepSize = step;
    if (step <= 0) {
        TechError("Step size must be a positive integer.\n");
        DRCStepSize = 0;
    } else if (step <= 15) {
        TechError("Warning: abnormally small DRC step size (%d)\n", step);
    }
    return 0;
}

// The keyword must stay the first field, as the lookup is given only the table, the row size and
// the word. The argument counts include the keyword itself.
struct drcKeyword {
    const char *rk_keyword;
    int rk_minargs;
    int rk_maxargs;
    int (*rk_proc)(int argc, char *argv[]);
    const char *rk_usage;
};

// The counts guard the handlers, which index argv without checking: a width line needs 4 words, so
// argv[3] exists. The row with a null keyword ends the table and must stay last.
static const drcKeyword drcRuleKeywords[] = {
    {"edge", 8, 9, drcRuleEdge,
     "layers1 layers2 distance okTypes cornerTypes cornerDistance why [plane]"},
    {"edge4way", 8, 9, drcRuleEdge4way,
     "layers1 layers2 distance okTypes cornerTypes cornerDistance why [plane]"},
    {"exact_overlap", 2, 2, drcRuleExactOverlap, "layers"},
    {"no_overlap", 3, 3, drcRuleNoOverlap, "layers1 layers2"},
    {"spacing", 6, 6, drcRuleSpacing, "layers1 layers2 separation adjacency why"},
    {"stepsize", 2, 2, drcRuleStepsize, "step_size"},
    {"width", 4, 4, drcRuleWidth, "layers width why"},
    {"area", 5, 5, drcRuleArea, "layers area horizon why"},
    {"maxwidth", 5, 5, drcRuleMaxwidth, "layers maxwidth bends why"},
    {"cifstyle", 2, 2, drcRuleCifstyle, "cif_style"},
    {"cifwidth", 4, 4, drcCifRuleWidth, "layers width why"},
    {"cifspacing", 6, 6, drcCifRuleSpacing, "layers1 layers2 separation adjacency why"},
    {"cifarea", 5, 5, drcCifRuleArea, "layers area horizon why"},
    {"cifmaxwidth", 5, 5, drcCifRuleMaxwidth, "layers maxwidth bends why"},
    {"rectangle", 5, 5, drcRuleRectangle, "layers maxwidth [even|odd|any] why"},
    {nullptr, 0, 0, nullptr, nullptr},
};

bool DRCTechLine(const char *, int argc, char *argv[])
{
    // Counts the line before anything is tested, so blank and rejected lines are included.
    drcRuleLineCount++;
    if (argc < 1)
        return true;
    int which = LookupStruct(argv[0], drcRuleKeywords, (int)sizeof drcRuleKeywords[0]);
    // An unknown keyword is reported with the list of valid ones but still returns true, as does a
    // wrong word count. False is kept for a negative handler result.
    if (which < 0) {
        TechError("Bad DRC rule type \"%s\"\n", argv[0]);
        TxError("Valid rule types are:\n");
        for (const drcKeyword *k = drcRuleKeywords; k->rk_keyword != nullptr; k++)
            TxError(k == drcRuleKeywords ? "%s" : ", %s", k->rk_keyword);
        TxError(".\n");
        return true;
    }
    const drcKeyword *k = &drcRuleKeywords[which];
    if (argc < k->rk_minargs || argc > k->rk_maxargs) {
        TechError("Rule type \"%s\" usage: %s %s\n", k->rk_keyword, k->rk_keyword, k->rk_usage);
        return true;
    }
    int distance = (*k->rk_proc)(argc, argv);
    if (distance < 0)
        return false;
    // Keeps the maximum over all lines: after a spacing of 3 and a width of 4 the halo is 4.
    // Handlers that return 0 leave it alone.
    DRCTechHalo = std::max(DRCTechHalo, distance);
    return true;
}

// ---- the section's start and end ----

static void drcBuildPaintTable(void)
{
    // The full copy also fills entries beyond DBNumTypes, which the loops do not visit.
    memcpy(DRCPaintTable, DBPaintTable, sizeof DRCPaintTable);
    for (int p = 0; p < DBNumPlanes; p++) {
        for (TileType a = 0; a < DBNumTypes; a++) {
            for (TileType b = 0; b < DBNumTypes; b++) {
                PaintResultType r = DBPaintTable[p][a][b];
                // An error tile stays an error whatever meets it, so a later paint cannot hide one
                // already found.
                if (a == TT_ERROR_S || b == TT_ERROR_S) {
                    r = TT_ERROR_S;
                } else if (a != TT_SPACE && b != TT_SPACE && DBTypePlaneTbl[b] == p
                           && PlaneMaskHasPlane(DBTypePaintPlanesTbl[a], p)) {
                    // Two materials meeting on a plane must yield a type that belongs to the layer
                    // of one of them; anything else means the overlap is illegal.
                    if (!TTMaskHasType(&DBLayerTypeMaskTbl[a], r)
                        && !TTMaskHasType(&DBLayerTypeMaskTbl[b], r))
                        r = TT_ERROR_S;
                    else if (r != DBPaintTable[p][b][a] && DBTypePlaneTbl[a] == p
                             && PlaneMaskHasPlane(DBTypePaintPlanesTbl[b], p))
                        r = TT_ERROR_S;
                }
                DRCPaintTable[p][a][b] = r;
            }
        }
    }
}

void DRCTechInit(void)
{
    DRCTechHalo = 0;
    drcRulesRemoved = 0;
    drcRuleLineCount = 0;
    TTMaskZero(&drcExactOverlapMask);
    drcFreeWhyTexts();
    // Runs over all TT_MAXTYPES slots rather than DBNumTypes, so rules left from an earlier
    // technology with more types are freed as well.
    for (int i = 0; i < TT_MAXTYPES; i++) {
        for (int j = 0; j < TT_MAXTYPES; j++) {
            drcFreeList(DRCRuleTable[i][j]);
            DRCRuleTable[i][j] = drcNewRule(-1, &DBZeroTypeBits, &DBZeroTypeBits, 0, nullptr, 0, 0);
        }
    }
    drcListsHaveDummies = true;
    // Must come before any line is read, because no_overlap lines write into this table.
    drcBuildPaintTable();
    drcCifTechInit();
}

static inline bool drcIsSpecial(const DRCRule *r)
{
    return (r->flags & RULE_SPECIAL) != 0;
}

void DRCTechFinal(void)
{
    drcCifTechFinal();
    // The flag makes a second call harmless: without it the first real rule of each list would be
    // removed as if it were the dummy.
    if (drcListsHaveDummies) {
        for (int i = 0; i < TT_MAXTYPES; i++) {
            for (int j = 0; j < TT_MAXTYPES; j++) {
                DRCRule *dummy = DRCRuleTable[i][j];
                DRCRuleTable[i][j] = dummy->next;
                freeZamix(dummy);
            }
        }
        drcListsHaveDummies = false;
    }

    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        for (TileType t2 = 0; t2 < DBNumTypes; t2++) {
            DRCRule **head = &DRCRuleTable[t1][t2];

            // A rule that every edge of the pair breaks at once leaves
            // nothing for the others to say.
            DRCRule *always = nullptr;
            for (DRCRule *r = *head; r != nullptr; r = r->next) {
                // Rules on another plane are passed over since the edge's types do not tell what
                // lies there, and special rules since their violation does not follow from okTypes
                // alone.
                if ((r->flags & RULE_CROSS_PLANE) || drcIsSpecial(r))
                    continue;
                // The type right beside the edge on the side of the tested area: t2 normally, t1
                // for a reversed rule. If it is not allowed, the violation is certain, as with
                // touching_illegal layers that share an edge.
                TileType inside = (r->flags & RULE_REVERSE) ? t1 : t2;
                if (!TTMaskHasType(&r->okTypes, inside)) {
                    always = r;
                    break;
                }
            }
            if (always != nullptr) {
                // Keeps only the first such rule, and special rules of the pair go too. The next
                // pointer is saved before each free, and the survivor's own link is cleared only
                // after the walk has used it.
                for (DRCRule *r = *head; r != nullptr;) {
                    DRCRule *next = r->next;
                    if (r != always) {
                        freeZamix(r);
                        drcRulesRemoved++;
                    }
                    r = next;
                }
                always->next = nullptr;
                *head = always;
                continue;
            }

            // A rule that a later one of the list dominates: whatever
            // violates it violates the later one, corners included.
            for (DRCRule **link = head; *link != nullptr;) {
                DRCRule *r = *link;
                bool dominated = false;
                if (!drcIsSpecial(r)) {
                    // Only later rules are compared, which suits lists where larger distances come
                    // later. A width of 3 and one of 5 on the same layers leave just the 5; of two
                    // identical rules the one read first survives, since it stands later.
                    for (DRCRule *s = r->next; s != nullptr; s = s->next) {
                        TileTypeBitMask extra;
                        // Holds what s allows and r does not. It must be empty, so that s is at
                        // least as strict as r; the remaining tests demand equal corner types,
                        // plane and direction, reaches no shorter, and both corners wherever r
                        // checks both.
                        TTMaskClearMask3(&extra, &s->okTypes, &r->okTypes);
                        if (drcIsSpecial(s) || !TTMaskIsZero(&extra)
                            || !TTMaskEqual(&s->cornerTypes, &r->cornerTypes)
                            || s->distance < r->distance
                            || s->cornerDistance < r->cornerDistance || s->plane != r->plane
                            || ((s->flags ^ r->flags) & RULE_REVERSE)
                            || ((r->flags & RULE_BOTH_CORNERS) && !(s->flags & RULE_BOTH_CORNERS)))
                            continue;
                        dominated = true;
                        break;
                    }
                }
                if (dominated) {
                    *link = r->next;
                    freeZamix(r);
                    drcRulesRemoved++;
                } else {
                    // The link moves on only when the rule stays; after a removal it already
                    // points at the next candidate.
                    link = &r->next;
                }
            }
        }
    }
}

// ---- rescaling ----

static int drcScale(int value, int a, int b)
{
    // Multiplies before dividing, in 64 bits, so the product of two ints cannot overflow. The
    // division drops the fraction toward zero: 7 with a = 2 and b = 1 gives 3.
    long long v = (long long)value * b / a;
    return (int)std::clamp(v, (long long)INT_MIN, (long long)INT_MAX);
}

void DRCTechRescale(int a, int b)
{
    // The factor is b / a, so a zero a would divide by zero; the rules are left unchanged instead.
    if (a == 0)
        return;
    for (TileType t1 = 0; t1 < DBNumTypes; t1++)
        for (TileType t2 = 0; t2 < DBNumTypes; t2++)
            for (DRCRule *r = DRCRuleTable[t1][t2]; r != nullptr; r = r->next) {
                // Scaling up could carry a distance past the limit drcReadDistance enforced when
                // the line was read, so the limit is applied again.
                r->distance = std::clamp(drcScale(r->distance, a, b), -DRC_MAX_DISTANCE,
                                         DRC_MAX_DISTANCE);
                r->cornerDistance = drcScale(r->cornerDistance, a, b);
                // The minimum area is no distance: it may be as large as an int.
                if (!(r->flags & RULE_AREA))
                    r->cornerDistance =
                        std::clamp(r->cornerDistance, -DRC_MAX_DISTANCE, DRC_MAX_DISTANCE);
            }
}

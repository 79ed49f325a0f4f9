// Plowing's rule tables: its own reading of the drc section's width,
// spacing, edge and edge4way lines, the plowing section's fixed, covered
// and drag types, and the listing of both tables.
//
// The checker's reader of the drc section owns the lines' syntax and
// reports their faults; this reader says nothing and builds nothing from a
// line it cannot use.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "drc/drc.h"
#include "plow/plowInt.h"
#include "select/select.h"
#include "tech/tech.h"
#include "textio/textio.h"

PlowRule *plowWidthRules[TT_MAXTYPES][TT_MAXTYPES];
PlowRule *plowSpacingRules[TT_MAXTYPES][TT_MAXTYPES];
int plowMaxDist[TT_MAXTYPES];

TileTypeBitMask PlowCoveredTypes;
TileTypeBitMask PlowDragTypes;
TileTypeBitMask PlowContactTypes;

struct PlowKeyword {
    const char *pk_name;
    int pk_minargs;             // word counts, the keyword included
    int pk_maxargs;
    int (*pk_proc)(int argc, char *argv[]);
};

static const PlowKeyword plowDRCKeywords[] = {
    {"edge", 8, 9, plowEdgeRule},
    {"edge4way", 8, 9, plowEdgeRule},
    {"spacing", 6, 6, plowSpacingRule},
    {"width", 4, 4, plowWidthRule},
    {nullptr, 0, 0, nullptr},
};
#define PLOW_KEY_EDGE4WAY 1

// ---- helpers ----

// A distance as the drc section writes it: the leading sign and digits,
// 0 when there are none; held to an int.
static int plowDistance(const char *word)
{
    long v = strtol(word, nullptr, 10);
    return (int)std::clamp(v, (long)INT_MIN, (long)INT_MAX);
}

static bool plowSamePlanePair(TileType i, TileType j)
{
    return i == TT_SPACE || j == TT_SPACE || DBTypePlaneTbl[i] == DBTypePlaneTbl[j];
}

static void plowPushRule(PlowRule **list, const TileTypeBitMask &ltypes,
                         const TileTypeBitMask &oktypes, int dist, int pNum, int flags)
{
    PlowRule *pr = (PlowRule *)mallocZamix(sizeof(PlowRule));
    pr->pr_ltypes = ltypes;
    pr->pr_oktypes = oktypes;
    pr->pr_dist = dist;
    pr->pr_pNum = (short)pNum;
    pr->pr_flags = (unsigned short)flags;
    pr->pr_next = *list;
    *list = pr;
}

// The first technology plane that can hold every type of each mask given;
// each mask becomes its types as they lie there.  -1 when there is none.
static int plowPlaceOnPlane(TileTypeBitMask *a, TileTypeBitMask *b = nullptr)
{
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        TileTypeBitMask pa, pb;
        if (!DBMaskComponentsMeet(a, &DBPlaneTypes[p], &pa))
            continue;
        if (b != nullptr && !DBMaskComponentsMeet(b, &DBPlaneTypes[p], &pb))
            continue;
        *a = pa;
        if (b != nullptr)
            *b = pb;
        return p;
    }
    return -1;
}

// True when the types can be placed on the plane; they become their part
// there.
static bool plowPlaceOn(TileTypeBitMask *a, int pNum)
{
    TileTypeBitMask part;
    if (!DBMaskComponentsMeet(a, &DBPlaneTypes[pNum], &part))
        return false;
    *a = part;
    return true;
}

static void plowFreeRules(PlowRule **list)
{
    for (PlowRule *pr = *list; pr != nullptr; pr = pr->pr_next)
        freeZamix(pr);
    *list = nullptr;
}

// ---- the drc section, read for plowing ----

void PlowDRCInit()
{
    for (int i = 0; i < TT_MAXTYPES; i++) {
        for (int j = 0; j < TT_MAXTYPES; j++) {
            plowFreeRules(&plowWidthRules[i][j]);
            plowFreeRules(&plowSpacingRules[i][j]);
        }
        plowMaxDist[i] = 0;
    }
}

bool PlowDRCLine(const char *, int argc, char *argv[])
{
    if (argc < 1)
        return true;
    int which = LookupStruct(argv[0], plowDRCKeywords, sizeof plowDRCKeywords[0]);
    if (which < 0)
        return true;
    const PlowKeyword &key = plowDRCKeywords[which];
    if (argc >= key.pk_minargs && argc <= key.pk_maxargs)
        (*key.pk_proc)(argc, argv);
    return true;
}

// "width types distance why": material of the types is at least distance
// wide, measured from every edge where it begins.
int plowWidthRule(int, char *argv[])
{
    TileTypeBitMask s;
    DBParseTypeList(argv[1], &s);
    int dist = plowDistance(argv[2]);
    int p = plowPlaceOnPlane(&s);
    if (p < 0)
        return 0;

    TileTypeBitMask l;
    TTMaskClearMask3(&l, &DBPlaneTypes[p], &s);
    for (TileType i = 0; i < DBNumTypes; i++) {
        if (!TTMaskHasType(&l, i))
            continue;
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (TTMaskHasType(&s, j) && plowSamePlanePair(i, j))
                plowPushRule(&plowWidthRules[i][j], l, s, dist, p, PR_WIDTH);
        }
    }
    return dist;
}

// "spacing types1 types2 distance adjacency why".
int plowSpacingRule(int, char *argv[])
{
    TileTypeBitMask s1, s2, parsed;
    DBParseTypeList(argv[1], &parsed);
    PlaneMask p1 = DBMaskToPlaneTypes(&parsed, &s1);
    DBParseTypeList(argv[2], &parsed);
    PlaneMask p2 = DBMaskToPlaneTypes(&parsed, &s2);
    int dist = plowDistance(argv[3]);

    TileTypeBitMask r1, r2;
    if (strcmp(argv[4], "touching_ok") == 0) {
        int p = plowPlaceOnPlane(&s1, &s2);
        if (p < 0)
            return 0;
        p1 = p2 = PlaneNumToMaskBit(p);
        TileTypeBitMask both;
        TTMaskSetMask3(&both, &s1, &s2);
        TTMaskCom2(&r1, &both);
        r2 = r1;
    } else if (strcmp(argv[4], "touching_illegal") == 0) {
        TTMaskCom2(&r1, &s1);
        TTMaskCom2(&r2, &s2);
    } else {
        return 0;
    }

    // A rule on each plane of the other list's, with the other list's
    // material to be kept out of the distance.
    auto pushOnPlanes = [&](PlowRule **list, PlaneMask planes, const TileTypeBitMask &other) {
        for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
            if (!PlaneMaskHasPlane(planes, q))
                continue;
            TileTypeBitMask lt, ok;
            TTMaskClearMask3(&lt, &DBPlaneTypes[q], &r2);
            TTMaskClearMask3(&ok, &DBPlaneTypes[q], &other);
            plowPushRule(list, lt, ok, dist, q, 0);
        }
    };
    bool sameLists = TTMaskEqual(&s1, &s2);
    for (TileType i = 0; i < DBNumTypes; i++) {
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (i == j || !plowSamePlanePair(i, j))
                continue;
            if (TTMaskHasType(&s1, i) && TTMaskHasType(&r1, j))
                pushOnPlanes(&plowSpacingRules[i][j], p2, s2);
            if (!sameLists && TTMaskHasType(&s2, i) && TTMaskHasType(&r2, j))
                pushOnPlanes(&plowSpacingRules[i][j], p1, s1);
        }
    }
    return dist;
}

// "edge types1 types2 distance OKtypes cornerTypes cornerDistance why
// [plane]", and the same with "edge4way".
int plowEdgeRule(int argc, char *argv[])
{
    bool fourWay = LookupStruct(argv[0], plowDRCKeywords, sizeof plowDRCKeywords[0])
                   == PLOW_KEY_EDGE4WAY;
    int base = fourWay ? PR_EDGE4WAY : PR_EDGE;

    TileTypeBitMask s1, s2, corner, ok;
    DBParseTypeList(argv[1], &s1);
    DBParseTypeList(argv[2], &s2);
    int dist = std::max(plowDistance(argv[3]), plowDistance(argv[6]));

    int p = plowPlaceOnPlane(&s1, &s2);
    if (p < 0)
        return 0;
    DBParseTypeList(argv[5], &corner);
    if (!plowPlaceOn(&corner, p))
        return 0;
    int check = p;
    if (argc == 9) {
        check = DBPlaneFind(argv[8]);
        if (check < 0)
            return 0;
    }
    DBParseTypeList(argv[4], &ok);
    if (!plowPlaceOn(&ok, check))
        return 0;

    bool cornerIsRight = TTMaskEqual(&corner, &s2);
    TileTypeBitMask notCorner, notRight;
    TTMaskClearMask3(&notCorner, &DBPlaneTypes[p], &corner);
    TTMaskClearMask3(&notRight, &DBPlaneTypes[p], &s2);
    for (TileType i = 0; i < DBNumTypes; i++) {
        if (!TTMaskHasType(&s1, i))
            continue;
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (TTMaskHasType(&s2, j))
                plowPushRule(&plowSpacingRules[i][j], notCorner, ok, dist, check, base);
            if (!cornerIsRight && TTMaskHasType(&corner, j))
                plowPushRule(&plowSpacingRules[i][j], notRight, ok, dist, check,
                             base | PR_PENUMBRAONLY);
        }
    }

    // The reverse rules: material of the OK side moving into the first list.
    if (fourWay) {
        TileTypeBitMask notOk, notLeft;
        TTMaskClearMask3(&notOk, &DBPlaneTypes[check], &ok);
        TTMaskClearMask3(&notLeft, &DBPlaneTypes[p], &s1);
        for (TileType i = 0; i < DBNumTypes; i++) {
            if (!TTMaskHasType(&notOk, i))
                continue;
            TileTypeBitMask one;
            TTMaskSetOnlyType(&one, i);
            for (TileType j = 0; j < DBNumTypes; j++) {
                if (TTMaskHasType(&ok, j))
                    plowPushRule(&plowSpacingRules[i][j], one, notLeft, dist, p,
                                 PR_EDGE4WAY | PR_EDGEBACK);
            }
        }
    }
    return dist;
}

PlowRule *plowPruneRules(PlowRule *list)
{
    PlowRule **pp = &list;
    while (*pp != nullptr) {
        PlowRule *x = *pp;
        bool redundant = false;
        for (PlowRule *y = list; y != nullptr && !redundant; y = y->pr_next) {
            if (y == x || y->pr_flags != x->pr_flags || y->pr_pNum != x->pr_pNum
                || !TTMaskEqual(&y->pr_ltypes, &x->pr_ltypes) || y->pr_dist < x->pr_dist)
                continue;
            TileTypeBitMask extra;
            TTMaskClearMask3(&extra, &y->pr_oktypes, &x->pr_oktypes);
            redundant = TTMaskIsZero(&extra);
        }
        if (redundant) {
            *pp = x->pr_next;
            freeZamix(x);
        } else {
            pp = &x->pr_next;
        }
    }
    return list;
}

void PlowDRCFinal()
{
    for (TileType i = 0; i < DBNumTypes; i++) {
        plowMaxDist[i] = 0;
        for (TileType j = 0; j < DBNumTypes; j++) {
            plowWidthRules[i][j] = plowPruneRules(plowWidthRules[i][j]);
            plowSpacingRules[i][j] = plowPruneRules(plowSpacingRules[i][j]);
            for (PlowRule *pr = plowWidthRules[i][j]; pr != nullptr; pr = pr->pr_next)
                plowMaxDist[i] = std::max(plowMaxDist[i], pr->pr_dist);
            for (PlowRule *pr = plowSpacingRules[i][j]; pr != nullptr; pr = pr->pr_next)
                plowMaxDist[i] = std::max(plowMaxDist[i], pr->pr_dist);
        }
    }
}

// ---- the plowing section ----

void plowTechInit()
{
    PlowFixedTypes = DBZeroTypeBits;
    PlowCoveredTypes = DBZeroTypeBits;
    PlowDragTypes = DBZeroTypeBits;
}

bool PlowTechLine(const char *, int argc, char *argv[])
{
    if (argc != 2) {
        TechError("Malformed line\n");
        return true;
    }
    TileTypeBitMask types;
    DBParseTypeList(argv[1], &types);
    // Space is never fixed, covered or dragged.
    TTMaskAndMask(&types, &DBAllButSpaceBits);
    if (strcmp(argv[0], "fixed") == 0)
        TTMaskSetMask(&PlowFixedTypes, &types);
    else if (strcmp(argv[0], "covered") == 0)
        TTMaskSetMask(&PlowCoveredTypes, &types);
    else if (strcmp(argv[0], "drag") == 0)
        TTMaskSetMask(&PlowDragTypes, &types);
    else
        TechError("Illegal keyword \"%s\".\n", argv[0]);
    return true;
}

void PlowTechFinal()
{
    // A contact moves on all its planes at once, so it can never stretch.
    PlowContactTypes = DBContactBits;
    TTMaskSetMask(&PlowFixedTypes, &PlowContactTypes);
}

// ---- listing ----

static void plowPrintRule(FILE *f, const PlowRule *pr)
{
    static const struct {
        int bit;
        const char *name;
    } flagNames[] = {
        {PR_WIDTH, " Width"},       {PR_PENUMBRAONLY, " PenumbraOnly"}, {PR_EDGE, " Edge"},
        {PR_EDGE4WAY, " Edge4way"}, {PR_EDGEBACK, " EdgeBack"},
    };
    fprintf(f, "\tDISTANCE=%d, PLANE=%s, FLAGS=", pr->pr_dist, DBPlaneLongNameTbl[pr->pr_pNum]);
    for (const auto &fl : flagNames)
        if (pr->pr_flags & fl.bit)
            fputs(fl.name, f);
    fputs("\n", f);
    fprintf(f, "\tLTYPES = %s\n", DRCMaskToNames(&pr->pr_ltypes));
    fprintf(f, "\tOKTYPES = %s\n", DRCMaskToNames(&pr->pr_oktypes));
    fputs("\t-------------------------------\n", f);
}

static void plowPrintRuleTable(FILE *f, const char *title,
                               PlowRule *table[TT_MAXTYPES][TT_MAXTYPES])
{
    fprintf(f, "\n\n------------ %s ------------\n", title);
    for (TileType i = 0; i < DBNumTypes; i++) {
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (table[i][j] == nullptr)
                continue;
            fprintf(f, "\n%s -- %s:\n", DBTypeLongNameTbl[i], DBTypeLongNameTbl[j]);
            for (const PlowRule *pr = table[i][j]; pr != nullptr; pr = pr->pr_next)
                plowPrintRule(f, pr);
        }
    }
}

void PlowTechShow(FILE *f)
{
    plowPrintRuleTable(f, "Width Rules", plowWidthRules);
    plowPrintRuleTable(f, "Spacing Rules", plowSpacingRules);
}

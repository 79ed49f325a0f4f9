// Listings of the rule database and of the checker's counters.

#include <cstring>
#include <string>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"
#include "textio/textio.h"

// A type's short name cut to 8 characters ("space" for type 0).
static char *drcTypeName8(TileType type, char buf[9])
{
    const char *name = type == TT_SPACE ? "space" : DBTypeShortName(type);
    // strncpy writes no terminator when the name has 8 characters or more, so the ninth byte is
    // set by hand: "polycontact" becomes "polycont". The caller owns the buffer, which lets one
    // fprintf use two names.
    strncpy(buf, name, 8);
    buf[8] = '\0';
    return buf;
}

char *DRCMaskToNames(const TileTypeBitMask *mask)
{
    // The text is shared by all calls and lasts until the next one. A caller that needs two masks
    // must print or copy the first before asking for the second, as DRCPrintRules does with
    // separate fprintf calls.
    static std::string names;
    names.clear();
    char buf[9];
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (!TTMaskHasType(mask, t))
            continue;
        if (!names.empty())
            names += ',';
        names += drcTypeName8(t, buf);
    }
    if (names.empty())
        names = "<none>";
    return names.data();
}

// Lists the rules by pair of types, with the type names only on the first rule of a pair. The
// names take 19 columns (8, a space, 8, two spaces), which later rules fill with blanks. With
// one-digit distances, "3 x 3" and three spaces take 8 more, so the corner types at column 27 line
// up under the allowed types.
void DRCPrintRules(FILE *f)
{
    char b1[9], b2[9];
    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        bool any = false;
        for (TileType t2 = 0; t2 < DBNumTypes; t2++) {
            bool first = true;
            for (DRCRule *r = DRCRuleTable[t1][t2]; r != nullptr; r = r->next) {
                if (first)
                    fprintf(f, "%-8s %-8s  ", drcTypeName8(t1, b1), drcTypeName8(t2, b2));
                else
                    fprintf(f, "%19s", "");
                first = false;
                any = true;
                fprintf(f, "%d x %d   %s\n", r->distance, r->cornerDistance,
                        DRCMaskToNames(&r->okTypes));
                fprintf(f, "%27s%s", "", DRCMaskToNames(&r->cornerTypes));
                if (r->flags & (RULE_REVERSE | RULE_BOTH_CORNERS | RULE_CROSS_PLANE)) {
                    // One column less than above, because each word printed after it begins with a
                    // space.
                    fprintf(f, "\n%26s", "");
                    if (r->flags & RULE_REVERSE)
                        fprintf(f, " reverse");
                    if (r->flags & RULE_BOTH_CORNERS)
                        fprintf(f, " both-corners");
                    if (r->flags & RULE_CROSS_PLANE) {
                        // The plane number is tested before it indexes the table. Without a long
                        // name the short one is printed.
                        const char *name =
                            (r->plane >= 0 && r->plane < MAXPLANES && DBPlaneLongNameTbl[r->plane])
                                ? DBPlaneLongNameTbl[r->plane]
                                : DBPlaneShortName(r->plane);
                        fprintf(f, " cross-plane(%s)", name);
                    }
                }
                fprintf(f, "\n");
            }
        }
        if (any)
            fprintf(f, "\n");
    }
    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        if (t1 == TT_ERROR_S)
            continue;
        for (TileType t2 = 0; t2 < DBNumTypes; t2++) {
            // A pair is illegal when painting one type over the other gives error_s. That type
            // itself is skipped on both sides, and both orders of a pair are tested, so a pair can
            // be listed twice.
            if (t2 == TT_ERROR_S || DRCPaintTable[0][t1][t2] != TT_ERROR_S)
                continue;
            fprintf(f, "Tile type %s can't overlap type %s.\n", drcTypeName8(t1, b1),
                    drcTypeName8(t2, b2));
        }
    }
    if (!TTMaskIsZero(&drcExactOverlapMask))
        fprintf(f, "Types that must overlap exactly: %s\n", DRCMaskToNames(&drcExactOverlapMask));
}

void DRCTechSummary(void)
{
    int left = 0;
    // Bins 0 to 10 hold pairs with exactly that many rules, and bin 11 holds the rest: a pair with
    // 11 rules or with 30 lands there.
    int bins[12] = {};
    for (TileType t1 = 0; t1 < DBNumTypes; t1++) {
        for (TileType t2 = 0; t2 < DBNumTypes; t2++) {
            int n = 0;
            for (DRCRule *r = DRCRuleTable[t1][t2]; r != nullptr; r = r->next)
                n++;
            left += n;
            // Rules of every pair count in the total, but the histogram leaves out pairs of types
            // on different planes, so its bins need not add up to that total.
            bool samePlane = t1 == TT_SPACE || t2 == TT_SPACE
                             || DBTypePlaneTbl[t1] == DBTypePlaneTbl[t2];
            if (samePlane)
                bins[n > 10 ? 11 : n]++;
        }
    }
    TxPrintf("Total number of rules specifed in tech file: %d\n", drcRuleLineCount);
    TxPrintf("Edge rules optimized away: %d\n", drcRulesRemoved);
    TxPrintf("Edge rules left in database: %d\n", left);
    TxPrintf("Histogram of # edges vs. rules per edge:\n");
    for (int i = 0; i <= 10; i++)
        TxPrintf("  %2d rules/edge: %d.\n", i, bins[i]);
    TxPrintf(" >%2d rules/edge: %d.\n", 10, bins[11]);
}

static void drcPrintStat(const char *format, DRCStat *s)
{
    // The format must take two long long values. Printing also closes the recent period: with 5
    // recent and 10 before, it shows 5/15, and a second call at once shows 0/15.
    TxPrintf(format, s->recent, s->recent + s->total);
    s->total += s->recent;
    s->recent = 0;
}

void DRCPrintStatistics(void)
{
    TxPrintf("Design-rule checker statistics (recent/total):\n");
    drcPrintStat("    Squares processed: %lld/%lld\n", &drcStatSquares);
    drcPrintStat("    Tiles processed: %lld/%lld\n", &drcStatTiles);
    drcPrintStat("    Edges pieces processed: %lld/%lld\n", &drcStatEdges);
    drcPrintStat("    Constraint areas checked: %lld/%lld\n", &drcStatConstraints);
    drcPrintStat("    Multi-tile constraints: %lld/%lld\n", &drcStatMultiTile);
    drcPrintStat("    Interaction areas processed: %lld/%lld\n", &drcStatInteractions);
    drcPrintStat("    Tiles processed for interactions: %lld/%lld\n", &drcStatInteractionTiles);
    drcPrintStat("    Tiles processed for arrays: %lld/%lld\n", &drcStatArrayTiles);
}

// The "mzrouter" technology section: routing styles with their layers,
// contacts, spacings, widths and search parameters; the router's reading
// of the design rules, which raises widths and spacings; and the folding
// in of the spacing lines once the whole file is read.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mzrouter/mzInternal.h"
#include "tech/tech.h"
#include "textio/textio.h"

// Reads routing styles line by line and then adjusts them to the design rules. MZTechInit comes
// first, then MZTechLine for each line and MZTechFinal; MZTechDRCLine follows, and MZAfterTech
// ends the job. While a style is open, its records gather in mzRouteLayers, mzRouteContacts and
// mzRouteTypes, and mzTechEndStyle moves them into the style. The design rules walk the styles'
// own lists, so they reach a style only once it is closed. Spacing lines wait until MZAfterTech,
// which lets them override the design rules.
MazeStyle *mzStyles = nullptr;
// The union of the residues of the route types seen in all styles. Design rules use it to pass
// over types that concern no route.
TileTypeBitMask mzRouteTypeMask;

// The style being read, or NULL before the first style line.
static MazeStyle *mzCurStyle = nullptr;

TileTypeBitMask mzResidueMask(TileType type)
{
    return DBResidueMask(type);
}

RouteType *MZRouteTypeIn(RouteType *list, TileType type)
{
    for (RouteType *rt = list; rt != nullptr; rt = rt->rt_next)
        if (rt->rt_tileType == type)
            return rt;
    return nullptr;
}

RouteLayer *MZRouteLayerIn(RouteLayer *list, TileType type)
{
    for (RouteLayer *rl = list; rl != nullptr; rl = rl->rl_next)
        if (rl->rl_routeType.rt_tileType == type)
            return rl;
    return nullptr;
}

RouteContact *MZRouteContactIn(RouteContact *list, TileType type)
{
    for (RouteContact *rc = list; rc != nullptr; rc = rc->rc_next)
        if (rc->rc_routeType.rt_tileType == type)
            return rc;
    return nullptr;
}

// While the section is being read, mzRouteTypes holds the open style's types, so a name declared
// in an earlier style is not found.
RouteType *mzFindRouteType(TileType type)
{
    return MZRouteTypeIn(mzRouteTypes, type);
}

RouteLayer *mzFindRouteLayer(TileType type)
{
    return MZRouteLayerIn(mzRouteLayers, type);
}

RouteContact *mzFindRouteContact(TileType type)
{
    return MZRouteContactIn(mzRouteContacts, type);
}

// Sets the scalar parameters and leaves the three route lists to mzTechEndStyle.
void mzSetDefaultParms(MazeParameters *parms)
{
    // Mantissa 2048 with shift 1 is a penalty of 1024.
    parms->mp_penaltyMantissa = 2048;
    parms->mp_penaltyShift = 1;
    parms->mp_wWidth = MZDoubleOf(10000);
    parms->mp_wRate = MZDoubleOf(500);
    parms->mp_bloomDeltaCost = MZDoubleOf(1);
    // Like the walk length below, this stays a marker here; mzComputeDerivedParms turns it into a
    // distance once widths and spacings are final.
    parms->mp_boundsIncrement = MZ_AUTOMATIC;
    parms->mp_estimate = 1;
    parms->mp_expandDests = 0;
    parms->mp_topHintsOnly = 0;
    parms->mp_maxWalkLength = MZ_AUTOMATIC;
    parms->mp_boundsHint = nullptr;
    parms->mp_verbosity = 1;
    parms->mp_bloomLimit = 0;
}

// Makes the type active, gives it starting spacings and links it into the open style. The width is
// not set here; it comes from a width line or a design rule.
void mzInitRouteType(RouteType *rt, TileType type)
{
    rt->rt_tileType = type;
    rt->rt_active = 1;
    TileTypeBitMask residues = mzResidueMask(type);
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        int plane = t < DBNumTypes ? DBTypePlaneTbl[t] : -1;
        // Types on a plane that also carries one of this type's residues start at 0, and the rest,
        // with space and the unused slots, at -1 for no rule. Design rules only raise these
        // values.
        bool shares = t != TT_SPACE && plane >= 0
                      && TTMaskIntersect(&DBPlaneTypes[plane], &residues);
        rt->rt_spacing[t] = shares ? 0 : -1;
    }
    mzNewBlockPlanes(rt);
    // The list links the RouteType embedded in a RouteLayer or RouteContact, so that enclosing
    // record must live as long as the list.
    rt->rt_next = mzRouteTypes;
    mzRouteTypes = rt;
    TTMaskSetMask(&mzRouteTypeMask, &residues);
}

// Tells whether the scaled penalty can be converted to int, which is undefined for a value out of
// range. With shift 1, 1024 gives 2048 and fits, while 1.5e9 gives 3e9 and does not. Infinity and
// NaN fail as well.
bool MZPenaltyFits(float penalty, int shift)
{
    double scaled = (double)penalty * (double)(1 << shift);
    return std::isfinite(scaled) && scaled > (double)INT_MIN && scaled < (double)INT_MAX;
}

// ---- the section ----

void mzFreeStyles(MazeStyle *styles)
{
    while (styles != nullptr) {
        // Read the link before the record is freed.
        MazeStyle *next = styles->ms_next;
        ListDeallocC(styles->ms_spacingRules);
        mzFreeParms(&styles->ms_parms, false);
        freeZamix(styles->ms_name);
        freeZamix(styles);
        styles = next;
    }
}

void MZTechInit()
{
    TTMaskZero(&mzRouteTypeMask);
    // Copies of the styles own all their records: the old styles can go.
    mzFreeStyles(mzStyles);
    mzStyles = nullptr;
    // With no style open, MZTechLine refuses all statements but style.
    mzCurStyle = nullptr;
    mzRouteLayers = nullptr;
    mzRouteContacts = nullptr;
    mzRouteTypes = nullptr;
}

// The lists are built by prepending, so reversing them restores the order of the file: 3, 2, 1
// becomes 1, 2, 3. The member pointer lets one routine serve three record types with differently
// named links.
template <typename T>
static T *mzReverse(T *head, T *T::*next)
{
    T *out = nullptr;
    while (head != nullptr) {
        T *n = head->*next;
        head->*next = out;
        out = head;
        head = n;
    }
    return out;
}

// Moves the gathered lists into the open style. It must run once per style, because a second run
// would replace the style's lists with the emptied global ones; both callers change mzCurStyle
// afterwards.
static void mzTechEndStyle()
{
    if (mzCurStyle == nullptr)
        return;
    MazeParameters *p = &mzCurStyle->ms_parms;
    p->mp_rLayers = mzReverse(mzRouteLayers, &RouteLayer::rl_next);
    p->mp_rContacts = mzReverse(mzRouteContacts, &RouteContact::rc_next);
    p->mp_rTypes = mzReverse(mzRouteTypes, &RouteType::rt_next);
    mzRouteLayers = nullptr;
    mzRouteContacts = nullptr;
    mzRouteTypes = nullptr;
}

// Closes the last style, which has no following style line to do it.
void MZTechFinal()
{
    mzTechEndStyle();
    mzCurStyle = nullptr;
}

static void mzTechStyle(int argc, char *argv[])
{
    // A malformed line returns before the open style is closed, so the lines after it still go to
    // that style.
    if (argc != 2) {
        TechError("Malformed \"style\" line, should be:  \"style name\"\n");
        return;
    }
    mzTechEndStyle();
    MazeStyle *style = (MazeStyle *)callocZamix(sizeof(MazeStyle));
    style->ms_name = StrDup(nullptr, argv[1]);
    style->ms_spacingRules = nullptr;
    // Styles are prepended, so mzStyles starts with the one read last.
    style->ms_next = mzStyles;
    mzStyles = style;
    mzSetDefaultParms(&style->ms_parms);
    mzCurStyle = style;
    mzRouteLayers = nullptr;
    mzRouteContacts = nullptr;
    mzRouteTypes = nullptr;
}

static void mzTechLayer(int argc, char *argv[])
{
    if (argc != 6) {
        TechError("Malformed \"layer\" line, should be:  \"layer name hCost vCost jogCost "
                  "hintCost\"\n");
        return;
    }
    TileType type = DBTypeFindNoisy(argv[1]);
    if (type < 0)
        return;
    int plane = DBTypePlaneTbl[type];
    // Within a style a plane carries one route layer at most, which lets a plane number identify
    // the layer.
    for (RouteLayer *rl = mzRouteLayers; rl != nullptr; rl = rl->rl_next) {
        if (plane >= 0 && rl->rl_planeNum == plane) {
            TechError("Attempt to define two route layers on same plane:  %s and %s\n",
                      DBTypeLongNameTbl[type], DBTypeLongNameTbl[rl->rl_routeType.rt_tileType]);
            return;
        }
    }
    RouteLayer *rl = (RouteLayer *)callocZamix(sizeof(RouteLayer));
    // This links the embedded route type into mzRouteTypes at once, so the record must not be
    // freed on the returns below.
    mzInitRouteType(&rl->rl_routeType, type);
    rl->rl_contactL = nullptr;
    rl->rl_planeNum = plane;
    if (plane < 0) {
        TechError("Type \"%s\" appears on more than one plane\n", DBTypeLongNameTbl[type]);
        return;
    }
    static const char *const costNames[4] = {"hCost", "vCost", "jogCost", "hintCost"};
    // Runs parallel to costNames and to the words from argv[2] on, so the three orders must agree.
    int *costs[4] = {&rl->rl_hCost, &rl->rl_vCost, &rl->rl_jogCost, &rl->rl_hintCost};
    for (int i = 0; i < 4; i++) {
        const char *word = argv[2 + i];
        if (!StrIsInt(word)) {
            TechError("Cost arguments to \"layer\" line must be numeric\n");
            return;
        }
        *costs[i] = atoi(word);
        if (*costs[i] <= 0) {
            TechError("%s must be > 0\n", costNames[i]);
            return;
        }
    }
    // The layer joins the list after its costs have passed, so contact lines can only name
    // complete layers.
    rl->rl_next = mzRouteLayers;
    mzRouteLayers = rl;
}

static void mzTechContact(int argc, char *argv[])
{
    if (argc != 5) {
        TechError("Malformed \"contact\" line, should be:  contact layer layer1 layer2 cost\n");
        return;
    }
    TileType type = DBTypeFindNoisy(argv[1]);
    if (type < 0)
        return;
    RouteContact *rc = (RouteContact *)callocZamix(sizeof(RouteContact));
    mzInitRouteType(&rc->rc_routeType, type);
    // Both ends are resolved in one loop, from argv[2] and argv[3]. The layers must already stand
    // in the open style; those of an earlier style do not count.
    RouteLayer **ends[2] = {&rc->rc_rLayer1, &rc->rc_rLayer2};
    for (int i = 0; i < 2; i++) {
        TileType lt = DBTypeFindNoisy(argv[2 + i]);
        if (lt < 0)
            return;
        *ends[i] = mzFindRouteLayer(lt);
        if (*ends[i] == nullptr) {
            TechError("route layer must be declared before used in contact.\n");
            return;
        }
    }
    if (!StrIsInt(argv[4])) {
        TechError("Cost argument to \"contact\" line must be numeric\n");
        return;
    }
    rc->rc_cost = atoi(argv[4]);
    if (rc->rc_cost <= 0) {
        TechError("Cost must be > 0\n");
        return;
    }
    // The contact is entered under both layers, so mzContactBetween finds it from either side.
    // This waits until the cost has been checked.
    rc->rc_rLayer1->rl_contactL = ListPrepend((ClientData)rc, rc->rc_rLayer1->rl_contactL);
    rc->rc_rLayer2->rl_contactL = ListPrepend((ClientData)rc, rc->rc_rLayer2->rl_contactL);
    rc->rc_next = mzRouteContacts;
    mzRouteContacts = rc;
}

// A type word that must name a route type of the style; NULL after a
// message (the type lookup's own when the word names no type).
static RouteType *mzTechRouteType(const char *word)
{
    TileType type = DBTypeFindNoisy(word);
    if (type < 0)
        return nullptr;
    RouteType *rt = mzFindRouteType(type);
    if (rt == nullptr)
        TechError("Unrecognized route type: \"%.20s\"\n", word);
    return rt;
}

// Clears the flag but keeps the types in the style's lists; mzComputeDerivedParms later leaves
// them out of the active lists. A word that is not recognized is reported and the others still
// take effect.
static void mzTechNotActive(int argc, char *argv[])
{
    if (argc < 2) {
        TechError("Bad form on mzroute notactive.\n");
        TechError("Usage: notactive routeType1 ... [routeTypen]\n");
        return;
    }
    for (int i = 1; i < argc; i++) {
        RouteType *rt = mzTechRouteType(argv[i]);
        if (rt != nullptr)
            rt->rt_active = 0;
    }
}

// A keyword and its value; the table ends with a NULL name, which marks the end for LookupStruct.
struct mzSubcellWord {
    const char *sw_name;
    int sw_value;
};
static const mzSubcellWord mzSubcellWords[] = {{"subcell", MZ_SUBCELL}, {nullptr, 0}};

// A type word of a spacing pair: a type, or the word subcell; -1 when it
// is neither.
static int mzSpacingTypeWord(const char *word)
{
    // The quiet lookup is used since the word may rightly be no type at all; mzTechSpacing reports
    // a word that fails both lookups.
    TileType type = DBTypeFind(word);
    if (type >= 0)
        return type;
    int which = LookupStruct(word, mzSubcellWords, (int)sizeof mzSubcellWords[0]);
    return which >= 0 ? mzSubcellWords[which].sw_value : -1;
}

static void mzTechSpacing(int argc, char *argv[])
{
    // The keyword, the route type and whole pairs make an even count: two pairs give 6 words.
    if (argc < 4 || argc % 2 != 0) {
        TechError("Bad form on mzroute spacing.\n");
        TechError("Usage: spacing routeType type1 spacing1 ... [typen spacingn]\n");
        return;
    }
    RouteType *rt = mzTechRouteType(argv[1]);
    if (rt == nullptr)
        return;
    // An unknown type or an excessive distance drops its own pair, while a malformed value ends
    // the line. Pairs recorded before that stay in force.
    for (int i = 2; i + 1 < argc; i += 2) {
        int type = mzSpacingTypeWord(argv[i]);
        if (type < 0) {
            TechError("Unrecognized layer (type): \"%.20s\"\n", argv[i]);
            continue;
        }
        const char *value = argv[i + 1];
        int spacing;
        if (StrIsInt(value)) {
            spacing = atoi(value);
            if (spacing < 0) {
                TechError("Bad spacing value: %d\n", spacing);
                TechError("Valid values are nonnegative integers and \"NIL\".\n");
                return;
            }
        } else if (strcmp(value, "NIL") == 0) {
            // NIL is stored as -1, which mzBloatOf turns into no bloat at all.
            spacing = -1;
        } else {
            TechError("Bad spacing value: %s\n", value);
            TechError("Valid values are nonnegative integers and \"NIL\".\n");
            return;
        }
        if (spacing > MZ_MAX_DISTANCE) {
            TechError("Spacing %d is too large (at most %d).\n", spacing, MZ_MAX_DISTANCE);
            continue;
        }
        // The rule is set aside rather than applied. Design rules read later only raise spacings,
        // so a smaller value entered now would be lost.
        MazeSpacingRule *rule = (MazeSpacingRule *)callocZamix(sizeof(MazeSpacingRule));
        rule->ms_routeType = rt;
        rule->ms_type = type;
        rule->ms_spacing = spacing;
        mzCurStyle->ms_spacingRules = ListPrepend((ClientData)rule, mzCurStyle->ms_spacingRules);
    }
}

// The three values are handled separately: a bad one is reported and leaves its parameter as it
// was, while the others are still taken.
static void mzTechSearch(int argc, char *argv[])
{
    if (argc != 4) {
        TechError("Bad form on search.\n");
        TechError("Usage: search <rate> <width> <penalty>\n");
        return;
    }
    MazeParameters *p = &mzCurStyle->ms_parms;
    // Pairs each word with the field it fills and its messages, so that rate and width share one
    // check.
    struct {
        const char *word;
        DoubleInt *field;
        const char *name;
        const char *rule;
    } counts[2] = {{argv[1], &p->mp_wRate, "rate", "Rate must be a positive integer.\n"},
                   {argv[2], &p->mp_wWidth, "width", "Width must be a positive integer.\n"}};
    for (auto &c : counts) {
        if (!StrIsInt(c.word)) {
            TechError("Bad %s: %s\n", c.name, c.word);
            TechError("%s", c.rule);
        } else if (atoi(c.word) <= 0) {
            TechError("Bad %s: %d\n", c.name, atoi(c.word));
            TechError("%s", c.rule);
        } else {
            *c.field = MZDoubleOf(atoi(c.word));
        }
    }
    float penalty;
    // The range check comes before the conversion below. A small negative value passes it and gets
    // its own message in the next branch.
    if (sscanf(argv[3], "%f", &penalty) != 1 || !MZPenaltyFits(penalty, p->mp_penaltyShift)) {
        TxError("Bad penalty value: %s\n", argv[3]);
        TxError("Penalty must be non-negative decimal.\n");
    } else if (penalty < 0) {
        TxError("Bad penalty value: %f\n", penalty);
        TxError("Penalty must be non-negative decimal.\n");
    } else {
        // The fraction survives as far as the shift allows: with shift 1, 1024.5 becomes 2049, and
        // anything finer is cut off.
        p->mp_penaltyMantissa = (int)(penalty * (float)(1 << p->mp_penaltyShift));
    }
}

// Takes widths from 1 to MZ_MAX_DISTANCE. The width is stored at once, unlike a spacing, so a
// wider design rule read later still raises it.
static void mzTechWidth(int argc, char *argv[])
{
    if (argc != 3) {
        TechError("Bad form on mzroute width.\n");
        TechError("Usage: width <routeType> <width>\n");
        return;
    }
    RouteType *rt = mzTechRouteType(argv[1]);
    if (rt == nullptr)
        return;
    if (!StrIsInt(argv[2])) {
        TechError("Bad width: %s\n", argv[2]);
        TechError("Width must be a positive integer.\n");
        return;
    }
    int width = atoi(argv[2]);
    if (width <= 0) {
        TechError("Bad width: %d\n", width);
        TechError("Width must be a positive integer.\n");
        return;
    }
    if (width > MZ_MAX_DISTANCE) {
        TechError("Width %d is too large (at most %d).\n", width, MZ_MAX_DISTANCE);
        return;
    }
    rt->rt_width = width;
}

// The result is true even after an error: the message is the only sign of it, and the lines that
// follow can still be read.
bool MZTechLine(const char *, int argc, char *argv[])
{
    if (argc < 1)
        return true;
    const char *key = argv[0];
    if (strcmp(key, "style") == 0) {
        mzTechStyle(argc, argv);
        return true;
    }
    // The handlers below use mzCurStyle without testing it and depend on this check.
    if (mzCurStyle == nullptr) {
        TechError("Missing style line.\n");
        return true;
    }
    static const struct {
        const char *name;
        void (*proc)(int, char **);
    } statements[] = {
        {"layer", mzTechLayer},     {"contact", mzTechContact}, {"notactive", mzTechNotActive},
        {"spacing", mzTechSpacing}, {"search", mzTechSearch},   {"width", mzTechWidth},
    };
    for (const auto &s : statements) {
        if (strcmp(key, s.name) == 0) {
            (*s.proc)(argc, argv);
            return true;
        }
    }
    TechError("Unrecognized keyword: \"%s\"\n", key);
    return true;
}

// ---- the design rules ----

// Calls fn for every route type of every style whose residues hold type i.
template <typename Fn>
static void mzForRouteTypesOf(TileType i, Fn fn)
{
    // Sees the lists stored in the styles, not the global ones. A contact is matched through any
    // of its residues, so a rule on one of its layers reaches it too.
    for (MazeStyle *style = mzStyles; style != nullptr; style = style->ms_next) {
        for (RouteType *rt = style->ms_parms.mp_rTypes; rt != nullptr; rt = rt->rt_next) {
            TileTypeBitMask residues = mzResidueMask(rt->rt_tileType);
            if (TTMaskHasType(&residues, i))
                fn(rt);
        }
    }
}

// A design-rule distance as the router takes it: rules wider than any
// route it can make stay as wide as it can take.
static int mzDRCDistance(const char *word)
{
    // The limit is the same one that width and spacing lines are held to, so both sources stay in
    // one range.
    return std::min(atoi(word), MZ_MAX_DISTANCE);
}

// Raises widths and never lowers them: with a width of 3, a rule of 4 gives 4 and a rule of 2
// changes nothing. Several rules thus leave the largest, whatever their order.
static void mzDRCWidthRule(int, char *argv[])
{
    int distance = mzDRCDistance(argv[2]);
    TileTypeBitMask types;
    DBParseTypeList(argv[1], &types);
    for (TileType i = TT_MAGNET; i < DBNumTypes; i++) {
        if (!TTMaskHasType(&types, i) || !TTMaskHasType(&mzRouteTypeMask, i))
            continue;
        mzForRouteTypesOf(i, [distance](RouteType *rt) {
            if (rt->rt_width < distance)
                rt->rt_width = distance;
        });
    }
}

// Handles one direction: route types with a residue in the first set get at least this distance to
// each type in the second.
static void mzDRCSpacingOneWay(const TileTypeBitMask *from, const TileTypeBitMask *to,
                               int distance)
{
    for (TileType i = TT_MAGNET; i < DBNumTypes; i++) {
        if (!TTMaskHasType(from, i) || !TTMaskHasType(&mzRouteTypeMask, i))
            continue;
        mzForRouteTypesOf(i, [to, distance](RouteType *rt) {
            // A value of -1 is below any real distance, so a design rule also replaces "no rule".
            for (TileType d = TT_MAGNET; d < DBNumTypes; d++)
                if (TTMaskHasType(to, d) && rt->rt_spacing[d] < distance)
                    rt->rt_spacing[d] = distance;
        });
    }
}

static void mzDRCSpacingRule(int, char *argv[])
{
    int distance = mzDRCDistance(argv[3]);
    TileTypeBitMask types1, types2;
    DBParseTypeList(argv[1], &types1);
    DBParseTypeList(argv[2], &types2);
    // The spacing table belongs to the moving route type, so a rule between two sets has to be
    // entered from both sides. When the sets are the same, the second call changes nothing.
    mzDRCSpacingOneWay(&types1, &types2, distance);
    mzDRCSpacingOneWay(&types2, &types1, distance);
}

// Picks out the design rules that matter to routes and passes over the rest without a message,
// returning true in each case.
bool MZTechDRCLine(const char *, int argc, char *argv[])
{
    struct DRCKey {
        const char *name;
        // Word counts include the keyword itself.
        int minWords, maxWords;
        void (*proc)(int, char **);
    };
    // The edge rules are listed with no handler, so they are recognized and skipped.
    static const DRCKey keys[] = {
        {"edge", 8, 9, nullptr},          {"edge4way", 8, 9, nullptr},
        {"spacing", 6, 6, mzDRCSpacingRule}, {"width", 4, 4, mzDRCWidthRule},
        {nullptr, 0, 0, nullptr},
    };
    if (argc < 1)
        return true;
    int which = LookupStruct(argv[0], keys, (int)sizeof keys[0]);
    if (which < 0)
        return true;
    const DRCKey &k = keys[which];
    // This test keeps the handlers from reading past the end of argv, since they index their words
    // without checking the count.
    if (argc < k.minWords || argc > k.maxWords || k.proc == nullptr)
        return true;
    (*k.proc)(argc, argv);
    return true;
}

// ---- after the file ----

void MZAfterTech()
{
    for (MazeStyle *style = mzStyles; style != nullptr; style = style->ms_next) {
        // Spacings to types come first and overwrite what the design rules left, even with a
        // smaller value or -1. Rules were prepended, so for a pair given twice the earlier line is
        // applied last: 3 and then 5 leaves 3.
        for (List *l = style->ms_spacingRules; l != nullptr; l = l->list_next) {
            MazeSpacingRule *rule = (MazeSpacingRule *)l->list_first;
            if (rule->ms_type != MZ_SUBCELL)
                rule->ms_routeType->rt_spacing[rule->ms_type] = rule->ms_spacing;
        }
        // Without a rule of its own, the distance to subcells is the largest spacing of the type:
        // 3, 5 and -1 give 5. It cannot fall below 0, and it must be taken after the pass above so
        // that it sees the final spacings.
        for (RouteType *rt = style->ms_parms.mp_rTypes; rt != nullptr; rt = rt->rt_next) {
            int most = 0;
            for (int t = 0; t < TT_MAXTYPES; t++)
                if (rt->rt_spacing[t] > most)
                    most = rt->rt_spacing[t];
            rt->rt_spacing[MZ_SUBCELL] = most;
        }
        // Explicit subcell distances go last, or the maximum just stored would overwrite them.
        for (List *l = style->ms_spacingRules; l != nullptr; l = l->list_next) {
            MazeSpacingRule *rule = (MazeSpacingRule *)l->list_first;
            if (rule->ms_type == MZ_SUBCELL)
                rule->ms_routeType->rt_spacing[MZ_SUBCELL] = rule->ms_spacing;
        }
        ListDeallocC(style->ms_spacingRules);
        // mzFreeStyles passes this head to ListDeallocC again, so it must not keep pointing at the
        // freed rules.
        style->ms_spacingRules = nullptr;
    }
}

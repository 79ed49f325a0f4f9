// Extraction styles: the record and its defaults, the "extract" section of
// the technology file that fills them, and the choice of the current style.

#include <cstdlib>
#include <cstring>

#include "extract/extInt.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Builds extraction styles from technology lines and decides which one is current. ExtTechLine
// checks a line against a keyword table, then writes its values into the style at ExtCurStyle. A
// style line appends a new record to the list at extStyleList and makes it current, so the lines
// after it fill that record. Once the lines are read, ExtTechFinal completes each style with the
// tables that need all its lines, and makes the first one current. ExtSelectStyle later moves the
// pointer by name.
ExtractStyle *ExtCurStyle = nullptr;
// In order of declaration, since extAppendStyle adds at the tail. The head is the style that
// ExtTechFinal makes current.
static ExtractStyle *extStyleList = nullptr;

// Returns a style that is not yet on the list; the caller links it in. Fields not set here rely on
// zeroed memory: numResistClasses counts up from it, rule lists end on it, and later lines OR bits
// into the plane and type masks.
ExtractStyle *extNewStyle(const char *name)
{
    ExtractStyle *s = (ExtractStyle *)callocZamix(sizeof(ExtractStyle));
    s->next = nullptr;
    s->name = StrDup(nullptr, name);
    // 0 is a valid index, so -1 marks a plane that has none.
    for (int p = 0; p < EXT_MAXPLANES; p++) s->planeOrder[p] = -1;
    // 1 means that no ordering line has been read; planeorder sets 2 and an accepted
    // noplaneordering sets 0.
    s->planeOrderMode = 1;
    s->step = 100;
    s->lambda = 100;
    s->cscale = 1000;
    s->rscale = 1000;
    for (int t = 0; t < TT_MAXTYPES; t++) {
        // Class numbers start at 0, so a type outside every class needs -1. Code that indexes the
        // class tables has to test for it first.
        s->resistClassOf[t] = -1;
        // Starts as every type but those from TT_CHECKPAINT through TT_ERROR_PS. extFinishStyle
        // later removes the types of t's own resistance class, which leaves the types that can
        // bound a resistive region.
        TTMaskSetAll(&s->resistPerimTypes[t]);
        for (TileType c = TT_CHECKPAINT; c <= TT_ERROR_PS; c++)
            TTMaskClearType(&s->resistPerimTypes[t], c);
        // Keyed by the region word of a fetresist line.
        HashInit(&s->transRegionResist[t], 8, HT_STRINGKEYS);
    }
    return s;
}

// Picks a style by a prefix of its name. With "cmosA" and "cmosB" loaded, "cmosA" selects the
// first, while "cmos" matches both and changes nothing. A null name skips the search and just
// lists the styles; a failed search reports its error and then prints the same list.
void ExtSelectStyle(const char *name)
{
    if (name != nullptr) {
        ExtractStyle *match = nullptr;
        bool ambiguous = false;
        size_t len = strlen(name);
        for (ExtractStyle *s = extStyleList; s != nullptr; s = s->next) {
            // len is the length of the typed name, so an empty name matches every style and is
            // ambiguous as soon as there are two.
            if (strncmp(name, s->name, len) != 0)
                continue;
            if (match != nullptr) {
                TxError("Extraction style \"%s\" is ambiguous.\n", name);
                ambiguous = true;
                break;
            }
            match = s;
        }
        // Ambiguity has had its own message, so the unknown-name message is left out and control
        // falls through to the listing.
        if (!ambiguous) {
            if (match != nullptr) {
                ExtCurStyle = match;
                TxPrintf("Extraction style is now \"%s\"\n", name);
                return;
            }
            TxError("\"%s\" is not one of the extraction styles Zamix knows.\n", name);
        }
    }
    TxPrintf("The extraction styles are: ");
    for (ExtractStyle *s = extStyleList; s != nullptr; s = s->next)
        TxPrintf(s == extStyleList ? "%s" : ", %s", s->name);
    TxPrintf(".\n");
    if (ExtCurStyle != nullptr)
        TxPrintf("The current style is \"%s\".\n", ExtCurStyle->name);
}

// ---- the technology section ----

namespace {
enum {
    AREAC, CONTACT, CSCALE, FET, FETRESIST, LAMBDA, OVERLAP, PERIMC, PLANEORDER,
    NOPLANEORDER, RESIST, RSCALE, SIDEHALO, SIDEOVERLAP, SIDEWALL, STEP, STYLE
};

// The argument limits count the keyword itself: "areacap poly 12" has 3 arguments and fits the
// limits 3 and 3.
struct ExtKeyword {
    const char *k_name;
    int k_key;
    int k_minargs;
    int k_maxargs;
    const char *k_usage;
};

// The null name ends the table, and the keyword listing in ExtTechLine stops there. The minimums
// protect the argv indexes that the handlers use: the fet handler reads argv[7] untested, so its
// minimum must be at least 8.
const ExtKeyword extKeywords[] = {
    {"areacap", AREAC, 3, 3, "types capacitance"},
    {"contact", CONTACT, 4, 4, "type size resistance"},
    {"cscale", CSCALE, 2, 2, "capacitance-scalefactor"},
    {"fet", FET, 8, 9,
     "types terminal-types min-#-terminals name [subs-types] subs-node gscap gate-chan-cap"},
    {"fetresist", FETRESIST, 4, 4, "type region ohms-per-square"},
    {"lambda", LAMBDA, 2, 2, "units-per-lambda"},
    {"overlap", OVERLAP, 4, 5, "toptypes bottomtypes capacitance [shieldtypes]"},
    {"perimc", PERIMC, 4, 4, "intypes outtypes capacitance"},
    {"planeorder", PLANEORDER, 3, 3, "plane index"},
    {"noplaneordering", NOPLANEORDER, 1, 1, "(no arguments needed)"},
    {"resist", RESIST, 3, 3, "types resistance"},
    {"rscale", RSCALE, 2, 2, "resistance-scalefactor"},
    {"sidehalo", SIDEHALO, 2, 2, "halo(lambda)"},
    {"sideoverlap", SIDEOVERLAP, 5, 6, "intypes outtypes ovtypes capacitance [shieldtypes]"},
    {"sidewall", SIDEWALL, 6, 6, "intypes outtypes neartypes fartypes capacitance"},
    {"step", STEP, 2, 2, "size(lambda)"},
    {"style", STYLE, 2, 2, "stylename"},
    {nullptr, 0, 0, 0, nullptr},
};

// The style's new entries go only to technology types.
inline bool extUserType(const TileTypeBitMask *m, TileType t)
{
    return t >= TT_TECHDEPBASE && TTMaskHasType(m, t);
}

// Walks to the tail to keep declaration order, then makes s current so that the following lines go
// to it. The next pointer of s must be null, as it becomes the end of the list.
void extAppendStyle(ExtractStyle *s)
{
    if (extStyleList == nullptr) {
        extStyleList = s;
    } else {
        ExtractStyle *last = extStyleList;
        while (last->next != nullptr) last = last->next;
        last->next = s;
    }
    ExtCurStyle = s;
}

inline PlaneMask planeBit(TileType t)
{
    return PlaneNumToMaskBit(DBTypePlaneTbl[t]);
}

// The planes of the shield types, less those on the planes of a or b.
PlaneMask extShieldPlanes(const TileTypeBitMask *shield, TileType a, TileType b)
{
    PlaneMask planes = 0;
    for (TileType k = TT_TECHDEPBASE; k < DBNumTypes; k++) {
        if (!TTMaskHasType(shield, k))
            continue;
        // A type on the plane of a or b cannot lie between them, so it is reported and adds no
        // plane, while the remaining shield types still count.
        if (DBTypePlaneTbl[k] == DBTypePlaneTbl[a] || DBTypePlaneTbl[k] == DBTypePlaneTbl[b]) {
            TechError("Shielding type (%s) must be on a different plane from shielded types.\n",
                      DBTypeLongNameTbl[k]);
            continue;
        }
        planes |= planeBit(k);
    }
    return planes;
}

// Writes through scale only after every test has passed: with cscale at 1000, the words "0", "-5"
// and "x" leave it at 1000. The order of the tests matters, as v is compared only once StrToInt
// has reported success.
void extTechScale(const char *keyword, const char *word, int *scale)
{
    int v;
    if (!StrIsInt(word) || !StrToInt(word, &v) || v <= 0) {
        TechError("The %s must be a positive integer, not \"%s\"\n", keyword, word);
        return;
    }
    *scale = v;
}

// Stores one transistor description under each type in the list. The words up to argv[5] are read
// alike for both forms of the line; the rest depends on whether argv[6] starts with a number.
void extTechFet(ExtractStyle *s, int argc, char *argv[], const TileTypeBitMask *types)
{
    // A transistor is a region of material: space has no plane to flood.
    if (TTMaskHasType(types, TT_SPACE)) {
        TechError("A transistor type cannot be space [line ignored]\n");
        return;
    }
    TileTypeBitMask termTypes, subsTypes;
    DBParseTypeList(argv[2], &termTypes);
    int nterm = atoi(argv[3]);
    const char *subsNode = argv[5];
    double gscap, gccap;
    char *end;
    // strtod moves end past the start of argv[6] only if a number stands there. Then there are no
    // substrate types and the capacitances are argv[6] and argv[7]. Otherwise argv[6] is a type
    // list and the values sit one place later, the second being 0 when argc is 8.
    strtod(argv[6], &end);
    if (end != argv[6]) {
        TTMaskZero(&subsTypes);
        gscap = extParseCap(argv[6]);
        gccap = extParseCap(argv[7]);
    } else {
        DBParseTypeList(argv[6], &subsTypes);
        gscap = extParseCap(argv[7]);
        gccap = argc > 8 ? extParseCap(argv[8]) : 0.0;
    }
    // The first '!' must be the last character: "GND!" passes, "GND" and "a!b" are reported. The
    // report does not stop the line, and the name is stored all the same.
    const char *bang = strchr(subsNode, '!');
    if (bang == nullptr || bang[1] != '\0')
        TechError("Fet substrate node %s is not a global name\n", subsNode);
    // Added to, not replaced, so transTypes collects the types of every fet line of the style.
    TTMaskSetMask(&s->transTypes, types);
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        if (!TTMaskHasType(types, t))
            continue;
        // Types of one line connect to each other as parts of one transistor. This mask grows over
        // repeated fet lines for t, while the values below are replaced by the last line.
        TTMaskSetMask(&s->transConnect[t], types);
        s->transTermTypes[t] = termTypes;
        s->transMinTerms[t] = nterm;
        s->transGateTermCap[t] = gscap;
        s->transGateChanCap[t] = gccap;
        StrDup(&s->transName[t], argv[4]);
        StrDup(&s->transSubsNode[t], subsNode);
        s->transSubsTypes[t] = subsTypes;
    }
}

// Stores the capacitance for each valid pair of a top and a bottom type, along with the masks of
// planes and types that go with the top type. For example "overlap m2 m1,poly 5" sets [m2][m1] and
// [m2][poly] to 5. A bad pair is reported and skipped, and the loops go on with the rest.
void extTechOverlap(ExtractStyle *s, int argc, char *argv[], const TileTypeBitMask *top)
{
    TileTypeBitMask bottom, shield;
    DBParseTypeList(argv[2], &bottom);
    double cap = extParseCap(argv[3]);
    TTMaskZero(&shield);
    if (argc == 5)
        DBParseTypeList(argv[4], &shield);
    for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++) {
        if (!TTMaskHasType(top, i))
            continue;
        for (TileType j = TT_TECHDEPBASE; j < DBNumTypes; j++) {
            if (!TTMaskHasType(&bottom, j))
                continue;
            // Tested before the planes: a type shares its own plane, so the next test would also
            // catch this pair, but with a less exact message.
            if (i == j) {
                TechError("Can't have overlap capacitance between tiles of the same type (%s)\n",
                          DBTypeLongNameTbl[i]);
                continue;
            }
            if (DBTypePlaneTbl[i] == DBTypePlaneTbl[j]) {
                TechError("Can't have overlap capacitance between tiles on the same plane "
                          "(%s, %s)\n",
                          DBTypeLongNameTbl[i], DBTypeLongNameTbl[j]);
                continue;
            }
            if (s->overlapCap[i][j] != 0.0) {
                TechError("Only one of \"overlap %s %s\" or \"overlap %s %s\" allowed\n",
                          DBTypeLongNameTbl[i], DBTypeLongNameTbl[j], DBTypeLongNameTbl[j],
                          DBTypeLongNameTbl[i]);
                continue;
            }
            s->overlapCap[i][j] = cap;
            s->overlapPlanes |= planeBit(i);
            s->overlapOtherPlanes[i] |= planeBit(j);
            TTMaskSetType(&s->overlapTypesOnPlane[DBTypePlaneTbl[i]], i);
            TTMaskSetType(&s->overlapOtherTypes[i], j);
            // Without shield types the shield planes keep their zero, which extFinishStyle takes
            // as nothing to add.
            if (argc == 5) {
                s->overlapShieldPlanes[i][j] = extShieldPlanes(&shield, i, j);
                s->overlapShieldTypes[i][j] = shield;
            }
        }
    }
}

// Adds a rule for each edge, meaning an inside type i with an outside type j: two intypes and
// three outtypes make six rules. Each is a separate record with its own copy of the near and far
// masks.
void extTechSidewall(ExtractStyle *s, char *argv[], const TileTypeBitMask *in)
{
    TileTypeBitMask out, nearT, farT;
    DBParseTypeList(argv[2], &out);
    DBParseTypeList(argv[3], &nearT);
    DBParseTypeList(argv[4], &farT);
    double cap = extParseCap(argv[5]);
    if (TTMaskHasType(in, TT_SPACE))
        TechError("Can't have space on inside of edge [ignored]\n");
    // Starting at TT_TECHDEPBASE is what drops space from the inside types; the message above does
    // not end the line.
    for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++) {
        if (!TTMaskHasType(in, i))
            continue;
        s->sideCapPlanes |= planeBit(i);
        TTMaskSetType(&s->sideCapTypesOnPlane[DBTypePlaneTbl[i]], i);
        TTMaskSetMask(&s->sideCapOutTypes[i], &out);
        // The outside types start at 0 instead, so an edge may face space.
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (!TTMaskHasType(&out, j))
                continue;
            TTMaskSetMask(&s->sidewallFarTypes[i][j], &farT);
            ExtSideCapRule *r = (ExtSideCapRule *)callocZamix(sizeof(ExtSideCapRule));
            r->cap = cap;
            r->nearTypes = nearT;
            r->farTypes = farT;
            // -1 means no plane. A sideoverlap rule to space holds a plane number here.
            r->plane = -1;
            // Pushed at the head, so the latest rule for an edge comes first and the earlier ones
            // stay behind it.
            r->next = s->sidewallRules[i][j];
            s->sidewallRules[i][j] = r;
        }
    }
}

// Works over edges like extTechSidewall, but a rule here holds the overlapped types in nearTypes
// and the shield types in farTypes, and the overlapped types must lie on other planes than the
// edge.
void extTechSideOverlap(ExtractStyle *s, int argc, char *argv[], const TileTypeBitMask *in)
{
    TileTypeBitMask out, ov, shield;
    DBParseTypeList(argv[2], &out);
    DBParseTypeList(argv[3], &ov);
    double cap = extParseCap(argv[4]);
    TTMaskZero(&shield);
    if (argc == 6)
        DBParseTypeList(argv[5], &shield);
    // Computed without space, so naming space among the overlapped types adds no plane to the
    // clash tests below.
    PlaneMask ovPlanes = extConnPlanes(&ov);
    if (TTMaskHasType(in, TT_SPACE))
        TechError("Can't have space on inside of edge [ignored]\n");
    int rulePlane = -1;
    // Space exists on every plane, so the word must name one after a slash: for "space/metal1" the
    // plane looked up is "metal1". When space is not among the types, rulePlane stays -1.
    if (TTMaskHasType(&ov, TT_SPACE)) {
        const char *slash = strchr(argv[3], '/');
        if (slash == nullptr) {
            TechError("Must specify plane for sideoverlap to space\n");
            return;
        }
        int p = DBNameListFind(slash + 1, &DBPlaneNameList);
        if (p < 0)
            TechError("Unknown overlap plane %s\n", argv[3]);
        else
            rulePlane = p;
    }
    for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++) {
        if (!TTMaskHasType(in, i))
            continue;
        if (PlaneMaskHasPlane(ovPlanes, DBTypePlaneTbl[i])) {
            TechError("Overlapped types in \"sideoverlap\" rule must be on\n"
                      "\tdifferent plane from intypes and outtypes.\n");
            return;
        }
        s->sideCapPlanes |= planeBit(i);
        TTMaskSetType(&s->sideCapTypesOnPlane[DBTypePlaneTbl[i]], i);
        TTMaskSetMask(&s->sideCapOutTypes[i], &out);
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (!TTMaskHasType(&out, j))
                continue;
            // Space as the outside type has no plane of its own to compare, so it skips this test.
            if (j != TT_SPACE && PlaneMaskHasPlane(ovPlanes, DBTypePlaneTbl[j])) {
                TechError("Overlapped types in \"sideoverlap\" rule must be on\n"
                          "\tdifferent plane from intypes and outtypes.\n");
                return;
            }
            TTMaskSetMask(&s->sideOverlapTypes[i][j], &ov);
            s->sideOverlapPlanes[i][j] |= ovPlanes;
            ExtSideCapRule *r = (ExtSideCapRule *)callocZamix(sizeof(ExtSideCapRule));
            r->cap = cap;
            r->nearTypes = ov;
            r->farTypes = shield;
            r->plane = rulePlane;
            r->next = s->sideOverlapRules[i][j];
            s->sideOverlapRules[i][j] = r;
            // extShieldPlanes compares against the planes of two real types; when the outside is
            // space, i is passed for both.
            PlaneMask shieldPlanes = extShieldPlanes(&shield, i, j == TT_SPACE ? i : j);
            // Filed under the inside type and each overlapped type, not under the outside type, so
            // lines that share such a pair add their shield planes together.
            for (TileType k = TT_TECHDEPBASE; k < DBNumTypes; k++)
                if (TTMaskHasType(&ov, k))
                    s->sideOverlapShieldPlanes[i][k] |= shieldPlanes;
        }
    }
}

// Gives a plane its position in the order. The range follows from the plane count: with
// DBNumPlanes at 10 the index runs from 0 to 3. Two planes may take the same index here;
// extFinishStyle finds the clash once all lines are in.
void extTechPlaneOrder(ExtractStyle *s, char *argv[])
{
    int plane = DBNameListFind(argv[1], &DBPlaneNameList);
    int index = atoi(argv[2]);
    if (s->planeOrderMode == 0)
        TechError("\"planeorder\" specified after \"noplaneordering\".\n");
    // Set even after the message above, so a later planeorder line turns the check in
    // extFinishStyle back on.
    s->planeOrderMode = 2;
    if (plane < 0)
        TechError("Unknown planeorder plane %s\n", argv[1]);
    else if (index < 0 || index > DBNumPlanes - 7)
        TechError("Planeorder index must be [0..%d]\n", DBNumPlanes - 7);
    else
        s->planeOrder[plane] = index;
}
} // namespace

// Reads the number at the start of word, so "12.5" gives 12.5. If there is none it reports that
// and returns 0.0, and the callers carry on with the zero.
double extParseCap(const char *word)
{
    double v;
    if (sscanf(word, "%lf", &v) != 1) {
        TechError("Capacitance value %s must be a number\n", word);
        return 0.0;
    }
    return v;
}

// Clears space on a copy because the caller may still need the bit: extTechSideOverlap tests the
// same mask for space after this call.
PlaneMask extConnPlanes(const TileTypeBitMask *mask)
{
    TileTypeBitMask m = *mask;
    TTMaskClearType(&m, TT_SPACE);
    return DBTypeMaskPlanes(&m);
}

// Takes one line of the section, with the keyword in argv[0]. The checks come first, so the
// handlers can index argv up to the keyword's minimum without testing. Refused lines return true
// like accepted ones, except for a bad step size, which returns false.
bool ExtTechLine(const char *, int argc, char *argv[])
{
    if (argc < 1) {
        TechError("Each line must begin with a keyword\n");
        return true;
    }
    int n = LookupStruct(argv[0], extKeywords, sizeof(ExtKeyword));
    if (n < 0) {
        TechError("Illegal keyword.  Legal keywords are:\n\t");
        for (int i = 0; extKeywords[i].k_name != nullptr; i++)
            TxError(" %s", extKeywords[i].k_name);
        TxError("\n");
        return true;
    }
    const ExtKeyword &kw = extKeywords[n];
    if (argc < kw.k_minargs || argc > kw.k_maxargs) {
        TechError("Malformed line for keyword %s.  Correct usage:\n\t%s %s\n", kw.k_name,
                  kw.k_name, kw.k_usage);
        return true;
    }
    // Comes before the test for a current style, because this line is what creates one; after it,
    // a leading style line would also create a "default".
    if (kw.k_key == STYLE) {
        extAppendStyle(extNewStyle(argv[1]));
        return true;
    }
    if (ExtCurStyle == nullptr) {
        TechError("No extraction style declared: starting new style \"default\".\n");
        extAppendStyle(extNewStyle("default"));
    }
    ExtractStyle *s = ExtCurStyle;
    TileTypeBitMask types;
    TTMaskZero(&types);
    // Only these keywords have a type list in argv[1]. For others it is a number or a plane name,
    // and noplaneordering has no argv[1] at all.
    switch (kw.k_key) {
    case AREAC: case CONTACT: case FET: case FETRESIST: case OVERLAP: case PERIMC:
    case RESIST: case SIDEOVERLAP: case SIDEWALL:
        DBParseTypeList(argv[1], &types);
        break;
    default: break;
    }
    switch (kw.k_key) {
    case AREAC: {
        double cap = extParseCap(argv[2]);
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
            if (TTMaskHasType(&types, t)) s->areaCap[t] = cap;
        break;
    }
    case CONTACT:
        // Both numbers are tested before the loop, so a bad one leaves no type with a new size and
        // an old resistance.
        if (!StrIsInt(argv[2])) {
            TechError("Contact minimum size %s must be numeric\n", argv[2]);
            break;
        }
        if (!StrIsInt(argv[3])) {
            TechError("Contact resistivity %s must be numeric\n", argv[3]);
            break;
        }
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
            if (TTMaskHasType(&types, t)) {
                s->contactSize[t] = atoi(argv[2]);
                s->contactResist[t] = atoi(argv[3]);
            }
        break;
    // The extraction files divide by the scales: a scale that is not a
    // positive number is refused and the one before stays.
    case CSCALE: extTechScale(kw.k_name, argv[1], &s->cscale); break;
    case LAMBDA: extTechScale(kw.k_name, argv[1], &s->lambda); break;
    case RSCALE: extTechScale(kw.k_name, argv[1], &s->rscale); break;
    case SIDEHALO: s->sideHalo = atoi(argv[1]); break;
    case STEP: {
        int v = atoi(argv[1]);
        if (v <= 0) {
            TechError("Hierarchical interaction step size must be > 0\n");
            return false;
        }
        s->step = v;
        break;
    }
    // Each resist line opens a new class, even at a resistance already used: the first line gets
    // class 0, the second class 1. A type named in two lines takes the later class.
    case RESIST: {
        int value = atoi(argv[2]);
        if (s->numResistClasses >= TT_MAXTYPES) {
            // The class tables hold one class per type at most.
            TechError("Too many resistance classes (at most %d)\n", TT_MAXTYPES);
            break;
        }
        int cls = s->numResistClasses++;
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
            if (TTMaskHasType(&types, t)) {
                s->sheetResist[t] = value;
                s->resistClassOf[t] = cls;
            }
        s->resistClassValue[cls] = value;
        s->resistClassTypes[cls] = types;
        break;
    }
    case PERIMC: {
        TileTypeBitMask out;
        DBParseTypeList(argv[2], &out);
        double cap = extParseCap(argv[3]);
        // Zero stands for no entry, so the line stops before perimCapTypes could record a pair
        // without capacitance. An earlier value for the pair is not cleared.
        if (cap == 0.0)
            break;
        for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++) {
            if (!TTMaskHasType(&types, i))
                continue;
            for (TileType j = 0; j < DBNumTypes; j++)
                if (TTMaskHasType(&out, j)) {
                    s->perimCap[i][j] = cap;
                    TTMaskSetType(&s->perimCapTypes[i], j);
                }
        }
        break;
    }
    case FET: extTechFet(s, argc, argv, &types); break;
    case FETRESIST: {
        if (!StrIsInt(argv[3])) {
            TechError("Fet resistivity %s must be numeric\n", argv[3]);
            break;
        }
        int v = atoi(argv[3]);
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
            if (!TTMaskHasType(&types, t))
                continue;
            // h_value carries the number itself, not a pointer to it. The region "linear" is also
            // copied to transLinearResist, where it can be read without a hash lookup.
            HashEntry *he = HashFind(&s->transRegionResist[t], argv[2]);
            he->h_value = (ClientData)(intptr_t)v;
            if (strcmp(argv[2], "linear") == 0)
                s->transLinearResist[t] = v;
        }
        break;
    }
    case OVERLAP: extTechOverlap(s, argc, argv, &types); break;
    case SIDEWALL: extTechSidewall(s, argv, &types); break;
    case SIDEOVERLAP: extTechSideOverlap(s, argc, argv, &types); break;
    case PLANEORDER: extTechPlaneOrder(s, argv); break;
    case NOPLANEORDER:
        // An order already given stays in force: the mode remains 2.
        if (s->planeOrderMode == 2)
            TechError("\"noplaneordering\" specified after \"planeorder\".\n");
        else
            s->planeOrderMode = 0;
        break;
    default: break;
    }
    return true;
}

// Derives what depends on the complete set of lines, so it must follow the last one: another
// resist line could still move a type to a new class.
static void extFinishStyle(ExtractStyle *s)
{
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        s->nodeConnect[t] = DBConnectTbl[t];
        s->resistConnect[t] = DBConnectTbl[t];
        // Resistive connection is electrical connection cut down to one class. A type of class 2
        // loses the types of classes 0, 1 and -1, while types without a class keep one another.
        for (TileType u = TT_TECHDEPBASE; u < DBNumTypes; u++)
            if (s->resistClassOf[u] != s->resistClassOf[t])
                TTMaskClearType(&s->resistConnect[t], u);
        // Types of the same class continue a region instead of bounding it. The test keeps -1 from
        // being used as an index.
        if (s->resistClassOf[t] >= 0)
            TTMaskClearMask(&s->resistPerimTypes[t], &s->resistClassTypes[s->resistClassOf[t]]);
    }
    for (TileType top = TT_TECHDEPBASE; top < DBNumTypes; top++)
        for (TileType bot = TT_TECHDEPBASE; bot < DBNumTypes; bot++) {
            // A shield must be looked for along with the types it shields. After "overlap m2 poly
            // 5 m1", m1 and its plane are added to those that go with m2, while overlapCap[m2][m1]
            // stays 0 unless a line of its own sets it.
            if (s->overlapShieldPlanes[top][bot] == 0)
                continue;
            for (TileType k = TT_TECHDEPBASE; k < DBNumTypes; k++) {
                if (!TTMaskHasType(&s->overlapShieldTypes[top][bot], k))
                    continue;
                s->overlapPlanes |= planeBit(top);
                s->overlapOtherPlanes[top] |= planeBit(k);
                TTMaskSetType(&s->overlapTypesOnPlane[DBTypePlaneTbl[top]], top);
                TTMaskSetType(&s->overlapOtherTypes[top], k);
            }
        }
    if (s->planeOrderMode == 0)
        return;
    bool conflict = false, missing = false;
    // Counts the planes that claim each index; a complete order has every index exactly once. If
    // planes 6 to 9 hold 0, 1, 1 and 3, index 1 conflicts and index 2 is missing. A style without
    // planeorder lines has them all missing.
    int count[EXT_MAXPLANES] = {0};
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (s->planeOrder[p] >= 0 && s->planeOrder[p] < EXT_MAXPLANES)
            count[s->planeOrder[p]]++;
    for (int v = 0; v <= DBNumPlanes - 7; v++) {
        if (count[v] > 1) conflict = true;
        if (count[v] == 0) missing = true;
    }
    if (!conflict && !missing)
        return;
    TxError("\nWarning: Extraction Style %s\n", s->name);
    if (conflict) {
        TxError("  Conflicting planeorder for plane(s):\n   ");
        for (int v = 0; v <= DBNumPlanes - 7; v++)
            if (count[v] > 1) TxError(" %s,", DBPlaneLongNameTbl[v + 6]);
        TxError("\n");
    }
    if (missing) {
        TxError("  Missing planeorder for plane(s):\n   ");
        for (int v = 0; v <= DBNumPlanes - 7; v++)
            if (count[v] == 0) TxError(" %s,", DBPlaneLongNameTbl[v + 6]);
        TxError("\n");
    }
    TxError("  Zamix will use the default planeorder for this style:\n   ");
    // One gap or clash replaces the whole order, valid entries included: plane 6 gets 0, plane 7
    // gets 1, and so on.
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        s->planeOrder[p] = p - 6;
        TxError(" %s=%d,", DBPlaneLongNameTbl[p], s->planeOrder[p]);
    }
}

// Must run after the last technology line. If no style was declared it makes a default one first,
// so ExtCurStyle is set in either case.
void ExtTechFinal(void)
{
    if (extStyleList == nullptr)
        extStyleList = extNewStyle("default");
    for (ExtractStyle *s = extStyleList; s != nullptr; s = s->next) extFinishStyle(s);
    ExtCurStyle = extStyleList;
    TxPrintf("\n");
    TxFlush();
}

// Both pointers are cleared together: a leftover ExtCurStyle would make ExtTechLine write later
// lines into a style outside the new list.
void extResetStyles()
{
    extStyleList = nullptr;
    ExtCurStyle = nullptr;
}

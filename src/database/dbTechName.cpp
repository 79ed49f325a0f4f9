// Layer types and planes: their numbering and names, the standard masks,
// the "tech", "version", "planes" and "types" sections, and type lists.

#include <cstring>
#include <string>

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"
#include "textio/textio.h"

// Numbers the planes and tile types and maps between names and numbers. The init procedures reset
// the sorted circular name lists and enter the built-in planes and types; the planes and types
// lines then append theirs, and dbTechTypesFinal fixes the boundary between declared types and the
// image types that dbTechGenContactType adds later. Lookups accept unique abbreviations, returning
// -2 for an unknown name and -1 for an ambiguous one. DBParseTypeList builds type masks from those
// lookups and from the layer and plane masks, which are complete only after dbTechContactFinal.
NameEntry DBTypeNameList = {&DBTypeNameList, &DBTypeNameList, nullptr, 0, false};
NameEntry DBPlaneNameList = {&DBPlaneNameList, &DBPlaneNameList, nullptr, 0, false};

// Types below this number are built in or declared, those from it up to DBNumTypes are generated
// images.
int DBNumUserLayers = 0;
int DBTypePlaneTbl[TT_MAXTYPES];
char *DBTypeLongNameTbl[TT_MAXTYPES];
char *DBPlaneLongNameTbl[MAXPLANES];
PlaneMask DBTypePlaneMaskTbl[TT_MAXTYPES];
TileTypeBitMask DBPlaneTypes[MAXPLANES];
TileTypeBitMask DBLayerTypeMaskTbl[TT_MAXTYPES];

TileTypeBitMask DBZeroTypeBits;
TileTypeBitMask DBAllTypeBits;
TileTypeBitMask DBSpaceBits;
TileTypeBitMask DBAllButSpaceBits;
TileTypeBitMask DBAllButSpaceAndDRCBits;
TileTypeBitMask DBBuiltinLayerBits;
TileTypeBitMask DBUserLayerBits;

char *DBTechName = nullptr;
char *DBTechVersion = nullptr;
char *DBTechDescription = nullptr;

// The printed (primary) name of each type and plane, kept beside the lists
// so that printing does not walk them.
static const char *dbTypeShortNameTbl[TT_MAXTYPES];
// Points into the names owned by the list entries, as the long name tables do, so it must be
// cleared whenever the list is reset.
static const char *dbPlaneShortNameTbl[MAXPLANES];

// ---- name lists ----

static void dbNameListReset(NameEntry *list)
{
    NameEntry *e = list->sn_next;
    while (e != list) {
        freeZamix(e->sn_name);
        freeZamix(e);
        e = e->sn_next;     // still readable right after the release
    }
    list->sn_next = list->sn_prev = list;
}

// Keeps the list in strcmp order, which the two cursors of DBNameListFind depend on. When no entry
// is greater, e ends at the list head and the new entry goes in before it, that is, at the end.
bool dbNameListInsert(const char *name, int value, NameEntry *list, NameEntry **entry)
{
    NameEntry *e = list->sn_next;
    for (; e != list; e = e->sn_next) {
        int cmp = strcmp(name, e->sn_name);    // unsigned bytes
        if (cmp == 0) {
            TechError("Duplicate name: %s\n", name);
            return false;
        }
        if (cmp < 0)
            break;
    }
    NameEntry *n = (NameEntry *)mallocZamix(sizeof(NameEntry));
    n->sn_name = StrDup(nullptr, name);
    n->sn_value = value;
    n->sn_primary = false;
    n->sn_next = e;
    n->sn_prev = e->sn_prev;
    e->sn_prev->sn_next = n;
    e->sn_prev = n;
    if (entry)
        *entry = n;
    return true;
}

// Enters each comma-separated name with the same value and returns the first; the shortest becomes
// the primary name, the earlier one on a tie. "magnet,mag" returns magnet and makes mag the
// printed name. Empty pieces are skipped, and text without a name or with a duplicate gives
// nullptr.
char *dbNameListAdd(const char *text, int value, NameEntry *list)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    NameEntry *first = nullptr, *shortest = nullptr;
    size_t shortestLen = 0;
    const char *p = text;
    std::string piece;
    while (*p) {
        const char *q = strchr(p, ',');
        size_t len = q ? (size_t)(q - p) : strlen(p);
        if (len > 0) {
            piece.assign(p, len);
            NameEntry *e;
            if (!dbNameListInsert(piece.c_str(), value, list, &e))
                return nullptr;
            if (first == nullptr)
                first = e;
            if (shortest == nullptr || len < shortestLen) {
                shortest = e;
                shortestLen = len;
            }
        }
        p += len;
        if (*p == ',')
            p++;
    }
    if (first == nullptr)
        return nullptr;
    shortest->sn_primary = true;
    if (list == &DBTypeNameList && value >= 0 && value < TT_MAXTYPES)
        dbTypeShortNameTbl[value] = shortest->sn_name;
    else if (list == &DBPlaneNameList && value >= 0 && value < MAXPLANES)
        dbPlaneShortNameTbl[value] = shortest->sn_name;
    return first->sn_name;
}

// Narrows a range of the sorted list one byte at a time. With only mag and magnet starting that
// way, "magn" leaves one entry and finds it, "mag" is an exact match, and "ma" returns -1 although
// both names carry the same value.
int DBNameListFind(const char *name, NameEntry *list)
{
    NameEntry *top = list->sn_next, *bot = list->sn_prev;
    if (top == list)
        return -2;
    // Entries sharing the key's first i bytes lie between the two cursors.
    size_t i = 0;
    for (; name[i]; i++) {
        char c = name[i];
        // Every entry between the cursors has at least i bytes, so index i reaches its terminating
        // zero at the furthest. The test for top == bot comes before the step, so a cursor never
        // passes the other or lands on the list head.
        while (top->sn_name[i] != c) {
            if (top == bot)
                return -2;
            top = top->sn_next;
        }
        while (bot->sn_name[i] != c) {
            if (bot == top)
                return -2;
            bot = bot->sn_prev;
        }
    }
    if (top == bot)
        return top->sn_value;
    // An exact match sorts first among the names it is a prefix of.
    for (NameEntry *e = top; e != bot; e = e->sn_next)
        if (e->sn_name[i] == '\0')
            return e->sn_value;
    return -1;
}

// ---- lookups ----

// DBTypeFind, also collecting in mask (when given) every type the name
// stands for.
static int dbTypeFind(const char *name, TileTypeBitMask *mask)
{
    if (mask)
        TTMaskZero(mask);
    const char *slash = strchr(name, '/');
    if (slash == nullptr) {
        int type = DBNameListFind(name, &DBTypeNameList);
        if (type >= 0 && mask)
            TTMaskSetType(mask, type);
        return type;
    }
    std::string base(name, slash - name);
    int type = DBNameListFind(base.c_str(), &DBTypeNameList);
    if (type < 0)
        return type;
    // An ambiguous plane name is returned as -2 too, so for a name with a slash -1 refers to the
    // type part.
    int plane = DBNameListFind(slash + 1, &DBPlaneNameList);
    if (plane < 0)
        return -2;
    if (DBTypePlaneTbl[type] == plane) {
        if (mask)
            TTMaskSetType(mask, type);
        return type;
    }
    // The image of a contact on that plane.
    int found = -2;
    // Relies on the layer masks of dbTechContactFinal. The first hit, the lowest number, is the
    // result; the loop goes on only to collect the others in mask, as a contact can have plain and
    // stacked images on one plane.
    for (TileType t = DBNumUserLayers; t < DBNumTypes; t++) {
        if (!TTMaskHasType(&DBLayerTypeMaskTbl[type], t) || DBTypePlaneTbl[t] != plane)
            continue;
        if (found < 0)
            found = t;
        if (mask == nullptr)
            break;
        TTMaskSetType(mask, t);
    }
    return found;
}

int DBTypeFind(const char *name)
{
    return dbTypeFind(name, nullptr);
}

int DBTypeFindAll(const char *name, TileTypeBitMask *mask)
{
    return dbTypeFind(name, mask);
}

// The negative code is passed on after the message, so callers must still test for it.
int DBTypeFindNoisy(const char *name)
{
    int type = DBTypeFind(name);
    if (type == -2)
        TechError("Unrecognized layer (type) name \"%s\"\n", name);
    else if (type == -1)
        TechError("Ambiguous layer (type) name \"%s\"\n", name);
    return type;
}

int DBPlaneFind(const char *name)
{
    return DBNameListFind(name, &DBPlaneNameList);
}

int DBPlaneFindNoisy(const char *name)
{
    int plane = DBPlaneFind(name);
    if (plane == -2)
        TechError("Unrecognized plane name \"%s\"\n", name);
    else if (plane == -1)
        TechError("Ambiguous plane name \"%s\"\n", name);
    return plane;
}

const char *DBTypeShortName(TileType type)
{
    if (type < 0 || type >= TT_MAXTYPES)
        return "???";
    if (dbTypeShortNameTbl[type])
        return dbTypeShortNameTbl[type];
    if (DBTypeLongNameTbl[type])
        return DBTypeLongNameTbl[type];
    return "???";
}

const char *DBPlaneShortName(int plane)
{
    if (plane < 0 || plane >= MAXPLANES)
        return "???";
    if (dbPlaneShortNameTbl[plane])
        return dbPlaneShortNameTbl[plane];
    if (DBPlaneLongNameTbl[plane])
        return DBPlaneLongNameTbl[plane];
    return "???";
}

PlaneMask dbAllPlanesMask(void)
{
    // A shift by 64 would be undefined, hence the separate case. With 8 planes, bit 8 minus 1
    // gives bits 0 to 7, and dropping PL_SUBCELL leaves bits 1 to 7.
    PlaneMask all = DBNumPlanes >= 64 ? ~(PlaneMask)0 : PlaneNumToMaskBit(DBNumPlanes) - 1;
    return all & ~PlaneNumToMaskBit(PL_SUBCELL);
}

PlaneMask DBTypeMaskPlanes(const TileTypeBitMask *mask)
{
    // Space lies on every paint plane, so a mask holding it needs no look at its other types.
    if (TTMaskHasType(mask, TT_SPACE))
        return dbAllPlanesMask();
    PlaneMask planes = 0;
    for (TileType t = 0; t < DBNumTypes; t++)
        if (TTMaskHasType(mask, t))
            planes |= DBTypePlaneMaskTbl[t];
    return planes & ~PlaneNumToMaskBit(PL_SUBCELL);
}

static void dbPrintTypeNames(TileType type)
{
    bool any = false;
    for (NameEntry *e = DBTypeNameList.sn_next; e != &DBTypeNameList; e = e->sn_next) {
        if (e->sn_value != type)
            continue;
        TxPrintf(any ? " or %s" : "    %s", e->sn_name);
        any = true;
    }
    if (any)
        TxPrintf("\n");
}

void DBPrintLayerNames(void)
{
    TxPrintf("Layer names are:\n");
    for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++)
        dbPrintTypeNames(t);
    // The hint layers are the only built-in ones a user paints.
    dbPrintTypeNames(TT_MAGNET);
    dbPrintTypeNames(TT_FENCE);
    dbPrintTypeNames(TT_ROTATE);
}

// ---- type lists ----

// One (nested) list; whole is the caller's text, for messages.
static void dbParseList(const char *list, const char *whole, TileTypeBitMask *result)
{
    // Reads one item per turn: an optional ~, then a parenthesised list or a name, then an
    // optional /plane. The items are joined by union.
    const char *p = list;
    while (*p) {
        if (*p == ',') {
            p++;
            continue;
        }
        TileTypeBitMask m;
        TTMaskZero(&m);
        bool complement = false;
        bool contributes = true;
        if (*p == '~') {
            complement = true;
            p++;
        }
        if (*p == '(') {
            const char *q = p + 1;
            // Counts nesting so that the list ends at its own closing parenthesis: "(a,(b,c))"
            // passes "a,(b,c)" to the recursive call.
            int depth = 1;
            for (; *q; q++) {
                if (*q == '(')
                    depth++;
                else if (*q == ')' && --depth == 0)
                    break;
            }
            std::string inner(p + 1, q - (p + 1));
            if (*q == ')') {
                p = q + 1;
            } else {
                TechError("Unmatched parenthesis in layer name \"%s\".\n", whole);
                p = q;
            }
            dbParseList(inner.c_str(), whole, &m);
        } else {
            const char *q = p;
            while (*q && *q != ',' && *q != '/')
                q++;
            if (q == p) {
                TechError("Missing layer name in \"%s\".\n", whole);
                // Without this, the empty mask of a missing name after ~ would be complemented
                // into all types and added to the result.
                contributes = false;
            } else if (strcmp(p, "0") == 0) {
                // A lone trailing "0" names no type at all.
                contributes = false;
            } else {
                std::string name(p, q - p);
                TileType t = DBTypeFindNoisy(name.c_str());
                // The layer mask makes a contact's name stand for the contact and its images; an
                // unknown name adds nothing, even after ~.
                if (t >= 0)
                    m = DBLayerTypeMaskTbl[t];
                else
                    contributes = false;
            }
            p = q;
        }
        // The complement comes before the plane restriction. "~space/mhint" first takes all types
        // but space and then keeps those on that plane, which leaves magnet and whatever the
        // technology declares there.
        if (complement)
            TTMaskCom(&m);
        if (*p == '/') {
            const char *q = p + 1;
            while (*q && *q != ',')
                q++;
            std::string planeName(p + 1, q - (p + 1));
            int plane = DBPlaneFindNoisy(planeName.c_str());
            if (plane > 0)
                TTMaskAndMask(&m, &DBPlaneTypes[plane]);
            p = q;
        }
        if (contributes)
            TTMaskSetMask(result, &m);
    }
}

void DBParseTypeList(const char *text, TileTypeBitMask *mask)
{
    TTMaskZero(mask);
    dbParseList(text, text, mask);
}

// ---- masks over contacts ----

PlaneMask DBMaskToPlaneTypes(const TileTypeBitMask *mask, TileTypeBitMask *result)
{
    // Needs DBConnPlanes from dbTechConnectFinal. Types without connected planes come first, since
    // their own planes are needed in any case. A declared contact on plane 8 with a residue on 7
    // is then replaced by its images on 7 if plane 7 is already present, and plane 8 is not added.
    PlaneMask planes = 0;
    TTMaskZero(result);
    for (TileType t = TT_MAGNET; t < DBNumTypes; t++) {
        if (TTMaskHasType(mask, t) && DBConnPlanes[t] == 0) {
            TTMaskSetType(result, t);
            planes |= PlaneNumToMaskBit(DBTypePlaneTbl[t]);
        }
    }
    for (TileType t = TT_MAGNET; t < DBNumTypes; t++) {
        if (!TTMaskHasType(mask, t) || DBConnPlanes[t] == 0)
            continue;
        PlaneMask shared = DBConnPlanes[t] & planes;
        if (shared) {
            int q = 0;
            while (!PlaneMaskHasPlane(shared, q))
                q++;
            TileTypeBitMask image;
            TTMaskAndMask3(&image, &DBLayerTypeMaskTbl[t], &DBPlaneTypes[q]);
            TTMaskSetMask(result, &image);
        } else {
            // The contact's own plane now counts as present, so later contacts may be replaced by
            // their images on it; the result therefore depends on type order.
            TTMaskSetType(result, t);
            planes |= PlaneNumToMaskBit(DBTypePlaneTbl[t]);
        }
    }
    return planes;
}

bool DBMaskComponentsMeet(const TileTypeBitMask *a, const TileTypeBitMask *b,
                          TileTypeBitMask *result)
{
    // Gathers the types of a that lie in a group meeting b. With contact C and its image I, a =
    // {C, I} and b = {I} give result {I} and covered {C, I}, so the answer is true; a further
    // plain type in a but not in b makes it false. An empty a gives true with an empty result.
    TileTypeBitMask covered;
    TTMaskZero(result);
    TTMaskZero(&covered);
    for (TileType t = 0; t < DBNumUserLayers; t++) {
        TileTypeBitMask x;
        TTMaskAndMask3(&x, &DBLayerTypeMaskTbl[t], a);
        if (TTMaskIsZero(&x) || !TTMaskIntersect(&x, b))
            continue;
        TileTypeBitMask part;
        TTMaskAndMask3(&part, &x, b);
        TTMaskSetMask(result, &part);
        TTMaskSetMask(&covered, &x);
    }
    return TTMaskEqual(&covered, a);
}

// ---- image types ----

TileType dbTechGenContactType(TileType a, TileType b, int plane)
{
    if (DBNumTypes >= TT_MAXLAYERS) {
        TechError("Too many types to generate a new contact.  Maximum=%d\n", TT_MAXLAYERS);
        return -1;
    }
    std::string name;
    if (b == 0) {
        name = std::string(DBTypeShortName(a)) + "/" + DBPlaneShortName(plane);
    } else {
        std::string na = DBTypeShortName(a), nb = DBTypeShortName(b);
        // Drops the /plane of a generated name. Together with the swap, types printed as aa/p and
        // bb give bb+aa/p on plane p whichever comes first, so a repeated pair is caught as a
        // duplicate name.
        na = na.substr(0, na.find('/'));
        nb = nb.substr(0, nb.find('/'));
        // The name that sorts later comes first.
        if (strcmp(na.c_str(), nb.c_str()) < 0)
            na.swap(nb);
        name = na + "+" + nb + "/" + DBPlaneShortName(plane);
    }
    // The number is used before DBNumTypes is raised, so a failed name leaves the count unchanged.
    // Filling the contact record of the new type is left to the caller.
    char *cp = dbNameListAdd(name.c_str(), DBNumTypes, &DBTypeNameList);
    if (cp == nullptr) {
        TechError("Couldn't generate new image type %s\n", name.c_str());
        return -1;
    }
    DBTypeLongNameTbl[DBNumTypes] = cp;
    DBTypePlaneTbl[DBNumTypes] = plane;
    return DBNumTypes++;
}

// ---- the tech and version sections ----

void dbTechNameInit(void)
{
}

bool dbTechNameLine(const char *, int argc, char *argv[])
{
    if (argc != 1) {
        TechError("Badly formed technology name\n");
        return false;
    }
    StrDup(&DBTechName, argv[0]);
    return true;
}

bool dbTechVersionLine(const char *, int argc, char *argv[])
{
    if (argc == 2 && strcmp(argv[0], "version") == 0) {
        StrDup(&DBTechVersion, argv[1]);
        return true;
    }
    if (argc == 2 && strcmp(argv[0], "description") == 0) {
        StrDup(&DBTechDescription, argv[1]);
        return true;
    }
    TechError("Badly formed version line\nUsage: {version text}|{description text}\n");
    return false;
}

// ---- the planes and types sections ----

void DBTechInitPlaneNames(void)
{
    static const struct {
        int plane;
        const char *names;
    } builtin[] = {
        {PL_SUBCELL, "subcell"},   {PL_DRC_ERROR, "designRuleError"},
        {PL_DRC_CHECK, "designRuleCheck"}, {PL_M_HINT, "mhint"},
        {PL_F_HINT, "fhint"},      {PL_R_HINT, "rhint"},
    };
    dbNameListReset(&DBPlaneNameList);
    // The short names must be cleared before the built-in names are added, because dbNameListAdd
    // fills that table as it goes.
    for (int p = 0; p < MAXPLANES; p++) {
        DBPlaneLongNameTbl[p] = nullptr;
        dbPlaneShortNameTbl[p] = nullptr;
    }
    for (auto &b : builtin) {
        char *cp = dbNameListAdd(b.names, b.plane, &DBPlaneNameList);
        if (cp == nullptr) {
            TxError("DBTechInit: can't add plane names %s\n", b.names);
            ReportBotch("DBTechInit");
            continue;
        }
        DBPlaneLongNameTbl[b.plane] = cp;
    }
    DBNumPlanes = PL_TECHDEPBASE;
}

void DBTechInitTypeNames(void)
{
    static const struct {
        TileType type;
        int plane;
        const char *names;
    } builtin[] = {
        {TT_SPACE, -1, "space"},
        {TT_CHECKPAINT, PL_DRC_CHECK, "checkpaint,CP"},
        {TT_CHECKSUBCELL, PL_DRC_CHECK, "checksubcell,CS"},
        {TT_ERROR_P, PL_DRC_ERROR, "error_p,EP"},
        {TT_ERROR_S, PL_DRC_ERROR, "error_s,ES"},
        {TT_ERROR_PS, PL_DRC_ERROR, "error_ps,EPS"},
        {TT_MAGNET, PL_M_HINT, "magnet,mag"},
        {TT_FENCE, PL_F_HINT, "fence,f"},
        {TT_ROTATE, PL_R_HINT, "rotate,r"},
    };
    dbNameListReset(&DBTypeNameList);
    for (int t = 0; t < TT_MAXTYPES; t++) {
        DBTypeLongNameTbl[t] = nullptr;
        dbTypeShortNameTbl[t] = nullptr;
        DBTypePlaneTbl[t] = 0;
    }
    for (auto &b : builtin) {
        DBTypePlaneTbl[b.type] = b.plane;
        char *cp = dbNameListAdd(b.names, b.type, &DBTypeNameList);
        if (cp == nullptr) {
            TxError("DBTechInit: can't add type names %s\n", b.names);
            ReportBotch("DBTechInit");
            continue;
        }
        DBTypeLongNameTbl[b.type] = cp;
    }
    DBNumTypes = TT_TECHDEPBASE;
    // No images until the contact section makes them.
    DBNumUserLayers = DBNumTypes;
}

bool dbTechPlaneLine(const char *, int argc, char *argv[])
{
    if (argc != 1) {
        TechError("Line must contain names for plane\n");
        return false;
    }
    if (DBNumPlanes >= MAXPLANES) {
        TechError("Too many tile planes (max=%d)\n", MAXPLANES);
        return false;
    }
    char *cp = dbNameListAdd(argv[0], DBNumPlanes, &DBPlaneNameList);
    if (cp == nullptr)
        return false;
    // Counted only after the name was accepted, so a rejected line uses up no plane number.
    DBPlaneLongNameTbl[DBNumPlanes++] = cp;
    return true;
}

bool dbTechTypeLine(const char *, int argc, char *argv[])
{
    if (argc < 2) {
        TechError("Line must contain at least 2 fields\n");
        return false;
    }
    if (DBNumTypes >= TT_MAXLAYERS) {
        TechError("Too many tile types (max=%d)\n", TT_MAXLAYERS);
        return false;
    }
    int plane = DBPlaneFindNoisy(argv[0]);
    if (plane < 0)
        return false;
    char *cp = dbNameListAdd(argv[1], DBNumTypes, &DBTypeNameList);
    if (cp == nullptr)
        return false;
    DBTypeLongNameTbl[DBNumTypes] = cp;
    DBTypePlaneTbl[DBNumTypes] = plane;
    DBNumTypes++;
    return true;
}

void dbTechTypesFinal(void)
{
    // Must be taken before the contact section generates images, as this boundary tells declared
    // types from generated ones.
    DBNumUserLayers = DBNumTypes;

    TTMaskZero(&DBAllButSpaceAndDRCBits);
    // Runs to TT_MAXTYPES rather than DBNumTypes, so that images generated later are already
    // included.
    for (TileType t = TT_MAGNET; t < TT_MAXTYPES; t++)
        TTMaskSetType(&DBAllButSpaceAndDRCBits, t);
    TTMaskZero(&DBBuiltinLayerBits);
    for (TileType t = 0; t < TT_TECHDEPBASE; t++)
        TTMaskSetType(&DBBuiltinLayerBits, t);
    TTMaskZero(&DBUserLayerBits);
    for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++)
        TTMaskSetType(&DBUserLayerBits, t);

    // Nothing here sets DBZeroTypeBits; it relies on static zero initialisation, and its
    // complement holds all types.
    TTMaskCom2(&DBAllTypeBits, &DBZeroTypeBits);
    TTMaskSetOnlyType(&DBSpaceBits, TT_SPACE);
    TTMaskCom2(&DBAllButSpaceBits, &DBSpaceBits);

    // The other planes start with space alone, and dbTechContactFinal adds the types, images
    // included, once they exist. The subcell plane stays without types.
    TTMaskZero(&DBPlaneTypes[PL_SUBCELL]);
    for (int p = 1; p < MAXPLANES; p++)
        TTMaskSetOnlyType(&DBPlaneTypes[p], TT_SPACE);
}

// The paint and erase result tables: their defaults, the "compose" section's
// rules, and the final pass that works out how contacts combine with
// everything else.

#include <cstring>

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"
#include "textio/textio.h"

TileTypeBitMask DBComponentTbl[TT_MAXTYPES];
TileTypeBitMask dbNotDefaultPaintTbl[TT_MAXTYPES];
TileTypeBitMask dbNotDefaultEraseTbl[TT_MAXTYPES];
SavedContactRule *dbSavedContactRules = nullptr;
static SavedContactRule **dbSavedRulesTail = &dbSavedContactRules;

typedef PaintResultType (*ResultTable)[TT_MAXTYPES][TT_MAXTYPES];

static inline int dbPlaneOf(TileType t)
{
    return DBTypePlaneTbl[t];
}

static inline bool dbReaches(TileType t, int plane)
{
    return plane >= 0 && PlaneMaskHasPlane(dbContactInfo[t].cr_resPlanes, plane);
}

// Writes tbl[q][t][h] unless a rule of the section fixed it.
static inline void dbSetUnlessRule(ResultTable tbl, TileTypeBitMask *rules, int q, TileType t,
                                   TileType h, TileType result)
{
    if (q < 0 || TTMaskHasType(&rules[h], t))
        return;
    tbl[q][t][h] = (PaintResultType)result;
}

static inline void dbSetPaint(int q, TileType t, TileType h, TileType result)
{
    dbSetUnlessRule(DBPaintTable, dbNotDefaultPaintTbl, q, t, h, result);
}

static inline void dbSetErase(int q, TileType t, TileType h, TileType result)
{
    dbSetUnlessRule(DBEraseTable, dbNotDefaultEraseTbl, q, t, h, result);
}

// The types a contact is on its planes; a generated type keeps no such
// list, so it stands for itself.
static int dbImagesOf(TileType t, const TileType **images)
{
    ContactTypeRec *rec = &dbContactInfo[t];
    if (t >= DBNumUserLayers || rec->cr_nresidues == 0) {
        *images = &rec->cr_type;
        return 1;
    }
    *images = rec->cr_images;
    return rec->cr_nresidues;
}

// ---- section start ----

static bool dbIsSingleBit(int n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Types on one plane that combine like the bits of their positions in list.
static void dbTechComposeBits(int plane, const TileType *list, int n, bool singleErase)
{
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            DBPaintTable[plane][list[j]][list[i]] = (PaintResultType)list[i | j];
            if (!singleErase || dbIsSingleBit(j))
                DBEraseTable[plane][list[j]][list[i]] = (PaintResultType)list[i & ~j];
        }
    }
}

static void dbFreeSavedRules(void)
{
    SavedContactRule *r = dbSavedContactRules;
    while (r) {
        freeZamix(r);
        r = r->scr_next;    // still readable right after the release
    }
    dbSavedContactRules = nullptr;
    dbSavedRulesTail = &dbSavedContactRules;
}

void dbTechPaintInit(void)
{
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        for (TileType h = 0; h < TT_MAXTYPES; h++) {
            DBPaintTable[0][t][h] = (PaintResultType)h;
            DBWriteResultTbl[t][h] = (PaintResultType)t;
        }
    }
    for (int q = 1; q < MAXPLANES; q++)
        memcpy(DBPaintTable[q], DBPaintTable[0], sizeof DBPaintTable[0]);
    memcpy(DBEraseTable, DBPaintTable, sizeof DBEraseTable);

    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        TTMaskZero(&dbNotDefaultPaintTbl[t]);
        TTMaskZero(&dbNotDefaultEraseTbl[t]);
    }
    dbFreeSavedRules();

    // A type replaces whatever lies on its own plane; erasing a type from
    // itself leaves space.
    for (TileType h = 0; h < DBNumTypes; h++) {
        int q = dbPlaneOf(h);
        if (q <= 0)
            continue;
        for (TileType t = 0; t < DBNumUserLayers; t++)
            if (dbPlaneOf(t) >= 0)
                DBPaintTable[q][t][h] = (PaintResultType)(dbPlaneOf(t) == q ? t : h);
        DBEraseTable[q][h][h] = TT_SPACE;
        DBPaintTable[q][h][TT_SPACE] = (PaintResultType)h;
    }

    static const TileType errorBits[4] = {TT_SPACE, TT_ERROR_P, TT_ERROR_S, TT_ERROR_PS};
    dbTechComposeBits(PL_DRC_ERROR, errorBits, 4, false);

    DBPaintTable[PL_DRC_CHECK][TT_CHECKPAINT][TT_SPACE] = TT_CHECKPAINT;
    DBPaintTable[PL_DRC_CHECK][TT_CHECKSUBCELL][TT_SPACE] = TT_CHECKSUBCELL;
    DBPaintTable[PL_DRC_CHECK][TT_CHECKSUBCELL][TT_CHECKPAINT] = TT_CHECKPAINT;
    DBPaintTable[PL_DRC_CHECK][TT_CHECKPAINT][TT_CHECKSUBCELL] = TT_CHECKPAINT;
}

// ---- lines ----

static bool dbTechPaintEraseRule(int argc, char *argv[], bool erase)
{
    if (argc < 3) {
        TechError("Line must contain at least 3 types\n");
        return false;
    }
    TileType have = DBTypeFindNoisy(argv[0]);
    if (have < 0)
        return false;
    TileType type = DBTypeFindNoisy(argv[1]);
    if (type < 0)
        return false;
    TileType result = DBTypeFindNoisy(argv[2]);
    if (result < 0)
        return false;

    int plane;
    if (argc >= 4) {
        plane = DBPlaneFindNoisy(argv[3]);
        if (plane < 0)
            return false;
    } else {
        plane = dbPlaneOf(have);
        if (plane < 0) {
            TechError("<%s, %s, %s>:\nMust specify plane in paint table for %s space\n", argv[0],
                      argv[1], argv[2], erase ? "erasing" : "painting");
            return false;
        }
    }

    int rplane = dbPlaneOf(result);
    if (result != TT_SPACE && rplane != plane) {
        // Warn only: the rule is kept.  Without a plane word the plane is
        // named from the existing type.
        if (argc >= 4)
            TechError("<%s, %s, %s, %s>:\nWarning: type %s (%d) belongs on plane %s (%d), not %s "
                      "(%d)\n",
                      argv[0], argv[1], argv[2], argv[3], argv[2], result,
                      DBPlaneLongNameTbl[rplane], rplane, argv[3], plane);
        else
            TechError("<%s, %s, %s>:\nWarning: type %s (%d) belongs on plane %s (%d), not %s "
                      "(%d)\n",
                      argv[0], argv[1], argv[2], argv[2], result, DBPlaneLongNameTbl[rplane],
                      rplane, DBPlaneLongNameTbl[plane], plane);
    }

    if (erase) {
        DBEraseTable[plane][type][have] = (PaintResultType)result;
        TTMaskSetType(&dbNotDefaultEraseTbl[have], type);
    } else {
        DBPaintTable[plane][type][have] = (PaintResultType)result;
        TTMaskSetType(&dbNotDefaultPaintTbl[have], type);
    }
    return true;
}

static bool dbTechPaintRule(int argc, char *argv[])
{
    return dbTechPaintEraseRule(argc, argv, false);
}

static bool dbTechEraseRule(int argc, char *argv[])
{
    return dbTechPaintEraseRule(argc, argv, true);
}

// For every plane a reaches and b does not, the result's image there must
// be a's.
static bool dbTechCheckImages(TileType result, TileType a, TileType b)
{
    for (int q = PL_TECHDEPBASE; q < DBNumPlanes; q++) {
        if (!dbReaches(a, q) || dbReaches(b, q))
            continue;
        if (dbImageOnPlane(result, q) != dbImageOnPlane(a, q)) {
            TechError("Result image on plane %s must be the same as image of %s on plane %s\n",
                      DBPlaneLongNameTbl[q], DBTypeLongNameTbl[a], DBPlaneLongNameTbl[q]);
            return false;
        }
    }
    return true;
}

// The two types of a pair on a rule line (an unknown name is reported);
// FALSE when either is unknown.
static bool dbTechPairTypes(char *const pair[], TileType *a, TileType *b)
{
    *a = DBTypeFindNoisy(pair[0]);
    if (*a < 0)
        return false;
    *b = DBTypeFindNoisy(pair[1]);
    return *b >= 0;
}

// A compose or decompose rule whose result is a contact: checked now,
// applied by the final pass over the contact defaults.
static bool dbTechSaveComposeRule(int kind, TileType result, int argc, char *argv[])
{
    int npairs = argc / 2;
    SavedContactRule *rule = (SavedContactRule *)mallocZamix(
        sizeof(SavedContactRule) + (size_t)npairs * sizeof(TileType[2]));
    rule->scr_next = nullptr;
    rule->scr_kind = kind;
    rule->scr_result = result;
    rule->scr_npairs = 0;
    rule->scr_pairs = (TileType(*)[2])(rule + 1);
    *dbSavedRulesTail = rule;
    dbSavedRulesTail = &rule->scr_next;

    PlaneMask rplanes = dbContactInfo[result].cr_resPlanes;
    for (int i = 0; i + 1 < argc; i += 2) {
        TileType a, b;
        if (!dbTechPairTypes(argv + i, &a, &b))
            return false;
        if (dbContactInfo[a].cr_isContact && dbContactInfo[b].cr_isContact) {
            TechError("Only one type in each pair may be a contact\n");
            return false;
        }
        PlaneMask pa = dbContactInfo[a].cr_resPlanes, pb = dbContactInfo[b].cr_resPlanes;
        if ((pa | pb) & ~rplanes) {
            TechError("Component planes are a superset of result planes\n");
            return false;
        }
        if (kind == RULE_COMPOSE) {
            if ((pa | pb) != rplanes) {
                TechError("Union of pair planes must = result planes\n");
                return false;
            }
            if (!dbTechCheckImages(result, a, b) || !dbTechCheckImages(result, b, a))
                return false;
        }
        rule->scr_pairs[rule->scr_npairs][0] = a;
        rule->scr_pairs[rule->scr_npairs][1] = b;
        rule->scr_npairs++;
    }
    return true;
}

bool dbTechComposeLine(const char *, int argc, char *argv[])
{
    static const char *const ruleNames[] = {"compose", "decompose", "paint", "erase", nullptr};
    enum { COMPOSE, DECOMPOSE, PAINT, ERASE };

    if (argc < 4) {
        TechError("Line must contain at least ruletype, result + pair\n");
        return false;
    }
    int which = Lookup(argv[0], ruleNames);
    if (which < 0) {
        TechError("%s rule type %s.  Must be one of:\n\t", which == -1 ? "Ambiguous" : "Unknown",
                  argv[0]);
        for (int i = 0; ruleNames[i]; i++)
            TxError("\"%s\" ", ruleNames[i]);
        TxError("\n");
        return false;
    }
    if (which == PAINT)
        return dbTechPaintRule(argc - 1, argv + 1);
    if (which == ERASE)
        return dbTechEraseRule(argc - 1, argv + 1);

    int kind = which == COMPOSE ? RULE_COMPOSE : RULE_DECOMPOSE;
    TileType result = DBTypeFindNoisy(argv[1]);
    if (result < 0)
        return false;
    if ((argc - 2) % 2 != 0) {
        TechError("Types on RHS of rule must be in pairs\n");
        return false;
    }
    if (dbContactInfo[result].cr_isContact)
        return dbTechSaveComposeRule(kind, result, argc - 2, argv + 2);

    for (int i = 2; i + 1 < argc; i += 2) {
        TileType a, b;
        if (!dbTechPairTypes(argv + i, &a, &b))
            return false;
        if (dbContactInfo[a].cr_isContact || dbContactInfo[b].cr_isContact) {
            TechError("Can't have contact layers on RHS of non-contact rule\n");
            return false;
        }
        int q = dbPlaneOf(a);
        if (q < 0) {
            // Space has no plane to hold the rule's entries.
            TechError("Component type %s has no plane\n", argv[i]);
            return false;
        }
        // The entries are made on a's plane only: a result or second
        // component elsewhere would never be painted by them.  Warned and
        // left out, as a paint rule on the wrong plane is warned.
        int rq = dbPlaneOf(result);
        int bq = b == TT_SPACE ? q : dbPlaneOf(b);
        if (result != TT_SPACE && (rq != q || bq != q)) {
            auto planeName = [](int p) { return p >= 0 ? DBPlaneLongNameTbl[p] : "(none)"; };
            TechError("Warning: %s %s %s %s: the result and its components must lie on one "
                      "plane (they lie on %s, %s and %s); ignored\n",
                      argv[0], argv[1], argv[i], argv[i + 1], planeName(rq), planeName(q),
                      planeName(bq));
            continue;
        }
        if (kind == RULE_COMPOSE) {
            DBPaintTable[q][b][a] = (PaintResultType)result;
            DBPaintTable[q][a][b] = (PaintResultType)result;
            TTMaskSetType(&dbNotDefaultPaintTbl[a], b);
            TTMaskSetType(&dbNotDefaultPaintTbl[b], a);
        }
        DBPaintTable[q][a][result] = (PaintResultType)result;
        DBPaintTable[q][b][result] = (PaintResultType)result;
        DBEraseTable[q][a][result] = (PaintResultType)b;
        DBEraseTable[q][b][result] = (PaintResultType)a;
        TTMaskSetType(&dbNotDefaultPaintTbl[result], a);
        TTMaskSetType(&dbNotDefaultPaintTbl[result], b);
        TTMaskSetType(&dbNotDefaultEraseTbl[result], a);
        TTMaskSetType(&dbNotDefaultEraseTbl[result], b);
    }
    return true;
}

// ---- final pass ----

// Painting a declared contact puts its image on each of its planes over
// whatever is there.
static void dbTechResidueOverRules(void)
{
    for (int i = 0; i < dbNumContactLines; i++) {
        ContactTypeRec *c = dbContactList[i];
        for (int k = 0; k < c->cr_nresidues; k++) {
            TileType image = c->cr_images[k];
            int q = dbPlaneOf(image);
            for (TileType h = TT_TECHDEPBASE; h < DBNumTypes; h++)
                if (dbPlaneOf(h) == q)
                    dbSetPaint(q, c->cr_type, h, image);
            dbSetPaint(q, c->cr_type, TT_SPACE, image);
        }
    }
}

// What is left of a contact that loses residues: the first type the search
// finds with the residues of pat; when none has them and only the home
// residue is left, that plain layer.  Generated types never have a single
// residue, so without this a cut image would lose the layer of its plane.
static TileType dbTechFindRemains(const ResiduePattern *pat, bool contactsOnly, bool fromZero,
                                  bool withImages)
{
    TileType r = dbTechFindContact(pat, contactsOnly, fromZero, withImages);
    if (r == 0 && pat->rp_above == 0 && pat->rp_below == 0)
        r = pat->rp_home;
    return r;
}

// Painting (erasing) the non-contact t over (from) contact H, in tbl.
static void dbTechContactOverType(ContactTypeRec *hr, TileType t, ResultTable tbl,
                                  TileTypeBitMask *rules)
{
    TileType h = hr->cr_type;
    int p = dbPlaneOf(h);
    bool declared = h < DBNumUserLayers;

    if (tbl[p][t][hr->cr_home] != hr->cr_home) {
        dbSetUnlessRule(tbl, rules, p, t, h, tbl[p][t][hr->cr_home]);
        return;
    }

    ResiduePattern pat = {hr->cr_above, hr->cr_home, hr->cr_below};
    if (hr->cr_above && tbl[p + 1][t][hr->cr_above] != hr->cr_above) {
        pat.rp_above = 0;
        TileType r = dbTechFindRemains(&pat, false, declared, !declared);
        dbSetUnlessRule(tbl, rules, p, t, h, r);
        if (r == 0 && declared && hr->cr_below) {
            for (TileType g = dbImageOnPlanes(h, p - 1, 0); g > 0; g = dbImageOnPlanes(h, p - 1, g)) {
                ContactTypeRec *gr = &dbContactInfo[g];
                ResiduePattern gp = {0, gr->cr_home, gr->cr_below};
                dbSetUnlessRule(tbl, rules, dbPlaneOf(g), t, g,
                                dbTechFindRemains(&gp, false, false, true));
            }
        }
    }
    if (hr->cr_below && tbl[p - 1][t][hr->cr_below] != hr->cr_below) {
        pat.rp_below = 0;
        TileType r = dbTechFindRemains(&pat, false, declared, !declared);
        dbSetUnlessRule(tbl, rules, p, t, h, r);
        if (r == 0 && declared && hr->cr_above) {
            for (TileType g = dbImageOnPlanes(h, p + 1, 0); g > 0; g = dbImageOnPlanes(h, p + 1, g)) {
                ContactTypeRec *gr = &dbContactInfo[g];
                ResiduePattern gp = {gr->cr_above, gr->cr_home, 0};
                dbSetUnlessRule(tbl, rules, dbPlaneOf(g), t, g,
                                dbTechFindRemains(&gp, false, false, true));
            }
        }
    }
}

// Painting and erasing other types over contacts.
static void dbTechContactOverRules(void)
{
    for (int i = 0; i < dbNumContacts; i++) {
        ContactTypeRec *hr = dbContactList[i];
        int p = dbPlaneOf(hr->cr_type);
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
            if (DBPaintTable[p][t][hr->cr_home] == hr->cr_home)
                dbSetPaint(p, t, hr->cr_type, hr->cr_type);
    }
    for (int i = 0; i < dbNumContacts; i++) {
        ContactTypeRec *hr = dbContactList[i];
        for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
            if (dbContactInfo[t].cr_isContact)
                continue;
            dbTechContactOverType(hr, t, DBPaintTable, dbNotDefaultPaintTbl);
            dbTechContactOverType(hr, t, DBEraseTable, dbNotDefaultEraseTbl);
        }
    }
}

// Painting declared contact C over H where C has no residue on H's plane
// but reaches the plane on one side of it (above: the plane above H's).
static void dbTechContactPaintBeside(ContactTypeRec *cr, ContactTypeRec *hr, bool above)
{
    TileType c = cr->cr_type, h = hr->cr_type;
    int p = dbPlaneOf(h);
    bool hDeclared = h < DBNumUserLayers;
    // C's residue on the shared side and H's residue there.
    TileType cNear = above ? cr->cr_below : cr->cr_above;
    TileType hNear = above ? hr->cr_above : hr->cr_below;
    TileType hFar = above ? hr->cr_below : hr->cr_above;

    // H loses its residue on C's side: what is left of it.
    auto cutH = [&]() {
        ResiduePattern dp = above ? ResiduePattern{0, hr->cr_home, hr->cr_below}
                                  : ResiduePattern{hr->cr_above, hr->cr_home, 0};
        TileType r = dbTechFindRemains(&dp, true, true, false);
        dbSetPaint(p, c, h, r);
        if (r == 0 && hFar) {
            TileType g = dbImageOnPlane(h, above ? p - 1 : p + 1);
            ContactTypeRec *gr = &dbContactInfo[g];
            ResiduePattern gp = above ? ResiduePattern{0, gr->cr_home, gr->cr_below}
                                      : ResiduePattern{gr->cr_above, gr->cr_home, 0};
            dbSetPaint(dbPlaneOf(g), c, g, dbTechFindRemains(&gp, false, false, true));
        }
    };

    if (hDeclared && cNear) {
        ResiduePattern st = above ? ResiduePattern{cr->cr_home, cr->cr_below, hr->cr_home}
                                  : ResiduePattern{hr->cr_home, cr->cr_above, cr->cr_home};
        bool stacked = dbTechFindContact(&st, true, false, true) != 0;
        if (!stacked || hNear != cNear)
            cutH();
    } else if (hDeclared) {
        cutH();
    } else {
        // C replaces what H meets on C's side, so H loses that residue even
        // when C has none there to stack on; kept, H would claim a cut that
        // is no longer above (below) it.
        ResiduePattern gp = above ? ResiduePattern{0, hr->cr_home, hr->cr_below}
                                  : ResiduePattern{hr->cr_above, hr->cr_home, 0};
        dbSetPaint(p, c, h, dbTechFindRemains(&gp, true, false, true));
    }
}

static void dbTechContactPaintPair(ContactTypeRec *cr, ContactTypeRec *hr)
{
    TileType c = cr->cr_type, h = hr->cr_type;
    int p = dbPlaneOf(h);
    int cp = dbPlaneOf(c);

    if (!dbReaches(c, p)) {
        if (dbReaches(c, p + 1) && hr->cr_above)
            dbTechContactPaintBeside(cr, hr, true);
        else if (dbReaches(c, p - 1) && hr->cr_below)
            dbTechContactPaintBeside(cr, hr, false);
        return;
    }

    TileType image = dbImageOnPlane(c, p);
    if (p != cp && h >= DBNumUserLayers) {
        // C's image joins the generated H: a stacked image when one exists.
        ContactTypeRec *ir = &dbContactInfo[image];
        ResiduePattern ip = {ir->cr_above, ir->cr_home, ir->cr_below};
        if (p == cp + 1)
            ip.rp_above = hr->cr_above;
        else
            ip.rp_below = hr->cr_below;
        TileType s = dbTechFindContact(&ip, true, false, true);
        if (s != 0) {
            dbSetPaint(p, c, h, s);
            return;
        }
    }
    dbSetPaint(p, c, h, image);
}

struct dbEraseImageArg {
    TileType contact;       // the contact being erased
};

// Erasing C leaves an image R without its residue above.
static int dbEraseImageBothFunc(ContactTypeRec *rr, ClientData cdata)
{
    TileType c = ((dbEraseImageArg *)cdata)->contact;
    ResiduePattern p = {0, rr->cr_home, rr->cr_below};
    dbSetErase(dbPlaneOf(rr->cr_type), c, rr->cr_type, dbTechFindContact(&p, false, true, true));
    return 0;
}

// Erasing C leaves an image R without its residue below.
static int dbEraseImageResidueFunc(ContactTypeRec *rr, ClientData cdata)
{
    TileType c = ((dbEraseImageArg *)cdata)->contact;
    ResiduePattern p = {rr->cr_above, rr->cr_home, 0};
    dbSetErase(dbPlaneOf(rr->cr_type), c, rr->cr_type, dbTechFindContact(&p, false, true, true));
    return 0;
}

static void dbTechContactErasePair(ContactTypeRec *cr, ContactTypeRec *hr)
{
    TileType c = cr->cr_type, h = hr->cr_type;
    int p = dbPlaneOf(h);
    int cp = dbPlaneOf(c);
    if (!dbReaches(c, p))
        return;
    ContactTypeRec *ir = &dbContactInfo[dbImageOnPlane(c, p)];
    ResiduePattern merged;
    if (!dbTechMergeResidues(hr, ir, &merged))
        return;

    dbEraseImageArg arg = {c};
    ResiduePattern pat = {hr->cr_above, hr->cr_home, hr->cr_below};
    if (hr->cr_below && ir->cr_below) {
        pat.rp_below = 0;
        if (p < cp) {
            ResiduePattern rp = {hr->cr_home, hr->cr_below, RES_ANY};
            dbTechSrContacts(&rp, false, dbEraseImageBothFunc, (ClientData)&arg, true, true);
        }
    }
    if (hr->cr_above && ir->cr_above) {
        pat.rp_above = 0;
        if (cp < p) {
            ResiduePattern rp = {RES_ANY, hr->cr_above, hr->cr_home};
            dbTechSrContacts(&rp, false, dbEraseImageResidueFunc, (ClientData)&arg, true, true);
        }
    }
    dbSetErase(p, c, h, dbTechFindContact(&pat, true, true, true));
}

static void dbTechContactPairRules(void)
{
    for (int i = 0; i < dbNumContacts; i++) {
        for (int j = 0; j < dbNumContactLines; j++) {
            dbTechContactPaintPair(dbContactList[j], dbContactList[i]);
            dbTechContactErasePair(dbContactList[j], dbContactList[i]);
        }
    }
}

static void dbTechSavedRulePair(TileType image, TileType a, TileType b)
{
    int q = dbPlaneOf(image);
    DBPaintTable[q][a][image] = (PaintResultType)image;
    TTMaskSetType(&dbNotDefaultPaintTbl[image], a);
    // What is left of the image once a is erased: b's part on this plane;
    // nothing when the plane holds only a's part; else the residue.
    TileType left;
    if (dbReaches(b, q))
        left = dbImageOnPlane(b, q);
    else if (dbReaches(a, q))
        left = TT_SPACE;
    else
        left = dbContactInfo[image].cr_home;
    DBEraseTable[q][a][image] = (PaintResultType)left;
    TTMaskSetType(&dbNotDefaultEraseTbl[image], a);
}

static void dbTechSavedRulePaint(TileType image, TileType a, TileType b)
{
    int q = dbPlaneOf(image);
    if (!dbReaches(a, q))
        return;
    TileType ai = dbImageOnPlane(a, q);
    DBPaintTable[q][b][ai] = (PaintResultType)image;
    TTMaskSetType(&dbNotDefaultPaintTbl[ai], b);
}

// Saved contact rules override every computed default.
static void dbTechApplySavedRules(void)
{
    for (SavedContactRule *rule = dbSavedContactRules; rule; rule = rule->scr_next) {
        const TileType *images;
        int n = dbImagesOf(rule->scr_result, &images);
        for (int k = 0; k < n; k++) {
            TileType image = images[k];
            for (int i = 0; i < rule->scr_npairs; i++) {
                TileType a = rule->scr_pairs[i][0], b = rule->scr_pairs[i][1];
                dbTechSavedRulePair(image, a, b);
                dbTechSavedRulePair(image, b, a);
                if (rule->scr_kind == RULE_COMPOSE) {
                    dbTechSavedRulePaint(image, a, b);
                    dbTechSavedRulePaint(image, b, a);
                }
            }
        }
    }
}

// Where a plain type's own plane holds exactly that type, erasing it can
// change another plane only through a contact image there; a plane is
// skipped when each type erasing changes on it is a contact with a residue
// on the type's own plane, which would show there instead of the type.
static void dbTechEraseSkipPlanes(void)
{
    for (TileType t = 0; t < TT_MAXTYPES; t++)
        DBTypeEraseSkipPlanesTbl[t] = 0;
    for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
        int home = DBTypePlaneTbl[t];
        if (home <= 0 || TTMaskHasType(&DBContactBits, t))
            continue;
        for (int q = 1; q < DBNumPlanes; q++) {
            if (q == home || !PlaneMaskHasPlane(DBTypeErasePlanesTbl[t], q))
                continue;
            bool skip = DBEraseTable[q][t][TT_SPACE] == TT_SPACE;
            for (TileType u = 1; u < DBNumTypes && skip; u++) {
                if (dbPlaneOf(u) != q || DBEraseTable[q][t][u] == u)
                    continue;
                if (!TTMaskHasType(&DBContactBits, u)) {
                    skip = false;
                    break;
                }
                TileTypeBitMask residues = DBResidueMask(u);
                skip = PlaneMaskHasPlane(DBTypeMaskPlanes(&residues), home);
            }
            if (skip)
                DBTypeEraseSkipPlanesTbl[t] |= PlaneNumToMaskBit(q);
        }
    }
}

// The planes on which painting (erasing) each type changes something.
static void dbTechPaintPlaneMasks(void)
{
    for (TileType t = 0; t < TT_MAXTYPES; t++)
        DBTypePaintPlanesTbl[t] = DBTypeErasePlanesTbl[t] = 0;
    DBTypePaintPlanesTbl[TT_SPACE] = DBTypeErasePlanesTbl[TT_SPACE] = dbAllPlanesMask();
    for (TileType t = 1; t < DBNumUserLayers; t++) {
        for (int q = 1; q < DBNumPlanes; q++) {
            bool paints = DBPaintTable[q][t][TT_SPACE] != TT_SPACE;
            bool erases = DBEraseTable[q][t][TT_SPACE] != TT_SPACE;
            for (TileType u = 1; u < DBNumTypes && !(paints && erases); u++) {
                if (dbPlaneOf(u) != q)
                    continue;
                paints = paints || DBPaintTable[q][t][u] != u;
                erases = erases || DBEraseTable[q][t][u] != u;
            }
            if (paints)
                DBTypePaintPlanesTbl[t] |= PlaneNumToMaskBit(q);
            if (erases)
                DBTypeErasePlanesTbl[t] |= PlaneNumToMaskBit(q);
        }
    }
    dbTechEraseSkipPlanes();
}

// The declared types that painting over a type leaves it unchanged.
static void dbTechAbsorbMasks(void)
{
    for (TileType t = 0; t < TT_MAXTYPES; t++)
        TTMaskZero(&DBComponentTbl[t]);
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        int q = dbPlaneOf(t);
        if (q <= 0)
            continue;
        for (TileType u = TT_TECHDEPBASE; u < DBNumUserLayers; u++)
            if (dbPlaneOf(u) == q && DBPaintTable[q][u][t] == t)
                TTMaskSetType(&DBComponentTbl[t], u);
    }
    for (int i = 0; i < dbNumContactLines; i++) {
        ContactTypeRec *c = dbContactList[i];
        for (int k = 0; k < c->cr_nresidues; k++)
            TTMaskSetMask(&DBComponentTbl[c->cr_type], &DBComponentTbl[c->cr_images[k]]);
    }
}

void dbTechPaintFinal(void)
{
    dbTechResidueOverRules();
    dbTechContactOverRules();
    dbTechContactPairRules();
    dbTechApplySavedRules();
    dbTechPaintPlaneMasks();
    dbTechAbsorbMasks();
}

// ---- debugging listings ----

void dbTechPrintRules(const char *title)
{
    bool any = false;
    auto heading = [&]() {
        if (!any && title)
            TxPrintf("\n%s:\n", title);
        any = true;
    };
    for (TileType h = TT_TECHDEPBASE; h < DBNumTypes; h++) {
        int q = dbPlaneOf(h);
        if (q <= 0)
            continue;
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
            TileType r = DBPaintTable[q][t][h];
            if (r != TT_SPACE && dbPlaneOf(r) != q) {
                heading();
                TxPrintf("%s + %s -> %s\n", DBTypeShortName(h), DBTypeShortName(t),
                         DBTypeShortName(r));
            }
            r = DBEraseTable[q][t][h];
            if (r != TT_SPACE && dbPlaneOf(r) != q) {
                heading();
                TxPrintf("%s - %s -> %s\n", DBTypeShortName(h), DBTypeShortName(t),
                         DBTypeShortName(r));
            }
        }
    }
}

void dbTechPrintPaint(const char *title, bool paint, bool contactsOnly)
{
    TxPrintf("\n%s:\n\n", title ? title : "");
    TxPrintf(paint ? "PAINTING RULES:\n" : "ERASING RULES:\n");
    for (TileType h = TT_TECHDEPBASE; h < DBNumTypes; h++) {
        if (contactsOnly && !dbContactInfo[h].cr_isContact)
            continue;
        int q = dbPlaneOf(h);
        if (q <= 0)
            continue;
        for (TileType t = TT_TECHDEPBASE; t < DBNumUserLayers; t++) {
            if (contactsOnly && !dbContactInfo[t].cr_isContact)
                continue;
            TileType r = paint ? DBPaintTable[q][t][h] : DBEraseTable[q][t][h];
            if (r == h)
                continue;
            TxPrintf(paint ? "%s + %s -> %s\n" : "%s - %s -> %s\n", DBTypeShortName(h),
                     DBTypeShortName(t), DBTypeShortName(r));
        }
    }
}

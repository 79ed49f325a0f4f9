// Contacts: the "contact" section, the image types a contact needs on the
// planes beside its own, and the queries on residues and images.

#include <algorithm>

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"
#include "textio/textio.h"

// Records which residues each contact type joins on its home plane and the planes beside it, and
// gives a contact a type on each of those planes. dbTechContactInit must run first, making every
// type its own home residue. Each contact line then sorts its residues by plane, finds or
// generates the image types, and fills the contact's record. dbTechContactFinal lists the
// generated contacts after the declared ones and derives the contact, layer and plane masks from
// the finished records. The queries match residue patterns, written in the order above, home,
// below, against the same records.
ContactTypeRec dbContactInfo[TT_MAXTYPES];
ContactTypeRec *dbContactList[TT_MAXTYPES];
int dbNumContacts = 0;
// Counts the declared contacts at the front of dbContactList. dbNumContacts stays 0 while lines
// are read and is set by dbTechContactFinal, so code running during the section must loop up to
// this count instead.
int dbNumContactLines = 0;
TileTypeBitMask DBContactBits;
TileTypeBitMask DBUserContactBits;

// ---- residues ----

static inline bool dbResidueMatches(TileType want, TileType have)
{
    return want == RES_ANY || want == have;
}

static inline bool dbPatternMatches(const ResiduePattern *p, const ContactTypeRec *r)
{
    return dbResidueMatches(p->rp_above, r->cr_above) && dbResidueMatches(p->rp_home, r->cr_home)
           && dbResidueMatches(p->rp_below, r->cr_below);
}

PlaneMask dbResiduePlaneMask(const ResiduePattern *pattern)
{
    // Both 0 and RES_ANY (-1) fail the t > 0 test, so absent and open fields add no plane.
    PlaneMask planes = 0;
    for (TileType t : {pattern->rp_above, pattern->rp_home, pattern->rp_below})
        if (t > 0)
            planes |= PlaneNumToMaskBit(DBTypePlaneTbl[t]);
    return planes;
}

// An empty field (0 or any) takes the other's value; two different
// residues conflict.
static bool dbMergeResidue(TileType a, TileType b, TileType *out)
{
    // Covers b being empty as well: 0 merged with RES_ANY gives 0, so RES_ANY never reaches the
    // result. 0 with 5 gives 5, 5 with 5 gives 5, and 5 with 7 fails.
    if (a == 0 || a == RES_ANY)
        *out = (b == RES_ANY) ? 0 : b;
    else if (b == 0 || b == RES_ANY || b == a)
        *out = a;
    else
        return false;
    return true;
}

bool dbTechMergeResidues(const ContactTypeRec *a, const ContactTypeRec *b, ResiduePattern *out)
{
    return dbMergeResidue(a->cr_below, b->cr_below, &out->rp_below)
           && dbMergeResidue(a->cr_home, b->cr_home, &out->rp_home)
           && dbMergeResidue(a->cr_above, b->cr_above, &out->rp_above);
}

// ---- searches ----

int dbTechSrContacts(const ResiduePattern *pattern, bool contactsOnly,
                     int (*proc)(ContactTypeRec *rec, ClientData cdata), ClientData cdata,
                     bool fromZero, bool withImages)
{
    // Types below DBNumUserLayers are built in or declared, those from it on are generated. With
    // fromZero false the search therefore covers generated types only, and with withImages false
    // as well it covers nothing.
    int lo = fromZero ? 0 : DBNumUserLayers;
    // The upper bound is read once, so types that proc itself generates, as dbStackFunc does, are
    // not visited by the running search.
    int hi = withImages ? DBNumTypes : DBNumUserLayers;
    for (TileType t = lo; t < hi; t++) {
        ContactTypeRec *rec = &dbContactInfo[t];
        if (contactsOnly && !rec->cr_isContact)
            continue;
        if (dbPatternMatches(pattern, rec) && (*proc)(rec, cdata))
            return 1;
    }
    return 0;
}

static int dbFindFirstFunc(ContactTypeRec *rec, ClientData cdata)
{
    *(TileType *)cdata = rec->cr_type;
    return 1;
}

TileType dbTechFindContact(const ResiduePattern *pattern, bool contactsOnly, bool fromZero,
                           bool withImages)
{
    TileType found = 0;
    dbTechSrContacts(pattern, contactsOnly, dbFindFirstFunc, (ClientData)&found, fromZero,
                     withImages);
    return found;
}

TileType dbImageOnPlane(TileType type, int plane)
{
    ContactTypeRec *rec = &dbContactInfo[type];
    if (!rec->cr_isContact) {
        if (DBTypePlaneTbl[type] != plane)
            ReportBotch("dbImageOnPlane");
        return type;
    }
    if (DBTypePlaneTbl[type] == plane)
        return type;
    if (type < DBNumUserLayers) {
        for (int i = 0; i < rec->cr_nresidues; i++)
            if (DBTypePlaneTbl[rec->cr_images[i]] == plane)
                return rec->cr_images[i];
    } else {
        // A generated type keeps no image list: its neighbour on that plane
        // is the type that shares the residues of both planes.
        int own = DBTypePlaneTbl[type];
        // Seen from the neighbouring plane the residues shift by one place. For a type on plane 7
        // with home residue H and below residue B, the neighbour on plane 6 has B as home and H
        // above; its own below field is left open.
        ResiduePattern p = {0, 0, 0};
        if (plane == own - 1 && rec->cr_below)
            p = {rec->cr_home, rec->cr_below, RES_ANY};
        else if (plane == own + 1 && rec->cr_above)
            p = {RES_ANY, rec->cr_above, rec->cr_home};
        if (p.rp_home != 0) {
            // Starting from type 0 lets a declared contact, which has a lower number, win over a
            // generated one with the same residues.
            TileType t = dbTechFindContact(&p, false, true, true);
            if (t > 0)
                return t;
        }
    }
    TxError("Panic in dbImageOnPlane(): type %s has no image on plane %s\n",
            DBTypeLongNameTbl[type], DBPlaneLongNameTbl[plane]);
    ReportBotch("dbImageOnPlane");
    return 0;
}

// Steps through the types of a contact on one plane: the caller passes the last result back as
// previous and stops at -1. On the contact's own plane the contact comes once, since the next call
// finds previous equal to it; on a neighbouring plane the matching generated contacts follow in
// ascending order, stacked ones included.
TileType dbImageOnPlanes(TileType contact, int plane, TileType previous)
{
    ContactTypeRec *rec = &dbContactInfo[contact];
    int own = DBTypePlaneTbl[contact];
    if (plane == own)
        return previous < contact ? contact : -1;
    ResiduePattern p;
    if (plane == own - 1) {
        p = {rec->cr_home, rec->cr_below, RES_ANY};
    } else if (plane == own + 1) {
        p = {RES_ANY, rec->cr_above, rec->cr_home};
    } else {
        TxError("Panic in dbImageOnPlanes(): type %s has no image on plane %s\n",
                DBTypeLongNameTbl[contact], DBPlaneLongNameTbl[plane]);
        ReportBotch("dbImageOnPlanes");
        return 0;
    }
    if (p.rp_home == 0)
        return -1;      // no residue on that plane
    for (TileType t = std::max(previous + 1, DBNumUserLayers); t < DBNumTypes; t++) {
        ContactTypeRec *r = &dbContactInfo[t];
        if (r->cr_isContact && dbPatternMatches(&p, r))
            return t;
    }
    return -1;
}

void DBTypeResidues(TileType type, TileType residues[3])
{
    const ContactTypeRec *c = &dbContactInfo[type];
    residues[0] = c->cr_below;
    residues[1] = c->cr_home;
    residues[2] = c->cr_above;
}

TileType DBContactTypeFor(TileType a, TileType b)
{
    PlaneMask planes = PlaneNumToMaskBit(DBTypePlaneTbl[a]) | PlaneNumToMaskBit(DBTypePlaneTbl[b]);
    // The residue planes must equal the planes of a and b exactly, so a contact with residues on
    // three planes does not match. Among several matches the lowest number wins.
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
        if (dbContactInfo[t].cr_isContact && dbContactInfo[t].cr_resPlanes == planes)
            return t;
    TxPrintf("No contact type for %d %d\n", a, b);
    return 0;
}

TileTypeBitMask DBResidueMask(TileType type)
{
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    const ContactTypeRec *rec = &dbContactInfo[type];
    if (!rec->cr_isContact) {
        TTMaskSetType(&mask, type);
        return mask;
    }
    for (TileType t : {rec->cr_below, rec->cr_home, rec->cr_above})
        if (t > 0)
            TTMaskSetType(&mask, t);
    return mask;
}

void dbTechPrintImageOf(int i)
{
    TileType t = dbContactList[i]->cr_type;
    TxPrintf("%s (on %s) image of ", DBTypeShortName(t), DBPlaneShortName(DBTypePlaneTbl[t]));
    // Only declared contacts carry an image list, so the first dbNumContactLines entries are
    // enough. The list includes the contact itself, which is therefore printed as an image of
    // itself; a stacked image is in no list and gets no names.
    for (int j = 0; j < dbNumContactLines; j++) {
        ContactTypeRec *c = dbContactList[j];
        for (int k = 0; k < c->cr_nresidues; k++) {
            if (c->cr_images[k] == t) {
                TxPrintf("%s ", DBTypeShortName(c->cr_type));
                break;
            }
        }
    }
}

void dbTechPrintImages(void)
{
    for (int i = 0; i < dbNumContacts; i++) {
        dbTechPrintImageOf(i);
        TxPrintf("\n");
    }
}

// ---- the contact section ----

void dbTechContactInit(void)
{
    // Covers all TT_MAXTYPES numbers, not just the declared types: dbSetGenerated later relies on
    // a new type already having its cr_type and a cr_layerMask of itself.
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        ContactTypeRec *r = &dbContactInfo[t];
        r->cr_type = t;
        r->cr_isContact = false;
        r->cr_above = 0;
        r->cr_home = t;
        r->cr_below = 0;
        r->cr_nresidues = 0;
        r->cr_resPlanes = 0;
        r->cr_images[0] = r->cr_images[1] = r->cr_images[2] = 0;
        TTMaskSetOnlyType(&r->cr_layerMask, t);
        DBLayerTypeMaskTbl[t] = r->cr_layerMask;
    }
    dbNumContacts = 0;
    dbNumContactLines = 0;
}

// Leaves cr_images at zero, which is why dbImageOnPlane has to search for the neighbours of a
// generated type.
static void dbSetGenerated(TileType t, const ResiduePattern *p, int nresidues)
{
    ContactTypeRec *r = &dbContactInfo[t];
    r->cr_isContact = true;
    r->cr_nresidues = nresidues;
    r->cr_above = p->rp_above;
    r->cr_home = p->rp_home;
    r->cr_below = p->rp_below;
    r->cr_resPlanes = dbResiduePlaneMask(p);
}

// The search for images that another contact projects onto the plane of a
// new image, and the stacked images that join them.
struct dbStackArg {
    TileType contact;           // the contact being declared
    const ResiduePattern *image;    // the new image
    bool above;                 // the image lies on the plane above the contact
};

// Joins an existing image e with the image just made for arg->contact, both on the same plane. If
// the new image has its home on plane 7 and a residue on 6, and e has its home on 7 and a residue
// on 8, the stacked image has all three residues with home 7.
static int dbStackFunc(ContactTypeRec *e, ClientData cdata)
{
    dbStackArg *arg = (dbStackArg *)cdata;
    const ResiduePattern *p = arg->image;
    ResiduePattern both = arg->above ? ResiduePattern{e->cr_above, p->rp_home, p->rp_below}
                                     : ResiduePattern{p->rp_above, p->rp_home, e->cr_below};
    if (dbTechFindContact(&both, false, false, true) != 0)
        return 0;
    TileType t = dbTechGenContactType(e->cr_type, arg->contact, DBTypePlaneTbl[p->rp_home]);
    if (t >= 0)
        dbSetGenerated(t, &both, 3);
    return 0;
}

// The image of contact on the plane of pattern's home residue: an existing
// one with the same residues, or a new one.  -1 when none can be made.
static TileType dbTechContactImage(TileType contact, const ResiduePattern *pattern)
{
    // Contacts whose residues agree on these two planes share one image. The search leaves out
    // declared contacts, so an image is a generated type even if a declared contact has the same
    // residues.
    TileType t = dbTechFindContact(pattern, true, false, true);
    if (t != 0)
        return t;
    int plane = DBTypePlaneTbl[pattern->rp_home];
    t = dbTechGenContactType(contact, 0, plane);
    if (t < 0)
        return -1;
    dbSetGenerated(t, pattern, 2);

    dbStackArg arg = {contact, pattern, plane > DBTypePlaneTbl[contact]};
    // The side facing the contact must be 0, which leaves out the image just made, since that one
    // carries the contact's home residue there.
    ResiduePattern others = arg.above ? ResiduePattern{RES_ANY, pattern->rp_home, 0}
                                      : ResiduePattern{0, pattern->rp_home, RES_ANY};
    dbTechSrContacts(&others, true, dbStackFunc, (ClientData)&arg, false, true);
    return t;
}

// Reads the residue words of a contact line and sorts them by plane.
static bool dbTechContactResidues(int argc, char *argv[], TileType contact, ResiduePattern *res)
{
    int home = DBTypePlaneTbl[contact];
    PlaneMask used = 0;
    *res = {0, 0, 0};
    for (int i = 0; i < argc; i++) {
        TileType r = DBTypeFindNoisy(argv[i]);
        if (r < 0)
            return false;
        if (dbContactInfo[r].cr_isContact) {
            TechError("Residue type %s is a contact itself\n", DBTypeLongNameTbl[r]);
            return false;
        }
        int plane = DBTypePlaneTbl[r];
        // Space has plane -1 and is turned away here, before the plane number is used as a bit
        // position.
        if (plane < 0) {
            TechError("Residue type %s doesn't have a home plane\n", DBTypeLongNameTbl[r]);
            return false;
        }
        if (plane < home - 1 || plane > home + 1) {
            TechError("Residue type %s isn't on the same plane as %s %s\n",
                      DBTypeLongNameTbl[r], DBTypeLongNameTbl[contact], "or adjacent to it");
            return false;
        }
        if (PlaneMaskHasPlane(used, plane)) {
            TechError("Contact residues (%s) must be on different planes\n", DBTypeLongNameTbl[r]);
            return false;
        }
        used |= PlaneNumToMaskBit(plane);
        if (plane == home)
            res->rp_home = r;
        else if (plane == home + 1)
            res->rp_above = r;
        else
            res->rp_below = r;
    }
    if (res->rp_home == 0) {
        TechError("Contact type %s missing a residue on its home plane\n",
                  DBTypeLongNameTbl[contact]);
        return false;
    }
    // A generated image may carry the same residues, so only declared contacts are compared. All
    // three fields count: a contact that adds a residue above to another's two is accepted.
    for (int i = 0; i < dbNumContactLines; i++) {
        ContactTypeRec *c = dbContactList[i];
        if (c->cr_above == res->rp_above && c->cr_home == res->rp_home
            && c->cr_below == res->rp_below) {
            TechError("Contact residues for %s identical to those for %s\n",
                      DBTypeLongNameTbl[contact], DBTypeLongNameTbl[c->cr_type]);
            return false;
        }
    }
    return true;
}

bool dbTechContactLine(const char *, int argc, char *argv[])
{
    if (argc != 3 && argc != 4) {
        TechError("Line must contain type and 2 or 3 residues\n");
        return false;
    }
    TileType contact = DBTypeFindNoisy(argv[0]);
    if (contact < 0)
        return false;
    // A second declaration would list the record twice and orphan the
    // images of the first.
    if (dbContactInfo[contact].cr_isContact) {
        TechError("Type %s is already a contact\n", DBTypeLongNameTbl[contact]);
        return false;
    }
    ResiduePattern res;
    if (!dbTechContactResidues(argc - 1, argv + 1, contact, &res))
        return false;

    // Collected from the bottom plane to the top, one type for each residue, so n ends equal to
    // argc - 1. For a contact on plane 7 with residues on 6 and 7 the list is the image on 6 and
    // then the contact.
    TileType images[3];
    int n = 0;
    if (res.rp_below) {
        ResiduePattern p = {res.rp_home, res.rp_below, 0};
        TileType t = dbTechContactImage(contact, &p);
        if (t < 0)
            return false;
        images[n++] = t;
    }
    images[n++] = contact;
    if (res.rp_above) {
        ResiduePattern p = {0, res.rp_above, res.rp_home};
        TileType t = dbTechContactImage(contact, &p);
        if (t < 0)
            return false;
        images[n++] = t;
    }

    // Filled only once the images exist, so a failed line leaves the contact unmarked and out of
    // dbContactList.
    ContactTypeRec *rec = &dbContactInfo[contact];
    rec->cr_isContact = true;
    rec->cr_nresidues = argc - 1;
    rec->cr_above = res.rp_above;
    rec->cr_home = res.rp_home;
    rec->cr_below = res.rp_below;
    rec->cr_resPlanes = dbResiduePlaneMask(&res);
    for (int i = 0; i < n; i++)
        rec->cr_images[i] = images[i];
    dbContactList[dbNumContactLines++] = rec;
    return true;
}

void dbTechContactFinal(void)
{
    // Generated contacts can be appended only now, because each contact line stores its own
    // contact at the end of the declared part.
    dbNumContacts = dbNumContactLines;
    for (TileType t = DBNumUserLayers; t < DBNumTypes; t++)
        if (dbContactInfo[t].cr_isContact)
            dbContactList[dbNumContacts++] = &dbContactInfo[t];

    TTMaskZero(&DBContactBits);
    TTMaskZero(&DBUserContactBits);
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (!dbContactInfo[t].cr_isContact)
            continue;
        TTMaskSetType(&DBContactBits, t);
        if (t < DBNumUserLayers)
            TTMaskSetType(&DBUserContactBits, t);
    }

    for (TileType t = 0; t < DBNumTypes; t++) {
        ContactTypeRec *rec = &dbContactInfo[t];
        int plane = DBTypePlaneTbl[t];
        if (!rec->cr_isContact) {
            if (plane > 0) {
                rec->cr_resPlanes = PlaneNumToMaskBit(plane);
                rec->cr_nresidues = 1;
                rec->cr_images[0] = t;
                rec->cr_home = t;
            }
        } else {
            // The images of other planes that carry this contact.
            for (int i = 0; i < dbNumContacts; i++) {
                // Adds an image when its home residue and the one facing back match this contact.
                // The far side is not compared, so stacked images count too: an image on plane 6
                // reaching to 5 and 7 belongs to a contact on 7 if the residues on 6 and 7 agree.
                ContactTypeRec *e = dbContactList[i];
                if (e->cr_type < DBNumUserLayers)
                    continue;
                int ep = DBTypePlaneTbl[e->cr_type];
                if ((ep == plane - 1 && rec->cr_below != 0 && e->cr_home == rec->cr_below
                     && e->cr_above == rec->cr_home)
                    || (ep == plane + 1 && rec->cr_above != 0 && e->cr_home == rec->cr_above
                        && e->cr_below == rec->cr_home))
                    TTMaskSetType(&rec->cr_layerMask, e->cr_type);
            }
        }
        DBLayerTypeMaskTbl[t] = rec->cr_layerMask;
    }

    for (TileType t = 0; t < TT_MAXTYPES; t++)
        DBTypePlaneMaskTbl[t] = 0;
    // Space belongs to every paint plane; the loop below skips it because its plane is -1.
    DBTypePlaneMaskTbl[TT_SPACE] = dbAllPlanesMask();
    for (TileType t = 0; t < DBNumTypes; t++) {
        int plane = DBTypePlaneTbl[t];
        if (plane <= 0)
            continue;
        DBTypePlaneMaskTbl[t] = PlaneNumToMaskBit(plane);
        // Adds to masks that dbTechTypesFinal set to space only, so the types section must be
        // finished before this runs.
        TTMaskSetType(&DBPlaneTypes[plane], t);
    }
}

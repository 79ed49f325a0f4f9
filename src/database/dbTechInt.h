// What only the database's technology sections (and their tests) use.
#pragma once

#include "database/database.h"

// ---- technology ----

// A residue pattern (above, home, below): 0 no residue on that plane,
// RES_ANY any residue (or none).
#define RES_ANY (-1)
struct ResiduePattern {
    TileType rp_above;
    TileType rp_home;
    TileType rp_below;
};

// What a type is made of.  A contact has residues on its home plane and on
// one or both neighbouring planes; any other type is its own home residue.
struct ContactTypeRec {
    TileType cr_type;
    bool cr_isContact;          // declared or generated
    TileType cr_above;          // residue on the plane above the home plane, or 0
    TileType cr_home;
    TileType cr_below;          // residue on the plane below, or 0
    int cr_nresidues;           // 2 or 3 for a contact; 1 for a type on a plane
    PlaneMask cr_resPlanes;     // the planes of the residues
    // A declared contact's types on its planes: below image, the contact,
    // above image (as far as it has them); a plain type: itself.
    TileType cr_images[3];
    TileTypeBitMask cr_layerMask;   // becomes DBLayerTypeMaskTbl
};

extern ContactTypeRec dbContactInfo[TT_MAXTYPES];
// The declared contacts in line order, then (after the contact section)
// every generated contact in type order.
extern ContactTypeRec *dbContactList[TT_MAXTYPES];
extern int dbNumContacts;
extern int dbNumContactLines;

// Per existing type, the painted (erased) types whose entries a rule set and
// the computed defaults must keep off.
extern TileTypeBitMask dbNotDefaultPaintTbl[TT_MAXTYPES];
extern TileTypeBitMask dbNotDefaultEraseTbl[TT_MAXTYPES];

// Compose and decompose rules whose result is a contact, in line order.
#define RULE_DECOMPOSE 0
#define RULE_COMPOSE 1
struct SavedContactRule {
    SavedContactRule *scr_next;
    int scr_kind;               // RULE_COMPOSE or RULE_DECOMPOSE
    TileType scr_result;
    int scr_npairs;
    TileType (*scr_pairs)[2];   // scr_npairs of them, in the same block
};
extern SavedContactRule *dbSavedContactRules;

// Planes 1 below DBNumPlanes: every plane that holds paint.
PlaneMask dbAllPlanesMask(void);

// Name lists.
char *dbNameListAdd(const char *text, int value, NameEntry *list);
bool dbNameListInsert(const char *name, int value, NameEntry *list, NameEntry **entry);

// Generates an image type on the plane, named "a/plane" (b 0) or
// "a+b/plane"; -1 when it cannot.
TileType dbTechGenContactType(TileType a, TileType b, int plane);

// Contacts.
int dbTechSrContacts(const ResiduePattern *pattern, bool contactsOnly,
                     int (*proc)(ContactTypeRec *rec, ClientData cdata), ClientData cdata,
                     bool fromZero, bool withImages);
TileType dbTechFindContact(const ResiduePattern *pattern, bool contactsOnly, bool fromZero,
                           bool withImages);
TileType dbImageOnPlane(TileType type, int plane);
TileType dbImageOnPlanes(TileType contact, int plane, TileType previous);
bool dbTechMergeResidues(const ContactTypeRec *a, const ContactTypeRec *b, ResiduePattern *out);
PlaneMask dbResiduePlaneMask(const ResiduePattern *pattern);
void dbTechPrintImages(void);
// Prints "<contact> (on <plane>) image of <the contacts it is an image of> "
// for the i-th entry of dbContactList.
void dbTechPrintImageOf(int i);

// Paint tables.
void dbTechPrintRules(const char *title);
void dbTechPrintPaint(const char *title, bool paint, bool contactsOnly);
void dbTechPrintConnect(void);

// The section procedures.
void dbTechNameInit(void);
bool dbTechNameLine(const char *sectionName, int argc, char *argv[]);
bool dbTechVersionLine(const char *sectionName, int argc, char *argv[]);
bool dbTechPlaneLine(const char *sectionName, int argc, char *argv[]);
bool dbTechTypeLine(const char *sectionName, int argc, char *argv[]);
void dbTechTypesFinal(void);
void dbTechContactInit(void);
bool dbTechContactLine(const char *sectionName, int argc, char *argv[]);
void dbTechContactFinal(void);
void dbTechPaintInit(void);
bool dbTechComposeLine(const char *sectionName, int argc, char *argv[]);
void dbTechPaintFinal(void);
void dbTechConnectInit(void);
bool dbTechConnectLine(const char *sectionName, int argc, char *argv[]);
void dbTechConnectFinal(void);

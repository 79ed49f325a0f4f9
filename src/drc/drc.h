// drc: the design-rule checker.  The "drc" technology section becomes rule
// lists per pair of types; the edge checker applies them to an area of a
// cell and hands every violation to a callback; the background checker
// rechecks queued areas step square by step square and keeps the results
// as error tiles; the reports explain, count and find errors and list the
// rules.
#pragma once

#include <cstdint>
#include <cstdio>

#include "database/database.h"
#include "utils/utils.h"

struct CellDef;
struct CellUse;

// ---- the rules ----

// One design rule: along an edge between two types, the constraint area of
// `distance` on one side may hold only okTypes.
struct DRCRule {
    int distance;                   // reach from the edge; area: horizon; maxwidth, rectangle: maximum
    TileTypeBitMask okTypes;        // allowed in the constraint area
    TileTypeBitMask cornerTypes;    // beyond an end of the edge: the area reaches past that end
    DRCRule *next;                  // the next rule of the same list
    char *why;                      // the message of a violation
    int cornerDistance;             // reach past an end; area: minimum area; rectangle: parity
    int flags;                      // RULE_...
    int plane;                      // the plane the constraint area is searched on
};

#define RULE_REVERSE 0x1            // the constraint area lies on the first type's side
#define RULE_BOTH_CORNERS 0x2       // corners are tried at both ends of the edge
#define RULE_CROSS_PLANE 0x4        // the constraint plane is not the edge's plane
#define RULE_AREA 0x8000            // minimum area
#define RULE_MAXWIDTH 0x10000       // maximum width
#define RULE_BEND_OK 0x20000        // with RULE_MAXWIDTH: each tile measured alone
#define RULE_RECTANGLE 0x40000      // rectangle size and parity
#define RULE_SPECIAL (RULE_AREA | RULE_MAXWIDTH | RULE_RECTANGLE)

// [type left of a vertical edge or below a horizontal one][type right or
// above]: the rules of that pair, ascending by distance.
extern DRCRule *DRCRuleTable[TT_MAXTYPES][TT_MAXTYPES];

// The largest distance of any rule: how far a change can affect checks.
extern int DRCTechHalo;

// The side of the background checker's squares.
extern int DRCStepSize;

// Paint results for flattening the paint of several cells: a combination
// the cells could not have meant (two types making a third, or a result
// that depends on the order) comes out as error_s.
extern PaintResultType DRCPaintTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];

// The largest distance a rule may state: the default step size (16 times
// the halo) and every coordinate a rule reaches from a plane's area still
// fit in an int.
#define DRC_MAX_DISTANCE (0x7fffffff / 16)

// The first client of the "drc" technology section.
void DRCTechInit(void);
bool DRCTechLine(const char *sectionName, int argc, char *argv[]);
void DRCTechFinal(void);

// The internal unit is scaled by a/b: every distance becomes distance * b / a.
void DRCTechRescale(int a, int b);

// ---- rules on CIF layers ----
//
// Rules may be stated on the layers of a CIF output style.  CIF generation
// lies above the checker: it registers what those rules need of it when it
// starts, before the technology is read; until then no style can be named.
struct CIFStyle;
struct DRCCifProcs {
    CIFStyle *(*findStyle)(const char *name);              // by exact name; none
    int (*layerIndex)(CIFStyle *style, const char *name);  // the first layer so named; -1
    int (*numLayers)(CIFStyle *style);
    int (*scaleFactor)(CIFStyle *style);                   // CIF units per layout unit
    // Every layer of the style, generated from def's paint over area
    // (layout units), the style current for the time of the call: one
    // plane per layer, CIF units.
    Plane **(*genLayers)(CIFStyle *style, CellDef *def, const Rect *area);
};
void DRCRegisterCif(const DRCCifProcs *procs);

// ---- checking ----

// What every check hands each violation: the cell searched, the area in
// error (in that cell), the rule broken.
typedef void (*DRCViolationProc)(CellDef *def, Rect *area, DRCRule *rule, ClientData cdata);

// Checks the paint of def over area against every rule, reporting what
// meets clip; callers grow the area by the halo and pass the ungrown area
// as clip.  Returns the number of reports.
int DRCCheckPaintArea(CellDef *def, Rect *area, Rect *clip, DRCViolationProc proc,
                      ClientData cdata);

// Where, within square, subcells of def come within radius of each other or
// of def's paint with material on at least two sides: 1 and the area, or 0.
int DRCInteractionArea(CellDef *def, Rect *square, int radius, Rect *result);

// The interactions of subcells, and of array elements, in an area of def.
int DRCCheckInteractions(CellDef *def, Rect *area, DRCViolationProc proc, ClientData cdata);
int DRCArrayCheckArea(CellDef *def, Rect *area, DRCViolationProc proc, ClientData cdata);

// Checks the flattened hierarchy under the area in pieces and prints the
// number of violations.
void DRCCheckFlat(CellUse *root, Rect *area);

// ---- the background checker ----

// One cell with areas waiting for the background checker.
struct DRCPendingCell {
    CellDef *dpc_def;
    DRCPendingCell *dpc_next;
    uint64_t dpc_serial;            // the cell's serial: the entry is dropped once it is deleted
    DRCPendingCell *dpc_prev;       // the entry before, none at the head
};

// The cells with pending checks, most recently queued first.
extern DRCPendingCell *DRCPendingList;

// The background checker runs only while this is set (1 at start; the drc
// command's "off" and "on" clear and set it).
extern int DRCBackgroundOn;

// The checker's scratch cell and planes and the default step size, and its
// queue, background run and drc command registered with the modules below
// it; once per run, after the technology.
void DRCInit(void);

// Queues an area of a cell, grown by the halo, and the same area in every
// parent; none: only moves the cell to the head of the list.
void DRCQueueCheck(CellDef *def, int kind, Rect *area);
// DRCQueueCheck of each cell's whole bounding box, each cell and ancestor
// visited once (a reader queues every cell it read so, whatever the depth
// of the hierarchy).
void DRCQueueCheckCells(CellDef *const *defs, int n);

// Checks the pending areas until none is left or an interrupt arrives.
void DRCRunBackground(void);

// Runs the checker to the end with the background switch forced on.
void DRCFinishPending(void);

// Queues the area in the root cell and in every cell below it.
void DRCMarkTree(CellUse *root, Rect *area);

// ---- reports ----

void DRCExplainArea(CellUse *root, Rect *area);
void DRCCountErrors(CellUse *root, Rect *area);
// The area of the cell's n-th error tile (n <= 0: the one after the last
// found, wrapping round) and its number, or 0.
int DRCFindError(CellDef *def, Rect *result, int n);
void DRCPrintStatistics(void);
void DRCTechSummary(void);
void DRCPrintRules(FILE *f);
// The names of a mask's types, "," between them; "<none>" for none.  The
// text is overwritten by the next call.
char *DRCMaskToNames(const TileTypeBitMask *mask);

// ---- the drc command ----

struct WindowRec;
struct TxCommand;
void CmdDrc(WindowRec *w, TxCommand *cmd);

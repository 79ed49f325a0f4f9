// extract: the hierarchical circuit extractor.  Extraction styles from the
// technology's "extract" section, the regions (nodes and transistors) of a
// cell's paint, and the drivers that write one ".ext" file per cell with
// the connections and corrections of its subcells and arrays.
#pragma once

#include <cstdio>

#include "database/database.h"
#include "utils/utils.h"

struct WindowRec;
struct TxCommand;

// ---- extraction styles ----

// One sidewall or sideoverlap rule of an inside/outside type pair.
struct ExtSideCapRule {
    ExtSideCapRule *next;           // the next (older) rule of the pair
    double cap;                     // per unit of edge length
    TileTypeBitMask nearTypes;      // sidewall: near types; sideoverlap: overlapped types
    TileTypeBitMask farTypes;       // sidewall: far types; sideoverlap: shield types
    int plane;                      // sideoverlap onto space: the plane of the space; else -1
};

#define EXT_MAXPLANES 50

// The process parameters the extractor works with.  Per-pair tables are
// [inside or top][outside or bottom].  Plane masks are 64-bit: a technology
// may have 50 planes.
struct ExtractStyle {
    ExtractStyle *next;
    char *name;
    TileTypeBitMask nodeConnect[TT_MAXTYPES];
    TileTypeBitMask resistConnect[TT_MAXTYPES];
    TileTypeBitMask transConnect[TT_MAXTYPES];
    int resistClassOf[TT_MAXTYPES];
    TileTypeBitMask resistPerimTypes[TT_MAXTYPES];
    TileTypeBitMask resistClassTypes[TT_MAXTYPES];
    int resistClassValue[TT_MAXTYPES];
    int numResistClasses;
    int sheetResist[TT_MAXTYPES];
    int contactSize[TT_MAXTYPES];
    int contactResist[TT_MAXTYPES];
    double areaCap[TT_MAXTYPES];
    double perimCap[TT_MAXTYPES][TT_MAXTYPES];
    TileTypeBitMask perimCapTypes[TT_MAXTYPES];
    PlaneMask overlapPlanes;
    TileTypeBitMask overlapTypesOnPlane[EXT_MAXPLANES];
    TileTypeBitMask overlapOtherTypes[TT_MAXTYPES];
    PlaneMask overlapOtherPlanes[TT_MAXTYPES];
    TileTypeBitMask overlapShieldTypes[TT_MAXTYPES][TT_MAXTYPES];
    PlaneMask overlapShieldPlanes[TT_MAXTYPES][TT_MAXTYPES];
    double overlapCap[TT_MAXTYPES][TT_MAXTYPES];
    int planeOrder[EXT_MAXPLANES];
    int planeOrderMode;             // 1 none given yet, 2 given, 0 "noplaneordering"
    ExtSideCapRule *sidewallRules[TT_MAXTYPES][TT_MAXTYPES];
    TileTypeBitMask sidewallFarTypes[TT_MAXTYPES][TT_MAXTYPES];
    int sideHalo;
    ExtSideCapRule *sideOverlapRules[TT_MAXTYPES][TT_MAXTYPES];
    PlaneMask sideOverlapPlanes[TT_MAXTYPES][TT_MAXTYPES];
    TileTypeBitMask sideOverlapTypes[TT_MAXTYPES][TT_MAXTYPES];
    PlaneMask sideOverlapShieldPlanes[TT_MAXTYPES][TT_MAXTYPES];
    PlaneMask sideCapPlanes;
    TileTypeBitMask sideCapTypesOnPlane[EXT_MAXPLANES];
    TileTypeBitMask sideCapOutTypes[TT_MAXTYPES];
    char *transName[TT_MAXTYPES];
    TileTypeBitMask transTypes;
    HashTable transRegionResist[TT_MAXTYPES];
    int transLinearResist[TT_MAXTYPES];
    TileTypeBitMask transTermTypes[TT_MAXTYPES];
    int transMinTerms[TT_MAXTYPES];
    double transGateTermCap[TT_MAXTYPES];
    double transGateChanCap[TT_MAXTYPES];
    char *transSubsNode[TT_MAXTYPES];
    TileTypeBitMask transSubsTypes[TT_MAXTYPES];
    int step;
    int lambda;
    int cscale;
    int rscale;
};

extern ExtractStyle *ExtCurStyle;

// A new style with its defaults, not linked into the list.
ExtractStyle *extNewStyle(const char *name);
// Makes the style named (unique prefix) current, or lists the styles.
void ExtSelectStyle(const char *name);

// The "extract" technology section (no start procedure).
bool ExtTechLine(const char *sectionName, int argc, char *argv[]);
void ExtTechFinal(void);

// ---- regions ----

// The mark of a paint tile that belongs to no region yet.
#define ExtUnvisited CLIENTDEFAULT

struct ExtLabelRef {
    Label *label;
    ExtLabelRef *next;
    int terminal;                   // -1 free, -2 gate attribute, >= 0 terminal index
};

// The head every region record starts with.
struct ExtRegion {
    ExtRegion *next;
    int plane;                      // lowest plane of the region's tiles
    TileType type;                  // representative tile: lowest plane, then x, then y
    int x, y;
    ExtLabelRef *labels;
};

struct ExtTransRegion {
    ExtRegion head;
    Tile *tile;                     // the tile the region was grown from
    long long area;                 // areas in 64 bits: a large cell's overflow an int
};

// Per resist class of a node.
struct ExtPerimArea {
    int perim;
    long long area;
};

struct ExtNodeRegion {
    ExtRegion head;
    double cap;                     // to substrate, internal units
    int resistance;
    ExtPerimArea *pa;               // numResistClasses entries, in the same block
};

struct ExtRegionSearch;
typedef ExtRegion *(*ExtRegionProc)(Tile *tile, ExtRegionSearch *search);
typedef int (*ExtRegionTileProc)(Tile *tile, int plane, ExtRegionSearch *search);

struct ExtRegionSearch {
    const TileTypeBitMask *connect; // TT_MAXTYPES masks
    CellDef *def;
    int plane;
    ClientData unvisited;
    ExtRegionProc constructor;
    ExtRegionTileProc tileFunc;
    ExtRegion *region;              // the list; the first is being grown
};

struct ExtBoundary {
    Tile *inside;
    Tile *outside;
    Rect segment;
    int direction;                  // 0 left, 1 top, 2 right, 3 bottom
    int plane;
};

#define EXT_LABEL_NAME 1
#define EXT_LABEL_NODEATTR 2
#define EXT_LABEL_GATEATTR 4
#define EXT_LABEL_TERMATTR 8

ExtRegion *ExtFindRegions(CellDef *def, const Rect *area, const TileTypeBitMask *mask,
                          const TileTypeBitMask *connect, ClientData unvisited,
                          ExtRegionProc constructor, ExtRegionTileProc tileFunc);
int ExtFloodRegion(Tile *tile, int plane, ExtRegionSearch *search);
int ExtWalkPerimeter(Tile *tile, const TileTypeBitMask *mask,
                     int (*callback)(ExtBoundary *b, ClientData cdata), ClientData cdata);
void ExtAttachLabels(CellDef *def, const TileTypeBitMask *connect);
void ExtAttachLabelsOne(CellDef *def, const TileTypeBitMask *connect, ExtRegion *region);
int ExtLabelKind(const char *text, int mask);
void ExtClearTileMarks(CellDef *def, ClientData value);
void ExtFreeRegionList(ExtRegion *list);

// ---- nodes, names, coupling ----

ExtNodeRegion *ExtCollectNodes(CellDef *def, const Rect *clip);
const char *ExtRegionName(ExtRegion *node);
void ExtComputeCoupling(CellDef *def, HashTable *table, const Rect *area);
double extGetCapValue(HashEntry *he);
void extSetCapValue(HashEntry *he, double value);
void extFreeCapTable(HashTable *table);

// ---- the drivers ----

void ExtModuleInit();
void ExtExtractCell(CellDef *def, const char *outName, bool doLength);
void ExtExtractAll(CellUse *rootUse);
void ExtExtractChanged(CellUse *rootUse);
void ExtExtractParents(CellUse *use);
void ExtListParents(CellUse *use);
void ExtExtractInArea(CellUse *rootUse, const Rect *area, bool doExtract);
FILE *ExtOpenOutput(CellDef *def, const char *name, const char *mode, char **fullName);
void ExtUniqueAll(CellUse *rootUse, bool all);
void ExtLengthDriver(const char *name);
void ExtLengthReceiver(const char *name);
void ExtLengthForget();
void ExtTestCommand(WindowRec *w, TxCommand *cmd);

// Fatal errors and warnings of the cell being extracted.
extern int extNumFatal;
extern int extNumWarnings;

// The debugging client "extract" and its flags.
extern int extDebugID;
extern int extDebAreaEnum, extDebArray, extDebHardWay, extDebHierCap, extDebHierAreaCap,
    extDebLabel, extDebLength, extDebNeighbor, extDebNoArray, extDebNoFeedback,
    extDebNoHard, extDebNoSubcell, extDebPerimeter, extDebResist, extDebVisOnly, extDebYank;

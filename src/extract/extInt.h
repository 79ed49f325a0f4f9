// What only the extractor's own files share.
#pragma once

#include <cstdio>
#include <vector>

#include "extract/extract.h"
#include "utils/utils.h"

// ---- style helpers ----
double extParseCap(const char *word);
PlaneMask extConnPlanes(const TileTypeBitMask *mask);
void extResetStyles();

// ---- regions and the debug display ----
extern Stack *extWorkStack;
void extShowInit(CellDef *def, WindowRec *w);
bool extShowArea(const Rect *r, int style);
void extShowTile(Tile *tile, const char *text, int styleIndex);
void extShowWait();

// The mark of a tile as a region pointer.
inline ExtRegion *extTileRegion(Tile *t)
{
    ClientData c = TiGetClient(t);
    return (c == ExtUnvisited || c == (ClientData)0) ? nullptr : (ExtRegion *)c;
}

// A tile's rectangle.
inline Rect extTileRect(Tile *t)
{
    Rect r;
    TiToRect(t, &r);
    return r;
}

// ---- nodes ----
void extWriteNodes(ExtNodeRegion *list, FILE *f);
void extCheckLabels(CellDef *def, ExtNodeRegion *list);
// The generated name "%s_%s%d_%s%d#" of a plane and point, in buf.
void extGenName(char *buf, size_t size, int plane, int x, int y);
void extWriteCoupling(HashTable *table, FILE *f);
// The entries of a coupling table in the order they were made, and the two
// nodes of an entry in the order a file lists them.
void extSortCapEntries(HashTable *table, std::vector<HashEntry *> *out);
void extCapPair(HashEntry *he, ExtRegion **first, ExtRegion **second);

// ---- transistors ----
ExtRegion *extNewTransRegion(Tile *tile, ExtRegionSearch *search);
int extTransTileFunc(Tile *tile, int plane, ExtRegionSearch *search);
ExtRegion *extFindTransistors(CellDef *def);
void extWriteTransistors(CellDef *def, ExtRegion *list, FILE *f);

// ---- files and drivers ----
void extWriteHeader(CellDef *def, FILE *f);
extern CellUse *extParentUse;
extern CellUse *extCumUse;
ExtNodeRegion *extFlatCell(CellDef *def, FILE *f);
void extWriteCellFile(CellDef *def, FILE *f, bool doLength);
// Counts one problem of the cell and shows it unless feedback is off.
void extFeedback(bool fatal, Rect *area, const char *text, CellDef *def, int style);
void extPushFeedback(Rect *area, const char *text, CellDef *def, int style);

// ---- yank buffers ----
struct ExtTreeBuffer {
    CellUse *use;
    CellUse *subUse;
    CellDef *realDef;
    ExtNodeRegion *regions;
    HashTable coupling;
    ExtTreeBuffer *next;
};
struct ExtYankArgs {
    Rect *area;
    CellUse *target;
    int prefix;
};
ExtTreeBuffer *ExtTreeBufferGet();
void ExtTreeBufferFree(ExtTreeBuffer *b);
int extYankArea(CellUse *use, Transform *trans, int x, int y, ClientData args);
void extYankLabels(CellDef *src, CellDef *dst);
void extFreeLabels(CellDef *def);
extern int extTreeBufferCount;

// ---- merge sets ----
struct ExtHierRec;
typedef const char *(*ExtNodeNameProc)(Tile *tile, ExtTreeBuffer *buf, ExtHierRec *rec,
                                       int doHard);
struct ExtHierRec {
    FILE *file;
    CellUse *rootUse;
    ExtNodeNameProc nodeNameProc;
    ExtTreeBuffer cumBuffer;
    HashTable mergeTable;
    Rect interArea;
    Rect clipArea;
    CellUse *curUse;
    Rect useArea;
};
struct ExtMergeSet;
struct ExtMergeName {
    ExtMergeSet *set;
    const char *name;
    ExtMergeName *next;
};
struct ExtMergeSet {
    ExtMergeName *first;
    double cap;
    ExtPerimArea *pa;               // numResistClasses entries, same block
};
ExtMergeSet *extNewMergeSet(HashEntry *he);
void extHierConnectArea(ExtHierRec *rec, ExtTreeBuffer *a, ExtTreeBuffer *b);
void extHierSubtract(ExtHierRec *rec, ExtTreeBuffer *cum, ExtTreeBuffer *part,
                     ExtTreeBuffer *lookup);
void extWriteMerges(HashTable *table, FILE *f);
ExtRegion *extNewNodeRegionHier(Tile *tile, ExtRegionSearch *search);
// The region of the tile at the point of a plane of def, or none.
ExtRegion *extRegionAtPoint(CellDef *def, int plane, int x, int y, Tile **tileOut);

// ---- hard-way names ----
struct ExtHardArgs {
    ExtHierRec *rec;
    Label *label;
    Rect area;
    int generate;
    TerminalPath path;
    char pathBuf[4096];
    TileTypeBitMask connMask;
    int alwaysPrefix;
    int (*proc)(HierContext *scx, ExtHardArgs *args);
};
void extHardInit(ExtHardArgs *args, ExtHierRec *rec, Tile *tile, int alwaysPrefix);
int extHardUseFunc(HierContext *scx, ExtHardArgs *args);

// ---- passes ----
void extSubtreeCell(CellUse *use, FILE *f);
void extArrayCell(CellUse *use, FILE *f);
extern long long extSubtreeTotalArea, extSubtreeInterArea, extSubtreeClipArea;
void extLengthTablesInit();
void extWritePathLengths(CellUse *rootUse, FILE *f);
void ExtInteractionArea(CellDef *def, int halo, int bloat, Plane *plane);
void ExtTimingReport(CellUse *rootUse, FILE *f);
void ExtInteractionStats(CellUse *rootUse, int halo, FILE *f);
void extPrintTech(const char *fileName);

// cif: mask interchange through CIF layers.  The output side: the CIF
// output styles of the "cifoutput" technology section, which turn the paint
// of a cell into mask layers; their generation over an area, with the extra
// material that subcells and arrays need where they interact; the CIF
// writer and CIF see.  The input side: the CIF input styles of the
// "cifinput" section, which turn geometry read from a CIF file or a GDS-II
// stream into paint; the CIF reader; the read planes, the cell table and
// the conversion into paint that the GDS-II reader shares.
#pragma once

#include <cstdio>
#include <vector>

#include "database/database.h"
#include "graphics/graphics.h"

struct CIFOp;

// ---- CIF output styles ----

// Layers an output style may define.  Masks of layers are TileTypeBitMasks:
// the layers past the 192nd can be neither named in lists nor generated
// hierarchically; they are generated when every layer is asked for.
#define MAXCIFLAYERS 200

// One layer of an output style.
struct CIFLayer {
    char *cl_name;                  // private copy
    CIFOp *cl_ops;                  // in line order
    int cl_growDist;                // largest outward growth, CIF units
    int cl_shrinkDist;              // largest inward growth, CIF units
    int cl_flags;                   // CIF_TEMP
    int cl_calmaLayer;              // GDS-II layer and datatype, -1 none
    int cl_calmaType;
    int cl_minWidth;                // CIF units, 0 none
};
#define CIF_TEMP 1                  // generated for later layers, never written

// One output style.  A CIF unit is scaleFactor / layout unit; distances of
// operations are in CIF units, stepsize and halo in layout units.
struct CIFStyle {
    char *cs_name;                  // private copy
    int cs_nLayers;
    int cs_halo;                    // interaction distance (computed)
    int cs_stepsize;                // 0: not given
    int cs_scaleFactor;             // 0 while invalid
    int cs_reducer;                 // divides every coordinate written; 0: GDS-II only
    TileTypeBitMask cs_hierTypes;   // paint that feeds hierarchical layers
    TileTypeBitMask cs_hierLayers;  // layers generated hierarchically
    int cs_labelLayer[TT_MAXTYPES]; // per type, the layer of its labels; -1 none
    CIFLayer *cs_layers[MAXCIFLAYERS];
    int cs_hasMinWidth;
    CIFStyle *cs_next;
};

extern CIFStyle *CIFStyleList;      // in section order
extern CIFStyle *CIFCurStyle;       // the style every generator uses

// CIF planes hold space (type 0) and material (type 1): the mask of type 1.
extern TileTypeBitMask CIFSolidBits;

// The "cifoutput" section's procedures.
void CIFTechInit();
bool CIFTechLine(const char *sectionName, int argc, char *argv[]);
void CIFTechFinal();

// Chooses the current output style by unique prefix; none (or a name that
// fails) lists the styles.  The style chosen, or none.
CIFStyle *CIFSetOutputStyle(const char *name);
// Sets in mask every layer of the current style of that name; FALSE after
// listing the layer names when there is none.
bool CIFNameToMask(const char *name, TileTypeBitMask *mask);
// The current style's scale factor, 1 without a style.
int CIFCurrentScale();
// Every style's scale factor times a / b (scalegrid).
void CIFTechOutputScale(int a, int b);

// ---- layer generation ----

// The layers of one cell, CIF units: space (0) and material (1).
extern Plane *CIFPlanes[MAXCIFLAYERS];

// Generates the current style's layers of mask from def's paint in area
// (layout units) into planes, clipped to the area in CIF units.  replace:
// the old planes are freed and replaced (layers not asked for get an empty
// plane when makeEmpty, else none); otherwise the new material is added.
// The mask must hold every layer a layer of it reads.
void CIFGenLayers(CellDef *def, const Rect *area, Plane *planes[MAXCIFLAYERS],
                  const TileTypeBitMask *mask, bool replace, bool makeEmpty);
// Runs one operation list over def's paint (none: over layers alone) in
// area (layout units) and the planes of earlier layers; a new plane.
Plane *CIFGenLayer(CIFOp *ops, const Rect *area, CellDef *def, Plane *layers[]);
// Every plane reset to space, the missing ones made.
void CIFClearPlanes(Plane *planes[MAXCIFLAYERS]);
// Prints the generation statistics and restarts the recent counts.
void CIFPrintStats();

// The extra CIF a parent needs where its subcells interact with each other
// or with its paint, and where the elements of its arrays interact; added
// to out (CIFGenArrays: to CIFPlanes, reset first, when out is none).
void CIFGenSubcells(CellDef *def, const Rect *area, Plane *out[MAXCIFLAYERS]);
void CIFGenArrays(CellDef *def, const Rect *area, Plane *out[MAXCIFLAYERS]);

// The layers of def as the writers write them, into CIFPlanes: its own
// paint over its bounding box grown by the halo, with the material its
// subcells and arrays need where they interact; problems are feedback in
// def.
void CIFGenCellLayers(CellDef *def);

// Whether every cell of the hierarchy under root, grown by the halo, lies
// within the reach of the CIF planes at the current style's scale; a cell
// beyond it is named, since its masks would be cut off.
bool CIFHierarchyFits(CellDef *root);

// ---- the CIF writer and CIF see ----

// The hierarchy under root as CIF, one symbol per cell, or flattened into
// one symbol; the file stays open.  TRUE when its error flag is clear.
bool CIFWrite(CellDef *root, FILE *f);
bool CIFWriteInverted(CellDef *root, FILE *f);

// A layer of the current style over the area (layout units) of root as
// feedback: of the flattened hierarchy, or only the material that
// hierarchical generation adds for arrays and subcells.
bool CIFSeeLayer(CellDef *root, const Rect *area, const char *layer);
bool CIFSeeHierLayer(CellDef *root, const Rect *area, const char *layer, bool arrays,
                     bool subcells);

// Gives the design-rule checker the CIF output styles and their
// generation, for its rules on CIF layers; once at start-up, before the
// technology is read.
void CIFInit();

// ---- CIF input styles ----

// Names in the CIF layer table shared by every input style, and input
// layers a style may define.
#define MAXCIFRLAYERS 200

struct CIFOp;

// The CIF layers named by an input style, one bit per number of the name
// table (all 200 of them).
struct CIFReadLayerMask {
    uint32_t crm_words[(MAXCIFRLAYERS + 31) / 32];
};

// One input layer: the paint type it makes and the operations over the CIF
// layers of the file that compute it.
struct CIFReadLayer {
    TileType crl_type;
    CIFOp *crl_ops;                 // in line order
};

// One input style.  File units per layout unit: crs_scaleFactor divided by
// crs_multiplier (the divider).
struct CIFReadStyle {
    char *crs_name;                 // private copy
    CIFReadLayerMask crs_known;     // names of the table this style mentioned
    int crs_nLayers;
    int crs_scaleFactor;            // 0 while invalid
    int crs_multiplier;             // the divider
    int crs_labelType[MAXCIFRLAYERS];   // per CIF layer; -1: labels ignored
    CIFReadLayer *crs_layers[MAXCIFRLAYERS];
    CIFReadStyle *crs_next;
    HashTable crs_calmaTable;       // (GDS-II layer, datatype) -> CIF layer; -1: any
};

extern CIFReadStyle *CIFReadStyleList;  // in section order
extern CIFReadStyle *CIFCurReadStyle;   // the style the readers use; may be none

// The "cifinput" section's procedures.
void CIFReadTechInit();
bool CIFReadTechLine(const char *sectionName, int argc, char *argv[]);
void CIFReadTechFinal();

// Chooses the current input style by unique prefix; none (or a name that
// fails) lists the styles.  The style chosen, or none.
CIFReadStyle *CIFSetReadStyle(const char *name);
// The number of a CIF layer name that the current style knows (add: enters
// it and makes it known); -1 when there is none.
int CIFReadNameToLayer(const char *name, bool add);
// The CIF layer a GDS-II layer and datatype are read as; -1 for none.
int CIFCalmaLayerToCifLayer(int layer, int datatype, CIFReadStyle *style);
// Parses "n,m,*,..." into values (* is -1); the count, or -1 after a
// message.
int CIFParseCalmaNumbers(const char *list, int values[], int maximum);
// Every style's scale times a / b (scalegrid).
void CIFReadTechScale(int a, int b);

// ---- paths and polygons ----

// A point path in read units.
struct CIFPath {
    Point cifp_point;
    CIFPath *cifp_next;
};

// Replaces every diagonal segment of the path by steps of one layout unit;
// FALSE (after a message) when the steps would make the path longer than
// CIF_MAX_PATH_POINTS.
#define CIF_MAX_PATH_POINTS 1000000
bool CIFMakeManhattanPath(CIFPath *path);

// The union of the rectangles of a path's moves, each holding the square
// around the point it shares with the next (a wire of some width), painted
// into a read plane through CIFPaintReadPlane: the moves go in runs that do
// not turn back in x nor in y, and the union of each run is found in bands,
// in time linear in its moves.  Painting the rectangles one by one would
// cost as many tiles for each as the wire is wide in steps, which for a
// stair-stepped diagonal is its length over again.  finish() paints what
// is left.
class CIFWireRuns {
public:
    explicit CIFWireRuns(Plane *plane) : plane_(plane) {}
    // The rectangle of the move from a to b (a == b: none, the wire's end).
    void add(const Point &a, const Point &b, const Rect &r);
    void finish();

private:
    Plane *plane_;
    std::vector<Rect> run_;
    int sx_ = 0, sy_ = 0;   // the run's way in x and in y, 0 while open
};
void CIFFreePath(CIFPath *path);
// The rectangles of the closed polygon (the path is closed and stepped in
// place; the caller still frees it); none after a message.
LinkedRect *CIFPolyToRects(CIFPath *path);
void CIFFreeRects(LinkedRect *list);

// ---- reading ----

// Reads the CIF file into the edit cell: symbols become cells, calls uses.
void CIFReadFile(FILE *file);

// "Error at line %d of CIF file: " and the message.
void CIFReadError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A read-unit coordinate in layout units (the nearest, ties down), with the
// off-grid warning.
int CIFScaleCoord(int v);

// The state a read shares with the GDS-II reader.
extern CellDef *CIFReadCellDef;         // the cell being filled
extern HashTable CIFCellTable;          // symbol number or structure name -> CellDef
extern Plane **CIFCurReadPlanes;        // the MAXCIFRLAYERS read planes in use
extern Plane *CIFEditCellPlanes[MAXCIFRLAYERS];  // geometry outside symbols
extern Plane *CIFSubcellPlanes[MAXCIFRLAYERS];   // the symbol or structure being read

// Starts a read: the table with keys of the kind given, the edit cell the
// cell being filled, the top-level planes current.  FALSE (after a
// message) when there is no edit cell.
bool CIFReadCellInit(int keyType);
// Ends it: what is left in the planes becomes paint, every cell read is
// checked, redisplayed and marked modified.
void CIFReadCellCleanup();
// The active read planes become paint of CIFReadCellDef and are emptied.
void CIFPaintCurrent();
// Adds material of the rectangle (read units, clipped to the planes) to a
// read plane.
void CIFPaintReadPlane(Plane *plane, const Rect *area);

// A cell name from a file as the database may keep it: each '/', blank,
// control or non-ASCII character becomes '_', so that saving the cell
// writes its file where cells are saved.  The text is changed in place;
// TRUE when it changed.
bool CIFFixCellName(char *name);

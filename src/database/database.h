// database: the layer types and planes of the technology, painting through
// the technology's result tables, and the cell database built on tile planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "database/dbClients.h"
#include "tiles/tiles.h"
#include "utils/utils.h"

struct CellDef;

// ---- types and masks ----

// TileTypeBitMask and its operations are with the tile planes (tiles/tileMask.h).

#define MAXPLANES 50        // planes a technology may have, the subcell plane included

// A set of planes, bit p for plane p: 64 bits, so that all 50 fit.
typedef uint64_t PlaneMask;
#define PlaneNumToMaskBit(p) ((PlaneMask)1 << (p))
#define PlaneMaskHasPlane(m, p) ((((PlaneMask)(m)) >> (p)) & 1)

// Types and planes in use (set while the technology file is read).
extern int DBNumTypes;
extern int DBNumPlanes;

// ---- paint ----

// A result row: indexed by the existing type, the type that painting or
// erasing one type turns it into.
typedef unsigned char PaintResultType;

// [plane][painted or erased type][existing type].
extern PaintResultType DBPaintTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
extern PaintResultType DBEraseTable[MAXPLANES][TT_MAXTYPES][TT_MAXTYPES];
// [painted type][existing type]: always the painted type.
extern PaintResultType DBWriteResultTbl[TT_MAXTYPES][TT_MAXTYPES];
// The planes on which painting (erasing) each type changes something.
extern PlaneMask DBTypePaintPlanesTbl[TT_MAXTYPES];
extern PlaneMask DBTypeErasePlanesTbl[TT_MAXTYPES];
// Of those erase planes, the ones where nothing can change when the type's
// own plane holds exactly that type over the area: what is erased there is
// only ever the image of a contact that would show on the type's own plane.
extern PlaneMask DBTypeEraseSkipPlanesTbl[TT_MAXTYPES];

#define DBStdPaintTbl(type, plane) (&DBPaintTable[(plane)][(type)][0])
#define DBStdEraseTbl(type, plane) (&DBEraseTable[(plane)][(type)][0])
#define DBStdWriteTbl(type) (&DBWriteResultTbl[(type)][0])

// Handed to the paint engine so that each tile whose type changes is
// recorded for undo as a change of this cell's plane; none records nothing.
struct PaintUndoInfo {
    CellDef *pu_def;
    int pu_pNum;
};

// The data of one event of the "paint" undo client.
struct UndoPaintRec {
    Rect upr_rect;                  // the changed tile
    unsigned char upr_oldtype;
    unsigned char upr_newtype;
    unsigned char upr_plane;
};
#define UNDO_PAINT_RECSIZE 20       // bytes requested for an UndoPaintRec

// Paints the area (xbot <= x < xtop, ybot <= y < ytop) of the plane: every
// tile under it gets row[its type]; tiles are split along the area where
// their type changes and merged again into maximal horizontal strips.  An
// interrupt stops it early, leaving a consistent plane.
void DBPlanePaint(Plane *plane, const Rect *area, const PaintResultType *row,
                  PaintUndoInfo *undo);
// The same with the new type given by a procedure of the old one.
void DBPlanePaintMapped(Plane *plane, const Rect *area, TileType (*proc)(TileType),
                        PaintUndoInfo *undo);
// Changes the types first and merges afterwards (the merging is always done,
// also after an interrupt).
void DBPlanePaintPlain(Plane *plane, const Rect *area, const PaintResultType *row,
                       PaintUndoInfo *undo);
// Keeps maximal vertical strips instead.
void DBPlanePaintVertical(Plane *plane, const Rect *area, const PaintResultType *row,
                          PaintUndoInfo *undo);
// Keeps a tag per tile in its client word: tiles that do not carry the tag
// are painted as if they were space.  Types outside mask join their vertical
// neighbours regardless of tags.
void DBPlanePaintTagged(Plane *plane, const Rect *area, const PaintResultType *row,
                        ClientData tag, PaintUndoInfo *undo, const TileTypeBitMask *mask);

// A paint procedure of the engine's form: DBPlanePaint or one of its kind.
typedef void (*DBPaintProc)(Plane *plane, const Rect *area, const PaintResultType *row,
                            PaintUndoInfo *undo);

// Many rectangles painted at once, whatever the order they come in: the
// readers of cell and interchange files, copies between cells, flattening
// and the yanks of the checker, plowing and the extractor.  add() holds a
// rectangle for a plane, its result row and undo information; paint()
// paints what is held (so does the destructor, and add() by itself now and
// then to bound the memory held), with interrupts deferred.  Each plane's
// rectangles are painted in the order of their runs of one row, and within
// a run in an order of locality, which gives the same plane, tile for tile,
// as painting them in the order given (a row gives the same result in any
// order) in a fraction of the time.  Nothing may read the planes between
// add() and paint().
class DBPaintBatch {
public:
    // An interruptible batch lets an interrupt stop its painting between
    // rectangles (each plane is left in strips, as an interrupted paint
    // leaves it; the rest is dropped): for batches in which no rectangle is
    // one image of a piece that others complete on other planes, as a
    // contact's are.
    explicit DBPaintBatch(DBPaintProc proc = DBPlanePaint, bool interruptible = false);
    ~DBPaintBatch();

    // A rectangle held, with its place in the order once that is made.
    struct Keyed {
        uint64_t key;
        Rect r;
    };
    DBPaintBatch(const DBPaintBatch &) = delete;
    DBPaintBatch &operator=(const DBPaintBatch &) = delete;

    void add(Plane *plane, const Rect &r, const PaintResultType *row,
             const PaintUndoInfo *undo = nullptr);
    // What DBPaintRect(def, &r, type) paints, held: the type on each plane
    // where painting it changes something, recorded for undo; the cell is
    // marked modified at once.
    void addPaint(CellDef *def, const Rect &r, TileType type);
    void paint();

private:
    struct Run {
        size_t start;               // the run's first rectangle in rects
        const PaintResultType *row;
    };
    struct Target {
        Plane *plane;
        bool hasUndo;
        PaintUndoInfo undo;
        std::vector<Keyed> rects;
        std::vector<Run> runs;
    };
    DBPaintProc proc_;
    std::vector<Target> targets_;
    std::vector<Keyed> spare_;      // for sorting
    size_t last_ = 0;               // the target of the last add()
    size_t held_ = 0;
    bool interruptible_;
};

// The horizontal (vertical) extent, along the row (column) beside the point,
// of the run of tiles of mask types starting at the tile under the point;
// the point lies on the bottom or top (left or right) edge of tile.
void DBFindXTerminal(Tile *tile, Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out);
void DBFindYTerminal(Tile *tile, Plane *plane, const Point *point,
                     const TileTypeBitMask *mask, Rect *out);

// Paint or erase one type in a cell on every plane where that changes
// something (a contact on all its planes), marking the cell modified; the
// mask forms do it for each type of the mask from 1 up.
void DBPaintRect(CellDef *def, const Rect *area, TileType type);
void DBEraseRect(CellDef *def, const Rect *area, TileType type);
void DBPaintRectMask(CellDef *def, const Rect *area, const TileTypeBitMask *mask);
void DBEraseRectMask(CellDef *def, const Rect *area, const TileTypeBitMask *mask);
// DBEraseRect where the type's own plane is known to hold exactly that type
// over the area (the caller found it there): the planes that cannot change
// then are not walked.
void DBEraseRectOverType(CellDef *def, const Rect *area, TileType type);
// DBEraseRectMask for many areas with one mask: the erasures of the mask's
// types composed into one row per plane once, so that each area costs one
// paint of each plane instead of one for every type.  Each area is erased
// whole, every plane (an interrupt pending before erases nothing), so that
// no contact loses some of its images.
class DBMaskEraser {
public:
    explicit DBMaskEraser(const TileTypeBitMask *mask);
    void erase(CellDef *def, const Rect *area) const;

private:
    PaintResultType rows_[MAXPLANES][TT_MAXTYPES];
    PlaneMask planes_ = 0;      // the planes some type of the mask is erased from
    // Where the mask's types all lie on one plane: that plane, and the other
    // planes nothing can change on when the area holds no contact there.
    int home_ = -1;
    PlaneMask quiet_ = 0;
};

// ---- technology ----

// Built-in types and planes; the technology's own start at TT_TECHDEPBASE
// and PL_TECHDEPBASE.
#define TT_CHECKPAINT 1
#define TT_CHECKSUBCELL 2
#define TT_ERROR_P 3
#define TT_ERROR_S 4
#define TT_ERROR_PS 5
#define TT_MAGNET 6
#define TT_FENCE 7
#define TT_ROTATE 8
#define TT_TECHDEPBASE 9
#define TT_MAXLAYERS 190    // types in use at most: bits 190, 191 stay free

#define PL_SUBCELL 0
#define PL_DRC_CHECK 1
#define PL_DRC_ERROR 2
#define PL_M_HINT 3
#define PL_F_HINT 4
#define PL_R_HINT 5
#define PL_TECHDEPBASE 6

// One name of a type or plane.  Each list is circular around a sentinel
// and sorted by the bytes of the names.
struct NameEntry {
    NameEntry *sn_next;
    NameEntry *sn_prev;
    char *sn_name;          // private copy
    int sn_value;           // the type or plane
    bool sn_primary;        // the shortest name of its list: the printed one
};
extern NameEntry DBTypeNameList;    // sentinels
extern NameEntry DBPlaneNameList;

extern int DBNumUserLayers;         // types from here on are contact images
extern int DBTypePlaneTbl[TT_MAXTYPES];         // space: -1
extern char *DBTypeLongNameTbl[TT_MAXTYPES];
extern char *DBPlaneLongNameTbl[MAXPLANES];
extern PlaneMask DBTypePlaneMaskTbl[TT_MAXTYPES];
extern TileTypeBitMask DBPlaneTypes[MAXPLANES];
// A type and, for a contact, every image type that carries it.
extern TileTypeBitMask DBLayerTypeMaskTbl[TT_MAXTYPES];

extern TileTypeBitMask DBZeroTypeBits;
extern TileTypeBitMask DBAllTypeBits;
extern TileTypeBitMask DBSpaceBits;
extern TileTypeBitMask DBAllButSpaceBits;
extern TileTypeBitMask DBAllButSpaceAndDRCBits;
extern TileTypeBitMask DBBuiltinLayerBits;
extern TileTypeBitMask DBUserLayerBits;
extern TileTypeBitMask DBContactBits;       // every contact, images included
extern TileTypeBitMask DBUserContactBits;   // the declared contacts

extern char *DBTechName;
extern char *DBTechVersion;
extern char *DBTechDescription;

// The value of the entry named exactly, or of the only entry the name is a
// prefix of; -1 ambiguous, -2 not found.  Case counts.
int DBNameListFind(const char *name, NameEntry *list);
// A type by name, or "type/plane" for a contact's image on that plane.
int DBTypeFind(const char *name);
// The same, filling mask with every type the name stands for.
int DBTypeFindAll(const char *name, TileTypeBitMask *mask);
// The same as DBTypeFind, complaining about the line being read (TechError).
int DBTypeFindNoisy(const char *name);
int DBPlaneFind(const char *name);
int DBPlaneFindNoisy(const char *name);
const char *DBTypeShortName(TileType type);
const char *DBPlaneShortName(int plane);
PlaneMask DBTypeMaskPlanes(const TileTypeBitMask *mask);
void DBPrintLayerNames(void);
// The types a technology-file type list names ("~", parentheses, "/plane");
// errors are reported with TechError.
void DBParseTypeList(const char *text, TileTypeBitMask *mask);
// Rewrites mask so that each contact shows on as few planes as possible;
// returns the planes used.
PlaneMask DBMaskToPlaneTypes(const TileTypeBitMask *mask, TileTypeBitMask *result);
// TRUE when every type of a is accounted for by types of b of its family;
// result gets the part of b that met a.
bool DBMaskComponentsMeet(const TileTypeBitMask *a, const TileTypeBitMask *b,
                          TileTypeBitMask *result);
// The first contact joining exactly the planes of a and b, or 0.
TileType DBContactTypeFor(TileType a, TileType b);
// The residues of a type: a contact's layers on each of its planes, any
// other type itself.
TileTypeBitMask DBResidueMask(TileType type);

// The start procedures of the "planes" and "types" sections.
void DBTechInitPlaneNames(void);
void DBTechInitTypeNames(void);

// Paint and erase tables beyond the paint section's.
extern TileTypeBitMask DBComponentTbl[TT_MAXTYPES];

// Connectivity: per type, the types it connects to, and the complement.
extern TileTypeBitMask DBConnectTbl[TT_MAXTYPES];
extern TileTypeBitMask DBNotConnectTbl[TT_MAXTYPES];
// Per contact, the planes of its residues but its own; 0 for other types.
extern PlaneMask DBConnPlanes[TT_MAXTYPES];
// Per type, the other planes holding types it connects to.
extern PlaneMask DBAllConnPlanes[TT_MAXTYPES];
// What a type is made of, for taking a contact apart into plain layers:
// its residues below its home plane, on it and above it (0 where it has
// none).  A type that is no contact is its own home residue.
void DBTypeResidues(TileType type, TileType residues[3]);

// Registers the technology sections of the database with TechAddClient:
// tech, version, planes, types, then whatever afterTypes registers (the
// styles section at start-up; may be NULL), then contact, compose, connect.
void DBTechAddClients(void (*afterTypes)(void));
// Their section bits, for the prerequisites of later sections.
extern int DBTechSectionTech, DBTechSectionVersion, DBTechSectionPlanes,
    DBTechSectionTypes, DBTechSectionContact, DBTechSectionCompose,
    DBTechSectionConnect;

// ---- cells ----

struct CellUse;
struct Label;

// Pseudo-types of the layer masks built from command words.
#define L_LABEL 190
#define L_CELL 191

// CellDef flags.
#define CELL_AVAILABLE 1            // the contents are in memory
#define CELL_MODIFIED 2             // the contents differ from the file
#define CELL_NOT_FOUND 4            // the file was looked for and not found
#define CELL_INTERNAL 8             // a hidden scratch cell
#define CELL_NEEDS_STAMP 16         // changed since its last timestamp
#define CELL_CHILD_STAMPS_CHANGED 32
#define CELL_CHILD_BOXES_CHANGED 64
#define CELL_READ_ONLY 128          // not writable, or locked by another user

// One cell definition: its planes (0 the subcell plane, then the paint
// planes), its labels and the bookkeeping of loading, saving and stamps.
struct CellDef {
    int cd_flags;
    Rect cd_bbox;                   // never zero wide or high; (0, 0, 1, 1) when empty
    char *cd_file;                  // the file read or last written, or none
    char *cd_name;
    CellUse *cd_parents;            // the first instance of this definition
    Plane *cd_planes[MAXPLANES];
    ClientData cd_client;           // free for other modules; 0 when made
    int cd_timestamp;               // seconds since 1970, 0 for none
    Label *cd_labels;               // in insertion order
    Label *cd_lastLabel;
    HashTable *cd_props;            // none until a property is set
    HashTable cd_idHash;            // child identifier -> CellUse (none: free)
    // Creation serial: names the cell in undo records, which must neither
    // outlive a deletion nor follow a rename to another cell.
    uint64_t cd_serial;
    // A lower bound of the lowest free "<base>_<n>" per base name, so that
    // giving identifiers to many children costs no walk over all of them.
    HashTable *cd_idHints;
};

// Array indices and spacing of a use: element (x, y) is the definition
// shifted by (|x - xlo| * xsep, |y - ylo| * ysep) and then transformed.
// Indices may run downward (lo greater than hi).
struct ArrayInfo {
    int ar_xlo, ar_xhi, ar_ylo, ar_yhi;
    int ar_xsep, ar_ysep;
};

// One placement of a definition inside a parent.
struct CellUse {
    int cu_expandMask;              // one bit per layout window
    Transform cu_transform;         // definition (first element) -> parent
    char *cu_id;                    // unique among the children of one parent
    ArrayInfo cu_array;
    CellDef *cu_def;
    CellUse *cu_nextuse;            // next instance of the same definition
    CellDef *cu_parent;             // none for a root or a use not placed
    Rect cu_bbox;                   // in the parent, all elements
    ClientData cu_client;           // CLIENTDEFAULT when made
    int cu_delta;                   // plowing's displacement
    int cu_flags;                   // a spare word; undo keeps it with the use
    // Creation serial: the order of uses in the subcell plane, and so in the
    // cell's file and listings, the same for the same edits on every run.
    uint64_t cu_serial;
    // The instance before this one in its definition's list, so that a use
    // leaves the list at once however many instances the definition has.
    CellUse *cu_prevuse;
};

// A use counts as expanded for a window mask when it holds all its bits.
inline bool DBUseExpanded(const CellUse *use, int windowMask)
{
    return (use->cu_expandMask & windowMask) == windowMask;
}
inline bool DBUseIsArray(const CellUse *use)
{
    return use->cu_array.ar_xlo != use->cu_array.ar_xhi
           || use->cu_array.ar_ylo != use->cu_array.ar_yhi;
}

// The body of a subcell-plane tile: the uses whose boxes cover the tile,
// sorted by descending creation serial; an empty list is this plane's space.
struct CellTileBody {
    CellUse *ctb_use;
    CellTileBody *ctb_next;
};

// A label: text on a rectangle (possibly zero wide or high) of a layer.
struct Label {
    TileType lab_type;              // space: attached to nothing
    Rect lab_rect;
    int lab_just;                   // position code of the text
    Label *lab_next;
    char lab_text[4];               // allocated with the record, to its length
};

// The context of a hierarchical search, copied as the search descends.
struct HierContext {
    CellUse *scx_use;
    int scx_x, scx_y;               // array element of the use
    Rect scx_area;                  // in the use's definition
    Transform scx_trans;            // the use's definition -> root
};
// The context of a search from a root use: its first array element, the
// area in its definition's coordinates, no transform.
inline HierContext DBRootContext(CellUse *use, const Rect *area)
{
    HierContext scx;
    scx.scx_use = use;
    scx.scx_x = use->cu_array.ar_xlo;
    scx.scx_y = use->cu_array.ar_ylo;
    scx.scx_area = *area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

// A caller's buffer for hierarchical names use-id[subscripts]/.../label:
// tp_first the start, tp_next the end of the text so far, tp_last the last
// character of the buffer (where the terminating zero may go).
struct TerminalPath {
    char *tp_first;
    char *tp_next;
    char *tp_last;
};

struct TreeContext;
typedef int (*DBTreeTileFunc)(Tile *tile, TreeContext *cxp);
typedef int (*DBTreeLabelFunc)(HierContext *scx, Label *label, TerminalPath *tpath,
                               ClientData cdata);
typedef int (*DBContextFunc)(HierContext *scx, ClientData cdata);
typedef int (*DBCellFunc)(CellDef *def, ClientData cdata);
typedef int (*DBUseFunc)(CellUse *use, ClientData cdata);
typedef int (*DBElementFunc)(CellUse *use, Transform *trans, int x, int y, ClientData cdata);
typedef int (*DBRootFunc)(CellUse *use, Transform *trans, ClientData cdata);
typedef int (*DBLabelNameFunc)(Rect *rect, const char *name, Label *label, ClientData cdata);

// The fixed part of one hierarchical search.
struct TreeFilter {
    union {
        DBTreeTileFunc tile;
        DBTreeLabelFunc label;
        DBContextFunc context;
    } tf_func;
    ClientData tf_arg;
    const TileTypeBitMask *tf_mask;
    int tf_xmask;                   // uses are entered when expanded in it
    PlaneMask tf_planes;            // tile searches
    TerminalPath *tf_tpath;         // label searches, may be none
};

// What a tile callback of DBTreeSrTiles is given beside the tile.
struct TreeContext {
    HierContext *tc_scx;
    TreeFilter *tc_filter;
};

// The cell table and definitions.
void DBCellTableInit(void);
CellDef *DBCellFindDef(const char *name);
// The definition made with that serial, or none once it is deleted.
CellDef *DBCellFindBySerial(uint64_t serial);
CellDef *DBCellCreateDef(const char *name, const char *fileName);
bool DBCellRenameDef(CellDef *def, const char *newName);
bool DBCellDeleteDef(CellDef *def);
// fn(def, cdata) for every definition (with a nonzero flag mask only those
// holding one of its bits); 1 when fn stopped the walk.
int DBCellEnumDefs(int flagMask, DBCellFunc fn, ClientData cdata);

void DBCellSetAvail(CellDef *def);
void DBCellClearAvail(CellDef *def);
bool DBCellGetModified(CellDef *def);
void DBCellSetModified(CellDef *def, bool on);

// The hidden scratch cell of that name (made when missing) and a new root
// use of it, expanded everywhere.
void DBNewYank(const char *name, CellUse **pUse, CellDef **pDef);

// Cell listings: kind DB_LIST_ALL or DB_LIST_TOP, else the relatives of the
// named cell or of every selected cell.
#define DB_LIST_ALL 1
#define DB_LIST_TOP 2
void DBCellPrintList(const char *name, int parents, int children, int kind);

// Contents.
void DBDefClearAll(CellDef *def);
void DBPlaneReset(Plane *plane);
Plane *DBPlaneSetSpace(Plane *plane, Tile *tile);
Plane *DBPlaneCreate(ClientData body);
void DBDefTransferContents(CellDef *src, CellDef *dst);
// Releases every tile of a subcell plane with its lists and the uses in it.
void DBFreeCellPlane(Plane *plane);

// Properties: name -> value, per definition.
void DBPropSet(CellDef *def, const char *name, ClientData value);
ClientData DBPropLookup(CellDef *def, const char *name, bool *found);
int DBPropForEach(CellDef *def, int (*fn)(const char *name, ClientData value));
void DBPropFreeAll(CellDef *def);

// Uses.
CellUse *DBCellCreateUse(CellDef *def, const char *id);
bool DBCellDeleteUse(CellUse *use);
void DBPlaceCell(CellUse *use, CellDef *parent);
void DBDeleteCell(CellUse *use);
// Removes and frees uses of parent, as DBUnlinkUseId, DBDeleteCell and
// DBCellDeleteUse on each in turn would; at once when they are all its uses.
void DBDeleteAllCells(CellDef *parent, const std::vector<CellUse *> &uses);
CellUse *DBCellFindDup(CellUse *use, CellDef *parent);
bool DBIsChild(CellUse *use1, CellUse *use2);

void DBComputeUseBbox(CellUse *use);
void DBSetTrans(CellUse *use, const Transform *trans);
void DBSetArray(CellUse *from, CellUse *to);
void DBMakeArray(CellUse *use, const Transform *trans, int xlo, int ylo, int xhi, int yhi,
                 int xsep, int ysep);
void DBArrayOverlap(CellUse *use, const Rect *area, int *pxlo, int *pxhi, int *pylo,
                    int *pyhi);
void DBArrayElementArea(const Rect *area, CellUse *use, int x, int y, Rect *out);
// The translation from element (xlo, ylo) to element (x, y), in storage the
// next call overwrites.
Transform *DBArrayElementTransform(CellUse *use, int x, int y);

// Use identifiers.
bool DBLinkUseId(CellUse *use, CellDef *parent);
bool DBUseSetId(CellUse *use, const char *newId);
CellUse *DBFindUseById(const char *id, CellDef *parent);
void DBUnlinkUseId(CellUse *use, CellDef *parent);
void DBMakeUseIdsUnique(CellDef *def, bool verbose);
char *DBPrintUseId(HierContext *scx, char *buf, int size);

// Bounding boxes, propagated to every parent when they change.
void DBRecomputeCellBbox(CellDef *def);
void DBRecomputeCellBboxVert(CellDef *def);
// The cell's box and its instances' boxes in their parents, the parents'
// own boxes left as they are: a reader that fills many cells recomputes
// each so, and all of them at the end with DBRecomputeCellBboxes.
void DBRecomputeCellBboxOnly(CellDef *def);
// What DBRecomputeCellBbox of each cell gives, each cell and ancestor
// recomputed once after its children: the cost follows the cells and
// their instances, whatever the depth of the hierarchy.
void DBRecomputeCellBboxes(CellDef *const *defs, size_t n);
// The cells and all their ancestors, each once, in the order a walk up the
// parents finishes them: each after all its ancestors, so that from the end
// each comes before them.  Iterative, for hierarchies of any depth.
void DBCellAncestors(CellDef *const *defs, size_t n, std::vector<CellDef *> *finished);

// Hierarchical searches: a callback returns 0 to go on, nonzero to stop;
// a search returns 1 when it was stopped.
int DBTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask, DBTreeTileFunc fn,
                  ClientData cdata);
int DBNoTreeSrTiles(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                    DBTreeTileFunc fn, ClientData cdata);
int DBTreeSrLabels(HierContext *scx, const TileTypeBitMask *mask, int xMask, TerminalPath *tpath,
                   DBTreeLabelFunc fn, ClientData cdata);
int DBTreeSrLabelsMatching(HierContext *scx, const TileTypeBitMask *mask, int xMask,
                           const char *pattern, DBTreeLabelFunc fn, ClientData cdata);
int DBTreeSrUses(HierContext *scx, int xMask, DBContextFunc fn, ClientData cdata);
// fn may also return 2: the remaining elements of this array are skipped.
int DBSrUsesInArea(HierContext *scx, DBContextFunc fn, ClientData cdata);
// The uses DBSrUsesInArea would meet under an area of def, each once and in
// its order, when a search wants only the uses and not their contexts.
std::vector<CellUse *> DBUsesInArea(CellDef *def, const Rect &area);
int DBEnumUses(CellDef *def, DBUseFunc fn, ClientData cdata);
int DBArrayElementsInArea(CellUse *use, const Rect *area, DBElementFunc fn, ClientData cdata);
int DBSrUsesRecursive(CellDef *def, const Transform *trans, DBRootFunc fn, ClientData cdata);
bool DBDefIsAncestor(CellDef *a, CellDef *b);
void DBTreeSrTypeMask(CellUse *use, const Rect *area, int xMask, TileTypeBitMask *mask);

// Labels.
int DBPutLabel(CellDef *def, const Rect *rect, int position, const char *text, TileType type);
bool DBEraseLabelsInArea(CellDef *def, const Rect *area, const TileTypeBitMask *mask);
// Criteria: rect none, position < 0, type < 0, text none: any.
void DBEraseLabelsMatching(CellDef *def, const Rect *rect, int position, TileType type,
                           const char *text);
void DBEraseLabelsIf(CellDef *def, bool (*predicate)(Label *label));
// Labels put into one cell, each in place of the cell's labels of the same
// rectangle, position and text (DBEraseLabelsMatching with any type, then
// DBPutLabel), as the copies of many labels do: the cell's labels are
// indexed at the first put, so that a put that replaces none (most do)
// costs what it would in an empty cell.  The index follows only the changes made through it: it
// serves one operation, while nothing else changes the cell's labels.
class DBLabelReplacer {
public:
    explicit DBLabelReplacer(CellDef *def);
    ~DBLabelReplacer();
    void put(const Rect *rect, int position, const char *text, TileType type);
    DBLabelReplacer(const DBLabelReplacer &) = delete;
    DBLabelReplacer &operator=(const DBLabelReplacer &) = delete;

private:
    struct Index;
    CellDef *def_;
    Index *index_ = nullptr;
};
void DBLabelsSetPosition(CellDef *def, const Rect *area, int position);
void DBFixLabelTypes(CellDef *def, const Rect *area);
int DBSrLabelByName(CellUse *rootUse, const char *name, DBLabelNameFunc fn, ClientData cdata);
void DBResolveUsePath(const char *path, CellUse *rootUse, HierContext *scx);
bool DBNearestLabel(CellUse *rootUse, const Rect *area, const Point *point, int xMask,
                    Rect *rect, char *name, int size);

// The database's undo clients.
void DBUndoInit(void);
// index: where the label stands in the cell's list after it was put, or
// stood before it was erased; -1 for a put, the end of the list.  Undo
// and redo then take out exactly that label and put it back in its place.
void DBUndoPutLabel(CellDef *def, const Rect *rect, int position, const char *text,
                    TileType type, int index = -1);
void DBUndoEraseLabel(CellDef *def, const Rect *rect, int position, const char *text,
                      TileType type, int index = -1);
// Kinds of use changes.
#define UNDO_USE_OLDID 0            // identifier before a rename
#define UNDO_USE_NEWID 1            // identifier after a rename
#define UNDO_USE_PLACED 2
#define UNDO_USE_DELETED 3
void DBUndoUseChange(CellUse *use, int kind);

// Timestamps.
void DBFixTimestamps(void);
void DBUpdateStamps(void);

// ---- cell files, expansion, copying, connectivity ----

// Set on a cell whose file could not be read completely (a format error,
// another technology): what was read is kept, but it is never written over
// that file; it may be saved under another name.
#define CELL_FILE_INCOMPLETE 256

// Reads def from its file (fileName instead, when given) along the cell
// paths, the first time anything looks inside it; TRUE at once when it is
// available.  recordName makes the file found (or last looked for) the
// cell's file.  FALSE when the file is missing or not read completely.
bool DBCellLoad(CellDef *def, const char *fileName, bool recordName);
// Writes def to fileName with ".zmx" appended (which becomes its file), or
// to its own file, through a temporary file that then replaces it.
bool DBCellSave(CellDef *def, const char *fileName);
// The technology recorded in the named cell's file (its second line,
// "tech <name>"), or none; in storage the next call overwrites.
const char *DBFileTechName(const char *cellName);
// For the terminate signal: brings the timestamps up to date and writes
// every modified cell but the hidden ones to its emergency copy, its file
// name (or cell name) with ".save.zmx" appended.
void DBEmergencySave(void);

// The types numbered 6 or more whose tiles touch the point (inside or on an
// edge or corner) in rootUse's definition and in the uses below it that are
// expanded in expansionMask; the point is in rootUse's coordinates. Bit
// L_CELL (191) is set too when the point touches the box of an unexpanded
// use (of a direct child when expansionMask is 0), so callers that read
// layer types alone are not disturbed.
TileTypeBitMask TouchingTypes(CellUse *rootUse, int expansionMask, Point *point);

// Expansion for a set of windows.  DBExpandArea visits the uses under the
// area (root coordinates) and calls fn(use, cdata) for each use whose state
// changed; a nonzero result stops it (then 1).
void DBUseSetExpanded(CellUse *use, int windowMask, bool expand);
int DBExpandArea(CellUse *rootUse, const Rect *area, int windowMask, bool expand, DBUseFunc fn,
                 ClientData cdata);
// Reads the root definition and every definition used under the area.
void DBReadCellsInArea(CellUse *rootUse, const Rect *area);
// The use under the point (area: a small box around it, root coordinates):
// the smallest whose definition box is larger than the previous pick's, so
// that picking again steps outward; none after the largest.  Writes the
// element, the transform to root and the hierarchical name (from the root
// use's identifier on).
CellUse *DBSelectUseAtPoint(CellUse *rootUse, CellUse *previousUse, const Point *previousXY,
                            const Rect *area, int windowMask, Transform *trans, Point *xy,
                            TerminalPath *tpath);
typedef int (*DBCountUseFunc)(CellDef *parent, int64_t count, CellDef *child, ClientData cdata);
// defFn over the tree (below a definition only where it returned 0), then
// useFn for every use, children before parents, with its element count,
// then defFn2 as defFn.
void DBTreeCountCells(CellDef *def, DBCellFunc defFn, DBCountUseFunc useFn, DBCellFunc defFn2,
                      ClientData cdata);

// Copying into a target use's definition, in the coordinates of the
// search's root.  Paint goes through a replaceable procedure and table, and
// is painted in batches (DBPaintBatch).
typedef PaintResultType (*DBPaintTablePtr)[TT_MAXTYPES][TT_MAXTYPES];
DBPaintTablePtr DBCopySetPaintTable(DBPaintTablePtr table);
DBPaintProc DBCopySetPaintProc(DBPaintProc proc);
void DBCellCopyAllPaint(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                        CellUse *targetUse);
void DBCellCopyPaint(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                     CellUse *targetUse);
// The labels' rectangles are added to bbox (when given).
void DBCellCopyAllLabels(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                         CellUse *targetUse, Rect *bbox);
void DBCellCopyLabels(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                      CellUse *targetUse, Rect *bbox);
// The copies' boxes are added to bbox (when given).
void DBCellCopyAllUses(HierContext *scx, int windowMask, CellUse *targetUse, Rect *bbox);
void DBCellCopyUses(HierContext *scx, CellUse *targetUse, Rect *bbox);

// Connectivity.  connectTbl: per type, the types it connects to.
// The state of one walk through the connected tiles of one cell.
struct ConnectWalk {
    CellDef *cw_def;
    Plane *cw_plane;
    const TileTypeBitMask *cw_connect;
    TileSrFunc cw_func;             // may be none
    ClientData cw_cdata;
    int cw_pass;                    // 0 marking, 1 unmarking
    Rect cw_bounds;                 // tiles outside it are ignored
};
// fn(tile, cdata) for every tile of def connected to material of mask
// under startArea, inside bounds; 1 when fn stopped the walk.
int DBSrConnectedTiles(CellDef *def, const Rect *startArea, const TileTypeBitMask *mask,
                       const TileTypeBitMask *connectTbl, const Rect *bounds, TileSrFunc fn,
                       ClientData cdata);
// The walk from one tile (cdata a ConnectWalk); also a DBSrPaintArea
// callback.  Tiles it marks hold 1 in their client word until unmarked.
int DBConnectMarkFunc(Tile *tile, ClientData walk);
int DBFirstTileFunc(Tile *tile, ClientData pTile);     // *(Tile **)pTile = tile; stops
int DBTileOverlapsFunc(Tile *tile, ClientData rect);   // stops at a strict overlap
// Paints, flattened into targetUse's definition and clipped to bounds (root
// coordinates), all material connected to material of mask under the
// context's area, through every use expanded in windowMask.
void DBTreeCopyConnected(HierContext *scx, const TileTypeBitMask *mask, int windowMask,
                         const TileTypeBitMask *connectTbl, const Rect *bounds,
                         CellUse *targetUse);

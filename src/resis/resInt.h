// What only the resistance extractor's own files (and its tests) share:
// the records of the netlist input and of one net's resistor network, the
// global state, and the steps of a net from its copy to its output.
#pragma once

#include <cstdio>

#include "database/database.h"
#include "extract/extract.h"
#include "resis/resis.h"
#include "utils/utils.h"

struct ResSimNode;
struct ResSimTransistor;
struct ResTransistor;
struct ResNode;
struct ResResistor;
struct ResContactPoint;
struct ResJunction;

// ---- the netlist input (one command) ----

// ResSimNode status bits.
#define RES_SIM_ALIAS 0x10
#define RES_SIM_SKIP 0x20
#define RES_SIM_FORCE 0x40
#define RES_SIM_MINRES 0x80
#define RES_SIM_DRIVE 0x100
// The node file gave the net a place in the layout.
#define RES_SIM_LOCATED 0x200

// Terminal kinds.
#define RES_TERM_GATE 1
#define RES_TERM_SOURCE 2
#define RES_TERM_DRAIN 3

struct ResSimTermRef {
    ResSimTermRef *next;
    ResSimTransistor *transistor;
    int terminal;
};

struct ResSimNode {
    ResSimNode *next;               // all of them, newest first
    int status;
    ResSimNode *forward;            // the net this one is an alias of
    float capacitance;
    float supplyCapacitance;
    float couplingCapacitance;
    float resistance;
    float minResistance;            // with RES_SIM_MINRES only
    Point drivePoint;               // TI_INFINITY, TI_INFINITY: none
    int driveType;
    Point location;                 // from the node file
    int tileType;
    ResSimTermRef *terminals;
    char *name;                     // the table's key
    char *oldName;                  // the net a made-up name was cut from
};

// ResSimTransistor status: its terminals got output names.
#define RES_SIMTRANS_RENAMED 0x1

struct ResSimTransistor {
    ResSimTransistor *next;
    ResTransistor *layoutTransistor;    // owned once set
    int status;
    ResSimNode *gate, *source, *drain;
    Point location;
    float resistance;
    int number;
    int tileType;
    char *gateAttributes, *sourceAttributes, *drainAttributes;
};

// A start point handed to the net builder; the caller owns it.
struct ResDrivePoint {
    ResDrivePoint *next;
    int x, y;
    int tileType;
};

// ResNetParams flags: start from a drive point, not a transistor.
#define RES_NET_DRIVEPOINT 0x1000

struct ResNetParamsRec {
    int startType;
    float maxPathResistance;        // ohms
    float capacitance;
    float delay;
    int driverResistance;           // milliohms
    int spare;
    int flags;
    Point *drivePoint;
};

// ---- the network of one net ----

// ResNode kinds.
#define RES_NODE_JUNCTION 1
#define RES_NODE_TERMINAL 2
#define RES_NODE_CONTACT 4
#define RES_NODE_ORIGIN 8
#define RES_NODE_STAR 32

// ResNode status bits.
#define RES_REACHED 0x1             // given to the exact reductions; start node
#define RES_PENDING 0x2
#define RES_FINISHED 0x4
#define RES_DONEONLIST 0x100
#define RES_MAXTDI 0x1000
#define RES_EXPANDED 0x2000
#define RES_CHECKED 0x200000

// ResResistor status bits.
#define RES_ORIENTED 0x100
#define RES_DEADEND 0x1000
#define RES_QUEUED 0x2000
#define RES_LOOP 0x10000
#define RES_RCHECKED 0x100000
#define RES_SETTLED 0x200000

#define RES_INFINITY 0x3fffffff

struct resElement {
    resElement *next;
    ResResistor *resistor;
};
struct ResTranElement {
    ResTranElement *next;
    ResTransistor *transistor;
};
struct ResJunctionElement {
    ResJunctionElement *next;
    ResJunction *junction;
};
struct ResContactElement {
    ResContactElement *next;
    ResContactPoint *contact;
};

struct ResNode {
    ResNode *next, *prev;
    ResTranElement *transistors;
    resElement *resistors;
    ResJunctionElement *junctions;
    ResContactElement *contacts;
    int pathResistance;
    int x, y;
    int kind;
    int status;
    float capacitance;              // layout area until it is scaled
    char *name;
    float *delayInfo;               // [0] downstream capacitance, [1] delay
    int spare;
};

struct ResResistor {
    ResResistor *next, *prev;
    ResNode *node1, *node2;
    int resistance;                 // style units (milliohms)
    int status;
    float area;
    int tileType;
    int width;
};

// ResTransistor status: handed to a netlist transistor.
#define RES_TRANS_OWNED 0x1

struct ResTransistor {
    int status;
    ResTransistor *next;
    ResNode *terminals[4];          // gate, source, drain, unused
    int perimeter;
    long long area;                 // 64 bits: a large transistor's overflow an int
    int length;
    int width;
    int tileCount;
    int tileType;
    Rect rect;
    Tile *tile;
};

struct ResContactPoint {
    ResContactPoint *next;
    int x, y;
    Rect rect;
    Tile *contactTile;
    Tile *tiles[3];
    int tileCount;
    int tileType;
    long long area;
    ResNode *nodes[3];
    int done;
};

struct ResBreakpoint {
    ResBreakpoint *next;
    ResNode *node;
    int x, y;
    Rect *contactRect;
};

struct ResJunction {
    ResJunction *nextOnTile[2];
    Tile *tiles[2];
    int x, y;
    int done;
    ResNode *node;
};

// ResTileInfo status bits.
#define RES_TILE_SOURCE 0x1
#define RES_TILE_TRANSISTOR 0x2
#define RES_TILE_DONE 0x4
#define RES_TILE_SIZED 0x8

struct ResTileInfo {
    ResContactElement *contacts;
    ResTransistor *transistor;
    ResJunction *junctions;
    ResBreakpoint *breakpoints;
    int sourceSides;
    int status;
};

// The work items of the net copy.
struct ResCopyRect {
    Rect rect;
    int tileType;
    ResCopyRect *next;
};
struct ResFoundTransistor {
    ResFoundTransistor *next;
    Rect rect;
    int tileType;
    int perimeter;
    int sdPerimeter;
};

// ---- global state ----

extern CellUse *ResUse;
extern CellDef *ResDef;
extern HashTable ResSimNodeTable;
extern ResSimNode *ResSimNodeList;
extern ResSimTransistor *ResSimTransistorList;
extern ResResistor *ResResistorList;
extern ResNode *ResPendingNodeList;
extern ResNode *ResDoneNodeList;
extern ResTransistor *ResTransistorList;
extern ResContactPoint *ResContactList;
extern ResNode *ResOriginNode;
extern ResNode *ResCurrentNode;
extern ResNetParamsRec ResNetParams;
extern const char *ResNetName;
extern TileTypeBitMask ResConnectMask[TT_MAXTYPES];
extern TileTypeBitMask ResSDTypes;
extern int ResUnitsDivisor;
extern FILE *ResExtFile;
extern FILE *ResLumpFile;
extern int resTransistorCounter;
extern int resTerminalNameCount;

// The option bits of ResOptions (the word itself is the command's).
#define RES_OPT_ALL 0x2
#define RES_OPT_SIMPLIFY 0x4
#define RES_OPT_EXTOUT 0x8
#define RES_OPT_NAMES 0x10
#define RES_OPT_LUMPED 0x20
#define RES_OPT_SILENT 0x40
#define RES_OPT_TOLERANCE 0x80
#define RES_OPT_DELAY 0x200
#define RES_OPT_STATS 0x400
#define RES_OPT_EXTRACT 0x1000

// An internal inconsistency of the net being worked on: the first is
// reported through the common reporter and marks the net, whose output is
// then dropped; later ones of the same net are not reported again.
void resBotch(const char *label);
extern bool resNetBotched;
// Any finding of the network check marks the net too.
extern int resCheckFindings;

// ---- records (resList.cpp) ----

void resAddNodeToList(ResNode *node, ResNode **head);
void resRemoveNodeFromList(ResNode *node, ResNode **head);
// Takes a node off whichever of the pending and done lists it is on.
void resUnlinkNode(ResNode *node);
bool resOnPending(const ResNode *node);
ResTileInfo *resGetTileInfo(Tile *tile);
int resFreeTileInfo(Tile *tile, ClientData cdata);
ResSimNode *ResGetSimNode(HashEntry *he);
ResSimNode *resSimNodeNamed(const char *name);
ResNode *resNewNode(int x, int y, int kind);
ResBreakpoint *resAddBreakpoint(ResTileInfo *info, ResNode *node, int x, int y);
void resAddResistorRef(ResNode *node, ResResistor *r);
void resAddTransistorRef(ResNode *node, ResTransistor *t);
// The net name without one trailing '!' or '#', in the caller's buffer.
const char *resBaseName(const char *name, char *buf, size_t size);

// ---- netlist, node file and drive points (resReadSim.cpp) ----

#define RES_MAXWORDS 40
#define RES_WORDSIZE 256
typedef char ResLine[RES_MAXWORDS][RES_WORDSIZE];
int ResGetLineWords(ResLine line, FILE *f);

typedef int (*ResFetProc)(ResLine line, float rpersquare, int type);
typedef int (*ResLineProc)(ResLine line);
typedef int (*ResAttrProc)(const char *net, const char *attr, const char *cell, int *driveFlag);
int ResReadSimFile(const char *cell, ResFetProc fet, ResLineProc cap, ResLineProc res,
                   ResAttrProc attr, ResLineProc alias);
int ResReadNodesFile(const char *cell);
void ResReadDrivePoints(const char *cell);
int resSimFetLine(ResLine line, float rpersquare, int type);
int resSimCapLine(ResLine line);
int resSimResLine(ResLine line);
int resSimAttrLine(const char *net, const char *attr, const char *cell, int *driveFlag);
int resSimAliasLine(ResLine line);
void resFreeSimTransistor(ResSimTransistor *t);
// A reference to a terminal of the transistor at the front of the net's.
void resAddTermRef(ResSimNode *net, ResSimTransistor *t, int kind);
// The warn-once switches of the reader.
extern bool resWarnFetResist;
extern bool resWarnDrivePoint;

// ---- scratch cell and net copy (resCopy.cpp) ----

void ResGetReCell();
// Made for each command (the extraction style may have changed since).
void resInitConnectMasks();
extern bool resMasksMade;
ResFoundTransistor *ResCopyConnectedNet(HierContext *scx, const TileTypeBitMask *startMask,
                                        int xMask, const TileTypeBitMask *connect,
                                        const Rect *clip, CellUse *dest);

// ---- plane fracture (resFracture.cpp) ----

int ResFracturePlane(Plane *plane, const Rect *area);

// ---- contacts and transistors (resContact.cpp) ----

void resFindContacts(CellDef *def);
void resDissolveContacts(ResContactPoint *list);
int resTransistorRecordFunc(Tile *tile, ClientData pList);
void resAttachContactTiles(ResContactPoint *list);
void resMatchTransistors(ResFoundTransistor *found, ResTransistor *list, CellDef *def);
Tile *resFindStartTile(ResNetParamsRec *params, Point *out);
ResTransistor *resFindTransistorAt(const Point *p);
// The residues of a contact over its planes, painted where it was.
void resContactResidues(TileType type, TileType residues[3]);

// ---- net build and tile walk (resBuild.cpp) ----

int ResBuildNetNetwork(ResDrivePoint *points, ResNetParamsRec *params);
// The same from the root use given (the window's, for the command).
int resBuildNet(CellUse *root, ResDrivePoint *points, ResNetParamsRec *params);
void ResFreeNetRecords();
int ResProcessTiles(ResNetParamsRec *params, Point *start);

// ---- output names of transistor terminals (resNames.cpp) ----

void resNameTransistorTerminals(ResSimTransistor *s, ResTransistor *l, ResSimNode *net,
                                const char *base);

// ---- resistors from breakpoints, network editing (resMakeRes.cpp) ----

int ResMakeTileResistors(Tile *tile, ResTileInfo *info, ResNode **pending, ResNode **done);
void resSortBreakpoints(ResBreakpoint **list, int byX);
ResContactPoint *resMakeContactNodes(ResContactPoint *contact, ResNode **pending,
                                     ResResistor **resistors);
void resMergeNodePair(ResNode *survivor, ResNode *node, ResNode **pending, ResNode **done);
void resDropResistorRef(ResNode *node, ResResistor *r);
void resUnlinkResistor(ResResistor *r, ResResistor **list);
void resRetireNode(ResNode *node, int mode, ResNode **done, ResNode **pending);
void resReplaceBreakpointNode(ResBreakpoint **list, ResNode *oldNode, ResNode *newNode);
void resMoveTransistorTerminals(ResNode *node, ResNode *newNode);
void resInsertResistorSorted(ResResistor *r, ResResistor **list);
// A new resistor between two nodes at the front of the list, hooked into both.
ResResistor *resNewResistor(ResNode *a, ResNode *b, int resistance, int type,
                            ResResistor **list);
// Removes a resistor from both its ends and frees it.
void resDeleteResistor(ResResistor *r, ResResistor **list);
// Saturating sum of two resistances.
int resAddResistance(int a, int b);
// Moves a resistor to its place in the list sorted by resistance.
void resResort(ResResistor *r, ResResistor **list);
// Eliminated nodes stay readable, marked, until the net is freed; a merged
// node leads to the node it went into.
bool resNodeDead(const ResNode *node);
ResNode *resLiveNode(ResNode *node);
void resFreeGraveyard();
extern bool resWarnContactSize;

// ---- simplification (resSimplify.cpp) ----

int ResSimplifyNet(double limit, double rcTolerance, ResNetParamsRec *params);
ResNode *resTryReductions(ResNode *node);
void ResComputePathRes();
void resDistributeCapacitance(ResNode *list, float capacitance);

// ---- output, check, listings (resPrint.cpp) ----

int ResWriteExtFile(ResSimNode *net, double tolerance, double rcTolerance);
void ResPrintNodes(FILE *f, ResNode *nodes, const char *net);
void ResPrintResistors(FILE *f, ResResistor *list, const char *base);
void ResPrintFets(FILE *f, ResSimTransistor *list);
void ResPrintLumped(ResSimNode *net);
void ResCheckNetwork(const char *name, ResResistor *resistors, ResNode *nodes,
                     ResTransistor *transistors);
void ResPrintStats(int mode, const char *name);
void ResPrintResistorList(FILE *f, ResResistor *list);
// A copy of a text that lives until the command's input is freed.
const char *resKeepName(const char *text);
void resFreeKeptNames();
void ResPrintTransistorList(FILE *f, ResTransistor *list);

// ---- the command (resMain.cpp) ----

void ResRunAllNets(double tolerance, double rcTolerance, const char *cell);
void resSortTerminals(ResSimTermRef **list);
void ResFullRun();
// Frees the command's input: the nets, their terminal references and the
// table, the netlist transistors with their layout records.
void resFreeInput();
void ResBoxNet(TileType type);

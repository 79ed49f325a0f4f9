// The wizard command "*plow": single plowing steps, measures and listings on
// the edit cell, for whoever debugs plowing.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "drc/drc.h"
#include "graphics/graphics.h"
#include "plow/plowInt.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Runs single plowing steps by hand and shows their results as messages, feedback marks or a moved
// box. PlowTest fetches the box in edit cell coordinates and passes it to plowTestCommand, which
// looks up the sub-command's name in a table and switches on the code in the row found. The
// outline, shadow, width and move steps aim plowYankDef at the edit cell itself while they run,
// whereas jogreduce fills the real yank buffer and copies its result back. The tile steps work on
// a single plane, PL_TECHDEPBASE, and find their tile under the box's lower-left corner.
enum PlowTestCode {
    PT_CLRDEBUG,
    PT_HELP,
    PT_JOGREDUCE,
    PT_LWIDTH,
    PT_LSHADOW,
    PT_MERGEDOWN,
    PT_MERGEUP,
    PT_MOVE,
    PT_OUTLINE,
    PT_PLOW,
    PT_PRINT,
    PT_RANDOM,
    PT_SETDEBUG,
    PT_SHADOW,
    PT_SHOWDEBUG,
    PT_SPLIT,
    PT_TECHSHOW,
    PT_TRAIL,
    PT_WHENBOT,
    PT_WHENTOP,
    PT_WIDTH,
};

// LookupStruct is told only where the table starts and how large a row is, so the name has to stay
// the first field.
struct PlowTestRow {
    const char *pt_name;
    PlowTestCode pt_code;
    const char *pt_args;
};

// The switch uses pt_code, not the row's index, so rows need not follow the order of the enum. The
// row with a null name ends the table.
static const PlowTestRow plowTestCommands[] = {
    {"clrdebug", PT_CLRDEBUG, "flags"},
    {"help", PT_HELP, ""},
    {"jogreduce", PT_JOGREDUCE, ""},
    {"lwidth", PT_LWIDTH, "layers"},
    {"lshadow", PT_LSHADOW, "layers"},
    {"mergedown", PT_MERGEDOWN, ""},
    {"mergeup", PT_MERGEUP, ""},
    {"move", PT_MOVE, ""},
    {"outline", PT_OUTLINE, "direction layers"},
    {"plow", PT_PLOW, "direction [layers]"},
    {"print", PT_PRINT, ""},
    {"random", PT_RANDOM, ""},
    {"setdebug", PT_SETDEBUG, "flags"},
    {"shadow", PT_SHADOW, "layers"},
    {"showdebug", PT_SHOWDEBUG, ""},
    {"split", PT_SPLIT, ""},
    {"techshow", PT_TECHSHOW, "[file]"},
    {"trail", PT_TRAIL, "[value]"},
    {"whenbot", PT_WHENBOT, "[xbot ybot]"},
    {"whentop", PT_WHENTOP, "[xtop ytop]"},
    {"width", PT_WIDTH, "layers"},
    {nullptr, PT_HELP, nullptr},
};

// Indexed by direction code.
static const char *const plowDirNames[] = {
    "center",    "north",     "northeast", "east",      "southeast", "south",    "southwest",
    "west",      "northwest", "eastnorth", "eastsouth", "westnorth", "westsouth",
};

static const char *plowDirName(int dir)
{
    return dir >= 0 && dir < (int)(sizeof plowDirNames / sizeof plowDirNames[0])
               ? plowDirNames[dir]
               : "???";
}

// ---- search procedures ----

int plowTestShadowProc(PlowEdge *edge, ClientData def)
{
    char text[512];
    snprintf(text, sizeof text, "Edge between %s and %s", DBTypeLongNameTbl[edge->e_ltype],
             DBTypeLongNameTbl[edge->e_rtype]);
    // An edge has no width, so it is drawn as a thin strip in coordinates scaled by 10: an edge at
    // x=7 becomes 69 to 71, that is 6.9 to 7.1.
    Rect r = {{edge->e_x * 10 - 1, edge->e_ybot * 10}, {edge->e_x * 10 + 1, edge->e_ytop * 10}};
    (*plowDisplay.pd_feedbackAdd)(&r, text, (CellDef *)def, 10, GR_STYLE_SOLID);
    // Zero keeps the search going, so one call marks the whole shadow.
    return 0;
}

// Called for each segment of the outline. A nonzero return stops the walk: when the user answers
// n, when the input ends, or when the segment ends at the point the walk started from.
int plowTestOutlineProc(PlowOutline *o, ClientData start)
{
    char text[512];
    snprintf(text, sizeof text, "%s/%s/%s segment in=%s out=%s", plowDirName(o->o_prevDir),
             plowDirName(o->o_currentDir), plowDirName(o->o_nextDir),
             DBTypeLongNameTbl[TiGetType(o->o_inside)],
             DBTypeLongNameTbl[TiGetType(o->o_outside)]);
    // A segment is a line too: a vertical one is drawn at its left x, a horizontal one at its
    // bottom y, both widened by a tenth of a unit to each side.
    const Rect &s = o->o_rect;
    Rect r;
    if (o->o_currentDir == GEO_NORTH || o->o_currentDir == GEO_SOUTH)
        r = {{s.r_xbot * 10 - 1, s.r_ybot * 10}, {s.r_xbot * 10 + 1, s.r_ytop * 10}};
    else
        r = {{s.r_xbot * 10, s.r_ybot * 10 - 1}, {s.r_xtop * 10, s.r_ybot * 10 + 1}};
    (*plowDisplay.pd_feedbackAdd)(&r, text, plowYankDef, 10, GR_STYLE_SOLID);
    (*plowDisplay.pd_update)();

    char prompt[600];
    snprintf(prompt, sizeof prompt, "%s --more--", text);
    char answer[128];
    // The end of the input ends the walk too.
    if ((*plowDisplay.pd_getLine)(answer, sizeof answer, prompt) == nullptr || answer[0] == 'n')
        return 1;

    const Point *first = (const Point *)start;
    // Walking north or east, a segment ends at its upper right corner; south or west, at its lower
    // left. With the start at (3,4), a southward segment from (3,9) to (3,4) closes the loop.
    Point end = (o->o_currentDir == GEO_NORTH || o->o_currentDir == GEO_EAST) ? s.r_ur : s.r_ll;
    return end.p_x == first->p_x && end.p_y == first->p_y;
}

// ---- the sub-commands ----

// The searching sub-commands look at the edit cell through the yank cell's
// pointer, which is put back afterwards.
struct PlowYankOn {
    CellDef *saved;
    explicit PlowYankOn(CellDef *def) : saved(plowYankDef)
    {
        plowYankDef = def;
        // Search hints kept from the yank buffer would point at tiles of other planes than the
        // ones now searched, so they are dropped on the way in and again on the way out.
        plowHintsReset();
    }
    // Runs at the end of the enclosing case block, also when a break leaves it early, so the next
    // plow finds its own buffer again.
    ~PlowYankOn()
    {
        plowYankDef = saved;
        plowHintsReset();
    }
};

static void plowTestHelp()
{
    TxPrintf("Usage: *plow cmd [args]\n");
    TxPrintf("Valid plowing command are:\n");
    for (const PlowTestRow *row = plowTestCommands; row->pt_name != nullptr; row++)
        TxPrintf("%-15s %s\n", row->pt_name, row->pt_args);
}

static void plowTestTechShow(int argc, char *argv[])
{
    if (argc < 3) {
        PlowTechShow(stdout);
        // stdout stays open, so it has to be flushed here; a named file is flushed by fclose.
        fflush(stdout);
        return;
    }
    // An existing file of that name is overwritten.
    FILE *f = fopen(argv[2], "w");
    if (f == nullptr) {
        perror(argv[2]);
        return;
    }
    PlowTechShow(f);
    fclose(f);
}

// The edge the box's left side makes on the first paint plane.
static PlowEdge plowBoxEdge(const Rect *box)
{
    // Fields not set here stay zero. The width measure reads just the edge's position, span and
    // plane; the move also takes the box's right side as the edge's new place.
    PlowEdge e = {};
    e.e_rect = *box;
    e.e_pNum = PL_TECHDEPBASE;
    return e;
}

// Straightens the box of def eastward in a yank of its paint that never
// grows, and copies the box back.
static void plowTestJogReduce(CellDef *def, const Rect *box)
{
    plowYankCreate();
    plowSetDirection(GEO_EAST);
    plowCellBbox = def->cd_bbox;
    DBDefClearAll(plowYankDef);
    // The margin of one DRCTechHalo brings in the material around the box that design rules can
    // relate to it.
    Rect around = plowGrown(*box, DRCTechHalo);
    plowCopyIntoFrame(def, &around, plowYankTopUse, false);
    // Undo is off while the buffer is changed and on again before plowJogCopyBack touches def, so
    // the scratch work leaves no undo records.
    UndoDisable();
    Rect all = TiPlaneRect;
    DBWAreaChanged(plowYankDef, &all, -1, &DBAllButSpaceBits);
    // This is what keeps the yank from growing: plowYankMore returns at once when a request,
    // clipped to the cell's box, lies strictly inside plowYankedArea.
    plowYankedArea = TiPlaneRect;
    plowHintsReset();
    Rect changed = GeoNullRect;
    Rect area = *box;
    bool done = plowCleanupJogsOf(def, &area, &changed);
    DBWAreaChanged(plowYankDef, &changed, -1, &DBAllButSpaceBits);
    UndoEnable();
    // If the cleanup reports failure, def is left as it was.
    if (done)
        plowJogCopyBack(def, box, box);
}

// The box and the area given to setBox are both in def's coordinates. setBox is called by the
// width measures and by a plow that was cut short.
void plowTestCommand(CellDef *def, const Rect *box, int argc, char *argv[],
                     void (*setBox)(const Rect *area))
{
    if (argc < 2) {
        TxError("Usage: *plow cmd [args]\n");
        return;
    }
    int which = LookupStruct(argv[1], plowTestCommands, sizeof plowTestCommands[0]);
    if (which < 0) {
        TxError("Bad plowing command '%s'.\n", argv[1]);
        TxError("Try '*plow help' for a list of commands.\n");
        return;
    }
    const PlowTestRow &row = plowTestCommands[which];
    // The paint plane the tile sub-commands work on.
    Plane *plane = DBNumPlanes > PL_TECHDEPBASE ? def->cd_planes[PL_TECHDEPBASE] : nullptr;
    // These sub-commands use the plane directly or name it by number, so a missing plane must be
    // caught before the switch. A new sub-command that reads plane has to be added here.
    bool onTiles = row.pt_code == PT_OUTLINE || row.pt_code == PT_SHADOW
                   || row.pt_code == PT_LSHADOW || row.pt_code == PT_WIDTH
                   || row.pt_code == PT_LWIDTH || row.pt_code == PT_PRINT
                   || row.pt_code == PT_SPLIT || row.pt_code == PT_MERGEUP
                   || row.pt_code == PT_MERGEDOWN || row.pt_code == PT_MOVE
                   || row.pt_code == PT_TRAIL;
    if (onTiles && plane == nullptr) {
        TxError("The technology has no paint planes.\n");
        return;
    }
    TileTypeBitMask layers;

    switch (row.pt_code) {
        case PT_HELP:
            plowTestHelp();
            break;
        case PT_TECHSHOW:
            plowTestTechShow(argc, argv);
            break;
        case PT_SETDEBUG:
            // The flags start at argv[2]. argc is at least 2 here, so the count passed is never
            // negative, though it may be 0.
            DebugSet(plowDebugID, argc - 2, argv + 2, 1);
            break;
        case PT_CLRDEBUG:
            DebugSet(plowDebugID, argc - 2, argv + 2, 0);
            break;
        case PT_SHOWDEBUG:
            DebugShow(plowDebugID);
            break;
        case PT_OUTLINE: {
            if (argc < 4) {
                TxError("Usage: *plow outline direction layers\n");
                break;
            }
            int dir = GeoNameToPos(argv[2], true, true);
            if (dir < 0)
                break;
            if (dir != GEO_NORTH && dir != GEO_SOUTH) {
                TxError("Only legal starting directions are north or south\n");
                break;
            }
            if (!CmdParseLayers(argv[3], &layers))
                break;
            // Made only after the arguments have been checked, so a usage error never touches the
            // yank pointer.
            PlowYankOn on(def);
            Point start = box->r_ll;
            // One bit for each direction code, so the walk may turn any of the four ways. By the
            // order of plowDirNames the codes are 1, 3, 5 and 7, which gives 2 + 8 + 32 + 128 =
            // 170.
            int all = (1 << GEO_NORTH) | (1 << GEO_EAST) | (1 << GEO_SOUTH) | (1 << GEO_WEST);
            plowSrOutlineDriver(PL_TECHDEPBASE, &start, layers, dir, all, plowTestOutlineProc,
                                (ClientData)&start);
            break;
        }
        case PT_SHADOW:
        case PT_LSHADOW: {
            if (argc < 3) {
                TxError(row.pt_code == PT_SHADOW ? "Usage: *plow shadow layers\n"
                                                 : "Usage: *plow lshadow layers\n");
                break;
            }
            if (!CmdParseLayers(argv[2], &layers))
                break;
            // The edges are found through plowYankDef, but the feedback is attached to def, which
            // is passed along as the client data.
            PlowYankOn on(def);
            if (row.pt_code == PT_SHADOW)
                plowSrShadow(PL_TECHDEPBASE, box, layers, plowTestShadowProc, (ClientData)def);
            else
                plowSrShadowBack(PL_TECHDEPBASE, box, layers, plowTestShadowProc,
                                 (ClientData)def);
            break;
        }
        case PT_WIDTH:
        case PT_LWIDTH: {
            if (argc < 3) {
                TxError(row.pt_code == PT_WIDTH ? "Usage: *plow width layers\n"
                                                : "Usage: *plow lwidth layers\n");
                break;
            }
            if (!CmdParseLayers(argv[2], &layers))
                break;
            TxPrintf("Box: X: %d .. %d  Y: %d .. %d\n", box->r_xbot, box->r_xtop, box->r_ybot,
                     box->r_ytop);
            PlowYankOn on(def);
            // Both measures start from the box's left side: width looks to the right of it, lwidth
            // to the left.
            PlowEdge edge = plowBoxEdge(box);
            // The box is moved to this rectangle. For an edge at x=10 with y from 0 to 2, in
            // material that ends at x=16 and reaches far up and down, the width is 6, so the
            // rectangle spans x 10 to 16 and y -4 to 6.
            Rect measured;
            if (row.pt_code == PT_WIDTH)
                plowFindWidth(&edge, layers, &def->cd_bbox, &measured);
            else
                plowFindWidthBack(&edge, layers, &def->cd_bbox, &measured);
            (*setBox)(&measured);
            break;
        }
        case PT_PRINT: {
            Tile *tp = TiSrPoint(nullptr, plane, &box->r_ll);
            // The cast keeps the low bits of the address, in the same form as the other tile
            // messages, so tiles can be matched between them.
            TxPrintf("Tile 0x%x  LEFT=%d RIGHT=%d BOTTOM=%d TOP=%d\n",
                     (unsigned)(uintptr_t)tp, LEFT(tp), RIGHT(tp), BOTTOM(tp), TOP(tp));
            TxPrintf("    TRAILING=%d LEADING=%d TYPE=%s\n", plowTrailing(tp), plowLeading(tp),
                     DBTypeLongNameTbl[TiGetType(tp)]);
            break;
        }
        case PT_PLOW: {
            if (argc < 3) {
                TxError("Usage: *plow plow direction [layers]\n");
                break;
            }
            int dir = GeoNameToPos(argv[2], true, true);
            if (dir < 0)
                break;
            layers = DBAllTypeBits;
            if (argc > 3 && !CmdParseLayers(argv[3], &layers))
                break;
            // Plow gets a copy because it may shorten the area. When it returns false, the copy
            // holds what was really plowed and becomes the new box.
            Rect area = *box;
            if (!Plow(def, &area, layers, dir)) {
                TxPrintf("Reduced plow size since we ran into the barrier.\n");
                (*setBox)(&area);
            }
            break;
        }
        case PT_JOGREDUCE:
            plowTestJogReduce(def, box);
            break;
        case PT_RANDOM:
            PlowRandomTest(def);
            break;
        case PT_SPLIT: {
            Tile *tp = TiSrPoint(nullptr, plane, &box->r_ll);
            // A split at either side would leave a tile of no height.
            if (box->r_ybot == BOTTOM(tp) || box->r_ybot == TOP(tp)) {
                TxError("Can't split at top or bottom of tile\n");
                break;
            }
            // Taken before the split, after which tp is only the lower part: a tile from y 0 to 10
            // split at 4 leaves tp with 0 to 4, yet all of 0 to 10 must be redrawn.
            Rect was;
            TiToRect(tp, &was);
            Tile *upper = plowSplitY(tp, box->r_ybot);
            TxPrintf("Splitting tile 0x%x at y=%d yielding 0x%x\n", (unsigned)(uintptr_t)tp,
                     box->r_ybot, (unsigned)(uintptr_t)upper);
            DBWAreaChanged(def, &was, -1, &DBAllButSpaceBits);
            break;
        }
        case PT_MERGEUP:
        case PT_MERGEDOWN: {
            Tile *tp = TiSrPoint(nullptr, plane, &box->r_ll);
            bool up = row.pt_code == PT_MERGEUP;
            TxPrintf(up ? "Merging tile 0x%x above\n" : "Merging tile 0x%x below\n",
                     (unsigned)(uintptr_t)tp);
            // The area is worked out before the merge, since tp and its neighbour may no longer
            // exist as separate tiles afterwards.
            Rect both, other;
            TiToRect(tp, &both);
            // RT is the neighbour above at tp's right end, LB the one below at its left end.
            // Either can be a tile of the plane's border, hence the clip that follows.
            TiToRect(up ? RT(tp) : LB(tp), &other);
            GeoIncludeAll(&other, &both);
            GeoClip(&both, &TiPlaneRect);
            if (up)
                plowMergeTop(tp, plane);
            else
                plowMergeBottom(tp, plane);
            DBWAreaChanged(def, &both, -1, &DBAllButSpaceBits);
            break;
        }
        case PT_MOVE: {
            TxPrintf("Moving edge from %d to %d\n", box->r_xbot, box->r_xtop);
            PlowYankOn on(def);
            PlowEdge edge = plowBoxEdge(box);
            plowMoveEdge(&edge);
            Rect r = *box;
            // Redraws one unit to the left as well, so that what borders the old edge on that side
            // is included: a box from 10 to 14 redraws 9 to 14.
            r.r_xbot--;
            DBWAreaChanged(def, &r, -1, &DBAllButSpaceBits);
            break;
        }
        case PT_TRAIL: {
            if (argc > 3) {
                TxError("Usage: *plow trail [value]\n");
                break;
            }
            // Without a value the box's right side is used. Text that is not a number counts as 0,
            // as atoi has it.
            int value = argc == 3 ? atoi(argv[2]) : box->r_xtop;
            Tile *tp = TiSrPoint(nullptr, plane, &box->r_ll);
            TxPrintf("Trailing coordinate of tile 0x%x updated from %d to %d\n",
                     (unsigned)(uintptr_t)tp, plowTrailing(tp), value);
            plowSetTrailing(tp, value);
            break;
        }
        case PT_WHENTOP:
        case PT_WHENBOT: {
            bool top = row.pt_code == PT_WHENTOP;
            // References, so the assignments below change the plow's own watch settings. With no
            // coordinates the watch goes off and its point is kept; with two it goes on; any other
            // count changes nothing.
            bool &on = top ? plowWatchTop : plowWatchBot;
            Point &point = top ? plowWatchTopPoint : plowWatchBotPoint;
            if (argc == 2) {
                on = false;
            } else if (argc == 4) {
                on = true;
                point = {atoi(argv[2]), atoi(argv[3])};
            } else {
                TxError(top ? "Usage: *plow whentop xtop ytop\n"
                            : "Usage: *plow whenbot xbot ybot\n");
            }
            break;
        }
    }
}

// ---- the command ----

// The root cell of the box while a sub-command runs.
static CellDef *plowTestRootDef = nullptr;

// Moves the box to an area of the edit cell.
static void plowTestSetBox(const Rect *area)
{
    Rect r;
    // The window's box is kept in root cell coordinates, while the sub-commands hand over an area
    // of the edit cell.
    GeoTransRect(&EditToRootTransform, area, &r);
    DBWSetBox(plowTestRootDef, &r);
}

void PlowTest(WindowRec *, TxCommand *cmd)
{
    Rect box, rootBox;
    // The second call is made for the root cell, which plowTestSetBox needs later; rootBox itself
    // is not used. Without a box in the edit cell nothing runs.
    if (!DBWGetEditBox(&box) || !DBWGetBox(&plowTestRootDef, &rootBox))
        return;
    plowTestCommand(EditCellUse->cu_def, &box, cmd->tx_argc, cmd->tx_argv, plowTestSetBox);
}

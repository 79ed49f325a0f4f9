// commands: painting in the edit cell inside the box: paint, erase, fill,
// corner and the box tool's paint button.

#include <vector>

#include "commands/cmdInt.h"

#include "select/select.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

// The steps every painting command ends with.
static void cmdFixLabels(CellDef *def, Rect *area) { DBFixLabelTypes(def, area); }
static void cmdQueueCheck(CellDef *def, Rect *area) { DBQueueCheck(def, TT_CHECKPAINT, area); }
static void cmdRedisplay(CellDef *def, Rect *area, TileTypeBitMask *mask)
{
    DBWAreaChanged(def, area, -1, mask);
}

// Fill, corner and the paint button: all five steps in order.
static void cmdPaintFinish(CellDef *def, Rect *area, TileTypeBitMask *mask)
{
    SelectClear();
    cmdFixLabels(def, area);
    cmdQueueCheck(def, area);
    cmdRedisplay(def, area, mask);
    DBRecomputeCellBbox(def);
}

void CmdPaint(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    if (cmd->tx_argc != 2) {
        TxError("Usage: %s layers\n", cmd->tx_argv[0]);
        return;
    }
    Rect box;
    if (!DBWGetEditBox(&box)) return;
    TileTypeBitMask mask;
    if (!CmdParseLayers(cmd->tx_argv[1], &mask)) return;
    if (TTMaskHasType(&mask, L_LABEL)) {
        TxError("Label layer cannot be painted.  Use the \"label\" command\n");
        return;
    }
    if (TTMaskHasType(&mask, L_CELL)) {
        TxError("Subcell layer cannot be painted.  Use \"getcell\".\n");
        return;
    }
    TTMaskClearType(&mask, TT_SPACE);
    CellDef *def = EditCellUse->cu_def;
    DBPaintRectMask(def, &box, &mask);
    cmdFixLabels(def, &box);
    SelectClear();
    cmdRedisplay(def, &box, &mask);
    DBRecomputeCellBbox(def);
    cmdQueueCheck(def, &box);
}

// ---- erase ----

#define CMD_ERASE_PASS 100

struct cmdEraseArgs {
    Rect box;
    std::vector<CellUse *> uses;
};

static int cmdEraseUseFunc(HierContext *scx, ClientData cd)
{
    cmdEraseArgs *args = (cmdEraseArgs *) cd;
    CellUse *use = scx->scx_use;
    const Rect &b = use->cu_bbox, &a = args->box;
    // Only uses that overlap the box, not those that merely touch it.
    if (b.r_xbot < a.r_xtop && b.r_xtop > a.r_xbot && b.r_ybot < a.r_ytop && b.r_ytop > a.r_ybot)
        args->uses.push_back(use);
    if ((int) args->uses.size() >= CMD_ERASE_PASS) return 1;
    // An array is taken once.
    return 2;
}

static void cmdEraseCells(CellDef *def, Rect *box)
{
    for (;;) {
        cmdEraseArgs args;
        args.box = *box;
        HierContext scx;
        scx.scx_use = EditCellUse;
        scx.scx_x = scx.scx_y = 0;
        scx.scx_area = *box;
        scx.scx_trans = GeoIdentityTransform;
        DBSrUsesInArea(&scx, cmdEraseUseFunc, (ClientData) &args);
        for (CellUse *use : args.uses) {
            Rect r = use->cu_bbox;
            DBQueueCheck(def, TT_CHECKPAINT, &r);
            DBWAreaChanged(def, &r, -1, nullptr);
            DBUnlinkUseId(use, def);
            DBDeleteCell(use);
            DBCellDeleteUse(use);
        }
        if ((int) args.uses.size() < CMD_ERASE_PASS) break;
    }
}

void CmdErase(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) return;
    if (cmd->tx_argc > 2) {
        TxError("Usage: %s [layers]\n", cmd->tx_argv[0]);
        return;
    }
    Rect box;
    if (!DBWGetEditBox(&box)) return;
    TileTypeBitMask mask, space;
    TTMaskSetOnlyType(&space, TT_SPACE);
    if (cmd->tx_argc == 2) {
        if (!CmdParseLayers(cmd->tx_argv[1], &mask)) return;
    }
    if (cmd->tx_argc < 2 || TTMaskEqual(&mask, &space)) CmdParseLayers("*,label", &mask);
    TTMaskClearType(&mask, TT_SPACE);
    if (TTMaskIsZero(&mask)) return;

    CellDef *def = EditCellUse->cu_def;
    DBEraseRectMask(def, &box, &mask);
    DBEraseLabelsInArea(def, &box, &mask);
    if (TTMaskHasType(&mask, L_CELL)) cmdEraseCells(def, &box);

    TTMaskClearType(&mask, L_LABEL);
    TTMaskClearType(&mask, L_CELL);
    cmdFixLabels(def, &box);
    cmdQueueCheck(def, &box);
    SelectClear();
    cmdRedisplay(def, &box, &mask);
    DBRecomputeCellBbox(def);
}

// ---- fill and corner ----

struct cmdPiece {
    Rect area;          // edit-cell coordinates
    TileType type;
};

struct cmdFillArgs {
    int dir;            // direction the material goes
    int turn;           // corner: the second direction, else -1
    Rect box;           // root box
    bool noRoom;
    std::vector<cmdPiece> pieces;
};

static void cmdFillRecord(cmdFillArgs *args, const Rect *root, TileType type)
{
    Rect r = *root;
    GeoClip(&r, &args->box);
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return;
    cmdPiece piece;
    GeoTransRect(&RootToEditTransform, &r, &piece.area);
    piece.type = type;
    // At the head: painted in the reverse of the order found.
    args->pieces.insert(args->pieces.begin(), piece);
}

static int cmdFillFunc(Tile *tile, TreeContext *cxp)
{
    cmdFillArgs *args = (cmdFillArgs *) cxp->tc_filter->tf_arg;
    Rect r, root;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &root);
    GeoClip(&root, &args->box);
    const Rect &b = args->box;
    switch (args->dir) {
    case GEO_NORTH: root.r_ytop = b.r_ytop; break;
    case GEO_EAST: root.r_xtop = b.r_xtop; break;
    case GEO_SOUTH: root.r_ybot = b.r_ybot; break;
    default: root.r_xbot = b.r_xbot; break;
    }
    cmdFillRecord(args, &root, TiGetType(tile));
    return 0;
}

static int cmdCornerFunc(Tile *tile, TreeContext *cxp)
{
    cmdFillArgs *args = (cmdFillArgs *) cxp->tc_filter->tf_arg;
    Rect r, wire;
    TiToRect(tile, &r);
    GeoTransRect(&cxp->tc_scx->scx_trans, &r, &wire);
    const Rect &b = args->box;
    GeoClip(&wire, &b);
    int w = wire.r_xtop - wire.r_xbot, h = wire.r_ytop - wire.r_ybot;
    Rect leg = wire;
    bool east = args->turn == GEO_EAST, north = args->turn == GEO_NORTH;
    int t;
    switch (args->dir) {
    case GEO_NORTH:
        t = east ? b.r_ytop - (wire.r_xbot - b.r_xbot) : b.r_ytop - (b.r_xtop - wire.r_xtop);
        wire.r_ytop = t;
        leg.r_ytop = t;
        leg.r_ybot = t - w;
        if (east) leg.r_xtop = b.r_xtop; else leg.r_xbot = b.r_xbot;
        if (leg.r_ybot < b.r_ybot) args->noRoom = true;
        break;
    case GEO_SOUTH:
        t = east ? b.r_ybot + (wire.r_xbot - b.r_xbot) : b.r_ybot + (b.r_xtop - wire.r_xtop);
        wire.r_ybot = t;
        leg.r_ybot = t;
        leg.r_ytop = t + w;
        if (east) leg.r_xtop = b.r_xtop; else leg.r_xbot = b.r_xbot;
        if (leg.r_ytop > b.r_ytop) args->noRoom = true;
        break;
    case GEO_EAST:
        t = north ? b.r_xtop - (wire.r_ybot - b.r_ybot) : b.r_xtop - (b.r_ytop - wire.r_ytop);
        wire.r_xtop = t;
        leg.r_xtop = t;
        leg.r_xbot = t - h;
        if (north) leg.r_ytop = b.r_ytop; else leg.r_ybot = b.r_ybot;
        if (leg.r_xbot < b.r_xbot) args->noRoom = true;
        break;
    default:
        t = north ? b.r_xbot + (wire.r_ybot - b.r_ybot) : b.r_xbot + (b.r_ytop - wire.r_ytop);
        wire.r_xbot = t;
        leg.r_xbot = t;
        leg.r_xtop = t + h;
        if (north) leg.r_ytop = b.r_ytop; else leg.r_ybot = b.r_ybot;
        if (leg.r_xtop > b.r_xtop) args->noRoom = true;
        break;
    }
    cmdFillRecord(args, &wire, TiGetType(tile));
    cmdFillRecord(args, &leg, TiGetType(tile));
    return 0;
}

// The band two units wide along the side the material comes from.
static Rect cmdFillBand(const Rect &b, int dir)
{
    Rect band = b;
    switch (dir) {
    case GEO_NORTH: band.r_ybot = b.r_ybot - 1; band.r_ytop = b.r_ybot + 1; break;
    case GEO_SOUTH: band.r_ybot = b.r_ytop - 1; band.r_ytop = b.r_ytop + 1; break;
    case GEO_EAST: band.r_xbot = b.r_xbot - 1; band.r_xtop = b.r_xbot + 1; break;
    default: band.r_xbot = b.r_xtop - 1; band.r_xtop = b.r_xtop + 1; break;
    }
    return band;
}

// Fill and corner after their words: searches the band and paints.
static void cmdFillCommon(WindowRec *w, TxCommand *cmd, int layerWord, cmdFillArgs *args,
                          DBTreeTileFunc func)
{
    TileTypeBitMask mask;
    if (cmd->tx_argc > layerWord) {
        if (!CmdParseLayers(cmd->tx_argv[layerWord], &mask)) return;
    } else {
        mask = DBAllButSpaceAndDRCBits;
    }
    Rect editBox;
    if (!DBWGetEditBox(&editBox)) return;
    GeoTransRect(&EditToRootTransform, &editBox, &args->box);

    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    HierContext scx;
    scx.scx_use = (CellUse *) w->w_surface;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = cmdFillBand(args->box, args->dir);
    scx.scx_trans = GeoIdentityTransform;
    DBTreeSrTiles(&scx, &mask, data->windowMask, func, (ClientData) args);

    if (args->noRoom) TxError("There's not enough room in the box for all the wires.\n");
    CellDef *def = EditCellUse->cu_def;
    for (const cmdPiece &p : args->pieces) DBPaintRect(def, &p.area, p.type);
    cmdPaintFinish(def, &editBox, &mask);
}

// The words fill and corner share: their count, the window and the first
// direction; NULL after a message.
static WindowRec *cmdFillStart(WindowRec *w, TxCommand *cmd, int words, const char *usage,
                               cmdFillArgs *args)
{
    if (cmd->tx_argc < words || cmd->tx_argc > words + 1) {
        TxError(usage, cmd->tx_argv[0]);
        return nullptr;
    }
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Point to a window\n");
        return nullptr;
    }
    args->dir = GeoNameToPos(cmd->tx_argv[1], true, true);
    args->turn = -1;
    args->noRoom = false;
    return args->dir < 0 ? nullptr : w;
}

void CmdFill(WindowRec *w, TxCommand *cmd)
{
    cmdFillArgs args;
    w = cmdFillStart(w, cmd, 2, "Usage: %s direction [layers]\n", &args);
    if (w != nullptr) cmdFillCommon(w, cmd, 2, &args, cmdFillFunc);
}

void CmdCorner(WindowRec *w, TxCommand *cmd)
{
    cmdFillArgs args;
    w = cmdFillStart(w, cmd, 3, "Usage: %s direction1 direction2 [layers]\n", &args);
    if (w == nullptr) return;
    args.turn = GeoNameToPos(cmd->tx_argv[2], true, true);
    if (args.turn < 0) return;
    bool firstVertical = args.dir == GEO_NORTH || args.dir == GEO_SOUTH;
    bool secondVertical = args.turn == GEO_NORTH || args.turn == GEO_SOUTH;
    if (firstVertical == secondVertical) {
        TxPrintf("Can't corner-fill %s and then %s.\n", cmd->tx_argv[1], cmd->tx_argv[2]);
        return;
    }
    cmdFillCommon(w, cmd, 3, &args, cmdCornerFunc);
}

// ---- the paint button ----

void CmdPaintEraseButton(WindowRec *w, TxCommand *cmd)
{
    w = cmdLayoutWindow(w);
    if (w == nullptr) {
        TxError("Put the cursor in a layout window\n");
        return;
    }
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    Rect pixel;
    WindPointToSurface(w, &cmd->tx_p, nullptr, &pixel);
    TileTypeBitMask mask;
    DBTreeSrTypeMask((CellUse *) w->w_surface, &pixel, data->windowMask, &mask);
    TTMaskAndMask(&mask, &DBAllButSpaceAndDRCBits);
    TTMaskAndMask(&mask, &data->visibleTypes);

    Rect box;
    if (!DBWGetEditBox(&box)) return;
    CellDef *def = EditCellUse->cu_def;
    if (TTMaskIsZero(&mask)) {
        TTMaskAndMask3(&mask, &CmdAllButSubcellBits, &data->visibleTypes);
        if (box.r_xbot == box.r_xtop || box.r_ybot == box.r_ytop) TTMaskSetType(&mask, L_LABEL);
        DBEraseRectMask(def, &box, &data->visibleTypes);
        DBEraseLabelsInArea(def, &box, &mask);
    } else {
        DBPaintRectMask(def, &box, &mask);
    }
    cmdPaintFinish(def, &box, &mask);
    UndoCloseGroup();
}

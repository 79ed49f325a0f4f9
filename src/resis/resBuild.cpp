// The network of one net: the net copied flat into the scratch cell, its
// contacts and transistors prepared, its planes fractured, then its tiles
// walked outward from the start point, each node touching a tile leaving a
// breakpoint there; a finished tile becomes resistors and a node whose
// tiles are all done is retired.

#include "resis/resInt.h"
#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

// Turns the material of one net into lists of nodes, resistors and transistors kept in shared
// globals. resBuildNet empties those lists, prepares the scratch cell and calls ResProcessTiles,
// which keeps taking the head of ResPendingNodeList and has resProcessTile handle the unfinished
// tiles that its junctions and contacts lead to. RES_TILE_DONE in a tile's ResTileInfo keeps it
// from being handled twice. ResFreeNetRecords has to run before the next net is built, since
// resStartNet drops the list heads without freeing anything.
static TileTypeBitMask resMaterialTypes()
{
    TileTypeBitMask m;
    TTMaskZero(&m);
    for (int t = TT_MAGNET; t < TT_MAXTYPES; t++)
        TTMaskSetType(&m, t);
    return m;
}

static ResTileInfo *resInfo(Tile *tile)
{
    return resGetTileInfo(tile);
}

// The terminal slot follows from the side on which the tile sees the transistor: with side 4 and
// sourceSides holding 4 it is slot 1, otherwise slot 2. The first tile to touch a terminal makes
// its node; later tiles get a breakpoint for that same node, which joins them.
static void resTerminalBreakpoint(Tile *tile, Tile *trans, int x, int y, int side)
{
    ResTileInfo *ti = resInfo(trans);
    ResTransistor *t = ti->transistor;
    if (t == nullptr)
        return;
    int k = (side & ti->sourceSides) ? 1 : 2;
    if (t->terminals[k] == nullptr) {
        ResNode *node = resNewNode(x, y, RES_NODE_TERMINAL);
        resAddTransistorRef(node, t);
        t->terminals[k] = node;
    }
    resAddBreakpoint(resInfo(tile), t->terminals[k], x, y);
}

// Puts one node on the edge shared by two tiles, with a breakpoint in both so that their resistors
// meet there. A finished neighbour is skipped because the pair was dealt with when that neighbour
// was processed.
static void resMakeJunction(Tile *tile, Tile *nb, int x, int y)
{
    if (tile == nb) {
        TxError("Junction being made between tile and itself \n");
        return;
    }
    ResTileInfo *ti = resInfo(tile), *ni = resInfo(nb);
    if (ni->status & RES_TILE_DONE)
        return;
    ResNode *node = resNewNode(x, y, RES_NODE_JUNCTION);
    ResJunction *j = (ResJunction *)mallocZamix(sizeof(ResJunction));
    j->tiles[0] = tile;
    j->tiles[1] = nb;
    j->x = x;
    j->y = y;
    j->done = 0;
    j->node = node;
    // One record sits on two lists: nextOnTile[0] continues the list of tiles[0] and nextOnTile[1]
    // that of tiles[1], so a walk must pick the link matching its tile.
    j->nextOnTile[0] = ti->junctions;
    j->nextOnTile[1] = ni->junctions;
    ti->junctions = j;
    ni->junctions = j;
    ResJunctionElement *e = (ResJunctionElement *)mallocZamix(sizeof(ResJunctionElement));
    e->junction = j;
    e->next = node->junctions;
    node->junctions = e;
    resAddBreakpoint(ti, node, x, y);
    resAddBreakpoint(ni, node, x, y);
}

// Collects the tile's breakpoints first and makes its resistors last. A nonzero result from
// ResMakeTileResistors is passed on and sends ResProcessTiles back to the head of the pending
// list.
static int resProcessTile(Tile *tile, const Point *start)
{
    ResTileInfo *info = resInfo(tile);
    TileType t = TiGetType(tile);
    const ExtractStyle *s = ExtCurStyle;
    // Given for the first tile only. The zero path resistance set here is what ResProcessTiles
    // later looks for to name the origin node.
    if (start != nullptr) {
        ResNode *node = resNewNode(start->p_x, start->p_y, RES_NODE_ORIGIN);
        node->status = RES_REACHED;
        node->pathResistance = 0;
        resAddBreakpoint(info, node, start->p_x, start->p_y);
        ResCurrentNode = node;
    }
    if (TTMaskHasType(&s->transTypes, t) && (info->status & RES_TILE_TRANSISTOR)
        && info->transistor != nullptr && info->transistor->terminals[0] == nullptr) {
        int x = (LEFT(tile) + RIGHT(tile)) >> 1, y = (BOTTOM(tile) + TOP(tile)) >> 1;
        ResNode *node = resNewNode(x, y, RES_NODE_JUNCTION);
        resAddTransistorRef(node, info->transistor);
        info->transistor->terminals[0] = node;
        resAddBreakpoint(info, node, x, y);
    }
    // A contact appears on the list of each tile it joins. Whichever tile comes first has the
    // nodes made for the contact; the others find nodes[0] set and just drop their element.
    while (info->contacts != nullptr) {
        ResContactElement *e = info->contacts;
        info->contacts = e->next;
        if (e->contact->nodes[0] == nullptr)
            resMakeContactNodes(e->contact, &ResPendingNodeList, &ResResistorList);
        freeZamix(e);
    }
    const TileTypeBitMask *conn = &s->nodeConnect[t];
    auto neighbour = [&](Tile *nb, int side, bool vertical) {
        TileType n = TiGetType(nb);
        if (TTMaskHasType(&s->transTypes, n) && TTMaskHasType(&s->transTermTypes[n], t)) {
            int x, y;
            if (vertical) {
                x = side == 4 ? LEFT(tile) : RIGHT(tile);
                y = (BOTTOM(nb) + TOP(nb)) >> 1;
            } else {
                y = side == 16 ? TOP(tile) : BOTTOM(tile);
                x = (LEFT(nb) + RIGHT(nb)) >> 1;
            }
            resTerminalBreakpoint(tile, nb, x, y, side);
        }
        if (TTMaskHasType(conn, n)) {
            int x, y;
            if (vertical) {
                x = side == 4 ? LEFT(tile) : RIGHT(tile);
                // The junction lies in the middle of the shared stretch of edge: a tile from 0 to
                // 10 beside one from 6 to 20 gives (6 + 10) >> 1 = 8.
                y = (std::max(BOTTOM(nb), BOTTOM(tile)) + std::min(TOP(nb), TOP(tile))) >> 1;
            } else {
                y = side == 16 ? TOP(tile) : BOTTOM(tile);
                x = (std::max(LEFT(nb), LEFT(tile)) + std::min(RIGHT(nb), RIGHT(tile))) >> 1;
            }
            resMakeJunction(tile, nb, x, y);
        }
    };
    Tile *tp;
    // Side codes tell where the neighbour lies: 4 left, 1 right, 16 above, 8 below. They match the
    // bits resTransistorRecordFunc stores in sourceSides, so both places must change together.
    for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp)) neighbour(tp, 4, true);
    for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp)) neighbour(tp, 1, true);
    for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp)) neighbour(tp, 16, false);
    for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp)) neighbour(tp, 8, false);
    info->status |= RES_TILE_DONE;
    return ResMakeTileResistors(tile, info, &ResPendingNodeList, &ResDoneNodeList);
}

static bool resTileDone(Tile *tile)
{
    ClientData c = TiGetClient(tile);
    return c != ExtUnvisited && (((ResTileInfo *)c)->status & RES_TILE_DONE);
}

int ResProcessTiles(ResNetParamsRec *params, Point *start)
{
    Tile *tile = resFindStartTile(params, start);
    if (tile == nullptr)
        return 1;
    ResCurrentNode = nullptr;
    resProcessTile(tile, start);
    while (ResPendingNodeList != nullptr) {
        if (SigInterruptPending)
            return 1;
        ResNode *node = ResPendingNodeList;
        int r = 0;
        for (ResJunctionElement *e = node->junctions; e != nullptr; e = e->next) {
            ResJunction *j = e->junction;
            if (j->done)
                continue;
            for (int i = 0; i < 2; i++) {
                if (!resTileDone(j->tiles[i])) {
                    ResCurrentNode = node;
                    r |= resProcessTile(j->tiles[i], nullptr);
                }
            }
            j->done = 1;
        }
        for (ResContactElement *e = node->contacts; e != nullptr; e = e->next) {
            ResContactPoint *c = e->contact;
            if (c->done)
                continue;
            int done = 1;
            for (int i = 0; i < c->tileCount; i++) {
                if (resTileDone(c->tiles[i]))
                    continue;
                // nodes[i] belongs to tiles[i], and through a contact a tile is entered only from
                // its own node. If another node's tile is still unfinished, the contact stays open
                // for that node to close.
                if (c->nodes[i] == node) {
                    ResCurrentNode = node;
                    r |= resProcessTile(c->tiles[i], nullptr);
                } else {
                    done = 0;
                }
            }
            c->done = done;
        }
        // Making resistors may have changed the node lists, so the head is read afresh; tiles and
        // junctions already marked done are not repeated.
        if (r != 0)
            continue;
        resRemoveNodeFromList(node, &ResPendingNodeList);
        resAddNodeToList(node, &ResDoneNodeList);
        node->status &= ~RES_PENDING;
        node->status |= RES_FINISHED | RES_DONEONLIST;
        if (node->pathResistance == 0)
            ResOriginNode = node;
        resRetireNode(node, 0, &ResDoneNodeList, &ResPendingNodeList);
        resTryReductions(node);
    }
    return 0;
}

static void resStartNet(ResNetParamsRec *params)
{
    ResResistorList = nullptr;
    ResPendingNodeList = ResDoneNodeList = nullptr;
    ResTransistorList = nullptr;
    ResContactList = nullptr;
    ResOriginNode = nullptr;
    params->maxPathResistance = 0;
    params->spare = 0;
    if (!resMasksMade)
        resInitConnectMasks();
    ResGetReCell();
}

int ResBuildNetNetwork(ResDrivePoint *points, ResNetParamsRec *params)
{
    resStartNet(params);
    WindowRec *w = DBWGetBoxWindow(nullptr, nullptr);
    if (w == nullptr) {
        TxError("Sorry, the box must appear in one of the windows.\n");
        return 1;
    }
    return resBuildNet((CellUse *)w->w_surface, points, params);
}

// The steps depend on each other: contacts are found before they are dissolved, planes are
// fractured before tiles are recorded or attached, and sizes are matched once the transistor
// records exist. Returns 1 without a scratch cell or when the walk fails, else 0.
int resBuildNet(CellUse *root, ResDrivePoint *points, ResNetParamsRec *params)
{
    resStartNet(params);
    if (ResDef == nullptr)
        return 1;
    // Scratch cell edits must not reach the undo log. A return added before UndoEnable below would
    // leave undo switched off.
    UndoDisable();
    DBDefClearAll(ResDef);
    ResFoundTransistor *found = nullptr, **tail = &found;
    for (ResDrivePoint *dp = points; dp != nullptr; dp = dp->next) {
        if (dp->tileType <= 0 || dp->tileType >= DBNumTypes)
            continue;
        HierContext scx;
        scx.scx_use = root;
        scx.scx_x = scx.scx_y = 0;
        scx.scx_area = Rect{{dp->x - 2, dp->y - 2}, {dp->x + 2, dp->y + 2}};
        scx.scx_trans = GeoIdentityTransform;
        TileTypeBitMask start;
        TTMaskSetOnlyType(&start, dp->tileType);
        *tail = ResCopyConnectedNet(&scx, &start, 0, ResCopyMask, &TiPlaneRect, ResUse);
        while (*tail != nullptr) tail = &(*tail)->next;
    }
    resFindContacts(ResDef);
    // The region search left addresses of freed regions in the tiles; unless they are reset, they
    // would be taken for ResTileInfo records.
    ExtClearTileMarks(ResDef, ExtUnvisited);
    resDissolveContacts(ResContactList);
    TileTypeBitMask material = resMaterialTypes();
    Rect area = ResDef->cd_bbox;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        ResFracturePlane(ResDef->cd_planes[p], &area);
        // The callback claims all tiles of a transistor region at once, which takes the rest of
        // them out of this unvisited-only search and leaves one record per region.
        DBSrPaintClient(nullptr, ResDef->cd_planes[p], &area, &material, ExtUnvisited,
                        resTransistorRecordFunc, (ClientData)&ResTransistorList);
    }
    resAttachContactTiles(ResContactList);
    resMatchTransistors(found, ResTransistorList, ResDef);
    Point startPoint;
    int result = ResProcessTiles(params, &startPoint);
    UndoEnable();
    return result;
}

// Tile records go first, while the planes still hold their tiles; clearing the cell earlier would
// lose the pointers to them.
void ResFreeNetRecords()
{
    if (ResDef == nullptr)
        return;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        DBSrPaintArea(nullptr, ResDef->cd_planes[p], &TiPlaneRect, &DBAllTypeBits,
                      resFreeTileInfo, nullptr);
    for (ResNode **list : {&ResDoneNodeList, &ResPendingNodeList})
        while (*list != nullptr)
            resRetireNode(*list, 1, &ResDoneNodeList, &ResPendingNodeList);
    resFreeGraveyard();
    while (ResContactList != nullptr) {
        ResContactPoint *c = ResContactList;
        ResContactList = c->next;
        freeZamix(c);
    }
    while (ResResistorList != nullptr) {
        ResResistor *r = ResResistorList;
        ResResistorList = r->next;
        freeZamix(r);
    }
    while (ResTransistorList != nullptr) {
        ResTransistor *t = ResTransistorList;
        ResTransistorList = t->next;
        if (!(t->status & RES_TRANS_OWNED))
            freeZamix(t);
    }
    ResOriginNode = ResCurrentNode = nullptr;
    UndoDisable();
    DBDefClearAll(ResDef);
    UndoEnable();
}

// The scratch cell "__RESIS__" and the flat copy of one net into it: from
// a small area around a start point, every piece of material the copy
// mask connects to is fetched from the hierarchy once and painted into the
// scratch cell, noting each transistor tile that touches the net.

#include "resis/resInt.h"
#include "commands/commands.h"
#include "signals/signals.h"

// Copies a net with a work list instead of recursion. DBTreeSrTiles hands found tiles to
// resCopyTileFunc, which queues their rectangles in root coordinates; ResCopyConnectedNet takes
// them off, searches around the ones not yet covered and paints them. The paint already in the
// destination cell is the record of what has been visited, so a net that loops back on itself
// still comes to an end. Transistors touching the net are collected apart, painted last and handed
// to the caller, who frees the list. resInitConnectMasks must have run first, as resCopyTileFunc
// relies on ResSDTypes.
TileTypeBitMask ResConnectMask[TT_MAXTYPES];
TileTypeBitMask ResSDTypes;
// The masks describe the extraction style current when they were made; clearing this flag has
// resStartNet rebuild them.
bool resMasksMade = false;

void ResGetReCell()
{
    if (ResUse != nullptr)
        return;
    DBNewYank("__RESIS__", &ResUse, &ResDef);
    if (ResDef == nullptr)
        ReportBotch("ResGetReCell");
}

void resInitConnectMasks()
{
    resMasksMade = true;
    ExtractStyle *s = ExtCurStyle;
    for (int t = 0; t < TT_MAXTYPES; t++) {
        TTMaskZero(&ResConnectMask[t]);
        if (t < TT_TECHDEPBASE)
            continue;
        ResConnectMask[t] = DBConnectTbl[t];
        if (s == nullptr)
            continue;
        for (int tr = TT_TECHDEPBASE; tr < TT_MAXTYPES; tr++) {
            if (!TTMaskHasType(&s->transTypes, tr))
                continue;
            // The link is one-way: a terminal or substrate type reaches the transistor type, but
            // the transistor type is not given the terminal in return.
            if (TTMaskHasType(&s->transTermTypes[tr], t) || TTMaskHasType(&s->transSubsTypes[tr], t))
                TTMaskSetType(&ResConnectMask[t], tr);
        }
    }
    TTMaskZero(&ResSDTypes);
    if (s != nullptr)
        for (int t = TT_TECHDEPBASE; t < TT_MAXTYPES; t++)
            TTMaskSetMask(&ResSDTypes, &s->transTermTypes[t]);
}

namespace {
struct ResCopyState {
    ResCopyRect *work;
    ResFoundTransistor *found;
    // What resCopyTileFunc returns: 1 ends a search at its first accepted tile, 0 lets it run on.
    int stop;
};
}

// The whole perimeter and, over the four sides, the length shared with
// neighbours of the transistor's node connectivity.
static void resTransistorPerimeter(ResFoundTransistor *f, Tile *tile)
{
    int w = RIGHT(tile) - LEFT(tile), h = TOP(tile) - BOTTOM(tile);
    f->perimeter = 2 * (w + h);
    const TileTypeBitMask *conn = &ExtCurStyle->nodeConnect[TiGetType(tile)];
    int sd = 0;
    Tile *tp;
    // Only the overlap counts: a tile from 0 to 8 under a neighbour from 5 to 20 adds 8 - 5 = 3.
    for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
        if (TTMaskHasType(conn, TiGetType(tp)))
            sd += std::min(RIGHT(tp), RIGHT(tile)) - std::max(LEFT(tp), LEFT(tile));
    for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
        if (TTMaskHasType(conn, TiGetType(tp)))
            sd += std::min(RIGHT(tp), RIGHT(tile)) - std::max(LEFT(tp), LEFT(tile));
    for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
        if (TTMaskHasType(conn, TiGetType(tp)))
            sd += std::min(TOP(tp), TOP(tile)) - std::max(BOTTOM(tp), BOTTOM(tile));
    for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
        if (TTMaskHasType(conn, TiGetType(tp)))
            sd += std::min(TOP(tp), TOP(tile)) - std::max(BOTTOM(tp), BOTTOM(tile));
    f->sdPerimeter = sd;
}

static void resNoteTransistor(ResCopyState *st, Tile *tile, const Transform *trans)
{
    ResFoundTransistor *f = (ResFoundTransistor *)mallocZamix(sizeof(ResFoundTransistor));
    Rect r;
    TiToRect(tile, &r);
    GeoTransRect(trans, &r, &f->rect);
    f->tileType = TiGetType(tile);
    resTransistorPerimeter(f, tile);
    f->next = st->found;
    st->found = f;
}

static int resCopyTileFunc(Tile *tile, TreeContext *cx)
{
    ResCopyState *st = (ResCopyState *)cx->tc_filter->tf_arg;
    const HierContext *scx = cx->tc_scx;
    Rect r;
    TiToRect(tile, &r);
    const Rect &a = scx->scx_area;
    // Material that meets the area only at a corner is not connected.
    bool missX = r.r_xbot >= a.r_xtop - 1 || r.r_xtop <= a.r_xbot + 1;
    bool missY = r.r_ybot >= a.r_ytop - 1 || r.r_ytop <= a.r_ybot + 1;
    // Around a copied rectangle 0 to 10 the area is -1 to 11. A tile starting at x = 10 and y = 10
    // misses both ways and is dropped; one starting at x = 10 with y from 4 to 8 misses only in x,
    // shares an edge and is kept.
    if (missX && missY)
        return 0;
    TileType type = TiGetType(tile);
    const ExtractStyle *s = ExtCurStyle;
    // Net material next to a transistor it is a terminal of notes that transistor, though the copy
    // need not pass through it. A tile of a transistor type reached by the net notes itself.
    if (TTMaskHasType(&ResSDTypes, type)) {
        auto check = [&](Tile *tp) {
            TileType nt = TiGetType(tp);
            if (TTMaskHasType(&s->transTypes, nt) && TTMaskHasType(&s->transTermTypes[nt], type))
                resNoteTransistor(st, tp, &scx->scx_trans);
        };
        Tile *tp;
        for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp)) check(tp);
        for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp)) check(tp);
        for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp)) check(tp);
        for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp)) check(tp);
    } else if (TTMaskHasType(&s->transTypes, type)) {
        resNoteTransistor(st, tile, &scx->scx_trans);
    }
    ResCopyRect *item = (ResCopyRect *)mallocZamix(sizeof(ResCopyRect));
    GeoTransRect(&scx->scx_trans, &r, &item->rect);
    item->tileType = type;
    item->next = st->work;
    st->work = item;
    return st->stop;
}

// Paints a type over an area of one cell without undo: on its own plane,
// and a contact on each plane it has an image on.
static void resPaintType(CellDef *def, const Rect *r, TileType type, bool allPlanes)
{
    int home = DBTypePlaneTbl[type];
    if (home < PL_TECHDEPBASE)
        return;
    if (!allPlanes) {
        DBPlanePaint(def->cd_planes[home], r, DBStdPaintTbl(type, home), nullptr);
        return;
    }
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(DBTypePaintPlanesTbl[type], p))
            DBPlanePaint(def->cd_planes[p], r, DBStdPaintTbl(type, p), nullptr);
}

ResFoundTransistor *ResCopyConnectedNet(HierContext *scx, const TileTypeBitMask *startMask,
                                        int xMask, const TileTypeBitMask *connect,
                                        const Rect *clip, CellUse *dest)
{
    CellDef *def = dest->cu_def;
    // The first search stops at one tile, so one piece of material near the start point seeds the
    // net.
    ResCopyState st = {nullptr, nullptr, 1};
    DBTreeSrTiles(scx, startMask, xMask, resCopyTileFunc, (ClientData)&st);
    st.stop = 0;
    while (st.work != nullptr) {
        ResCopyRect *item = st.work;
        st.work = item->next;
        Rect r = item->rect;
        GeoClip(&r, clip);
        TileType type = item->tileType;
        int plane = DBTypePlaneTbl[type];
        // On an interrupt the queue is still emptied, so its items are freed, but nothing more is
        // searched or painted from it.
        if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop && plane >= PL_TECHDEPBASE
            && !SigInterruptPending) {
            TileTypeBitMask open;
            if (TTMaskHasType(&DBUserContactBits, type)) {
                TTMaskSetOnlyType(&open, type);
                TTMaskCom(&open);
            } else {
                open = connect[type];
                TTMaskCom(&open);
            }
            // open holds the types that do not count as already copied. If none of them lies in
            // the rectangle, it is taken as explored and its surroundings are not searched again.
            if (DBSrPaintArea(nullptr, def->cd_planes[plane], &r, &open, DBTileOverlapsFunc,
                              (ClientData)&r)) {
                HierContext again = *scx;
                again.scx_area = r;
                // Grown by one unit so that tiles that merely share an edge with the rectangle are
                // found.
                again.scx_area.r_xbot--, again.scx_area.r_ybot--;
                again.scx_area.r_xtop++, again.scx_area.r_ytop++;
                DBTreeSrTiles(&again, &connect[type], xMask, resCopyTileFunc, (ClientData)&st);
            }
            resPaintType(def, &r, type, false);
        }
        freeZamix(item);
    }
    for (ResFoundTransistor *f = st.found; f != nullptr; f = f->next)
        resPaintType(def, &f->rect, f->tileType, TTMaskHasType(&DBContactBits, f->tileType));
    // resBuildNet fractures and searches within this box, so it has to cover the transistors just
    // painted.
    DBRecomputeCellBbox(def);
    return st.found;
}

// Contacts and transistors of the scratch cell: a record for every contact
// tile, contacts taken apart into the plain layers they join, a record
// for every transistor region knowing which of its sides face its
// source, the contacts attached to the tiles under their centres, the
// transistors' sizes, and the tile a net's walk starts from.

#include <cmath>

#include "resis/resInt.h"
#include "textio/textio.h"

// Prepares the scratch cell for the walk, leaving its results on ResContactList, on the transistor
// list and in the ResTileInfo records hung on tiles. Contact positions are kept as rectangles and
// centres because dissolving and fracturing change the tiles; resAttachContactTiles later looks up
// whatever tile lies under each centre. resTransistorRecordFunc groups transistor tiles and notes
// their source sides, and resMatchTransistors adds the sizes measured during the copy.
// resTileStack is the work stack shared by the two flood fills; it is made on first use and is
// empty again after each fill.
static Stack *resTileStack = nullptr;

static bool resIsContactTile(TileType type)
{
    return TTMaskHasType(&DBUserContactBits, type) && DBConnPlanes[type] != 0;
}

static void resNewContact(Tile *tile)
{
    ResContactPoint *c = (ResContactPoint *)callocZamix(sizeof(ResContactPoint));
    TiToRect(tile, &c->rect);
    c->x = (c->rect.r_xbot + c->rect.r_xtop) >> 1;
    c->y = (c->rect.r_ybot + c->rect.r_ytop) >> 1;
    c->contactTile = tile;
    c->tileType = TiGetType(tile);
    c->area = (long long)(c->rect.r_xtop - c->rect.r_xbot) * (c->rect.r_ytop - c->rect.r_ybot);
    c->next = ResContactList;
    ResContactList = c;
}

// Every region needs a record of its own, whose address marks its tiles;
// only its contact tiles matter here.
static ExtRegion *resContactRecordFunc(Tile *tile, ExtRegionSearch *s)
{
    ExtRegion *reg = (ExtRegion *)callocZamix(sizeof(ExtRegion));
    reg->next = s->region;
    s->region = reg;
    if (resIsContactTile(TiGetType(tile)))
        resNewContact(tile);
    return reg;
}

// A contact tile that resContactRecordFunc has just recorded is still at the head of
// ResContactList, so comparing with the head is enough to avoid a second record for it.
static int resContactTileFunc(Tile *tile, int, ExtRegionSearch *)
{
    if (resIsContactTile(TiGetType(tile))
        && (ResContactList == nullptr || ResContactList->contactTile != tile))
        resNewContact(tile);
    return 0;
}

void resFindContacts(CellDef *def)
{
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    for (int t = PL_TECHDEPBASE; t < TT_MAXTYPES; t++)
        TTMaskSetType(&mask, t);
    ExtRegion *regions = ExtFindRegions(def, &def->cd_bbox, &mask, ResConnectMask, ExtUnvisited,
                                        resContactRecordFunc, resContactTileFunc);
    // The contact records do not refer to the regions and outlive them, but the tiles still carry
    // region addresses until their marks are cleared.
    ExtFreeRegionList(regions);
}

void resContactResidues(TileType type, TileType residues[3])
{
    DBTypeResidues(type, residues);
}

void resDissolveContacts(ResContactPoint *list)
{
    for (ResContactPoint *c = list; c != nullptr; c = c->next) {
        TileType type = c->tileType;
        if (type == 0)
            TxError("Error in Contact Dissolving for %s \n", ResNetName);
        // A contact whose layer mask includes a transistor type is left whole, so that the
        // transistor stays in the cell to be recorded.
        TileTypeBitMask images = DBLayerTypeMaskTbl[type];
        TTMaskAndMask(&images, &ExtCurStyle->transTypes);
        if (!TTMaskIsZero(&images))
            continue;
        TileType residues[3];
        resContactResidues(type, residues);
        // The contact is erased before its residues are painted, so that they land on cleared
        // ground; residue slots that are not above 0 are unused and skipped.
        DBEraseRect(ResDef, &c->rect, type);
        for (int k : {1, 2, 0})
            if (residues[k] > 0)
                DBPaintRect(ResDef, &c->rect, residues[k]);
        int plane = DBTypePlaneTbl[type];
        if (plane >= PL_TECHDEPBASE) {
            Tile *tp = TiSrPoint(nullptr, ResDef->cd_planes[plane], &c->rect.r_ll);
            if (TiGetType(tp) == type)
                TxError("Error in Contact Preprocess Routines\n");
        }
    }
}

// Looks at a record without making one. Making one would end a tile's ExtUnvisited state, and the
// search for transistors would then pass over it.
static ResTileInfo *resInfoIfAny(Tile *tile)
{
    ClientData c = TiGetClient(tile);
    return c == ExtUnvisited ? nullptr : (ResTileInfo *)c;
}

// Marks (or, with clear, unmarks) the source region: the tiles joined to
// the start through tiles of exactly its type.
static void resFloodSource(Tile *start, bool clear)
{
    TileType type = TiGetType(start);
    StackPush((ClientData)start, resTileStack);
    while (StackLook(resTileStack) != nullptr) {
        Tile *tile = (Tile *)StackPop(resTileStack);
        ResTileInfo *info = resGetTileInfo(tile);
        // A tile can be pushed by several neighbours before it is popped; the later pops find it
        // already in the wanted state and stop here.
        if (clear ? !(info->status & RES_TILE_SOURCE) : (info->status & RES_TILE_SOURCE))
            continue;
        if (clear)
            info->status &= ~RES_TILE_SOURCE;
        else
            info->status |= RES_TILE_SOURCE;
        auto visit = [&](Tile *tp) {
            if (TiGetType(tp) != type)
                return;
            ResTileInfo *ni = resInfoIfAny(tp);
            bool marked = ni != nullptr && (ni->status & RES_TILE_SOURCE);
            if (clear ? marked : !marked)
                StackPush((ClientData)tp, resTileStack);
        };
        Tile *tp;
        for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp)) visit(tp);
        for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp)) visit(tp);
        for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp)) visit(tp);
        for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp)) visit(tp);
    }
}

// Called for unvisited tiles, but makes a transistor only for the first tile of each region; the
// fill below hands the record to the rest. Returns 0 so that the search goes on.
int resTransistorRecordFunc(Tile *tile, ClientData pList)
{
    ResTileInfo *info = resGetTileInfo(tile);
    TileType type = TiGetType(tile);
    const ExtractStyle *s = ExtCurStyle;
    if (!TTMaskHasType(&s->transTypes, type))
        return 0;
    if (resTileStack == nullptr)
        resTileStack = StackNew(64);
    // Zeroed memory matters: resProcessTile and resTerminalBreakpoint take null terminals as not
    // yet made, and the sizes are summed from 0.
    ResTransistor *t = (ResTransistor *)callocZamix(sizeof(ResTransistor));
    TiToRect(tile, &t->rect);
    t->tile = tile;
    t->tileType = type;
    ResTransistor **list = (ResTransistor **)pList;
    t->next = *list;
    *list = t;
    info->transistor = t;
    info->status |= RES_TILE_TRANSISTOR;

    // The source: the first terminal-type neighbour, top (right to left),
    // bottom (left to right), right (top down), left (bottom up); its side
    // is named as that neighbour sees the transistor.
    const TileTypeBitMask *term = &s->transTermTypes[type];
    Tile *source = nullptr, *tp;
    int side = 0;
    for (tp = RT(tile); source == nullptr && RIGHT(tp) > LEFT(tile); tp = BL(tp))
        if (TTMaskHasType(term, TiGetType(tp))) source = tp, side = 8;
    for (tp = LB(tile); source == nullptr && LEFT(tp) < RIGHT(tile); tp = TR(tp))
        if (TTMaskHasType(term, TiGetType(tp))) source = tp, side = 16;
    for (tp = TR(tile); source == nullptr && TOP(tp) > BOTTOM(tile); tp = LB(tp))
        if (TTMaskHasType(term, TiGetType(tp))) source = tp, side = 4;
    for (tp = BL(tile); source == nullptr && BOTTOM(tp) < TOP(tile); tp = RT(tp))
        if (TTMaskHasType(term, TiGetType(tp))) source = tp, side = 1;
    if (source != nullptr) {
        info->sourceSides |= side;
        // Marking the whole source region lets other tiles of the transistor recognise it too,
        // even where they meet a different tile of it.
        resFloodSource(source, false);
    }

    // The transistor region, each tile noting the sides on which it meets
    // the source region.
    StackPush((ClientData)tile, resTileStack);
    while (StackLook(resTileStack) != nullptr) {
        Tile *x = (Tile *)StackPop(resTileStack);
        ResTileInfo *xi = resGetTileInfo(x);
        const TileTypeBitMask *xterm = &s->transTermTypes[TiGetType(x)];
        auto visit = [&](Tile *n, int bit) {
            if (TiGetType(n) == type && TiGetClient(n) == ExtUnvisited) {
                // Making the record before the push takes the tile out of ExtUnvisited, so it is
                // pushed once and joins one transistor.
                ResTileInfo *ni = resGetTileInfo(n);
                ni->transistor = t;
                ni->status |= RES_TILE_TRANSISTOR;
                StackPush((ClientData)n, resTileStack);
            } else if (TTMaskHasType(xterm, TiGetType(n))) {
                ResTileInfo *ni = resInfoIfAny(n);
                if (ni != nullptr && (ni->status & RES_TILE_SOURCE))
                    xi->sourceSides |= bit;
            }
        };
        for (tp = RT(x); RIGHT(tp) > LEFT(x); tp = BL(tp)) visit(tp, 8);
        for (tp = LB(x); LEFT(tp) < RIGHT(x); tp = TR(tp)) visit(tp, 16);
        for (tp = TR(x); TOP(tp) > BOTTOM(x); tp = LB(tp)) visit(tp, 4);
        for (tp = BL(x); BOTTOM(tp) < TOP(x); tp = RT(tp)) visit(tp, 1);
    }
    // The marks last for one transistor only: the region that is source here may be the other
    // terminal of the next one.
    if (source != nullptr)
        resFloodSource(source, true);
    return 0;
}

void resAttachContactTiles(ResContactPoint *list)
{
    for (ResContactPoint *c = list; c != nullptr; c = c->next) {
        Point centre = {c->x, c->y};
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
            Tile *tp = TiSrPoint(nullptr, ResDef->cd_planes[p], &centre);
            if (tp == nullptr) {
                TxError("Error: setting contact tile to null\n");
                continue;
            }
            // A dissolved contact shows up as its component layers, so a plane counts only if the
            // tile under the centre has one of those types.
            if (!TTMaskHasType(&DBComponentTbl[c->tileType], TiGetType(tp)))
                continue;
            if (c->tileCount >= 3) {
                TxError("Error: Not enough space allocated for contact nodes\n");
                continue;
            }
            // A slot in tiles goes with the same slot in nodes, three at most. The element on the
            // tile's own list is what leads resProcessTile to the contact.
            c->tiles[c->tileCount++] = tp;
            ResContactElement *e = (ResContactElement *)mallocZamix(sizeof(ResContactElement));
            e->contact = c;
            ResTileInfo *info = resGetTileInfo(tp);
            e->next = info->contacts;
            info->contacts = e;
        }
    }
}

// Takes over the found list and frees it. The copy can note one transistor tile several times,
// once for each net tile touching it; RES_TILE_SIZED lets the first note count and drops the
// others.
void resMatchTransistors(ResFoundTransistor *found, ResTransistor *list, CellDef *def)
{
    while (found != nullptr) {
        ResFoundTransistor *f = found;
        found = f->next;
        int plane = DBTypePlaneTbl[f->tileType];
        Tile *tp = plane >= PL_TECHDEPBASE ? TiSrPoint(nullptr, def->cd_planes[plane], &f->rect.r_ll)
                                           : nullptr;
        ResTileInfo *info = tp != nullptr ? resInfoIfAny(tp) : nullptr;
        if (info == nullptr || info->transistor == nullptr
            || !TTMaskHasType(&ExtCurStyle->transTypes, TiGetType(tp))) {
            TxError("Bad Transistor Location at %d,%d\n", f->rect.r_xbot, f->rect.r_ybot);
        } else if (!(info->status & RES_TILE_SIZED)) {
            info->status |= RES_TILE_SIZED;
            ResTransistor *t = info->transistor;
            t->perimeter += f->perimeter;
            t->length += f->sdPerimeter;
            t->area += (long long)(f->rect.r_xtop - f->rect.r_xbot) * (f->rect.r_ytop - f->rect.r_ybot);
            t->tileCount++;
        }
        freeZamix(f);
    }
    for (ResTransistor *t = list; t != nullptr; t = t->next) {
        if (t->tileCount <= 0)
            continue;
        if (t->length != 0) {
            // Until here length holds the summed edges toward connected neighbours. One tile 8
            // wide and 2 long with 4 units of such edge has perimeter 20: length 4 / 2 = 2 and
            // width (20 - 4) >> 1 = 8. Over several tiles the length is averaged while the width
            // adds up.
            int sum = t->length;
            t->length = sum / (2 * t->tileCount);
            t->width = (t->perimeter - sum) >> 1;
        } else {
            // With no such edges the sides are solved from perimeter P and area A, using w + l = P
            // / 2 and w * l = A. For P = 20 and A = 16, p is 5 and d is 9, so width is 5 + 3 = 8
            // and length 2. A negative d counts as 0.
            float p = t->perimeter / 4.0f;
            float d = p * p - (float)t->area;
            t->width = (int)(p + std::sqrt(d > 0 ? d : 0.0f));
            t->length = (t->perimeter - 2 * t->width) >> 1;
        }
    }
}

// With RES_NET_DRIVEPOINT the walk starts on the tile at the drive point itself. Otherwise that
// point must lie on a transistor, and the walk starts on the first terminal tile beside it,
// searched left, right, top, bottom. When the result is null, out may be unset.
Tile *resFindStartTile(ResNetParamsRec *params, Point *out)
{
    if (params->drivePoint == nullptr || params->startType <= 0 || params->startType >= DBNumTypes)
        return nullptr;
    int plane = DBTypePlaneTbl[params->startType];
    if (plane < PL_TECHDEPBASE)
        return nullptr;
    Point p = *params->drivePoint;
    Tile *tile = TiSrPoint(nullptr, ResDef->cd_planes[plane], &p);
    if (params->flags & RES_NET_DRIVEPOINT) {
        *out = p;
        return TiGetType(tile) == TT_SPACE ? nullptr : tile;
    }
    const ExtractStyle *s = ExtCurStyle;
    TileType type = TiGetType(tile);
    if (!TTMaskHasType(&s->transTypes, type)) {
        TxError("Couldn't find transistor at %d %d\n", p.p_x, p.p_y);
        return nullptr;
    }
    const TileTypeBitMask *term = &s->transTermTypes[type];
    Tile *tp;
    for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
        if (TTMaskHasType(term, TiGetType(tp))) {
            out->p_x = LEFT(tile);
            out->p_y = (std::max(BOTTOM(tp), BOTTOM(tile)) + std::min(TOP(tp), TOP(tile))) >> 1;
            return tp;
        }
    for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
        if (TTMaskHasType(term, TiGetType(tp))) {
            out->p_x = RIGHT(tile);
            out->p_y = (std::max(BOTTOM(tp), BOTTOM(tile)) + std::min(TOP(tp), TOP(tile))) >> 1;
            return tp;
        }
    for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
        if (TTMaskHasType(term, TiGetType(tp))) {
            out->p_y = TOP(tile);
            out->p_x = (std::max(LEFT(tp), LEFT(tile)) + std::min(RIGHT(tp), RIGHT(tile))) >> 1;
            return tp;
        }
    for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
        if (TTMaskHasType(term, TiGetType(tp))) {
            out->p_y = BOTTOM(tile);
            out->p_x = (std::max(LEFT(tp), LEFT(tile)) + std::min(RIGHT(tp), RIGHT(tile))) >> 1;
            return tp;
        }
    return nullptr;
}

// Planes that can hold no transistor type are skipped. The first transistor tile found decides the
// answer, even if it has no record and the result is null.
ResTransistor *resFindTransistorAt(const Point *p)
{
    const TileTypeBitMask *trans = &ExtCurStyle->transTypes;
    for (int plane = PL_TECHDEPBASE; plane < DBNumPlanes; plane++) {
        if (!TTMaskIntersect(&DBPlaneTypes[plane], trans))
            continue;
        Tile *tp = TiSrPoint(nullptr, ResDef->cd_planes[plane], p);
        if (TTMaskHasType(trans, TiGetType(tp))) {
            ResTileInfo *info = resInfoIfAny(tp);
            return info != nullptr ? info->transistor : nullptr;
        }
    }
    return nullptr;
}

// wiring: the three operations of the wiring tool: picking the wire's
// material and width, adding a leg, and placing a contact to switch
// material.  The box marks where the next leg starts; the selection shows
// what was just made.

#include <algorithm>

#include "wiring/wireInt.h"

#include "dbwind/dbwind.h"
#include "select/select.h"
#include "textio/textio.h"
#include "utils/utils.h"
#include "windows/windows.h"

// Keeps the wire's current parameters and turns them into paint. A pick sets material and width, a
// leg runs from the box towards an end point, and a contact calls the pick itself and then joins
// the old material to the new one. The box carries the position from one operation to the next,
// and WireLastDir tells the contact which end of the box is the wire's far end. Positions are
// worked out in root coordinates and turned into edit cell coordinates just before painting.
// Parameter changes are passed to WireRememberForUndo once they are complete.
TileType WireType = TT_SPACE;
int WireWidth = 0;
int WireLastDir = 0;

// A rectangle with no width or no height counts as empty, as does one whose sides are crossed.
static bool wireEmpty(const Rect &r)
{
    return r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop;
}

// ---- finding the root use ----

struct WireFindRoot {
    CellDef *def;
    CellUse *found;
};

static int wireFindRootFunc(WindowRec *w, ClientData cdata)
{
    WireFindRoot *f = (WireFindRoot *) cdata;
    CellUse *root = (CellUse *) w->w_surface;
    // Returning 0 lets the search go on to the next window; the 1 below ends it, so the first
    // match is the one kept.
    if (root == nullptr || root->cu_def != f->def) return 0;
    f->found = root;
    return 1;
}

CellUse *WindFindRootUse(CellDef *def)
{
    WireFindRoot f = {def, nullptr};
    // A null def skips the search and gives NULL, so callers must be ready for NULL in either
    // case.
    if (def != nullptr) WindSearch(DBWclientID, nullptr, nullptr, wireFindRootFunc, (ClientData) &f);
    return f.found;
}

// A search context over area in the root use, identity transform.
static HierContext wireContext(CellUse *rootUse, const Rect &area)
{
    HierContext scx;
    scx.scx_use = rootUse;
    scx.scx_x = scx.scx_y = 0;
    scx.scx_area = area;
    scx.scx_trans = GeoIdentityTransform;
    return scx;
}

// What every change of the edit cell ends with: labels retyped, the area
// redrawn for the layers changed and queued for checking, the bounding box
// made anew.
static void wireChanged(CellDef *def, Rect *area, TileTypeBitMask *mask)
{
    // Both callers pass the area in the edit cell's coordinates, and a mask holding each type they
    // painted.
    DBFixLabelTypes(def, area);
    DBWAreaChanged(def, area, -1, mask);
    DBQueueCheck(def, TT_CHECKPAINT, area);
    DBRecomputeCellBbox(def);
}

// ---- picking the material ----

// The first candidate after the current type, wrapping round to the first
// type that can be a wire.
static TileType wireNextType(const TileTypeBitMask *candidates)
{
    int first = TT_MAGNET; // space and the checker's types are never wires
    int n = DBNumTypes - first;
    if (n <= 0) return TT_SPACE;
    // Starting one past the current type makes repeated picks at one spot step through the
    // materials there. The current type is tried last, so it comes back when it is the only
    // candidate. If it is the last type of all, the remainder below brings the start round to
    // first.
    int start = (WireType >= first && WireType < DBNumTypes) ? WireType + 1 : first;
    for (int i = 0; i < n; i++) {
        int t = first + (start - first + i) % n;
        if (TTMaskHasType(candidates, t)) return t;
    }
    return TT_SPACE;
}

void WirePickType(TileType type, int width)
{
    // A given type is taken as it is, with its width: the cursor, the selection and the box play
    // no part.
    if (type >= 0) {
        WireType = type;
        WireWidth = width;
        WireLastDir = -1;
        WireRememberForUndo();
        return;
    }

    Point point;
    Rect square;
    WindowRec *w = DBWGetPoint(&point, &square);
    if (w == nullptr) {
        TxError("Can't use cursor to select wiring material unless\n");
        TxError("    cursor is in a layout window.\n");
        return;
    }
    CellUse *rootUse = (CellUse *) w->w_surface;
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;

    TileTypeBitMask candidates;
    DBTreeSrTypeMask(rootUse, &square, data->windowMask, &candidates);
    // Layers hidden in this window are dropped, so a pick can't land on paint the user doesn't
    // see.
    TTMaskAndMask(&candidates, &data->visibleTypes);
    TTMaskAndMask(&candidates, &DBAllButSpaceAndDRCBits);
    if (TTMaskIsZero(&candidates)) {
        TxError("There's no material visible underneath the cursor.\n");
        return;
    }
    TileType newType = wireNextType(&candidates);

    // The widest rectangle of the material around the cursor sets the width.
    Rect chunk;
    SelectClear();
    HierContext scx = wireContext(rootUse, square);
    SelectChunk(&scx, newType, data->windowMask, &chunk, false);
    // Without a usable chunk the cursor's own square stands in, which keeps the width above zero
    // as long as that square isn't empty.
    if (wireEmpty(chunk)) chunk = square;
    // The shorter side is taken as the wire's width: a chunk 4 by 30 gives 4.
    width = std::min(chunk.r_xtop - chunk.r_xbot, chunk.r_ytop - chunk.r_ybot);

    // A width by width box at the cursor, kept inside the chunk.
    Rect box;
    // An odd width can't be centred on a grid point, so it is built round the cursor's square: a
    // square one unit wide grows by 1 on each side for width 3. An even width is centred on the
    // point: width 4 at x 10 gives 8 to 12.
    if (width & 1) {
        box = square;
        box.r_xbot -= width / 2;
        box.r_ybot -= width / 2;
        box.r_xtop += width / 2;
        box.r_ytop += width / 2;
    } else {
        box.r_xbot = point.p_x - width / 2;
        box.r_ybot = point.p_y - width / 2;
        box.r_xtop = box.r_xbot + width;
        box.r_ytop = box.r_ybot + width;
    }
    // The four tests slide the box without resizing it. As width is no more than either side of
    // the chunk, a slide that mends one side can't push the opposite one out. With a chunk from 0
    // to 4 and width 4, a box from -1 to 3 becomes 0 to 4.
    if (box.r_xbot < chunk.r_xbot) {
        box.r_xtop += chunk.r_xbot - box.r_xbot;
        box.r_xbot = chunk.r_xbot;
    }
    if (box.r_ybot < chunk.r_ybot) {
        box.r_ytop += chunk.r_ybot - box.r_ybot;
        box.r_ybot = chunk.r_ybot;
    }
    if (box.r_xtop > chunk.r_xtop) {
        box.r_xbot -= box.r_xtop - chunk.r_xtop;
        box.r_xtop = chunk.r_xtop;
    }
    if (box.r_ytop > chunk.r_ytop) {
        box.r_ybot -= box.r_ytop - chunk.r_ytop;
        box.r_ytop = chunk.r_ytop;
    }

    // Cleared again so that just the box-sized piece of the new material ends up selected.
    SelectClear();
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, newType);
    scx.scx_area = box;
    SelectArea(&scx, &mask, data->windowMask);
    DBWSetBox(rootUse->cu_def, &box);

    // Set only now, so the error returns above leave the old parameters in force.
    WireType = newType;
    WireWidth = width;
    TxPrintf("Using %s wires %d units wide.\n", DBTypeLongNameTbl[newType], width);
    // No leg has been drawn in this material yet; -1 matches no direction in WireAddContact's
    // switch, which then leaves the box untrimmed.
    WireLastDir = -1;
    WireRememberForUndo();
}

// ---- adding a leg ----

// The distance from the box's sides to a coordinate outside them, 0 inside.
static int wireOutside(int lo, int hi, int c)
{
    // For a box from 0 to 4, a coordinate of 10 gives 6, -3 gives 3, and 2 gives 0.
    if (c - hi >= 0) return c - hi;
    if (lo - c >= 0) return lo - c;
    return 0;
}

void WireAddLeg(Rect *startBox, Point *endPoint, int direction)
{
    if (WireType == TT_SPACE) {
        TxError("Can't add a new wire leg:  no wiring material selected.\n");
        return;
    }
    Rect box;
    if (startBox != nullptr) {
        box = *startBox;
    } else {
        CellDef *boxRoot;
        if (!DBWGetBox(&boxRoot, &box)) {
            TxError("No box!  Before wiring a leg, you must set the box\n");
            TxError("    to indicate where the leg starts.\n");
            return;
        }
        // The leg is painted through RootToEditTransform, which has meaning only for positions in
        // the edit cell's root.
        if (boxRoot != EditRootDef) {
            TxError("The box must be on the edit cell so it can be used\n");
            TxError("    as the starting point for a wire leg.\n");
            return;
        }
    }
    Point end;
    if (endPoint != nullptr) {
        end = *endPoint;
    } else {
        WindowRec *w = DBWGetPoint(&end, nullptr);
        if (w == nullptr || ((CellUse *) w->w_surface)->cu_def != EditRootDef) {
            TxError("Before wiring, must place cursor over edit cell to\n");
            TxError("    indicate endpoint of new wire leg.\n");
            return;
        }
    }

    // The axis on which the end lies farther out wins, and a tie goes to vertical. For a box from
    // 0 to 4 both ways and an end at (10, 7), dx is 6 and dy is 3, so the leg is horizontal.
    if (direction == WIRE_CHOOSE) {
        int dx = wireOutside(box.r_xbot, box.r_xtop, end.p_x);
        int dy = wireOutside(box.r_ybot, box.r_ytop, end.p_y);
        direction = dx > dy ? WIRE_HORIZONTAL : WIRE_VERTICAL;
    }

    int width = WireWidth;
    Rect leg;
    int dir;
    if (direction == WIRE_HORIZONTAL) {
        // The leg begins at the box's side, not inside it, so only new ground is painted.
        if (end.p_x > box.r_xtop) {
            leg.r_xbot = box.r_xtop;
            leg.r_xtop = end.p_x;
            dir = GEO_EAST;
        } else if (end.p_x < box.r_xbot) {
            leg.r_xbot = end.p_x;
            leg.r_xtop = box.r_xbot;
            dir = GEO_WEST;
        } else {
            // The end lies level with the box on this axis, so there is no leg; paint, box and
            // parameters all stay as they were.
            return;
        }
        // Centred on the end point, then held within the box so the leg joins the previous one.
        // With a box from 0 to 10, width 4 and an end at y 9, the bottom goes from 7 back to 6 and
        // the leg spans 6 to 10.
        leg.r_ybot = end.p_y - width / 2;
        if (leg.r_ybot < box.r_ybot)
            leg.r_ybot = box.r_ybot;
        else if (leg.r_ybot > box.r_ytop - width)
            leg.r_ybot = box.r_ytop - width;
        leg.r_ytop = leg.r_ybot + width;
    } else {
        if (end.p_y > box.r_ytop) {
            leg.r_ybot = box.r_ytop;
            leg.r_ytop = end.p_y;
            dir = GEO_NORTH;
        } else if (end.p_y < box.r_ybot) {
            leg.r_ybot = end.p_y;
            leg.r_ytop = box.r_ybot;
            dir = GEO_SOUTH;
        } else {
            return;
        }
        leg.r_xbot = end.p_x - width / 2;
        // Both tests run here, so on a box narrower than the wire the second decides: a box from 0
        // to 2 with width 4 gives a leg from -2 to 2.
        if (leg.r_xbot < box.r_xbot) leg.r_xbot = box.r_xbot;
        if (leg.r_xbot > box.r_xtop - width) leg.r_xbot = box.r_xtop - width;
        leg.r_xtop = leg.r_xbot + width;
    }

    CellDef *def = EditCellUse->cu_def;
    Rect editLeg;
    GeoTransRect(&RootToEditTransform, &leg, &editLeg);
    DBPaintRect(def, &editLeg, WireType);
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, WireType);
    wireChanged(def, &editLeg, &mask);

    // The wire material around the new leg, for the far end of the leg.
    Rect chunk = leg;
    CellUse *rootUse = WindFindRootUse(EditRootDef);
    // With no window on the edit root, chunk stays equal to the leg and the box below can't reach
    // back past it.
    if (rootUse != nullptr) {
        SelectClear();
        HierContext scx = wireContext(rootUse, leg);
        SelectChunk(&scx, WireType, 0, &chunk, false);
        if (wireEmpty(chunk)) chunk = leg;
    }
    Rect nb = leg;
    // The box should be a full width long at the far end, so that a leg turning off sideways has
    // room. A short leg reaches back into the older wire: width 4, a north leg from 0 to 2 and
    // wire from -10 give -2 to 2. A long leg is cut down: 0 to 20 gives 16 to 20.
    switch (dir) {
    case GEO_NORTH:
        nb.r_ybot = std::min(nb.r_ybot, chunk.r_ybot);
        if (nb.r_ytop - nb.r_ybot > width) nb.r_ybot = nb.r_ytop - width;
        break;
    case GEO_SOUTH:
        nb.r_ytop = std::max(nb.r_ytop, chunk.r_ytop);
        if (nb.r_ytop - nb.r_ybot > width) nb.r_ytop = nb.r_ybot + width;
        break;
    case GEO_EAST:
        nb.r_xbot = std::min(nb.r_xbot, chunk.r_xbot);
        if (nb.r_xtop - nb.r_xbot > width) nb.r_xbot = nb.r_xtop - width;
        break;
    default:
        nb.r_xtop = std::max(nb.r_xtop, chunk.r_xtop);
        if (nb.r_xtop - nb.r_xbot > width) nb.r_xtop = nb.r_xbot + width;
        break;
    }
    DBWSetBox(EditRootDef, &nb);
    WireLastDir = dir;
    WireRememberForUndo();
}

// ---- placing a contact ----

// The first contact rule between the two layers, with the surround each
// needs; NULL when there is none.
static const WireContact *wireFindContact(TileType oldType, TileType newType, int *oldSurround,
                                          int *newSurround)
{
    // A rule serves both ways, and the surrounds are swapped to match, so the caller's old and new
    // stay right. The first match in table order wins; with no match the two outputs are left
    // unset.
    for (int i = 0; i < wireNumContacts; i++) {
        const WireContact &c = wireContacts[i];
        if (c.con_layer1 == oldType && c.con_layer2 == newType) {
            *oldSurround = c.con_surround1;
            *newSurround = c.con_surround2;
            return &c;
        }
        if (c.con_layer2 == oldType && c.con_layer1 == newType) {
            *oldSurround = c.con_surround2;
            *newSurround = c.con_surround1;
            return &c;
        }
    }
    return nullptr;
}

// A negative amount shrinks the rectangle, which WireAddContact uses to get the cut.
static void wireGrow(Rect *r, int by)
{
    r->r_xbot -= by;
    r->r_ybot -= by;
    r->r_xtop += by;
    r->r_ytop += by;
}

void WireAddContact(TileType type, int width)
{
    CellDef *boxRoot;
    Rect area;
    // The box has to be read before the pick below, because a pick from the cursor moves it.
    if (!DBWGetBox(&boxRoot, &area)) {
        TxError("No box!  To place a contact, you must first use\n");
        TxError("    the box to mark the previous leg of the wire,\n");
        TxError("    at the end of which the contact will be placed.\n");
        return;
    }
    if (boxRoot != EditRootDef) {
        TxError("The box must be on the edit cell; it marks the wire\n");
        TxError("    leg at the end of which a contact will be placed.\n");
        return;
    }
    TileType oldType = WireType;
    // Saved now, since the pick overwrites both the material and the direction.
    int oldDir = WireLastDir;
    WirePickType(type, width);
    // A pick that found nothing leaves WireType alone, so it ends here too.
    if (WireType == oldType) {
        TxError("The new wiring layer is the same as the old one, so\n");
        TxError("    there's no need for a contact.\n");
        return;
    }
    int oldSurround, newSurround;
    const WireContact *con = wireFindContact(oldType, WireType, &oldSurround, &newSurround);
    // The pick still stands at this point: the new material is current although no contact is
    // placed.
    if (con == nullptr) {
        TxError("Sorry, but the technology file doesn't define a contact\n");
        TxError("    between \"%s\" and \"%s\".\n", DBTypeLongNameTbl[oldType],
                DBTypeLongNameTbl[WireType]);
        return;
    }

    // The contact and the old layer's surround, centred on the box where
    // the box is too small, at the far end of the previous leg.
    int size = con->con_size + 2 * oldSurround;
    int w = area.r_xtop - area.r_xbot;
    if (w < size) {
        // When the shortfall is odd, the extra unit goes to the right or top: 0 to 1 grown to 4
        // becomes -1 to 3.
        area.r_xbot -= (size - w) / 2;
        area.r_xtop = area.r_xbot + size;
    }
    int h = area.r_ytop - area.r_ybot;
    if (h < size) {
        area.r_ybot -= (size - h) / 2;
        area.r_ytop = area.r_ybot + size;
    }
    // Trims along the leg's direction only, keeping its far end: a north leg from 0 to 20 with
    // size 4 leaves 16 to 20. Across the leg the area keeps its width, so a wide wire gets a wide
    // contact.
    switch (oldDir) {
    case GEO_NORTH: area.r_ybot = std::max(area.r_ybot, area.r_ytop - size); break;
    case GEO_EAST: area.r_xbot = std::max(area.r_xbot, area.r_xtop - size); break;
    case GEO_SOUTH: area.r_ytop = std::min(area.r_ytop, area.r_ybot + size); break;
    case GEO_WEST: area.r_xtop = std::min(area.r_xtop, area.r_xbot + size); break;
    default: break;
    }

    CellDef *def = EditCellUse->cu_def;
    Rect editArea, cut;
    GeoTransRect(&RootToEditTransform, &area, &editArea);
    cut = editArea;
    // Taking the old surround off here means that growing the cut by it again below gives back
    // exactly this area.
    wireGrow(&cut, -oldSurround);
    Rect changed = editArea;
    TileTypeBitMask mask;
    TTMaskSetOnlyType(&mask, con->con_type);
    DBPaintRect(def, &cut, con->con_type);
    const TileType layers[2] = {con->con_layer1, con->con_layer2};
    const int surrounds[2] = {con->con_surround1, con->con_surround2};
    for (int i = 0; i < 2; i++) {
        // A layer that needs no surround is neither painted nor added to the mask.
        if (surrounds[i] == 0) continue;
        Rect r = cut;
        wireGrow(&r, surrounds[i]);
        DBPaintRect(def, &r, layers[i]);
        // The new layer's surround may be larger than the old one's and reach past the contact's
        // area, so the changed area must grow with it.
        GeoInclude(&r, &changed);
        TTMaskSetType(&mask, layers[i]);
    }
    wireChanged(def, &changed, &mask);

    // The contact and its surrounds become the selection, in root terms.
    Rect rootCut;
    GeoTransRect(&EditToRootTransform, &cut, &rootCut);
    SelectClear();
    CellUse *rootUse = WindFindRootUse(EditRootDef);
    if (rootUse != nullptr) {
        HierContext scx = wireContext(rootUse, rootCut);
        TileTypeBitMask one;
        TTMaskSetOnlyType(&one, con->con_type);
        SelectArea(&scx, &one, 0);
        for (int i = 0; i < 2; i++) {
            if (surrounds[i] == 0) continue;
            // Started afresh on each pass, as wireGrow works in place and the two surrounds would
            // otherwise add up.
            scx.scx_area = rootCut;
            wireGrow(&scx.scx_area, surrounds[i]);
            TTMaskSetOnlyType(&one, layers[i]);
            SelectArea(&scx, &one, 0);
        }
    }
    // The box covers the cut and the new material's surround, ready for the next leg: a cut of 2
    // with a surround of 2 gives a box of 6. The pick has already recorded the parameters for
    // undo.
    Rect nb = rootCut;
    wireGrow(&nb, newSurround);
    DBWSetBox(EditRootDef, &nb);
}

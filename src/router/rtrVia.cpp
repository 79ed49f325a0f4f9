// Via minimisation: a short wire of one routing layer between two contacts
// is replaced by the other layer where nothing else touches it, and every
// contact that then joins only one layer is removed, its wires repaired
// across it.

#include <vector>

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "netmenu/netmenu.h"
#include "signals/signals.h"

namespace {

struct Replacement {
    Rect erase;     // of the other layer
    Rect paint;     // of the target layer
};

struct ViaPass {
    CellDef *def;
    TileType target, other;
    int widthDiff;
    std::vector<Replacement> wires;
    std::vector<Rect> contacts;
};

bool isRouterContact(TileType t)
{
    return t >= 0 && t < TT_MAXTYPES && TTMaskHasType(&DBLayerTypeMaskTbl[RtrContactType], t);
}

PlaneMask routingPlanes()
{
    return DBTypePaintPlanesTbl[RtrLayer1Type] | DBTypePaintPlanesTbl[RtrLayer2Type];
}

int collectFunc(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *) cdata)->push_back(tile);
    return 0;
}

// The tiles of the given types on the routing layers' planes overlapping
// the area.
std::vector<Tile *> tilesIn(CellDef *def, const Rect &area, const TileTypeBitMask &types)
{
    std::vector<Tile *> out;
    PlaneMask planes = routingPlanes();
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(planes, p))
            DBSrPaintArea(nullptr, def->cd_planes[p], &area, &types, collectFunc, (ClientData) &out);
    return out;
}

// Touching: sharing area or a stretch of edge, not only a corner.
bool touches(const Rect &a, const Rect &b)
{
    int ix = std::min(a.r_xtop, b.r_xtop) - std::max(a.r_xbot, b.r_xbot);
    int iy = std::min(a.r_ytop, b.r_ytop) - std::max(a.r_ybot, b.r_ybot);
    return ix >= 0 && iy >= 0 && (ix > 0 || iy > 0);
}

bool overlaps(const Rect &a, const Rect &b)
{
    return a.r_xbot < b.r_xtop && a.r_xtop > b.r_xbot && a.r_ybot < b.r_ytop && a.r_ytop > b.r_ybot;
}

Rect grown(const Rect &r, int dx, int dy)
{
    return {{r.r_xbot - dx, r.r_ybot - dy}, {r.r_xtop + dx, r.r_ytop + dy}};
}

int chainFunc(Tile *tile, RtrPathElem *path)
{
    ViaPass *pass = (ViaPass *) path->pe_ctx->tc_cdata;
    Tile *c0 = tile;
    Tile *c1 = path->pe_prev != nullptr ? path->pe_prev->pe_tile : nullptr;
    Tile *c2 = c1 != nullptr && path->pe_prev->pe_prev != nullptr ? path->pe_prev->pe_prev->pe_tile
                                                                   : nullptr;
    if (c1 == nullptr || c2 == nullptr) return 0;
    if (!isRouterContact(TiGetType(c0)) || !isRouterContact(TiGetType(c2))
        || TiGetType(c1) != pass->other)
        return 0;
    Rect r0, r1, r2;
    TiToRect(c0, &r0);
    TiToRect(c1, &r1);
    TiToRect(c2, &r2);

    int dx = pass->widthDiff, dy = pass->widthDiff;
    if (pass->widthDiff < 0) {
        if (r1.r_ytop == r0.r_ybot || r1.r_ytop == r2.r_ybot) dy = 0;
        if (r1.r_xtop == r0.r_xbot || r1.r_xtop == r2.r_xbot) dx = 0;
    }
    Rect paint = r1;
    paint.r_xtop += dx;
    paint.r_ytop += dy;

    // Nothing else of either layer may meet the wire or its replacement:
    // the wire's other neighbours of its own layer would be cut off, and
    // anything of the target layer would be joined to it.
    TileTypeBitMask both;
    TTMaskSetOnlyType(&both, pass->target);
    TTMaskSetType(&both, pass->other);
    Rect search = grown(r1, 1, 1);
    GeoInclude(&paint, &search);
    search = grown(search, 1, 1);
    Rect widened = grown(r1, 1, 0);
    for (Tile *tp : tilesIn(pass->def, search, both)) {
        if (tp == c1) continue;
        Rect r;
        TiToRect(tp, &r);
        if (TiGetType(tp) == pass->other) {
            if (touches(r, r1) || overlaps(r, widened)) return 0;
        } else if (touches(r, paint) || overlaps(r, widened)) {
            return 0;
        }
    }
    // Nor may the new wire come nearer than its layer's separations to
    // anything but the two contacts it joins.
    bool metal = pass->target == RtrLayer1Type;
    const TileTypeBitMask &near = metal ? RtrLayer1Obstacles : RtrLayer2Obstacles;
    const int *seps = metal ? RtrLayer1Seps : RtrLayer2Seps;
    int reach = 0;
    for (TileType t = 0; t < TT_MAXTYPES; t++)
        if (TTMaskHasType(&near, t)) reach = std::max(reach, seps[t]);
    Rect around = grown(paint, reach, reach);
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        std::vector<Tile *> found;
        DBSrPaintArea(nullptr, pass->def->cd_planes[p], &around, &near, collectFunc,
                      (ClientData) &found);
        for (Tile *tp : found) {
            if (tp == c1 || tp == c0 || tp == c2) continue;
            Rect r;
            TiToRect(tp, &r);
            if (isRouterContact(TiGetType(tp)) && (overlaps(r, r0) || overlaps(r, r2))) continue;
            int dx = std::max(r.r_xbot - paint.r_xtop, paint.r_xbot - r.r_xtop);
            int dy = std::max(r.r_ybot - paint.r_ytop, paint.r_ybot - r.r_ytop);
            int sep = seps[TiGetType(tp)];
            if (dx < sep && dy < sep) return 0;
        }
    }
    pass->contacts.push_back(r0);
    pass->contacts.push_back(r2);
    pass->wires.push_back({r1, paint});
    return 0;
}

int labelFunc(Rect *rect, const char *, Label *label, ClientData cdata)
{
    ViaPass *pass = (ViaPass *) cdata;
    Rect start = grown(*rect, 1, 1);
    RtrTraverse(pass->def, &start, &DBConnectTbl[label->lab_type], DBConnectTbl, &TiPlaneRect,
                chainFunc, (ClientData) pass);
    return 0;
}

int netFunc(char *name, bool firstOfNet, ClientData cdata)
{
    if (!firstOfNet) return 0;
    RtrMilestonePrint();
    if (EditCellUse != nullptr) DBSrLabelByName(EditCellUse, name, labelFunc, cdata);
    return 0;
}

// The part of r facing a tile that abuts it, or an empty rectangle.
Rect face(const Rect &r, const Rect &t)
{
    Rect f = r;
    if (t.r_ytop == r.r_ybot || t.r_ybot == r.r_ytop) {
        f.r_xbot = std::max(r.r_xbot, t.r_xbot);
        f.r_xtop = std::min(r.r_xtop, t.r_xtop);
    } else if (t.r_xtop == r.r_xbot || t.r_xbot == r.r_xtop) {
        f.r_ybot = std::max(r.r_ybot, t.r_ybot);
        f.r_ytop = std::min(r.r_ytop, t.r_ytop);
    } else {
        f.r_xtop = f.r_xbot;
    }
    return f;
}

// A contact that joins one routing layer only goes; the wires of that layer
// meeting it are joined across its place.  1 when removed.
int reexamine(CellDef *def, const Rect &r)
{
    TileTypeBitMask contact;
    TTMaskZero(&contact);
    TTMaskSetMask(&contact, &DBLayerTypeMaskTbl[RtrContactType]);
    bool present = false;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes && !present; p++) {
        std::vector<Tile *> found;
        DBSrPaintArea(nullptr, def->cd_planes[p], &r, &contact, collectFunc, (ClientData) &found);
        present = !found.empty();
    }
    // Already removed through another chain.
    if (!present) return 0;
    Rect g = grown(r, 1, 1);
    TileTypeBitMask m, p;
    TTMaskSetOnlyType(&m, RtrLayer1Type);
    TTMaskSetOnlyType(&p, RtrLayer2Type);
    std::vector<Tile *> metal = tilesIn(def, g, m), poly = tilesIn(def, g, p);
    if (!metal.empty() && !poly.empty()) return 0;
    // Nothing of either layer touches it: kept, as nothing it joins is known.
    if (metal.empty() && poly.empty()) return 0;
    TileType layer = metal.empty() ? RtrLayer2Type : RtrLayer1Type;
    std::vector<Tile *> &tiles = metal.empty() ? poly : metal;
    std::vector<Rect> repairs;
    for (Tile *a : tiles) {
        for (Tile *b : tiles) {
            if (a == b) continue;
            Rect ra, rb;
            TiToRect(a, &ra);
            TiToRect(b, &rb);
            Rect fa = face(r, ra), fb = face(r, rb);
            Rect x = fa;
            GeoClip(&x, &fb);
            if (x.r_xbot >= x.r_xtop || x.r_ybot >= x.r_ytop) continue;
            Rect part = rb;
            GeoClip(&part, &g);
            GeoInclude(&part, &x);
            repairs.push_back(x);
        }
    }
    DBEraseRect(def, &r, RtrContactType);
    for (Rect &x : repairs) DBPaintRect(def, &x, layer);
    return 1;
}

} // namespace

int RtrViaMinimize(CellDef *def)
{
    int count = 0;
    for (int n = 0; n < 2; n++) {
        ViaPass pass;
        pass.def = def;
        pass.target = n == 0 ? RtrLayer1Type : RtrLayer2Type;
        pass.other = n == 0 ? RtrLayer2Type : RtrLayer1Type;
        pass.widthDiff = n == 0 ? RtrLayer1Width - RtrLayer2Width : RtrLayer2Width - RtrLayer1Width;
        NMEnumNets(netFunc, (ClientData) &pass);
        // A walk cut short may have missed what makes a change unsafe.
        if (SigInterruptPending) break;
        for (Replacement &w : pass.wires) {
            DBEraseRect(def, &w.erase, pass.other);
            DBPaintRect(def, &w.paint, pass.target);
        }
        for (Rect &r : pass.contacts) count += reexamine(def, r);
    }
    return count;
}

// Straight stems across a river channel: one straight wire on one routing
// layer from the terminal's edge to the end, or two straight pieces with a
// contact near the end (and one on the terminal, for a terminal of the
// other layer), each checked clear of the layers' obstacles.

#include <algorithm>

#include "garouter/gaInternal.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "textio/textio.h"

namespace {

// The stem's frame: positions across the stem (x for vertical stems) and
// along it, whatever its direction.
struct GAFrame {
    // True for stems that run up or down, so that across means x and along means y; false swaps
    // the two.
    bool vertical;

    // Either end of a range may come first, which lets callers write from label to end in any
    // direction. The ranges 2, 5 across and 40, 10 along give x 2 to 5 and y 10 to 40 when
    // vertical, or x 10 to 40 and y 2 to 5 when horizontal.
    Rect rect(int a0, int a1, int l0, int l1) const
    {
        int alo = std::min(a0, a1), ahi = std::max(a0, a1);
        int llo = std::min(l0, l1), lhi = std::max(l0, l1);
        return vertical ? Rect{{alo, llo}, {ahi, lhi}} : Rect{{llo, alo}, {lhi, ahi}};
    }
    int across(const Point &p) const { return vertical ? p.p_x : p.p_y; }
    int along(const Point &p) const { return vertical ? p.p_y : p.p_x; }
};

// Clear when the routed cell holds no paint of mask in the area grown by
// sep and clipped to the part of the cell between the label's edge and
// the end.
bool gaClear(CellUse *use, const Rect &area, int sep, const TileTypeBitMask *mask,
             const Rect &limit)
{
    Rect r = {{area.r_xbot - sep, area.r_ybot - sep}, {area.r_xtop + sep, area.r_ytop + sep}};
    // Clipping after growing keeps paint behind the label's edge, such as the terminal's own, from
    // counting as an obstacle.
    GeoClip(&r, &limit);
    // Nothing is left to check, so the piece counts as clear.
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop) return true;
    bool clear = !RtrAnyPaint(use, &r, mask);
    if (gaDebug(gaDebStems)) {
        CellDef *def = use->cu_def;
        ShowRect(def, &r, GR_STYLE_OUTLINE);
        TxMore("Checking clear area");
        ShowRect(def, &r, GR_STYLE_ERASE_HIGHLIGHTS);
    }
    return clear;
}

} // namespace

// Works out all the rectangles a straight stem could need and tests each against the routed cell
// once. gaStemSimpleRoute then picks among the stored results without searching again, so the stem
// holds only while the paint around it is unchanged.
bool gaStemSimpleInit(CellUse *use, NLTermLoc *loc, Point *end, int dir, GAStem *stem)
{
    const Rect &r = loc->nloc_rect;
    GAFrame f = {dir == GCR_TOP || dir == GCR_BOTTOM};
    bool up = dir == GCR_TOP || dir == GCR_RIGHT;   // along grows toward the end
    int lo = f.vertical ? r.r_xbot : r.r_ybot, hi = f.vertical ? r.r_xtop : r.r_ytop;
    // The label's side that faces the stem's end, from which all lengths are measured.
    int edge = dir == GCR_TOP ? r.r_ytop : dir == GCR_BOTTOM ? r.r_ybot : dir == GCR_RIGHT ? r.r_xtop : r.r_xbot;
    int ea = f.across(*end), el = f.along(*end);
    int w1 = RtrLayer1Width, w2 = RtrLayer2Width, cw = RtrContactWidth, off = RtrContactOffset;
    // The wire's low side sits on the end's coordinate, and both layers' widths must fit on the
    // label, whichever layer is used later. With a label from 10 to 20 and widths of 4, 16 is
    // accepted and 17 is not.
    if (ea < lo || ea + w1 > hi || ea + w2 > hi) return false;

    stem->st_labelType = loc->nloc_label->lab_type;
    stem->st_label = r;
    TTMaskZero(&stem->st_termLayers);
    if (stem->st_labelType == RtrContactType) {
        TTMaskSetType(&stem->st_termLayers, RtrLayer1Type);
        TTMaskSetType(&stem->st_termLayers, RtrLayer2Type);
    } else {
        TTMaskSetType(&stem->st_termLayers, stem->st_labelType);
    }
    stem->st_dir = dir;
    stem->st_end = *end;

    int o = f.vertical ? RtrGridOrigin.p_y : RtrGridOrigin.p_x;
    // The grid line is taken on the river's side of the end. With spacing 8 and origin 0, an end
    // at 52 reached upwards gives 48, and an end at 12 reached downwards gives 16.
    int G = up ? RtrGridDown(el, o) : RtrGridUp(el, o);
    stem->st_nearContact = f.rect(ea + off, ea + off + cw, up ? edge - cw : edge, up ? edge : edge + cw);
    stem->st_farContact = f.rect(ea + off, ea + off + cw, G + off, G + off + cw);
    // The far contact's sides toward the label and toward the end.
    int farNear = up ? G + off : G + off + cw, farFar = up ? G + off + cw : G + off;
    TileType types[2] = {RtrLayer1Type, RtrLayer2Type};
    int widths[2] = {w1, w2};
    for (int i = 0; i < 2; i++) {
        GAStemLayer &l = stem->st_layer[i];
        l.sl_type = types[i];
        l.sl_width = widths[i];
        // The near piece, far contact and far piece meet edge to edge. Going up from an edge at 20
        // to an end at 52, with the grid line at 48, offset 0 and contact width 2, the near piece
        // spans 20 to 48, the contact 48 to 50 and the far piece 50 to 52, while the direct wire
        // spans 20 to 52.
        l.sl_direct = f.rect(ea, ea + widths[i], edge, el);
        l.sl_near = f.rect(ea, ea + widths[i], edge, farNear);
        l.sl_far = f.rect(ea, ea + widths[i], farFar, el);
    }

    Rect limit = use->cu_bbox;
    // Only the range along the stem is taken from this rectangle, whose width of 1 is a filler.
    // Across the stem the limit stays the cell's whole bounding box.
    Rect span = f.rect(0, 1, edge, el);
    if (f.vertical) {
        limit.r_ybot = span.r_ybot;
        limit.r_ytop = span.r_ytop;
    } else {
        limit.r_xbot = span.r_xbot;
        limit.r_xtop = span.r_xtop;
    }
    const TileTypeBitMask *ob1 = &RtrLayer1Obstacles, *ob2 = &RtrLayer2Obstacles;
    TileTypeBitMask both;
    TTMaskSetMask3(&both, ob1, ob2);
    bool has1 = TTMaskHasType(&stem->st_termLayers, RtrLayer1Type);
    bool has2 = TTMaskHasType(&stem->st_termLayers, RtrLayer2Type);
    // A contact label already offers both layers and needs no near contact, so this stays false
    // for it. The contact lies on the label, outside the limit, so only its margin is tested: with
    // the edge at 20, width 2 and clearance 3, that is 20 to 23.
    stem->st_nearClear = false;
    if (!has1) stem->st_nearClear = gaClear(use, stem->st_nearContact, gaContactClear, ob1, limit);
    if (!has2) stem->st_nearClear = gaClear(use, stem->st_nearContact, gaContactClear, ob2, limit);
    stem->st_farClear = gaClear(use, stem->st_farContact, gaContactClear, &both, limit);
    GAStemLayer &m = stem->st_layer[0], &p = stem->st_layer[1];
    m.sl_directClear = gaClear(use, m.sl_direct, gaMetalClear, ob1, limit);
    // A layer's via result belongs to the layer that leaves the label: its own near piece plus the
    // other layer's far piece. The far contact is tested separately, so users of this flag must
    // check st_farClear too.
    m.sl_viaClear = gaClear(use, m.sl_near, gaMetalClear, ob1, limit)
                    && gaClear(use, p.sl_far, gaPolyClear, ob2, limit);
    p.sl_directClear = gaClear(use, p.sl_direct, gaPolyClear, ob2, limit);
    p.sl_viaClear = gaClear(use, p.sl_near, gaPolyClear, ob2, limit)
                    && gaClear(use, m.sl_far, gaMetalClear, ob1, limit);
    return true;
}

// Tries the shapes from simplest to most complex and paints only after one has passed all its
// tests, so a false result leaves def untouched.
bool gaStemSimpleRoute(GAStem *stem, TileType dest, CellDef *def)
{
    int d;
    if (dest == RtrLayer1Type)
        d = 0;
    else if (dest == RtrLayer2Type)
        d = 1;
    else {
        gcrBotch("gaStemSimpleRoute: bad destType");
        return false;
    }
    GAStemLayer &D = stem->st_layer[d], &O = stem->st_layer[1 - d];
    bool hasD = TTMaskHasType(&stem->st_termLayers, D.sl_type);
    bool hasO = TTMaskHasType(&stem->st_termLayers, O.sl_type);
    // Without a def the helpers do nothing, so the trial run and the painting run make the same
    // choices.
    auto wire = [def](Rect r, TileType type) {
        if (def != nullptr) DBPaintRect(def, &r, type);
    };
    auto contact = [def](const Rect &r) {
        if (def != nullptr) RtrPaintContact(def, &r);
    };
    // Leaves the label on the other layer and changes to the wanted one at the far contact.
    auto viaToD = [&]() {
        wire(O.sl_near, O.sl_type);
        contact(stem->st_farContact);
        wire(D.sl_far, D.sl_type);
    };
    if (hasD) {
        if (D.sl_directClear) {
            wire(D.sl_direct, D.sl_type);
            return true;
        }
        if (hasO && O.sl_viaClear && stem->st_farClear) {
            viaToD();
            return true;
        }
        // A label on the wanted layer alone, whose direct way is blocked, is bypassed on the other
        // layer: up through the near contact, across, and back through the far one.
        if (stem->st_nearClear && O.sl_viaClear && stem->st_farClear) {
            contact(stem->st_nearContact);
            viaToD();
            return true;
        }
        return false;
    }
    // The label is not on the wanted layer, so the change is made at the label if possible, and at
    // the far contact otherwise.
    if (stem->st_nearClear && D.sl_directClear) {
        contact(stem->st_nearContact);
        wire(D.sl_direct, D.sl_type);
        return true;
    }
    if (O.sl_viaClear && stem->st_farClear) {
        viaToD();
        return true;
    }
    return false;
}

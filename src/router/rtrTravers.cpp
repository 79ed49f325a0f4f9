// A depth-first walk over the electrically connected tiles of one cell
// that hands its client the path of tiles by which it reached each tile.
// The walk keeps its own stack, so that a long net cannot exhaust the
// program's; a second walk puts every mark back.

#include <vector>

#include "router/router.h"

#include "signals/signals.h"

#define RTR_MARKED ((ClientData) 1)

namespace {

struct Frame {
    RtrPathElem *elem;
    std::vector<Tile *> next;   // the neighbours to visit, in order
    size_t at;
};

bool overlaps(const Tile *tp, const Rect &r)
{
    return LEFT(tp) < r.r_xtop && RIGHT(tp) > r.r_xbot && BOTTOM(tp) < r.r_ytop
           && TOP(tp) > r.r_ybot;
}

bool validType(TileType t)
{
    return t >= 0 && t < TT_MAXTYPES;
}

int collectFunc(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *) cdata)->push_back(tile);
    return 0;
}

// The tiles a walk may go to from tp: the neighbours of connected types
// along the left, bottom, right and top sides, then for a contact the
// connected tiles on every paint plane under it.
std::vector<Tile *> neighbours(RtrTravContext *ctx, Tile *tile)
{
    std::vector<Tile *> out;
    TileType type = TiGetType(tile);
    if (!validType(type)) return out;
    const TileTypeBitMask *conn = &ctx->tc_connect[type];
    auto take = [&](Tile *tp) {
        TileType t = TiGetType(tp);
        if (validType(t) && TTMaskHasType(conn, t)) out.push_back(tp);
    };
    Tile *tp;
    for (tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp)) take(tp);
    for (tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp)) take(tp);
    for (tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp)) take(tp);
    for (tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp)) take(tp);
    if (TTMaskHasType(&DBContactBits, type)) {
        Rect r;
        TiToRect(tile, &r);
        for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
            std::vector<Tile *> found;
            DBSrPaintArea(nullptr, ctx->tc_def->cd_planes[p], &r, conn, collectFunc,
                          (ClientData) &found);
            for (Tile *t2 : found)
                if (t2 != tile) out.push_back(t2);
        }
    }
    return out;
}

// The marking walk (pass 0) calls the client; the unmarking walk (pass 1)
// follows the marked tiles.  1 when the client stopped the walk.
int walk(RtrTravContext *ctx, Tile *start)
{
    bool marking = ctx->tc_pass == 0;
    std::vector<RtrPathElem *> elems;
    RtrPathElem *root = new RtrPathElem{nullptr, nullptr, ctx};
    elems.push_back(root);
    std::vector<Frame> stack;
    int result = 0;
    auto visit = [&](Tile *tile, RtrPathElem *prev) -> bool {
        if (!overlaps(tile, ctx->tc_bounds)) return false;
        bool marked = TiGetClient(tile) != CLIENTDEFAULT;
        if (marking == marked) return false;
        TiSetClient(tile, marking ? RTR_MARKED : CLIENTDEFAULT);
        RtrPathElem *e = new RtrPathElem{tile, prev, ctx};
        elems.push_back(e);
        if (marking && ctx->tc_client != nullptr && (*ctx->tc_client)(tile, e) != 0) {
            result = 1;
            return false;
        }
        stack.push_back({e, neighbours(ctx, tile), 0});
        return true;
    };
    visit(start, root);
    while (result == 0 && !stack.empty()) {
        Frame &f = stack.back();
        if (f.at >= f.next.size()) {
            stack.pop_back();
            continue;
        }
        Tile *tp = f.next[f.at++];
        visit(tp, f.elem);
    }
    for (RtrPathElem *e : elems) delete e;
    return result;
}

int firstTileFunc(Tile *tile, ClientData cdata)
{
    *(Tile **) cdata = tile;
    return 1;
}

} // namespace

int RtrTraverse(CellDef *def, const Rect *startArea, const TileTypeBitMask *startMask,
                const TileTypeBitMask *connect, const Rect *bounds, RtrTravFunc client,
                ClientData cdata)
{
    Tile *start = nullptr;
    int plane = PL_TECHDEPBASE;
    for (; plane < DBNumPlanes && start == nullptr; plane++)
        DBSrPaintArea(nullptr, def->cd_planes[plane], startArea, startMask, firstTileFunc,
                      (ClientData) &start);
    if (start == nullptr) return 0;
    RtrTravContext ctx = {def, def->cd_planes[plane - 1], connect, client, cdata, 0, *bounds};
    int result = walk(&ctx, start);
    SigDisableInterrupts();
    ctx.tc_pass = 1;
    ctx.tc_client = nullptr;
    walk(&ctx, start);
    SigEnableInterrupts();
    return result;
}

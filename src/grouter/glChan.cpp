// The channel map: one tile plane in which each channel is covered by one or
// more pieces, each saying in which directions a net may pass.  Stretches
// of a channel whose columns or tracks are full are cut out as bands that
// let nets only across, and what would lead into a dead end is closed.

#include <cinttypes>
#include <vector>

#include "grouter/grouterInt.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "windows/windows.h"

// Builds a map of routing channels in a hidden cell's plane and answers which map tile a pin
// belongs to. glChanBuildMap drives the stages in a fixed order: it paints the channels, cuts the
// tiles to channel edges, narrows full stretches, splits river tiles at their neighbours' corners
// and closes those with no usable pin. A tile's body holds its passage kind and its client the
// owning channel, and the stages pass their results on through these two values alone. The plane
// and the list of pending bands are shared static state, so a build must finish before
// glChanPinToTile can rely on the map.
Plane *glChanPlane = nullptr;
// Filled when glChanEnsurePlane makes the hidden cell; until then the masks are empty and match no
// type.
TileTypeBitMask glMaskRiver, glMaskNormal, glMaskChannel;
static CellDef *glChanDef = nullptr;

// A restriction waiting to be applied: kind 1 lets nets only run
// horizontally, 2 only vertically, 3 closes the area.
struct GlChanBand {
    Rect band_area;
    int band_kind;
    GlChanBand *band_next;
};
// Pending restrictions, empty between calls of glChanSaturate, which both fills the list and
// drains it.
static GlChanBand *glChanBands = nullptr;

// Pushes at the head, so bands are applied last in, first out. That is harmless because
// glChanRetypeFunc gives the same result in whatever order the kinds arrive. The band belongs to
// the list until glChanSaturate frees it.
static void glChanQueue(const Rect &area, int kind)
{
    GlChanBand *b = (GlChanBand *) mallocZamix(sizeof(GlChanBand));
    b->band_area = area;
    b->band_kind = kind;
    b->band_next = glChanBands;
    glChanBands = b;
}

// The background tile made by glChanFreeMap carries CLIENTDEFAULT, which is not null, so both
// values must be ruled out before a client is used as a channel pointer.
static bool glIsChannel(ClientData c)
{
    return c != nullptr && c != CLIENTDEFAULT;
}

// The hidden cell and its plane, taken again should the cell's planes have
// been made anew (a technology load), and the masks.
static void glChanEnsurePlane()
{
    if (glChanDef == nullptr) {
        CellUse *use;
        DBNewYank("__CHANMAP__", &use, &glChanDef);
        TTMaskZero(&glMaskRiver);
        TTMaskSetType(&glMaskRiver, GL_HRIVER);
        TTMaskSetType(&glMaskRiver, GL_VRIVER);
        TTMaskZero(&glMaskNormal);
        TTMaskSetType(&glMaskNormal, GL_NORMAL);
        glMaskChannel = glMaskRiver;
        TTMaskSetType(&glMaskChannel, GL_NORMAL);
    }
    if (glChanDef == nullptr) return;
    if (glChanDef->cd_planes[1] == nullptr) glChanDef->cd_planes[1] = DBPlaneCreate((ClientData) 0);
    // A plane not seen before is reset to one blocked tile. A plane already in use keeps its tiles
    // here, so emptying it is left to glChanFreeMap.
    if (glChanDef->cd_planes[1] != glChanPlane) {
        glChanPlane = glChanDef->cd_planes[1];
        glChanFreeMap();
    }
}

void glChanFreeMap()
{
    if (glChanPlane == nullptr) return;
    DBPlaneFreeTiles(glChanPlane);
    Tile *tile = TiAlloc();
    TiSetBody(tile, (intptr_t) GL_BLOCKED);
    TiSetClient(tile, CLIENTDEFAULT);
    DBPlaneSetSpace(glChanPlane, tile);
    // The old hint pointed at a tile that has just been freed; a later point search starting from
    // it would follow dead stitches.
    glChanPlane->pl_hint = tile;
}

// Combines a tile's present kind (row) with a restriction (column). Passage is narrowed and never
// widened: a normal tile under kind 1 becomes GL_HRIVER, and a further kind 2 makes it GL_BLOCKED,
// as would 2 followed by 1. Kind 0 leaves the tile as it is, and values outside 0 to 3 give a
// blocked tile.
int glChanRetypeFunc(int oldBody, int kind)
{
    static const int table[4][4] = {
        {GL_NORMAL, GL_HRIVER, GL_VRIVER, GL_BLOCKED},
        {GL_HRIVER, GL_HRIVER, GL_BLOCKED, GL_BLOCKED},
        {GL_VRIVER, GL_BLOCKED, GL_VRIVER, GL_BLOCKED},
        {GL_BLOCKED, GL_BLOCKED, GL_BLOCKED, GL_BLOCKED},
    };
    if (oldBody < 0 || oldBody > 3 || kind < 0 || kind > 3) return GL_BLOCKED;
    return table[oldBody][kind];
}

// ---- splitting and merging the map's tiles ----

static int glCollectFunc(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *) cdata)->push_back(tile);
    return 0;
}

// Takes a snapshot of the tiles first, because splitting or merging during the search would change
// the plane under it. The pointers stay good through splits, but a merge may free one of them, so
// callers finish with the list before merging.
static std::vector<Tile *> glTilesIn(const Rect *area)
{
    std::vector<Tile *> tiles;
    TiSrArea(nullptr, glChanPlane, area, glCollectFunc, (ClientData) &tiles);
    return tiles;
}

// Returns the new right-hand piece, while tp shrinks to the left one. Body and client are copied
// so that both halves keep the same kind and owner.
static Tile *glSplitX(Tile *tp, int x)
{
    Tile *n = TiSplitX(tp, x);
    TiSetBody(n, TiGetBody(tp));
    TiSetClient(n, TiGetClient(tp));
    return n;
}

// As glSplitX, but the new piece returned is the upper one and tp keeps the lower part.
static Tile *glSplitY(Tile *tp, int y)
{
    Tile *n = TiSplitY(tp, y);
    TiSetBody(n, TiGetBody(tp));
    TiSetClient(n, TiGetClient(tp));
    return n;
}

// Splits every tile overlapping the area along the area's edges that cross
// it; TRUE when it split one.
static bool glChanSplitTo(const Rect *area)
{
    bool split = false;
    for (Tile *tp : glTilesIn(area)) {
        // The strict comparisons keep an edge that already lies on a tile border from making a
        // piece of no width. After this cut tp must move to the right piece, the one inside the
        // area: a tile from 0 to 30 cut for an area from 10 to 20 goes on as 10 to 30, and the
        // next cut leaves 10 to 20.
        if (LEFT(tp) < area->r_xbot && area->r_xbot < RIGHT(tp)) {
            tp = glSplitX(tp, area->r_xbot);
            split = true;
        }
        if (LEFT(tp) < area->r_xtop && area->r_xtop < RIGHT(tp)) {
            // The piece returned here lies outside the area and needs no more cuts, so tp stays on
            // the left part.
            glSplitX(tp, area->r_xtop);
            split = true;
        }
        if (BOTTOM(tp) < area->r_ybot && area->r_ybot < TOP(tp)) {
            tp = glSplitY(tp, area->r_ybot);
            split = true;
        }
        if (BOTTOM(tp) < area->r_ytop && area->r_ytop < TOP(tp)) {
            glSplitY(tp, area->r_ytop);
            split = true;
        }
    }
    return split;
}

// A tile of the channel with a neighbour it should be merged with.
struct GlJoin {
    const Rect *area;
    Tile *tile, *other;
    // True when the two tiles are stacked and must be joined with TiJoinY, false when they stand
    // side by side.
    bool vertical;
};

// Looks for a neighbour of the same body whose shared side has the same length, so that the two
// form a rectangle. It stops the search at the first pair, since joining within the search would
// free tiles still being walked. Clients are not compared: the channel's tiles must already have
// the same owner, which glChanCutToArea sees to before merging.
static int glChanJoinTileFunc(Tile *tp, ClientData cdata)
{
    GlJoin *j = (GlJoin *) cdata;
    const Rect *a = j->area;
    ClientData body = TiGetBody(tp);
    Tile *n = RT(tp);
    // The test against the area's top keeps the pair within the channel. For a tile that ends at
    // the channel's top edge, the tile above belongs to something else, even if its body and width
    // match.
    if (TOP(tp) < a->r_ytop && TiGetBody(n) == body && LEFT(n) == LEFT(tp) && RIGHT(n) == RIGHT(tp)) {
        *j = {a, tp, n, true};
        return 1;
    }
    n = BL(tp);
    if (LEFT(tp) > a->r_xbot && TiGetBody(n) == body && BOTTOM(n) == BOTTOM(tp) && TOP(n) == TOP(tp)) {
        *j = {a, tp, n, false};
        return 1;
    }
    n = LB(tp);
    if (BOTTOM(tp) > a->r_ybot && TiGetBody(n) == body && LEFT(n) == LEFT(tp) && RIGHT(n) == RIGHT(tp)) {
        *j = {a, tp, n, true};
        return 1;
    }
    n = TR(tp);
    if (RIGHT(tp) < a->r_xtop && TiGetBody(n) == body && BOTTOM(n) == BOTTOM(tp) && TOP(n) == TOP(tp)) {
        *j = {a, tp, n, false};
        return 1;
    }
    return 0;
}

// Merges the pieces inside the channel until none merges; TRUE when some did.
static bool glChanMergeIn(GCRChannel *ch)
{
    bool merged = false;
    for (;;) {
        // The search starts afresh after each join because the join removes a tile. Every round
        // leaves one tile fewer, so the loop ends.
        GlJoin j = {&ch->gcr_area, nullptr, nullptr, false};
        if (!TiSrArea(nullptr, glChanPlane, &ch->gcr_area, glChanJoinTileFunc, (ClientData) &j)
            || j.tile == nullptr)
            break;
        if (j.vertical)
            TiJoinY(j.tile, j.other, glChanPlane);
        else
            TiJoinX(j.tile, j.other, glChanPlane);
        merged = true;
    }
    return merged;
}

// Makes the channel's edges tile borders, claims the tiles inside and merges them. The result
// tells glChanBuildMap whether another pass over the channels is needed.
bool glChanCutToArea(GCRChannel *ch)
{
    bool changed = false;
    while (glChanSplitTo(&ch->gcr_area)) changed = true;
    for (Tile *tp : glTilesIn(&ch->gcr_area)) {
        // Writing only on a difference matters: counting an unchanged client as a change would
        // keep the loop in glChanBuildMap running for ever.
        if (TiGetClient(tp) != (ClientData) ch) {
            TiSetClient(tp, ch);
            changed = true;
        }
    }
    changed |= glChanMergeIn(ch);
    if (glDebugSet(glDebTiles)) {
        char text[100];
        snprintf(text, sizeof text, "After clipping chan %" PRIxPTR, (uintptr_t) ch);
        glChanPause(text);
    }
    return changed;
}

// ---- saturation ----

// Nets pass an area of kind 1 only horizontally and one of kind 2 only
// vertically; what faces such a band across its blocked direction would
// lead nowhere, and is closed.
static void glChanSpreadBlock(const GlChanBand *b)
{
    const Rect &a = b->band_area;
    if (b->band_kind == 1 || b->band_kind == 3) {
        // Strips one unit high just above and below the band find the tiles touching it, including
        // those in an adjoining channel. A vertical river tile there is closed over its full
        // height, but only across the band's width: with a band from x 10 to 30 and a tile from 20
        // to 50, the part from 20 to 30 is queued. Closures spread in turn, and since a blocked
        // tile no longer matches, the spreading ends.
        Rect strips[2] = {{{a.r_xbot, a.r_ytop}, {a.r_xtop, a.r_ytop + 1}},
                          {{a.r_xbot, a.r_ybot - 1}, {a.r_xtop, a.r_ybot}}};
        for (Rect &s : strips)
            for (Tile *tp : glTilesIn(&s))
                if (GLBODY(tp) == GL_VRIVER)
                    glChanQueue({{std::max(LEFT(tp), a.r_xbot), BOTTOM(tp)},
                                 {std::min(RIGHT(tp), a.r_xtop), TOP(tp)}},
                                3);
    }
    if (b->band_kind == 2 || b->band_kind == 3) {
        Rect strips[2] = {{{a.r_xbot - 1, a.r_ybot}, {a.r_xbot, a.r_ytop}},
                          {{a.r_xtop, a.r_ybot}, {a.r_xtop + 1, a.r_ytop}}};
        for (Rect &s : strips)
            for (Tile *tp : glTilesIn(&s))
                if (GLBODY(tp) == GL_HRIVER)
                    glChanQueue({{LEFT(tp), std::max(BOTTOM(tp), a.r_ybot)},
                                 {RIGHT(tp), std::min(TOP(tp), a.r_ytop)}},
                                3);
    }
}

// Queues a band of the kind over every run of indices whose working count
// reached the capacity.
static void glChanQueueRuns(GCRChannel *ch, const GlDensMap *map, int n, bool columns)
{
    // A quick way out when the recorded maximum is below the capacity. Reaching the capacity
    // already counts as full.
    if (map->dm_max < map->dm_capacity) return;
    // Index i lies at origin + i * g, and a band reaches half a pitch to either side of its run.
    // With origin 0, g = 8 and indices 3 and 4 full, j stops at 5 and the band runs from 20 to 36,
    // around the lines at 24 and 32.
    int g = RtrGridSpacing, h = g / 2;
    for (int i = 1; i <= n; i++) {
        if (map->dm_counts[i] < map->dm_capacity) continue;
        int j = i + 1;
        while (j <= n && map->dm_counts[j] >= map->dm_capacity) j++;
        Rect r = ch->gcr_area;
        if (columns) {
            r.r_xbot = ch->gcr_origin.p_x + i * g - h;
            r.r_xtop = ch->gcr_origin.p_x + j * g - h;
        } else {
            r.r_ybot = ch->gcr_origin.p_y + i * g - h;
            r.r_ytop = ch->gcr_origin.p_y + j * g - h;
        }
        glChanQueue(r, columns ? 2 : 1);
        // Index j is either past the end or known to be below the capacity, so the loop's own
        // increment may step over it.
        i = j;
    }
}

// Works in rounds: all waiting bands are applied, then each is checked for neighbours it turned
// into dead ends, and the closures this queues form the next round. Channels that are not of the
// normal type, or have no density information, are left alone.
void glChanSaturate(GCRChannel *ch)
{
    if (ch->gcr_type != GCR_NORMAL || GLCHAN(ch) == nullptr) return;
    GlChanInfo *info = GLCHAN(ch);
    // The band list is static, so an interrupt partway through would leave stale bands to be
    // applied in a later call.
    SigDisableInterrupts();
    glChanQueueRuns(ch, &info->gc_workByColumn, ch->gcr_length, true);
    glChanQueueRuns(ch, &info->gc_workByTrack, ch->gcr_width, false);
    while (glChanBands != nullptr) {
        for (GlChanBand *b = glChanBands; b != nullptr; b = b->band_next) {
            const Rect *a = &b->band_area;
            if (a->r_xbot >= a->r_xtop || a->r_ybot >= a->r_ytop) continue;
            // After this no tile crosses the band's edge, so the retyping below cannot reach
            // beyond the band.
            while (glChanSplitTo(a)) {}
            // Owners are gathered from the tiles because a closure may lie in a channel other than
            // ch. Merging waits until the tile list is used up, as it may free tiles in that list.
            std::vector<GCRChannel *> touched;
            for (Tile *tp : glTilesIn(a)) {
                TiSetBody(tp, (intptr_t) glChanRetypeFunc(GLBODY(tp), b->band_kind));
                if (glIsChannel(TiGetClient(tp))) {
                    GCRChannel *c = GLCHANNEL(tp);
                    bool seen = false;
                    for (GCRChannel *t : touched) seen |= t == c;
                    if (!seen) touched.push_back(c);
                }
            }
            for (GCRChannel *c : touched) glChanMergeIn(c);
        }
        // The list is detached before spreading, since glChanSpreadBlock pushes new bands onto
        // glChanBands while the old ones are walked and freed.
        GlChanBand *taken = glChanBands;
        glChanBands = nullptr;
        while (taken != nullptr) {
            GlChanBand *next = taken->band_next;
            glChanSpreadBlock(taken);
            freeZamix(taken);
            taken = next;
        }
    }
    SigEnableInterrupts();
}

// ---- river pieces ----

bool glChanRiverCutFunc(Tile *tile)
{
    // Cuts a river tile wherever two neighbours at its open ends meet, so that its pieces can be
    // judged apart. One call need not finish the job: if the left side cuts a tile from 0 to 30 at
    // 10 and 20, t ends as 20 to 30 and only that piece has its right side examined. The caller
    // repeats until no cut is made, which also carries new corners on to neighbouring river tiles.
    bool cut = false;
    // A corner between two blocked neighbours needs no cut, because neither side of it lets a net
    // through.
    auto bothBlocked = [](Tile *a, Tile *b) {
        return GLBODY(a) == GL_BLOCKED && GLBODY(b) == GL_BLOCKED;
    };
    Tile *t = tile;
    if (GLBODY(t) == GL_HRIVER) {
        // Left neighbours from the bottom up: the upper piece goes on.
        for (Tile *tp = BL(t); BOTTOM(tp) < TOP(t);) {
            // The next neighbour is fetched before t is split and reassigned, so the walk does not
            // depend on which piece t names afterwards.
            Tile *next = RT(tp);
            int y = TOP(tp);
            if (y < TOP(t) && !bothBlocked(tp, next)) {
                t = glSplitY(t, y);
                cut = true;
            }
            tp = next;
        }
        // Right neighbours from the top down: the lower piece goes on.
        for (Tile *tp = TR(t); TOP(tp) > BOTTOM(t);) {
            Tile *next = LB(tp);
            int y = BOTTOM(tp);
            if (y > BOTTOM(t) && !bothBlocked(tp, next)) {
                glSplitY(t, y);
                cut = true;
            }
            tp = next;
        }
    } else if (GLBODY(t) == GL_VRIVER) {
        // Neighbours above from the right leftwards: the left piece goes on.
        for (Tile *tp = RT(t); RIGHT(tp) > LEFT(t);) {
            Tile *next = BL(tp);
            int x = LEFT(tp);
            if (x > LEFT(t) && !bothBlocked(tp, next)) {
                glSplitX(t, x);
                cut = true;
            }
            tp = next;
        }
        // Neighbours below from the left rightwards: the right piece goes on.
        for (Tile *tp = LB(t); LEFT(tp) < RIGHT(t);) {
            Tile *next = TR(tp);
            int x = RIGHT(tp);
            if (x < RIGHT(t) && !bothBlocked(tp, next)) {
                t = glSplitX(t, x);
                cut = true;
            }
            tp = next;
        }
    }
    return cut;
}

// Closes a river tile unless some pin in its range, at either end of the channel, has no net yet
// and is linked. The pins are those on the channel's sides even when the tile covers just part of
// the way between them. Changing only the body leaves the tile structure intact, so this may run
// inside a plane search.
int glChanRiverCloseFunc(Tile *tile, ClientData)
{
    if (!glIsChannel(TiGetClient(tile))) return 0;
    GCRChannel *ch = GLCHANNEL(tile);
    int g = RtrGridSpacing;
    auto usable = [](const GCRPin *p) { return p->gcr_net == nullptr && p->gcr_linked != nullptr; };
    if (GLBODY(tile) == GL_HRIVER) {
        // The clamps keep the pin index between 1 and the channel's width. If the range comes out
        // empty, no pin can save the tile and it is closed.
        int lo = std::max(1, (BOTTOM(tile) - ch->gcr_origin.p_y) / g);
        int hi = std::min((TOP(tile) - ch->gcr_origin.p_y) / g, ch->gcr_width);
        for (int i = lo; i <= hi; i++)
            if (usable(&ch->gcr_leftPins[i]) || usable(&ch->gcr_rightPins[i])) return 0;
    } else if (GLBODY(tile) == GL_VRIVER) {
        int lo = std::max(1, (LEFT(tile) - ch->gcr_origin.p_x) / g);
        int hi = std::min((RIGHT(tile) - ch->gcr_origin.p_x) / g, ch->gcr_length);
        for (int i = lo; i <= hi; i++)
            if (usable(&ch->gcr_bottomPins[i]) || usable(&ch->gcr_topPins[i])) return 0;
    } else {
        return 0;
    }
    TiSetBody(tile, (intptr_t) GL_BLOCKED);
    return 0;
}

static int glRiverCollect(Tile *tile, ClientData cdata)
{
    ((std::vector<Tile *> *) cdata)->push_back(tile);
    return 0;
}

// ---- the map ----

void glChanBuildMap(GCRChannel *channels)
{
    glChanEnsurePlane();
    if (glChanPlane == nullptr) return;

    // A map left half made would close channels or leave pieces across
    // their edges: an interrupt waits for the whole map.
    SigDisableInterrupts();
    // Each channel's passage kind over whatever lies there.
    static PaintResultType rows[GL_BLOCKED + 1][TT_MAXTYPES];
    // All entries of a row hold the same kind, so painting with that row replaces whatever type
    // was there before.
    for (int kind = 0; kind <= GL_BLOCKED; kind++)
        for (PaintResultType &r : rows[kind]) r = (PaintResultType) kind;
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        // A channel type outside the three passable kinds is painted as blocked instead of
        // indexing past the table.
        int kind = ch->gcr_type >= 0 && ch->gcr_type <= GL_VRIVER ? ch->gcr_type : GL_BLOCKED;
        DBPlanePaint(glChanPlane, &ch->gcr_area, rows[kind], nullptr);
    }
    if (glDebugSet(glDebTiles)) glChanPause("After painting all channels");

    // Painting goes by type and knows nothing of owners, so one tile may stretch over two
    // adjoining channels of the same kind. Passes repeat until a full round changes nothing, as a
    // cut made for one channel can affect tiles seen earlier.
    for (bool changed = true; changed;) {
        changed = false;
        for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next)
            changed |= glChanCutToArea(ch);
    }
    if (glDebugSet(glDebTiles)) glChanPause("After splits and merges");
    if (glDebugSet(glDebChan)) glChanCountCover(channels, &glMaskChannel);

    // Needs the owners set above: the merging that follows each band finds its channels through
    // the tile clients.
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) glChanSaturate(ch);
    if (glDebugSet(glDebTiles)) glChanPause("After density blockages");

    for (bool cut = true; cut;) {
        cut = false;
        std::vector<Tile *> rivers;
        DBSrPaintArea(nullptr, glChanPlane, &TiPlaneRect, &glMaskRiver, glRiverCollect,
                      (ClientData) &rivers);
        // The collected pointers stay valid because this step only splits; pieces newly made are
        // picked up by the next round's search.
        for (Tile *tp : rivers) cut |= glChanRiverCutFunc(tp);
    }
    if (glDebugSet(glDebTiles)) glChanPause("After splitting river tiles");

    // Must follow the splitting, since a single usable pin keeps a whole tile open. Closing an
    // uncut tile would be all or nothing over stretches with different neighbours.
    DBSrPaintArea(nullptr, glChanPlane, &TiPlaneRect, &glMaskRiver, glChanRiverCloseFunc, nullptr);
    if (glDebugSet(glDebTiles)) glChanPause("After blocking river tiles");

    if (glDebugSet(glDebChan)) {
        glChanCountCover(channels, &glMaskNormal);
        DBSrPaintArea(nullptr, glChanPlane, &TiPlaneRect, &glMaskChannel, glChanFeedbackTile,
                      nullptr);
    }
    SigEnableInterrupts();
}

// Gives the open tile a pin leads into, or null when there is no map or the tile is blocked.
// Callers must therefore expect null for an ordinary closed passage.
Tile *glChanPinToTile(Tile *hint, GCRPin *pin)
{
    if (glChanPlane == nullptr) return nullptr;
    Point p = pin->gcr_point;
    // A tile includes its lower and left edges but not its upper and right ones. A top pin at y =
    // 40 of a channel ending there would find the tile beyond, so the search is made at 39; right
    // pins are moved likewise.
    if (pin->gcr_side == GCR_TOP) p.p_y--;
    if (pin->gcr_side == GCR_RIGHT) p.p_x--;
    Tile *tp = TiSrPoint(hint, glChanPlane, &p);
    if (GLBODY(tp) == GL_BLOCKED) return nullptr;
    ClientData c = TiGetClient(tp);
    bool inside = false;
    if (glIsChannel(c)) {
        const Rect &a = ((GCRChannel *) c)->gcr_area;
        inside = LEFT(tp) >= a.r_xbot && RIGHT(tp) <= a.r_xtop && BOTTOM(tp) >= a.r_ybot
                 && TOP(tp) <= a.r_ytop;
    }
    // An open tile without an owner, or reaching outside its owner's area, breaks what
    // glChanCutToArea established. It is reported, not turned into a null result.
    if (!inside) glBotch("glChanPinToTile");
    return tp;
}

// ---- debugging displays ----

void glChanPause(const char *text)
{
    // The redraw comes before the prompt so that the user sees the stage just finished while the
    // program waits.
    if (glChanDef != nullptr) DBWAreaChanged(glChanDef, (Rect *) &TiPlaneRect, -1, nullptr);
    WindUpdate();
    char prompt[200], answer[100];
    snprintf(prompt, sizeof prompt, "%s: --more-- (t for tiles): ", text);
    if (TxGetLinePrompt(answer, sizeof answer, prompt) != nullptr && answer[0] == 't')
        TiSrArea(nullptr, glChanPlane, &TiPlaneRect, glChanHighlightTileFunc, nullptr);
}

// Highlights and feedback are attached to the cell being edited; with none open this is null and
// the displays below do nothing.
static CellDef *glEditDef()
{
    return EditCellUse != nullptr ? EditCellUse->cu_def : nullptr;
}

int glChanHighlightTileFunc(Tile *tile, ClientData)
{
    CellDef *def = glEditDef();
    if (def == nullptr) return 0;
    Rect r;
    TiToRect(tile, &r);
    char text[200];
    ShowRect(def, &r, GR_STYLE_PALE);
    snprintf(text, sizeof text, "tile ch=%" PRIxPTR " type=%d", (uintptr_t) TiGetClient(tile),
             GLBODY(tile));
    TxMore(text);
    // Each highlight is erased after the pause, before the next is drawn, so tile and channel
    // outlines do not pile up.
    ShowRect(def, &r, GR_STYLE_ERASE_HIGHLIGHTS);
    if (glIsChannel(TiGetClient(tile))) {
        GCRChannel *ch = GLCHANNEL(tile);
        ShowRect(def, &ch->gcr_area, GR_STYLE_MEDIUM);
        snprintf(text, sizeof text, "chan %" PRIxPTR " type=%d", (uintptr_t) ch, ch->gcr_type);
        TxMore(text);
        ShowRect(def, &ch->gcr_area, GR_STYLE_ERASE_HIGHLIGHTS);
    }
    return 0;
}

struct GlCover {
    GCRChannel *ch;
    int count;
};

static int glChanCountTileFunc(Tile *tile, ClientData cdata)
{
    GlCover *c = (GlCover *) cdata;
    if (GLBODY(tile) == GL_BLOCKED) return 0;
    // Counted before the edit cell is looked up, so the total does not depend on whether feedback
    // can be shown.
    c->count++;
    CellDef *def = glEditDef();
    if (def == nullptr) return 0;
    Rect r;
    TiToRect(tile, &r);
    char text[200];
    if (GLBODY(tile) != c->ch->gcr_type) {
        snprintf(text, sizeof text, "Different tile type %d for chan %d", GLBODY(tile),
                 c->ch->gcr_type);
        DBWFeedbackAdd(&r, text, def, 1, GR_STYLE_MEDIUM);
    }
    if (TiGetClient(tile) != (ClientData) c->ch) {
        snprintf(text, sizeof text, "Tile client %" PRIxPTR " doesn't match chan %" PRIxPTR,
                 (uintptr_t) TiGetClient(tile), (uintptr_t) c->ch);
        DBWFeedbackAdd(&r, text, def, 1, GR_STYLE_MEDIUM);
    }
    return 0;
}

// Marks channels of the masked types not covered by exactly one open tile. Before saturation that
// is expected of all passable channels; afterwards a normal channel cut by bands shows up here
// with its number of pieces.
void glChanCountCover(GCRChannel *channels, const TileTypeBitMask *mask)
{
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlCover c = {ch, 0};
        TiSrArea(nullptr, glChanPlane, &ch->gcr_area, glChanCountTileFunc, (ClientData) &c);
        CellDef *def = glEditDef();
        if (def != nullptr && TTMaskHasType(mask, ch->gcr_type) && c.count != 1) {
            char text[100];
            snprintf(text, sizeof text, "%d tiles over channel", c.count);
            DBWFeedbackAdd(&ch->gcr_area, text, def, 1, GR_STYLE_PALE);
        }
    }
}

int glChanFeedbackTile(Tile *tile, ClientData)
{
    CellDef *def = glEditDef();
    if (def == nullptr) return 0;
    static const char *const names[] = {"normal channel", "horizontal river channel",
                                        "vertical river channel"};
    int b = GLBODY(tile);
    // Guards the name table, which has entries for the three passable kinds only.
    if (b < 0 || b > 2) return 0;
    Rect r;
    TiToRect(tile, &r);
    DBWFeedbackAdd(&r, names[b], def, 1, GR_STYLE_OUTLINE);
    return 0;
}

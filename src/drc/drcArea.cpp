// The rules that look at a whole region or rectangle rather than at the
// constraint area beside one edge: minimum area, maximum width, rectangle
// size and parity.

#include <cstdint>
#include <vector>

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"

// ---- floods ----
//
// A flood marks the tiles it has reached in their client words.  The marks
// are words no other module stores (the addresses of two statics), so a
// tile counts as unseen whatever another algorithm left in it, and every
// mark is taken back when the flood ends: the word the tile held before is
// restored.  No walk over whole planes is needed before or after.

static char drcMarkWaitingWord, drcMarkCountedWord;
#define DRC_WAITING ((ClientData)&drcMarkWaitingWord)
#define DRC_COUNTED ((ClientData)&drcMarkCountedWord)

// The words the marked tiles held, kept between floods (one runs at a time).
static std::vector<std::pair<Tile *, ClientData>> drcSavedWords;

struct drcFlood {
    const TileTypeBitMask *region;  // the types of the region
    Stack *stack;
    std::vector<std::pair<Tile *, ClientData>> &saved = drcSavedWords;
};

static inline bool drcUnseen(const Tile *tp)
{
    return tp->ti_client != DRC_WAITING && tp->ti_client != DRC_COUNTED;
}

static inline void drcFloodPush(drcFlood *f, Tile *tp)
{
    f->saved.emplace_back(tp, tp->ti_client);
    tp->ti_client = DRC_WAITING;
    StackPush((ClientData)tp, f->stack);
}

static inline void drcFloodOffer(drcFlood *f, Tile *tp)
{
    if (drcTypeIn(f->region, TiGetType(tp)) && drcUnseen(tp))
        drcFloodPush(f, tp);
}

// The next tile to count, marked counted; none when the flood is over.
static Tile *drcFloodNext(drcFlood *f)
{
    for (;;) {
        Tile *tp = (Tile *)StackPop(f->stack);
        if (tp == nullptr)
            return nullptr;
        if (tp->ti_client != DRC_WAITING)
            continue;
        tp->ti_client = DRC_COUNTED;
        return tp;
    }
}

// The region's neighbours of a counted tile: above, left, below, right.
static void drcFloodNeighbours(drcFlood *f, Tile *tile)
{
    for (Tile *tp = RT(tile); RIGHT(tp) > LEFT(tile); tp = BL(tp))
        drcFloodOffer(f, tp);
    for (Tile *tp = BL(tile); BOTTOM(tp) < TOP(tile); tp = RT(tp))
        drcFloodOffer(f, tp);
    for (Tile *tp = LB(tile); LEFT(tp) < RIGHT(tile); tp = TR(tp))
        drcFloodOffer(f, tp);
    for (Tile *tp = TR(tile); TOP(tp) > BOTTOM(tile); tp = LB(tp))
        drcFloodOffer(f, tp);
}

static Stack *drcAreaStack = nullptr;
static Stack *drcMaxwidthStack = nullptr;

static void drcFloodStart(drcFlood *f, Stack **stack, const TileTypeBitMask *region, Tile *start)
{
    if (*stack == nullptr)
        *stack = StackNew(64);
    f->stack = *stack;
    f->region = region;
    if (drcUnseen(start))
        drcFloodPush(f, start);
}

// Takes every mark back, also of tiles still waiting when a flood stopped.
static void drcFloodEnd(drcFlood *f)
{
    while (StackPop(f->stack) != nullptr) {
    }
    for (auto it = f->saved.rbegin(); it != f->saved.rend(); ++it)
        it->first->ti_client = it->second;
    f->saved.clear();
}

static void drcReportTile(drcCheckArg *arg, Tile *tile, DRCRule *rule)
{
    Rect r;
    TiToRect(tile, &r);
    // A tile of a CIF layer is reported in layout units.
    if (arg->cifScale > 0) {
        r.r_xbot /= arg->cifScale;
        r.r_ybot /= arg->cifScale;
        r.r_xtop /= arg->cifScale;
        r.r_ytop /= arg->cifScale;
    }
    GeoClip(&r, arg->clip);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
        drcReport(arg, &r, rule);
}

static inline long long drcTileArea(const Tile *tp)
{
    return (long long)(RIGHT(tp) - LEFT(tp)) * (TOP(tp) - BOTTOM(tp));
}

// ---- minimum area ----

int drcAreaRuleCheck(Tile *tile, drcCheckArg *arg, DRCRule *rule)
{
    arg->rule = rule;
    const Rect *area = arg->area;
    long long minimum = rule->cornerDistance;
    long long sum = 0;
    bool stopped = false;
    drcFlood f;
    drcFloodStart(&f, &drcAreaStack, &rule->okTypes, tile);
    for (Tile *tp; (tp = drcFloodNext(&f)) != nullptr;) {
        sum += drcTileArea(tp);
        // A region reaching the border of what was examined may go on
        // beyond it.
        if (RIGHT(tp) == area->r_xtop || LEFT(tp) == area->r_xbot || BOTTOM(tp) == area->r_ybot
            || TOP(tp) == area->r_ytop || sum >= minimum) {
            stopped = true;
            break;
        }
        drcFloodNeighbours(&f, tp);
    }
    if (!stopped && sum < minimum)
        drcReportTile(arg, tile, rule);
    drcFloodEnd(&f);
    return 0;
}

// ---- maximum width ----

int drcMaxwidthRuleCheck(Tile *tile, drcCheckArg *arg, DRCRule *rule)
{
    arg->rule = rule;
    int m = rule->distance;
    Rect box;
    TiToRect(tile, &box);
    auto tooWide = [m](const Rect &b) {
        return b.r_xtop - b.r_xbot > m && b.r_ytop - b.r_ybot > m;
    };
    if (!(rule->flags & RULE_BEND_OK)) {
        drcFlood f;
        drcFloodStart(&f, &drcMaxwidthStack, &rule->okTypes, tile);
        for (Tile *tp; !tooWide(box) && (tp = drcFloodNext(&f)) != nullptr;) {
            Rect r;
            TiToRect(tp, &r);
            GeoInclude(&r, &box);
            drcFloodNeighbours(&f, tp);
        }
        drcFloodEnd(&f);
    }
    if (tooWide(box))
        drcReportTile(arg, tile, rule);
    return 0;
}

// ---- rectangles ----

int drcCheckRectSize(Tile *tile, drcCheckArg *arg, DRCRule *rule)
{
    arg->rule = rule;
    const TileTypeBitMask *inside = &rule->okTypes;
    int m = rule->distance;
    int parity = rule->cornerDistance;
    if (!drcTypeIn(inside, TiGetType(tile)))
        ReportBotch("drcCheckRectSize");

    Tile *tp = tile;
    while (drcTypeIn(inside, TiGetType(tp)))
        tp = TR(tp);
    int w = LEFT(tp) - LEFT(tile);
    tp = tile;
    while (drcTypeIn(inside, TiGetType(tp)))
        tp = RT(tp);
    int h = BOTTOM(tp) - BOTTOM(tile);
    if (w <= 0 || h <= 0)
        ReportBotch("drcCheckRectSize");

    Rect r;
    r.r_ll = tile->ti_ll;
    if (w > m) {
        r.r_xtop = r.r_xbot + (w - m);
        r.r_ytop = r.r_ybot + h;
    } else if (h > m) {
        r.r_xtop = r.r_xbot + w;
        r.r_ytop = r.r_ybot + (h - m);
    } else if (parity >= 0 && w % 2 != parity) {
        r.r_xtop = r.r_xbot + 1;
        r.r_ytop = r.r_ybot + h;
    } else if (parity >= 0 && h % 2 != parity) {
        r.r_xtop = r.r_xbot + w;
        r.r_ytop = r.r_ybot + 1;
    } else {
        return 0;
    }
    GeoClip(&r, arg->clip);
    if (r.r_xbot < r.r_xtop && r.r_ybot < r.r_ytop)
        drcReport(arg, &r, rule);
    return 0;
}

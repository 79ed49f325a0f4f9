// The plane paint engine and its variants, checked after every operation of
// random paint and erase sequences against a raster of the same operations.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "tiles/test/planeCheck.h"
#include "signals/test/sigTestSupport.h"
#include "undo/undo.h"

using namespace planecheck;

// ---- the undo hook, recording instead of making undo events ----

namespace {
struct PaintEvent {
    CellDef *def;
    int plane;
    Rect r;
    TileType oldType, newType;
};
std::vector<PaintEvent> events;
size_t interruptAtEvent = 0;  // the event after which an interrupt arrives; 0 none
}  // namespace

// Put in the place of the database's recorder by the fixture.
static void RecordPaint(PaintUndoInfo *undo, const Rect *area, TileType oldType,
                        TileType newType)
{
    events.push_back({undo->pu_def, undo->pu_pNum, *area, oldType, newType});
    if (events.size() == interruptAtEvent)
        TestInterrupt();
}

namespace {

Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

int cellA;  // stands in for a cell: only its address is used
CellDef *const kDefA = reinterpret_cast<CellDef *>(&cellA);

struct Row {
    PaintResultType r[TT_MAXTYPES];
};

Row Replace(TileType t)
{
    Row row;
    for (int h = 0; h < TT_MAXTYPES; h++) row.r[h] = (PaintResultType)t;
    return row;
}

Row Erase(TileType t)
{
    Row row;
    for (int h = 0; h < TT_MAXTYPES; h++) row.r[h] = (PaintResultType)(h == t ? 0 : h);
    return row;
}

// Any mapping of the types 0..5 onto themselves (so row[a] = b, row[b] = c
// chains occur).
Row RandomRow(std::mt19937 &rng)
{
    Row row;
    for (int h = 0; h < TT_MAXTYPES; h++) row.r[h] = (PaintResultType)h;
    for (int h = 0; h < 6; h++) row.r[h] = (PaintResultType)(rng() % 6);
    return row;
}

int CountTiles(Plane *plane)
{
    return (int)AllTiles(plane).size();
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestResetInterrupts();
        events.clear();
        interruptAtEvent = 0;
        while (UndoDisableCount > 0) UndoEnable();
        dbPaintRecorder = RecordPaint;
    }
    void TearDown() override
    {
        TestResetInterrupts();
        dbPaintRecorder = dbUndoPaintRecord;
    }
};

TEST_F(PaintTest, PaintingInsideATileLeavesFiveAndErasingLeavesOne)
{
    Plane *plane = NewPlane();
    PaintUndoInfo ui = {kDefA, 7};
    Rect area = R(10, 10, 20, 30);
    Row one = Replace(1);
    DBPlanePaint(plane, &area, one.r, &ui);
    EXPECT_EQ(Check(plane), "");
    EXPECT_EQ(CountTiles(plane), 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].def, kDefA);
    EXPECT_EQ(events[0].plane, 7);
    EXPECT_EQ(events[0].oldType, 0);
    EXPECT_EQ(events[0].newType, 1);
    EXPECT_EQ(events[0].r.r_xbot, 10);
    EXPECT_EQ(events[0].r.r_ytop, 30);

    // The full-width strips above and below, the pieces beside it.
    Point p = {15, 15};
    Tile *mid = TiSrPoint(nullptr, plane, &p);
    EXPECT_EQ(TiGetType(mid), 1);
    EXPECT_EQ(LEFT(RT(mid)), TiPlaneRect.r_xbot);
    EXPECT_EQ(RIGHT(RT(mid)), TI_INFINITY);
    EXPECT_EQ(BOTTOM(RT(mid)), 30);
    EXPECT_EQ(TOP(LB(mid)), 10);
    EXPECT_EQ(RIGHT(BL(mid)), 10);
    EXPECT_EQ(LEFT(TR(mid)), 20);

    Row erase = Erase(1);
    DBPlanePaint(plane, &area, erase.r, &ui);
    EXPECT_EQ(Check(plane), "");
    EXPECT_EQ(CountTiles(plane), 1);
    EXPECT_EQ(events.size(), 2u);

    // An empty area changes nothing.
    Rect empty = R(5, 5, 5, 50);
    DBPlanePaint(plane, &empty, one.r, &ui);
    empty = R(5, 50, 60, 49);
    DBPlanePaint(plane, &empty, one.r, &ui);
    EXPECT_EQ(CountTiles(plane), 1);
    EXPECT_EQ(events.size(), 2u);
    FreePlane(plane);
}

TEST_F(PaintTest, PaintingTheSameTypeRecordsNothingButJoins)
{
    Plane *plane = NewPlane();
    PaintUndoInfo ui = {kDefA, 1};
    Row one = Replace(1), space = Replace(0);
    Rect a = R(0, 0, 10, 10);
    DBPlanePaint(plane, &a, one.r, &ui);
    int tiles = CountTiles(plane);
    events.clear();
    Rect inside = R(2, 2, 8, 8);
    DBPlanePaint(plane, &inside, one.r, &ui);
    EXPECT_EQ(CountTiles(plane), tiles);  // no split
    EXPECT_TRUE(events.empty());

    // Two space tiles side by side (as no paint would leave them) are joined
    // by painting space over both.
    Point p = {50, 50};
    Tile *top = TiSrPoint(nullptr, plane, &p);
    Tile *right = TiSplitX(top, 40);
    TiSetType(right, 0);
    ASSERT_NE(Check(plane), "");
    Rect over = R(35, 45, 45, 55);
    DBPlanePaint(plane, &over, space.r, &ui);
    EXPECT_EQ(Check(plane), "");
    EXPECT_EQ(CountTiles(plane), tiles);
    EXPECT_TRUE(events.empty());
    FreePlane(plane);
}

enum class Variant { Paint, Mapped, Plain, Vertical };

PaintResultType *mappedRow;  // the row DBPlanePaintMapped's procedure reads
TileType MapThroughRow(TileType t)
{
    return mappedRow[t];
}

void PaintWith(Variant v, Plane *plane, Rect *r, Row &row, PaintUndoInfo *ui)
{
    switch (v) {
    case Variant::Paint: DBPlanePaint(plane, r, row.r, ui); break;
    case Variant::Mapped:
        mappedRow = row.r;
        DBPlanePaintMapped(plane, r, MapThroughRow, ui);
        break;
    case Variant::Plain: DBPlanePaintPlain(plane, r, row.r, ui); break;
    case Variant::Vertical: DBPlanePaintVertical(plane, r, row.r, ui); break;
    }
}

// The undo events of one operation, replayed on the raster as it was
// before, must give the raster after, and backward the raster before: every
// changed tile was recorded once, with its old and new type.
std::string CheckEvents(const std::vector<PaintEvent> &evs, size_t from, const Raster &before,
                        const Raster &after, const Rect &area)
{
    Raster fwd = before;
    for (size_t i = from; i < evs.size(); i++) {
        const PaintEvent &e = evs[i];
        if (e.oldType == e.newType) return "event without a change";
        if (e.r.r_xbot < area.r_xbot || e.r.r_ybot < area.r_ybot || e.r.r_xtop > area.r_xtop
            || e.r.r_ytop > area.r_ytop)
            return "event outside the painted area";
        std::string bad;
        fwd.apply(e.r, [&](int c) {
            if (c != e.oldType) bad = "event's old type is not what was there";
            return e.newType;
        });
        if (!bad.empty()) return bad;
    }
    if (fwd.cells != after.cells) return "events forward do not give the new plane";
    Raster back = after;
    for (size_t i = evs.size(); i-- > from;) back.apply(evs[i].r, [&](int) { return evs[i].oldType; });
    if (back.cells != before.cells) return "events backward do not give the old plane";
    return "";
}

// One operation of a random workload: a replace, an erase or any mapping.
Row RandomOpRow(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0: return Replace(rng() % 6);
    case 1: return Erase(1 + rng() % 5);
    default: return RandomRow(rng);
    }
}

// Mostly small areas inside [0, n)^2, some large and some lines.
Rect RandomArea(std::mt19937 &rng, int n)
{
    int w = rng() % 4 == 0 ? 1 + rng() % n : 1 + rng() % 8;
    int h = rng() % 4 == 0 ? 1 + rng() % n : 1 + rng() % 8;
    if (rng() % 10 == 0) (rng() % 2 ? w : h) = 1;
    int x = rng() % (n - w + 1), y = rng() % (n - h + 1);
    return R(x, y, x + w, y + h);
}

class RandomPaintTest : public PaintTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(RandomPaintTest, MatchesARasterAfterEveryOperation)
{
    const Variant v = GetParam();
    const Strips strips = v == Variant::Vertical ? Strips::Vertical : Strips::Horizontal;
    const int n = 48;
    for (unsigned seed = 1; seed <= 3; seed++) {
        std::mt19937 rng(seed);
        Plane *plane = NewPlane();
        Raster raster(n);
        PaintUndoInfo ui = {kDefA, 3};
        for (int op = 0; op < 500; op++) {
            Row row = RandomOpRow(rng);
            Rect area = RandomArea(rng, n);

            Raster before = raster;
            raster.apply(area, [&](int c) { return row.r[c]; });
            size_t from = events.size();
            PaintWith(v, plane, &area, row, &ui);

            ASSERT_EQ(Check(plane, strips), "") << "seed " << seed << " op " << op;
            ASSERT_EQ(Compare(plane, raster), "") << "seed " << seed << " op " << op;
            ASSERT_EQ(CheckEvents(events, from, before, raster, area), "")
                << "seed " << seed << " op " << op;
        }
        FreePlane(plane);
        events.clear();
    }
}

std::string VariantName(const ::testing::TestParamInfo<Variant> &info)
{
    static const char *const names[] = {"Paint", "Mapped", "Plain", "Vertical"};
    return names[(int)info.param];
}

INSTANTIATE_TEST_SUITE_P(Variants, RandomPaintTest,
                         ::testing::Values(Variant::Paint, Variant::Mapped, Variant::Plain,
                                           Variant::Vertical),
                         VariantName);

// Areas reaching the edges of the searchable extent never touch the boundary
// tiles, and erasing everything leaves the single tile of a new plane.
TEST_F(PaintTest, AreasAtThePlanesEdgeLeaveTheBoundaryAlone)
{
    const Rect &e = TiPlaneRect;
    // At the edges, and beyond them (clipped to the extent).
    const Rect areas[] = {
        R(e.r_xbot, 0, 10, 10), R(0, e.r_ybot, 10, 10), R(0, 0, e.r_xtop, 10),
        R(0, 0, 10, e.r_ytop),  R(e.r_xbot, e.r_ybot, e.r_xtop, 5), e,
        R(TI_MINFINITY + 1, 20, 30, 30), R(20, TI_MINFINITY, 30, 30),
        R(40, 40, TI_INFINITY, TI_INFINITY), R(TI_INFINITY - 1, 0, TI_INFINITY, 10),
    };
    for (Variant v : {Variant::Paint, Variant::Plain, Variant::Vertical}) {
        const Strips strips = v == Variant::Vertical ? Strips::Vertical : Strips::Horizontal;
        Plane *plane = NewPlane();
        PaintUndoInfo ui = {kDefA, 1};
        for (size_t i = 0; i < std::size(areas); i++) {
            Rect a = areas[i];
            Row row = Replace(1 + (TileType)i % 3);
            events.clear();
            PaintWith(v, plane, &a, row, &ui);
            ASSERT_EQ(Check(plane, strips), "") << "area " << i;
            for (const PaintEvent &ev : events) {
                EXPECT_GE(ev.r.r_xbot, std::max(a.r_xbot, e.r_xbot)) << "area " << i;
                EXPECT_LE(ev.r.r_xtop, std::min(a.r_xtop, e.r_xtop)) << "area " << i;
                EXPECT_GE(ev.r.r_ybot, std::max(a.r_ybot, e.r_ybot)) << "area " << i;
                EXPECT_LE(ev.r.r_ytop, std::min(a.r_ytop, e.r_ytop)) << "area " << i;
            }
        }
        for (Tile *b : {plane->pl_left, plane->pl_right, plane->pl_top, plane->pl_bottom})
            EXPECT_EQ(TiGetBody(b), TI_BOUNDARY_BODY);
        Point p = {e.r_xtop - 1, e.r_ytop - 1};
        EXPECT_EQ(TiGetType(TiSrPoint(nullptr, plane, &p)), 3);
        Rect all = e;
        Row space = Replace(0);
        PaintWith(v, plane, &all, space, &ui);
        EXPECT_EQ(Check(plane, strips), "");
        EXPECT_EQ(CountTiles(plane), 1);
        FreePlane(plane);
    }
}

TEST_F(PaintTest, NothingIsRecordedWithoutUndoInfoOrWhileUndoIsOff)
{
    Plane *plane = NewPlane();
    Row one = Replace(1);
    Rect a = R(0, 0, 10, 10), b = R(5, 5, 15, 15);
    DBPlanePaint(plane, &a, one.r, nullptr);
    EXPECT_TRUE(events.empty());
    PaintUndoInfo ui = {kDefA, 1};
    UndoDisable();
    UndoDisable();
    UndoEnable();  // still off: disabling nests
    Row two = Replace(2);
    DBPlanePaint(plane, &b, two.r, &ui);
    EXPECT_TRUE(events.empty());
    UndoEnable();
    Rect c = R(20, 20, 30, 30);
    DBPlanePaint(plane, &c, two.r, &ui);
    EXPECT_EQ(events.size(), 1u);
    FreePlane(plane);
}

// An interrupt partway leaves a valid plane, painted up to where it stopped:
// every cell holds either its old or its new type, and the undo events say
// exactly which changed.
TEST_F(PaintTest, InterruptLeavesAValidPartlyPaintedPlane)
{
    for (Variant v : {Variant::Paint, Variant::Plain, Variant::Vertical}) {
        const Strips strips = v == Variant::Vertical ? Strips::Vertical : Strips::Horizontal;
        Plane *plane = NewPlane();
        Raster raster(48);
        // A striped plane, so that painting over it changes many tiles.
        Row one = Replace(1), two = Replace(2), three = Replace(3);
        for (int i = 0; i < 48; i += 4) {
            Rect s = R(i, 0, i + 2, 48), t = R(0, i, 48, i + 1);
            PaintWith(v, plane, &s, one, nullptr);
            PaintWith(v, plane, &t, two, nullptr);
            raster.apply(s, [](int) { return 1; });
            raster.apply(t, [](int) { return 2; });
        }
        Raster before = raster;
        Rect area = R(3, 3, 45, 45);
        PaintUndoInfo ui = {kDefA, 1};
        events.clear();
        interruptAtEvent = 5;
        PaintWith(v, plane, &area, three, &ui);
        EXPECT_EQ(SigInterruptPending, 1);
        EXPECT_EQ(Check(plane, strips), "");
        ASSERT_GE(events.size(), 5u);
        EXPECT_LT(events.size(), 100u);
        // The raster after the recorded changes only.
        Raster after = before;
        for (const PaintEvent &e : events) after.apply(e.r, [&](int) { return e.newType; });
        EXPECT_EQ(Compare(plane, after), "");
        EXPECT_EQ(CheckEvents(events, 0, before, after, area), "");
        EXPECT_NE(after.cells, [&] {
            Raster full = before;
            full.apply(area, [](int) { return 3; });
            return full.cells;
        }());

        // An interrupt already pending paints nothing at all.
        events.clear();
        interruptAtEvent = 0;
        PaintWith(v, plane, &area, one, &ui);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(Compare(plane, after), "");
        TestResetInterrupts();
        FreePlane(plane);
    }
}

// An interrupt in the middle of any paint, on any plane: what was walked is
// merged again, so the plane stays in maximal strips (and holds what the
// undo events say).
TEST_F(PaintTest, InterruptedPaintsLeaveMaximalStrips)
{
    for (Variant v : {Variant::Paint, Variant::Mapped, Variant::Vertical}) {
        const Strips strips = v == Variant::Vertical ? Strips::Vertical : Strips::Horizontal;
        for (unsigned seed = 1; seed <= 200; seed++) {
            std::mt19937 rng(seed);
            Plane *plane = NewPlane();
            Raster raster(48);
            for (int op = 0; op < 40; op++) {
                Row row = RandomOpRow(rng);
                Rect area = RandomArea(rng, 48);
                raster.apply(area, [&](int c) { return row.r[c]; });
                PaintWith(v, plane, &area, row, nullptr);
            }
            Raster before = raster;
            Row row = RandomOpRow(rng);
            int x = rng() % 16, y = rng() % 16;
            Rect area = R(x, y, x + 16 + rng() % 16, y + 16 + rng() % 16);
            PaintUndoInfo ui = {kDefA, 1};
            events.clear();
            interruptAtEvent = 1 + rng() % 6;
            PaintWith(v, plane, &area, row, &ui);
            Raster after = before;
            for (const PaintEvent &e : events) after.apply(e.r, [&](int) { return e.newType; });
            ASSERT_EQ(Check(plane, strips), "") << "seed " << seed;
            ASSERT_EQ(Compare(plane, after), "") << "seed " << seed;
            TestResetInterrupts();
            interruptAtEvent = 0;
            FreePlane(plane);
        }
    }
}

// Painting leaves the client words of the tiles it does not visit alone,
// also those of a neighbour whose pieces join the painted tile.
TEST_F(PaintTest, UnvisitedNeighboursKeepTheirClientWords)
{
    for (Variant v : {Variant::Paint, Variant::Mapped}) {
        Plane *plane = NewPlane();
        Row one = Replace(1);
        Rect tall = R(0, 0, 10, 30), side = R(10, 10, 20, 20);
        PaintWith(v, plane, &tall, one, nullptr);
        Point p = {5, 5};
        TiSrPoint(nullptr, plane, &p)->ti_client = (ClientData)4242;
        PaintWith(v, plane, &side, one, nullptr);
        EXPECT_EQ(Check(plane), "");
        Tile *below = TiSrPoint(nullptr, plane, &p);
        EXPECT_EQ(BOTTOM(below), 0);
        EXPECT_EQ(TOP(below), 10);
        EXPECT_EQ(below->ti_client, (ClientData)4242);
        FreePlane(plane);
    }
}

// ---- batches ----

// Every tile of the plane, as rectangle and type, in a fixed order.
std::vector<std::tuple<int, int, int, int, TileType>> TileList(Plane *plane)
{
    std::vector<std::tuple<int, int, int, int, TileType>> out;
    for (Tile *tp : AllTiles(plane))
        out.push_back({LEFT(tp), BOTTOM(tp), RIGHT(tp), TOP(tp), TiGetType(tp)});
    std::sort(out.begin(), out.end());
    return out;
}

// A batch gives the planes, tile for tile, that painting the same
// rectangles one by one gives: random runs of one row among others, on two
// planes at once, with undo events that replay to the same plane; an
// interrupt pending does not cut it short, and stays pending.
TEST_F(PaintTest, BatchPaintsAsOneByOne)
{
    const int n = 64;
    for (unsigned seed = 1; seed <= 4; seed++) {
        std::mt19937 rng(seed);
        std::vector<Row> rows;
        for (int k = 0; k < 6; k++) rows.push_back(RandomOpRow(rng));
        Plane *single[2] = {NewPlane(), NewPlane()}, *batched[2] = {NewPlane(), NewPlane()};
        Raster raster[2] = {Raster(n), Raster(n)};
        PaintUndoInfo ui[2] = {{kDefA, 1}, {kDefA, 2}};
        DBPaintBatch batch;
        for (int item = 0; item < 1500;) {
            // A run of one row on one plane, then another.
            int p = rng() % 2, k = rng() % rows.size(), len = 1 + rng() % 60;
            for (int i = 0; i < len; i++, item++) {
                Rect area = RandomArea(rng, n);
                DBPlanePaint(single[p], &area, rows[k].r, nullptr);
                raster[p].apply(area, [&](int c) { return rows[k].r[c]; });
                batch.add(batched[p], area, rows[k].r, &ui[p]);
            }
        }
        events.clear();
        SigInterruptPending = seed % 2;
        batch.paint();
        EXPECT_EQ(SigInterruptPending, (int)(seed % 2));
        SigInterruptPending = 0;
        for (int p = 0; p < 2; p++) {
            ASSERT_EQ(Check(batched[p]), "") << "seed " << seed << " plane " << p;
            EXPECT_EQ(TileList(batched[p]), TileList(single[p])) << "seed " << seed;
            EXPECT_EQ(Compare(batched[p], raster[p]), "");
            std::vector<PaintEvent> mine;
            for (const PaintEvent &e : events)
                if (e.plane == ui[p].pu_pNum) mine.push_back(e);
            EXPECT_EQ(CheckEvents(mine, 0, Raster(n), raster[p], R(0, 0, n, n)), "");
        }
        for (Plane *pl : {single[0], single[1], batched[0], batched[1]}) FreePlane(pl);
    }
}

// ---- tagged tiles ----

// Each window cell's type and tag.
struct TagRaster {
    Raster types;
    std::vector<ClientData> clients;
    explicit TagRaster(int n) : types(n), clients((size_t)n * n, CLIENTDEFAULT) {}
    ClientData &client(int x, int y) { return clients[(size_t)y * types.n + x]; }
};

// The plane holds the raster's types, and the raster's tags wherever the type
// is a tagged one or the cell was just painted; elsewhere a cut-off piece may
// have joined an untagged type's column of another tag, and the raster takes
// the plane's tag.  No two equal tiles (type and tag) lie side by side or in
// one column.
std::string CheckTagged(Plane *plane, TagRaster &tr, const TileTypeBitMask &tagged,
                        const Rect &area)
{
    std::string err = Check(plane, Strips::None);
    if (!err.empty()) return err;
    err = Compare(plane, tr.types);
    if (!err.empty()) return err;
    const int n = tr.types.n;
    for (Tile *tp : AllTiles(plane)) {
        bool exact = TTMaskHasType(&tagged, TiGetType(tp));
        for (int y = std::max(BOTTOM(tp), 0); y < std::min(TOP(tp), n); y++)
            for (int x = std::max(LEFT(tp), 0); x < std::min(RIGHT(tp), n); x++) {
                bool painted = x >= area.r_xbot && x < area.r_xtop && y >= area.r_ybot
                               && y < area.r_ytop;
                if (exact || painted) {
                    if (tr.client(x, y) != tp->ti_client) return "wrong tag";
                } else {
                    tr.client(x, y) = tp->ti_client;
                }
            }
        if (!exact)
            continue;
        for (Tile *nb = TR(tp); TOP(nb) > BOTTOM(tp); nb = LB(nb))
            if (TiGetType(nb) == TiGetType(tp) && nb->ti_client == tp->ti_client
                && nb != plane->pl_right)
                return "equal tiles side by side";
        Tile *up = RT(tp);
        if (up != plane->pl_top && TiGetType(up) == TiGetType(tp) && LEFT(up) == LEFT(tp)
            && RIGHT(up) == RIGHT(tp) && up->ti_client == tp->ti_client)
            return "equal tiles one above the other";
    }
    return "";
}

// The random workload of the other variants, with three tags; with an odd
// seed types 4 and 5 are not tagged, with an even one every type is.  Every
// tile under the area ends with the tag; one that carried another tag is
// painted as if it were space.
TEST_F(PaintTest, TaggedPaintMatchesARasterAfterEveryOperation)
{
    const int n = 48;
    const ClientData tags[3] = {(ClientData)11, (ClientData)22, (ClientData)33};
    for (unsigned seed = 1; seed <= 4; seed++) {
        TileTypeBitMask tagged;
        TTMaskZero(&tagged);
        if (seed % 2)
            for (int t = 0; t < 4; t++) TTMaskSetType(&tagged, t);
        else
            TTMaskSetAll(&tagged);
        std::mt19937 rng(seed);
        Plane *plane = NewPlane();
        TagRaster tr(n);
        PaintUndoInfo ui = {kDefA, 3};
        testing::internal::CaptureStdout();
        std::string err;
        int op = 0;
        for (; op < 500 && err.empty(); op++) {
            Row row = RandomOpRow(rng);
            ClientData tag = tags[rng() % 3];
            Rect area = RandomArea(rng, n);
            Raster before = tr.types;
            for (int y = area.r_ybot; y < area.r_ytop; y++)
                for (int x = area.r_xbot; x < area.r_xtop; x++) {
                    uint8_t &c = tr.types.at(x, y);
                    ClientData &cl = tr.client(x, y);
                    c = cl == tag ? row.r[c] : row.r[0];
                    cl = tag;
                }
            size_t from = events.size();
            NiceAbortMessage[0] = '\0';
            DBPlanePaintTagged(plane, &area, row.r, tag, &ui, &tagged);
            err = NiceAbortMessage;  // a botched split or join
            if (err.empty()) err = CheckTagged(plane, tr, tagged, area);
            if (err.empty()) err = CheckEvents(events, from, before, tr.types, area);
        }
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(err, "") << "seed " << seed << " op " << op - 1;
        EXPECT_NE(out.find("Overwrite tile type "), std::string::npos);
        FreePlane(plane);
        events.clear();
    }
}

// ---- one type on the planes of a cell ----

// Planes 1 to 3; type 1 lives on plane 1, 2 on plane 2, 3 on plane 3; the
// contact 4 lives on plane 2 with its images 5 on plane 1 and 6 on plane 3.
class CellPaintTest : public PaintTest {
protected:
    Plane *planes[MAXPLANES] = {};
    int savedTypes = 0, savedPlanes = 0;

    void SetUp() override
    {
        PaintTest::SetUp();
        savedTypes = DBNumTypes;
        savedPlanes = DBNumPlanes;
        DBNumPlanes = 4;
        DBNumTypes = 7;
        const int planeOf[] = {-1, 1, 2, 3, 2, 1, 3};
        for (int p = 1; p < 4; p++)
            for (int t = 0; t < 7; t++)
                for (int h = 0; h < TT_MAXTYPES; h++) {
                    DBPaintTable[p][t][h] = (PaintResultType)(t == 0 ? 0 : h);
                    DBEraseTable[p][t][h] = (PaintResultType)h;
                }
        for (int t = 1; t <= 3; t++) {
            DBTypePaintPlanesTbl[t] = DBTypeErasePlanesTbl[t] = PlaneNumToMaskBit(planeOf[t]);
            for (int h = 0; h < TT_MAXTYPES; h++) DBPaintTable[planeOf[t]][t][h] = (PaintResultType)t;
            DBEraseTable[planeOf[t]][t][t] = 0;
        }
        const TileType image[] = {0, 5, 4, 6};  // the contact on each plane
        for (int p = 1; p < 4; p++) {
            for (int h = 0; h < TT_MAXTYPES; h++) DBPaintTable[p][4][h] = (PaintResultType)image[p];
            DBEraseTable[p][4][image[p]] = 0;
        }
        DBTypePaintPlanesTbl[4] = DBTypeErasePlanesTbl[4] = 0xe;  // planes 1, 2, 3
        for (int p = 1; p < 4; p++) planes[p] = NewPlane();
    }
    void TearDown() override
    {
        for (int p = 1; p < 4; p++) FreePlane(planes[p]);
        DBNumTypes = savedTypes;
        DBNumPlanes = savedPlanes;
        PaintTest::TearDown();
    }
    TileType TypeAt(int p, int x, int y)
    {
        Point pt = {x, y};
        return TiGetType(TiSrPoint(nullptr, planes[p], &pt));
    }
};

TEST_F(CellPaintTest, ContactIsPaintedOnAllItsPlanes)
{
    Rect area = R(0, 0, 10, 10);
    dbPaintTypePlanes(kDefA, planes, &area, 4, false);
    EXPECT_EQ(TypeAt(1, 5, 5), 5);
    EXPECT_EQ(TypeAt(2, 5, 5), 4);
    EXPECT_EQ(TypeAt(3, 5, 5), 6);
    ASSERT_EQ(events.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(events[i].plane, i + 1);
        EXPECT_EQ(events[i].def, kDefA);
    }

    // Erasing the layer of plane 2 touches only plane 2; erasing the
    // contact removes all its images.
    Rect part = R(0, 0, 5, 10);
    events.clear();
    dbPaintTypePlanes(kDefA, planes, &part, 2, true);
    EXPECT_TRUE(events.empty());  // 2 is not there: its erase row leaves the contact
    dbPaintTypePlanes(kDefA, planes, &part, 4, true);
    EXPECT_EQ(events.size(), 3u);
    for (int p = 1; p < 4; p++) {
        EXPECT_EQ(TypeAt(p, 2, 5), 0);
        EXPECT_NE(TypeAt(p, 7, 5), 0);
    }

    // Erasing space clears every plane.
    Rect plain = R(20, 0, 30, 10);
    dbPaintTypePlanes(kDefA, planes, &plain, 1, false);
    dbPaintTypePlanes(kDefA, planes, &plain, 3, false);
    Rect all = R(-5, -5, 40, 40);
    dbPaintTypePlanes(kDefA, planes, &all, 0, true);
    for (int p = 1; p < 4; p++) {
        Rect box;
        EXPECT_FALSE(DBBoundPlane(planes[p], &box));
        EXPECT_EQ(Check(planes[p]), "");
    }
}

TEST_F(CellPaintTest, InterruptedContactKeepsAllItsImages)
{
    // Fragment every plane so that painting the contact takes many steps.
    for (int i = 0; i < 40; i += 2) {
        Rect s = R(i, 0, i + 1, 40);
        for (int t = 1; t <= 3; t++) dbPaintTypePlanes(kDefA, planes, &s, t, false);
    }
    events.clear();
    interruptAtEvent = 2;  // arrives while the first plane is being painted
    Rect area = R(0, 0, 40, 40);
    dbPaintTypePlanes(kDefA, planes, &area, 4, false);
    EXPECT_EQ(SigInterruptPending, 1);  // delivered once the contact is complete
    for (int p = 1; p < 4; p++) {
        Rect box;
        ASSERT_TRUE(DBBoundPlane(planes[p], &box));
        std::vector<Tile *> tiles = AllTiles(planes[p]);
        int painted = 0;
        for (Tile *tp : tiles)
            if (TiGetType(tp) != 0) painted++;
        EXPECT_EQ(painted, 1) << "plane " << p;
        EXPECT_EQ(TypeAt(p, 0, 0), p == 1 ? 5 : p == 2 ? 4 : 6);
    }

    // With the interrupt already pending nothing is painted on any plane.
    events.clear();
    dbPaintTypePlanes(kDefA, planes, &area, 4, true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(TypeAt(1, 0, 0), 5);

    // A layer on one plane is still stopped partway.
    SigInterruptPending = 0;
    interruptAtEvent = 0;
    for (int i = 0; i < 40; i += 2) {
        Rect s = R(i, 0, i + 1, 40);
        dbPaintTypePlanes(kDefA, planes, &s, 1, false);
    }
    events.clear();
    interruptAtEvent = 3;
    dbPaintTypePlanes(kDefA, planes, &area, 1, true);
    EXPECT_EQ(SigInterruptPending, 1);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(Check(planes[1]), "");
}

// ---- terminals ----

TEST_F(PaintTest, TerminalsSpanTheRunOfMaskTypesBesideAPoint)
{
    Plane *plane = NewPlane();
    Row one = Replace(1), two = Replace(2);
    Rect a = R(0, 0, 10, 10), b = R(10, 0, 15, 10), c = R(0, 10, 30, 12);
    DBPlanePaint(plane, &a, one.r, nullptr);
    DBPlanePaint(plane, &b, two.r, nullptr);
    DBPlanePaint(plane, &c, one.r, nullptr);
    TileTypeBitMask mask;
    TTMaskZero(&mask);
    TTMaskSetType(&mask, 1);
    TTMaskSetType(&mask, 2);

    Point in = {3, 3};
    Tile *tp = TiSrPoint(nullptr, plane, &in);  // [0,10) x [0,10)
    Rect out;
    Point onTop = {3, 10};
    DBFindXTerminal(tp, plane, &onTop, &mask, &out);  // the row y = 9
    EXPECT_EQ(out.r_xbot, 0);
    EXPECT_EQ(out.r_xtop, 15);
    EXPECT_EQ(out.r_ybot, 10);
    EXPECT_EQ(out.r_ytop, 10);
    Point onBottom = {3, 0};
    TTMaskClearType(&mask, 2);
    DBFindXTerminal(tp, plane, &onBottom, &mask, &out);
    EXPECT_EQ(out.r_xbot, 0);
    EXPECT_EQ(out.r_xtop, 10);

    Point onLeft = {0, 3};
    TTMaskSetType(&mask, 2);
    DBFindYTerminal(tp, plane, &onLeft, &mask, &out);  // the column x = 0
    EXPECT_EQ(out.r_ybot, 0);
    EXPECT_EQ(out.r_ytop, 12);
    EXPECT_EQ(out.r_xbot, 0);
    EXPECT_EQ(out.r_xtop, 0);

    // Not on a mask type: xbot ends one above xtop.  The edge of the plane
    // ends a run of space.
    Point below = {3, -1};
    Tile *under = TiSrPoint(nullptr, plane, &below);
    Point onTopOfSpace = {3, 0};
    DBFindXTerminal(under, plane, &onTopOfSpace, &mask, &out);
    EXPECT_EQ(out.r_xbot, 4);
    EXPECT_EQ(out.r_xtop, 3);
    TileTypeBitMask space;
    TTMaskSetOnlyType(&space, 0);
    DBFindXTerminal(under, plane, &onTopOfSpace, &space, &out);
    EXPECT_EQ(out.r_xbot, TiPlaneRect.r_xbot);
    EXPECT_EQ(out.r_xtop, TI_INFINITY);

    testing::internal::CaptureStderr();
    Point off = {3, 5};
    DBFindXTerminal(tp, plane, &off, &mask, &out);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("DBFindXTerminal botched"),
              std::string::npos);
    FreePlane(plane);
}

}  // namespace

// The global router's parts on channels made by hand on a grid of 4 (the
// routers' parameters before any technology): density maps, the channel
// map and its bands, crossing costs and the order of crossings, taking
// pins, the search between two channels, the stretches of congestion
// pricing, and the sides of a subcell in all four directions.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/database.h"
#include "debug/debug.h"
#include "grouter/grouterInt.h"
#include "signals/signals.h"

namespace {

class GlEnvironment : public testing::Environment {
  public:
    void SetUp() override
    {
        RtrTechInit();
        // Scaled once, by the spacing of the first route: 4 here.
        glCrossScalePenalties();
        glInitDebug();
    }
};
[[maybe_unused]] testing::Environment *const glEnv =
    testing::AddGlobalTestEnvironment(new GlEnvironment);

Rect R(int a, int b, int c, int d)
{
    return {{a, b}, {c, d}};
}

GCRPin *Side(GCRChannel *ch, int side, int i)
{
    switch (side) {
    case GCR_TOP: return &ch->gcr_topPins[i];
    case GCR_BOTTOM: return &ch->gcr_bottomPins[i];
    case GCR_LEFT: return &ch->gcr_leftPins[i];
    default: return &ch->gcr_rightPins[i];
    }
}

// Channels over areas on channel boundaries (grid lines at multiples of 4,
// boundaries 2 below them), with their pins; neighbours linked by hand.
class Channels : public testing::Test {
  protected:
    GCRChannel *Make(const Rect &area, int type = GCR_NORMAL)
    {
        GCRChannel *ch = rtrNewChannel(&area, type);
        RtrPinsInit(ch);
        ch->gcr_next = list;
        list = ch;
        return ch;
    }

    // Links the pins of a's side with those of b's opposite side at the
    // same points.
    static void Link(GCRChannel *a, int side, GCRChannel *b)
    {
        bool vertical = side == GCR_TOP || side == GCR_BOTTOM;
        int na = vertical ? a->gcr_length : a->gcr_width;
        int nb = vertical ? b->gcr_length : b->gcr_width;
        for (int i = 1; i <= na; i++)
            for (int j = 1; j <= nb; j++) {
                GCRPin *p = Side(a, side, i), *q = Side(b, GeoOppositePos[side], j);
                if (p->gcr_point.p_x == q->gcr_point.p_x && p->gcr_point.p_y == q->gcr_point.p_y) {
                    p->gcr_linked = q;
                    q->gcr_linked = p;
                }
            }
    }

    void Start()
    {
        glDensInitAll(list, &nets);
        glChanBuildMap(list);
    }

    void TearDown() override
    {
        if (list != nullptr && GLCHAN(list) != nullptr) glDensFreeAll(list, &nets);
        glChanFreeMap();
        while (list != nullptr) {
            GCRChannel *next = list->gcr_next;
            GCRFreeChannel(list);
            list = next;
        }
        for (NLNet *n : made) {
            for (NLTerm *t = n->nnet_terms; t != nullptr;) {
                for (NLTermLoc *l = t->nterm_locs; l != nullptr;) {
                    NLTermLoc *nl = l->nloc_next;
                    freeZamix(l);
                    l = nl;
                }
                NLTerm *nt = t->nterm_next;
                freeZamix(t->nterm_name);
                freeZamix(t);
                t = nt;
            }
            freeZamix(n);
        }
        SigInterruptPending = 0;
        glBotched = false;
    }

    // A net of named terminals, each with one location at the given pin
    // (reserved for the net, as stems leave them), first terminal first.
    NLNet *Net(std::vector<std::pair<const char *, GCRPin *>> terms)
    {
        NLNet *net = (NLNet *) callocZamix(sizeof(NLNet));
        NLTerm **tail = &net->nnet_terms;
        for (auto &[name, pin] : terms) {
            NLTerm *t = (NLTerm *) callocZamix(sizeof(NLTerm));
            t->nterm_name = StrDup(nullptr, name);
            t->nterm_net = net;
            if (pin != nullptr) {
                NLTermLoc *l = (NLTermLoc *) callocZamix(sizeof(NLTermLoc));
                l->nloc_term = t;
                l->nloc_pin = pin;
                l->nloc_chan = pin->gcr_channel;
                l->nloc_stem = pin->gcr_point;
                l->nloc_rect = {pin->gcr_point, {pin->gcr_point.p_x + 1, pin->gcr_point.p_y + 1}};
                t->nterm_locs = l;
                pin->gcr_net = (GCRNet *) net;
                pin->gcr_segment = -1;
            }
            *tail = t;
            tail = &t->nterm_next;
        }
        made.push_back(net);
        net->nnet_next = nets.nnl_nets;
        nets.nnl_nets = net;
        return net;
    }

    // Two channels side by side and linked, with a net from the left side
    // of the left one to the right side of the right one; the map made.
    NLNet *Pair(GCRChannel **a, GCRChannel **b)
    {
        *a = Make(R(-2, -2, 22, 14));
        *b = Make(R(22, -2, 46, 14));
        Link(*a, GCR_RIGHT, *b);
        NLNet *net = Net({{"t1", &(*a)->gcr_leftPins[2]}, {"t2", &(*b)->gcr_rightPins[3]}});
        Start();
        glStatsInit();
        return net;
    }

    // The pieces of the map over an area, as (xbot, xtop, ybot, ytop, body).
    static std::vector<std::vector<int>> Pieces(const Rect &area)
    {
        std::vector<std::vector<int>> out;
        TiSrArea(nullptr, glChanPlane, &area,
                 [](Tile *tp, ClientData cd) {
                     ((std::vector<std::vector<int>> *) cd)
                         ->push_back({LEFT(tp), RIGHT(tp), BOTTOM(tp), TOP(tp), GLBODY(tp)});
                     return 0;
                 },
                 (ClientData) &out);
        std::sort(out.begin(), out.end());
        return out;
    }

    GCRChannel *list = nullptr;
    NLNetList nets{};
    std::vector<NLNet *> made;
};

// ---- density maps ----

TEST_F(Channels, DensityRaisedOutsideTheSegmentsOwnSpan)
{
    GCRChannel *ch = Make(R(-2, -2, 22, 14));  // 6 columns, 4 tracks
    ASSERT_EQ(ch->gcr_length, 6);
    ASSERT_EQ(ch->gcr_width, 4);
    NLNet *net = Net({{"a", nullptr}});
    Start();
    GlChanInfo *info = GLCHAN(ch);
    auto counts = [](const GlDensMap &m) {
        return std::vector<int>(m.dm_counts + 1, m.dm_counts + m.dm_entries);
    };
    auto raise = [&](GCRPin *a, GCRPin *b, int seg) {
        return glDensAdjust(&info->gc_workByTrack, &info->gc_workByColumn, a, b, net, seg);
    };
    // Left to right on track 3: every column, one track; a count reaching
    // the map's maximum (0 at first) is growth.
    EXPECT_TRUE(raise(&ch->gcr_leftPins[3], &ch->gcr_rightPins[3], 5));
    EXPECT_EQ(counts(info->gc_workByTrack), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(counts(info->gc_workByColumn), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(info->gc_workByColumn.dm_max, 1);

    // With a left and a right pin of the segment already on the channel
    // (tracks 2 and 4), its span is every column and tracks 2 to 4: a step
    // on track 3 raises nothing.
    ch->gcr_leftPins[2].gcr_net = ch->gcr_rightPins[4].gcr_net = (GCRNet *) net;
    ch->gcr_leftPins[2].gcr_segment = ch->gcr_rightPins[4].gcr_segment = 7;
    EXPECT_FALSE(raise(&ch->gcr_leftPins[3], &ch->gcr_rightPins[3], 7));
    EXPECT_EQ(counts(info->gc_workByTrack), (std::vector<int>{0, 0, 1, 0}));
    // Another segment of the net has no span there.
    EXPECT_TRUE(raise(&ch->gcr_bottomPins[2], &ch->gcr_topPins[2], 8));
    EXPECT_EQ(counts(info->gc_workByTrack), (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(counts(info->gc_workByColumn), (std::vector<int>{1, 2, 1, 1, 1, 1}));
    // A corner pin is clamped; a count raised to the maximum is growth.
    EXPECT_TRUE(raise(&ch->gcr_leftPins[0], &ch->gcr_leftPins[1], 9));
    EXPECT_EQ(counts(info->gc_workByTrack), (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(counts(info->gc_workByColumn), (std::vector<int>{2, 2, 1, 1, 1, 1}));
    // The channel's own densities are never written.
    EXPECT_EQ(ch->gcr_densityByColumn[1], 0);

    glDensFreeAll(list, &nets);
    EXPECT_EQ(ch->gcr_client, nullptr);
    EXPECT_EQ(net->nnet_client, nullptr);
}

TEST_F(Channels, GreedyRaisesNothing)
{
    GCRChannel *ch = Make(R(-2, -2, 22, 14));
    NLNet *net = Net({{"a", nullptr}});
    Start();
    char flag[] = "greedy";
    char *argv[] = {flag};
    DebugSet(glDebugID, 1, argv, 1);
    GlChanInfo *info = GLCHAN(ch);
    EXPECT_FALSE(glDensAdjust(&info->gc_workByTrack, &info->gc_workByColumn,
                              &ch->gcr_leftPins[1], &ch->gcr_rightPins[1], net, 2));
    DebugSet(glDebugID, 1, argv, 0);
    EXPECT_EQ(info->gc_workByColumn.dm_max, 0);
}

// ---- the channel map ----

TEST_F(Channels, SaturatedColumnsAndTracksBecomeBands)
{
    GCRChannel *ch = Make(R(-2, -2, 22, 14));  // origin (-4, -4)
    Start();
    EXPECT_EQ(Pieces(ch->gcr_area), (std::vector<std::vector<int>>{{-2, 22, -2, 14, GL_NORMAL}}));

    // Columns 2 and 3 full: a band of vertical passage between the
    // boundaries of columns 2 and 4.
    GlChanInfo *info = GLCHAN(ch);
    info->gc_workByColumn.dm_counts[2] = info->gc_workByColumn.dm_counts[3] = 4;
    info->gc_workByColumn.dm_max = 4;
    glChanSaturate(ch);
    EXPECT_EQ(Pieces(ch->gcr_area), (std::vector<std::vector<int>>{
                                        {-2, 2, -2, 14, GL_NORMAL},
                                        {2, 10, -2, 14, GL_VRIVER},
                                        {10, 22, -2, 14, GL_NORMAL},
                                    }));
    // A run reaching the last column ends at the channel's right edge.
    // Full tracks 1 and 2 close where the bands cross; what passes only
    // horizontally beside a vertical band, or only vertically above a
    // horizontal one, leads nowhere and is closed too.
    info->gc_workByColumn.dm_counts[6] = 4;
    info->gc_workByTrack.dm_counts[1] = info->gc_workByTrack.dm_counts[2] = 6;
    info->gc_workByTrack.dm_max = 6;
    glChanSaturate(ch);
    auto pieces = Pieces(ch->gcr_area);
    auto bodyAt = [&](int x, int y) {
        for (auto &p : pieces)
            if (x >= p[0] && x < p[1] && y >= p[2] && y < p[3]) return p[4];
        return -1;
    };
    EXPECT_EQ(bodyAt(4, 0), GL_BLOCKED);    // column band x track band
    EXPECT_EQ(bodyAt(20, 0), GL_BLOCKED);   // the band at the right edge, too
    EXPECT_EQ(bodyAt(0, 0), GL_BLOCKED);    // horizontal only, beside a vertical band
    EXPECT_EQ(bodyAt(4, 10), GL_BLOCKED);   // vertical only, above the track band
    EXPECT_EQ(bodyAt(18, 10), GL_BLOCKED);
    EXPECT_EQ(bodyAt(0, 10), GL_NORMAL);
    EXPECT_EQ(bodyAt(14, 10), GL_NORMAL);
    EXPECT_EQ(bodyAt(20, 6), GL_BLOCKED);
}

TEST_F(Channels, ARiverPieceLeadingIntoABandIsClosed)
{
    GCRChannel *low = Make(R(-2, -2, 22, 14));   // tracks at y 0..12
    GCRChannel *high = Make(R(-2, 14, 22, 30));  // above it
    Link(low, GCR_TOP, high);
    Start();
    // Columns 2 and 3 of the upper channel pass only vertically, and the
    // lower channel's top track only horizontally: the river piece above
    // it would lead nowhere.
    GlChanInfo *hi = GLCHAN(high), *lo = GLCHAN(low);
    hi->gc_workByColumn.dm_counts[2] = hi->gc_workByColumn.dm_counts[3] = 4;
    hi->gc_workByColumn.dm_max = 4;
    glChanSaturate(high);
    EXPECT_EQ(GLBODY(glChanPinToTile(nullptr, &high->gcr_bottomPins[2])), GL_VRIVER);
    lo->gc_workByTrack.dm_counts[4] = 6;
    lo->gc_workByTrack.dm_max = 6;
    glChanSaturate(low);
    EXPECT_EQ(glChanPinToTile(nullptr, &high->gcr_bottomPins[2]), nullptr);
    EXPECT_EQ(glChanPinToTile(nullptr, &high->gcr_bottomPins[3]), nullptr);
    EXPECT_EQ(GLBODY(glChanPinToTile(nullptr, &high->gcr_bottomPins[1])), GL_NORMAL);
}

TEST_F(Channels, RiverChannelsOpenOnlyWithAFreeLinkedPin)
{
    // A horizontal river between two normal channels, linked on its left
    // only through track 2.
    GCRChannel *left = Make(R(-2, -2, 22, 14));
    GCRChannel *river = Make(R(22, -2, 46, 14), GCR_HRIVER);
    GCRChannel *closed = Make(R(22, 14, 46, 30), GCR_HRIVER);
    Link(left, GCR_RIGHT, river);
    for (int t = 1; t <= river->gcr_width; t++)
        if (t != 2) river->gcr_leftPins[t].gcr_net = GCR_BLOCKEDNETID;
    Start();
    EXPECT_EQ(GLBODY(glChanPinToTile(nullptr, &river->gcr_leftPins[2])), GL_HRIVER);
    EXPECT_EQ(glChanPinToTile(nullptr, &closed->gcr_leftPins[2]), nullptr);
}

TEST_F(Channels, PinsLookJustInsideTheirChannel)
{
    GCRChannel *low = Make(R(-2, -2, 22, 14));
    GCRChannel *high = Make(R(-2, 14, 22, 30));
    Start();
    // The top pin of the lower channel at y 14 looks at y 13, inside it;
    // the bottom pin of the upper one at 14 itself.
    EXPECT_EQ(GLCHANNEL(glChanPinToTile(nullptr, &low->gcr_topPins[3])), low);
    EXPECT_EQ(GLCHANNEL(glChanPinToTile(nullptr, &high->gcr_bottomPins[3])), high);
    EXPECT_EQ(GLCHANNEL(glChanPinToTile(nullptr, &low->gcr_leftPins[1])), low);
    EXPECT_EQ(GLCHANNEL(glChanPinToTile(nullptr, &low->gcr_rightPins[1])), low);
}

// ---- crossings ----

TEST(GlPenalties, ScaledOnceByTheGridSpacing)
{
    glCrossScalePenalties();
    EXPECT_EQ((std::vector<int>{GlPenCrossing, GlPenJog, GlPenObstacle, GlPenObstacleSize,
                                GlPenOneNeighbour, GlPenTwoNeighbours, GlPenTurn}),
              (std::vector<int>{4, 20, 20, 12, 8, 20, 12}));
}

TEST_F(Channels, CrossingCosts)
{
    GCRChannel *ch = Make(R(-2, -2, 22, 14));
    GCRChannel *river = Make(R(22, -2, 46, 14), GCR_HRIVER);
    GCRChannel *far = Make(R(46, -2, 70, 14));
    Link(ch, GCR_RIGHT, river);
    Link(river, GCR_RIGHT, far);
    Start();
    Tile *t = glChanPinToTile(nullptr, &ch->gcr_bottomPins[3]);
    GlPoint P = {&ch->gcr_bottomPins[3], t, nullptr, 0};
    GlPoint Q = {&ch->gcr_topPins[3], t, &P, 0};
    // Straight across between facing pins: the distance and one crossing.
    EXPECT_EQ(glCrossCost(nullptr, &Q, &P), 16 + 4);
    // A neighbour pin with a net; a hazard whose reach falls short of its
    // distance adds the obstacle penalty alone.
    ch->gcr_topPins[4].gcr_net = GCR_BLOCKEDNETID;
    EXPECT_EQ(glCrossCost(nullptr, &Q, &P), 16 + 4 + 8);
    ch->gcr_topPins[4].gcr_net = nullptr;
    ch->gcr_topPins[3].gcr_state = GCR_PIN_HAZARD;
    ch->gcr_topPins[3].gcr_size = 1;
    ch->gcr_topPins[3].gcr_distance = 100;
    EXPECT_EQ(glCrossCost(nullptr, &Q, &P), 16 + 4 + 20);
    ch->gcr_topPins[3].gcr_state = 0;
    ch->gcr_topPins[3].gcr_size = 0;
    // Leaving by the side, with the pin across from the exit free: a turn
    // and a jog.
    GlPoint S = {&ch->gcr_rightPins[2], t, &P, 0};
    EXPECT_EQ(glCrossCost(nullptr, &S, &P), (22 - 8) + (4 + 2) + 4 + 20 + 12);

    // Into the river, whose pin straight across is taken: closed.
    Tile *rt = glChanPinToTile(nullptr, &river->gcr_leftPins[2]);
    GlPoint L = {&river->gcr_rightPins[2], rt, nullptr, 0};
    GlPoint Into = {&river->gcr_leftPins[2], rt, &P, 0};
    EXPECT_LT(glCrossCost(&L, &Into, &P), GL_INFINITY);
    river->gcr_rightPins[2].gcr_net = GCR_BLOCKEDNETID;
    EXPECT_EQ(glCrossCost(&L, &Into, &P), GL_INFINITY);
}

TEST_F(Channels, CrossingsNearestFirst)
{
    GCRChannel *a = Make(R(-2, -2, 22, 30));   // 8 tracks
    GCRChannel *b = Make(R(22, -2, 46, 30));
    Link(a, GCR_RIGHT, b);
    Start();
    Tile *ta = glChanPinToTile(nullptr, &a->gcr_leftPins[1]);
    Tile *tb = glChanPinToTile(nullptr, &b->gcr_leftPins[1]);
    b->gcr_leftPins[5].gcr_net = GCR_BLOCKEDNETID;  // not usable
    auto order = [&](GCRPin *from) {
        GlPoint p = {from, ta, nullptr, 0};
        std::vector<int> seen;
        glCrossEnum(&p, tb,
                    [](GlPoint *, Tile *, GCRPin *pin, ClientData cd) {
                        ((std::vector<int> *) cd)->push_back(pin->gcr_y);
                        return 0;
                    },
                    (ClientData) &seen);
        return seen;
    };
    EXPECT_EQ(order(&a->gcr_leftPins[4]), (std::vector<int>{4, 3, 6, 2, 7, 1, 8}));
    EXPECT_EQ(order(&a->gcr_bottomPins[2]), (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(order(&a->gcr_topPins[2]), (std::vector<int>{8, 7, 6, 4, 3, 2, 1}));
}

TEST_F(Channels, TakingPins)
{
    GCRChannel *ch = Make(R(-2, -2, 22, 14));
    NLNet *n1 = Net({{"n1", &ch->gcr_topPins[2]}});
    NLNet *n2 = Net({{"n2", nullptr}});
    Start();
    GCRPin *p = &ch->gcr_topPins[2];
    struct Case {
        NLNet *net;
        int segment;
        const char *message;
        int expectSegment;
    } cases[] = {
        {n1, 3, "", 3},  // its own reservation
        {n1, 3, "Warning: crossing reassigned to same net/seg\n", 3},
        {n2, 4, "Crossing multiply used, nets n1/3, n2/4\n", 3},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        glCrossTakePin(nullptr, p, c.net, c.segment);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(p->gcr_net, (GCRNet *) n1);
        EXPECT_EQ(p->gcr_segment, c.expectSegment);
    }
    // A taken pin leaves its side's chain of usable pins.
    RtrPinsLink(ch);
    GCRPin *q = &ch->gcr_bottomPins[3];
    ASSERT_EQ(q->gcr_pPrev, nullptr);  // no links: no chain
    ch->gcr_bottomPins[2].gcr_pNext = q;
    q->gcr_pPrev = &ch->gcr_bottomPins[2];
    q->gcr_pNext = &ch->gcr_bottomPins[4];
    ch->gcr_bottomPins[4].gcr_pPrev = q;
    glCrossTakePin(nullptr, q, n2, 5);
    EXPECT_EQ(ch->gcr_bottomPins[2].gcr_pNext, &ch->gcr_bottomPins[4]);
    EXPECT_EQ(ch->gcr_bottomPins[4].gcr_pPrev, &ch->gcr_bottomPins[2]);
}

// ---- the search ----

TEST_F(Channels, RoutesThroughACrossingAndSkipsWhatItCannotReach)
{
    // a | b side by side and linked; z apart from both.
    GCRChannel *a = Make(R(-2, -2, 22, 14));
    GCRChannel *b = Make(R(22, -2, 46, 14));
    GCRChannel *z = Make(R(-2, 50, 22, 66));
    Link(a, GCR_RIGHT, b);
    NLNet *net = Net({{"t1", &a->gcr_leftPins[2]}, {"t2", &z->gcr_leftPins[1]},
                      {"t3", &b->gcr_rightPins[3]}});
    NLNet *lone = Net({{"u1", &a->gcr_bottomPins[1]}, {"u2", nullptr}});
    Start();
    glStatsInit();
    testing::internal::CaptureStderr();
    EXPECT_EQ(glMultiSteiner(nullptr, net, glProcessLoc, glCrossMark, false, nullptr), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Can't find a path from \"t2\" to \"t1\"\n");
    EXPECT_EQ((std::vector<int>{glGoodRoutes, glBadRoutes}), (std::vector<int>{1, 1}));
    // t3 still routed from t1: out of a at the crossing nearest the path,
    // into b, to the terminal; one segment each side of the crossing.
    GCRPin *t1 = &a->gcr_leftPins[2], *t3 = &b->gcr_rightPins[3];
    EXPECT_EQ(t1->gcr_net, (GCRNet *) net);
    EXPECT_EQ(t3->gcr_net, (GCRNet *) net);
    int crossing = 0;
    for (int t = 1; t <= a->gcr_width; t++)
        if (a->gcr_rightPins[t].gcr_net == (GCRNet *) net) {
            crossing = t;
            EXPECT_EQ(b->gcr_leftPins[t].gcr_net, (GCRNet *) net);
            EXPECT_EQ(a->gcr_rightPins[t].gcr_segment, t1->gcr_segment);
            EXPECT_EQ(b->gcr_leftPins[t].gcr_segment, t3->gcr_segment);
            EXPECT_NE(t1->gcr_segment, t3->gcr_segment);
        }
    EXPECT_NE(crossing, 0);
    // The pins the searches reached are back to not reached.
    EXPECT_EQ(b->gcr_leftPins[1].gcr_cost, GL_INFINITY);
    // A net whose only terminal with locations is its first routes nothing.
    EXPECT_EQ(glMultiSteiner(nullptr, lone, glProcessLoc, glCrossMark, false, nullptr), 0);
    EXPECT_FALSE(glBotched);
}

TEST_F(Channels, ABlockedDestinationIsNoRoute)
{
    GCRChannel *a, *b;
    NLNet *net = Pair(&a, &b);
    // The whole of b closed.
    GlChanInfo *info = GLCHAN(b);
    for (int t = 1; t <= b->gcr_width; t++) info->gc_workByTrack.dm_counts[t] = 6;
    for (int c = 1; c <= b->gcr_length; c++) info->gc_workByColumn.dm_counts[c] = 4;
    info->gc_workByTrack.dm_max = 6;
    info->gc_workByColumn.dm_max = 4;
    glChanSaturate(b);
    GlPoint *start = nullptr;
    glListAdd(&start, &a->gcr_leftPins[2], 0);
    EXPECT_EQ(glProcessLoc(start, net->nnet_terms->nterm_next->nterm_locs, GL_INFINITY, false),
              nullptr);
    EXPECT_EQ((std::vector<int>{glGoodRoutes, glBadRoutes}), (std::vector<int>{0, 0}));
    glPathFree(start);
    glPathReset();
}

TEST_F(Channels, AnInterruptEndsTheSearch)
{
    GCRChannel *a, *b;
    NLNet *net = Pair(&a, &b);
    SigInterruptPending = 1;
    EXPECT_EQ(glMultiSteiner(nullptr, net, glProcessLoc, glCrossMark, false, nullptr), 1);
    EXPECT_EQ(b->gcr_rightPins[3].gcr_segment, -1);
    EXPECT_EQ(glCrossingsExpanded, 0);
}

// ---- congestion pricing ----

TEST(GlPenScan, OverFullStretches)
{
    GlDensMap m;
    glDMAlloc(&m, 5, 3);
    struct Case {
        std::vector<short> counts;
        std::vector<std::pair<int, int>> stretches;
    } cases[] = {
        {{3, 3, 3, 3, 3}, {}},                      // full is not over-full
        {{4, 4, 2, 1, 4}, {{1, 2}, {5, 5}}},        // a run to the last index
        {{0, 5, 5, 5, 0}, {{2, 4}}},
    };
    for (const Case &c : cases) {
        m.dm_max = 0;
        for (int i = 0; i < 5; i++) {
            m.dm_counts[i + 1] = c.counts[i];
            m.dm_max = std::max(m.dm_max, (int) c.counts[i]);
        }
        GlPenalty *list = glPenScanDens(nullptr, nullptr, &m, 1);
        std::vector<std::pair<int, int>> got;
        for (GlPenalty *p = list; p != nullptr; p = p->pen_next)
            got.insert(got.begin(), {p->pen_loIndex, p->pen_hiIndex});
        EXPECT_EQ(got, c.stretches);
        glPenFreeList(list);
    }
    glDMFree(&m);
}

TEST_F(Channels, AStepJumpingOverAStretchDoesNotCrossIt)
{
    GCRChannel *ch = Make(R(-2, -2, 38, 14));  // 10 columns
    Start();
    GlPenalty s = {ch, 1, 4, 5, 0, 0, nullptr};
    auto crosses = [&](GCRPin *from, GCRPin *to) {
        GlPoint p = {from, nullptr, nullptr, 0};
        GlPoint q = {to, nullptr, &p, 0};
        return glPenEnumCross(&s, &q, [](GlPenalty *, GCRPin *, GCRPin *, ClientData) { return 1; },
                              nullptr);
    };
    EXPECT_EQ(crosses(&ch->gcr_bottomPins[2], &ch->gcr_topPins[8]), 0);
    EXPECT_EQ(crosses(&ch->gcr_bottomPins[2], &ch->gcr_topPins[5]), 1);
    EXPECT_EQ(crosses(&ch->gcr_bottomPins[4], &ch->gcr_rightPins[1]), 1);
    // A charge entered into the channel is paid by a step crossing it.
    GlPenalty charge = {ch, 1, 4, 5, 30, 0, nullptr};
    GLCHAN(ch)->gc_penalties = &charge;
    EXPECT_EQ(glPenStepCost(&ch->gcr_bottomPins[5], &ch->gcr_topPins[5]), 30);
    EXPECT_EQ(glPenStepCost(&ch->gcr_bottomPins[1], &ch->gcr_topPins[8]), 0);
    GLCHAN(ch)->gc_penalties = nullptr;
}

// ---- sides ----

TEST(GlSides, TheFourSidesOfASubcell)
{
    CellDef *child = DBCellCreateDef("glSidesChild", nullptr);
    CellDef *top = DBCellCreateDef("glSidesTop", nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(top, nullptr);
    DBCellSetAvail(child);
    DBCellSetAvail(top);
    child->cd_bbox = R(0, 0, 20, 12);
    CellUse *use = DBCellCreateUse(child, "c1");
    Transform t = GeoIdentityTransform;
    t.t_c = 40;
    t.t_f = 8;
    DBSetTrans(use, &t);
    DBPlaceCell(use, top);
    CellUse *root = DBCellCreateUse(top, nullptr);
    Rect area = R(0, 0, 100, 60);

    struct Seen {
        std::vector<std::pair<int, Rect>> sides;
        int stopAfter;
    } seen = {{}, 0};
    auto record = [](RtrSide *side, ClientData cd) {
        Seen *s = (Seen *) cd;
        Rect r;
        GeoTransRect(&side->side_trans, &side->side_search, &r);
        s->sides.push_back({side->side_dir, r});
        return (int) s->sides.size() == s->stopAfter ? 1 : 0;
    };
    EXPECT_EQ(RtrEnumSides(root, &area, -1, record, (ClientData) &seen), 0);
    std::vector<std::pair<int, Rect>> want = {
        {GCR_RIGHT, R(59, 8, 60, 20)},
        {GCR_LEFT, R(40, 8, 41, 20)},
        {GCR_TOP, R(40, 19, 60, 20)},
        {GCR_BOTTOM, R(40, 8, 60, 9)},
    };
    ASSERT_EQ(seen.sides.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(seen.sides[i].first, want[i].first) << i;
        const Rect &g = seen.sides[i].second, &w = want[i].second;
        EXPECT_EQ((std::vector<int>{g.r_xbot, g.r_ybot, g.r_xtop, g.r_ytop}),
                  (std::vector<int>{w.r_xbot, w.r_ybot, w.r_xtop, w.r_ytop}))
            << i;
    }
    // A procedure that stops at the first side stops every pass; the
    // layout's own tiles keep no marks.
    seen = {{}, 1};
    EXPECT_EQ(RtrEnumSides(root, &area, -1, record, (ClientData) &seen), 1);
    EXPECT_EQ(seen.sides.size(), 1u);
    TiSrArea(nullptr, top->cd_planes[PL_SUBCELL], &area,
             [](Tile *tp, ClientData) {
                 EXPECT_EQ(TiGetClient(tp), CLIENTDEFAULT);
                 return 0;
             },
             nullptr);
}

} // namespace

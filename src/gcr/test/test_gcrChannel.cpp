// Channel records: a new channel's pins and grid, and the mirrored,
// transposed and plain copies, each undone by doing it again.

#include "gcr/test/gcrTest.h"

namespace {

// Checks how channels are created, mirrored, transposed and copied. Filled puts recognisable
// values into a channel and ExpectSame compares two channels field by field, so a round trip can
// be judged as a whole. Small hand-set cells then pin down where single flags go, which a round
// trip alone cannot show. Internal errors land in gcrBotches, which the tests read to see whether
// a size check fired.
class Channels : public GcrTest {};

// A channel with something distinct in every pin, cell and density entry.
GCRChannel *Filled(int L, int W)
{
    GCRChannel *ch = GCRNewChannel(L, W);
    for (int i = 0; i <= L + 1; i++) {
        ch->gcr_topPins[i].gcr_net = (GCRNet *) (intptr_t) (100 + i);
        ch->gcr_bottomPins[i].gcr_state = i;
        ch->gcr_densityByColumn[i] = (short) i;
        ch->gcr_initialDensityByColumn[i] = (short) (2 * i);
        // For the 5 by 3 channel used below the values run from 0 to 6 * 7 + 4 * 13 = 94 and are
        // all different before the mask below, so a misplaced cell shows. They stay under 128, so
        // the higher flags need the hand-set tests.
        for (int t = 0; t <= W + 1; t++) ch->gcr_result[i][t] = (unsigned short) ((i * 7 + t * 13) & 0xffff);
    }
    for (int t = 0; t <= W + 1; t++) {
        ch->gcr_leftPins[t].gcr_net = (GCRNet *) (intptr_t) (200 + t);
        ch->gcr_rightPins[t].gcr_segment = t;
        ch->gcr_densityByTrack[t] = (short) (3 * t);
        ch->gcr_initialDensityByTrack[t] = (short) (4 * t);
    }
    // No wire into the right edge: a mirror cannot keep one.
    for (int t = 0; t <= W + 1; t++) ch->gcr_result[L + 1][t] &= ~GCRR;
    // The two maxima differ so that a transpose that failed to exchange them would be noticed.
    ch->gcr_maxColumnDensity = 5;
    ch->gcr_maxTrackDensity = 6;
    ch->gcr_type = GCR_HRIVER;
    ch->gcr_origin = {10, 20};
    return ch;
}

void ExpectSame(GCRChannel *a, GCRChannel *b)
{
    // A size mismatch leaves this helper at once, since the loops below index both channels by the
    // first one's size. The calling test still goes on.
    ASSERT_EQ(a->gcr_length, b->gcr_length);
    ASSERT_EQ(a->gcr_width, b->gcr_width);
    int L = a->gcr_length, W = a->gcr_width;
    for (int i = 0; i <= L + 1; i++) {
        EXPECT_EQ(a->gcr_topPins[i].gcr_net, b->gcr_topPins[i].gcr_net) << i;
        EXPECT_EQ(a->gcr_topPins[i].gcr_x, b->gcr_topPins[i].gcr_x) << i;
        EXPECT_EQ(a->gcr_bottomPins[i].gcr_state, b->gcr_bottomPins[i].gcr_state) << i;
        // The copies carry the densities of columns 0 to length.
        if (i <= L) {
            EXPECT_EQ(a->gcr_densityByColumn[i], b->gcr_densityByColumn[i]) << i;
            EXPECT_EQ(a->gcr_initialDensityByColumn[i], b->gcr_initialDensityByColumn[i]) << i;
        }
        for (int t = 0; t <= W + 1; t++) EXPECT_EQ(a->gcr_result[i][t], b->gcr_result[i][t]) << i << "," << t;
    }
    for (int t = 0; t <= W + 1; t++) {
        EXPECT_EQ(a->gcr_leftPins[t].gcr_net, b->gcr_leftPins[t].gcr_net) << t;
        EXPECT_EQ(a->gcr_rightPins[t].gcr_segment, b->gcr_rightPins[t].gcr_segment) << t;
        EXPECT_EQ(a->gcr_rightPins[t].gcr_x, b->gcr_rightPins[t].gcr_x) << t;
    }
    // Track densities are compared only up to the width, although Filled also writes entry W + 1.
    for (int t = 0; t <= W; t++) {
        EXPECT_EQ(a->gcr_densityByTrack[t], b->gcr_densityByTrack[t]) << t;
        EXPECT_EQ(a->gcr_initialDensityByTrack[t], b->gcr_initialDensityByTrack[t]) << t;
    }
    EXPECT_EQ(a->gcr_maxColumnDensity, b->gcr_maxColumnDensity);
    EXPECT_EQ(a->gcr_maxTrackDensity, b->gcr_maxTrackDensity);
    EXPECT_EQ(a->gcr_type, b->gcr_type);
}

TEST_F(Channels, NewChannelHasItsPinsOnTheEdges)
{
    GCRChannel *ch = GCRNewChannel(3, 2);
    // Pins and cells include a border on each side: length 3 gives columns 0 to 4 and width 2
    // gives tracks 0 to 3. Top pins therefore sit at y = 3 and right pins at x = 4.
    for (int i = 0; i <= 4; i++) {
        EXPECT_EQ(ch->gcr_topPins[i].gcr_x, i);
        EXPECT_EQ(ch->gcr_topPins[i].gcr_y, 3);
        EXPECT_EQ(ch->gcr_bottomPins[i].gcr_y, 0);
        EXPECT_EQ(ch->gcr_topPins[i].gcr_distance, -1);
        for (int t = 0; t <= 3; t++) EXPECT_EQ(ch->gcr_result[i][t], 0);
    }
    for (int t = 0; t <= 3; t++) {
        EXPECT_EQ(ch->gcr_rightPins[t].gcr_x, 4);
        EXPECT_EQ(ch->gcr_rightPins[t].gcr_y, t);
        EXPECT_EQ(ch->gcr_leftPins[t].gcr_x, 0);
        EXPECT_EQ(ch->gcr_rightPins[t].gcr_distance, -1);
    }
    EXPECT_EQ(ch->gcr_type, GCR_NORMAL);
    EXPECT_EQ(ch->gcr_nets, nullptr);
    GCRFreeChannel(ch);
}

TEST_F(Channels, MirrorMovesWiresAndVacateSides)
{
    const int L = 6, W = 3;
    GCRChannel *src = GCRNewChannel(L, W), *dst = GCRNewChannel(L, W);
    src->gcr_result[2][1] = GCRR;       // the wire from column 2 to 3
    src->gcr_result[4][2] = GCRVL | GCRBLKM;
    src->gcr_leftPins[1].gcr_net = (GCRNet *) 7;
    GCRFlipLeftRight(src, dst);
    // A cell in column c normally moves to L + 1 - c, but GCRR marks a wire to the next column and
    // so belongs to the left end of its pair. The wire from 2 to 3 becomes one from 4 to 5, stored
    // at 6 - 2 = 4, and column 5 stays empty.
    EXPECT_EQ(dst->gcr_result[L - 2][1], GCRR);     // now from L-2 to L-1
    EXPECT_EQ(dst->gcr_result[L + 1 - 2][1], 0);
    EXPECT_EQ(dst->gcr_result[L + 1 - 4][2], GCRVR | GCRBLKM);
    EXPECT_EQ(dst->gcr_rightPins[1].gcr_net, (GCRNet *) 7);
    EXPECT_EQ(dst->gcr_rightPins[1].gcr_x, L + 1);
    // The transform leads from the mirrored channel back to the source: x = 1 comes out as 6 + 1 -
    // 1 = 6.
    Point p = {1, 1}, q;
    GeoTransPoint(&dst->gcr_transform, &p, &q);
    EXPECT_EQ(q.p_x, L);
    GCRFreeChannel(src);
    GCRFreeChannel(dst);
}

TEST_F(Channels, EachCopyTwiceGivesTheChannelBack)
{
    const int L = 5, W = 3;
    GCRChannel *src = Filled(L, W);
    GCRChannel *m = GCRNewChannel(L, W), *back = GCRNewChannel(L, W);
    GCRFlipLeftRight(src, m);
    GCRFlipLeftRight(m, back);
    ExpectSame(src, back);
    // Two mirrors have to cancel in the transform as well, which ExpectSame does not compare.
    Point p = {2, 3}, q;
    GeoTransPoint(&back->gcr_transform, &p, &q);
    EXPECT_EQ(q.p_x, 2);
    EXPECT_EQ(q.p_y, 3);

    // A transposed channel swaps length and width, so the one in between is created as W by L and
    // the last as L by W again.
    GCRChannel *t = GCRNewChannel(W, L), *tb = GCRNewChannel(L, W);
    gcrFlipXY(src, t);
    EXPECT_EQ(t->gcr_type, GCR_VRIVER);
    EXPECT_EQ(t->gcr_maxColumnDensity, 6);
    gcrFlipXY(t, tb);
    ExpectSame(src, tb);

    GCRChannel *copy = GCRNewChannel(L, W);
    GCRNoFlip(src, copy);
    ExpectSame(src, copy);
    // The size checks report through this list, so an empty one shows that each pair of channels
    // above was accepted.
    EXPECT_EQ(gcrBotches.size(), 0u);
    for (GCRChannel *ch : {src, m, back, t, tb, copy}) GCRFreeChannel(ch);
}

TEST_F(Channels, TransposeExchangesBitsInPairs)
{
    GCRChannel *src = GCRNewChannel(2, 3), *dst = GCRNewChannel(3, 2);
    // Column 1, track 2 goes to column 2, track 1. Metal and poly blocks change places, up becomes
    // right, and the left and right vacate flags become down and up. Both flags of a vacate pair
    // are set together, so the test does not fix which one turns into which.
    src->gcr_result[1][2] = GCRBLKM | GCRU | GCRVL | GCRVR | GCRTC;
    src->gcr_result[2][1] = GCRBLKP | GCRR | GCRVD | GCRVU | GCRCC;
    src->gcr_topPins[1].gcr_net = (GCRNet *) 3;
    gcrFlipXY(src, dst);
    EXPECT_EQ(dst->gcr_result[2][1], GCRBLKP | GCRR | GCRVD | GCRVU | GCRTC);
    EXPECT_EQ(dst->gcr_result[1][2], GCRBLKM | GCRU | GCRVL | GCRVR | GCRCC);
    // A top pin becomes a right pin, its coordinates exchanged.
    EXPECT_EQ(dst->gcr_rightPins[1].gcr_net, (GCRNet *) 3);
    // With width 3 the top pin stood at (1,4), so as a right pin it is at (4,1), just past the new
    // length of 3.
    EXPECT_EQ(dst->gcr_rightPins[1].gcr_x, 4);
    EXPECT_EQ(dst->gcr_rightPins[1].gcr_y, 1);
    GCRFreeChannel(src);
    GCRFreeChannel(dst);
}

TEST_F(Channels, MismatchedCopiesAreRefusedEachCheckOnItsOwn)
{
    GCRChannel *a = GCRNewChannel(4, 3), *b = GCRNewChannel(5, 2);
    a->gcr_result[1][1] = GCRR;
    GCRFlipLeftRight(a, b);
    GCRNoFlip(a, b);
    // Length and width both differ and each is reported separately, so two calls give four
    // reports. GCRNoFlip is expected to use the same message text as GCRFlipLeftRight.
    ASSERT_EQ(gcrBotches.size(), 4u);
    for (const std::string &m : gcrBotches) EXPECT_EQ(m.rfind("GCRFlipLeftRight: mismatch botched", 0), 0u) << m;
    EXPECT_EQ(b->gcr_result[1][1], 0);   // nothing copied
    gcrBotches.clear();
    gcrFlipXY(a, b);
    // For a transpose, length is held against width: 4 against 2 and 3 against 5, again two
    // reports.
    ASSERT_EQ(gcrBotches.size(), 2u);
    EXPECT_EQ(gcrBotches[0].rfind("gcrFlipXY: channel mismatch botched", 0), 0u);
    GCRFreeChannel(a);
    GCRFreeChannel(b);
}

} // namespace

// Shared set-up of the channel router's tests (see gcrTest.h).

#include "gcr/test/gcrTest.h"

// Gives each test fresh recording hooks and fixed tunables, and builds channels from text. SetUp
// routes router errors and internal errors into these two global vectors after clearing them;
// TearDown takes the hooks out again.
std::vector<GcrReported> gcrReported;
std::vector<std::string> gcrBotches;

static void gcrRecordError(GCRChannel *, int col, int row, const char *msg, GCRNet *net)
{
    gcrReported.push_back({col, row, msg, (intptr_t) net});
}

static int gcrSpacing()
{
    return 4;
}

static void gcrRecordBotch(ClientData)
{
    gcrBotches.push_back(NiceAbortMessage);
}

void GcrTest::SetUp()
{
    static const GCRRouterProcs procs = {gcrRecordError, gcrSpacing, nullptr};
    GCRSetRouterProcs(&procs);
    NiceAbortSetProc(gcrRecordBotch, nullptr);
    gcrReported.clear();
    gcrBotches.clear();
    gcrSkipChecks = 1;
    gcrMinJogLength = 1;
    gcrRouterErrors = 0;
    gcrSteadyLookahead = 1;
}

void GcrTest::TearDown()
{
    NiceAbortSetProc(nullptr, nullptr);
    GCRSetRouterProcs(nullptr);
}

GCRChannel *gcrChannel(const std::string &text)
{
    FILE *f = fmemopen((void *) text.data(), text.size(), "r");
    GCRChannel *ch = (GCRChannel *) callocZamix(sizeof(GCRChannel));
    ch->gcr_transform = GeoIdentityTransform;
    bool ok = gcrReadChannel(ch, f);
    fclose(f);
    EXPECT_TRUE(ok) << text;
    // Tracks 0 to width + 1 need an element each, hence the extra two. All fields start at zero,
    // so gcr_hi and gcr_lo are not yet the -1 that marks an unsplit net.
    ch->gcr_column = (GCRColEl *) callocZamix(sizeof(GCRColEl) * (ch->gcr_width + 2));
    return ch;
}

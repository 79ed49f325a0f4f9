// Progress of the long phases of a route as milestones with process times,
// and the errors found while routing a channel, kept as feedback records
// until the better of a channel's attempts is shown.

#include <cinttypes>
#include <cstring>
#include <string>

#include "router/router.h"

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "misc/misc.h"
#include "textio/textio.h"

// ---- milestones ----

static std::string rtrPhase;
// Reading taken by RtrMilestoneStart, against which RtrMilestoneDone measures the phase.
static struct tms rtrPhaseTimes;
// Feedback count at the last mark; a higher count now means new errors since then.
static int rtrFeedbackSeen = 0;

// Phases cannot nest: name, times and feedback count are single statics, so a second start before
// RtrMilestoneDone replaces those of the first.
void RtrMilestoneStart(const char *name)
{
    rtrPhase = name;
    TxPrintf("%s: ", name);
    TxFlush();
    struct tms delta;
    rtrPhaseTimes = {};
    RunStats(RS_TINCR, &rtrPhaseTimes, &delta);
    rtrFeedbackSeen = DBWFeedbackCount;
}

// Prints "!" if feedback was added since the previous mark, else "#", then moves the baseline so
// that each error shows in one mark only.
void RtrMilestonePrint()
{
    TxPrintf("%s", DBWFeedbackCount > rtrFeedbackSeen ? "!" : "#");
    TxFlush();
    rtrFeedbackSeen = DBWFeedbackCount;
}

void RtrMilestoneDone()
{
    struct tms delta;
    RunStats(RS_TINCR, &rtrPhaseTimes, &delta);
    TxPrintf("\n%s time: %.1fu %.1fs\n", rtrPhase.c_str(), (double) delta.tms_utime / 60.0,
             (double) delta.tms_stime / 60.0);
}

void RtrRunStats()
{
    static struct tms last;
    TxPrintf("%s\n", RunStats(RS_TINCR | RS_MEM, &last, nullptr));
    TxFlush();
}

// ---- feedback ----

struct RtrFeedback {
    Rect fb_area;
    char *fb_text;
    RtrFeedback *fb_next;
};

// One list per attempt at a channel; rtrFBCurrent picks the one that rtrFBSave adds to.
static RtrFeedback *rtrFBList[2] = {nullptr, nullptr};
static int rtrFBCurrent = 0;

void rtrFBSave(const Rect *area, const char *text)
{
    RtrFeedback *fb = (RtrFeedback *) mallocZamix(sizeof(RtrFeedback));
    fb->fb_area = *area;
    // The text is duplicated because RtrChannelError passes the buffer of a local string.
    fb->fb_text = StrDup(nullptr, text);
    fb->fb_next = rtrFBList[rtrFBCurrent];
    rtrFBList[rtrFBCurrent] = fb;
}

// Sends later errors to the second list. Only rtrFBClear goes back to the first, so a second
// switch before it is reported and ignored.
void RtrFBSwitch()
{
    if (rtrFBCurrent == 1) {
        ReportBotch("RtrFBSwitch");
        return;
    }
    rtrFBCurrent = 1;
}

void rtrFBClear()
{
    for (RtrFeedback *&list : rtrFBList) {
        for (RtrFeedback *fb = list; fb != nullptr; fb = fb->fb_next) {
            freeZamix(fb->fb_text);
            freeZamix(fb);
        }
        list = nullptr;
    }
    rtrFBCurrent = 0;
}

// Shows attempt n and then empties both lists, so the other attempt's errors are lost. An n other
// than 0 or 1 just discards everything.
void RtrFBPaint(int n)
{
    if (n == 0 || n == 1) {
        for (RtrFeedback *fb = rtrFBList[n]; fb != nullptr; fb = fb->fb_next)
            if (EditCellUse != nullptr)
                DBWFeedbackAdd(&fb->fb_area, fb->fb_text, EditCellUse->cu_def, 1, GR_STYLE_PALE);
    }
    rtrFBClear();
}

void RtrChannelError(GCRChannel *ch, int col, int row, const char *msg, NLNet *net)
{
    std::string text;
    char head[100];
    if (net != nullptr) {
        const char *name = NLNetName(net);
        if (strlen(name) + strlen(msg) > 2047) name = "too long";
        snprintf(head, sizeof head, "', channel %" PRIxPTR ":  ", (uintptr_t) ch);
        text = std::string("Net `") + name + head;
    } else {
        snprintf(head, sizeof head, "channel %" PRIxPTR ": ", (uintptr_t) ch);
        text = head;
    }
    text += msg;
    // The channel's transform is applied in grid units, before scaling. With an identity
    // transform, spacing 8 and origin 10, column 3 gives x = 34 and a box from 32 to 36.
    Point grid = {col, row}, p;
    GeoTransPoint(&ch->gcr_transform, &grid, &p);
    int x = p.p_x * RtrGridSpacing + ch->gcr_origin.p_x;
    int y = p.p_y * RtrGridSpacing + ch->gcr_origin.p_y;
    Rect area = {{x - 2, y - 2}, {x + 2, y + 2}};
    rtrFBSave(&area, text.c_str());
}

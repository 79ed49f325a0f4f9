// Plowing's debugging aids: the "plow" debugging client and its flags, and
// the display that shows one edge in the yank buffer and waits for the user.

#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "graphics/graphics.h"
#include "plow/plowInt.h"
#include "textio/textio.h"
#include "windows/windows.h"

int plowDebugID;
int plowDebAdd, plowDebJogs, plowDebMove, plowDebNext, plowDebTime, plowDebWidth,
    plowDebYankAll;

PlowRuleProc *plowCurrentRule = nullptr;

PlowDisplayProcs plowDisplay = {DBWFeedbackAdd, DBWFeedbackClear, WindUpdate, TxGetLinePrompt};

void plowDisplayDefaults()
{
    plowDisplay = {DBWFeedbackAdd, DBWFeedbackClear, WindUpdate, TxGetLinePrompt};
}

void plowDebugInit()
{
    static const struct {
        const char *name;
        int *flag;
    } flags[] = {
        {"addedge", &plowDebAdd}, {"jogs", &plowDebJogs},   {"moveedge", &plowDebMove},
        {"nextedge", &plowDebNext}, {"time", &plowDebTime}, {"width", &plowDebWidth},
        {"yankall", &plowDebYankAll},
    };
    plowDebugID = DebugNewClient("plow", 8);
    for (const auto &f : flags)
        *f.flag = DebugAddFlag(plowDebugID, f.name);
}

static Rect plowScaled(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

// Waits for the user; an answer beginning with 'd' redraws the whole yank
// buffer first and asks again.
static void plowDebugMore()
{
    char answer[100];
    while ((*plowDisplay.pd_getLine)(answer, sizeof answer, " -- more -- ") != nullptr
           && answer[0] == 'd') {
        Rect all = TiPlaneRect;
        DBWAreaChanged(plowYankDef, &all, -1, &DBAllButSpaceBits);
        (*plowDisplay.pd_update)();
    }
}

void plowDebugEdge(const PlowEdge *edge, const PlowRuleProc *rule, const char *label)
{
    if (rule != nullptr)
        TxPrintf("Rule being applied: \"%s\"\n", rule->prc_name);
    TxPrintf("%s edge (%s :: %s) YL=%d YH=%d X=%d XNEW=%d", label,
             DBTypeShortName(edge->e_ltype), DBTypeShortName(edge->e_rtype), edge->e_ybot,
             edge->e_ytop, edge->e_x, edge->e_newx);

    // The edge, where it goes, and the two joints between.
    int x = edge->e_x * 10, newx = edge->e_newx * 10;
    int ybot = edge->e_ybot * 10, ytop = edge->e_ytop * 10;
    Rect r = plowScaled(x - 1, ybot, x + 1, ytop);
    (*plowDisplay.pd_feedbackAdd)(&r, "", plowYankDef, 10, GR_STYLE_SOLID);
    r = plowScaled(newx - 1, ybot, newx + 1, ytop);
    (*plowDisplay.pd_feedbackAdd)(&r, "", plowYankDef, 10, GR_STYLE_MEDIUM);
    r = plowScaled(x, ytop - 1, newx, ytop + 1);
    (*plowDisplay.pd_feedbackAdd)(&r, "", plowYankDef, 10, GR_STYLE_MEDIUM);
    r = plowScaled(x, ybot - 1, newx, ybot + 1);
    (*plowDisplay.pd_feedbackAdd)(&r, "", plowYankDef, 10, GR_STYLE_MEDIUM);

    (*plowDisplay.pd_update)();
    plowDebugMore();
    (*plowDisplay.pd_feedbackClear)();
    (*plowDisplay.pd_update)();
}

// The global route of a net list: every net, smallest first, is given a
// chain of crossings; the debugging client "grouter" with its flags; the
// counts of a route and the statistics files it may write.

#include <cstdio>

#include "grouter/grouterInt.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "debug/debug.h"
#include "signals/signals.h"
#include "textio/textio.h"

// ---- debugging flags ----

int glDebugID = -1;
// These hold flag numbers handed out by DebugAddFlag, not the flags' settings; ask glDebugSet for
// those.
int glDebAllPoints, glDebChan, glDebCross, glDebFast, glDebHeap, glDebHisto, glDebLog,
    glDebGreedy, glDebMaze, glDebNet, glDebNewHeaps, glDebPen, glDebShowPins, glDebStemsOnly,
    glDebStraight, glDebTiles, glDebVerbose;

// Registers the client once; later calls return at once because the id is no longer negative.
void glInitDebug()
{
    if (glDebugID >= 0) return;
    glDebugID = DebugNewClient("grouter", 18);
    struct {
        const char *name;
        int *flag;
    } flags[] = {
        {"allpoints", &glDebAllPoints}, {"chan", &glDebChan},         {"cross", &glDebCross},
        {"fast", &glDebFast},           {"heap", &glDebHeap},         {"histo", &glDebHisto},
        {"log", &glDebLog},             {"greedy", &glDebGreedy},     {"maze", &glDebMaze},
        {"net", &glDebNet},             {"newheaps", &glDebNewHeaps}, {"penalties", &glDebPen},
        {"showpins", &glDebShowPins},   {"stemsonly", &glDebStemsOnly},
        {"straight", &glDebStraight},   {"tiles", &glDebTiles},       {"verbose", &glDebVerbose},
    };
    for (auto &f : flags) *f.flag = DebugAddFlag(glDebugID, f.name);
}

bool glDebugSet(int flag)
{
    // Before registration all flag numbers are 0 and mean nothing, so the id is tested first and
    // every flag reads as off.
    return glDebugID >= 0 && DebugIsSet(glDebugID, flag);
}

// ---- internal errors ----

bool glBotched = false;

// The first failed check of a route is reported and gives the route up;
// those that follow from it are not reported again.
void glBotch(const char *name)
{
    // Control returns to the caller, so a failed check must still leave or repair its own case.
    // The loops over nets and crossings watch glBotched to stop.
    if (glBotched) return;
    ReportBotch(name);
    glBotched = true;
}

// ---- statistics ----

int glCrossingsSeen, glCrossingsAdded, glCrossingsExpanded, glCrossingsUsed, glGoodRoutes,
    glBadRoutes, glNoRoutes;
FILE *glLogFile = nullptr;

// One search: points added and taken, and the heap's size at its start.
struct GlSearchRec {
    int sr_added, sr_taken, sr_heapSize;
    GlSearchRec *sr_next;
};
// Newest search first. The records stay until the statistics are printed or reset.
static GlSearchRec *glSearches = nullptr;

static void glFreeSearches()
{
    while (glSearches != nullptr) {
        GlSearchRec *next = glSearches->sr_next;
        freeZamix(glSearches);
        glSearches = next;
    }
}

void glStatsReset()
{
    glCrossingsSeen = glCrossingsAdded = glCrossingsExpanded = glCrossingsUsed = 0;
    glGoodRoutes = glBadRoutes = glNoRoutes = 0;
    glFreeSearches();
}

// Opening with "w" empties the log, so calling this again discards what an earlier pass wrote. If
// the file cannot be opened, the route goes on without a log.
void glStatsInit()
{
    glStatsReset();
    if (glLogFile != nullptr) fclose(glLogFile);
    glLogFile = nullptr;
    if (glDebugSet(glDebLog)) {
        glLogFile = fopen("CROSSINGS.log", "w");
        if (glLogFile == nullptr) perror("CROSSINGS.log");
    }
}

// The caller passes the running totals as they stood before the search. With 120 points added
// before and 150 now, the record gets 30.
void glStatsAddSearch(int takenBefore, int addedBefore, int heapSize)
{
    GlSearchRec *r = (GlSearchRec *) mallocZamix(sizeof(GlSearchRec));
    r->sr_added = glCrossingsAdded - addedBefore;
    r->sr_taken = glCrossingsExpanded - takenBefore;
    r->sr_heapSize = heapSize;
    r->sr_next = glSearches;
    glSearches = r;
}

void glStatsPrint(int nets, int terminals)
{
    if (glDebugSet(glDebVerbose)) {
        TxPrintf("\n");
        TxPrintf("    %d nets, %d terminals.\n", nets, terminals);
        TxPrintf("    %d good, %d bad two-point routes,\n", glGoodRoutes, glBadRoutes);
        TxPrintf("    %d failed when considering penalties,\n", glNoRoutes);
        TxPrintf("    %d total connections.\n", glGoodRoutes + glBadRoutes);
        TxPrintf("    %d crossings seen, %d added to heap.\n", glCrossingsSeen, glCrossingsAdded);
        TxPrintf("    %d crossings %d used.\n", glCrossingsExpanded, glCrossingsUsed);
    }
    if (glLogFile != nullptr) {
        fclose(glLogFile);
        glLogFile = nullptr;
    }
    // The histogram reads the search records, so it must be written before they are freed.
    if (glDebugSet(glDebHisto)) glHistoWrite();
    glFreeSearches();
}

// The counts of one field over the records, smallest value first.
static void glHistoBy(FILE *f, int GlSearchRec::*field)
{
    // The heap serves as a sort, which brings equal values out one after another to be counted as
    // a run. Values 3, 1, 3 print as "1: 1", "3: 2" and "TOTAL: 3".
    Heap heap;
    HeapInit(&heap, 64, 0, 0);
    int total = 0;
    for (GlSearchRec *r = glSearches; r != nullptr; r = r->sr_next) {
        int key = r->*field;
        HeapAdd(&heap, &key, (char *) r);
        total++;
    }
    HeapEntry e;
    bool have = false;
    int value = 0, count = 0;
    while (HeapRemoveTop(&heap, &e) != nullptr) {
        if (have && e.he_key.hk_int == value) {
            count++;
            continue;
        }
        if (have) fprintf(f, "%d: %d\n", value, count);
        have = true;
        value = e.he_key.hk_int;
        count = 1;
    }
    // The last run has no following value to trigger its line. With no records at all, only the
    // total of 0 is printed.
    if (have) fprintf(f, "%d: %d\n", value, count);
    fprintf(f, "TOTAL: %d\n", total);
    HeapKill(&heap, nullptr);
}

// Uses up the records: they are freed once written, but kept if the file cannot be opened.
void glHistoWrite()
{
    FILE *f = fopen("HISTO.out", "w");
    if (f == nullptr) {
        perror("HISTO.out");
        return;
    }
    fprintf(f, "--------- raw data ---------\n");
    fprintf(f, "%9s %9s %9s\n", "HEAP", "FRONTIER", "START");
    for (GlSearchRec *r = glSearches; r != nullptr; r = r->sr_next)
        fprintf(f, "%9d %9d %9d\n", r->sr_taken, r->sr_added, r->sr_heapSize);
    fprintf(f, "--------- by heap points ---------\n");
    glHistoBy(f, &GlSearchRec::sr_taken);
    fprintf(f, "--------- by frontier points ---------\n");
    glHistoBy(f, &GlSearchRec::sr_added);
    glFreeSearches();
    fclose(f);
}

// ---- the route ----

int glRouteNets(NLNetList *netList, CellUse *rootUse, GlMarkProc markProc, bool fast, bool charges)
{
    Heap heap;
    NLSort(netList, &heap);
    int terminals = 0;
    HeapEntry e;
    // The stop conditions are tested before a net is taken from the heap. After an interrupt or a
    // failed check the remaining nets are left unrouted, and the terminal count covers only those
    // tried.
    while (!SigInterruptPending && !glBotched && HeapRemoveTop(&heap, &e) != nullptr) {
        NLNet *net = (NLNet *) e.he_id;
        // With charges on, the net's own pins are freed and its penalties put in force before the
        // search, and taken out again afterwards so that they do not weigh on the next net.
        if (charges) {
            glCrossUnreserve(net);
            glPenEnterNet(net);
        }
        // glProcessLoc and markProc are passed in as callbacks; with glCrossMark as the latter,
        // each net's pins and densities are in place before the next net is searched.
        terminals += glMultiSteiner(rootUse, net, glProcessLoc, markProc, fast, nullptr);
        if (charges) glPenRemoveNet(net);
        RtrMilestonePrint();
    }
    HeapKill(&heap, nullptr);
    return terminals;
}

// Sets up the records and the channel map, optionally runs the pricing pass, routes the nets for
// real and tears everything down. The result is false only when an internal check failed; an
// interrupted route still returns true.
bool GlGlobalRoute(GCRChannel *channels, NLNetList *netList)
{
    glInitDebug();
    glStatsInit();
    glBotched = false;
    bool fast = glDebugSet(glDebFast);
    bool pricing = glDebugSet(glDebPen);

    glDensInitAll(channels, netList);
    glChanBuildMap(channels);
    if (glDebugSet(glDebChan)) {
        // The map stays to be looked at; the calling route stops.
        SigInterruptPending = 1;
        // This early way out has to do the cleanup of the normal end itself, all but the channel
        // map, which is kept on purpose.
        glDensFreeAll(channels, netList);
        if (glLogFile != nullptr) fclose(glLogFile);
        glLogFile = nullptr;
        glFreeSearches();
        return true;
    }
    // A failure while building the map skips the pricing pass; the loop in glRouteNets then stops
    // at once and the normal cleanup follows.
    if (pricing && !glBotched) {
        glPenPricingPass(channels, netList, fast);
        // The counts and the log are the priced route's.
        glStatsInit();
    }
    int terminals = glRouteNets(netList, EditCellUse, glCrossMark, fast, pricing);
    glDensFreeAll(channels, netList);
    glChanFreeMap();
    glStatsPrint(netList->nnl_numNets, terminals);
    // The outcome is saved before the flag is cleared, so that one failed route does not make
    // later calls of glBotch silent.
    bool ok = !glBotched;
    glBotched = false;
    return ok;
}

// ---- start-up ----

static bool glStemsOnly()
{
    return glDebugSet(glDebStemsOnly);
}

static bool glGreedy()
{
    return glDebugSet(glDebGreedy);
}

static bool glShowPins()
{
    return glDebugSet(glDebShowPins);
}

void GlInit()
{
    // Static, so the table stays in place after this function returns. The flag callbacks answer
    // false until glInitDebug has run.
    static const RtrGlobalRouter procs = {GlGlobalRoute, glStemsOnly, glGreedy};
    RtrSetGlobalRouter(&procs);
    RtrSetShowPinsProc(glShowPins);
    CmdRegisterHandler("*groute", GlTest);
}

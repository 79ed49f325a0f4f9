// The extractor's debug command "*extract" and the listing of the current
// extraction style.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "commands/commands.h"
#include "debug/debug.h"
#include "dbwind/dbwind.h"
#include "extract/extInt.h"
#include "textio/textio.h"

namespace {
// Runs the subcommands of "*extract" and prints the current extraction style. ExtTestCommand is
// the entry: without a subcommand it extracts the selected cell, otherwise it finds the word in a
// table and switches on that row's number. Reports go to a stream from openOut, which may be
// stdout, so its users test for that before closing. The running area totals and a scratch plane
// for interaction areas outlive a command. The entry returns at once when there is no current
// style, because extPrintTech and the step subcommand read it.
struct TestCmd {
    const char *name;
    int number;
};
enum {
    T_CLRDEBUG, T_CLRLENGTH, T_DRIVER, T_INTERACTIONS, T_INTERCOUNT, T_PARENTS, T_RECEIVER,
    T_SETDEBUG, T_SHOWDEBUG, T_SHOWPARENTS, T_SHOWTECH, T_STATS, T_STEP, T_TIMES
};
// Each row carries the number that the switch tests, so rows and enum need not be in the same
// order. The null name ends the listing of valid subcommands.
const TestCmd extTestCommands[] = {
    {"clrdebug", T_CLRDEBUG},     {"clrlength", T_CLRLENGTH},  {"driver", T_DRIVER},
    {"interactions", T_INTERACTIONS}, {"intercount", T_INTERCOUNT}, {"parents", T_PARENTS},
    {"receiver", T_RECEIVER},     {"setdebug", T_SETDEBUG},    {"showdebug", T_SHOWDEBUG},
    {"showparents", T_SHOWPARENTS}, {"showtech", T_SHOWTECH},  {"stats", T_STATS},
    {"step", T_STEP},             {"times", T_TIMES},          {nullptr, 0},
};

// Running totals over the session. extStats adds the recent counters to them, so they lag behind
// until it is called.
long extStatTotalCellArea = 0, extStatTotalInterArea = 0, extStatTotalClipArea = 0;
// Created by the first interactions command and then reused; it is reset after each showing.
Plane *extInterPlane = nullptr;

// Writes the short names in type order with commas between them, as in "a,b,c", and nothing for an
// empty mask.
void printMask(FILE *f, const TileTypeBitMask *m)
{
    bool first = true;
    for (TileType t = 0; t < DBNumTypes; t++)
        if (TTMaskHasType(m, t)) {
            fprintf(f, "%s%s", first ? "" : ",", DBTypeShortName(t));
            first = false;
        }
}

// Starts at PL_TECHDEPBASE, so bits for lower planes are not listed.
void printPlanes(FILE *f, PlaneMask m)
{
    bool first = true;
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(m, p)) {
            fprintf(f, "%s%s", first ? "" : ",", DBPlaneShortName(p));
            first = false;
        }
}

// Null and "-" both mean stdout, which the callers must leave open. A named file is emptied if it
// exists. On failure the reason is printed here, so a caller that gets null can just stop.
FILE *openOut(const char *name)
{
    if (name == nullptr || strcmp(name, "-") == 0)
        return stdout;
    FILE *f = fopen(name, "w");
    if (f == nullptr)
        TxError("%s: %s\n", name, strerror(errno));
    return f;
}

// Marks one tile of the interaction plane. The feedback is attached to the edit cell, so
// EditCellUse must be set; the interactions case checks that before it starts the search.
int extShowInteraction(Tile *t, ClientData)
{
    Rect r = extTileRect(t);
    DBWFeedbackAdd(&r, "interaction", EditCellUse->cu_def, 1, 161);
    return 0;
}

// Adds the recent counters to the totals, prints both and then clears the recent ones. The
// clearing keeps an area from being counted twice: a second call with no extraction in between
// shows 0 as recent and the same totals.
void extStats()
{
    extStatTotalCellArea += extSubtreeTotalArea;
    extStatTotalInterArea += extSubtreeInterArea;
    extStatTotalClipArea += extSubtreeClipArea;
    // Divisors for the percentages, with 1 in place of a zero area to avoid dividing by zero. A
    // recent total of 200 with 50 of interaction prints 25.00%.
    long C = extSubtreeTotalArea != 0 ? extSubtreeTotalArea : 1;
    long T = extStatTotalCellArea != 0 ? extStatTotalCellArea : 1;
    TxPrintf("Extraction statistics (recent/total):\n");
    TxPrintf("Total area of all cells = %ld / %ld\n", (long)extSubtreeTotalArea,
             extStatTotalCellArea);
    TxPrintf("Total interaction area processed = %ld (%.2f%%) / %ld (%.2f%%)\n",
             (long)extSubtreeInterArea, 100.0 * extSubtreeInterArea / C, extStatTotalInterArea,
             100.0 * extStatTotalInterArea / T);
    TxPrintf("Clipped interaction area= %ld (%.2f%%) / %ld (%.2f%%)\n", (long)extSubtreeClipArea,
             100.0 * extSubtreeClipArea / C, extStatTotalClipArea,
             100.0 * extStatTotalClipArea / T);
    extSubtreeTotalArea = extSubtreeInterArea = extSubtreeClipArea = 0;
}
} // namespace

// Needs ExtCurStyle to be set. The connectivity tables and the shield additions come from
// extFinishStyle, so the listing is complete only after ExtTechFinal has run.
void extPrintTech(const char *fileName)
{
    FILE *f = openOut(fileName);
    if (f == nullptr)
        return;
    ExtractStyle *s = ExtCurStyle;
    fprintf(f, "%s types: ", "Transistor");
    printMask(f, &s->transTypes);
    fprintf(f, "\n");
    for (TileType t = 0; t < DBNumTypes; t++) {
        if (!TTMaskHasType(&s->transTypes, t))
            continue;
        fprintf(f, "    %-8.8s  %d terminals: ", DBTypeShortName(t), s->transMinTerms[t]);
        printMask(f, &s->transTermTypes[t]);
        fprintf(f, "\n\tcap (gate-sd/gate-ch) = %lf/%lf\n", s->transGateTermCap[t],
                s->transGateChanCap[t]);
    }
    fprintf(f, "\nNode resistance and capacitance:\n");
    fprintf(f, "type     R-ohm/sq  AreaC-ff/l**2\n");
    // A type in no resistance class has -1, which cannot index resistClassValue, so its resistance
    // is shown as 0.
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++)
        fprintf(f, "%-8.8s %8d      %9lf\n", DBTypeShortName(t),
                s->resistClassOf[t] >= 0 ? s->resistClassValue[s->resistClassOf[t]] : 0,
                s->areaCap[t]);
    fprintf(f, "\nTypes contributing to resistive perimeter:\n");
    fprintf(f, "type     R-type boundary types\n");
    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        fprintf(f, "%-8.8s ", DBTypeShortName(t));
        fprintf(f, "%7d ", s->resistClassOf[t]);
        printMask(f, &s->resistPerimTypes[t]);
        fprintf(f, "\n");
    }
    fprintf(f, "\nSidewall capacitance:\n");
    // Lists the values of the perimc lines over the same ranges that those lines fill: inside
    // types from TT_TECHDEPBASE, outside types from 0 so that space is included.
    for (TileType i = TT_TECHDEPBASE; i < DBNumTypes; i++)
        for (TileType j = 0; j < DBNumTypes; j++)
            if (s->perimCap[i][j] != 0.0)
                fprintf(f, "    %-8.8s %-8.8s %8lf\n", DBTypeShortName(i), DBTypeShortName(j),
                        s->perimCap[i][j]);
    fprintf(f, "\nInternodal overlap capacitance:\n");
    fprintf(f, "\n  (by plane)\n");
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(s->overlapPlanes, p))
            continue;
        fprintf(f, "    %-10.10s: types=", DBPlaneShortName(p));
        printMask(f, &s->overlapTypesOnPlane[p]);
        fprintf(f, "\n");
    }
    fprintf(f, "\n  (by type)\n");
    for (TileType i = 0; i < DBNumTypes; i++) {
        if (TTMaskIsZero(&s->overlapOtherTypes[i]))
            continue;
        fprintf(f, "    %-10.10s: planes=", DBTypeShortName(i));
        printPlanes(f, s->overlapOtherPlanes[i]);
        fprintf(f, "\n      overlapped types=");
        printMask(f, &s->overlapOtherTypes[i]);
        fprintf(f, "\n");
        // The type list above can be longer than this one, because extFinishStyle also enters
        // shield types there. After "overlap m2 poly 5 m1" the list for m2 has both poly and m1,
        // but only poly gets a capacitance line here.
        for (TileType j = 0; j < DBNumTypes; j++)
            if (s->overlapCap[i][j] != 0.0)
                fprintf(f, "              %-10.10s: %8lf\n", DBTypeShortName(j), s->overlapCap[i][j]);
    }
    fprintf(f, "\nSidewall-coupling/sidewall-overlap capacitance:\n");
    fprintf(f, "\n  (by plane)\n");
    for (int p = PL_TECHDEPBASE; p < DBNumPlanes; p++) {
        if (!PlaneMaskHasPlane(s->sideCapPlanes, p))
            continue;
        fprintf(f, "    %-10.10s: ", DBPlaneShortName(p));
        printMask(f, &s->sideCapTypesOnPlane[p]);
        fprintf(f, "\n");
    }
    fprintf(f, "\n  (by type)\n");
    for (TileType i = 0; i < DBNumTypes; i++) {
        if (TTMaskIsZero(&s->sideCapOutTypes[i]))
            continue;
        fprintf(f, "    %-10.10s: ", DBTypeShortName(i));
        printMask(f, &s->sideCapOutTypes[i]);
        fprintf(f, "\n");
        for (TileType j = 0; j < DBNumTypes; j++) {
            // The two masks merge the types of all rules for the edge, while the COUPLE and
            // OVERLAP lines below show the rules one at a time.
            if (!TTMaskIsZero(&s->sidewallFarTypes[i][j])) {
                fprintf(f, "                edge mask=");
                printMask(f, &s->sidewallFarTypes[i][j]);
                fprintf(f, "\n");
            }
            if (!TTMaskIsZero(&s->sideOverlapTypes[i][j])) {
                fprintf(f, "                overlap mask=");
                printMask(f, &s->sideOverlapTypes[i][j]);
                fprintf(f, "\n");
            }
            // New rules are pushed at the head, so the last one declared for an edge prints first.
            for (ExtSideCapRule *r = s->sidewallRules[i][j]; r != nullptr; r = r->next) {
                fprintf(f, "                COUPLE: ");
                printMask(f, &r->nearTypes);
                fprintf(f, " || ");
                printMask(f, &r->farTypes);
                fprintf(f, ": %lf\n", r->cap);
            }
            // Here nearTypes holds the overlapped types. The shield types in farTypes and the
            // rule's plane are not printed.
            for (ExtSideCapRule *r = s->sideOverlapRules[i][j]; r != nullptr; r = r->next) {
                fprintf(f, "                OVERLAP: ");
                printMask(f, &r->nearTypes);
                fprintf(f, ": %lf\n", r->cap);
            }
        }
    }
    fprintf(f, "\n\nSidewall coupling halo = %d\n", s->sideHalo);
    const char *titles[3] = {"\nNode connectivity", "\nResistive region connectivity",
                             "\nTransistor connectivity"};
    // Must stay in step with titles, since k indexes both.
    TileTypeBitMask *tables[3] = {s->nodeConnect, s->resistConnect, s->transConnect};
    for (int k = 0; k < 3; k++) {
        fprintf(f, "%s\n", titles[k]);
        for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
            if (TTMaskIsZero(&tables[k][t]))
                continue;
            fprintf(f, "    %-8.8s: ", DBTypeShortName(t));
            printMask(f, &tables[k][t]);
            fprintf(f, "\n");
        }
    }
    // stdout has to stay open for later output, so it is flushed instead of closed.
    if (f != stdout)
        fclose(f);
    else
        fflush(f);
}

// argv[0] is the command word, so the subcommand is argv[1] and its own arguments start at
// argv[2].
void ExtTestCommand(WindowRec *w, TxCommand *cmd)
{
    if (ExtCurStyle == nullptr)
        return;
    if (cmd->tx_argc == 1) {
        CellUse *sel = CmdGetSelectedCell(nullptr);
        if (sel == nullptr) {
            TxError("No cell selected\n");
            return;
        }
        extShowInit(sel->cu_def, w);
        ExtExtractCell(sel->cu_def, sel->cu_def->cd_name, false);
        return;
    }
    int n = LookupStruct(cmd->tx_argv[1], extTestCommands, sizeof(TestCmd));
    if (n < 0) {
        TxError("Unrecognized subcommand: %s\n", cmd->tx_argv[1]);
        TxError("Valid subcommands:");
        for (int i = 0; extTestCommands[i].name != nullptr; i++)
            TxError(" %s", extTestCommands[i].name);
        TxError("\n");
        return;
    }
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    // Without a window root is null, and intercount and times then print no report. The other
    // subcommands do not use it.
    CellUse *root = w != nullptr ? (CellUse *)w->w_surface : nullptr;
    switch (extTestCommands[n].number) {
    // The offset of 2 skips the command and subcommand words, so DebugSet gets just what follows
    // them.
    case T_CLRDEBUG: DebugSet(extDebugID, argc - 2, argv + 2, false); break;
    case T_SETDEBUG: DebugSet(extDebugID, argc - 2, argv + 2, true); break;
    case T_SHOWDEBUG: DebugShow(extDebugID); break;
    case T_CLRLENGTH:
        TxPrintf("Clearing driver/receiver length list\n");
        ExtLengthForget();
        break;
    case T_DRIVER:
    case T_RECEIVER: {
        // The two subcommands share one body; this flag picks the usage text and the function to
        // call.
        bool driver = extTestCommands[n].number == T_DRIVER;
        if (argc != 3) {
            TxError(driver ? "Usage: *extract driver terminalname\n"
                           : "Usage: *extract receiver terminalname\n");
            break;
        }
        (driver ? ExtLengthDriver : ExtLengthReceiver)(argv[2]);
        break;
    }
    case T_INTERACTIONS: {
        if (EditCellUse == nullptr)
            break;
        // A typed halo is raised by one: "interactions 4 2" gives halo 5 and bloat 2, and no
        // arguments give 1 and 0. The intercount case takes its halo as typed.
        int halo = 1 + (argc > 2 ? atoi(argv[2]) : 0);
        int bloat = argc > 3 ? atoi(argv[3]) : 0;
        if (extInterPlane == nullptr)
            extInterPlane = DBPlaneCreate((ClientData)(intptr_t)TT_SPACE);
        ExtInteractionArea(EditCellUse->cu_def, halo, bloat, extInterPlane);
        DBSrPaintArea(nullptr, extInterPlane, &TiPlaneRect, &DBAllButSpaceBits,
                      extShowInteraction, nullptr);
        // The next run uses the same plane, so areas left in it would be shown again.
        DBPlaneReset(extInterPlane);
        break;
    }
    case T_INTERCOUNT: {
        int halo = argc > 2 ? atoi(argv[2]) : 1;
        FILE *f = openOut(argc > 3 ? argv[3] : nullptr);
        if (f == nullptr || root == nullptr)
            break;
        ExtInteractionStats(root, halo, f);
        if (f != stdout) fclose(f);
        break;
    }
    case T_PARENTS:
    case T_SHOWPARENTS: {
        Rect box;
        // box is read only after DBWGetEditBox has reported success; without an edit cell it is
        // not even asked for.
        if (EditCellUse == nullptr || !DBWGetEditBox(&box))
            break;
        // The last argument is true for parents and false for showparents, which is the one
        // difference between them.
        ExtExtractInArea(EditCellUse, &box, extTestCommands[n].number == T_PARENTS);
        break;
    }
    case T_SHOWTECH: extPrintTech(argc > 2 ? argv[2] : "-"); break;
    case T_STATS: extStats(); break;
    case T_STEP:
        TxPrintf("Current interaction step size is %d\n", ExtCurStyle->step);
        // Changes the style record in memory, for the current style alone. "step 50" sets 50,
        // while "step abc" reads as 0 through atoi and is refused like "step 0".
        if (argc > 2 && atoi(argv[2]) > 0) {
            ExtCurStyle->step = atoi(argv[2]);
            TxPrintf("New interaction step size is %d\n", ExtCurStyle->step);
        } else if (argc > 2) {
            // Subtree extraction advances by the step: it stays positive.
            TxError("Interaction step size must be > 0\n");
        }
        break;
    case T_TIMES: {
        FILE *f = openOut(argc > 2 ? argv[2] : nullptr);
        if (f == nullptr || root == nullptr)
            break;
        ExtTimingReport(root, f);
        if (f != stdout) fclose(f);
        break;
    }
    default: break;
    }
}

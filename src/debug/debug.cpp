// Debugging clients with named flags, and a small histogram package.
#include "debug/debugInt.h"

#include <cstring>

#include "utils/utils.h"

// Keeps a fixed table of debugging clients, each with its own block of flags, and a linked list of
// histograms found by key. A client is registered first and its flags added after; the ids handed
// out are plain indices, which lets a flag be tested without a search. Values added to a histogram
// are counted in slots at once, and the counts become text when the report is written. Both halves
// hold their state in globals until DebugReset frees it.
DebugClient debugClients[MAXDEBUGCLIENTS];
int debugNumClients = 0;

int DebugNewClient(const char *name, int maxflags)
{
    if (debugNumClients >= MAXDEBUGCLIENTS) {
        TxError("No room for debugging client '%s'.\n", name);
        TxError("Maximum number of clients is %d\n", MAXDEBUGCLIENTS);
        return MAXDEBUGCLIENTS - 1;
    }
    if (maxflags < 0)
        maxflags = 0;
    DebugClient *dc = &debugClients[debugNumClients];
    dc->dc_name = name;
    dc->dc_maxflags = maxflags;
    dc->dc_nflags = 0;
    // One spare entry beyond the maximum: it ends the name table for the
    // lookup, and a flag added past the maximum gets its index, so that
    // testing that flag reads a FALSE that nothing can set.
    dc->dc_flags = (DebugFlag *)mallocZamix((size_t)(maxflags + 1) * sizeof(DebugFlag));
    for (int i = 0; i <= maxflags; i++)
        dc->dc_flags[i] = DebugFlag{nullptr, false};
    // Counted only now that the entry is filled in; the id is the old count, so the first client
    // gets 0.
    return debugNumClients++;
}

int DebugAddFlag(int clientID, const char *name)
{
    if (clientID < 0 || clientID >= debugNumClients) {
        TxError("DebugAddFlag: bad client id %d (flag %s)\n", clientID, name);
        return 0;
    }
    DebugClient *dc = &debugClients[clientID];
    if (dc->dc_nflags >= dc->dc_maxflags) {
        TxError("Too many flags for client %s (maximum was set to %d)\n", dc->dc_name,
                dc->dc_maxflags);
        return dc->dc_nflags;
    }
    dc->dc_flags[dc->dc_nflags].df_name = name;
    dc->dc_flags[dc->dc_nflags].df_value = false;
    return dc->dc_nflags++;
}

void DebugShow(int clientID)
{
    if (clientID < 0 || clientID >= debugNumClients) {
        TxError("DebugShow: bad client id %d\n", clientID);
        return;
    }
    DebugClient *dc = &debugClients[clientID];
    for (int i = 0; i < dc->dc_nflags; i++)
        TxPrintf("%-5.5s %s\n", dc->dc_flags[i].df_value ? "TRUE" : "FALSE",
                 dc->dc_flags[i].df_name);
}

void DebugSet(int clientID, int argc, char *argv[], int value)
{
    if (clientID < 0 || clientID >= debugNumClients) {
        TxError("DebugSet: bad client id %d\n", clientID);
        return;
    }
    DebugClient *dc = &debugClients[clientID];
    bool badFlag = false;
    for (int i = 0; i < argc; i++) {
        // LookupStruct gets just the table and the entry size, so df_name has to stay the first
        // member of DebugFlag. An ambiguous prefix comes back negative, as an unknown name does.
        int n = LookupStruct(argv[i], dc->dc_flags, sizeof(DebugFlag));
        if (n < 0) {
            TxError("Unrecognized flag '%s' for client '%s' (ignored)\n", argv[i], dc->dc_name);
            badFlag = true;
            continue;
        }
        dc->dc_flags[n].df_value = value;
    }
    if (badFlag) {
        TxError("Valid flags are:  ");
        for (int i = 0; i < dc->dc_nflags; i++)
            TxError("%s ", dc->dc_flags[i].df_name);
        TxError("\n");
    }
}

// ---- histograms ----

// The coordinate bound, the starting extremes of a histogram.
static const int histInfinity = 0x3fffffc;

Histogram *histList = nullptr;

// Walks from the newest histogram on, so of two with the same key the later one is found.
Histogram *histFind(ClientData key, bool ptrKeys)
{
    for (Histogram *h = histList; h != nullptr; h = h->hi_next) {
        // The kinds must agree before anything is compared: an integer id handed to strcmp would
        // be read as an address.
        if (h->hi_ptrKeys != ptrKeys)
            continue;
        if (ptrKeys ? strcmp((const char *)h->hi_title, (const char *)key) == 0
                    : h->hi_title == key)
            return h;
    }
    return nullptr;
}

void HistCreate(ClientData key, bool ptrKeys, int low, int step, int bins)
{
    // A duplicate is reported but still made, and then takes the values added under this key; the
    // older one keeps its counts and still appears in the report.
    if (histFind(key, ptrKeys) != nullptr)
        ReportBotch("HistCreate");
    if (step <= 0 || bins <= 0) {
        // Kept usable: every value still lands in a slot.
        ReportBotch("HistCreate");
        if (step <= 0)
            step = 1;
        if (bins <= 0)
            bins = 1;
    }
    Histogram *h = (Histogram *)mallocZamix(sizeof(Histogram));
    h->hi_lo = low;
    h->hi_step = step;
    h->hi_bins = bins;
    h->hi_cum = 0;
    // The extremes start the wrong way round, so the first value within the bound replaces both.
    h->hi_max = -histInfinity;
    h->hi_min = histInfinity;
    h->hi_ptrKeys = ptrKeys;
    h->hi_title = ptrKeys ? (ClientData)StrDup(nullptr, (const char *)key) : key;
    h->hi_data = (int *)mallocZamix((size_t)(bins + 2) * sizeof(int));
    for (int i = 0; i < bins + 2; i++)
        h->hi_data[i] = 0;
    h->hi_next = histList;
    histList = h;
}

void HistAddValue(ClientData key, bool ptrKeys, int value)
{
    Histogram *h = histFind(key, ptrKeys);
    if (h == nullptr) {
        // An unknown key gets ten bins of 20 from 0, covering 0 to 199. HistCreate links at the
        // head, so histList is the new histogram.
        HistCreate(key, ptrKeys, 0, 20, 10);
        h = histList;
    }
    h->hi_cum += value;
    // The last value inside the bins, computed in long long so that a wide range cannot overflow.
    // With low 0, step 20 and 10 bins it is 199: value 199 goes to slot 1 + 199 / 20 = 10, and 200
    // to slot 11.
    long long top = (long long)h->hi_lo + (long long)h->hi_bins * h->hi_step - 1;
    if (value < h->hi_lo)
        h->hi_data[0]++;
    else if (value > top)
        h->hi_data[h->hi_bins + 1]++;
    else
        h->hi_data[1 + ((long long)value - h->hi_lo) / h->hi_step]++;
    if (value < h->hi_min)
        h->hi_min = value;
    if (value > h->hi_max)
        h->hi_max = value;
}

void HistWriteAll(const char *fileName)
{
    FILE *f = fopen(fileName, "w");
    if (f == nullptr) {
        TxError("Can't open histogram file %s\n", fileName);
        return;
    }
    for (Histogram *h = histList; h != nullptr; h = h->hi_next) {
        if (h->hi_ptrKeys)
            fprintf(f, "Histogram %s", (const char *)h->hi_title);
        else
            fprintf(f, "Histogram %d", CD2INT(h->hi_title));
        fprintf(f, "; Low=%d; Bins=%d\n", h->hi_lo, h->hi_bins);

        double items = 0;
        for (int i = 0; i < h->hi_bins + 2; i++)
            items += h->hi_data[i];
        if (items == 0) {
            fprintf(f, "   No items.\n");
            continue;
        }
        fprintf(f, "   %10.0f total items, %d total values, %10.2f average.\n", items,
                h->hi_cum, h->hi_cum / items);

        double running = 0;
        for (int i = 0; i < h->hi_bins + 2; i++) {
            // Stops once every item has been printed, leaving out the empty slots that follow.
            // Both sums are whole numbers held in doubles, so they compare exactly.
            if (running == items) {
                fprintf(f, "No more data.\n");
                break;
            }
            int count = h->hi_data[i];
            running += count;
            double share = count / items * 100.0;
            if (i == 0) {
                fprintf(f, "< %5d:  %10d (%5.2f%%)", h->hi_lo, count, share);
                fprintf(f, ";  smallest value was %d\n", h->hi_min);
            } else if (i <= h->hi_bins) {
                // Slot i starts i - 1 steps above the low bound: with low 0 and step 10, slot 2
                // prints as 10..19. The second percentage is cumulative and includes the values
                // below the range.
                int lo = h->hi_lo + (i - 1) * h->hi_step;
                fprintf(f, "  %3d..%3d:  %10d (%5.2f%%) (%5.2f%%)\n", lo, lo + h->hi_step - 1,
                        count, share, running / items * 100.0);
            } else {
                fprintf(f, "> %5d:  %10d (%5.2f%%)\n", h->hi_lo + h->hi_bins * h->hi_step - 1,
                        count, share);
            }
        }
        fprintf(f, "; largest value was %d\n", h->hi_max);
        fprintf(f, "\n\n\n");
    }
    fclose(f);
}

void DebugReset()
{
    for (int i = 0; i < debugNumClients; i++) {
        freeZamix(debugClients[i].dc_flags);
        debugClients[i] = DebugClient{};
    }
    debugNumClients = 0;
    while (histList != nullptr) {
        Histogram *h = histList;
        // The link is read before its node is freed, and the title is freed only where HistCreate
        // copied a name.
        histList = h->hi_next;
        if (h->hi_ptrKeys) freeZamix(h->hi_title);
        freeZamix(h->hi_data);
        freeZamix(h);
    }
}

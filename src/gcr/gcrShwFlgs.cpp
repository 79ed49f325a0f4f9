// The cells of a routed channel that carry a chosen result flag, shown as
// feedback areas in the layout.

#include <cstring>

#include "dbwind/dbwind.h"
#include "gcr/gcrInt.h"
#include "graphics/graphics.h"

namespace {

// Looks up a flag name in a fixed table and adds a feedback area for each scanned cell of the
// channel under a point whose result word has that flag's bits. GCRShowFlags first finds the
// channel, then resolves the name, then scans the result array column by column. The words dump
// and help are tried only after the table lookup has failed, and even they need a channel under
// the point.
struct FlagRow {
    const char *name;
    int value;
    const char *text;   // the value padded to six, then the description
};

const FlagRow flagRows[] = {
    {"blkb", 3, "3     Both layers are blocked"},
    {"blkm", 1, "1     Location is blocked with metal"},
    {"blkp", 2, "2     Location is blocked with poly"},
    {"cc", 256, "256   Column contact needed"},
    {"ce", 1024, "1024  Column ends beyond this point"},
    {"r", 8, "8     Connect to the right"},
    {"tc", 128, "128   Track contact needed"},
    {"te", 512, "512   Track ends right of this point"},
    {"u", 4, "4     Connect from track upwards"},
    {"v2", 64, "64    Vacate track due to 2-layer obstacle"},
    {"vl", 32, "32    Vacate track from left"},
    {"vd", 32768, "32768 Vacate track from down"},
    {"vm", 2048, "2048  Vertical poly changed to metal"},
    {"vr", 8192, "8192  Vacate track from right"},
    {"vu", 16384, "16384 Vacate track from up"},
    {"x", 16, "16    Metal/poly contact"},
    {"z", 4096, "4096  Via not deleted"},
    {nullptr, 0, nullptr},
};

} // namespace

void GCRShowFlags(const Point *point, const char *flagName)
{
    GCRChannel *ch = nullptr;
    switch (gcrChannelAt(point, &ch)) {
    case 0: break;
    case 1: TxError("Sorry.  You must route before looking at flags!\n"); return;
    case 2: TxError("Point to the channel you want to highlight.\n"); return;
    default: TxError("No channel under point.  Have you already routed?\n"); return;
    }
    int which = LookupStruct(flagName, flagRows, sizeof(FlagRow));
    if (which < 0) {
        if (strcmp(flagName, "dump") == 0) {
            gcrDumpChannelFile(ch);
            return;
        }
        if (strcmp(flagName, "help") == 0)
            TxError("Legal values are:\n");
        else if (which == -1)
            TxError("%s:  ambiguous.  Legal values are:\n", flagName);
        else
            TxError("%s:  not found.  Legal values are:\n", flagName);
        for (const FlagRow *r = flagRows; r->name != nullptr; r++)
            TxError("\t%s\t%s\n", r->name, r->text);
        return;
    }
    const FlagRow &row = flagRows[which];
    char text[100];
    snprintf(text, sizeof text, "Channel flag \"%s\"", row.name);
    if (ch->gcr_result == nullptr) {
        TxError("Oops.  Somebody deleted the results array.\n");
        return;
    }
    int g = gcrGridSpacing();
    for (int c = 0; c <= ch->gcr_length; c++) {
        // A missing column ends the scan, but areas already added for earlier columns stay.
        if (ch->gcr_result[c] == nullptr) {
            TxError("Oops.  Result array column %d is missing.\n", c);
            return;
        }
        for (int t = 0; t <= ch->gcr_width; t++) {
            // All bits of the value have to be set, not just one. A cell holding 1 gives 1 & 3 = 1
            // and is skipped for blkb, while a cell holding 3 is marked for blkb, blkm and blkp
            // alike.
            if ((ch->gcr_result[c][t] & row.value) != row.value) continue;
            if (EditCellUse == nullptr) return;
            Rect r;
            // With a spacing of 4 and the origin at 10, column 3 spans 10 + 12 - 2 = 20 to 24,
            // centred on its grid point at 22.
            r.r_xbot = ch->gcr_origin.p_x + c * g - 2;
            r.r_ybot = ch->gcr_origin.p_y + t * g - 2;
            r.r_xtop = r.r_xbot + g;
            r.r_ytop = r.r_ybot + g;
            DBWFeedbackAdd(&r, text, EditCellUse->cu_def, 1, GR_STYLE_PALE);
        }
    }
}

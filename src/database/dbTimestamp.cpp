// Timestamps: the mismatches found while cells are read, fixed up after the
// command that read them, and the stamping of changed cells and their
// ancestors before cells are written.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// A cell whose parents knew it with another timestamp, and the box (in its
// own coordinates) they knew.  New records go to the head.
struct dbStampRec {
    CellDef *sr_def;
    Rect sr_area;
    dbStampRec *sr_next;
};

static dbStampRec *dbStampList = nullptr;
static int dbStampTime = 0;

void dbStampMismatch(CellDef *def, const Rect *area)
{
    dbStampRec *rec = (dbStampRec *)mallocZamix(sizeof(dbStampRec));
    rec->sr_def = def;
    rec->sr_area = *area;
    rec->sr_next = dbStampList;
    dbStampList = rec;
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent != nullptr)
            use->cu_parent->cd_flags |= CELL_CHILD_STAMPS_CHANGED;
}

void dbStampForget(CellDef *def)
{
    dbStampRec **link = &dbStampList;
    while (*link != nullptr) {
        dbStampRec *rec = *link;
        if (rec->sr_def == def) {
            *link = rec->sr_next;
            freeZamix(rec);
        } else {
            link = &rec->sr_next;
        }
    }
}

void DBFixTimestamps(void)
{
    if (dbStampList == nullptr)
        return;
    TxPrintf("Processing timestamp mismatches:");
    bool first = true;
    bool queued = false;
    SigDisableInterrupts();
    while (dbStampList != nullptr) {
        dbStampRec *rec = dbStampList;
        dbStampList = rec->sr_next;
        CellDef *def = rec->sr_def;
        Rect oldArea = rec->sr_area;
        freeZamix(rec);

        if (!(def->cd_flags & CELL_AVAILABLE))
            DBCellLoad(def, nullptr, true);
        // Seen as changed whatever it is now, so that every instance is
        // placed again with the box the cell really has.
        def->cd_bbox.r_xtop = def->cd_bbox.r_xbot - 1;
        DBRecomputeCellBbox(def);

        for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
            CellDef *parent = use->cu_parent;
            if (parent == nullptr)
                continue;
            const ArrayInfo &ar = use->cu_array;
            Rect firstArea, lastArea, old;
            DBArrayElementArea(&oldArea, use, ar.ar_xlo, ar.ar_ylo, &firstArea);
            DBArrayElementArea(&oldArea, use, ar.ar_xhi, ar.ar_yhi, &lastArea);
            firstArea.r_xbot = std::min(firstArea.r_xbot, lastArea.r_xbot);
            firstArea.r_ybot = std::min(firstArea.r_ybot, lastArea.r_ybot);
            firstArea.r_xtop = std::max(firstArea.r_xtop, lastArea.r_xtop);
            firstArea.r_ytop = std::max(firstArea.r_ytop, lastArea.r_ytop);
            GeoTransRect(&use->cu_transform, &firstArea, &old);
            dbQueueCheck(parent, TT_CHECKPAINT, &old);
            Rect now = use->cu_bbox;
            dbQueueCheck(parent, TT_CHECKPAINT, &now);
            queued = true;
        }
        TxPrintf(first ? " %s" : ", %s", def->cd_name);
        first = false;
        fflush(stdout);
    }
    TxPrintf(".\n");
    fflush(stdout);
    SigEnableInterrupts();
    if (queued)
        dbAllChanged();
}

static int dbStampDefFunc(CellDef *def, ClientData)
{
    if (def->cd_timestamp == dbStampTime) {
        // Stamped already in this round (or earlier in the same second): it
        // carries the time, so it needs no other stamp.
        def->cd_flags &= ~CELL_NEEDS_STAMP;
        return 0;
    }
    def->cd_timestamp = dbStampTime;
    def->cd_flags &= ~CELL_NEEDS_STAMP;
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        CellDef *parent = use->cu_parent;
        if (parent == nullptr)
            continue;
        parent->cd_flags |= CELL_CHILD_STAMPS_CHANGED;
        dbStampDefFunc(parent, nullptr);
    }
    return 0;
}

void DBUpdateStamps(void)
{
    DBFixTimestamps();
    dbStampTime = (int)time(nullptr);
    DBCellEnumDefs(CELL_NEEDS_STAMP, dbStampDefFunc, nullptr);
}

// The database's undo clients: paint, label and use changes, and the "open
// cell" and "close cell" events that tell which cell the paint and label
// events between them belong to.

#include <cstddef>
#include <cstring>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "undo/undo.h"
#include "utils/utils.h"

CellDef *dbUndoLastCell = nullptr;
int dbUndoPaintClient = -1;
static int dbUndoPutLabelClient = -1;
static int dbUndoEraseLabelClient = -1;
static int dbUndoOpenCellClient = -1;
static int dbUndoCloseCellClient = -1;
static int dbUndoUseClient = -1;

// Gathered while paint events are replayed, redrawn once per batch and cell.
static bool dbUndoChanged = false;
static Rect dbUndoChangedArea = {{0, 0}, {0, 0}};

// A label put or erased, with its place in the cell's list (-1: the end);
// the text follows to its length.
struct UndoLabelRec {
    Rect ulr_rect;
    int ulr_index;
    unsigned char ulr_just;
    unsigned char ulr_type;
    char ulr_text[2];
};

// The cell of the events that follow ("open cell") or precede ("close
// cell").  Cells are found again by creation serial, so that an event never
// reaches a cell that was renamed into the name, or made after a deletion;
// the name is kept for people reading the history.
struct UndoCellRec {
    uint64_t ucr_serial;
    char ucr_name[8];
};

// A use placed, deleted or renamed, with what it takes to make it again.
struct UndoUseRec {
    int uur_kind;
    int uur_expandMask;
    int uur_flags;
    Transform uur_trans;
    ArrayInfo uur_array;
    uint64_t uur_def;           // serials of the definition and the parent
    uint64_t uur_parent;
    Rect uur_bbox;
    uint64_t uur_serial;        // the use's own, so its place in lists returns
    char uur_id[8];             // empty for none
};

// ---- recording ----

static bool dbUndoCellEvent(int client, CellDef *def)
{
    size_t len = strlen(def->cd_name);
    size_t size = offsetof(UndoCellRec, ucr_name) + len + 1;
    UndoCellRec *rec = (UndoCellRec *)UndoNewEvent(client, size);
    if (rec == nullptr)
        return false;
    rec->ucr_serial = def->cd_serial;
    memcpy(rec->ucr_name, def->cd_name, len + 1);
    return true;
}

void dbUndoEdit(CellDef *def)
{
    if (def == dbUndoLastCell)
        ReportBotch("dbUndoEdit");
    if (dbUndoLastCell != nullptr && !dbUndoCellEvent(dbUndoCloseCellClient, dbUndoLastCell))
        return;
    if (dbUndoCellEvent(dbUndoOpenCellClient, def))
        dbUndoLastCell = def;
}

void dbUndoForgetCell(CellDef *def)
{
    if (dbUndoLastCell != def)
        return;
    if (UndoDisableCount == 0)
        dbUndoCellEvent(dbUndoCloseCellClient, def);
    dbUndoLastCell = nullptr;
}

static void dbUndoLabelEvent(int client, CellDef *def, const Rect *rect, int position,
                             const char *text, TileType type, int index)
{
    if (UndoDisableCount > 0 || client < 0)
        return;
    if (def != dbUndoLastCell)
        dbUndoEdit(def);
    size_t len = strlen(text);
    UndoLabelRec *rec =
        (UndoLabelRec *)UndoNewEvent(client, offsetof(UndoLabelRec, ulr_text) + len + 1);
    if (rec == nullptr)
        return;
    rec->ulr_rect = *rect;
    rec->ulr_index = index;
    rec->ulr_just = (unsigned char)position;
    rec->ulr_type = (unsigned char)type;
    memcpy(rec->ulr_text, text, len + 1);
}

void DBUndoPutLabel(CellDef *def, const Rect *rect, int position, const char *text,
                    TileType type, int index)
{
    dbUndoLabelEvent(dbUndoPutLabelClient, def, rect, position, text, type, index);
}

void DBUndoEraseLabel(CellDef *def, const Rect *rect, int position, const char *text,
                      TileType type, int index)
{
    dbUndoLabelEvent(dbUndoEraseLabelClient, def, rect, position, text, type, index);
}

void DBUndoUseChange(CellUse *use, int kind)
{
    if (dbUndoUseClient < 0)
        return;
    const char *id = use->cu_id != nullptr ? use->cu_id : "";
    size_t len = strlen(id);
    UndoUseRec *rec =
        (UndoUseRec *)UndoNewEvent(dbUndoUseClient, offsetof(UndoUseRec, uur_id) + len + 1);
    if (rec == nullptr)
        return;
    rec->uur_kind = kind;
    rec->uur_expandMask = use->cu_expandMask;
    rec->uur_flags = use->cu_flags;
    rec->uur_trans = use->cu_transform;
    rec->uur_array = use->cu_array;
    rec->uur_def = use->cu_def != nullptr ? use->cu_def->cd_serial : 0;
    rec->uur_parent = use->cu_parent != nullptr ? use->cu_parent->cd_serial : 0;
    rec->uur_bbox = use->cu_bbox;
    rec->uur_serial = use->cu_serial;
    memcpy(rec->uur_id, id, len + 1);
}

// ---- paint replay ----

static void dbUndoPaintInit(void)
{
    dbUndoChanged = false;
    dbUndoChangedArea = Rect{{0, 0}, {0, 0}};
}

static void dbUndoCloseCell(void)
{
    if (dbUndoChanged && dbUndoLastCell != nullptr) {
        DBRecomputeCellBbox(dbUndoLastCell);
        dbAreaChanged(dbUndoLastCell, &dbUndoChangedArea, ~0, &DBAllButSpaceBits);
    }
    dbUndoChangedArea = Rect{{0, 0}, {0, 0}};
    dbUndoChanged = false;
}

static void dbUndoCloseCellEvent(void *)
{
    dbUndoCloseCell();
}

static void dbUndoOpenCell(void *data)
{
    UndoCellRec *rec = (UndoCellRec *)data;
    CellDef *def = dbCellFindBySerial(rec->ucr_serial);
    // A cell deleted since is expected when undoing far back: its events
    // find no cell and change nothing.  Only a cell never made is an error.
    if (def == nullptr && !dbCellSerialDeleted(rec->ucr_serial))
        ReportBotch("dbUndoOpenCell");
    dbUndoLastCell = def;
}

// Paints the recorded rectangle from one type to the other.
static void dbUndoPaintChange(UndoPaintRec *rec, TileType from, TileType to)
{
    CellDef *def = dbUndoLastCell;
    int p = rec->upr_plane;
    if (def == nullptr || p <= PL_SUBCELL || p >= DBNumPlanes || def->cd_planes[p] == nullptr)
        return;
    Rect r = rec->upr_rect;
    // An interrupt must not leave the change half undone.
    SigDisableInterrupts();
    DBPlanePaint(def->cd_planes[p], &r, DBStdEraseTbl(from, p), nullptr);
    DBPlanePaint(def->cd_planes[p], &r, DBStdPaintTbl(to, p), nullptr);
    SigEnableInterrupts();
    dbUndoChanged = true;
    GeoInclude(&r, &dbUndoChangedArea);
    dbQueueCheck(def, TT_CHECKPAINT, &r);
}

static void dbUndoPaintForw(void *data)
{
    UndoPaintRec *rec = (UndoPaintRec *)data;
    dbUndoPaintChange(rec, rec->upr_oldtype, rec->upr_newtype);
}

static void dbUndoPaintBack(void *data)
{
    UndoPaintRec *rec = (UndoPaintRec *)data;
    dbUndoPaintChange(rec, rec->upr_newtype, rec->upr_oldtype);
}

// ---- label replay ----

static void dbUndoLabelPut(void *data)
{
    UndoLabelRec *rec = (UndoLabelRec *)data;
    CellDef *def = dbUndoLastCell;
    if (def == nullptr)
        return;
    Rect r = rec->ulr_rect;
    dbLabelInsertAt(def, rec->ulr_index, &r, rec->ulr_just, rec->ulr_text, rec->ulr_type);
    dbLabelChanged(def, rec->ulr_text, &r, rec->ulr_just, ~0);
    if (rec->ulr_type == TT_SPACE)
        dbUndoChanged = true;
}

static void dbUndoLabelErase(void *data)
{
    UndoLabelRec *rec = (UndoLabelRec *)data;
    CellDef *def = dbUndoLastCell;
    if (def == nullptr)
        return;
    Rect r = rec->ulr_rect;
    dbLabelRemoveAt(def, rec->ulr_index, &r, rec->ulr_just, rec->ulr_text, rec->ulr_type);
    if (rec->ulr_type == TT_SPACE)
        dbUndoChanged = true;
}

// ---- use replay ----

static CellUse *findUse(UndoUseRec *rec, bool byId)
{
    CellDef *def = dbCellFindBySerial(rec->uur_def);
    CellDef *parent = dbCellFindBySerial(rec->uur_parent);
    if (def == nullptr || parent == nullptr)
        return nullptr;     // a cell deleted since: the use went with it
    // By identifier through the parent's table: a walk of every instance of
    // the definition would make undoing many uses quadratic.
    if (byId) {
        CellUse *use = DBFindUseById(rec->uur_id, parent);
        if (use != nullptr && use->cu_def == def && use->cu_parent == parent)
            return use;
    }
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
        if (use->cu_parent != parent)
            continue;
        if (byId ? (use->cu_id != nullptr && strcmp(use->cu_id, rec->uur_id) == 0)
                 : use->cu_id == nullptr)
            return use;
    }
    ReportBotch("findUse: use == NULL");
    return nullptr;
}

static void dbUndoMakeUse(UndoUseRec *rec, bool deferInterrupts)
{
    CellDef *def = dbCellFindBySerial(rec->uur_def);
    CellDef *parent = dbCellFindBySerial(rec->uur_parent);
    if (def == nullptr || parent == nullptr)
        return;     // one of the cells no longer exists
    CellUse *use = DBCellCreateUse(def, nullptr);
    use->cu_transform = rec->uur_trans;
    use->cu_array = rec->uur_array;
    use->cu_flags = rec->uur_flags;
    use->cu_expandMask = rec->uur_expandMask;
    use->cu_bbox = rec->uur_bbox;
    use->cu_serial = rec->uur_serial;
    use->cu_id = rec->uur_id[0] != '\0' ? StrDup(nullptr, rec->uur_id) : nullptr;
    if (deferInterrupts)
        SigDisableInterrupts();
    DBLinkUseId(use, parent);
    if (deferInterrupts)
        SigEnableInterrupts();
    DBPlaceCell(use, parent);
}

static void dbUndoForgetId(CellUse *use)
{
    DBUnlinkUseId(use, use->cu_parent);
    if (use->cu_id != nullptr)
        freeZamix(use->cu_id);
    use->cu_id = nullptr;
}

static void dbUndoGiveId(UndoUseRec *rec, CellUse *use)
{
    CellDef *parent = use->cu_parent;
    DBUseSetId(use, rec->uur_id);
    Rect r = rec->uur_bbox;
    dbAreaChanged(parent, &r, ~use->cu_expandMask, &DBAllButSpaceBits);
}

static void dbUndoRemoveUse(CellUse *use)
{
    DBUnlinkUseId(use, use->cu_parent);
    DBDeleteCell(use);
    DBCellDeleteUse(use);
}

// After a use came or went: the parent's box, redisplay and checks.
static void dbUndoUseDone(UndoUseRec *rec)
{
    CellDef *parent = dbCellFindBySerial(rec->uur_parent);
    if (parent == nullptr)
        return;
    Rect r = rec->uur_bbox;
    DBRecomputeCellBbox(parent);
    dbAreaChanged(parent, &r, ~0, nullptr);
    dbQueueCheck(parent, TT_CHECKPAINT, &r);
}

static void dbUndoUseForw(void *data)
{
    UndoUseRec *rec = (UndoUseRec *)data;
    CellUse *use;
    switch (rec->uur_kind) {
    case UNDO_USE_OLDID:
        if ((use = findUse(rec, true)) != nullptr)
            dbUndoForgetId(use);
        break;
    case UNDO_USE_NEWID:
        if ((use = findUse(rec, false)) != nullptr)
            dbUndoGiveId(rec, use);
        break;
    case UNDO_USE_PLACED:
        dbUndoMakeUse(rec, false);
        dbUndoUseDone(rec);
        break;
    case UNDO_USE_DELETED:
        if ((use = findUse(rec, true)) != nullptr)
            dbUndoRemoveUse(use);
        dbUndoUseDone(rec);
        break;
    }
}

static void dbUndoUseBack(void *data)
{
    UndoUseRec *rec = (UndoUseRec *)data;
    CellUse *use;
    switch (rec->uur_kind) {
    case UNDO_USE_OLDID:
        if ((use = findUse(rec, false)) != nullptr)
            dbUndoGiveId(rec, use);
        break;
    case UNDO_USE_NEWID:
        if ((use = findUse(rec, true)) != nullptr)
            dbUndoForgetId(use);
        break;
    case UNDO_USE_PLACED:
        if ((use = findUse(rec, true)) != nullptr)
            dbUndoRemoveUse(use);
        dbUndoUseDone(rec);
        break;
    case UNDO_USE_DELETED:
        dbUndoMakeUse(rec, true);
        dbUndoUseDone(rec);
        break;
    }
}

void DBUndoInit(void)
{
    dbUndoLastCell = nullptr;
    // Registered once however often the layout windows are set up.
    if (dbUndoPaintClient >= 0)
        return;
    dbUndoPaintClient = UndoAddClient(dbUndoPaintInit, dbUndoCloseCell, nullptr, nullptr,
                                      dbUndoPaintForw, dbUndoPaintBack, "paint");
    dbUndoPutLabelClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbUndoLabelPut,
                                         dbUndoLabelErase, "put label");
    dbUndoEraseLabelClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbUndoLabelErase,
                                           dbUndoLabelPut, "erase label");
    dbUndoOpenCellClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbUndoOpenCell,
                                         dbUndoCloseCellEvent, "open cell");
    dbUndoCloseCellClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr,
                                          dbUndoCloseCellEvent, dbUndoOpenCell, "close cell");
    dbUndoUseClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbUndoUseForw,
                                    dbUndoUseBack, "modify cell use");
}

// dbwind: loading cells into layout windows, and the edit cell with its
// undo clients.

#include <cstddef>
#include <cstring>

#include "dbwind/dbwInt.h"

#include "database/database.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"
#include "windows/windows.h"

CellUse *EditCellUse = nullptr;
CellDef *EditRootDef = nullptr;
Transform EditToRootTransform = {1, 0, 0, 0, 1, 0};
Transform RootToEditTransform = {1, 0, 0, 0, 1, 0};

// ---- loading ----

struct dbwOtherArgs {
    WindowRec *except;
    CellDef *root;
};

static int dbwShowsRootFunc(WindowRec *w, ClientData cd)
{
    dbwOtherArgs *args = (dbwOtherArgs *) cd;
    return (w != args->except && dbwRootDef(w) == args->root) ? 1 : 0;
}

// Reads the named cell for a window; the area to show.
static CellDef *dbwLoadDef(const char *name, Rect *area)
{
    *area = Rect{{0, 0}, {1, 1}};
    CellDef *def = DBCellFindDef(name != nullptr ? name : "(UNNAMED)");
    if (name == nullptr) {
        if (def == nullptr) {
            def = DBCellCreateDef("(UNNAMED)", nullptr);
            DBCellSetAvail(def);
        }
        return def;
    }
    if (def == nullptr) def = DBCellCreateDef(name, nullptr);

    if (DBCellLoad(def, nullptr, true)) {
        DBRecomputeCellBbox(def);
        *area = def->cd_bbox;
    } else if (def->cd_flags & CELL_FILE_INCOMPLETE) {
        // The file is there but could not be read whole: what was read is
        // shown, and it must never be saved over that file.
        DBRecomputeCellBbox(def);
        *area = def->cd_bbox;
        TxError("Cell %s could not be read completely from file %s; what was read is shown, "
                "and it will be saved only under another name.\n",
                def->cd_name, def->cd_file != nullptr ? def->cd_file : def->cd_name);
    } else {
        TxPrintf("Creating new cell\n");
        DBCellSetAvail(def);
        if (def->cd_file != nullptr) {
            FILE *f = flock_lock_file(def->cd_file, nullptr);
            if (f != nullptr) fclose(f);
        }
    }
    return def;
}

void DBWLoadCellInWindow(WindowRec *w, const char *name)
{
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    Rect area;

    dbwOtherArgs args = {w, EditRootDef};
    bool becomesEdit =
        EditRootDef == nullptr || WindSearch(DBWclientID, nullptr, nullptr, dbwShowsRootFunc,
                                          (ClientData) &args) == 0;

    CellDef *def = dbwLoadDef(name, &area);

    CellUse *use = DBCellCreateUse(def, nullptr);
    DBUseSetId(use, "Topmost cell in the window");
    use->cu_expandMask |= data->windowMask;

    // A read-only cell never becomes the edit cell: the old one stays, with
    // its transforms.
    if (becomesEdit && (def->cd_flags & CELL_READ_ONLY)) becomesEdit = false;
    if (becomesEdit) {
        if (EditCellUse != nullptr) {
            DBWUndoOldEdit(EditCellUse, EditRootDef, &EditToRootTransform, &RootToEditTransform);
            DBWUndoNewEdit(use, def, &GeoIdentityTransform, &GeoIdentityTransform);
        }
        EditCellUse = use;
        EditRootDef = def;
        EditToRootTransform = GeoIdentityTransform;
        RootToEditTransform = GeoIdentityTransform;
    }

    // A small cell is shown in about 60 units, every cell with a tenth of
    // its size around it.
    int wx = area.r_xtop - area.r_xbot, wy = area.r_ytop - area.r_ybot;
    int mx = ((60 - wx) / 2 > 0 ? (60 - wx) / 2 : 0) + (wx + 1) / 10;
    int my = ((60 - wy) / 2 > 0 ? (60 - wy) / 2 : 0) + (wy + 1) / 10;
    area.r_xbot -= mx;
    area.r_xtop += mx;
    area.r_ybot -= my;
    area.r_ytop += my;

    w->w_bbox = &def->cd_bbox;
    if (!WindLoad(w, DBWclientID, (ClientData) use, &area)) ReportBotch("DBWcreate");

    dbwSetCaptions(EditCellUse, EditRootDef);

    if (becomesEdit) DBWAreaChanged(def, &def->cd_bbox, -1, &DBAllButSpaceBits);
}

// A subcell closed by the unexpanded load is drawn again as a box.
static int dbwUnexpandFunc(CellUse *use, ClientData cd)
{
    if (use->cu_parent != nullptr)
        DBWAreaChanged(use->cu_parent, &use->cu_bbox, *(int *) cd, nullptr);
    return 0;
}

void DBWLoadCellUnexpanded(WindowRec *w, const char *name)
{
    DBWLoadCellInWindow(w, name);
    LayoutWinData *data = (LayoutWinData *) w->w_clientData;
    CellUse *root = (CellUse *) w->w_surface;
    int mask = data->windowMask;
    Rect area = root->cu_def->cd_bbox;
    DBExpandArea(root, &area, mask, false, dbwUnexpandFunc, (ClientData) &mask);
}

static int dbwLoadAllFunc(WindowRec *w, ClientData cd)
{
    DBWLoadCellInWindow(w, (const char *) cd);
    return 0;
}

void DBWLoadAllWindows(const char *name)
{
    WindSearch(DBWclientID, nullptr, nullptr, dbwLoadAllFunc, (ClientData) name);
}

// ---- the edit cell's undo clients ----

// One event: the edit cell before (or after) a change.
struct dbwEditEvent {
    Transform ee_editToRoot;
    Transform ee_rootToEdit;
    CellDef *ee_rootDef;
    CellDef *ee_def;        // the edit use's definition
    CellDef *ee_parent;     // and its parent
    char ee_id[4];          // the use's identifier, to its length
};

static int dbwOldEditClient = -1;
static int dbwNewEditClient = -1;

static void dbwRecordEdit(int client, CellUse *use, CellDef *rootDef, const Transform *editToRoot,
                          const Transform *rootToEdit)
{
    if (client < 0 || use == nullptr) return;
    const char *id = use->cu_id != nullptr ? use->cu_id : "";
    size_t size = offsetof(dbwEditEvent, ee_id) + strlen(id) + 1;
    if (size < sizeof(dbwEditEvent)) size = sizeof(dbwEditEvent);
    dbwEditEvent *ev = (dbwEditEvent *) UndoNewEvent(client, size);
    if (ev == nullptr) return;
    ev->ee_editToRoot = *editToRoot;
    ev->ee_rootToEdit = *rootToEdit;
    ev->ee_rootDef = rootDef;
    ev->ee_def = use->cu_def;
    ev->ee_parent = use->cu_parent;
    strcpy(ev->ee_id, id);
}

void DBWUndoOldEdit(CellUse *use, CellDef *rootDef, const Transform *editToRoot,
                    const Transform *rootToEdit)
{
    dbwRecordEdit(dbwOldEditClient, use, rootDef, editToRoot, rootToEdit);
}

void DBWUndoNewEdit(CellUse *use, CellDef *rootDef, const Transform *editToRoot,
                    const Transform *rootToEdit)
{
    dbwRecordEdit(dbwNewEditClient, use, rootDef, editToRoot, rootToEdit);
}

// The edit cell's paint and origin mark change style in every window.
static void dbwShowEditCell()
{
    if (EditCellUse == nullptr || EditRootDef == nullptr) return;
    Rect r;
    GeoTransRect(&EditToRootTransform, &EditCellUse->cu_def->cd_bbox, &r);
    DBWAreaChanged(EditRootDef, &r, -1, &DBAllButSpaceBits);
    Rect origin = {{-1, -1}, {1, 1}};
    GeoTransRect(&EditToRootTransform, &origin, &r);
    DBWAreaChanged(EditRootDef, &r, -1, &DBAllButSpaceBits);
}

static void dbwUndoChangeEdit(void *data)
{
    dbwEditEvent *ev = (dbwEditEvent *) data;
    CellUse *use;
    for (use = ev->ee_def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent == ev->ee_parent && use->cu_id != nullptr &&
            strcmp(use->cu_id, ev->ee_id) == 0)
            break;
    if (use == nullptr) {
        // Nothing is changed: the edit cell stays whole.
        ReportBotch("dbwUndoChangeEdit");
        return;
    }

    dbwShowEditCell();
    EditToRootTransform = ev->ee_editToRoot;
    RootToEditTransform = ev->ee_rootToEdit;
    EditRootDef = ev->ee_rootDef;
    TxPrintf("Edit cell is now %s (%s)\n", use->cu_def->cd_name, use->cu_id);
    EditCellUse = use;
    dbwShowEditCell();
    dbwSetCaptions(EditCellUse, EditRootDef);
}

void dbwEditUndoInit()
{
    if (dbwOldEditClient >= 0) return;
    dbwOldEditClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, nullptr, dbwUndoChangeEdit,
                                     "change edit cell");
    dbwNewEditClient = UndoAddClient(nullptr, nullptr, nullptr, nullptr, dbwUndoChangeEdit, nullptr,
                                     "change edit cell");
}

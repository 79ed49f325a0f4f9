// Cell definitions and the cell table: creation, lookup, renaming and
// deletion, flags, enumeration and listings, emptying and moving contents,
// hidden scratch cells and per-cell properties.

#include <cstring>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Cell name -> CellDef.  Entries are never removed: a deleted or renamed
// definition leaves its old name's entry with the value none.
static HashTable dbCellDefTable;
static bool dbCellTableMade = false;

// Creation serial -> CellDef, for undo records (none once deleted).
static HashTable dbCellSerialTable;
// Counts the serials given out. DBCellCreateDef increments it before use, so the first cell gets 1
// and no cell gets 0.
static uint64_t dbCellNextSerial = 0;

// The box of a cell without contents is one unit wide and high, not zero: dbEmptyArea compares 1
// <= 0 on both axes and so does not take it for an empty area.
static const Rect dbEmptyBbox = {{0, 0}, {1, 1}};

void DBCellTableInit(void)
{
    // Made once: a second call must not lose the cells made so far.
    if (dbCellTableMade)
        return;
    HashInit(&dbCellDefTable, 64, HT_STRINGKEYS);
    // The serial itself, cast to pointer width, is the key, so no string has to be kept for it.
    HashInit(&dbCellSerialTable, 64, HT_WORDKEYS);
    dbCellTableMade = true;
}

static void dbCellTableCheck()
{
    // Tools and tests that never set up the layout windows still get a table.
    if (!dbCellTableMade)
        DBCellTableInit();
}

// HashFind enters a name it has not seen with the value none, so even a failed lookup can grow the
// table and move its entries. An entry pointer held across this call must be looked up again.
CellDef *DBCellFindDef(const char *name)
{
    dbCellTableCheck();
    return (CellDef *)HashFind(&dbCellDefTable, name)->h_value;
}

CellDef *dbCellFindBySerial(uint64_t serial)
{
    dbCellTableCheck();
    // Looks without entering: an entry made here for an unknown serial would hold none, which
    // dbCellSerialDeleted reads as a deleted cell.
    HashEntry *he = HashLookOnly(&dbCellSerialTable, (const void *)(uintptr_t)serial);
    return he != nullptr ? (CellDef *)he->h_value : nullptr;
}

CellDef *DBCellFindBySerial(uint64_t serial)
{
    return dbCellFindBySerial(serial);
}

// Tells a deleted cell from a serial never given out: DBCellDeleteDef leaves the entry in place
// with the value none, while an unknown serial has no entry at all.
bool dbCellSerialDeleted(uint64_t serial)
{
    dbCellTableCheck();
    HashEntry *he = HashLookOnly(&dbCellSerialTable, (const void *)(uintptr_t)serial);
    return he != nullptr && he->h_value == nullptr;
}

// The single tile starts at the lower left corner of TiPlaneRect, the position dbPlaneIsOneTile
// later checks for. The body is 0 for a subcell plane, meaning an empty list of uses.
Plane *DBPlaneCreate(ClientData body)
{
    Tile *tile = TiAlloc();
    TiSetBody(tile, body);
    tile->ti_ll = TiPlaneRect.r_ll;
    return TiNewPlane(tile);
}

// Answers none when the name already belongs to a definition. A null name becomes "(UNNAMED)", so
// a second unnamed cell is refused while the first still holds that name. An entry left behind by
// a deleted or renamed cell has the value none and is used again.
CellDef *DBCellCreateDef(const char *name, const char *fileName)
{
    dbCellTableCheck();
    if (name == nullptr)
        name = "(UNNAMED)";
    HashEntry *he = HashFind(&dbCellDefTable, name);
    if (he->h_value != nullptr)
        return nullptr;

    CellDef *def = (CellDef *)callocZamix(sizeof(CellDef));
    def->cd_flags = 0;
    def->cd_bbox = dbEmptyBbox;
    def->cd_file = StrDup(nullptr, fileName);
    def->cd_name = StrDup(nullptr, name);
    def->cd_parents = nullptr;
    for (int p = 0; p < MAXPLANES; p++)
        def->cd_planes[p] = nullptr;
    // The subcell plane always exists, even before a technology is read.
    int nPlanes = DBNumPlanes > 0 ? DBNumPlanes : 1;
    // Planes from nPlanes up stay null, so code that goes through cd_planes up to MAXPLANES has to
    // test each one.
    for (int p = 0; p < nPlanes && p < MAXPLANES; p++)
        def->cd_planes[p] = DBPlaneCreate((ClientData)0);
    def->cd_client = (ClientData)0;
    def->cd_timestamp = 0;
    def->cd_labels = def->cd_lastLabel = nullptr;
    def->cd_props = nullptr;
    HashInit(&def->cd_idHash, 16, HT_STRINGKEYS);
    def->cd_serial = ++dbCellNextSerial;
    def->cd_idHints = nullptr;

    // The entry found above is still valid, because no other name was looked up in dbCellDefTable
    // since. The cell is entered in both tables only now, when its fields are filled in.
    he->h_value = (ClientData)def;
    HashFind(&dbCellSerialTable, (const void *)(uintptr_t)def->cd_serial)->h_value =
        (ClientData)def;
    return def;
}

// Fails without changing the definition when the new name is taken. That includes the cell's own
// present name, whose entry holds def itself.
bool DBCellRenameDef(CellDef *def, const char *newName)
{
    dbCellTableCheck();
    HashEntry *newEntry = HashFind(&dbCellDefTable, newName);
    if (newEntry->h_value != nullptr)
        return false;
    HashEntry *oldEntry = HashFind(&dbCellDefTable, def->cd_name);
    if (oldEntry->h_value != (ClientData)def)
        ReportBotch("DBCellRenameDef");
    else
        oldEntry->h_value = nullptr;
    // The old entry may have moved while the table grew.
    HashFind(&dbCellDefTable, newName)->h_value = (ClientData)def;
    // Replaced only after the old entry was looked up, since cd_name was the key for finding it.
    StrDup(&def->cd_name, newName);
    // A parent that uses the cell several times is simply flagged again. Uses that have no parent
    // are passed over.
    for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
        if (use->cu_parent != nullptr)
            use->cu_parent->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    return true;
}

static void dbFreeLabels(CellDef *def)
{
    Label *lab = def->cd_labels;
    while (lab != nullptr) {
        // The link is read before the label is freed, as it lies inside the freed record.
        Label *next = lab->lab_next;
        freeZamix(lab);
        lab = next;
    }
    def->cd_labels = def->cd_lastLabel = nullptr;
}

// The hints are a separately allocated table that is made on demand, so both its contents and its
// header are released. The null pointer left behind makes a second call harmless.
static void dbFreeIdHints(CellDef *def)
{
    if (def->cd_idHints != nullptr) {
        HashKill(def->cd_idHints);
        freeZamix(def->cd_idHints);
        def->cd_idHints = nullptr;
    }
}

// Frees the record with everything it owns.
static void dbCellDefFree(CellDef *def)
{
    if (def->cd_file != nullptr)
        freeZamix(def->cd_file);
    if (def->cd_name != nullptr)
        freeZamix(def->cd_name);
    def->cd_file = def->cd_name = nullptr;

    // Interrupts are held back until planes and labels are gone, so that the release is not cut
    // short halfway.
    SigDisableInterrupts();
    // The subcell plane needs its own release routine because its tile bodies are lists of uses,
    // not paint types. In both cases the tiles go first and the plane record after them.
    if (def->cd_planes[PL_SUBCELL] != nullptr) {
        DBFreeCellPlane(def->cd_planes[PL_SUBCELL]);
        TiFreePlane(def->cd_planes[PL_SUBCELL]);
        def->cd_planes[PL_SUBCELL] = nullptr;
    }
    // Runs to MAXPLANES, not DBNumPlanes, so that each plane the record holds is released whatever
    // the current number of planes is.
    for (int p = PL_SUBCELL + 1; p < MAXPLANES; p++) {
        if (def->cd_planes[p] == nullptr)
            continue;
        DBPlaneFreeTiles(def->cd_planes[p]);
        TiFreePlane(def->cd_planes[p]);
        def->cd_planes[p] = nullptr;
    }
    dbFreeLabels(def);
    SigEnableInterrupts();

    HashKill(&def->cd_idHash);
    dbFreeIdHints(def);
    freeZamix(def);
}

// Refuses while a use of the cell remains, since that use would keep pointing at the freed record.
// On success def is gone, and the caller must drop its own pointers to it.
bool DBCellDeleteDef(CellDef *def)
{
    dbCellTableCheck();
    if (def->cd_parents != nullptr)
        return false;
    // Both table entries are cleared while the record still exists, because its name and serial
    // are the keys.
    HashEntry *he = HashFind(&dbCellDefTable, def->cd_name);
    if (he->h_value != (ClientData)def)
        ReportBotch("DBCellDeleteDef");
    else
        he->h_value = nullptr;
    HashFind(&dbCellSerialTable, (const void *)(uintptr_t)def->cd_serial)->h_value = nullptr;

    // Nothing may keep pointing at the record; the events recorded for it
    // are closed, so that the next cell's events do not open without a
    // close and undo does not carry this cell's events into that one.
    dbUndoForgetCell(def);
    dbStampForget(def);

    // dbCellDefFree does not touch cd_props, so the properties must be released before the record
    // that points to them.
    DBPropFreeAll(def);
    dbCellDefFree(def);
    return true;
}

// With flagMask 0 every definition is visited, otherwise those having at least one of its bits. A
// nonzero answer from fn ends the search and makes the result 1. fn should not look up new names
// or create cells, as that can grow the table being searched.
int DBCellEnumDefs(int flagMask, DBCellFunc fn, ClientData cdata)
{
    dbCellTableCheck();
    HashSearch hs;
    HashStartSearch(&hs);
    HashEntry *he;
    while ((he = HashNext(&dbCellDefTable, &hs)) != nullptr) {
        CellDef *def = (CellDef *)he->h_value;
        if (def == nullptr)
            continue;
        if (flagMask != 0 && (def->cd_flags & flagMask) == 0)
            continue;
        if ((*fn)(def, cdata))
            return 1;
    }
    return 0;
}

// ---- flags ----

void DBCellSetAvail(CellDef *def)
{
    def->cd_flags |= CELL_AVAILABLE;
    def->cd_flags &= ~CELL_NOT_FOUND;
}

// With both flags off, dbReady calls DBCellLoad for this cell again at its next use.
void DBCellClearAvail(CellDef *def)
{
    def->cd_flags &= ~(CELL_AVAILABLE | CELL_NOT_FOUND);
}

bool DBCellGetModified(CellDef *def)
{
    return (def->cd_flags & CELL_MODIFIED) != 0;
}

// Switching the mark off leaves CELL_NEEDS_STAMP as it was: a cell that is no longer modified may
// still be due for a new timestamp.
void DBCellSetModified(CellDef *def, bool on)
{
    def->cd_flags &= ~CELL_MODIFIED;
    if (on)
        def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
}

// ---- scratch cells ----

void DBNewYank(const char *name, CellUse **pUse, CellDef **pDef)
{
    // A cell of that name that already exists is reused with its contents and flags as they are.
    // The use made below is new on each call.
    CellDef *def = DBCellFindDef(name);
    if (def == nullptr) {
        def = DBCellCreateDef(name, nullptr);
        if (def == nullptr) {
            ReportBotch("DBNewYank");
            *pDef = nullptr;
            *pUse = nullptr;
            return;
        }
        // Marked available so that dbReady does not try to read a file for it, and internal so
        // that the listings pass it over.
        DBCellSetAvail(def);
        def->cd_flags |= CELL_INTERNAL;
    }
    CellUse *use = DBCellCreateUse(def, nullptr);
    DBSetTrans(use, &GeoIdentityTransform);
    use->cu_expandMask = ~0;
    *pDef = def;
    *pUse = use;
}

// ---- listings ----

void dbCellPrintRelatives(CellDef *def, int parents, int children)
{
    const char *name = def->cd_name;
    // Only the value 1 asks for a list. Both lists may be asked for at once, and with neither the
    // cell is just reported as loaded.
    if (parents != 1 && children != 1) {
        if (name != nullptr)
            TxPrintf("Cell %s is currently loaded.\n", name);
        else
            TxPrintf("Cell is currently loaded.\n");
    }
    if (parents == 1) {
        if (name != nullptr)
            TxPrintf("Cell %s's parents are:\n", name);
        else
            TxPrintf("Cell's parents are:\n");
        // The parents' client words mark those printed.
        for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse) {
            CellDef *parent = use->cu_parent;
            if (parent == nullptr || (parent->cd_flags & CELL_INTERNAL))
                continue;
            // A parent with three uses of def is printed at the first use and skipped at the other
            // two. This relies on the client words being 0 on entry, which the loop below
            // restores.
            if (parent->cd_client != (ClientData)0)
                continue;
            parent->cd_client = (ClientData)1;
            TxPrintf("    %s\n", parent->cd_name);
        }
        for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
            if (use->cu_parent != nullptr)
                use->cu_parent->cd_client = (ClientData)0;
    }
    if (children == 1) {
        if (name != nullptr)
            TxPrintf("Cell %s's children are:\n", name);
        else
            TxPrintf("Cell's children are:\n");
        // A definition keeps no list of its children, so every cell is searched for a use whose
        // parent is def. The break lists a child once however often it is used.
        DBCellEnumDefs(
            0,
            [](CellDef *child, ClientData cd) -> int {
                for (CellUse *use = child->cd_parents; use != nullptr; use = use->cu_nextuse)
                    if (use->cu_parent == (CellDef *)cd) {
                        TxPrintf("    %s\n", child->cd_name);
                        break;
                    }
                return 0;
            },
            (ClientData)def);
    }
}

// Carries the arguments of DBCellPrintList through the ClientData of the enumeration, and brings
// back in any whether a cell was found.
struct dbPrintArgs {
    int parents, children;
    bool any;
    CellDef *selection;
};

// The kinds for all and top level cells come first and ignore name. Otherwise a given name selects
// one cell, and a null name stands for the cells used in the selection.
void DBCellPrintList(const char *name, int parents, int children, int kind)
{
    if (kind == DB_LIST_ALL) {
        TxPrintf("Cell currently loaded:\n");
        DBCellEnumDefs(
            0,
            [](CellDef *def, ClientData) -> int {
                if (!(def->cd_flags & CELL_INTERNAL) && def->cd_name != nullptr)
                    TxPrintf("    %s\n", def->cd_name);
                return 0;
            },
            nullptr);
        return;
    }
    if (kind == DB_LIST_TOP) {
        TxPrintf("Top level cells are:\n");
        DBCellEnumDefs(
            0,
            [](CellDef *def, ClientData) -> int {
                if ((def->cd_flags & CELL_INTERNAL) || def->cd_name == nullptr)
                    return 0;
                // One visible parent is enough to rule a cell out. A cell used only by internal
                // cells, such as a scratch cell, still counts as top level.
                for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
                    if (use->cu_parent != nullptr
                        && !(use->cu_parent->cd_flags & CELL_INTERNAL))
                        return 0;
                TxPrintf("    %s\n", def->cd_name);
                return 0;
            },
            nullptr);
        return;
    }
    if (name != nullptr) {
        CellDef *def = DBCellFindDef(name);
        if (def == nullptr)
            TxError("Cell %s is not currently loaded.\n", name);
        else
            dbCellPrintRelatives(def, parents, children);
        return;
    }

    // The cells of the selection.
    dbPrintArgs args = {parents, children, false, dbSelectionDef()};
    if (args.selection != nullptr)
        DBCellEnumDefs(
            0,
            [](CellDef *def, ClientData cd) -> int {
                dbPrintArgs *a = (dbPrintArgs *)cd;
                for (CellUse *use = def->cd_parents; use != nullptr; use = use->cu_nextuse)
                    if (use->cu_parent == a->selection) {
                        a->any = true;
                        // This may start a second enumeration inside the running one, which works
                        // because each keeps its position in its own HashSearch.
                        dbCellPrintRelatives(def, a->parents, a->children);
                        break;
                    }
                return 0;
            },
            (ClientData)&args);
    if (!args.any)
        TxPrintf("No cells selected.\n");
}

// ---- contents ----

Plane *DBPlaneSetSpace(Plane *plane, Tile *tile)
{
    // Stitches the tile to the four boundary tiles in both directions. The plane's former tiles
    // are not released here, and the tile's body and pl_hint are left to the caller. The index is
    // dropped because it describes the former tiles.
    TiPlaneDropIndex(plane);
    tile->ti_ll = TiPlaneRect.r_ll;
    RT(tile) = plane->pl_top;
    TR(tile) = plane->pl_right;
    LB(tile) = plane->pl_bottom;
    BL(tile) = plane->pl_left;
    LB(plane->pl_top) = tile;
    BL(plane->pl_right) = tile;
    RT(plane->pl_bottom) = tile;
    TR(plane->pl_left) = tile;
    return plane;
}

void DBPlaneReset(Plane *plane)
{
    DBPlaneFreeTiles(plane);
    Tile *tile = TiAlloc();
    TiSetType(tile, TT_SPACE);
    DBPlaneSetSpace(plane, tile);
    // The old hint may point to a tile just freed, and the next search would start from it.
    plane->pl_hint = tile;
}

void dbResetCellPlane(Plane *plane)
{
    DBFreeCellPlane(plane);
    Tile *tile = TiAlloc();
    TiSetBody(tile, (ClientData)0);
    DBPlaneSetSpace(plane, tile);
    plane->pl_hint = tile;
}

bool dbPlaneIsOneTile(Plane *plane, ClientData body)
{
    // The tile beside the left boundary is the only candidate: if it also touches the other three
    // boundary tiles, there is no room for a second one. In a plane split into rows, its RT or LB
    // is another tile and the test fails.
    Tile *tile = TR(plane->pl_left);
    return TiGetBody(tile) == body && TR(tile) == plane->pl_right && RT(tile) == plane->pl_top
           && LB(tile) == plane->pl_bottom && BL(tile) == plane->pl_left
           && LEFT(tile) == TiPlaneRect.r_xbot && BOTTOM(tile) == TiPlaneRect.r_ybot;
}

// Empties the cell but keeps the record: name, file, flags, uses by parents, serial and properties
// stay. Planes that are already empty are not rebuilt.
void DBDefClearAll(CellDef *def)
{
    SigDisableInterrupts();
    Plane *cells = def->cd_planes[PL_SUBCELL];
    if (cells != nullptr && !dbPlaneIsOneTile(cells, (ClientData)0))
        dbResetCellPlane(cells);
    // The identifiers belonged to the uses that went with the subcell plane, so the table starts
    // anew, with the same size and key kind as in DBCellCreateDef.
    HashKill(&def->cd_idHash);
    HashInit(&def->cd_idHash, 16, HT_STRINGKEYS);
    dbFreeIdHints(def);
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes && p < MAXPLANES; p++) {
        Plane *plane = def->cd_planes[p];
        if (plane != nullptr && !dbPlaneIsOneTile(plane, (ClientData)(intptr_t)TT_SPACE))
            DBPlaneReset(plane);
    }
    def->cd_bbox = dbEmptyBbox;
    dbFreeLabels(def);
    SigEnableInterrupts();
}

// Called for each tile of the subcell plane. A use covering several tiles is set several times to
// the same parent, which does no harm. Returning 0 keeps the search going.
static int dbSetParentFunc(Tile *tile, ClientData cdata)
{
    for (CellTileBody *ctb = (CellTileBody *)TiGetBody(tile); ctb != nullptr; ctb = ctb->ctb_next)
        if (ctb->ctb_use != nullptr)
            ctb->ctb_use->cu_parent = (CellDef *)cdata;
    return 0;
}

// Hands the contents over by copying pointers, without duplicating them. What dst held before is
// not released here, apart from its hints. Name, file, parents, serial, timestamp and properties
// of dst stay its own.
void DBDefTransferContents(CellDef *src, CellDef *dst)
{
    dst->cd_flags = src->cd_flags;
    dst->cd_bbox = src->cd_bbox;
    dst->cd_labels = src->cd_labels;
    dst->cd_lastLabel = src->cd_lastLabel;
    dst->cd_idHash = src->cd_idHash;
    for (int p = 0; p < MAXPLANES; p++)
        dst->cd_planes[p] = src->cd_planes[p];
    // The identifier hints described the tables the two records had.
    dbFreeIdHints(dst);
    dbFreeIdHints(src);

    SigDisableInterrupts();
    // The uses still name src as their parent, so the whole subcell plane is searched to point
    // them at dst.
    if (dst->cd_planes[PL_SUBCELL] != nullptr)
        TiSrArea(nullptr, dst->cd_planes[PL_SUBCELL], &TiPlaneRect, dbSetParentFunc,
                 (ClientData)dst);
    SigEnableInterrupts();
}

// ---- properties ----

void DBPropSet(CellDef *def, const char *name, ClientData value)
{
    // The table is made at the first property, so cells without properties carry just a null
    // pointer.
    if (def->cd_props == nullptr) {
        def->cd_props = (HashTable *)mallocZamix(sizeof(HashTable));
        HashInit(def->cd_props, 8, HT_STRINGKEYS);
    }
    // An earlier value under this name is overwritten, not freed. The value must be null or a
    // block that freeZamix can release, because DBPropFreeAll frees it with the cell.
    HashFind(def->cd_props, name)->h_value = value;
}

ClientData DBPropLookup(CellDef *def, const char *name, bool *found)
{
    HashEntry *he = def->cd_props != nullptr ? HashLookOnly(def->cd_props, name) : nullptr;
    // found separates a property stored with a null value from one that is absent, as both return
    // null.
    if (found != nullptr)
        *found = he != nullptr;
    return he != nullptr ? he->h_value : nullptr;
}

// Stops at the first nonzero answer and passes that very value on, unlike DBCellEnumDefs, which
// turns it into 1.
int DBPropForEach(CellDef *def, int (*fn)(const char *name, ClientData value))
{
    if (def->cd_props == nullptr)
        return 0;
    HashSearch hs;
    HashStartSearch(&hs);
    HashEntry *he;
    while ((he = HashNext(def->cd_props, &hs)) != nullptr) {
        int result = (*fn)(he->h_key.h_name, he->h_value);
        if (result != 0)
            return result;
    }
    return 0;
}

void DBPropFreeAll(CellDef *def)
{
    if (def->cd_props == nullptr)
        return;
    HashSearch hs;
    HashStartSearch(&hs);
    HashEntry *he;
    while ((he = HashNext(def->cd_props, &hs)) != nullptr)
        if (he->h_value != nullptr)
            freeZamix(he->h_value);
    HashKill(def->cd_props);
    freeZamix(def->cd_props);
    // Back to the state of a new cell, so a later DBPropSet makes a fresh table.
    def->cd_props = nullptr;
}

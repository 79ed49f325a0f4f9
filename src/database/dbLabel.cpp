// Labels: putting and erasing them with undo and redisplay, the rule that
// decides which labels an area holds, re-typing labels when the paint under
// them changes, and finding labels by hierarchical name or by nearness.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/databaseInt.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

// Keeps the labels of a cell as a singly linked list from cd_labels, with cd_lastLabel as a
// shortcut to its tail that the editing code must keep in step. Changes are recorded for undo
// together with the label's index in the list, and dbLabelInsertAt and dbLabelRemoveAt use such an
// index to put a label back in its old place or take it out again. Erasures run through one loop
// that takes a predicate, so the area, matching and caller-defined forms differ only in their
// test. dbLabelBestType reads the paint around a label, and both the area erasure and
// DBFixLabelTypes act on its answer. The searches at the end turn a path or a tree search into
// labels in the root cell's coordinates.
static Label *dbLabelNew(const Rect *rect, int position, const char *text, TileType type)
{
    size_t len = strlen(text);
    // The text lives in the same block, directly after the fixed fields, so one allocation and one
    // free cover both; the extra byte is the terminator.
    size_t size = offsetof(Label, lab_text) + len + 1;
    // With a short text the offset sum can fall below the struct's own size, padding included, so
    // the block is never made smaller than a whole Label.
    if (size < sizeof(Label))
        size = sizeof(Label);
    Label *lab = (Label *)mallocZamix(size);
    lab->lab_type = type;
    lab->lab_rect = *rect;
    lab->lab_just = position;
    lab->lab_next = nullptr;
    memcpy(lab->lab_text, text, len + 1);
    return lab;
}

// A position that puts the text toward the inside of the cell.
static int dbLabelPosition(CellDef *def, const Rect *rect)
{
    const Rect &b = def->cd_bbox;
    int cx = (rect->r_xbot + rect->r_xtop) / 2;
    int cy = (rect->r_ybot + rect->r_ytop) / 2;
    // The margin is a third of the cell's size, at most 5. A cell 12 wide gets 4, so centers from
    // 5 to 7 units in from the left edge count as the middle column; a cell 30 wide gets 5.
    int mx = std::min((b.r_xtop - b.r_xbot) / 3, 5);
    int my = std::min((b.r_ytop - b.r_ybot) / 3, 5);
    // The middle column gets GEO_NORTH unless the center lies in the top margin. The first test on
    // cy keeps a cell of no height at GEO_NORTH too.
    if (cx > b.r_xbot + mx && cx < b.r_xtop - mx)
        return (cy > b.r_ybot + my && cy >= b.r_ytop - my) ? GEO_SOUTH : GEO_NORTH;
    // Past the test above, a center beyond the left margin can only be in the right one, so the
    // text goes west; what remains is the left column, where it goes east.
    if (cx > b.r_xbot + mx) {
        if (cy > b.r_ybot + my)
            return cy < b.r_ytop - my ? GEO_WEST : GEO_SOUTHWEST;
        return GEO_NORTHWEST;
    }
    if (cy > b.r_ybot + my)
        return cy < b.r_ytop - my ? GEO_EAST : GEO_SOUTHEAST;
    return GEO_NORTHEAST;
}

// Appends a label at the end of the list and returns the position used, which differs from the
// argument when that was negative and one had to be chosen from the cell's bounding box.
int DBPutLabel(CellDef *def, const Rect *rect, int position, const char *text, TileType type)
{
    if (text == nullptr)
        text = "";
    if (position < 0)
        position = dbLabelPosition(def, rect);
    Label *lab = dbLabelNew(rect, position, text, type);
    if (def->cd_lastLabel == nullptr) {
        // The list may still hold labels when the last pointer went stale.
        Label **link = &def->cd_labels;
        // Walking the links rather than the labels lets an empty list take the same path: the new
        // label then goes straight into cd_labels.
        while (*link != nullptr)
            link = &(*link)->lab_next;
        *link = lab;
    } else {
        Label *last = def->cd_lastLabel;
        // A cached tail with a successor is not the tail. It is reported, and the walk goes on to
        // the real end, since linking here would drop the labels that follow.
        if (last->lab_next != nullptr) {
            ReportBotch("DBPutLabel");
            while (last->lab_next != nullptr)
                last = last->lab_next;
        }
        last->lab_next = lab;
    }
    def->cd_lastLabel = lab;
    // No index is passed, as the label went to the end; dbLabelInsertAt reads a negative index the
    // same way.
    DBUndoPutLabel(def, rect, position, text, type);
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    return position;
}

// An area with both width and height holds only labels that lie wholly inside it, edges included.
// An area that is a line or a point also takes labels that touch it, unless they surround it
// strictly on all four sides.
bool dbLabelInArea(const Rect &lab, const Rect &area)
{
    if (lab.r_xbot >= area.r_xbot && lab.r_xtop <= area.r_xtop && lab.r_ybot >= area.r_ybot
        && lab.r_ytop <= area.r_ytop)
        return true;
    if (area.r_xbot != area.r_xtop && area.r_ybot != area.r_ytop)
        return false;
    bool touches = lab.r_xbot <= area.r_xtop && lab.r_xtop >= area.r_xbot
                   && lab.r_ybot <= area.r_ytop && lab.r_ytop >= area.r_ybot;
    // For the point (5,5), a label from (0,0) to (10,10) surrounds it and is left out, while one
    // from (0,0) to (5,5) meets it at a corner and is taken.
    bool encloses = lab.r_xbot < area.r_xbot && lab.r_xtop > area.r_xtop
                    && lab.r_ybot < area.r_ybot && lab.r_ytop > area.r_ytop;
    return touches && !encloses;
}

// The comparisons are inclusive, so sharing just an edge or a corner counts. Unlike dbLabelInArea,
// a label that surrounds the area counts as well.
static inline bool dbLabelTouches(const Rect &lab, const Rect &area)
{
    return lab.r_xbot <= area.r_xtop && lab.r_xtop >= area.r_xbot && lab.r_ybot <= area.r_ytop
           && lab.r_ytop >= area.r_ybot;
}

// Unlinks the label after prev (none: the first), which stands at index
// of the list, records and shows the erasure, and frees it.
static void dbLabelErase(CellDef *def, Label *prev, Label *lab, int index)
{
    if (prev == nullptr)
        def->cd_labels = lab->lab_next;
    else
        prev->lab_next = lab->lab_next;
    // Without this the cached tail would point to freed memory. Erasing the sole label leaves it
    // null, which makes the next DBPutLabel start from cd_labels.
    if (def->cd_lastLabel == lab)
        def->cd_lastLabel = prev;
    // Undo and redisplay are handed pointers into the label, so both calls must come before the
    // free.
    DBUndoEraseLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
    dbLabelChanged(def, lab->lab_text, &lab->lab_rect, lab->lab_just, ~0);
    freeZamix(lab);
}

// Erases every label the predicate picks; TRUE when any was erased.
template <typename Pred> static bool dbEraseLabelsWhere(CellDef *def, Pred pred)
{
    bool erased = false;
    Label *prev = nullptr;
    Label *lab = def->cd_labels;
    int index = 0;
    while (lab != nullptr) {
        // The successor is read first because the erasure frees lab. For the same reason the
        // predicate must not change the list itself.
        Label *next = lab->lab_next;
        if (pred(lab)) {
            dbLabelErase(def, prev, lab, index);
            erased = true;
        } else {
            // Both prev and index move only past labels that stay, so each erasure is recorded at
            // its place in the list as it then stands. Erasing A and B from A, B, C records index
            // 0 twice; putting back B and then A at 0 restores the order.
            prev = lab;
            index++;
        }
        lab = next;
    }
    return erased;
}

// Compares the type too, unlike dbLabelAt, so that labels differing only in type are told apart.
static bool dbLabelIs(const Label *lab, const Rect *rect, int position, const char *text,
                      TileType type)
{
    return lab->lab_type == type && lab->lab_just == position
           && lab->lab_rect.r_xbot == rect->r_xbot && lab->lab_rect.r_ybot == rect->r_ybot
           && lab->lab_rect.r_xtop == rect->r_xtop && lab->lab_rect.r_ytop == rect->r_ytop
           && strcmp(lab->lab_text, text) == 0;
}

// Puts a label at a given index, pushing the one there back by one. An index past the end appends.
// With an index of zero or more, text must not be null, since it is measured as it stands.
void dbLabelInsertAt(CellDef *def, int index, const Rect *rect, int position, const char *text,
                     TileType type)
{
    if (index < 0) {
        // At the end, as putting it did.
        DBPutLabel(def, rect, position, text, type);
        return;
    }
    Label *lab = dbLabelNew(rect, position, text, type);
    Label **link = &def->cd_labels;
    // Stops at the link to be rewritten, which is cd_labels itself for index 0, so the head needs
    // no case of its own.
    for (int i = 0; i < index && *link != nullptr; i++)
        link = &(*link)->lab_next;
    lab->lab_next = *link;
    // A null link means the new label becomes the last one, the sole case in which the cached tail
    // must move.
    if (*link == nullptr)
        def->cd_lastLabel = lab;
    *link = lab;
    DBUndoPutLabel(def, rect, position, text, type, index);
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
}

// Removes one label equal in all fields, preferring the one at index. If none stands there, the
// last equal one goes: with equal labels at 1 and 4, index 1 removes the first, while -1 or 2
// removes the second. With no match, nothing changes.
void dbLabelRemoveAt(CellDef *def, int index, const Rect *rect, int position, const char *text,
                     TileType type)
{
    Label *prev = nullptr, *found = nullptr, *foundPrev = nullptr;
    int foundIndex = -1, i = 0;
    for (Label *lab = def->cd_labels; lab != nullptr; prev = lab, lab = lab->lab_next, i++) {
        if (!dbLabelIs(lab, rect, position, text, type))
            continue;
        found = lab;
        foundPrev = prev;
        foundIndex = i;
        if (i == index)
            break;
    }
    if (found == nullptr)
        return;
    // The index recorded is the one where the label was found, not the one asked for, so that
    // putting it back restores its true place.
    dbLabelErase(def, foundPrev, found, foundIndex);
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
}

// Erases the labels the area holds whose type is in the mask, or whatever their type when the mask
// has L_LABEL. The check against the paint uses what is there at the call, so paint being erased
// along with its labels has to go first.
bool DBEraseLabelsInArea(CellDef *def, const Rect *area, const TileTypeBitMask *mask)
{
    bool all = TTMaskHasType(mask, L_LABEL);
    bool erased = dbEraseLabelsWhere(def, [&](Label *lab) {
        if (!dbLabelInArea(lab->lab_rect, *area))
            return false;
        if (all)
            return true;
        if (!TTMaskHasType(mask, lab->lab_type))
            return false;
        // A space label has no layer that could keep it, so the paint need not be searched.
        if (lab->lab_type == TT_SPACE)
            return true;
        // Kept while what is under it still connects to its layer.
        TileType best = dbLabelBestType(def, lab);
        return !TTMaskHasType(&DBConnectTbl[lab->lab_type], best);
    });
    if (erased)
        def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    return erased;
}

// A null rect or text and a negative position or type each match anything; the fields given must
// all be equal for a label to go.
void DBEraseLabelsMatching(CellDef *def, const Rect *rect, int position, TileType type,
                           const char *text)
{
    dbEraseLabelsWhere(def, [&](Label *lab) {
        if (rect != nullptr
            && (lab->lab_rect.r_xbot != rect->r_xbot || lab->lab_rect.r_ybot != rect->r_ybot
                || lab->lab_rect.r_xtop != rect->r_xtop || lab->lab_rect.r_ytop != rect->r_ytop))
            return false;
        if (position >= 0 && lab->lab_just != position)
            return false;
        if (type >= 0 && lab->lab_type != type)
            return false;
        if (text != nullptr && strcmp(lab->lab_text, text) != 0)
            return false;
        return true;
    });
}

// ---- replacing many labels ----

namespace {
// Labels by a hash of their rectangle, position and text: open addressing
// in a power-of-two table, so that a copy of many labels costs no node per
// label.  Several labels may share a hash; an erased slot stays taken
// until the table grows.
class dbLabelTable {
public:
    template <typename F> void forEach(uint64_t h, F f)
    {
        // An empty table has no slots to probe, and its mask would wrap around to the largest
        // size_t.
        if (slots_.empty())
            return;
        for (size_t i = h & mask(); slots_[i].lab != nullptr; i = (i + 1) & mask())
            if (slots_[i].hash == h && slots_[i].lab != erased())
                f(slots_[i].lab);
    }
    void add(uint64_t h, Label *lab)
    {
        // At most half the slots are ever taken, so a probe always meets a free slot and ends. A
        // table of 64 holds 32 entries; adding the 33rd doubles it to 128.
        if (2 * (used_ + 1) > slots_.size())
            grow();
        size_t i = h & mask();
        while (slots_[i].lab != nullptr)
            i = (i + 1) & mask();
        slots_[i] = {h, lab};
        used_++;
    }
    // The table must already have slots, since the mask is used unchecked; put removes only labels
    // that forEach has just handed it.
    void remove(uint64_t h, Label *lab)
    {
        for (size_t i = h & mask(); slots_[i].lab != nullptr; i = (i + 1) & mask())
            if (slots_[i].lab == lab) {
                // Setting the slot to null instead would end probes here and hide labels that were
                // placed further on because this slot was taken.
                slots_[i].lab = erased();
                return;
            }
    }

private:
    struct Slot {
        uint64_t hash;
        Label *lab;     // none: free; erased(): free, but probes go on
    };
    // The address of a private static byte serves as a mark that no real label can share. It is
    // compared but not read as a Label.
    static Label *erased() { return (Label *)&erasedMark; }
    size_t mask() const { return slots_.size() - 1; }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        // Starting at 64 and doubling keeps the size a power of two, which mask() needs.
        slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{0, nullptr});
        // The count restarts because add() counts the entries again as it moves them. Erased slots
        // are not carried over, and the doubled table cannot need to grow during the move.
        used_ = 0;
        for (const Slot &s : old)
            if (s.lab != nullptr && s.lab != erased())
                add(s.hash, s.lab);
    }
    static inline char erasedMark;
    std::vector<Slot> slots_;
    size_t used_ = 0;       // slots taken, erased ones included
};
}  // namespace

struct DBLabelReplacer::Index {
    dbLabelTable byKey;
};

// The type is left out, so a put finds an equal label on another layer too and replaces it.
static uint64_t dbLabelHash(const Rect *rect, int position, const char *text)
{
    // FNV-1a over the fields.
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++)
            h = (h ^ ((const unsigned char *)p)[i]) * 0x100000001b3ULL;
    };
    mix(rect, sizeof *rect);
    mix(&position, sizeof position);
    mix(text, strlen(text));
    return h;
}

// Needed after a hash match because different labels can share a hash. It looks at the same fields
// as the hash and so also ignores the type.
static bool dbLabelAt(const Label *lab, const Rect *rect, int position, const char *text)
{
    return lab->lab_rect.r_xbot == rect->r_xbot && lab->lab_rect.r_ybot == rect->r_ybot
           && lab->lab_rect.r_xtop == rect->r_xtop && lab->lab_rect.r_ytop == rect->r_ytop
           && lab->lab_just == position && strcmp(lab->lab_text, text) == 0;
}

DBLabelReplacer::DBLabelReplacer(CellDef *def) : def_(def) {}

DBLabelReplacer::~DBLabelReplacer()
{
    // Frees the table alone; the labels it points to belong to the cell's list. The pointer is
    // null if no put ever needed the index.
    delete index_;
}

// Replaces any labels with this rectangle, position and text, whatever their type, by one of the
// given type at the end of the list.
void DBLabelReplacer::put(const Rect *rect, int position, const char *text, TileType type)
{
    if (text == nullptr)
        text = "";
    if (position < 0) {
        // The position is chosen from the paint: nothing to index by.
        DBEraseLabelsMatching(def_, rect, position, -1, text);
        DBPutLabel(def_, rect, position, text, type);
        return;
    }
    // Built at the first put that names a position, by one pass over the list, so that later puts
    // look up equal labels by hash instead of walking all labels.
    if (index_ == nullptr) {
        index_ = new Index;
        for (Label *lab = def_->cd_labels; lab != nullptr; lab = lab->lab_next)
            index_->byKey.add(dbLabelHash(&lab->lab_rect, lab->lab_just, lab->lab_text), lab);
    }
    const uint64_t h = dbLabelHash(rect, position, text);
    // The matches are gathered first, then dropped from the table before the erasure frees them; a
    // pointer left behind would be read by dbLabelAt at the next put with this hash.
    std::vector<Label *> same;
    index_->byKey.forEach(h, [&](Label *lab) {
        if (dbLabelAt(lab, rect, position, text))
            same.push_back(lab);
    });
    // The erasure, where there is one, is the search's own (the labels of
    // most copies meet none).
    for (Label *lab : same)
        index_->byKey.remove(h, lab);
    if (!same.empty())
        DBEraseLabelsMatching(def_, rect, position, -1, text);
    // Appended after the true last (DBPutLabel finds it too, when the
    // cell's last pointer went stale).
    DBPutLabel(def_, rect, position, text, type);
    // DBPutLabel has just made the new label the cell's last, so the cached tail gives its address
    // without a search.
    index_->byKey.add(h, def_->cd_lastLabel);
}

void DBEraseLabelsIf(CellDef *def, bool (*predicate)(Label *label))
{
    dbEraseLabelsWhere(def, [&](Label *lab) { return (*predicate)(lab); });
}

// Changes the labels in place rather than erasing and putting them, so the list order and the
// indices hold. Labels that already have the position are skipped and leave no undo record.
void DBLabelsSetPosition(CellDef *def, const Rect *area, int position)
{
    int index = 0;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next, index++) {
        if (!dbLabelTouches(lab->lab_rect, *area) || lab->lab_just == position)
            continue;
        DBUndoEraseLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
        // Redisplay is told twice, before and after the change, so that both the old and the new
        // placement of the text are covered.
        dbLabelChanged(def, lab->lab_text, &lab->lab_rect, lab->lab_just, ~0);
        lab->lab_just = position;
        DBUndoPutLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
        dbLabelChanged(def, lab->lab_text, &lab->lab_rect, lab->lab_just, ~0);
    }
}

static const char *dbTypeName(TileType type)
{
    // The range test comes first because the type is used as a table index; an entry without a
    // name also falls back to the word for space.
    const char *name = (type >= 0 && type < TT_MAXTYPES) ? DBTypeLongNameTbl[type] : nullptr;
    return name != nullptr ? name : "space";
}

void DBFixLabelTypes(CellDef *def, const Rect *area)
{
    bool changed = false;
    int index = 0;
    for (Label *lab = def->cd_labels; lab != nullptr; lab = lab->lab_next, index++) {
        if (!dbLabelTouches(lab->lab_rect, *area))
            continue;
        TileType best = dbLabelBestType(def, lab);
        if (best == lab->lab_type)
            continue;
        // Internal cells are re-typed without a message.
        if (!(def->cd_flags & CELL_INTERNAL))
            TxPrintf("Moving label \"%s\" from %s to %s in cell %s.\n", lab->lab_text,
                     dbTypeName(lab->lab_type), dbTypeName(best), def->cd_name);
        // Changed in place: undo puts it back where it stands.
        DBUndoEraseLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
        // The type must change between the two undo calls, the first of which records the old type
        // and the second the new one.
        lab->lab_type = best;
        DBUndoPutLabel(def, &lab->lab_rect, lab->lab_just, lab->lab_text, lab->lab_type, index);
        changed = true;
    }
    if (changed)
        DBCellSetModified(def, true);
}

// ---- the best type under a label ----

struct dbBestArgs {
    TileTypeBitMask m1;     // types that alone cover the label on their plane
    TileTypeBitMask m2;     // ... alone or with types containing them
    TileTypeBitMask m3;     // types present
    // Set by dbBestPass before each search, as the callback is given the tile but not its plane.
    int plane;
};

// Works by striking out: m1 and m2 start full, and each tile removes the types of its plane that
// it rules out, while m3 gathers the types seen.
static int dbBestTileFunc(Tile *tile, ClientData cdata)
{
    dbBestArgs *a = (dbBestArgs *)cdata;
    TileType t = TiGetType(tile);
    const TileTypeBitMask &planeTypes = DBPlaneTypes[a->plane];
    // Bare space under part of the label means that no type of this plane covers it. Types already
    // seen stay in m3.
    if (t == TT_SPACE) {
        TTMaskClearMask(&a->m1, &planeTypes);
        TTMaskClearMask(&a->m2, &planeTypes);
        return 1;   // this plane is done
    }
    // A tile leaves only its own type in m1, so two different types on a plane empty it there. In
    // m2 the types in the tile's DBComponentTbl entry survive too: for tiles of A and C, where C's
    // entry holds A, m1 loses both but m2 keeps A.
    TileTypeBitMask others = planeTypes;
    TTMaskClearType(&others, t);
    TTMaskClearMask(&a->m1, &others);
    TTMaskClearMask(&others, &DBComponentTbl[t]);
    TTMaskClearMask(&a->m2, &others);
    TTMaskSetType(&a->m3, t);
    return 0;
}

// For a point label, being nearby is enough. All three masks get the type, and space rules nothing
// out.
static int dbBestPointFunc(Tile *tile, ClientData cdata)
{
    dbBestArgs *a = (dbBestArgs *)cdata;
    TileType t = TiGetType(tile);
    if (t != TT_SPACE) {
        TTMaskSetType(&a->m1, t);
        TTMaskSetType(&a->m2, t);
        TTMaskSetType(&a->m3, t);
    }
    return 0;
}

static void dbBestPass(CellDef *def, const Rect &area, dbBestArgs *a)
{
    // Both start full because the tiles only take types away, so they must be reset for each area
    // searched.
    a->m1 = DBAllButSpaceAndDRCBits;
    a->m2 = DBAllButSpaceAndDRCBits;
    TTMaskZero(&a->m3);
    for (int p = PL_M_HINT; p < DBNumPlanes; p++) {
        if (def->cd_planes[p] == nullptr)
            continue;
        a->plane = p;
        DBSrPaintArea(nullptr, def->cd_planes[p], &area, &DBAllTypeBits, dbBestTileFunc,
                      (ClientData)a);
    }
}

// A type that covers the strip on either side of a line label qualifies; it need not cover both.
static void dbBestUnion(dbBestArgs *into, const dbBestArgs &from)
{
    TTMaskSetMask(&into->m1, &from.m1);
    TTMaskSetMask(&into->m2, &from.m2);
    TTMaskSetMask(&into->m3, &from.m3);
}

TileType dbLabelBestType(CellDef *def, Label *label)
{
    const Rect &r = label->lab_rect;
    dbBestArgs a;
    // A label without width or height has no area to search, so the paint up to one unit away on
    // each side is used. A point at (4,7) searches from (3,6) to (5,8); a vertical line at x = 4
    // searches 3 to 4 and 4 to 5 separately.
    bool zeroWide = r.r_xbot == r.r_xtop, zeroHigh = r.r_ybot == r.r_ytop;
    if (zeroWide && zeroHigh) {
        TTMaskZero(&a.m1);
        TTMaskZero(&a.m2);
        TTMaskZero(&a.m3);
        Rect area = {{r.r_xbot - 1, r.r_ybot - 1}, {r.r_xtop + 1, r.r_ytop + 1}};
        for (int p = PL_M_HINT; p < DBNumPlanes; p++)
            if (def->cd_planes[p] != nullptr)
                DBSrPaintArea(nullptr, def->cd_planes[p], &area, &DBAllTypeBits,
                              dbBestPointFunc, (ClientData)&a);
    } else if (zeroWide) {
        Rect left = {{r.r_xbot - 1, r.r_ybot}, {r.r_xbot, r.r_ytop}};
        Rect right = {{r.r_xbot, r.r_ybot}, {r.r_xbot + 1, r.r_ytop}};
        dbBestArgs b;
        dbBestPass(def, left, &a);
        dbBestPass(def, right, &b);
        dbBestUnion(&a, b);
    } else if (zeroHigh) {
        Rect below = {{r.r_xbot, r.r_ybot - 1}, {r.r_xtop, r.r_ybot}};
        Rect above = {{r.r_xbot, r.r_ybot}, {r.r_xtop, r.r_ybot + 1}};
        dbBestArgs b;
        dbBestPass(def, below, &a);
        dbBestPass(def, above, &b);
        dbBestUnion(&a, b);
    } else {
        dbBestPass(def, r, &a);
    }

    TileType type = label->lab_type;
    // A type that still covers the label by itself is kept even if a higher one does too, so
    // labels do not move without need. The range test guards the mask lookup.
    if (type >= 0 && type < TT_MAXTYPES && TTMaskHasType(&a.m1, type))
        return type;

    // The first class that has a candidate; in each the highest type wins.
    TileType winner[6] = {0, 0, 0, 0, 0, 0};
    // Types are tried in rising order and later ones overwrite, which makes the highest win within
    // its class. Class comes before number: a connected type in class 2 beats a higher unconnected
    // one in class 4.
    for (TileType t = TT_MAGNET; t < DBNumUserLayers; t++) {
        // Since m1 and m2 start full, types of a plane that was not searched are still set there;
        // only m3 shows that the paint exists.
        if (!TTMaskHasType(&a.m3, t))
            continue;
        bool in1 = TTMaskHasType(&a.m1, t), in2 = TTMaskHasType(&a.m2, t);
        bool conn = type >= 0 && type < TT_MAXTYPES && TTMaskHasType(&DBConnectTbl[type], t);
        bool samePlane = type >= 0 && type < TT_MAXTYPES && DBTypePlaneTbl[t] == DBTypePlaneTbl[type];
        int cls;
        if (conn && samePlane && in1)
            cls = 0;
        else if (conn && samePlane && in2)
            cls = 1;
        else if (conn && in1)
            cls = 2;
        else if (conn && in2)
            cls = 3;
        else if (in1)
            cls = 4;
        else if (in2)
            cls = 5;
        else
            continue;
        winner[cls] = t;
    }
    // Zero marks a class without a candidate.
    for (TileType w : winner)
        if (w != 0)
            return w;
    return TT_SPACE;
}

// ---- finding labels ----

bool dbParseArrayIndex(const char *text, CellUse *use, HierContext *scx)
{
    // Reads the index that follows a use's name and, if it fits the use's array, moves scx to that
    // element. On failure scx is left unchanged.
    int idx[2];
    int count = 0;
    const char *p = text;
    if (*p == '[') {
        // "[%d]", "[%d][%d]" or "[%d,%d]"
        p++;
        char *end;
        idx[count++] = (int)strtol(p, &end, 10);
        if (end == p)
            return false;
        p = end;
        if (*p == ',') {
            p++;
            idx[count++] = (int)strtol(p, &end, 10);
            if (end == p || *end != ']')
                return false;
            p = end + 1;
        } else if (*p == ']') {
            p++;
            if (*p == '[') {
                p++;
                idx[count++] = (int)strtol(p, &end, 10);
                if (end == p || *end != ']')
                    return false;
                p = end + 1;
            }
        } else {
            return false;
        }
    }
    // The index must end the path component, so "[3]x" and a third bracket are refused.
    if (*p != '\0' && *p != '/')
        return false;

    const ArrayInfo &ar = use->cu_array;
    bool xVaries = ar.ar_xlo != ar.ar_xhi, yVaries = ar.ar_ylo != ar.ar_yhi;
    int x = ar.ar_xlo, y = ar.ar_ylo;
    // Without an index the use must not be an array, as the element would be ambiguous.
    if (count == 0) {
        if (xVaries || yVaries)
            return false;
    } else if (count == 1) {
        if (!xVaries)
            y = idx[0];
        else if (!yVaries)
            x = idx[0];
        else
            return false;
    } else {
        if (!xVaries || !yVaries)
            return false;
        // With two indices y comes first: "[3,5]" and "[3][5]" both mean y = 3, x = 5.
        y = idx[0];
        x = idx[1];
    }
    // Array bounds may run either way, such as 7 down to 0, so the test takes them in both orders.
    auto within = [](int v, int a, int b) { return (a <= b) ? (v >= a && v <= b) : (v >= b && v <= a); };
    if (!within(x, ar.ar_xlo, ar.ar_xhi) || !within(y, ar.ar_ylo, ar.ar_yhi))
        return false;

    Transform element, result;
    // The offset counts steps from the low-named bound, whichever way the array runs: from 7 to 0,
    // index 5 lies two separations away.
    GeoTransTranslate(std::abs(x - ar.ar_xlo) * ar.ar_xsep, std::abs(y - ar.ar_ylo) * ar.ar_ysep,
                      &use->cu_transform, &element);
    GeoTransTrans(&element, &scx->scx_trans, &result);
    scx->scx_trans = result;
    scx->scx_x = x;
    scx->scx_y = y;
    return true;
}

// Follows a path such as "a[2]/b" from rootUse down; an empty path gives rootUse itself. If a step
// fails, scx_use is null and the other fields may hold the steps already taken.
void DBResolveUsePath(const char *path, CellUse *rootUse, HierContext *scx)
{
    scx->scx_use = rootUse;
    scx->scx_x = rootUse->cu_array.ar_xlo;
    scx->scx_y = rootUse->cu_array.ar_ylo;
    // Starting from the identity leaves out the root use's own transform, so results are in the
    // coordinates of the root's cell.
    scx->scx_trans = GeoIdentityTransform;

    CellUse *cur = rootUse;
    const char *p = path;
    while (*p != '\0') {
        // Each cell is made ready before its uses are searched, and the last one after the loop,
        // because callers go on to read its contents.
        dbReady(cur->cu_def);
        size_t idLen = strcspn(p, "[/");
        std::string id(p, idLen);
        CellUse *child = DBFindUseById(id.c_str(), cur->cu_def);
        if (child == nullptr || !dbParseArrayIndex(p + idLen, child, scx)) {
            scx->scx_use = nullptr;
            return;
        }
        cur = child;
        // Skips the index, already checked by dbParseArrayIndex, and one slash. A single trailing
        // slash is therefore accepted: "a/" gives the same use as "a".
        p += strcspn(p, "/");
        if (*p == '/')
            p++;
    }
    dbReady(cur->cu_def);
    scx->scx_use = cur;
}

int DBSrLabelByName(CellUse *rootUse, const char *name, DBLabelNameFunc fn, ClientData cdata)
{
    // Splits at the last slash: "a/b/out" looks for the text "out" in the use "a/b". A name
    // without a slash is looked up in the root's own cell.
    const char *slash = strrchr(name, '/');
    std::string path = slash != nullptr ? std::string(name, (size_t)(slash - name)) : "";
    const char *text = slash != nullptr ? slash + 1 : name;
    HierContext scx;
    DBResolveUsePath(path.c_str(), rootUse, &scx);
    if (scx.scx_use == nullptr)
        return 0;
    for (Label *lab = scx.scx_use->cu_def->cd_labels; lab != nullptr; lab = lab->lab_next) {
        if (strcmp(lab->lab_text, text) != 0)
            continue;
        Rect r;
        GeoTransRect(&scx.scx_trans, &lab->lab_rect, &r);
        // A nonzero result ends the search and is reported as 1; an unresolved path gives 0, just
        // like no match. The rectangle is a local, valid only during the call.
        if ((*fn)(&r, name, lab, cdata))
            return 1;
    }
    return 0;
}

struct dbNearestArgs {
    Point point;
    bool found;
    long long best;
    Rect rect;
    char *name;         // the caller's, or none
    int size;
};

static int dbNearestFunc(HierContext *scx, Label *lab, TerminalPath *tpath, ClientData cdata)
{
    dbNearestArgs *a = (dbNearestArgs *)cdata;
    Rect r;
    GeoTransRect(&scx->scx_trans, &lab->lab_rect, &r);
    // Distance is measured to the label's center and kept squared, in long long so that the
    // products have room. A label from (0,0) to (4,2) seen from (5,5) gives dx = -3, dy = -4 and
    // 25.
    long long dx = (long long)((r.r_xbot + r.r_xtop) / 2) - a->point.p_x;
    long long dy = (long long)((r.r_ybot + r.r_ytop) / 2) - a->point.p_y;
    long long d = dx * dx + dy * dy;
    // An equal distance does not return here, so of labels equally near the last one visited wins.
    if (a->found && d > a->best)
        return 0;
    a->found = true;
    a->best = d;
    a->rect = r;
    // The name is written at once, while the path still describes this label; a text too long for
    // the buffer is cut short.
    if (a->name != nullptr)
        snprintf(a->name, (size_t)a->size, "%s%s", tpath != nullptr ? tpath->tp_first : "",
                 lab->lab_text);
    return 0;
}

// Finds the label whose center is nearest to point among those the tree search reports for area.
// When there is none, it returns false and leaves both rect and name untouched.
bool DBNearestLabel(CellUse *rootUse, const Rect *area, const Point *point, int xMask,
                    Rect *rect, char *name, int size)
{
    dbNearestArgs a;
    a.point = *point;
    a.found = false;
    a.best = 0;
    a.rect = Rect{{0, 0}, {0, 0}};
    a.name = (name != nullptr && size > 0) ? name : nullptr;
    a.size = size;

    // At least one byte is kept, even for size 0, so that the pointer to the last byte stays
    // valid; the zero fill makes the path start out empty.
    std::vector<char> buf(size > 0 ? (size_t)size : 1, '\0');
    TerminalPath tpath = {buf.data(), buf.data(), buf.data() + buf.size() - 1};

    HierContext scx = DBRootContext(rootUse, area);
    // The path is tracked only if the caller wants a name; otherwise the callback gets no buffer
    // to write to.
    DBTreeSrLabels(&scx, &DBAllTypeBits, xMask, a.name != nullptr ? &tpath : nullptr,
                   dbNearestFunc, (ClientData)&a);
    if (a.found && rect != nullptr)
        *rect = a.rect;
    return a.found;
}

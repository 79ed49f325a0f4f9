// select: the two operations that reshape the layout rather than only move
// it.  Stretching moves the edit-cell part of the selection and fills the
// gap it leaves with what was attached to its trailing edge; arraying
// replaces it by a grid of copies, renumbering the labels of the copies.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "select/selInt.h"

#include "dbwind/dbwind.h"
#include "undo/undo.h"
#include "utils/utils.h"

// ---- stretching ----

namespace {

int selCollectRectFunc(Tile *tile, ClientData cd)
{
    Rect r;
    TiToRect(tile, &r);
    ((std::vector<Rect> *) cd)->push_back(r);
    return 0;
}

// The first layer whose layer mask holds the image: the contact it is of.
TileType selImageToLayer(TileType type)
{
    if (type < DBNumUserLayers) return type;
    for (TileType t = TT_MAGNET; t < DBNumUserLayers; t++)
        if (TTMaskHasType(&DBLayerTypeMaskTbl[t], type)) return t;
    return type;
}

} // namespace

// All distances are in root coordinates; rectangles are turned into edit-cell coordinates just
// before the edit cell is touched. The order matters: the moved copy is built in the scratch cell,
// the original deleted, the swept area erased, the fills found and painted, and only then does the
// scratch cell go into the edit cell.
bool SelectStretch(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return true;
    // Nothing to stretch counts as success; false means only that the coordinate limit refused the
    // move.
    if (SelectDef == nullptr || EditCellUse == nullptr)
        return true;
    CellDef *edit = EditCellUse->cu_def;

    Transform t = GeoIdentityTransform;
    t.t_c = dx;
    t.t_f = dy;
    if (!selWithinLimit(&t, 0, 0))
        return false;
    SelEditPaint found;
    selTransTo2(&t, &found);

    // Old and new extents together, taken now because SelectAndCopy2 replaces the selection; the
    // redraw and the queued check at the end use this area.
    Rect both = SelectDef->cd_bbox;
    GeoInclude(&Select2Def->cd_bbox, &both);
    Rect changed;
    GeoTransRect(&RootToEditTransform, &both, &changed);

    selDeleteFound("stretched", &found);

    // The moved tiles (root coordinates, after the move) and their planes.
    std::vector<SelPiece> moved;
    std::vector<int> planes;
    for (int p = PL_M_HINT; p < DBNumPlanes; p++) {
        if (Select2Def->cd_planes[p] == nullptr) continue;
        DBSrPaintArea(nullptr, Select2Def->cd_planes[p], &TiPlaneRect, selLayerTypes(),
                      selCollectPieceFunc, (ClientData) &moved);
        // Gives the pieces just appended their plane, so that planes[i] belongs to moved[i]: three
        // pieces on plane 2 and two on plane 4 make 2, 2, 2, 4, 4.
        planes.resize(moved.size(), p);
    }

    // The swept area of every moved tile is cleared on its plane (all of
    // the plane's types erased at once).
    std::vector<const DBMaskEraser *> erasers(DBNumPlanes, nullptr);
    std::vector<std::unique_ptr<DBMaskEraser>> made;
    for (size_t i = 0; i < moved.size(); i++) {
        const SelPiece &m = moved[i];
        Rect r = m.r;
        // Reaches back to where the tile started: one at x 10..14 after dx = 6 came from 4..8, so
        // 4..14 is cleared. Subtracting a negative dx extends the right edge instead.
        if (dx > 0) r.r_xbot -= dx;
        if (dx < 0) r.r_xtop -= dx;
        if (dy > 0) r.r_ybot -= dy;
        if (dy < 0) r.r_ytop -= dy;
        Rect er;
        GeoTransRect(&RootToEditTransform, &r, &er);
        // Built once per plane, on first need. The vector that owns the erasers may reallocate as
        // it grows, but the raw pointers stay good because the erasers themselves do not move.
        if (erasers[planes[i]] == nullptr) {
            made.push_back(std::make_unique<DBMaskEraser>(&DBPlaneTypes[planes[i]]));
            erasers[planes[i]] = made.back().get();
        }
        erasers[planes[i]]->erase(edit, &er);
    }

    // Behind each trailing edge with nothing moved behind it, what the
    // edge touched is drawn out over the distance moved.
    std::vector<SelPiece> fills;
    for (size_t mi = 0; mi < moved.size(); mi++) {
        const SelPiece &m = moved[mi];
        Plane *scratchPlane = Select2Def->cd_planes[planes[mi]];
        Plane *editPlane = edit->cd_planes[planes[mi]];
        if (editPlane == nullptr) continue;
        Rect strip = m.r;
        // One unit just behind the trailing edge: 9..10 for the tile at 10..14 with dx = 6, or the
        // unit past the right edge when dx is negative.
        if (dx > 0) strip.r_xtop = (strip.r_xbot -= 1) + 1;
        if (dx < 0) strip.r_xbot = (strip.r_xtop += 1) - 1;
        if (dy > 0) strip.r_ytop = (strip.r_ybot -= 1) + 1;
        if (dy < 0) strip.r_ybot = (strip.r_ytop += 1) - 1;
        std::vector<Rect> gaps;
        // Space in the scratch plane marks the parts with nothing moved behind them. Where another
        // moved tile abuts, no gap opens, since both moved together.
        DBSrPaintArea(nullptr, scratchPlane, &strip, &DBSpaceBits,
                      selCollectRectFunc, (ClientData) &gaps);
        for (Rect piece : gaps) {
            GeoClip(&piece, &strip);
            // Back to before the move: 9..10 becomes 3..4, the unit that touched the old left edge
            // at 4. Extended by dx further down it becomes 3..10 and meets the moved tile.
            piece.r_xbot -= dx;
            piece.r_xtop -= dx;
            piece.r_ybot -= dy;
            piece.r_ytop -= dy;
            Rect editPiece;
            GeoTransRect(&RootToEditTransform, &piece, &editPiece);
            std::vector<SelPiece> under;
            DBSrPaintArea(nullptr, editPlane, &editPiece, selLayerTypes(), selCollectPieceFunc,
                          (ClientData) &under);
            for (const SelPiece &t : under) {
                Rect tileRoot;
                GeoTransRect(&EditToRootTransform, &t.r, &tileRoot);
                Rect f = piece;
                GeoClip(&f, &tileRoot);
                if (f.r_xbot >= f.r_xtop || f.r_ybot >= f.r_ytop) continue;
                if (dx > 0) f.r_xtop += dx;
                if (dx < 0) f.r_xbot += dx;
                if (dy > 0) f.r_ytop += dy;
                if (dy < 0) f.r_ybot += dy;
                TileType type = m.type;
                // The fill normally has the moved tile's type. A fixed-width type is not drawn out
                // if the neighbour can be: a moved contact with plain metal behind it leaves
                // metal. When both are fixed-width the moved type stays.
                if (TTMaskHasType(&PlowFixedTypes, type) &&
                    !TTMaskHasType(&PlowFixedTypes, t.type))
                    type = t.type;
                SelPiece fill;
                GeoTransRect(&RootToEditTransform, &f, &fill.r);
                fill.type = selImageToLayer(type);
                fills.push_back(fill);
            }
        }
    }
    // Painted only after every search is done, so that one tile's fill is not taken for material
    // attached to another.
    for (const SelPiece &fill : fills) DBPaintRect(edit, &fill.r, fill.type);

    SelectAndCopy2(EditRootDef);
    DBWAreaChanged(edit, &changed, -1, nullptr);
    DBQueueCheck(edit, TT_CHECKPAINT, &changed);
    return true;
}

// ---- label numbers ----

void NMParseLabelNumbers(const char *text, int *first, int *second)
{
    *first = *second = -1;
    int runs = 0, value = 0;
    bool inRun = false;
    // The loop also visits the terminating zero, which closes a number at the very end: "7" gives
    // 7 and -1. For "a12b3c4" it returns at the c with 12 and 3.
    for (const char *p = text;; p++) {
        bool digit = *p >= '0' && *p <= '9';
        if (digit) {
            value = inRun ? value * 10 + (*p - '0') : *p - '0';
            inRun = true;
        } else if (inRun) {
            inRun = false;
            if (runs++ == 0) {
                *first = value;
            } else {
                *second = value;
                return;
            }
        }
        if (*p == '\0') return;
    }
}

// The result lives in one static buffer that the next call overwrites, so text must not be an
// earlier result, and a caller that keeps the result copies it, as selArrayLabelFunc does.
char *NMRenumberLabel(const char *text, int first, int second)
{
    static std::vector<char> buffer;
    char a[16], b[16];
    snprintf(a, sizeof a, "%d", first);
    snprintf(b, sizeof b, "%d", second);
    size_t need = strlen(a) + strlen(b) + strlen(text) + 1;
    if (buffer.size() < need) buffer.resize(need);

    char *out = buffer.data();
    const char *p = text;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Handles the run at p and leaves p just past it: a negative value copies the old digits, any
    // other skips them and writes the new number, which may be longer or shorter.
    auto copyRun = [&](int value, const char *written) {
        if (value < 0) {
            while (isDigit(*p)) *out++ = *p++;
        } else {
            while (isDigit(*p)) p++;
            for (const char *w = written; *w != '\0'; w++) *out++ = *w;
        }
    };
    while (*p != '\0' && !isDigit(*p)) *out++ = *p++;
    if (*p != '\0') {
        copyRun(first, a);
        while (*p != '\0' && !isDigit(*p)) *out++ = *p++;
        if (*p != '\0') {
            copyRun(second, b);
            while (*p != '\0') *out++ = *p++;
        }
    }
    *out = '\0';
    return buffer.data();
}

// ---- arraying ----

namespace {

// nx and ny are the highest offsets, not counts: nx = 2 makes three columns.
struct selArrayArgs {
    const ArrayInfo *a;
    int nx, ny;
    SelEditPaint *found;
};

int selArrayPaintFunc(Rect *rect, TileType type, ClientData cd)
{
    selArrayArgs *args = (selArrayArgs *) cd;
    if (args->found != nullptr) selCollectEditPiece(rect, type, args->found);
    for (int i = 0; i <= args->nx; i++)
        for (int j = 0; j <= args->ny; j++) {
            Rect r = *rect;
            int ox = i * args->a->ar_xsep, oy = j * args->a->ar_ysep;
            r.r_xbot += ox;
            r.r_xtop += ox;
            r.r_ybot += oy;
            r.r_ytop += oy;
            DBPaintRect(Select2Def, &r, type);
        }
    return 0;
}

int selArrayCellFunc(CellUse *, CellUse *real, Transform *realToRoot, ClientData cd)
{
    const ArrayInfo *a = ((selArrayArgs *) cd)->a;
    CellUse *use = selNewUse(real->cu_def, real->cu_id, Select2Def);
    use->cu_expandMask = real->cu_expandMask;
    DBSetTrans(use, realToRoot);
    // The separations are given in root coordinates; the inverse lets DBMakeArray express them in
    // the axes of a turned or mirrored use.
    Transform inv;
    GeoInvertTrans(realToRoot, &inv);
    DBMakeArray(use, &inv, a->ar_xlo, a->ar_ylo, a->ar_xhi, a->ar_yhi, a->ar_xsep, a->ar_ysep);

    // The lower-left corner stays where the real use's was.
    Transform realInv, parentToRoot;
    // cu_bbox is in the parent's coordinates; undoing the real use's transform and then applying
    // realToRoot takes it to the root, where the two corners can be compared.
    GeoInvertTrans(&real->cu_transform, &realInv);
    GeoTransTrans(&realInv, realToRoot, &parentToRoot);
    Rect rootBox;
    GeoTransRect(&parentToRoot, &real->cu_bbox, &rootBox);
    Transform moved;
    GeoTranslateTrans(&use->cu_transform, rootBox.r_xbot - use->cu_bbox.r_xbot,
                      rootBox.r_ybot - use->cu_bbox.r_ybot, &moved);
    DBSetTrans(use, &moved);

    if (DBCellFindDup(use, Select2Def) != nullptr) {
        DBUnlinkUseId(use, Select2Def);
        DBCellDeleteUse(use);
    } else {
        DBPlaceCell(use, Select2Def);
    }
    return 0;
}

// The first number grows with k and the second with the row j. In a grid k is the column, so
// "a1b2" at column 2, row 1 becomes "a3b3"; in a single row or column k counts the copies.
int selArrayLabelFunc(Label *lab, CellDef *, Transform *defToRoot, ClientData cd)
{
    selArrayArgs *args = (selArrayArgs *) cd;
    Rect r;
    GeoTransRect(defToRoot, &lab->lab_rect, &r);
    int pos = GeoTransPos(defToRoot, lab->lab_just);
    int f, s;
    // A missing number is -1, and adding k or j can make it nonnegative. That does no harm,
    // because NMRenumberLabel then finds no run of digits to replace.
    NMParseLabelNumbers(lab->lab_text, &f, &s);
    bool oneDimensional = args->nx <= 0 || args->ny <= 0;
    int k = 0;
    for (int i = 0; i <= args->nx; i++) {
        for (int j = 0; j <= args->ny; j++) {
            Rect c = r;
            int ox = i * args->a->ar_xsep, oy = j * args->a->ar_ysep;
            c.r_xbot += ox;
            c.r_xtop += ox;
            c.r_ybot += oy;
            c.r_ytop += oy;
            std::string text = NMRenumberLabel(lab->lab_text, f + k, s + j);
            DBEraseLabelsMatching(Select2Def, &c, pos, -1, text.c_str());
            DBPutLabel(Select2Def, &c, pos, text.c_str(), lab->lab_type);
            if (oneDimensional) k++;
        }
        if (!oneDimensional) k++;
    }
    return 0;
}

} // namespace

bool SelectArray(const ArrayInfo *array)
{
    if (SelectDef == nullptr || EditCellUse == nullptr)
        return true;
    // Either index order gives the same size, and 64-bit arithmetic keeps the differences and the
    // products below from overflowing before the limit is checked.
    long long nx = std::llabs((long long)array->ar_xhi - array->ar_xlo);
    long long ny = std::llabs((long long)array->ar_yhi - array->ar_ylo);
    if (!selWithinLimit(&GeoIdentityTransform, nx * array->ar_xsep, ny * array->ar_ysep))
        return false;
    SelEditPaint found;
    selArrayArgs args = {array, (int)nx, (int)ny, &found};
    // The callbacks write their copies only to the scratch cell and note the paint found, so the
    // originals stay in place while they are enumerated and go in selDeleteFound.
    selClearScratch();
    SelEnumPaint(selLayerTypes(), true, &found.outside, selArrayPaintFunc, (ClientData) &args);
    SelEnumCells(true, nullptr, nullptr, selArrayCellFunc, (ClientData) &args);
    SelEnumLabels(&DBAllTypeBits, true, nullptr, selArrayLabelFunc, (ClientData) &args);
    DBRecomputeCellBbox(Select2Def);
    UndoEnable();

    selDeleteFound("arrayed", &found);
    SelectAndCopy2(EditRootDef);
    return true;
}

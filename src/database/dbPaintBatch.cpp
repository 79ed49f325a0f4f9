// Painting many rectangles at once.
//
// A paint starts with a point location from the plane's hint (or its
// start-point index), so the order in which rectangles reach a plane decides
// most of what painting them costs: 10^6 rectangles scattered over a square
// cost about ten times more in the order they came than sorted into bands
// (see the tile benchmark).  Rectangles painted with the same result row
// give the same plane in any order (the plane's maximal horizontal strips
// are determined by the types alone, and one row applied twice to a point
// gives the same type whichever comes first), but a later rectangle with
// another row may win over or combine with an earlier one.  So a batch keeps
// each plane's rectangles in runs of one row, in the order the runs came,
// and sorts only within a run.
//
// The order within a run: bands of rows about one rectangle high (the
// median height, rounded up to a power of two), top to bottom, each from
// left to right.  Taller bands, or a space-filling curve, interleave
// neighbouring rows of rectangles, and a point location that steps from one
// row to the next through a strip of space as wide as the plane comes out at
// its far end.  Measured, painting only: a grid of 10^6 squares, bands one
// high 0.13 s, four high 2.9 s, Hilbert order 4.4 s; 10^6 random rectangles
// of sides 1 to 100, 1.2 s, 3.0 s and 1.3 s.  Sorting a run is a radix sort,
// skipped when the run is in order already.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "database/database.h"
#include "signals/signals.h"

namespace {

// Rectangles held before a batch paints by itself, to bound its memory.
constexpr size_t kMaxHeld = (size_t)1 << 20;

// The band height: a power of two at least the median height of (a sample
// of) the rectangles.
int dbBandShift(const DBPaintBatch::Keyed *first, const DBPaintBatch::Keyed *last)
{
    std::vector<int> heights;
    const size_t n = last - first, step = std::max<size_t>(1, n / 1024);
    for (const DBPaintBatch::Keyed *k = first; k < last; k += step)
        heights.push_back(k->r.r_ytop - k->r.r_ybot);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    int median = heights[heights.size() / 2];
    int shift = 0;
    while (shift < 30 && (1 << shift) < median)
        shift++;
    return shift;
}

// Sorts the items by key: least significant digit first, eleven bits at a
// time, over the bits the keys use (a few passes, each in linear time).
// (The sorted items end in first or in spare: the result says which.)
DBPaintBatch::Keyed *dbRadixSort(DBPaintBatch::Keyed *first, DBPaintBatch::Keyed *last,
                                 DBPaintBatch::Keyed *spare, int bits)
{
    constexpr int kDigit = 11;
    for (int shift = 0; shift < bits; shift += kDigit) {
        size_t count[(1 << kDigit) + 1] = {};
        for (const DBPaintBatch::Keyed *k = first; k < last; k++)
            count[((k->key >> shift) & ((1 << kDigit) - 1)) + 1]++;
        for (int d = 0; d < (1 << kDigit); d++)
            count[d + 1] += count[d];
        for (const DBPaintBatch::Keyed *k = first; k < last; k++)
            spare[count[(k->key >> shift) & ((1 << kDigit) - 1)]++] = *k;
        spare = std::exchange(first, spare);
        last = first + (last - spare);
    }
    return first;
}

// Puts the run [first, last) into order: bands from the top down, each from
// left to right, by the point at which painting locates each rectangle (its
// top left); the result is first or spare.  Top down is the order in which
// the cell writer and the plane searches give rectangles: what comes in
// that order is left as it is.
DBPaintBatch::Keyed *dbPaintOrder(DBPaintBatch::Keyed *first, DBPaintBatch::Keyed *last,
                                  DBPaintBatch::Keyed *spare)
{
    if (last - first < 2)
        return first;
    const int shift = dbBandShift(first, last);
    int64_t xmin = INT32_MAX, xmax = INT32_MIN, ytop = INT32_MIN, ybot = INT32_MAX;
    for (const DBPaintBatch::Keyed *k = first; k < last; k++) {
        xmin = std::min<int64_t>(xmin, k->r.r_xbot);
        xmax = std::max<int64_t>(xmax, k->r.r_xbot);
        ytop = std::max<int64_t>(ytop, k->r.r_ytop - 1);
        ybot = std::min<int64_t>(ybot, k->r.r_ytop - 1);
    }
    int xbits = 0, bandBits = 0;
    while (xbits < 32 && ((uint64_t)(xmax - xmin) >> xbits) != 0)
        xbits++;
    while (bandBits < 32 && ((uint64_t)(ytop - ybot) >> shift >> bandBits) != 0)
        bandBits++;
    bool sorted = true;
    uint64_t previous = 0;
    for (DBPaintBatch::Keyed *k = first; k < last; k++) {
        uint64_t band = (uint64_t)(ytop - (k->r.r_ytop - 1)) >> shift;
        k->key = band << xbits | (uint64_t)(k->r.r_xbot - xmin);
        sorted = sorted && previous <= k->key;
        previous = k->key;
    }
    return sorted ? first : dbRadixSort(first, last, spare, bandBits + xbits);
}

}  // namespace

DBPaintBatch::DBPaintBatch(DBPaintProc proc, bool interruptible)
    : proc_(proc), interruptible_(interruptible)
{
}

DBPaintBatch::~DBPaintBatch()
{
    paint();
}

void DBPaintBatch::add(Plane *plane, const Rect &r, const PaintResultType *row,
                       const PaintUndoInfo *undo)
{
    if (r.r_xbot >= r.r_xtop || r.r_ybot >= r.r_ytop)
        return;
    auto same = [&](const Target &t) {
        return t.plane == plane && t.hasUndo == (undo != nullptr)
               && (undo == nullptr
                   || (t.undo.pu_def == undo->pu_def && t.undo.pu_pNum == undo->pu_pNum));
    };
    if (last_ >= targets_.size() || !same(targets_[last_])) {
        last_ = 0;
        while (last_ < targets_.size() && !same(targets_[last_]))
            last_++;
        if (last_ == targets_.size()) {
            Target t;
            t.plane = plane;
            t.hasUndo = undo != nullptr;
            t.undo = undo != nullptr ? *undo : PaintUndoInfo{nullptr, 0};
            targets_.push_back(t);
        }
    }
    Target &t = targets_[last_];
    if (t.runs.empty() || t.runs.back().row != row)
        t.runs.push_back({t.rects.size(), row});
    t.rects.push_back({0, r});
    if (++held_ >= kMaxHeld)
        paint();
}

void DBPaintBatch::addPaint(CellDef *def, const Rect &r, TileType type)
{
    def->cd_flags |= CELL_MODIFIED | CELL_NEEDS_STAMP;
    for (int p = PL_SUBCELL + 1; p < DBNumPlanes; p++)
        if (PlaneMaskHasPlane(DBTypePaintPlanesTbl[type], p) && def->cd_planes[p] != nullptr) {
            PaintUndoInfo undo = {def, p};
            add(def->cd_planes[p], r, DBStdPaintTbl(type, p), &undo);
        }
}

void DBPaintBatch::paint()
{
    if (held_ == 0)
        return;
    // What is held is painted whole, unless the batch is interruptible: an
    // interrupt ends the search that collected it, as it would have ended
    // painting one by one, but the planes of one piece stay together.
    if (!interruptible_)
        SigDisableInterrupts();
    for (Target &t : targets_) {
        spare_.resize(std::max(spare_.size(), t.rects.size()));
        for (size_t k = 0; k < t.runs.size() && !SigInterruptPending; k++) {
            size_t from = t.runs[k].start;
            size_t to = k + 1 < t.runs.size() ? t.runs[k + 1].start : t.rects.size();
            Keyed *ordered = dbPaintOrder(&t.rects[from], &t.rects[to], &spare_[from]);
            PaintUndoInfo undo = t.undo;
            for (Keyed *item = ordered; item < ordered + (to - from) && !SigInterruptPending;
                 item++)
                (*proc_)(t.plane, &item->r, t.runs[k].row, t.hasUndo ? &undo : nullptr);
        }
        // The memory stays for what comes next.
        t.rects.clear();
        t.runs.clear();
    }
    if (!interruptible_)
        SigEnableInterrupts();
    held_ = 0;
}

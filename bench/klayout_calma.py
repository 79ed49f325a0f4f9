# The GDS-II streams of calma_bench, written by KLayout, and KLayout's own
# reading of them for comparison.  Run as
#   klayout -b -rd dir=DIR -rd boxes=FILE -rd out=FILE.json -r klayout_calma.py
# Writes DIR/flat.gds (the rectangles of FILE, written by tiles_bench, in
# one cell: a unit of them is half a micron, the origin at their middle, so
# that they are the same rectangles in the editor's half-micron input
# style), DIR/array.gds (a 1000 x 1000 array of a small cell), and chains of
# 2000 and 20000 structures each referring to the next (DIR/chain2000.gds,
# DIR/chain20000.gds, in the order KLayout writes them, children first),
# all in metal1 (GDS-II 49) with a database unit of a nanometre, and the
# best time of three reads of each, as well as of the chains DIR/down*.gds
# written by calma_compare.py from the top down, for the flat stream of one
# read with the merge of its layer (Region.merged, the material as the
# editor's planes hold it), and of three writes of the flat stream and the
# array as GDS-II and as CIF, in milliseconds, to out as JSON.
import array as arr
import json
import os
import time

import pya

ARRAY = 1000
HALF_MICRON = 500


def flat(path):
    data = arr.array("i")
    with open(boxes, "rb") as f:  # noqa: F821 (set by -rd)
        data.frombytes(f.read())
    ly = pya.Layout()
    ly.dbu = 0.001
    top = ly.create_cell("FLAT")
    shapes = top.shapes(ly.layer(49, 0))
    for i in range(0, len(data), 4):
        shapes.insert(pya.Box(*[(v - 50000) * HALF_MICRON for v in data[i:i + 4]]))
    ly.write(path)
    return len(data) // 4


def array(path):
    ly = pya.Layout()
    ly.dbu = 0.001
    leaf = ly.create_cell("LEAF")
    leaf.shapes(ly.layer(49, 0)).insert(pya.Box(0, 0, 4000, 2000))
    leaf.shapes(ly.layer(51, 0)).insert(pya.Box(1000, 0, 3000, 6000))
    top = ly.create_cell("ARRAY")
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(), pya.Vector(8000, 0),
                                 pya.Vector(0, 8000), ARRAY, ARRAY))
    ly.write(path)


def chain(path, n):
    ly = pya.Layout()
    ly.dbu = 0.001
    cells = [ly.create_cell("C%d" % i) for i in range(n)]
    for i, c in enumerate(cells):
        c.shapes(ly.layer(49, 0)).insert(pya.Box(0, 0, 1000, 1000))
        if i + 1 < n:
            c.insert(pya.CellInstArray(cells[i + 1].cell_index(), pya.Trans(pya.Vector(2000, 0))))
    ly.write(path)


def best_read(path, merge=False, runs=3):
    best = 1e30
    for _ in range(runs):
        t0 = time.perf_counter()
        ly = pya.Layout()
        ly.read(path)
        if merge:
            for li in ly.layer_indexes():
                pya.Region(ly.top_cell().begin_shapes_rec(li)).merged()
        best = min(best, (time.perf_counter() - t0) * 1000.0)
    return best


def best_write(path, fmt):
    ly = pya.Layout()
    ly.read(path)
    options = pya.SaveLayoutOptions()
    options.format = fmt
    out = path + "." + fmt.lower()
    best = 1e30
    for _ in range(3):
        t0 = time.perf_counter()
        ly.write(out, options)
        best = min(best, (time.perf_counter() - t0) * 1000.0)
    return best


d = dir  # noqa: F821 (set by -rd)
result = {"version": pya.Application.instance().version()}
result["flat_boxes"] = flat(os.path.join(d, "flat.gds"))
array(os.path.join(d, "array.gds"))
for n in (2000, 20000):
    chain(os.path.join(d, "chain%d.gds" % n), n)
for name in ("flat", "array", "chain2000", "chain20000", "down2000", "down20000"):
    path = os.path.join(d, name + ".gds")
    if os.path.exists(path):
        result[name + "_read_ms"] = best_read(path)
        result[name + "_bytes"] = os.path.getsize(path)
result["flat_merged_ms"] = best_read(os.path.join(d, "flat.gds"), merge=True, runs=1)
for name in ("flat", "array"):
    result[name + "_gds_write_ms"] = best_write(os.path.join(d, name + ".gds"), "GDS2")
    result[name + "_cif_write_ms"] = best_write(os.path.join(d, name + ".gds"), "CIF")
with open(out, "w") as f:  # noqa: F821
    json.dump(result, f)

# The same layouts as cellfile_bench, written and read as GDS-II by KLayout
# for comparison.  Run as
#   klayout -b -rd dir=DIR -rd out=FILE.json -r klayout_cellfile.py
# and writes the best times of five runs (milliseconds) to out as JSON.
import json
import os
import time

import pya

GRID = 500
ARRAY = 1024
OFFSETS = (0, 4, 0, 2)


def flat_layout():
    ly = pya.Layout()
    ly.dbu = 1.0
    top = ly.create_cell("flat")
    for k, off in enumerate(OFFSETS):
        layer = ly.layer(k + 1, 0)
        shapes = top.shapes(layer)
        for j in range(GRID):
            for i in range(GRID):
                shapes.insert(pya.Box(8 * i + off, 8 * j, 8 * i + off + 4, 8 * j + 4))
    return ly


def array_layout():
    ly = pya.Layout()
    ly.dbu = 1.0
    leaf = ly.create_cell("arrleaf")
    for k, off in enumerate(OFFSETS):
        leaf.shapes(ly.layer(k + 1, 0)).insert(pya.Box(off, 2 * k, off + 4, 2 * k + 2))
    top = ly.create_cell("arrtop")
    top.insert(pya.CellInstArray(leaf.cell_index(), pya.Trans(), pya.Vector(10, 0),
                                 pya.Vector(0, 10), ARRAY, ARRAY))
    return ly


def measure(ly, path):
    best_w = best_r = 1e30
    for _ in range(5):
        t0 = time.perf_counter()
        ly.write(path)
        t1 = time.perf_counter()
        back = pya.Layout()
        back.read(path)
        t2 = time.perf_counter()
        best_w = min(best_w, (t1 - t0) * 1000.0)
        best_r = min(best_r, (t2 - t1) * 1000.0)
    return best_w, best_r


flat_w, flat_r = measure(flat_layout(), os.path.join(dir, "flat.gds"))  # noqa: F821
arr_w, arr_r = measure(array_layout(), os.path.join(dir, "arrtop.gds"))  # noqa: F821
with open(out, "w") as f:  # noqa: F821 (set by -rd)
    json.dump({"flat_write_ms": flat_w, "flat_read_ms": flat_r,
               "flat_bytes": os.path.getsize(os.path.join(dir, "flat.gds")),  # noqa: F821
               "array_write_ms": arr_w, "array_read_ms": arr_r,
               "version": pya.Application.instance().version()}, f)

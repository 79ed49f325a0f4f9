# The GDS-II streams of calma_bench, written by KLayout, and KLayout's own
# reading of them for comparison.  Run as
#   klayout -b -rd dir=DIR -rd out=FILE.json -r klayout_calma.py
# Writes DIR/flat.gds (10^6 random boxes in one cell) and DIR/array.gds (a
# 1000 x 1000 array of a small cell), in the default technology's metal1
# and metal2 (GDS-II 49 and 51) on a one-micron grid, and the best time of
# three reads of each, and of three writes of each as GDS-II and as CIF
# (milliseconds), to out as JSON.
import json
import os
import random
import time

import pya

N_FLAT = 1000000
ARRAY = 1000


def flat(path):
    rnd = random.Random(1)
    ly = pya.Layout()
    ly.dbu = 0.001
    top = ly.create_cell("FLAT")
    shapes = top.shapes(ly.layer(49, 0))
    for _ in range(N_FLAT):
        x, y = rnd.randrange(0, 20000), rnd.randrange(0, 20000)
        shapes.insert(pya.Box(x * 1000, y * 1000, (x + rnd.randint(1, 4)) * 1000,
                              (y + rnd.randint(1, 4)) * 1000))
    ly.write(path)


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


def best_read(path):
    best = 1e30
    for _ in range(3):
        t0 = time.perf_counter()
        ly = pya.Layout()
        ly.read(path)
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


paths = {name: os.path.join(dir, name + ".gds") for name in ("flat", "array")}  # noqa: F821
flat(paths["flat"])
array(paths["array"])
result = {"version": pya.Application.instance().version()}
for name, path in paths.items():
    result[name + "_read_ms"] = best_read(path)
    result[name + "_bytes"] = os.path.getsize(path)
    result[name + "_gds_write_ms"] = best_write(path, "GDS2")
    result[name + "_cif_write_ms"] = best_write(path, "CIF")
with open(out, "w") as f:  # noqa: F821
    json.dump(result, f)

# The same work as the plane benchmark, done with KLayout for comparison:
# the rectangles written by tiles_bench go into a Region, are merged and
# decomposed into horizontal trapezoids.  Run as
#   klayout -b -rd boxes=FILE -rd out=FILE.json -r klayout_paint.py
# and writes the times (seconds) and counts to out as JSON.
import array
import json
import time

import pya

data = array.array("i")
with open(boxes, "rb") as f:  # noqa: F821 (set by -rd)
    data.frombytes(f.read())

t0 = time.perf_counter()
region = pya.Region()
for i in range(0, len(data), 4):
    region.insert(pya.Box(data[i], data[i + 1], data[i + 2], data[i + 3]))
t1 = time.perf_counter()
region.merge()
t2 = time.perf_counter()
traps = region.decompose_trapezoids_to_region(pya.Polygon.TD_htrapezoids)
t3 = time.perf_counter()

with open(out, "w") as f:  # noqa: F821 (set by -rd)
    json.dump({"boxes": len(data) // 4, "insert_s": t1 - t0, "merge_s": t2 - t1,
               "decompose_s": t3 - t2, "polygons": region.count(),
               "trapezoids": traps.count(),
               "version": pya.Application.instance().version()}, f)

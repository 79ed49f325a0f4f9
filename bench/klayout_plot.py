# The layouts of the plot benchmark, written by KLayout, and KLayout's own
# picture of each for comparison.  Run as
#   klayout -b -rd dir=DIR -rd sizes=N1,N2 -rd pixels=P -rd out=FILE.json -r klayout_plot.py
# Writes DIR/flat<N>.gds (N random boxes in one cell, the default
# technology's metal1 and metal2, GDS-II 49 and 51, on a one-micron grid
# over a square that grows with N) and the best time of three exports of
# its whole extent as a P x P pixel image (LayoutView.save_image) to out.
import json
import math
import os
import random
import time

import pya


def flat(path, n):
    rnd = random.Random(n)
    side = int(20 * math.sqrt(n))
    ly = pya.Layout()
    ly.dbu = 0.001
    top = ly.create_cell("FLAT")
    layers = [top.shapes(ly.layer(49, 0)), top.shapes(ly.layer(51, 0))]
    for i in range(n):
        x, y = rnd.randrange(0, side), rnd.randrange(0, side)
        layers[i % 2].insert(pya.Box(x * 1000, y * 1000, (x + rnd.randint(1, 6)) * 1000,
                                     (y + rnd.randint(1, 6)) * 1000))
    ly.write(path)
    return side


def best_image(path, pixels, image):
    best = 1e30
    for _ in range(3):
        view = pya.LayoutView()
        view.load_layout(path, True)
        view.max_hier()
        view.zoom_fit()
        t0 = time.perf_counter()
        view.save_image(image, pixels, pixels)
        best = min(best, (time.perf_counter() - t0) * 1000.0)
    return best


result = {"version": pya.Application.instance().version()}
for n in (int(v) for v in sizes.split(",")):  # noqa: F821
    path = os.path.join(dir, "flat%d.gds" % n)  # noqa: F821
    result["side%d" % n] = flat(path, n)
    image = os.path.join(dir, "klayout%d.png" % n)  # noqa: F821
    result["image%d_ms" % n] = best_image(path, int(pixels), image)  # noqa: F821
    result["image%d_bytes" % n] = os.path.getsize(image)
with open(out, "w") as f:  # noqa: F821
    json.dump(result, f)

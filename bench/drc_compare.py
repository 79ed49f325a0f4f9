#!/usr/bin/env python3
"""Runs the design-rule checker's benchmark and, where KLayout is installed,
KLayout's DRC of the same width and spacing rules on the same geometry (the
GDS-II files the benchmark writes) in the same run, and prints the times and
their ratios.  The flat design is checked flat by both; the array and the
standard cells are caught up by the background checker and checked by
KLayout's deep (hierarchical) mode.

The error tiles that "drc check" and "drc catchup" left in the flat design
are compared, position for position, with a raster model of the default
technology's rules (tests/drcmodel.py) over the whole design; any pixel on
which they disagree fails the run (exit status 1).

Usage: drc_compare.py DRC_BENCH
"""
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from drcmodel import Technology  # noqa: E402

TECH_FILE = os.path.join(HERE, "..", "sys", "scmos.tech27")
LAYERS = ["ndiffusion", "metal1", "metal2", "metal3"]   # the benchmark's layers 0 to 3
WINDOW = 1500

# KLayout's deck: the same rules, square metrics (the checker reaches past
# the ends of an edge by the rule distance, a square around each corner).
DECK = """
source($input)
deep if $deep == "1"
t0 = Time.now
layers = %(layers)s
found = []
layers.each do |l, w, s|
  a = input(l, 0)
  found << [l, a.width(w, square)]
  found << [l, a.space(s, square)]
end
found.each { |l, r| r.data }
t1 = Time.now
n = 0
found.each { |l, r| n += r.data.count }
File.open($out, "w") { |f| f.puts "{\\"check_s\\": #{t1 - t0}, \\"markers\\": #{n}, \\"version\\": \\"#{$version}\\"}" }
"""

_tech = None
_wires = None
_tiles = None


def _init(wires, tiles):
    global _tech, _wires, _tiles
    _tech, _wires, _tiles = Technology(TECH_FILE), wires, tiles


def _within(rects, area):
    x0, y0, x1, y1 = area
    keep = (rects[:, -4] < x1) & (rects[:, -2] > x0) & (rects[:, -3] < y1) & (rects[:, -1] > y0)
    return rects[keep]


def _window(area):
    """Pixels of one window where the model and the error tiles differ:
    (count, a few of them, model error pixels)."""
    margin = 2 * _tech.halo + 2
    x0, y0, x1, y1 = area
    grown = (x0 - margin, y0 - margin, x1 + margin, y1 + margin)
    paint = {name: [] for name in LAYERS}
    for layer, a, b, c, d in _within(_wires, grown).tolist():
        paint[LAYERS[layer]].append((a, b, c, d))
    model = _tech.errors(_tech.rasters(paint, grown))[margin:-margin, margin:-margin]
    saved = np.zeros_like(model)
    for a, b, c, d in _within(_tiles, area).tolist():
        saved[max(b, y0) - y0:min(d, y1) - y0, max(a, x0) - x0:min(c, x1) - x0] = True
    differ = np.argwhere(model != saved)
    where = [(int(x) + x0, int(y) + y0, "model" if model[y, x] else "error tile")
             for y, x in differ[:3]]
    return len(differ), where, int(model.sum())


def model_check(tmp):
    """The flat design's error tiles against the model, window by window:
    (differing pixels, examples, model error pixels)."""
    wires = np.fromfile(os.path.join(tmp, "paint.bin"), np.int32).reshape(-1, 5)
    tiles = np.fromfile(os.path.join(tmp, "errtiles.bin"), np.int32).reshape(-1, 4)
    x0, y0 = int(wires[:, 1].min()), int(wires[:, 2].min())
    x1, y1 = int(wires[:, 3].max()), int(wires[:, 4].max())
    halo = Technology(TECH_FILE).halo
    areas = [(x, y, min(x + WINDOW, x1 + halo), min(y + WINDOW, y1 + halo))
             for x in range(x0 - halo, x1 + halo, WINDOW)
             for y in range(y0 - halo, y1 + halo, WINDOW)]
    with multiprocessing.Pool(min(4, os.cpu_count() or 1), _init, (wires, tiles)) as pool:
        results = pool.map(_window, areas)
    return (sum(r[0] for r in results), [w for r in results for w in r[1]][:10],
            sum(r[2] for r in results))


def run_deck(klayout, tmp, version, layers, gds, deep):
    """KLayout's DRC of the rules on one file: (its results, the wall time
    of the whole run in ms)."""
    deck = os.path.join(tmp, "bench.drc")
    with open(deck, "w") as f:
        f.write(DECK % {"layers": layers})
    out = os.path.join(tmp, "klayout.json")
    t0 = time.perf_counter()
    subprocess.run([klayout, "-b", "-rd", "input=" + os.path.join(tmp, gds),
                    "-rd", "out=" + out, "-rd", "deep=" + ("1" if deep else "0"),
                    "-rd", "version=" + version, "-r", deck], check=True)
    wall = (time.perf_counter() - t0) * 1000.0
    with open(out) as f:
        return json.load(f), wall


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def main():
    bench = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([bench, tmp], check=True)
        with open(os.path.join(tmp, "zamix.json")) as f:
            z = json.load(f)

        print()
        print("Design-rule checks with the default technology's rules on 4 layers (halo %d, "
              "step %d):" % (z["halo"], z["step"]))
        print("  flat, %d wires: Zamix painting %.0f ms; edge checker over the whole cell "
              "%.0f ms (%d violation reports); drc check + catchup %.0f ms (%d error tiles)"
              % (z["rects"], z["paint_ms"], z["check_ms"], z["violations"],
                 z["flat_catchup_ms"], z["flat_error_tiles"]))
        print("  array of %d bit cells: Zamix drc check + catchup %.1f ms (%d error tiles)"
              % (z["array_elements"], z["array_catchup_ms"], z["array_error_tiles"]))
        print("  %d standard cells with routing: Zamix drc check + catchup %.1f ms "
              "(%d error tiles)" % (z["cells_instances"], z["cells_catchup_ms"],
                                    z["cells_error_tiles"]))

        differ, where, errors = model_check(tmp)
        print("  flat error tiles against the raster model of the rules: %d error pixels, "
              "%d differing" % (errors, differ))
        for x, y, what in where:
            print("    differs at (%d, %d): only the %s has an error there" % (x, y, what))

        klayout = shutil.which("klayout")
        if klayout is None:
            print("  klayout not found: no comparison of times")
        else:
            version = subprocess.run([klayout, "-v"], capture_output=True,
                                     text=True).stdout.strip()
            layers = "[" + ", ".join("[%d, %d, %d]" % (l["gds"], l["width"], l["spacing"])
                                     for l in z["layers"]) + "]"
            kf, wall = run_deck(klayout, tmp, version, layers, "flat.gds", False)
            ka, _ = run_deck(klayout, tmp, version, layers, "array.gds", True)
            kc, _ = run_deck(klayout, tmp, version, layers, "cells.gds", True)
            kl_ms = kf["check_s"] * 1000.0
            print("  %s, flat: check %.0f ms (whole run with reading %.0f ms), %d markers"
                  % (kf["version"], kl_ms, wall, kf["markers"]))
            print("    ratio Zamix / KLayout: edge checker %.4f, check + catchup %.4f"
                  % (ratio(z["check_ms"], kl_ms), ratio(z["flat_catchup_ms"], kl_ms)))
            for label, k, key in (("array", ka, "array_catchup_ms"),
                                  ("standard cells", kc, "cells_catchup_ms")):
                ms = k["check_s"] * 1000.0
                print("  %s, deep, %s: check %.1f ms, %d markers; ratio Zamix / KLayout %.4f"
                      % (kf["version"], label, ms, k["markers"], ratio(z[key], ms)))
    if differ or errors == 0:
        print("FAILED: the checker's error tiles are not the rules' errors")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs the design-rule checker's benchmark and, where KLayout is installed,
KLayout's DRC of the same width and spacing rules on the same geometry (the
GDS-II files the benchmark writes) in the same run, and prints the times and
their ratios.  The flat design is checked flat by both, and the two are
compared on where the violations are: every KLayout marker touches or
overlaps an error area of the checker, and every error area lies within
the layer's rule distance of KLayout's markers.  The array and the standard
cells are caught up by the background checker and checked by KLayout's
deep (hierarchical) mode.

Usage: drc_compare.py DRC_BENCH
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

CELL = 64       # bucket side of the spatial index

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
File.open($markers, "w") do |f|
  found.each do |l, r|
    if $deep == "1"
      n += r.data.count
    else
      r.data.each { |ep| b = ep.bbox; f.puts "#{l} #{b.left} #{b.bottom} #{b.right} #{b.top}"; n += 1 }
    end
  end
end
File.open($out, "w") { |f| f.puts "{\\"check_s\\": #{t1 - t0}, \\"markers\\": #{n}, \\"version\\": \\"#{$version}\\"}" }
"""


def buckets(rects):
    index = {}
    for i, (x0, y0, x1, y1) in enumerate(rects):
        for bx in range(x0 // CELL, x1 // CELL + 1):
            for by in range(y0 // CELL, y1 // CELL + 1):
                index.setdefault((bx, by), []).append(i)
    return index


def near(index, rects, r):
    x0, y0, x1, y1 = r
    seen = set()
    for bx in range(x0 // CELL, x1 // CELL + 1):
        for by in range(y0 // CELL, y1 // CELL + 1):
            for i in index.get((bx, by), ()):
                if i not in seen:
                    seen.add(i)
                    yield rects[i]


def touches(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def subtract(pieces, c):
    out = []
    for p in pieces:
        if p[0] >= c[2] or c[0] >= p[2] or p[1] >= c[3] or c[1] >= p[3]:
            out.append(p)
            continue
        if p[1] < c[1]:
            out.append((p[0], p[1], p[2], c[1]))
        if c[3] < p[3]:
            out.append((p[0], c[3], p[2], p[3]))
        y0, y1 = max(p[1], c[1]), min(p[3], c[3])
        if p[0] < c[0]:
            out.append((p[0], y0, c[0], y1))
        if c[2] < p[2]:
            out.append((c[2], y0, p[2], y1))
    return out


def agreement(errors, markers, reach):
    """(markers touching an error area, markers), (error areas covered by
    the markers grown by the layer's rule distance, error areas)."""
    hit = total_m = covered = total_e = 0
    misses = []
    for layer in sorted(set(errors) | set(markers)):
        errs, marks = errors.get(layer, []), markers.get(layer, [])
        eidx = buckets(errs)
        for m in marks:
            total_m += 1
            if any(touches(m, e) for e in near(eidx, errs, m)):
                hit += 1
            elif len(misses) < 5:
                misses.append(("KLayout marker", layer, m))
        d = reach[layer]
        grown = [(x0 - d, y0 - d, x1 + d, y1 + d) for x0, y0, x1, y1 in marks]
        gidx = buckets(grown)
        for e in errs:
            total_e += 1
            pieces = [e]
            for g in near(gidx, grown, e):
                pieces = subtract(pieces, g)
                if not pieces:
                    break
            if not pieces:
                covered += 1
            elif len(misses) < 10:
                misses.append(("Zamix error area", layer, e))
    return (hit, total_m), (covered, total_e), misses


def run_deck(klayout, tmp, version, layers, gds, deep):
    """KLayout's DRC of the rules on one file: (its results, the wall time
    of the whole run in ms, the markers by layer when flat)."""
    deck = os.path.join(tmp, "bench.drc")
    with open(deck, "w") as f:
        f.write(DECK % {"layers": layers})
    out, marks = os.path.join(tmp, "klayout.json"), os.path.join(tmp, "markers.txt")
    t0 = time.perf_counter()
    subprocess.run([klayout, "-b", "-rd", "input=" + os.path.join(tmp, gds),
                    "-rd", "out=" + out, "-rd", "markers=" + marks,
                    "-rd", "deep=" + ("1" if deep else "0"),
                    "-rd", "version=" + version, "-r", deck], check=True)
    wall = (time.perf_counter() - t0) * 1000.0
    with open(out) as f:
        k = json.load(f)
    markers = {}
    with open(marks) as f:
        for line in f:
            layer, x0, y0, x1, y1 = map(int, line.split())
            markers.setdefault(layer, []).append((x0, y0, x1, y1))
    return k, wall, markers


def ratio(a, b):
    return a / b if b > 0 else float("inf")


def main():
    bench = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([bench, tmp], check=True)
        with open(os.path.join(tmp, "zamix.json")) as f:
            z = json.load(f)
        errors = {}
        with open(os.path.join(tmp, "errors.bin"), "rb") as f:
            data = f.read()
        for layer, x0, y0, x1, y1 in struct.iter_unpack("<5i", data):
            errors.setdefault(layer, []).append((x0, y0, x1, y1))

        print()
        print("Design-rule checks with the width and spacing rules of 4 layers (halo %d, "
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

        klayout = shutil.which("klayout")
        if klayout is None:
            print("  klayout not found: no comparison")
            return 0
        version = subprocess.run([klayout, "-v"], capture_output=True, text=True).stdout.strip()
        layers = "[" + ", ".join("[%d, %d, %d]" % (l["gds"], l["width"], l["spacing"])
                                 for l in z["layers"]) + "]"
        kf, wall, markers = run_deck(klayout, tmp, version, layers, "flat.gds", False)
        ka, _, _ = run_deck(klayout, tmp, version, layers, "array.gds", True)
        kc, _, _ = run_deck(klayout, tmp, version, layers, "cells.gds", True)

    kl_ms = kf["check_s"] * 1000.0
    print("  %s, flat: check %.0f ms (whole run with reading %.0f ms), %d markers"
          % (kf["version"], kl_ms, wall, kf["markers"]))
    print("    ratio Zamix / KLayout: edge checker %.4f, check + catchup %.4f"
          % (ratio(z["check_ms"], kl_ms), ratio(z["flat_catchup_ms"], kl_ms)))
    reach = {l["gds"]: max(l["width"], l["spacing"]) for l in z["layers"]}
    (hit, nm), (cov, ne), misses = agreement(errors, markers, reach)
    print("    KLayout markers touching a Zamix error area: %d of %d" % (hit, nm))
    print("    Zamix error areas within the rule distance of a KLayout marker: %d of %d"
          % (cov, ne))
    for what, layer, r in misses:
        print("      unmatched %s on layer %d: (%d,%d %d,%d)" % ((what, layer) + tuple(r)))
    for label, k, key in (("array", ka, "array_catchup_ms"), ("standard cells", kc,
                                                             "cells_catchup_ms")):
        ms = k["check_s"] * 1000.0
        print("  %s, deep, %s: check %.1f ms, %d markers; ratio Zamix / KLayout %.4f"
              % (kf["version"], label, ms, k["markers"], ratio(z[key], ms)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

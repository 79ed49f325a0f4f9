#!/usr/bin/env python3
"""Runs the plane benchmark and, where KLayout is installed, the same work in
KLayout (klayout_paint.py) in the same run, and prints the ratio of the times.

Usage: paint_compare.py TILES_BENCH [benchmark options...]
Each benchmark runs in a process of its own, so that every plane starts in
a fresh heap.
"""
import json
import os
import subprocess
import sys
import tempfile

from klayout_run import run_klayout
BENCHMARKS = ("BM_PaintSortedRows", "BM_PaintSortedBands", "BM_PaintRandom",
              "BM_SearchWholePlane")


def main():
    bench = sys.argv[1]
    runs = {}
    with tempfile.TemporaryDirectory() as tmp:
        boxes = os.path.join(tmp, "boxes.bin")
        env = dict(os.environ, ZAMIX_BENCH_BOXES=boxes)
        for name in BENCHMARKS:
            out = os.path.join(tmp, name + ".json")
            subprocess.run([bench, "--benchmark_filter=^%s$|^%s/" % (name, name),
                            "--benchmark_out=" + out, "--benchmark_out_format=json"]
                           + sys.argv[2:], env=env, check=True)
            with open(out) as f:
                for b in json.load(f)["benchmarks"]:
                    runs[b["name"].split("/")[0]] = b

        k = run_klayout("klayout_paint.py", tmp, {"boxes": boxes})

    print()
    kl = None
    if k:
        kl = (k["merge_s"] + k["decompose_s"]) * 1000.0
        print("%s: insert %.0f ms, merge %.0f ms, decompose %.0f ms "
              "(%d polygons, %d trapezoids)"
              % (k["version"], k["insert_s"] * 1000.0, k["merge_s"] * 1000.0,
                 k["decompose_s"] * 1000.0, k["polygons"], k["trapezoids"]))
    for name, label in (("BM_PaintSortedRows", "sorted by rows"),
                        ("BM_PaintSortedBands", "sorted in bands"),
                        ("BM_PaintRandom", "in random order")):
        run = runs.get(name)
        if not run:
            continue
        t = run["real_time"]
        line = ("Zamix paint %s: %.0f ms, %d tiles, %.0f bytes per tile, peak %.0f MB"
                % (label, t, run["tiles"], run["bytes_per_tile"], run["peak_rss_MB"]))
        if kl:
            line += ("; ratio to KLayout merge+decompose %.2f (to insert+merge+decompose %.2f)"
                     % (t / kl, t / (kl + k["insert_s"] * 1000.0)))
        print(line)
    run = runs.get("BM_SearchWholePlane")
    if run:
        print("Zamix whole-plane search: %.1f ms, %.3g tiles/s"
              % (run["real_time"], run["tiles_per_s"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

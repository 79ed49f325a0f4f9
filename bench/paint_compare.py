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

MILLION = 1000000
SIZES = (10000, 100000, MILLION)
BENCHMARKS = (["BM_PaintSortedRows", "BM_PaintSortedBands"]
              + ["BM_PaintRandom/%d" % n for n in SIZES]
              + ["BM_PaintBatch/%d" % n for n in SIZES]
              + ["BM_SearchWholePlane"])
# Targets against KLayout's merge and decomposition of the same boxes.
TARGETS = {"BM_PaintBatch/%d" % MILLION: 0.25, "BM_PaintRandom/%d" % MILLION: 3.0}


def key(name):
    """The benchmark's name without the run options Google Benchmark adds."""
    return "/".join(p for p in name.split("/")
                    if not p.startswith(("iterations:", "real_time")))


def main():
    bench = sys.argv[1]
    runs = {}
    with tempfile.TemporaryDirectory() as tmp:
        boxes = os.path.join(tmp, "boxes.bin")
        env = dict(os.environ, ZAMIX_BENCH_BOXES=boxes)
        for name in BENCHMARKS:
            out = os.path.join(tmp, "run.json")
            subprocess.run([bench, "--benchmark_filter=^%s(/|$)" % name,
                            "--benchmark_out=" + out, "--benchmark_out_format=json"]
                           + sys.argv[2:], env=env, check=True)
            with open(out) as f:
                for b in json.load(f)["benchmarks"]:
                    runs[key(b["name"])] = b

        k = run_klayout("klayout_paint.py", tmp, {"boxes": boxes})

    print()
    kl = None
    if k:
        kl = (k["merge_s"] + k["decompose_s"]) * 1000.0
        print("%s: insert %.0f ms, merge %.0f ms, decompose %.0f ms "
              "(%d polygons, %d trapezoids)"
              % (k["version"], k["insert_s"] * 1000.0, k["merge_s"] * 1000.0,
                 k["decompose_s"] * 1000.0, k["polygons"], k["trapezoids"]))
    rows = [("BM_PaintSortedRows", "one by one, sorted by rows"),
            ("BM_PaintSortedBands", "one by one, sorted in bands"),
            ("BM_PaintRandom/%d" % MILLION, "one by one, in random order"),
            ("BM_PaintBatch/%d" % MILLION, "through the batch, in random order")]
    for name, label in rows:
        run = runs.get(name)
        if not run:
            continue
        t = run["real_time"]
        line = ("Zamix paint %s: %.0f ms, %d tiles, %.1f bytes per tile, peak %.0f MB"
                % (label, t, run["tiles"], run["bytes_per_tile"], run["peak_rss_MB"]))
        if kl:
            line += ("; ratio to KLayout merge+decompose %.2f (to insert+merge+decompose %.2f)"
                     % (t / kl, t / (kl + k["insert_s"] * 1000.0)))
            if name in TARGETS:
                line += " [target %.2f: %s]" % (
                    TARGETS[name], "met" if t / kl <= TARGETS[name] else "MISSED")
        print(line)
    for base, label in (("BM_PaintRandom", "one by one, random"),
                        ("BM_PaintBatch", "batch")):
        times = [(n, runs["%s/%d" % (base, n)]["real_time"]) for n in SIZES
                 if "%s/%d" % (base, n) in runs]
        if times:
            print("Zamix paint %s, same density, time per rectangle: %s" % (
                label, ", ".join("%.2g us at %d" % (t * 1000.0 / n, n) for n, t in times)))
    run = runs.get("BM_SearchWholePlane")
    if run:
        print("Zamix whole-plane search: %.1f ms, %.3g tiles/s"
              % (run["real_time"], run["tiles_per_s"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

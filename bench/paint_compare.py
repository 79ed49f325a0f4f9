#!/usr/bin/env python3
"""Runs the plane benchmark and, where KLayout is installed, the same work in
KLayout (klayout_paint.py) in the same run, and prints the ratio of the times.

Usage: paint_compare.py TILES_BENCH [benchmark options...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    bench = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        boxes = os.path.join(tmp, "boxes.bin")
        out = os.path.join(tmp, "bench.json")
        env = dict(os.environ, ZAMIX_BENCH_BOXES=boxes)
        subprocess.run([bench, "--benchmark_out=" + out, "--benchmark_out_format=json"]
                       + sys.argv[2:], env=env, check=True)
        with open(out) as f:
            runs = {b["name"].split("/")[0]: b for b in json.load(f)["benchmarks"]}

        klayout = shutil.which("klayout")
        if klayout is None:
            print("klayout not found: no comparison")
            return 0
        kout = os.path.join(tmp, "klayout.json")
        subprocess.run([klayout, "-b", "-rd", "boxes=" + boxes, "-rd", "out=" + kout,
                        "-r", os.path.join(HERE, "klayout_paint.py")], check=True)
        with open(kout) as f:
            k = json.load(f)

    def ms(name):
        run = runs.get(name)
        return run["real_time"] if run and run.get("time_unit") == "ms" else None

    kl = (k["merge_s"] + k["decompose_s"]) * 1000.0
    print()
    print("KLayout %s: insert %.0f ms, merge %.0f ms, decompose %.0f ms "
          "(%d polygons, %d trapezoids)" % (k["version"], k["insert_s"] * 1000.0,
                                            k["merge_s"] * 1000.0, k["decompose_s"] * 1000.0,
                                            k["polygons"], k["trapezoids"]))
    for name, label in (("BM_PaintSorted", "sorted"), ("BM_PaintRandom", "random")):
        t = ms(name)
        if t is None:
            continue
        run = runs[name]
        print("Zamix paint %s: %.0f ms, %d tiles, %.0f bytes per tile, peak %.0f MB; "
              "ratio to KLayout merge+decompose %.2f (with its insert %.2f)"
              % (label, t, run["tiles"], run["bytes_per_tile"], run["peak_rss_MB"], t / kl,
                 t / (kl + k["insert_s"] * 1000.0)))
    t = ms("BM_SearchWholePlane")
    if t is not None:
        print("Zamix whole-plane search: %.1f ms, %.3g tiles/s"
              % (t, runs["BM_SearchWholePlane"]["tiles_per_s"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

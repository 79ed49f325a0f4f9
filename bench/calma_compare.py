#!/usr/bin/env python3
"""GDS-II reading in the editor against the project's own paint of the same
rectangles and against KLayout, in one run.  tiles_bench paints its 10^6
random rectangles through the paint batch (the least any reading of them
could cost, best of three) and writes them out; KLayout writes them as a
flat stream and writes an array and chains of references (klayout_calma.py,
which also times its own reading of every stream, and for the flat one its
reading with the merge of the layer, the material as the editor's planes
hold it); the chains are also written here from the top down, each
structure before the one it refers to.  calma_bench times "calma read" of
each in the editor (the array read twenty times in one run and the short
diagonal ten times: once is below the start-up's own variation), and
"calma write" and "cif write" of the flat layout and the array back,
against KLayout's GDS-II and CIF writers.
Prints the times side by side, their ratios, and how the chains' and the
diagonals' time grows with their size.

Usage: calma_compare.py CALMA_BENCH ZAMIX CAD_TREE TILES_BENCH
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from gdsstream import (DATATYPE, ENDEL, LAYER, PATH, WIDTH, i2, i4, library, points,  # noqa: E402
                       rec, rectangle, sref, structure)
from klayout_run import run_klayout  # noqa: E402

# Targets: the flat read against the batch paint; the deep chain against
# KLayout's read of it.
FLAT_TARGET = 1.2
CHAIN_TARGET = 2.0


def write_down_chain(path, n):
    """The chain of klayout_calma.py, each structure before its child, in
    database units of a nanometre."""
    with open(path, "wb") as f:
        f.write(library(*[structure("C%d" % i, rectangle(49, 0, 0, 1000, 1000),
                                    *([sref("C%d" % (i + 1), 2000, 0)] if i + 1 < n else []))
                          for i in range(n)], meters=1e-9))


def write_diagonals(path, legs_um, width_um):
    """A zig-zag path of four diagonal legs, each legs_um across, width_um
    wide, in metal1: a stream of a few hundred bytes that the editor reads
    as stair steps of one lambda."""
    pts = [(0, 0)]
    for k in range(4):
        x, y = pts[-1]
        pts.append((x + legs_um * 1000, y + (legs_um * 1000 if k % 2 == 0 else -legs_um * 500)))
    with open(path, "wb") as f:
        f.write(library(structure("DIAG", rec(PATH, 0) + rec(LAYER, 2, i2(49))
                                  + rec(DATATYPE, 2, i2(0)) + rec(WIDTH, 3, i4(width_um * 1000))
                                  + points(*[c for p in pts for c in p]) + rec(ENDEL, 0)),
                        meters=1e-9))


def batch_paint_ms(tiles_bench, boxes, tmp):
    best = None
    for _ in range(3):
        out = os.path.join(tmp, "paint.json")
        subprocess.run([tiles_bench, "--benchmark_filter=^BM_PaintBatch/1000000/",
                        "--benchmark_out=" + out, "--benchmark_out_format=json"],
                       env=dict(os.environ, ZAMIX_BENCH_BOXES=boxes), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            t = json.load(f)["benchmarks"][0]["real_time"]
        best = t if best is None else min(best, t)
    return best


def safe_write_ms(directory, size):
    """What the editor's writers do around a file of that size, alone: a
    temporary file written, flushed to the disk and renamed over the name
    (best of five)."""
    best = None
    for _ in range(5):
        temp, path = os.path.join(directory, "safe.tmp"), os.path.join(directory, "safe.out")
        start = time.perf_counter()
        fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        os.write(fd, bytes(size))
        os.fsync(fd)
        os.close(fd)
        os.rename(temp, path)
        t = (time.perf_counter() - start) * 1000
        best = t if best is None else min(best, t)
    return best


def main():
    bench, zamix, cad, tiles = (os.path.abspath(a) for a in sys.argv[1:5])
    with tempfile.TemporaryDirectory() as tmp:
        boxes = os.path.join(tmp, "boxes.bin")
        paint = batch_paint_ms(tiles, boxes, tmp)
        diag_bytes = {}
        for n in (2000, 20000):
            write_down_chain(os.path.join(tmp, "down%d.gds" % n), n)
            write_diagonals(os.path.join(tmp, "diag%d.gds" % n), n, 200)
            diag_bytes[n] = os.path.getsize(os.path.join(tmp, "diag%d.gds" % n))
        k = run_klayout("klayout_calma.py", tmp, {"dir": tmp, "boxes": boxes})
        if k is None:
            return 0
        flush = safe_write_ms(tmp, k["array_bytes"])
        z = {}
        # (reads, input style, top cell whose writes are timed)
        runs = {"flat": (1, "lambda=0.5", "FLAT"), "array": (20, "-", "ARRAY"),
                "diag2000": (10,), "diag20000": (1,)}
        for stream in ("flat", "array", "chain2000", "chain20000", "down2000", "down20000",
                       "diag2000", "diag20000"):
            out = os.path.join(tmp, stream + ".json")
            args = [bench, zamix, cad, os.path.join(tmp, stream + ".gds"), out]
            args += [str(a) for a in runs.get(stream, ())]
            subprocess.run(args, cwd=tmp, check=True, env=dict(os.environ, HOME=tmp))
            with open(out) as f:
                z[stream] = json.load(f)

    def ms(stream):
        v = z[stream]["read_ms"]
        return "%9.2f ms" % v if v is not None else "too small to time"

    print()
    print("GDS-II reading, best of five (Zamix: calma read in the editor, less its start-up of "
          "%.1f ms; %s: best of three):" % (z["flat"]["start_ms"], k["version"]))
    flat = z["flat"]["read_ms"]
    print("  10^6 random boxes, flat (%d bytes): Zamix %s; batch paint of the same boxes %.2f "
          "ms, ratio %.2f [target %.1f: %s]"
          % (k["flat_bytes"], ms("flat"), paint, flat / paint, FLAT_TARGET,
             "met" if flat <= FLAT_TARGET * paint else "MISSED"))
    print("    KLayout read %.2f ms (ratio %.2f), read and merge of the layer %.2f ms (ratio %.2f)"
          % (k["flat_read_ms"], flat / k["flat_read_ms"], k["flat_merged_ms"],
             flat / k["flat_merged_ms"]))
    rows = [("array", "1000 x 1000 array (per read)"),
            ("chain2000", "chain of 2000, children first"),
            ("chain20000", "chain of 20000, children first"),
            ("down2000", "chain of 2000, from the top"),
            ("down20000", "chain of 20000, from the top")]
    for stream, label in rows:
        zm, km = z[stream]["read_ms"], k[stream + "_read_ms"]
        line = "  %-32s Zamix %s   KLayout %9.2f ms" % (label, ms(stream), km)
        if zm is not None:
            line += "   ratio %.2f" % (zm / km)
            if stream.endswith("20000"):
                line += " [target %.1f: %s]" % (CHAIN_TARGET,
                                                "met" if zm <= CHAIN_TARGET * km else "MISSED")
        print(line + "   (%d bytes)" % k[stream + "_bytes"])
    for n in (2000, 20000):
        zm = z["diag%d" % n]["read_ms"]
        print("  wide diagonal path, about %d stair steps (%d bytes): Zamix %s%s"
              % (8 * n, diag_bytes[n], ms("diag%d" % n),
                 "" if zm is None else ", %.2f us a step" % (zm * 1000 / (8 * n))))
    a, b = z["diag2000"]["read_ms"], z["diag20000"]["read_ms"]
    if a and b:
        print("  diagonal growth from 2000 to 20000 lambda a leg: x%.1f (linear: x10)" % (b / a))
    for kind, label in (("chain", "children first"), ("down", "from the top")):
        a, b = z[kind + "2000"]["read_ms"], z[kind + "20000"]["read_ms"]
        if a and b:
            print("  chain growth from 2000 to 20000 structures, %s: Zamix x%.1f, KLayout x%.1f "
                  "(linear: x10)" % (label, b / a, k[kind + "20000_read_ms"]
                                     / k[kind + "2000_read_ms"]))
    print()
    print("Writing the flat layout and the array back, best of five (Zamix: calma write and cif "
          "write of the mask layers of the default style, less the read; KLayout: its own "
          "GDS-II and CIF writers, best of three):")
    for stream, label in (("flat", "10^6 random boxes, flat"), ("array", "1000 x 1000 array")):
        for ours, theirs, fmt in (("calma_write_ms", "_gds_write_ms", "GDS-II"),
                                  ("cif_write_ms", "_cif_write_ms", "CIF")):
            zm, km = z[stream][ours], k[stream + theirs]
            print("  %-26s %-6s Zamix %s   KLayout %9.2f ms%s" % (
                label, fmt, "%9.2f ms" % zm if zm is not None else "too small to time", km,
                "   ratio %.2f" % (zm / km) if zm is not None and km > 0 else ""))
    print("  the array's GDS-II file is a few records: its write costs what every write of the "
          "editor's costs, a temporary file flushed to the disk and renamed, %.3f ms alone for a "
          "file of that size, where KLayout writes in place without flushing" % flush)
    return 0


if __name__ == "__main__":
    sys.exit(main())

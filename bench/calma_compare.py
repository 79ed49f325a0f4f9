#!/usr/bin/env python3
"""Writes the GDS-II streams of the reading benchmark with KLayout (which
times its own reading of them, and its writing of them as GDS-II and CIF,
klayout_calma.py), times "calma read" of the same streams in the editor and
its writing of them back as GDS-II and CIF (calma_bench) in the same run,
and prints the times side by side.

Usage: calma_compare.py CALMA_BENCH ZAMIX CAD_TREE
"""
import json
import os
import subprocess
import sys
import tempfile

from klayout_run import run_klayout


def main():
    bench, zamix, cad = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as tmp:
        k = run_klayout("klayout_calma.py", tmp, {"dir": tmp})
        if k is None:
            return 0
        z = {}
        for name, top in (("flat", "FLAT"), ("array", "ARRAY")):
            out = os.path.join(tmp, name + ".json")
            subprocess.run([bench, zamix, cad, os.path.join(tmp, name + ".gds"), top, out],
                           cwd=tmp, check=True, env=dict(os.environ, HOME=tmp))
            with open(out) as f:
                z[name] = json.load(f)

    print()
    print("GDS-II reading, best of five (Zamix: calma read in the editor, less its start-up "
          "of %.1f ms; %s: best of three):" % (z["flat"]["start_ms"], k["version"]))
    for name, label in (("flat", "10^6 random boxes, flat"), ("array", "1000 x 1000 array")):
        zm, km = z[name]["read_ms"], k[name + "_read_ms"]
        print("  %-26s Zamix %9.2f ms   KLayout %9.2f ms   ratio %.2f   (%d bytes)" % (
            label, zm, km, zm / km if km > 0 else float("inf"), k[name + "_bytes"]))
    print()
    print("Writing the same layouts back, best of five (Zamix: calma write and cif write of "
          "the mask layers of the default style, less the read; KLayout: its own GDS-II and CIF "
          "writers, best of three):")
    for name, label in (("flat", "10^6 random boxes, flat"), ("array", "1000 x 1000 array")):
        for ours, theirs, fmt in (("calma_write_ms", "_gds_write_ms", "GDS-II"),
                                  ("cif_write_ms", "_cif_write_ms", "CIF")):
            zm, km = z[name][ours], k[name + theirs]
            print("  %-26s %-6s Zamix %9.2f ms   KLayout %9.2f ms   ratio %.2f" % (
                label, fmt, zm, km, zm / km if km > 0 else float("inf")))
    return 0


if __name__ == "__main__":
    sys.exit(main())

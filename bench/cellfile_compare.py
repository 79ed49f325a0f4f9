#!/usr/bin/env python3
"""Runs the cell-file benchmark and, where KLayout is installed, the same
layouts written and read as GDS-II by KLayout (klayout_cellfile.py) in the
same run, and prints the times side by side.

Usage: cellfile_compare.py CELLFILE_BENCH
"""
import json
import os
import subprocess
import sys
import tempfile

from klayout_run import run_klayout


def main():
    bench = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        zout = os.path.join(tmp, "zamix.json")
        subprocess.run([bench, zout], cwd=tmp, check=True)
        with open(zout) as f:
            z = json.load(f)
        k = run_klayout("klayout_cellfile.py", tmp, {"dir": tmp})

    print()
    print("Cell files, best of five (%d rectangles flat; %d array elements):"
          % (z["flat_rects"], z["array_elements"]))
    # (label, Zamix key, KLayout key): the file of the flat cell's rectangles
    # in random order against KLayout reading the same geometry.
    rows = [("flat read", "flat_read_ms", "flat_read_ms"),
            ("flat write", "flat_write_ms", "flat_write_ms"),
            ("random order read", "shuffled_read_ms", "flat_read_ms"),
            ("array read", "array_read_ms", "array_read_ms"),
            ("array write", "array_write_ms", "array_write_ms")]
    for label, zkey, kkey in rows:
        line = "  %-17s Zamix %9.2f ms" % (label, z[zkey])
        if k:
            ratio = z[zkey] / k[kkey] if k[kkey] > 0 else float("inf")
            line += "   KLayout GDS-II %9.2f ms   ratio %.2f" % (k[kkey], ratio)
            if zkey == "shuffled_read_ms":
                line += " [target 1.50: %s]" % ("met" if ratio <= 1.5 else "MISSED")
        print(line)
    print("  the array write is a file of a few lines (%d bytes with its leaf): its cost is the safe "
          "save's, a temporary file flushed to the disk and renamed, %.3f ms alone for a file of "
          "that size, where KLayout writes the file in place without flushing it"
          % (z["array_bytes"], z["safe_floor_ms"]))
    print("  many one-rectangle cells saved one after another: %.3f ms a cell at 300, %.3f ms "
          "at 3000 (x%.1f for ten times the cells; linear: x10)"
          % (z["cells300_ms"], z["cells3000_ms"], 10 * z["cells3000_ms"] / z["cells300_ms"]))
    print("  file sizes: Zamix flat %d bytes%s" % (
        z["flat_bytes"], (", GDS-II flat %d bytes (%s)" % (k["flat_bytes"], k["version"]))
        if k else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

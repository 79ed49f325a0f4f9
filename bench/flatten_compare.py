#!/usr/bin/env python3
"""Copies of many labels in the real editor on the null display: "flatten"
of arrays of a small cell with four labels and of the same cell without
labels, "dump" of each flattened cell into an empty one (which copies its
labels again, into the edit cell and the selection) and "getcell" of it (an
instance, which copies none).  Each time is the
best of three runs less the run that only loads the cell; the ratio of the
times with and without labels shows whether copying a label costs a
constant (the labels are a fifth of the copied items here), and the growth
from 100 x 100 to 300 x 300 whether the work grows with the elements (x9)
or worse.

Usage: flatten_compare.py CAD_DIR
"""
import os
import sys
import tempfile

import extract_compare

LEAF = """zamix
tech scmos
timestamp 1
<< ndiffusion >>
rect 0 0 6 4
<< polysilicon >>
rect 2 -2 4 6
<< metal1 >>
rect 6 0 10 4
"""
LABELS = """<< labels >>
rlabel metal1 8 2 8 2 0 out
rlabel polysilicon 3 5 3 5 0 in
rlabel ndiffusion 1 1 1 1 0 a
rlabel metal1 9 3 9 3 0 b
"""
ARRAY = ("zamix\ntech scmos\ntimestamp 1\nuse %s i\narray 0 %d 12 0 %d 10\ntimestamp 1\n"
         "transform 1 0 0 0 1 0\nbox 0 -2 10 6\n<< end >>\n")
RUNS = 3


def zamix(cad, tmp, lines):
    return extract_compare.zamix_run(cad, tmp, lines, quit=":quit\nyes\n")[0]


def best(cad, tmp, lines):
    return min(zamix(cad, tmp, lines) for _ in range(RUNS))


def main():
    cad = os.path.abspath(sys.argv[1])
    print()
    print("Copies of labels (zamix -d NULL, best of %d, less the load): flatten of an array "
          "of a 3-rectangle cell with and without its 4 labels, dump of the flat cell" % RUNS)
    with tempfile.TemporaryDirectory(prefix="flatten-bench-") as tmp:
        for name, labels in (("leafl", LABELS), ("leaf", "")):
            with open(os.path.join(tmp, name + ".zmx"), "w") as f:
                f.write(LEAF + labels + "<< end >>\n")
        times = {}
        for n in (100, 300):
            for name in ("leafl", "leaf"):
                top = "%s%d" % (name, n)
                with open(os.path.join(tmp, top + ".zmx"), "w") as f:
                    f.write(ARRAY % (name, n - 1, n - 1))
                load = best(cad, tmp, ["load " + top])
                flat = best(cad, tmp, ["load " + top, "flatten f" + top]) - load
                # The flat cell saved, then dumped into an empty cell.
                zamix(cad, tmp, ["load " + top, "flatten f" + top, "load f" + top,
                                 "save f" + top])
                empty = best(cad, tmp, ["load e" + top])
                dump = best(cad, tmp, ["load e" + top, "dump f" + top]) - empty
                get = best(cad, tmp, ["load e" + top, "getcell f" + top]) - empty
                times[name, n] = (flat, dump, get)
            (fl, dl, gl), (f0, d0, g0) = times["leafl", n], times["leaf", n]
            print("  %3d x %-3d (%6d labels): flatten %7.3f s, without labels %7.3f s, ratio "
                  "%.2f [target 3: %s]; dump %7.3f s, without labels %7.3f s, ratio %.2f"
                  % (n, n, 4 * n * n, fl, f0, fl / f0, "met" if fl <= 3 * f0 else "MISSED",
                     dl, d0, dl / d0))
            # getcell costs the reading of the cell, labels and all.
            print("  %13s getcell of the flat cell %7.3f s, without labels %7.3f s, ratio %.2f"
                  % ("", gl, g0, gl / g0))
        for name, what in (("leafl", "with labels"), ("leaf", "without labels")):
            print("  growth from 100 x 100 to 300 x 300 (x9 elements), %s: flatten x%.1f, "
                  "dump x%.1f, getcell x%.1f"
                  % (what, times[name, 300][0] / times[name, 100][0],
                     times[name, 300][1] / times[name, 100][1],
                     times[name, 300][2] / times[name, 100][2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""PostScript and PNM plots of flat cells of 10^5 and 10^6 random boxes in
the editor, as a user makes them, next to KLayout's image export of the same
layouts in the same run.  KLayout writes the layouts as GDS-II; the editor
reads each once and saves it as a cell; then each plot is timed as the
editor's run with the plot less the same run without it (best of three).

Usage: plot_compare.py ZAMIX CAD_TREE
"""
import json
import os
import subprocess
import sys
import tempfile
import time

from klayout_run import run_klayout

SIZES = (100000, 1000000)
PIXELS = 4000


def zamix_run(zamix, cad, cwd, args, commands):
    env = dict(os.environ, HOME=cwd, CAD_HOME=cad)
    t0 = time.perf_counter()
    subprocess.run([zamix, "-d", "NULL"] + args, input=commands + ":quit\nyes\n", text=True,
                   cwd=cwd, env=env, check=True, capture_output=True)
    return (time.perf_counter() - t0) * 1000.0


def best(f, times=3):
    return min(f() for _ in range(times))


def main():
    zamix, cad = (os.path.abspath(a) for a in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as tmp:
        k = run_klayout("klayout_plot.py", tmp,
                        {"dir": tmp, "sizes": ",".join(str(n) for n in SIZES), "pixels": PIXELS})
        if k is None:
            return 0
        rows = []
        for n in SIZES:
            cell = "flat%d" % n
            zamix_run(zamix, cad, tmp, [], ":calma read %s.gds\n:load FLAT\n:save %s\n" % (cell, cell))
            # A scale that makes the picture PIXELS wide, as KLayout's.
            scale = PIXELS / k["side%d" % n]
            base = best(lambda: zamix_run(zamix, cad, tmp, [cell], ""))
            ps = best(lambda: zamix_run(zamix, cad, tmp, [cell], ":plot postscript p%d.ps *\n" % n))
            pnm = best(lambda: zamix_run(zamix, cad, tmp, [cell],
                                         ":plot pnm p%d %.6f *\n" % (n, scale)))
            rows.append((n, ps - base, os.path.getsize(os.path.join(tmp, "p%d.ps" % n)),
                         pnm - base, os.path.getsize(os.path.join(tmp, "p%d.pnm" % n)),
                         k["image%d_ms" % n], k["image%d_bytes" % n]))

    print()
    print("Plots of a flat cell of random boxes (Zamix: the plot command in the editor, less "
          "its start-up and loading; %s: LayoutView.save_image, %d x %d pixels; best "
          "of three):" % (k["version"], PIXELS, PIXELS))
    for n, ps, psb, pnm, pnmb, km, kb in rows:
        if min(ps, pnm, km) <= 0:
            print("  %8d boxes  too fast to time apart from the editor's start-up" % n)
            return 0
        print("  %8d boxes  PostScript %9.1f ms %11d bytes   PNM %9.1f ms %11d bytes   "
              "KLayout %9.1f ms %9d bytes   ratio PS %.2f  PNM %.2f" % (
                  n, ps, psb, pnm, pnmb, km, kb, ps / km, pnm / km))
    (n1, ps1, _, pnm1, _, k1, _), (n2, ps2, _, pnm2, _, k2, _) = rows
    print("  growth from %d to %d boxes: PostScript x%.1f, PNM x%.1f, KLayout x%.1f" % (
        n1, n2, ps2 / ps1, pnm2 / pnm1, k2 / k1))
    return 0


if __name__ == "__main__":
    sys.exit(main())

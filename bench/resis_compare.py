#!/usr/bin/env python3
"""The resistance extractor on generated routing, in the real editor on the
null display: flat cells of 10^3 and 10^4 nets, each a metal1 wire driven
at a point, a metal2 bridge between two vias, a diffusion contact and
diffusion into a transistor, and a branch through a poly contact to a
second transistor's gate.  Each run is timed less the run that only loads
the cell; the circuit extraction of the same cell, in the same run, is the
baseline the time is given against.  The growth from 10^3 to 10^4 nets
shows whether the work is linear in the nets treated.

Usage: resis_compare.py CAD_DIR
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import ext2sim  # noqa: E402
from extract_compare import zamix_run as zamix  # noqa: E402

PITCH_X, PITCH_Y = 130, 40


def net_layers(ox, oy):
    r = lambda a, b, c, d: (ox + a, oy + b, ox + c, oy + d)
    return {
        "metal1": [r(0, 0, 40, 4), r(76, 0, 84, 4), r(20, -20, 24, 0)],
        "m2c": [r(36, 0, 40, 4), r(76, 0, 80, 4)],
        "metal2": [r(36, 0, 80, 4)],
        "ndc": [r(80, 0, 84, 4)],
        "ndiff": [r(80, 0, 94, 4), r(96, 0, 100, 4), r(18, -30, 20, -26), r(24, -30, 26, -26)],
        "nfet": [r(94, 0, 96, 4), r(20, -30, 24, -26)],
        "pc": [r(20, -24, 24, -20)],
        "poly": [r(94, -2, 96, 0), r(94, 4, 96, 6), r(20, -26, 24, -20), r(20, -32, 24, -30)],
    }


def cell_text(nx, ny):
    layers = {}
    labels = []
    for j in range(ny):
        for i in range(nx):
            ox, oy = i * PITCH_X, j * PITCH_Y
            for k, rects in net_layers(ox, oy).items():
                layers.setdefault(k, []).extend(rects)
            labels.append("rlabel metal1 %d %d %d %d 1 res:drive@" % (ox, oy, ox, oy))
            labels.append("rlabel metal1 %d %d %d %d 1 n%d_%d" % (ox, oy, ox + 1, oy + 1, i, j))
    out = ["zamix", "tech scmos", "timestamp 1"]
    for layer, rects in layers.items():
        out.append("<< %s >>" % layer)
        out += ["rect %d %d %d %d" % r for r in rects]
    out.append("<< labels >>")
    out += labels
    out.append("<< end >>")
    return "\n".join(out) + "\n"


def timed(cad, tmp, cell, lines, runs=2):
    load = min(zamix(cad, tmp, ["load " + cell, "box 0 0 1 1"])[0] for _ in range(runs))
    best, out = None, None
    for _ in range(runs):
        t, r = zamix(cad, tmp, ["load " + cell, "box 0 0 1 1"] + lines)
        if best is None or t < best:
            best, out = t, r
    return max(best - load, 1e-3), out


def main():
    cad = os.path.abspath(sys.argv[1])
    print("Resistance extractor (zamix -d NULL, extresist, time less the load):")
    results = {}
    with tempfile.TemporaryDirectory(prefix="resis-bench-") as tmp:
        for nets, (nx, ny) in ((10 ** 3, (25, 40)), (10 ** 4, (100, 100))):
            cell = "route%d" % nets
            with open(os.path.join(tmp, cell + ".zmx"), "w") as f:
                f.write(cell_text(nx, ny))
            t_ext, _ = timed(cad, tmp, cell, ["extract all"], runs=1)
            ext2sim.convert(tmp, cell)
            t_res, r = timed(cad, tmp, cell, ["extresist"])
            m = re.search(r"Nets extracted: (\d+)", r.stderr)
            done = int(m.group(1)) if m else 0
            if done != nets or "botched" in r.stderr:
                sys.exit("%s: %d nets extracted\n%s" % (cell, done, r.stderr[-2000:]))
            with open(os.path.join(tmp, cell + ".res.ext")) as f:
                written = sum(1 for l in f if l.startswith("killnode "))
            results[nets] = t_res
            print("  %6d nets: extresist %7.3f s (%d written), extract all %7.3f s, "
                  "extresist / extract %.2f" % (nets, t_res, written, t_ext, t_res / t_ext))
    print("  growth from 10^3 to 10^4 nets: x%.1f (linear: x10)" % (results[10 ** 4] /
                                                                   results[10 ** 3]))


if __name__ == "__main__":
    main()

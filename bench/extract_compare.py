#!/usr/bin/env python3
"""The circuit extractor on generated layouts, in the real editor on the
null display: a 100 x 100 array of a small inverter with routing in the
parent (poly lines joining the gates of each row), and flat cells of 10^4
and 10^5 transistors, each timed as the run with "extract all" less the run
that only loads the cell.  Where KLayout is installed, its netlist
extractor (device extraction and connectivity in batch mode) works on the
same flat layout in the same run, written as GDS-II by gdspy.

The netlists the extractor wrote for the arrays and the flat 10^4 cell
(an array's extraction files flattened into one netlist) are also compared
with KLayout's extraction of the layout as the editor holds it, flattened
by its flatten command, device by device (type, width, length, terminal
nets) and net by net, by KLayout's netlist comparer
(tests/klayout_netlist.py); a netlist that differs fails the run (exit
status 1).

Usage: extract_compare.py CAD_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from extnet import gate_size, hier_netlist  # noqa: E402
from layouttest import read_cell  # noqa: E402

# One inverter: two transistors, their contacts and the output strap.
INV = {
    "nwell": [(-4, 10, 14, 26)],
    "ndiffusion": [(0, 0, 6, 4)],
    "pdiffusion": [(0, 14, 6, 20)],
    "ndcontact": [(6, 0, 10, 4)],
    "pdcontact": [(6, 14, 10, 20)],
    "polysilicon": [(4, -2, 6, 22)],
    "metal1": [(6, 4, 10, 14)],
}
PITCH_X, PITCH_Y = 24, 32


def cell_text(layers, uses=(), labels=()):
    out = ["zamix", "tech scmos", "timestamp 1"]
    for layer, rects in layers.items():
        if rects:
            out.append("<< %s >>" % layer)
            out += ["rect %d %d %d %d" % r for r in rects]
    for u in uses:
        out += u
    if labels:
        out.append("<< labels >>")
        out += labels
    out.append("<< end >>")
    return "\n".join(out) + "\n"


def flat_layers(nx, ny):
    layers = {k: [] for k in INV}
    for j in range(ny):
        for i in range(nx):
            dx, dy = i * PITCH_X, j * PITCH_Y
            for k, rects in INV.items():
                layers[k] += [(a + dx, b + dy, c + dx, d + dy) for a, b, c, d in rects]
    return layers


def write(tmp, name, text):
    with open(os.path.join(tmp, name + ".zmx"), "w") as f:
        f.write(text)


def zamix_run(cad, tmp, lines, quit=":quit\n"):
    """The editor with the commands in a fresh HOME, then quit (which asks
    when cells changed, and is answered by what quit holds): (seconds,
    result)."""
    env = {"PATH": "/usr/bin:/bin", "HOME": tmp, "CAD_HOME": cad, "LANG": "C"}
    t0 = time.perf_counter()
    r = subprocess.run([os.path.join(cad, "bin", "zamix"), "-d", "NULL"],
                       input="".join(":%s\n" % l for l in lines) + quit,
                       capture_output=True, text=True, cwd=tmp, env=env)
    t = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit("zamix failed:\n" + r.stdout + r.stderr)
    return t, r


def zamix(cad, tmp, lines):
    return zamix_run(cad, tmp, lines)[0]


def extract_time(cad, tmp, cell, runs=2):
    load = min(zamix(cad, tmp, ["load " + cell]) for _ in range(runs))
    full = min(zamix(cad, tmp, ["load " + cell, "extract all"]) for _ in range(runs))
    return full - load


def same_netlist(cad, tmp, klayout, cell):
    """The extraction files below cell against KLayout's extraction of the
    cell flattened: (KLayout's verdict, seconds it took)."""
    flat = cell + "_flat"
    zamix(cad, tmp, ["load " + cell, "flatten " + flat, "load " + flat, "save " + flat])
    _, rects, _, _ = read_cell(os.path.join(tmp, flat + ".zmx"))
    uf, fets = hier_netlist(tmp, cell)
    devices = []
    for (ftype, _, _), gate, terms, _, size in fets:
        w, l = gate_size(size)
        devices.append({"type": {"nfet": "NMOS", "pfet": "PMOS"}[ftype], "gate": uf.find(gate),
                        "terms": [uf.find(t) for t in terms], "w": w, "l": l})
    data, out = os.path.join(tmp, "netlist.json"), os.path.join(tmp, "verdict.json")
    with open(data, "w") as f:
        json.dump({"rects": rects, "devices": devices}, f)
    t0 = time.perf_counter()
    subprocess.run([klayout, "-b", "-rd", "data=" + data, "-rd", "out=" + out, "-r",
                    os.path.join(HERE, "..", "tests", "klayout_netlist.py")],
                   check=True, capture_output=True)
    with open(out) as f:
        return json.load(f), time.perf_counter() - t0


def count_fets(path):
    with open(path) as f:
        return sum(1 for l in f if l.startswith("fet "))


DECK = """
source($input)
t0 = Time.now
nwell = input(1, 0)
ndc = input(5, 0)
pdc = input(6, 0)
ndiff = input(2, 0) + ndc
pdiff = input(3, 0) + pdc
poly = input(4, 0)
metal1 = input(7, 0) + ndc + pdc
ngate = ndiff & poly
pgate = pdiff & poly
nsd = ndiff - ngate
psd = pdiff - pgate
extract_devices(mos3("NMOS"), { "SD" => nsd, "G" => ngate, "tG" => poly })
extract_devices(mos3("PMOS"), { "SD" => psd, "G" => pgate, "tG" => poly })
connect(nsd, ndc)
connect(psd, pdc)
connect(ndc, metal1)
connect(pdc, metal1)
connect(poly, ngate)
connect(poly, pgate)
nl = netlist
t1 = Time.now
devices = 0
nl.each_circuit { |c| c.each_device { |d| devices += 1 } }
File.open($out, "w") { |f| f.puts "{\\"extract_s\\": #{t1 - t0}, \\"devices\\": #{devices}}" }
"""


def klayout_flat(tmp, nx, ny):
    klayout = shutil.which("klayout")
    if klayout is None:
        return None
    try:
        sys.path.insert(0, "/usr/lib/python3/dist-packages")
        import gdspy
    except ImportError:
        return None
    numbers = {"nwell": 1, "ndiffusion": 2, "pdiffusion": 3, "polysilicon": 4,
               "ndcontact": 5, "pdcontact": 6, "metal1": 7}
    lib = gdspy.GdsLibrary(unit=1e-6, precision=1e-9)
    top = gdspy.Cell("FLAT")
    lib.add(top)
    for layer, rects in flat_layers(nx, ny).items():
        for a, b, c, d in rects:
            top.add(gdspy.Rectangle((a, b), (c, d), layer=numbers[layer]))
    gds = os.path.join(tmp, "flat.gds")
    lib.write_gds(gds)
    deck = os.path.join(tmp, "extract.lvs")
    with open(deck, "w") as f:
        f.write(DECK)
    out = os.path.join(tmp, "klayout.json")
    t0 = time.perf_counter()
    subprocess.run([klayout, "-b", "-rd", "input=" + gds, "-rd", "out=" + out, "-r", deck],
                   check=True, capture_output=True)
    wall = time.perf_counter() - t0
    with open(out) as f:
        k = json.load(f)
    k["wall_s"] = wall
    return k


def main():
    cad = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="extract-bench-") as tmp:
        print("Circuit extractor (zamix -d NULL, extract all, time less the load):")
        # The array with its routing: one poly line under each row touching
        # every element's gate poly.
        write(tmp, "binv", cell_text(INV))
        results = {}
        for n in (30, 100):
            uses = [["use binv arr", "array 0 %d %d 0 %d %d" % (n - 1, PITCH_X, n - 1, PITCH_Y),
                     "timestamp 1", "transform 1 0 0 0 1 0", "box -4 -2 14 26"]]
            routing = {"polysilicon": [(0, j * PITCH_Y - 4, n * PITCH_X, j * PITCH_Y - 2)
                                       for j in range(n)]}
            write(tmp, "arr%d" % n, cell_text(routing, uses))
            t = extract_time(cad, tmp, "arr%d" % n)
            results["array", n] = t
            print("  array %3d x %-3d %6d transistors: %7.3f s" % (n, n, 2 * n * n, t))
        print("  array growth from 30 x 30 to 100 x 100 (x%.1f elements): x%.1f" %
              ((100 * 100) / (30 * 30), results["array", 100] / results["array", 30]))
        sizes = {10 ** 4: (50, 100), 10 ** 5: (250, 200)}
        for fets, (nx, ny) in sizes.items():
            write(tmp, "flat%d" % fets, cell_text(flat_layers(nx, ny)))
            # (Best of three: the 10^4 cell takes tens of milliseconds.)
            t = extract_time(cad, tmp, "flat%d" % fets, runs=3)
            got = count_fets(os.path.join(tmp, "flat%d.ext" % fets))
            if got != fets:
                sys.exit("flat%d: %d transistors extracted" % (fets, got))
            results["flat", fets] = t
            print("  flat cell %6d transistors:  %7.3f s (%d fet lines)" % (fets, t, got))
        growth = results["flat", 10 ** 5] / results["flat", 10 ** 4]
        print("  flat growth from 10^4 to 10^5 transistors: x%.1f (linear: x10) [target 13: %s]"
              % (growth, "met" if growth <= 13 else "MISSED"))
        k = klayout_flat(tmp, 250, 200)
        if k is None:
            print("  klayout or gdspy not found: no comparison")
        else:
            print("  KLayout netlist extraction, same flat 10^5 layout: %.3f s (%d devices; "
                  "%.3f s with its start and GDS reading)" % (k["extract_s"], k["devices"],
                                                              k["wall_s"]))
            print("  zamix / KLayout: %.2f" % (results["flat", 10 ** 5] / k["extract_s"]))

        klayout = shutil.which("klayout")
        if klayout is None:
            print("  klayout not found: the netlists are not compared")
            return 0
        failed = 0
        print("  the netlists against KLayout's extraction of the same layout:")
        # (The 10^5 cell is left out: it is the 10^4 one five times again,
        # and KLayout's comparer takes minutes over it.)
        for cell in ("arr30", "arr100", "flat10000"):
            verdict, seconds = same_netlist(cad, tmp, klayout, cell)
            print("    %-10s %s: %d devices and %d nets, KLayout %d and %d (%.1f s)"
                  % (cell, "match" if verdict["match"] else "DIFFER", verdict["ours"]["devices"],
                     verdict["ours"]["nets"], verdict["theirs"]["devices"],
                     verdict["theirs"]["nets"], seconds))
            for line in verdict["log"][:5]:
                print("      " + line)
            failed += not verdict["match"]
        if failed:
            print("FAILED: %d netlists differ from KLayout's" % failed)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

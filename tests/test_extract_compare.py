"""The extractor's netlists against KLayout's extraction of the same
layout, device by device and net by net (tests/klayout_netlist.py, with
KLayout's netlist comparer): a five-stage ring oscillator drawn flat in the
real editor, and the same ring as an array of one stage with the feedback
in the parent, whose hierarchical extraction files are flattened into one
netlist (tests/extnet.py) while KLayout reads the layout flattened by the
editor.  The ring's feedback via abuts the first stage's poly contact:
the two meet on metal1, and the ring is closed."""

import json
import os
import shutil
import subprocess
import unittest

from extnet import gate_size, hier_netlist
from layouttest import read_cell
from zamixtest import ZamixCase, program

HERE = os.path.dirname(os.path.abspath(__file__))
KLAYOUT = shutil.which("klayout")
PITCH, STAGES = 20, 5


def paint(t, x0, y0, x1, y1, dx=0):
    return ["box %d %d %d %d" % (x0 + dx, y0, x1 + dx, y1), "paint " + t]


def stage(dx=0):
    """One inverter: rails, the two transistors with their contacts, the
    output strap, and the wire to the next stage's poly contact."""
    parts = [("nwell", -3, 22, 17, 48), ("ndiff", 1, 8, 13, 14), ("pdiff", 1, 26, 13, 34),
             ("poly", 6, 5, 8, 37), ("pc", 4, 18, 8, 22),
             ("metal1", 0, 0, PITCH, 4), ("metal1", 0, 40, PITCH, 44),
             ("metal1", 1, 0, 5, 13), ("metal1", 1, 27, 5, 44), ("metal1", 9, 9, 13, 33),
             ("metal1", 13, 18, PITCH + 4, 22),
             ("ndc", 1, 9, 5, 13), ("ndc", 9, 9, 13, 13), ("pdc", 1, 27, 5, 33),
             ("pdc", 9, 27, 13, 33)]
    return [c for p in parts for c in paint(*p, dx=dx)]


def feedback():
    """A via on the last output, metal2 back to the first stage, and a via
    abutting the first stage's poly contact."""
    last = (STAGES - 1) * PITCH
    return (paint("m2c", last + 9, 18, last + 13, 22) + paint("m2c", 0, 18, 4, 22)
            + paint("metal2", 0, 18, last + 13, 22))


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
@unittest.skipUnless(KLAYOUT, "klayout is not installed")
class AgainstKLayout(ZamixCase):

    def session(self, *lines, err=""):
        r = self.zamix("".join(":%s\n" % l for l in lines) + ":quit\nyes\n")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, err, r)
        return r

    def netlist(self, root):
        """The extraction files below root as devices for the comparison."""
        uf, fets = hier_netlist(self.cwd, root)
        devices = []
        for (ftype, _, _), gate, terms, _, size in fets:
            w, l = gate_size(size)
            devices.append({"type": {"nfet": "NMOS", "pfet": "PMOS"}[ftype],
                            "gate": uf.find(gate), "terms": [uf.find(t) for t in terms],
                            "w": w, "l": l})
        return devices

    def compare(self, layout, devices):
        """KLayout's verdict on the netlist against the flat layout cell."""
        _, rects, uses, _ = read_cell(os.path.join(self.cwd, layout + ".zmx"))
        self.assertEqual(uses, [])
        data, out = os.path.join(self.cwd, "in.json"), os.path.join(self.cwd, "out.json")
        with open(data, "w") as f:
            json.dump({"rects": rects, "devices": devices}, f)
        subprocess.run([KLAYOUT, "-b", "-rd", "data=" + data, "-rd", "out=" + out, "-r",
                        os.path.join(HERE, "klayout_netlist.py")], check=True,
                       capture_output=True)
        with open(out) as f:
            return json.load(f)

    def assertSameNetlist(self, layout, devices):
        result = self.compare(layout, devices)
        self.assertTrue(result["match"], result)
        # Two transistors a stage; a net between each two stages, and the rails.
        self.assertEqual(result["theirs"], {"devices": 2 * STAGES, "nets": STAGES + 2})

    def test_flat_ring_oscillator(self):
        lines = [c for i in range(STAGES) for c in stage(i * PITCH)] + feedback()
        self.session(*lines, "save ring", "extract all")
        devices = self.netlist("ring")
        self.assertSameNetlist("ring", devices)
        # The comparison sees a netlist that differs: one transistor wider,
        # one gate on another net.
        devices[0]["w"] += 1
        self.assertFalse(self.compare("ring", devices)["match"])
        devices[0]["w"] -= 1
        devices[-1]["gate"] = devices[0]["terms"][0]
        self.assertFalse(self.compare("ring", devices)["match"])

    def test_arrayed_ring_oscillator(self):
        # The stage cell, arrayed in the ring; the feedback is the ring's.
        self.session("load stage", *stage(), "save stage", "load ring", "box 0 0 0 0",
                     "getcell stage", "box 0 0 %d 0" % PITCH, "array %d 1" % STAGES,
                     *feedback(), "save ring", "extract all", "flatten flat", "load flat",
                     "save flat",
                     err="Cell stage couldn't be found\nCell ring couldn't be found\n")
        self.assertSameNetlist("flat", self.netlist("ring"))


if __name__ == "__main__":
    unittest.main()

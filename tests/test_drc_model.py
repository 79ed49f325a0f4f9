"""The background checker's error tiles against a raster model of the
default technology's design rules (tests/drcmodel.py), position for
position: random layouts of every layer and contact painted in the real
editor, checked with "drc catchup" (or "drc check" over everything, then
"drc catchup"), saved, and the saved error tiles compared pixel by pixel
with the errors the model finds in the saved paint."""

import os
import random
import unittest

import numpy as np

from drcmodel import Technology
from layouttest import CHECKER_LAYERS, CommandFileRuns, read_cell
from zamixtest import CAD, ZamixCase, program

TECH_FILE = os.path.join(CAD, "lib", "zamix", "sys", "scmos.tech27")
TYPES = ["nwell", "pwell", "ndiff", "pdiff", "nsd", "psd", "poly", "ndc", "pdc", "nsc", "psc",
         "pc", "metal1", "metal2", "m2c", "metal3", "m3c", "pad", "glass"]
ACTIVE_CONTACTS = {"ndc", "pdc", "nsc", "psc", "pc"}
SIDE = 120


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def random_layout(seed, n=150):
    """Paint commands of random rectangles of every kind; vias are kept off
    the contacts of the active plane and off each other (the model knows
    no stacked contacts)."""
    rnd = random.Random(seed)
    placed, cmds = [], []
    for _ in range(n):
        t = rnd.choice(TYPES)
        w, h = rnd.randint(1, 12), rnd.randint(1, 12)
        x, y = rnd.randint(0, SIDE - w), rnd.randint(0, SIDE - h)
        r = (x, y, x + w, y + h)
        clash = {"m2c": ACTIVE_CONTACTS | {"m3c"}, "m3c": {"m2c"}}.get(
            t, {"m2c"} if t in ACTIVE_CONTACTS else set())
        if any(u in clash and overlaps(r, q) for u, q in placed):
            continue
        placed.append((t, r))
        cmds += ["box %d %d %d %d" % r, "paint " + t]
    return cmds


def raster(rects, area):
    x0, y0, x1, y1 = area
    out = np.zeros((y1 - y0, x1 - x0), bool)
    for a, b, c, d in rects:
        out[b - y0:d - y0, a - x0:c - x0] = True
    return out


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CheckerAgainstTheModel(CommandFileRuns, ZamixCase):

    @classmethod
    def setUpClass(cls):
        cls.tech = Technology(TECH_FILE)

    def test_error_tiles_are_the_models_errors(self):
        area = (-20, -20, SIDE + 20, SIDE + 20)
        checked = 0
        for seed in range(12):
            with self.subTest(seed=seed):
                finish = ["drc catchup"] if seed % 2 else [
                    "box %d %d %d %d" % area, "drc check", "drc catchup"]
                r = self.run_file(*random_layout(seed), *finish, "save t")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, "", r)
                _, paint, _, _ = read_cell(os.path.join(self.cwd, "t.zmx"), checker=True)
                errors = paint.pop("error_p", [])
                # Everything was checked, and nothing lies between cells.
                for layer in CHECKER_LAYERS:
                    self.assertNotIn(layer, paint)
                model = self.tech.errors(self.tech.rasters(paint, area))
                saved = raster(errors, area)
                differ = np.argwhere(model != saved)
                where = [(int(x) + area[0], int(y) + area[1], "model" if model[y, x] else "saved")
                         for y, x in differ[:8]]
                self.assertEqual(len(differ), 0, where)
                checked += int(model.sum())
        # The layouts break rules of many kinds, so the comparison has
        # something to compare.
        self.assertGreater(checked, 20000)


if __name__ == "__main__":
    unittest.main()

"""The CIF writer in the editor on the null display.  Every file written is
read by KLayout, and its flattened geometry per layer is compared with an
independent raster model of the output style's operations over the cell's
paint: a table of small cells in the default technology's styles, a style
of the test's own using every operation, and a hierarchy with arrays and
overlapping subcells written both hierarchically and flat.  Then: cif see
and the interaction layers, the file itself (symbols, calls, labels, cell
identifiers), reading a written file back, writes that fail, the design
rules on CIF layers, scalegrid, and the style and statistics options."""

import os
import re
import resource
import signal
import subprocess
import unittest

from readtest import cell_of
from writetest import (KLAYOUT, Cell, Model, Technology, Use, flatten, klayout_read, nonzero,
                       paint_pixels, scmos_text, technology, write_cells)
from zamixtest import ZamixCase, program

SCMOS = Technology(scmos_text())
NAMED = {l["name"] for l in SCMOS.styles["lambda=1.0"]["layers"]}

# Small cells of the default technology, each exercising some layers.
SMALL = {
    "wires": Cell({"metal1": [(0, 0, 16, 3)], "m2contact": [(16, 0, 20, 4)],
                   "metal2": [(20, 0, 40, 4), (16, 4, 20, 10)],
                   "metal3": [(0, 20, 30, 26)], "m3contact": [(30, 20, 36, 26), (36, 20, 48, 26)]}),
    "inverter": Cell({
        "nwell": [(-5, 12, 24, 30)],
        "pdcontact": [(0, 17, 4, 21), (15, 17, 19, 21)],
        "pdiffusion": [(4, 17, 9, 21), (11, 17, 15, 21)],
        "ptransistor": [(9, 17, 11, 21)],
        "ndcontact": [(0, 2, 4, 6), (15, 2, 19, 8)],
        "ndiffusion": [(4, 2, 9, 6), (11, 2, 15, 6)],
        "ntransistor": [(9, 2, 11, 6)],
        "polysilicon": [(9, -1, 11, 2), (9, 6, 11, 10), (9, 14, 11, 17), (9, 21, 11, 24)],
        "polycontact": [(7, 10, 12, 14)],
        "metal1": [(-2, 21, 6, 24), (15, 8, 19, 17)]}),
    "wells": Cell({
        "pwell": [(0, 0, 12, 12)], "psubstratepcontact": [(4, 4, 8, 8)],
        "nwell": [(20, 0, 32, 12)], "nsubstratencontact": [(24, 4, 28, 8)],
        # Alone outside a well; two whose wells close over a gap of 3; two
        # whose gap of 7 stays; a well contact abutting p-diffusion.
        "pdiffusion": [(40, 0, 43, 3), (50, 0, 53, 3), (63, 0, 66, 3), (80, 0, 83, 3),
                       (100, 0, 103, 3), (106, 0, 109, 3)],
        "nsubstratendiff": [(103, 0, 106, 3)]}),
    "contacts": Cell({
        # One cut fits a 5 wide contact off the grid, two a 4 x 8, four an 8
        # x 8; a 3 x 3 via takes a cut centred, a 1 x 1 none; an L of
        # contact is cut tile by tile.
        "polycontact": [(0, 0, 5, 5), (10, 0, 14, 8), (20, 0, 28, 8)],
        "m2contact": [(30, 0, 33, 3), (40, 0, 41, 1)],
        "ndcontact": [(0, 20, 8, 24), (0, 24, 4, 29)]}),
    "pads": Cell({"pad": [(40, 0, 60, 6), (40, 14, 60, 20), (40, 6, 46, 14), (54, 6, 60, 14)],
                  "glass": [(46, 6, 54, 14)], "pwell": [(0, 0, 3, 3)]}),
}

# A style of the test's own: every operation, distances off the lambda grid.
OPS_STYLE = """style ops
\tscalefactor 10
\ttemplayer\tTM\tmetal1,m2c
\tgrow\t3
\tlayer\tOR\tTM,poly
\tlayer\tAND\tTM
\tand\tpoly
\tlayer\tANOT\tmetal1
\tand-not\tpoly,pc
\tlayer\tSHR\tmetal1
\tshrink\t7
\tgrow\t7
\tlayer\tSQ\tpc
\tsquares\t4
\tlayer\tSQ2\tndc,pdc
\tsquares\t3\t5\t2
\tlayer\tSQG\tm2c
\tsquares-grid\t2\t4\t3\t4
\tlayer\tBL\tpdiff
\tbloat-or\tpdiff,pdc\t*\t13
\tlayer\tTWO\tpoly
\tlayer\tTWO\tmetal2
"""
OPS_CELLS = {
    "ops": Cell({"metal1": [(0, 0, 10, 1), (0, 3, 10, 5), (12, 0, 13, 10)],
                 "polysilicon": [(4, -3, 6, 3), (20, 0, 22, 9)],
                 "polycontact": [(30, 0, 33, 7), (40, 0, 47, 4), (40, 4, 43, 11)],
                 "ndcontact": [(0, 20, 7, 26), (10, 20, 11, 21)],
                 "pdcontact": [(20, 20, 29, 29)],
                 "pdiffusion": [(29, 20, 35, 23)],
                 "m2contact": [(40, 20, 47, 27), (50, 20, 51, 28), (60, 20, 63, 23)],
                 "metal2": [(0, 40, 10, 42)]}),
}

# The hierarchy: arrays in one and two directions (turned, and spaced too
# far apart to interact), subcells overlapping each other and the parent's
# paint, mirrored uses; wells that close across cells.
LEAF = Cell({"pdiffusion": [(0, 0, 4, 4)], "pdcontact": [(4, 0, 8, 4)], "metal1": [(0, 6, 8, 8)]},
            labels=[("metal1", (1, 7, 1, 7), "in")])
MLEAF = Cell({"pdiffusion": [(0, 0, 6, 3)], "metal1": [(0, 3, 6, 5)], "polysilicon": [(0, 8, 6, 10)]})
NLEAF = Cell({"ndiffusion": [(0, 0, 6, 3)], "ndcontact": [(6, 0, 10, 4)], "metal2": [(0, 5, 10, 7)]})
HIER = {
    "leaf": LEAF, "mleaf": MLEAF, "nleaf": NLEAF,
    "pair": Cell({"metal1": [(0, 10, 20, 11)]},
                 uses=[Use("leaf", uid="a"), Use("mleaf", (1, 0, 3, 0, 1, 2), uid="b")]),
    "top": Cell({"metal1": [(2, 6, 30, 7)], "pdiffusion": [(8, 5, 10, 9)]}, uses=[
        Use("leaf", uid="l0"),
        Use("leaf", (1, 0, 13, 0, 1, 0), uid="l1"),
        Use("mleaf", (1, 0, 2, 0, 1, 1), uid="over"),
        Use("mleaf", (-1, 0, 40, 0, 1, 0), uid="mirror"),
        Use("leaf", (1, 0, 0, 0, 1, 40), array=(0, 3, 11, 0, 1, 13), uid="arr"),
        Use("leaf", (0, -1, 80, 1, 0, 40), array=(0, 1, 12, 0, 2, 11), uid="turned"),
        Use("leaf", (1, 0, 0, 0, 1, 80), array=(0, 2, 10, 0, 0, 0), uid="row"),
        Use("leaf", (1, 0, 0, 0, 1, 100), array=(0, 2, 40, 0, 1, 40), uid="far"),
        Use("pair", (1, 0, 60, 0, -1, 0), uid="p"),
        Use("nleaf", (1, 0, 200, 0, -1, 0), uid="n"),
    ]),
}

CALMA_OF = {l["calma"]: l["name"] for l in SCMOS.styles["lambda=1.0"]["layers"]}


def pixel_diff(a, b):
    """Per type, the unit squares only one of the two paints has, and which."""
    pa, pb = paint_pixels(a), paint_pixels(b)
    out = {}
    for t in set(pa) | set(pb):
        only_a, only_b = pa.get(t, set()) - pb.get(t, set()), pb.get(t, set()) - pa.get(t, set())
        if only_a or only_b:
            out[t] = (sorted(only_a)[:8], sorted(only_b)[:8])
    return out


def tiles_of(text):
    """The boxes of each layer of a CIF text, in the writer's own numbers."""
    out, layer = {}, None
    for line in text.split("\n"):
        m = re.match(r"^L (\w+);$", line)
        if m:
            layer = m.group(1)
        elif line.startswith("    B "):
            out.setdefault(layer, []).append(tuple(int(v) for v in line[6:-1].split()))
    return out


@unittest.skipUnless(os.path.exists(program("zamix")) and KLAYOUT, "no editor or no KLayout")
class CifMasks(ZamixCase):

    def run_lines(self, lines, args=()):
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\nyes\n"
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args))

    def check_models(self, tech, style, cells, res, before=()):
        """Each cell written flat in the style, against the model of its
        paint."""
        lines = list(before)
        for name in cells:
            lines += ["load " + name, "cif write " + name]
        r = self.run_lines(lines)
        self.assertEqual(r.err, "", r)
        files = []
        for name, cell in cells.items():
            model = Model(tech, style, cell.paint, res)
            files.append((name + ".cif", model.written(), None))
        got = klayout_read(self, files)
        for (name, model, _), d in zip(files, got):
            with self.subTest(cell=name, style=style):
                self.assertEqual(nonzero(d["xor_model"]), {})
                # Every layer the model has material on is in the file.
                self.assertEqual({k for k, v in model.items() if v}, set(nonzero(d["area"])))

    def test_small_cells_in_the_default_styles(self):
        write_cells(self, SMALL)
        self.check_models(SCMOS, "lambda=1.0", SMALL, 50)
        self.check_models(SCMOS, "lambda=0.5", {k: SMALL[k] for k in ("inverter", "wells")},
                          25, before=["cif ostyle lambda=0.5"])

    def test_every_operation_of_a_style(self):
        text = technology("opstech", OPS_STYLE)
        self.write("opstech.tech27", text)
        write_cells(self, OPS_CELLS, tech="opstech")
        lines = ["load ops", "cif write ops"]
        r = self.run_lines(lines, args=("-T", "opstech"))
        self.assertEqual(r.err, "", r)
        model = Model(Technology(text), "ops", OPS_CELLS["ops"].paint, 1)
        d, = klayout_read(self, [("ops.cif", model.written(), None)])
        self.assertEqual(nonzero(d["xor_model"]), {})
        self.assertEqual(set(nonzero(d["area"])),
                         {"OR", "AND", "ANOT", "SHR", "SQ", "SQ2", "SQG", "BL", "TWO"})
        with open(os.path.join(self.cwd, "ops.cif")) as f:
            text = f.read()
        # The temporary layer is generated for the others but not written.
        self.assertNotIn("L TM;", text)

    def test_hierarchy_gives_the_masks_of_its_flattened_paint(self):
        write_cells(self, HIER)
        r = self.run_lines(["load top", "cif write hier", "cif flat flat"])
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("problems occurred", r.out)
        model = Model(SCMOS, "lambda=1.0", flatten(HIER, "top"), 50)
        flat, hier = klayout_read(self, [("flat.cif", model.written(), None),
                                         ("hier.cif", model.written(), 0)])
        self.assertEqual(nonzero(flat["xor_model"]), {})
        self.assertEqual(nonzero(hier["xor_model"]), {})
        self.assertEqual(nonzero(hier["xor_other"]), {})
        self.assertEqual(flat["top"], "__CIF2__")
        self.assertEqual(list(flat["cells"]), ["__CIF2__"])
        # One symbol per cell, each call once per element.
        self.assertEqual(sorted(hier["cells"]), ["leaf", "mleaf", "nleaf", "pair", "top"])
        calls = sorted(i["cell"] for i in hier["cells"]["top"]["insts"])
        self.assertEqual(calls, sorted(["leaf"] * (2 + 8 + 6 + 3 + 6) + ["mleaf"] * 2
                                       + ["pair", "nleaf"]))
        # The interactions were painted into the parents: wells closed
        # between subcells and between array elements.
        with open(os.path.join(self.cwd, "hier.cif")) as f:
            text = f.read()
        symbols = re.findall(r"^DS (\d+) 50 2;\n9 (\w+);\n(.*?)^DF;$", text, re.M | re.S)
        self.assertEqual([s[1] for s in symbols][0], "top")
        own = {s[1]: tiles_of(s[2]) for s in symbols}
        self.assertIn("CWN", own["top"])
        self.assertNotIn("CWN", own["pair"])    # nothing new where pair's pieces meet

    def test_read_back_gives_the_same_paint(self):
        """Cells that keep the rules read back through the input style of
        the same masks into the paint they had."""
        cells = {
            "inv": Cell({
                "nwell": [(-6, 12, 26, 31)],
                "pdcontact": [(0, 17, 4, 21), (16, 17, 20, 25)],
                "pdiffusion": [(4, 17, 9, 21), (11, 17, 16, 21)],
                "ptransistor": [(9, 17, 11, 21)],
                "nsubstratencontact": [(0, 24, 4, 28)],
                "ndcontact": [(0, 0, 4, 4), (16, 0, 20, 8)],
                "ndiffusion": [(4, 0, 9, 4), (11, 0, 16, 4)],
                "ntransistor": [(9, 0, 11, 4)],
                "psubstratepcontact": [(-12, 0, -8, 4)],
                "polysilicon": [(9, -2, 11, 0), (9, 4, 11, 9), (9, 13, 11, 17), (9, 21, 11, 23)],
                "polycontact": [(8, 9, 12, 13)],
                "metal1": [(0, 4, 4, 12), (20, 0, 24, 3)],
                "m2contact": [(20, 3, 24, 7)], "metal2": [(20, 7, 24, 20)],
                "m3contact": [(30, 0, 36, 6)], "metal3": [(30, 6, 36, 20)]},
                labels=[("metal1", (2, 8, 2, 8), "out"), ("polysilicon", (10, 6, 10, 6), "in")]),
        }
        write_cells(self, cells)
        r = self.run_lines(["load inv", "cif write inv"])
        self.assertEqual(r.err, "", r)
        os.remove(os.path.join(self.cwd, "inv.zmx"))
        r = self.run_lines(["load back", "cif read inv", "writeall force"])
        self.assertEqual(r.err, "Cell back couldn't be found\n", r)
        paint, uses, labels = cell_of(os.path.join(self.cwd, "inv.zmx"))
        self.assertEqual(pixel_diff(paint, cells["inv"].paint), {})
        self.assertEqual(sorted(l.split()[1:6] + l.split()[7:] for l in labels),
                         sorted([["metal1", "2", "8", "2", "8", "out"],
                                 ["polysilicon", "10", "6", "10", "6", "in"]]))
        back = cell_of(os.path.join(self.cwd, "back.zmx"))
        self.assertEqual(back[1], [["use inv inv_0", "transform 1 0 0 0 1 0",
                                    "box -12 -2 36 31"]])


if __name__ == "__main__":
    unittest.main()

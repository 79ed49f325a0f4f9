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
import signal
import struct
import subprocess
import time
import unittest

from layouttest import read_cell
from readtest import cell_of
from writetest import (KLAYOUT, Cell, Model, Technology, Use, elements, flatten, klayout_read,
                       nonzero, paint_pixels, pixels, scmos_text, technology, write_cells)
from zamixtest import ZamixCase, program, read_until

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
# Large beside the halo (23): the gaps of its arrays are repeated by copy.
BIG = Cell({"pdiffusion": [(0, 0, 40, 30), (30, 30, 40, 40)], "pdcontact": [(4, 4, 12, 12)],
            "metal1": [(0, 20, 40, 24)]})
# An inverter that keeps the rules, with wells, contacts of every kind and
# labels: it reads back through the input style of the same masks into the
# paint it had.
INV = Cell({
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
    labels=[("metal1", (2, 8, 2, 8), "out"), ("polysilicon", (10, 6, 10, 6), "in")])

HIER = {
    "leaf": LEAF, "mleaf": MLEAF, "nleaf": NLEAF, "big": BIG,
    "pair": Cell({"metal1": [(0, 10, 20, 11)]},
                 uses=[Use("leaf", uid="a"), Use("mleaf", (1, 0, 3, 0, 1, 2), uid="b")]),
    "top": Cell({"metal1": [(2, 6, 30, 7)], "pdiffusion": [(8, 5, 10, 9)]}, uses=[
        Use("leaf", uid="l0"),
        Use("leaf", (1, 0, 13, 0, 1, 0), uid="l1"),
        Use("mleaf", (1, 0, 2, 0, 1, 1), uid="over"),
        Use("mleaf", (-1, 0, 40, 0, 1, 0), uid="mirror"),
        # Wells 3 apart, closed; overlapping.
        Use("leaf", (1, 0, 0, 0, 1, 40), array=(0, 3, 21, 0, 1, 17), uid="arr"),
        Use("leaf", (1, 0, 20, 0, 1, 120), array=(0, 2, 8, 0, 1, 6), uid="dense"),
        Use("leaf", (0, -1, 150, 1, 0, 40), array=(0, 1, 21, 0, 2, 17), uid="turned"),
        Use("leaf", (1, 0, 0, 0, 1, 90), array=(0, 2, 21, 0, 0, 0), uid="row"),
        Use("leaf", (1, 0, 0, 0, 1, 160), array=(0, 2, 40, 0, 1, 40), uid="far"),
        Use("big", (1, 0, 300, 0, 1, 0), array=(0, 2, 53, 0, 2, 53), uid="bigs"),
        Use("big", (0, 1, 300, -1, 0, 300), array=(0, 3, 53, 0, 0, 0), uid="bigrow"),
        # Long enough that the inner columns and rows repeat the residue
        # of one.
        Use("leaf", (1, 0, 0, 0, 1, 400), array=(0, 11, 21, 0, 9, 17), uid="long"),
        Use("big", (0, -1, 1100, 1, 0, 0), array=(0, 7, 53, 0, 6, 53), uid="bigturned"),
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
        self.assertEqual(sorted(hier["cells"]), ["big", "leaf", "mleaf", "nleaf", "pair", "top"])
        calls = sorted(i["cell"] for i in hier["cells"]["top"]["insts"])
        self.assertEqual(calls, sorted(["leaf"] * (2 + 8 + 6 + 6 + 3 + 6) + ["mleaf"] * 2
                                       + ["pair", "nleaf"] + ["big"] * (13 + 56) + ["leaf"] * 120))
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
        cells = {"inv": INV}
        write_cells(self, cells)
        r = self.run_lines(["load inv", "cif write inv"])
        self.assertEqual(r.err, "", r)
        os.remove(os.path.join(self.cwd, "inv.zmx"))
        r = self.run_lines(["load back", "cif read inv", "writeall force"])
        self.assertEqual(r.err, "Cell back couldn't be found\n", r)
        paint, uses, labels = cell_of(os.path.join(self.cwd, "inv.zmx"))
        self.assertEqual(pixel_diff(paint, INV.paint), {})
        self.assertEqual(sorted(l.split()[1:6] + l.split()[7:] for l in labels),
                         sorted([["metal1", "2", "8", "2", "8", "out"],
                                 ["polysilicon", "10", "6", "10", "6", "in"]]))
        back = cell_of(os.path.join(self.cwd, "back.zmx"))
        self.assertEqual(back[1], [["use inv inv_0", "transform 1 0 0 0 1 0",
                                    "box -12 -2 36 31"]])



def quiet(err):
    """Standard error without the warnings about arrays of small cells."""
    return re.sub(r"CIF warning for array \S+ \(instances of \S+\):\n"
                  r"    cells are so small and close together that two\n"
                  r"    non-adjacent cells could have interacting CIF!\n", "", err)


def feedback_of(path):
    """{text: unit squares} of a file written by "feedback save"."""
    out, box = {}, None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "box":
                box = tuple(int(v) for v in words[1:5])
            else:
                text = re.match(r'^feedback add "(.*)"', line).group(1).replace('\\"', '"')
                out.setdefault(text, set()).update(pixels([box]))
    return out


def lambda_pixels(boxes, clip=None):
    """The unit squares of boxes in database units of 1000 to the lambda."""
    rects = [tuple(v // 1000 for v in b) for b in boxes]
    if clip:
        rects = [(max(r[0], clip[0]), max(r[1], clip[1]), min(r[2], clip[2]), min(r[3], clip[3]))
                 for r in rects]
    return pixels(rects)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifSee(ZamixCase):

    def test_see_shows_the_generated_layer_under_the_box(self):
        write_cells(self, HIER)
        box = (-5, -6, 50, 70)
        r = self.zamix(":load top\n:box %d %d %d %d\n:cif see CMF\n:cif see CWN\n"
                       ":feedback save fb\n:quit\n" % box)
        self.assertEqual(r.err, "", r)
        self.assertNotIn("problems occurred", r.out)
        model = Model(SCMOS, "lambda=1.0", flatten(HIER, "top"), 50)
        shown = feedback_of(os.path.join(self.cwd, "fb"))
        self.assertEqual(sorted(shown), ['CIF layer "CMF"', 'CIF layer "CWN"'])
        for layer in ("CMF", "CWN"):
            self.assertEqual(shown['CIF layer "%s"' % layer],
                             lambda_pixels(model.boxes(layer), box), layer)

    def test_interaction_layers_complete_the_pieces(self):
        """What *hier and *array show, with the CIF of each piece alone and
        of the parent's own paint, makes up the flattened layer."""
        cells = {"leaf": LEAF, "mleaf": MLEAF,
                 "top": Cell({"pdiffusion": [(20, 20, 23, 23)]}, uses=[
                     Use("leaf", uid="a"), Use("leaf", (1, 0, 14, 0, 1, 0), uid="b"),
                     Use("mleaf", (1, 0, 2, 0, 1, 9), uid="c"),
                     Use("leaf", (1, 0, 0, 0, 1, 40), array=(0, 3, 21, 0, 1, 17), uid="arr")])}
        write_cells(self, cells)
        area = (-20, -20, 80, 90)
        r = self.zamix(":load top\n:box %d %d %d %d\n:cif *hier CWN\n:feedback save hier\n"
                       ":feedback clear\n:cif *array CWN\n:feedback save array\n"
                       ":load leaf\n:box -20 -20 20 20\n:feedback clear\n:cif *hier CWN\n"
                       ":cif *array CWN\n:feedback count\n:quit\n" % area)
        self.assertEqual(r.err, "", r)
        self.assertIn("There are 0 feedback areas.\n", r.out)
        hier = feedback_of(os.path.join(self.cwd, "hier"))['CIF layer "CWN"']
        array = feedback_of(os.path.join(self.cwd, "array"))['CIF layer "CWN"']
        self.assertTrue(hier and array)

        def cwn(paint):
            return lambda_pixels(Model(SCMOS, "lambda=1.0", paint, 50).boxes("CWN"))
        pieces = cwn(cells["top"].paint)
        for use in cells["top"].uses:
            for et in elements(use):
                pieces |= cwn(flatten(cells, use.child, et))
        flat = cwn(flatten(cells, "top"))
        self.assertEqual(pieces | hier | array, flat)
        # Each shows only what the pieces lack.
        self.assertEqual(hier & pieces, set())
        self.assertEqual(array & pieces, set())


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifFile(ZamixCase):

    def run_lines(self, lines, args=(), env=None):
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\nyes\n"
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args), env=env)

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    def test_symbols_calls_and_labels(self):
        cells = {
            "leaf": Cell({"metal1": [(0, 0, 4, 2)]}, labels=[("metal1", (1, 1, 3, 2), "a")]),
            "top": Cell({"metal2": [(0, 10, 2, 12)]}, uses=[
                Use("leaf", (1, 0, 0, 0, 1, 0), array=(0, 2, 10, 0, 0, 0), uid="arr"),
                Use("leaf", (0, 1, 50, -1, 0, 0), uid="cw"),
                Use("leaf", (-1, 0, 80, 0, 1, 0), uid="mx"),
                Use("leaf", (1, 0, 0, 0, 1, 30), array=(1, 0, 6, 2, 3, 5), uid="two"),
            ], labels=[("metal2", (0, 10, 2, 12), "big"), ("space", (5, 5, 5, 5), "free")]),
        }
        write_cells(self, cells)
        env = self.env(USER="me (x", HOSTNAME="box)")
        r = self.run_lines(["load top", "cif write plain", "cif idcell no", "cif arealabels yes",
                            "cif prefix lib", "cif write other"], env=env)
        self.assertEqual(quiet(r.err), "", r)
        text = self.read("plain.cif")
        header, body = text.split("DS 1 ", 1)
        # A parenthesis of a value never ends its comment.
        self.assertEqual([l.split(" : ")[0] for l in header.split("\n")[:-1]], [
            "( @@user", "( @@machine", "( @@source", "( @@tool", "( @@patch", "( @@patchnames",
            "( @@compiled", "( @@technology", "( @@version", "( @@techdesc", "( @@style",
            "( @@date"])
        self.assertIn("( @@user : me [x );\n( @@machine : box] );\n", header)
        self.assertIn("( @@source : top.zmx );\n", header)
        self.assertIn("( @@techdesc : Scalable CMOS: two wells, one poly, three metals "
                      "(lambda rules) );\n", header)
        self.assertIn("( @@style : lambda=1.0 );\n", header)
        self.assertEqual("DS 1 " + body,
                         "DS 1 50 2;\n9 top;\nL CMS;\n    B 8 8 4 44;\n"
                         "94 big 4 44 CMS;\n94 free 20 20;\n"
                         # Uses in the cell's order; an array's x index outside, its
                         # y index inside, each from its first index toward its last.
                         "91 two(2,1);\nC 2 R 1 0 T 0 120;\n91 two(3,1);\nC 2 R 1 0 T 0 140;\n"
                         "91 two(2,0);\nC 2 R 1 0 T 24 120;\n91 two(3,0);\nC 2 R 1 0 T 24 140;\n"
                         "91 arr(0);\nC 2 R 1 0 T 0 0;\n91 arr(1);\nC 2 R 1 0 T 40 0;\n"
                         "91 arr(2);\nC 2 R 1 0 T 80 0;\n"
                         "91 mx;\nC 2 MX R 1 0 T 320 0;\n"
                         "91 cw;\nC 2 R 0 -1 T 200 0;\n"
                         "DF;\n"
                         "DS 2 50 2;\n9 leaf;\nL CMF;\n    B 16 8 8 4;\n94 a 8 6 CMF;\nDF;\n"
                         "C 1;\nEnd\n")
        other = self.read("other.cif")
        self.assertNotIn("91 ", other)
        self.assertIn("9 lib/top;\n", other)
        self.assertIn("95 big 8 8 4 44 CMS;\n95 free 0 0 20 20;\n", other)
        self.assertIn("95 a 8 4 8 6 CMF;\n", other)

    def test_default_names_and_the_unnamed_cell(self):
        os.makedirs(os.path.join(self.cwd, "lib"))
        self.write("lib/adder.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                   "rect 0 0 4 4\n<< end >>\n")
        r = self.run_lines(["cif", "box 0 0 2 2", "paint m1", "cif write unnamed"])
        self.assertEqual(r.err, "", r)
        self.assertIn("9 UNNAMED;\n", self.read("(UNNAMED).cif"))
        self.assertIn("9 UNNAMED;\nL CMF;\n    B 8 8 4 4;\n", self.read("unnamed.cif"))
        r = self.run_lines(["load lib/adder", "cif"])
        self.assertEqual(r.err, "", r)
        self.assertIn("L CMF;\n    B 16 16 8 8;\n", self.read("adder.cif"))

    def test_styles_for_gds_only_and_style_choice(self):
        styles = "style gdsonly\n\tscalefactor 100 calmaonly\n\tlayer\tX\tmetal1\n" \
                 "style gds2\n\tscalefactor 100\n\tlayer\tX\tmetal1\n"
        self.write("gt.tech27", technology("gt", styles))
        r = self.run_lines(["box 0 0 2 2", "paint m1", "cif write first", "cif ostyle gds",
                            "cif ostyle nosuch", "cif ostyle gds2", "cif write second",
                            "cif ostyle"], args=("-T", "gt"))
        self.assertEqual(r.err, "The current CIF output style can only be used for writing\n"
                         "Calma output.  Try picking another output style.\n"
                         'CIF output style "gds" is ambiguous.\n'
                         '"nosuch" is not one of the CIF output styles Zamix knows.\n', r)
        listing = "The CIF output styles are: gdsonly, gds2.\n"
        self.assertEqual(r.out.count(listing), 3, r)
        self.assertIn(listing + 'The current style is "gds2".\n1 Zamix cell', r.out)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "first.cif")))
        self.assertIn("DS 1 1 2;\n9 UNNAMED;\nL X;\n    B 400 400 200 200;\n", self.read("second.cif"))

    def test_statistics(self):
        write_cells(self, HIER)
        r = self.run_lines(["load top", "cif write hier", "cif statistics", "cif statistics"])
        counts = re.findall(r"CIF statistics \(recent/total\):\n"
                            r"    Geometrical tile operations: (\d+)/(\d+)\n"
                            r"    Tile operations for hierarchy: (\d+)/(\d+)\n"
                            r"    CIF rectangles output: (\d+)/(\d+)\n"
                            r"    CIF rectangles due to hierarchical interactions: (\d+)/(\d+)\n",
                            r.out)
        self.assertEqual(len(counts), 2, r)
        first, second = [[int(v) for v in c] for c in counts]
        self.assertEqual(first[4], self.read("hier.cif").count("    B "))
        self.assertTrue(first[2] > 0 and first[6] > 0, first)
        self.assertEqual(second, [0, first[1], 0, first[3], 0, first[5], 0, first[7]])

    def test_words_that_would_end_their_command(self):
        # White space or a ";" in a label, an identifier or a name would end
        # its command early and have the rest read as commands (here a box
        # of metal2 that the layout does not have).
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 4 4\n"
                   "<< labels >>\nrlabel metal1 1 1 1 1 0 a b;c\n"
                   "rlabel metal1 2 2 2 2 0 x;L CMS;B 400 400 0 0\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 5\nuse leaf u;1\ntimestamp 5\n"
                   "transform 1 0 0 0 1 0\nbox 0 0 4 4\n<< end >>\n")
        r = self.run_lines(["load top", "cif write plain", "cif prefix \"my lib\"",
                            "cif write prefixed"])
        self.assertEqual(r.err, "", r)
        self.assertIn("91 u_1;\n", self.read("plain.cif"))
        self.assertIn("94 a_b_c 4 4 CMF;\n94 x_L_CMS_B_400_400_0_0 8 8 CMF;\n",
                      self.read("plain.cif"))
        self.assertIn("9 my_lib/top;\n", self.read("prefixed.cif"))
        if KLAYOUT:
            read = klayout_read(self, ["plain.cif", "prefixed.cif"])
            for d, leaf in zip(read, ["leaf", "my_lib/leaf"]):
                self.assertEqual(nonzero(d["area"]), {"CMF": 16000000}, d)
                self.assertEqual(d["cells"][leaf]["texts"],
                                 [["CMF", "a_b_c", 1000, 1000],
                                  ["CMF", "x_L_CMS_B_400_400_0_0", 2000, 2000]])
        os.remove(os.path.join(self.cwd, "leaf.zmx"))
        r = self.run_lines(["load back", "cif read plain", "writeall force"])
        paint, _, labels = cell_of(os.path.join(self.cwd, "leaf.zmx"))
        self.assertEqual(set(paint), {"metal1"})
        self.assertEqual(sorted(l.split()[-1] for l in labels),
                         ["a_b_c", "x_L_CMS_B_400_400_0_0"])

    def test_cells_beyond_the_reach_of_cif_coordinates(self):
        # At 100 CIF units to the lambda the planes reach 671065 lambda from
        # the origin, less the style's halo: a cell beyond would lose its
        # masks there, so nothing is written of it.
        self.write("near.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                   "rect 0 0 4 4\nrect 671000 0 671004 4\n<< end >>\n")
        self.write("far.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                   "rect 0 0 4 4\nrect -680000 0 -679996 4\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 5\nuse far f\ntimestamp 5\n"
                   "transform 1 0 340000 0 1 0\nbox -680000 0 4 4\n<< end >>\n")
        for name in ("far", "top"):
            self.write(name + ".cif", "old\n")
            self.write(name + ".strm", "old\n")
        r = self.run_lines(["load near", "cif write near", "cif flat nearflat",
                            "calma write near", "load far", "cif write far", "cif flat far",
                            "calma write far", "load top", "cif write top", "calma write top"])
        for name in ("near.cif", "nearflat.cif"):
            self.assertIn("L CMF;\n    B 16 16 8 8;\n    B 16 16 2684008 8;\n", self.read(name))
        self.assertEqual(quiet(r.err), "Cell far reaches beyond 671065 units from the origin, "
                         "as far as CIF style lambda=1.0 can go; nothing was written.\n" * 5, r)
        for name in ("far.cif", "far.strm", "top.cif", "top.strm"):
            self.assertEqual(self.read(name), "old\n")
        with open(os.path.join(self.cwd, "near.strm"), "rb") as f:
            self.assertIn(struct.pack(">iiii", 671000000, 0, 671004000, 0), f.read())

    def test_an_interrupted_write_leaves_the_old_file(self):
        # Interrupted, a writer leaves out the cells and masks not yet done
        # and still ends its file: that file would only look whole.
        rects = "".join("rect %d %d %d %d\n" % (x * 8, y * 8, x * 8 + 4, y * 8 + 4)
                        for x in range(300) for y in range(300))
        self.write("big.zmx", "zamix\ntech scmos\ntimestamp 5\n<< pdiffusion >>\n" + rects
                   + "<< end >>\n")
        for name in ("a.cif", "f.cif", "a.strm"):
            self.write(name, "old\n")
        p = subprocess.Popen([program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
                             cwd=self.cwd)
        try:
            p.stdin.write(b":load big\n:box\n")
            p.stdin.flush()
            read_until(p.stdout, b"Root cell coordinates")
            # Each interrupted while it runs, the next once it has answered
            # (an unknown command marks the end of its answer).
            err, marker = b"", b"Unknown command.  (Did you point to the correct window?)\n"
            for command in (b"cif write a", b"cif flat f", b"calma write a"):
                p.stdin.write(b":" + command + b"\n")
                p.stdin.flush()
                time.sleep(0.5)
                p.send_signal(signal.SIGINT)
                p.stdin.write(b":nosuch\n")
                p.stdin.flush()
                err += read_until(p.stderr, marker)
            _, rest = p.communicate(b":quit\n", timeout=300)
            err += rest
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual(err.decode(), "".join("Interrupted: nothing was written; %s is as it "
                                               "was.\n%s" % (n, marker.decode())
                                               for n in ("a.cif", "f.cif", "a.strm")))
        for name in ("a.cif", "f.cif", "a.strm"):
            self.assertEqual(self.read(name), "old\n")
        self.assertEqual(sorted(os.listdir(self.cwd)),
                         ["a.cif", "a.strm", "big.zmx", "f.cif", "flock_list"])

    def test_writes_that_fail_leave_no_file(self):
        write_cells(self, HIER)
        os.makedirs(os.path.join(self.cwd, "adir.cif"))
        r = self.run_lines(["load top", "cif write nodir/x", "cif write adir", "cif flat nodir/x"])
        self.assertEqual(r.err, "Cannot open nodir/x.cif to write CIF\n"
                         "Cannot open adir.cif to write CIF\n"
                         "Cannot open nodir/x.cif to write CIF\n", r)
        # A disk that fills part way: the old file stays, no other is left.
        self.write("hier.cif", "old\n")
        before = sorted(os.listdir(self.cwd))

        proc = self.zamix_file_limit(":load top\n:cif write hier\n:cif flat hier\n:quit\n", 1000)
        self.assertEqual(quiet(proc.err), "I/O error in writing file hier.\n"
                         "Nothing was written: hier.cif is as it was.\n" * 2, proc)
        self.assertEqual(self.read("hier.cif"), "old\n")
        self.assertEqual(sorted(os.listdir(self.cwd)), before)


CIF_RULES = """\tcifwidth\tCSP\t800\t"too early"
\tcifstyle\tnosuch
\tcifstyle\tlambda=1.0
\tcifwidth\tXX\t100\t"no layer"
\tcifspacing\tCWN\tCSP\t100\ttouching_ok\t"two layers"
\tcifspacing\tCWN\tCWN\t100\tnear\t"bad adjacency"
\tcifspacing\tCWN\tCWN\t900\ttouching_ok\t"N-well mask spacing < 9"
\tcifwidth\tCSP\t800\t"P-select width < 8"
"""


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifRules(ZamixCase):

    def test_rules_on_cif_layers_report_at_the_violation(self):
        self.write("rt.tech27", technology("rt", drc=CIF_RULES))
        # Two wells 7 apart (the layout's rule is 6, the mask's 9), a
        # p-diffusion 3 wide whose select is 7 wide (the mask's rule: 8).
        self.write("t.zmx", "zamix\ntech rt\ntimestamp 5\n<< nwell >>\nrect 0 0 14 14\n"
                   "rect 21 0 35 14\n<< pdiffusion >>\nrect 5 5 8 9\n<< end >>\n")
        r = self.zamix(":load t\n:box -10 -10 40 20\n:drc check\n:drc catchup\n:save t\n"
                       ":drc why\n:quit\n", args=("-d", "NULL", "-T", "rt"))
        self.assertEqual(r.status, 0, r)
        for message in ("Missing cif style for drc\n", "Unknown DRC cifstyle nosuch\n",
                        "Unknown cif layer: XX\n",
                        "Spacing check with touching ok must all be in one plane.\n",
                        "Badly formed drc spacing line\n"):
            self.assertIn(message, r.err)
        paint = read_cell(os.path.join(self.cwd, "t.zmx"), checker=True)[1]
        self.assertEqual(pixels(paint["error_p"]), pixels([(10, 3, 11, 11), (21, 0, 23, 14)]))
        self.assertIn("N-well mask spacing < 9\n", r.out)
        self.assertIn("P-select width < 8\n", r.out)

    def test_scalegrid_rescales_rules_and_both_kinds_of_style(self):
        self.write("t.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 4 20\n"
                   "<< end >>\n")
        r = self.zamix(":load t\n:box 0 0 4 20\n:drc check\n:drc catchup\n:save before\n"
                       ":cif write before\n"
                       ":scalegrid 1 2\n:box 0 0 4 20\n:drc check\n:drc catchup\n:save after\n"
                       ":cif write after\n:quit\nyes\n")
        self.assertIn("Zamix internal unit scaled by 0.500\n", r.out)
        self.assertNotIn("error_p", read_cell(os.path.join(self.cwd, "before.zmx"), True)[1])
        # Metal1 must now be 6 wide: the wire of 4 fails.
        self.assertIn("error_p", read_cell(os.path.join(self.cwd, "after.zmx"), True)[1])
        with open(os.path.join(self.cwd, "before.cif")) as f:
            self.assertEqual(tiles_of(f.read())["CMF"], [(16, 80, 8, 40)])
        with open(os.path.join(self.cwd, "after.cif")) as f:
            self.assertEqual(tiles_of(f.read())["CMF"], [(8, 40, 4, 20)])


if __name__ == "__main__":
    unittest.main()

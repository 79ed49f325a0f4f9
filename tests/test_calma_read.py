"""The GDS-II reader in the editor on the null display: "calma read" of
streams written by KLayout (placements in every orientation, arrays,
polygons, paths with each end type, texts, magnification and odd angles,
and a random layout compared with KLayout's own reading of it), and of
streams built here record by record for what KLayout does not write
(boxes, nodes, duplicate structures, references to ancestors, label texts
that need repair, array separations that do not divide, other units) and
for damaged streams: truncated, with bad lengths, unknown records, random
corruption.  Each read is saved and the cell files are checked whole."""

import json
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

from gdsstream import (BGNLIB, BOUNDARY, BOX, BOXTYPE, DATATYPE, ENDEL, LAYER, NODE, NODETYPE, PATH,
                       PATHTYPE, PROPATTR, PROPVALUE, SNAME, SREF, UNITS, WIDTH, aref, boundary,
                       i2, i4, library, points, r8, rec, rectangle, sref, string, structure, text)
from readtest import ReadCase, UNIT_STYLES, rect_squares, stair_points, technology
from zamixtest import program

HERE = os.path.dirname(os.path.abspath(__file__))
KLAYOUT = shutil.which("klayout")


def rects(**layers):
    return {k: sorted(v) for k, v in layers.items()}


def ERR(cell):
    return 'Error while reading cell "%s": ' % cell


def without_ids(uses):
    """Uses with their identifiers left out, sorted."""
    return sorted([re.sub(r"^(use \S+) \S+$", r"\1", u[0])] + u[1:] for u in uses)


class GdsRead(ReadCase):

    def read_gds(self, data, name="t.strm", **kw):
        with open(os.path.join(self.cwd, name), "wb") as f:
            f.write(data)
        kw.setdefault("save_as", "edit")
        return self.read_back("calma read " + name[:-5] if name.endswith(".strm")
                              else "calma read " + name, **kw)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
@unittest.skipUnless(KLAYOUT, "klayout is not installed")
class KLayoutStreams(GdsRead):
    """Streams that KLayout writes, read through the default technology."""

    @classmethod
    def setUpClass(cls):
        cls.streams = tempfile.mkdtemp(prefix="zamixgds-")
        subprocess.run([KLAYOUT, "-b", "-rd", "dir=" + cls.streams, "-r",
                        os.path.join(HERE, "klayout_gds_cases.py")], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.streams, ignore_errors=True)

    def read_stream(self, name):
        shutil.copy(os.path.join(self.streams, name), self.cwd)
        return self.read_back("calma read " + name, save_as="edit")

    def test_hierarchy_orientations_arrays_polygons_paths(self):
        r, cells = self.read_stream("hier.gds")
        self.assertIn("Library written using GDS-II Release 6.0\nLibrary name: LIB\n"
                      'Reading "LEAF".\nReading "TOP".\n', r.out)
        self.assertEqual(r.err, ERR("TOP") + "Warning: pathtype 1 unsupported.\n")
        self.assertEqual(sorted(cells), ["LEAF", "TOP", "edit"])
        self.assertEqual(cells["LEAF"], (rects(metal1=[(0, 0, 2, 2)]), [],
                                         ["rlabel metal1 1 1 1 1 6 A"]))
        paint, uses, labels = cells["TOP"]
        self.assertEqual(paint, rects(
            polysilicon=[(0, -10, 10, -5), (0, -5, 5, -2)],
            # Flush ends; half a width beyond them for every other end type
            # (round and custom extensions included); joints covered.
            metal2=[(0, -21, 10, -19), (-1, -26, 11, -24), (-1, -31, 11, -29),
                    (-1, -36, 11, -34), (0, -46, 11, -44), (9, -44, 11, -40)]))
        box = "box 0 0 2 2"
        self.assertEqual(without_ids(uses), sorted([
            ["use LEAF", "transform 1 0 10 0 1 0", box],
            ["use LEAF", "transform 0 -1 20 1 0 0", box],      # R90
            ["use LEAF", "transform -1 0 30 0 -1 0", box],     # R180
            ["use LEAF", "transform 0 1 40 -1 0 0", box],      # R270
            ["use LEAF", "transform 1 0 50 0 -1 0", box],      # mirrored in x
            ["use LEAF", "transform -1 0 60 0 1 0", box],      # mirrored in y
            ["use LEAF", "transform 0 1 70 1 0 0", box],       # mirrored at 45 degrees
            ["use LEAF", "transform 0 -1 80 -1 0 0", box],     # mirrored at 135 degrees
            ["use LEAF", "array 0 2 5 0 1 3", "transform 1 0 0 0 1 20", box],
            # A turned array: separations in the cell's own frame.
            ["use LEAF", "array 0 2 5 0 1 3", "transform 0 -1 0 1 0 40", box],
        ]))
        ids = [u[0].split()[2] for u in uses]
        self.assertEqual(len(set(ids)), len(ids))
        self.assertEqual(labels, [])
        self.assertEqual(cells["edit"], ({}, [], []))

    def test_magnification_and_odd_angles(self):
        r, cells = self.read_stream("trans.gds")
        # The magnification message has no line break of its own.
        self.assertEqual(r.err, ERR("TOP") + "Magnification ignored for subcell LEAF"
                         + ERR("TOP") + "Magnification ignored for subcell LEAF"
                         + ERR("TOP") + "Non-Manhattan angle (45) in transform\n"
                         "    Rounding to 90 degrees.\n")
        self.assertEqual(without_ids(cells["TOP"][1]), sorted([
            ["use LEAF", "transform 1 0 0 0 1 0", "box 0 0 2 1"],
            ["use LEAF", "transform 0 -1 10 1 0 0", "box 0 0 2 1"],
            ["use LEAF", "transform -1 0 20 0 1 0", "box 0 0 2 1"],
        ]))

    def compare_with_klayout(self, stream, cells, layers):
        """Our cells flattened from TOP against KLayout's reading of the
        stream: no area of the layers may differ."""
        gds_layer = {"metal1": 49, "metal2": 51}
        ours = {}
        for name, (paint, uses, _) in cells.items():
            cell = {"rects": {str(gds_layer[k]): v for k, v in paint.items()}, "uses": []}
            for u in uses:
                use = {"cell": u[0].split()[1]}
                for line in u[1:]:
                    words = line.split()
                    if words[0] == "array":
                        use["array"] = [int(v) for v in words[1:]]
                    elif words[0] == "transform":
                        use["transform"] = [int(v) for v in words[1:]]
                cell["uses"].append(use)
            ours[name] = cell
        with open(os.path.join(self.cwd, "ours.json"), "w") as f:
            json.dump(ours, f)
        result = os.path.join(self.cwd, "result.json")
        subprocess.run([KLAYOUT, "-b", "-rd", "gds=" + os.path.join(self.cwd, stream),
                        "-rd", "cells=" + os.path.join(self.cwd, "ours.json"), "-rd", "top=TOP",
                        "-rd", "out=" + result, "-r", os.path.join(HERE, "klayout_gds_compare.py")],
                       check=True)
        with open(result) as f:
            compared = json.load(f)
        self.assertEqual(sorted(compared), layers)
        for layer, c in compared.items():
            self.assertGreater(c["area"], 0, layer)
            self.assertEqual(c["xor_area"], 0, layer)
        return ours

    def test_random_layout_matches_klayouts_reading(self):
        r, cells = self.read_stream("random.gds")
        self.assertEqual(r.err, "")
        ours = self.compare_with_klayout("random.gds", cells, ["49", "51"])
        self.assertGreater(len(ours["TOP"]["rects"]["49"]), 500)
        self.assertEqual(len(ours["TOP"]["uses"]), 1)

    def test_skewed_arrays_match_klayouts_reading(self):
        """Every element of an array whose vectors are not along the axes
        lies where KLayout puts it."""
        r, cells = self.read_stream("arrays.gds")
        self.assertEqual(r.err, "".join(
            ERR("TOP") + "Array of LEAF is skewed: read as %s.\n" % what
            for what in ("3 arrays", "3 arrays", "4 uses")), r)
        ours = self.compare_with_klayout("arrays.gds", cells, ["49"])
        # Two plain arrays, three split into 3 + 3 arrays and 4 uses.
        self.assertEqual(len(ours["TOP"]["uses"]), 12)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class BuiltStreams(GdsRead):
    """Streams built record by record, read through a style whose read unit
    is the layout unit (a database unit of 1e-8 meters is one CIF unit)."""
    tech = "ciftest"
    tech_text = technology("ciftest", UNIT_STYLES)

    def test_elements(self):
        data = library(structure(
            "A",
            rectangle(49, 0, 0, 10, 4),
            # A box element; a box of four points is refused.
            rec(BOX, 0) + rec(LAYER, 2, i2(51)) + rec(BOXTYPE, 2, i2(0))
            + points(0, 10, 6, 10, 6, 16, 0, 16, 0, 10) + rec(ENDEL, 0),
            rec(BOX, 0) + rec(LAYER, 2, i2(51)) + rec(BOXTYPE, 2, i2(0))
            + points(0, 10, 6, 10, 6, 16, 0, 16) + rec(ENDEL, 0),
            # A diagonal edge: stair steps, counted.
            boundary(46, 3, 20, 0, 23, 0, 20, 3, 20, 0),
            # Records the reader does not take are passed over.
            rec(BOUNDARY, 0) + rec(38, 1, i2(0)) + rec(LAYER, 2, i2(49))
            + rec(DATATYPE, 2, i2(0)) + points(30, 0, 32, 0, 32, 2, 30, 2, 30, 0)
            + rec(PROPATTR, 2, i2(1)) + string(PROPVALUE, "x") + rec(ENDEL, 0),
            rec(NODE, 0) + rec(LAYER, 2, i2(1)) + rec(NODETYPE, 2, i2(0)) + points(0, 0)
            + rec(ENDEL, 0),
            # Paths: type 0 with a bend, type 2, none without width.
            rec(PATH, 0) + rec(LAYER, 2, i2(51)) + rec(DATATYPE, 2, i2(0))
            + rec(PATHTYPE, 2, i2(0)) + rec(WIDTH, 3, i4(10))
            + points(0, 100, 100, 100, 100, 150) + rec(ENDEL, 0),
            rec(PATH, 0) + rec(LAYER, 2, i2(51)) + rec(DATATYPE, 2, i2(0))
            + rec(PATHTYPE, 2, i2(2)) + rec(WIDTH, 3, i4(10)) + points(0, 200, 100, 200)
            + rec(ENDEL, 0),
            rec(PATH, 0) + rec(LAYER, 2, i2(51)) + rec(DATATYPE, 2, i2(0))
            + points(0, 300, 100, 300) + rec(ENDEL, 0),
            # Texts: repaired characters; on an unmapped layer, on space; on
            # an ignored layer, none.
            text(49, 0, 2, 2, "VDD\r"),
            text(49, 0, 3, 3, "a b\x01"),
            text(7, 0, 40, 40, "lost"),
            text(63, 0, 5, 5, "ignored"),
            # An unmapped layer, reported once for the structure.
            rectangle(8, 0, 0, 1, 1), rectangle(8, 5, 5, 6, 6),
        ), structure("B", rectangle(8, 0, 0, 1, 1)))
        r, cells = self.read_gds(data)
        self.assertEqual(r.err, "".join([
            ERR("A") + "Box doesn't have 5 points.\n",
            ERR("A") + "NODE elements not supported: skipping.\n",
            "Warning:  weird characters fixed in label 'VDD'\n",
            "    (algorithm used:  trailing <CR> dropped, <CR> and ' ' changed to '_', \n"
            "    other non-printables changed to '?')\n",
            "Warning:  weird characters fixed in label 'a_b?'\n",
            ERR("A") + "Label on unknown layer/datatype, layer=7 type=0\n",
            ERR("A") + "Unknown layer/datatype in boundary, layer=8 type=0\n",
            ERR("B") + "Unknown layer/datatype in boundary, layer=8 type=0\n",
        ]))
        self.assertIn('Reading "A".\n    1 non-Manhattan paths converted to stair-steps.\n'
                      'Reading "B".\n', r.out)
        paint, uses, labels = cells["A"]
        self.assertEqual(paint, rects(
            metal1=[(0, 0, 10, 4), (30, 0, 32, 2)],
            metal2=[(0, 10, 6, 16), (0, 95, 105, 105), (95, 105, 105, 150),
                    (-5, 195, 105, 205)],
            polysilicon=[(20, 0, 22, 1), (20, 1, 21, 3)]))
        self.assertEqual(sorted(labels), sorted([
            "rlabel metal1 2 2 2 2 6 VDD", "rlabel metal1 3 3 3 3 6 a_b?",
            "rlabel space 40 40 40 40 6 lost"]))

    def test_wide_diagonal_paths_cost_their_steps(self):
        """Paths 41 units wide over diagonals of hundreds of stair steps, with
        flush and extended ends and turns: read in seconds (one rectangle a
        step, each painted alone, cost the width in tiles for every step),
        and what they paint is the union of the rectangles of the stepped
        path, as a raster of the rectangles shows."""
        import time
        paths = [(0, [(0, 0), (600, 450), (900, 450), (300, 0)]),
                 (2, [(0, 1000), (500, 1600), (500, 1100), (-300, 1900)])]
        width = 41
        data = library(structure("P", *[
            rec(PATH, 0) + rec(LAYER, 2, i2(49)) + rec(DATATYPE, 2, i2(0))
            + rec(PATHTYPE, 2, i2(t)) + rec(WIDTH, 3, i4(width))
            + points(*[c for p in pts for c in p]) + rec(ENDEL, 0) for t, pts in paths]))
        start = time.monotonic()
        r, cells = self.read_gds(data)
        self.assertLess(time.monotonic() - start, 20)
        self.assertIn("2 non-Manhattan paths converted to stair-steps.", r.out)

        covered = set()
        half = width // 2
        for t, pts in paths:
            path = stair_points(pts, 1)
            path = [p for i, p in enumerate(path) if i == 0 or p != path[i - 1]]
            segs = list(zip(path, path[1:]))
            for k, (a, b) in enumerate(segs):
                first, last = k == 0, k == len(segs) - 1
                ext_a = 0 if first and t == 0 else half
                ext_b = 0 if last and t == 0 else half
                if not first and not last:
                    box = (min(a[0], b[0]) - half, min(a[1], b[1]) - half,
                           max(a[0], b[0]) + half, max(a[1], b[1]) + half)
                elif a[1] != b[1]:
                    lo, hi = (ext_a, ext_b) if a[1] <= b[1] else (ext_b, ext_a)
                    box = (a[0] - half, min(a[1], b[1]) - lo, b[0] + half, max(a[1], b[1]) + hi)
                else:
                    lo, hi = (ext_a, ext_b) if a[0] <= b[0] else (ext_b, ext_a)
                    box = (min(a[0], b[0]) - lo, a[1] - half, max(a[0], b[0]) + hi, b[1] + half)
                for x in range(box[0], box[2]):
                    for y in range(box[1], box[3]):
                        covered.add((x, y))
        got = rect_squares(cells["P"][0]["metal1"])
        self.assertEqual(len(got ^ covered), 0)

    def test_structures_and_references(self):
        data = library(
            # A reference before the definition; the later structure fills it.
            structure("TOP", sref("LEAF", 100, 0), sref("TOP", 0, 0),
                      sref("LEAF", 0, 50, strans=0x8000, angle=90.0),
                      sref("LEAF", 0, 60, strans=0, angle=-90.0),
                      sref("LEAF", 0, 70, strans=0, angle=360.0),
                      sref("GHOST", 0, 80)),
            structure("LEAF", rectangle(49, 0, 0, 4, 2), sref("MID", 0, 0)),
            structure("MID", sref("LEAF", 0, 0)),
            # Another structure named LEAF, after one named LEAF_1.
            structure("LEAF_1", rectangle(49, 0, 0, 9, 9)),
            structure("LEAF", rectangle(49, 0, 0, 7, 7)))
        r, cells = self.read_gds(data)
        self.assertEqual(r.err, "".join([
            "Cell TOP is an ancestor of TOP and can't be used as a subcell.\n(Use skipped)\n",
            "Cell LEAF is an ancestor of MID and can't be used as a subcell.\n(Use skipped)\n",
            'Cell "LEAF" was already defined in this file.\nGiving this cell a new name: '
            "LEAF_2\n",
            "cell GHOST was used but not defined.\n",
            "File GHOST.zmx couldn't be found\n",
        ]))
        self.assertEqual(sorted(cells), ["GHOST", "LEAF", "LEAF_1", "LEAF_2", "MID", "TOP", "edit"])
        self.assertEqual(cells["LEAF"][0], rects(metal1=[(0, 0, 4, 2)]))
        self.assertEqual(without_ids(cells["LEAF"][1]),
                         [["use MID", "transform 1 0 0 0 1 0", "box 0 0 1 1"]])
        self.assertEqual(cells["MID"][1], [])
        self.assertEqual(cells["LEAF_1"][0], rects(metal1=[(0, 0, 9, 9)]))
        self.assertEqual(cells["LEAF_2"][0], rects(metal1=[(0, 0, 7, 7)]))
        self.assertEqual(without_ids(cells["TOP"][1]), sorted([
            ["use LEAF", "transform 1 0 100 0 1 0", "box 0 0 4 2"],
            ["use LEAF", "transform 0 1 0 1 0 50", "box 0 0 4 2"],
            ["use LEAF", "transform 0 1 0 -1 0 60", "box 0 0 4 2"],
            ["use LEAF", "transform 1 0 0 0 1 70", "box 0 0 4 2"],
            ["use GHOST", "transform 1 0 0 0 1 80", "box 0 0 1 1"],
        ]))

    def test_arrays_and_reference_points(self):
        # Style "ten": ten CIF units to the layout unit.
        leaf = structure("LEAF", rectangle(49, 0, 0, 10, 10))
        cases = [
            (aref("LEAF", 3, 2, 0, 0, 300, 0, 0, 200), "array 0 2 10 0 1 10", ""),
            (aref("LEAF", 3, 2, 0, 0, 310, 0, 0, 210), "array 0 2 11 0 1 11",
             ERR("TOP") + "# cols doesn't divide displacement ref pt\n    31 / 3 -> 11\n"
             + ERR("TOP") + "# rows doesn't divide displacement ref pt\n    21 / 2 -> 11\n"),
            # A reference point off the grid.
            (sref("LEAF", 155, 200), None,
             ERR("TOP") + "SREF/AREF ref point doesn't scale exactly\n"
             "    (155,200) / 10 = (16,20)\n"),
            (rec(SREF, 0) + string(SNAME, "LEAF") + points() + rec(ENDEL, 0), None,
             ERR("TOP") + "Missing reference points in SREF/AREF (using 0,0)\n"),
            (rec(SREF, 0) + string(SNAME, "LEAF") + points(10, 10, 20, 20, 30, 30, 40, 40)
             + rec(ENDEL, 0), None, ERR("TOP") + "Too many points (4) in SREF/AREF\n"),
        ]
        for element, array, err in cases:
            with self.subTest(err=err, array=array):
                r, cells = self.read_gds(library(leaf, structure("TOP", element)),
                                         before=["cif istyle ten"])
                self.assertEqual(r.err, err)
                (use,) = cells["TOP"][1]
                if array:
                    self.assertEqual(use[1:], [array, "transform 1 0 0 0 1 0", "box 0 0 1 1"])
                else:
                    self.assertEqual(len(use), 3)

    def test_arrays_with_exchanged_or_skewed_vectors(self):
        leaf = structure("LEAF", rectangle(49, 0, 0, 10, 10))
        use = "use LEAF"
        skewed = ERR("TOP") + "Array of LEAF is skewed: read as %s.\n"
        cases = [
            # Columns along y, rows along x: the transposed array.
            (aref("LEAF", 2, 3, 0, 0, 0, 2000, 3000, 0), "",
             [[use, "array 0 2 1000 0 1 1000", "transform 1 0 0 0 1 0"]]),
            # Skewed columns, rows along y: one array of rows per column.
            (aref("LEAF", 3, 2, 0, 0, 300, 30, 0, 200), skewed % "3 arrays",
             [[use, "array 0 0 0 0 1 100", "transform 1 0 %d 0 1 %d" % (100 * i, 10 * i)]
              for i in range(3)]),
            # Skewed rows, columns along x.
            (aref("LEAF", 2, 2, 0, 0, 200, 0, 20, 200), skewed % "2 arrays",
             [[use, "array 0 1 100 0 0 0", "transform 1 0 %d 0 1 %d" % (10 * j, 100 * j)]
              for j in range(2)]),
            # Both skewed: single uses.
            (aref("LEAF", 2, 2, 0, 0, 200, 20, 20, 200), skewed % "4 uses",
             [[use, "transform 1 0 %d 0 1 %d" % (100 * i + 10 * j, 10 * i + 100 * j)]
              for i in range(2) for j in range(2)]),
        ]
        for element, err, want in cases:
            with self.subTest(err=err, want=want):
                r, cells = self.read_gds(library(leaf, structure("TOP", element)))
                self.assertEqual(r.err, err)
                self.assertEqual(without_ids(cells["TOP"][1]),
                                 sorted(u + ["box 0 0 10 10"] for u in want))

    def test_deep_chains_in_either_order(self):
        """A chain of references read from the top down (each structure
        refers to one not read yet) and from the bottom up: every cell's box
        holds the whole chain below it, and the ancestor check still refuses
        a reference back up the chain."""
        depth = 300
        chain = [structure("C%d" % i, rectangle(49, 0, 0, 4, 4),
                           *([sref("C%d" % (i + 1), 10, 0)] if i + 1 < depth else []))
                 for i in range(depth)]
        loop = [structure("X", sref("C0", 0, 0), sref("Y", 0, 0)),
                structure("Y", sref("X", 0, 0))]
        for order in (chain + loop, (chain + loop)[::-1]):
            r, cells = self.read_gds(library(*order))
            self.assertRegex(r.err, r"^Cell (X is an ancestor of Y|Y is an ancestor of X) and "
                             r"can't be used as a subcell\.\n\(Use skipped\)\n$")
            for i in (0, 1, depth - 2):
                self.assertEqual(without_ids(cells["C%d" % i][1]), [[
                    "use C%d" % (i + 1), "transform 1 0 10 0 1 0",
                    "box 0 0 %d 4" % (10 * (depth - i - 2) + 4)]], i)
            self.assertIn(["use C0", "transform 1 0 0 0 1 0",
                           "box 0 0 %d 4" % (10 * (depth - 1) + 4)], without_ids(cells["X"][1]))

    def test_what_is_read_is_saved_so_that_it_reads_back(self):
        """An empty structure name, and texts and references beyond the
        coordinate limit: each is reported, and the saved cells load again
        without a complaint."""
        far = 100000000
        data = library(
            structure("", rectangle(49, 0, 0, 4, 4)),
            structure("TOP", sref("", 10, 0), sref("", far, 0), sref("", 0, -far),
                      aref("", 2, 1, 0, 0, 2 * far, 0, 0, 0),
                      text(49, 0, 2, 2, "in"), text(49, 0, far, 2, "out"),
                      text(49, 0, 2, -far, "down")))
        r, cells = self.read_gds(data)
        beyond = ERR("TOP") + ("Reference to _unnamed_ reaches beyond the coordinate limit "
                               "(67108858); skipped.\n")
        self.assertEqual(r.err, "".join([
            ERR("(UNNAMED)") + "Cell name is empty; read as _unnamed_.\n",
            beyond, beyond, beyond,
            ERR("TOP") + 'Text "out" lies beyond the coordinate limit (67108858); skipped.\n',
            ERR("TOP") + 'Text "down" lies beyond the coordinate limit (67108858); skipped.\n',
        ]))
        self.assertEqual(cells["_unnamed_"][0], rects(metal1=[(0, 0, 4, 4)]))
        self.assertEqual(without_ids(cells["TOP"][1]),
                         [["use _unnamed_", "transform 1 0 10 0 1 0", "box 0 0 4 4"]])
        self.assertEqual(cells["TOP"][2], ["rlabel space 2 2 2 2 6 in"])
        r = self.zamix(":load TOP\n:select cell _unnamed__0\n:what\n:quit\n",
                       args=["-d", "NULL", "-T", self.tech])
        self.assertEqual(r.err, "", r)

    def test_units_and_versions(self):
        leaf = structure("LEAF", rectangle(49, 0, 0, 30, 20), text(49, 0, 25, 17, "T"))
        cases = [
            # A database unit of 1e-9 meters is a tenth of a CIF unit.
            (1e-9, 3, "3.0", (0, 0, 3, 2)),
            (1e-8, 600, "6.0", (0, 0, 30, 20)),
            # 1e-6 meters: a hundred CIF units.
            (1e-6, 605, "6.5", (0, 0, 3000, 2000)),
        ]
        for meters, version, release, rect in cases:
            with self.subTest(meters=meters):
                r, cells = self.read_gds(library(leaf, meters=meters, version=version))
                self.assertIn("Library written using GDS-II Release %s\n" % release, r.out)
                self.assertEqual(cells["LEAF"][0], rects(metal1=[rect]))
        # Label points are divided by the style's scale, truncating.
        r, cells = self.read_gds(library(leaf), before=["cif istyle ten"])
        self.assertEqual(cells["LEAF"][2], ["rlabel metal1 2 1 2 1 6 T"])
        # A unit that is no size at all gives no scale: nothing is read.
        r, cells = self.read_gds(library(leaf, meters=0.0))
        self.assertIn(ERR("(UNNAMED)") + "The database unit (0 meters) can't be read; "
                      "giving up.\n", r.err)
        self.assertNotIn("LEAF", cells)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class DamagedStreams(GdsRead):
    """Damaged streams are reported and never end the editor."""
    tech = "ciftest"
    tech_text = technology("ciftest", UNIT_STYLES)

    GOOD = library(
        structure("LEAF", rectangle(49, 0, 0, 10, 10), text(49, 0, 5, 5, "L"),
                  rec(PATH, 0) + rec(LAYER, 2, i2(49)) + rec(DATATYPE, 2, i2(0))
                  + rec(WIDTH, 3, i4(4)) + points(0, 20, 40, 20, 40, 60) + rec(ENDEL, 0)),
        structure("TOP", aref("LEAF", 2, 2, 0, 0, 200, 0, 0, 200),
                  sref("LEAF", 500, 0, strans=0x8000, angle=90.0)))

    def test_missing_header_and_unknown_records(self):
        cases = [
            (self.GOOD[6:], ERR("(UNNAMED)") + "Unexpected record type in input: \n"
             "    Expected HEADER record but got BGNLIB.\n", []),
            # An unknown record inside a structure ends its elements.
            (library(structure("A", rectangle(49, 0, 0, 2, 2), rec(60, 0),
                               rectangle(49, 5, 5, 6, 6)), structure("B")),
             ERR("A") + "Unexpected record type in input: \n"
             "    Expected ENDSTR record but got 60.\n", ["A", "B"]),
            # After the last structure ENDLIB must come.
            (library(structure("A"))[:-4] + rec(BGNLIB, 2, i2(0)),
             ERR("A") + "Unexpected record type in input: \n"
             "    Expected ENDLIB record but got BGNLIB.\n", ["A"]),
        ]
        for data, err, names in cases:
            with self.subTest(err=err):
                r, cells = self.read_gds(data)
                self.assertEqual(r.err, err)
                self.assertEqual(sorted(cells), sorted(names + ["edit"]))
        self.assertEqual(cells["A"][0], {})

    def test_truncated_streams(self):
        """Every prefix of a stream: the cells read so far are kept."""
        data = self.GOOD
        cut_points = sorted(set(range(0, len(data), 7)) | {len(data) - 4, len(data) - 1})
        for n in cut_points:
            with self.subTest(length=n):
                r, cells = self.read_gds(data[:n])
                self.assertNotIn("runtime error", r.err)
        r, cells = self.read_gds(data[:len(data) - 4])
        self.assertEqual(r.err, ERR("TOP") + "Unexpected EOF.\n")
        self.assertEqual(without_ids(cells["TOP"][1]), sorted([
            ["use LEAF", "array 0 1 100 0 1 100", "transform 1 0 0 0 1 0", "box 0 0 42 60"],
            ["use LEAF", "transform 0 1 500 1 0 0", "box 0 0 42 60"]]))
        # Cut inside the UNITS record, as every other cut is reported.
        units = data.index(rec(UNITS, 5, r8(0.001) + r8(1e-8)))
        for n in (units + 4, units + 12, units + 19):
            r, cells = self.read_gds(data[:n])
            self.assertEqual(r.err, ERR("(UNNAMED)") + "Unexpected EOF.\n")

    def test_bad_lengths_and_corruption(self):
        """Record lengths below the header, beyond the file, odd; then random
        corruption of every kind.  Each read ends and the editor goes on."""
        good = self.GOOD
        variants = [
            good[:40] + b"\x00\x00" + good[42:],
            good[:40] + b"\x00\x02" + good[42:],
            good[:40] + b"\xff\xff" + good[42:],
            good[:60] + b"\x00\x05" + good[62:],
        ]
        rnd = random.Random(11)
        for _ in range(60):
            b = bytearray(good)
            for _ in range(rnd.randint(1, 6)):
                i = rnd.randrange(len(b))
                b[i] = rnd.choice([0, 0xff, rnd.randrange(256), b[i] ^ (1 << rnd.randrange(8))])
            variants.append(bytes(b))
        for data in variants:
            r, cells = self.read_gds(data)
            self.assertNotIn("runtime error", r.err)
            self.assertNotIn("Sanitizer", r.err)
        # The editor still works after a damaged read.
        r = self.zamix(":calma read t\n:paint m1\n:save after\n:quit\nyes\n",
                       args=["-d", "NULL", "-T", self.tech])
        self.assertEqual(r.status, 0, r)
        self.assertTrue(os.path.exists(os.path.join(self.cwd, "after.zmx")))


if __name__ == "__main__":
    unittest.main()

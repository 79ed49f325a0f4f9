"""The GDS-II writer in the editor on the null display.  The streams are
read by KLayout and by gdspy: cell names, hierarchy, transforms and array
steps as the cells have them, per layer the flattened geometry of the CIF
written in the same style and of the raster model, labels at their places.
A record-level reader written here from the stream format checks the order
and the lengths of the records; streams read back with "calma read" give
the cells' paint, uses and labels again.  Then the names the format cannot
hold, the transforms and arrays of references, labels, and writes that
fail."""

import os
import re
import struct
import unittest

from readtest import cell_of
from test_cif_write import BIG, HIER, INV, LEAF, SCMOS, quiet
from writetest import (KLAYOUT, Cell, Model, Use, elements, flatten, klayout_read, nonzero,
                       paint_pixels, technology, write_cells)
from zamixtest import ZamixCase, program

try:
    import gdspy
except ImportError:
    gdspy = None

CALMA_OF = {l["calma"]: l["name"] for l in SCMOS.styles["lambda=1.0"]["layers"]}

# ---- an independent reader of the stream format ----

NAMES = {0: "HEADER", 1: "BGNLIB", 2: "LIBNAME", 3: "UNITS", 4: "ENDLIB", 5: "BGNSTR",
         6: "STRNAME", 7: "ENDSTR", 8: "BOUNDARY", 10: "SREF", 11: "AREF", 12: "TEXT",
         13: "LAYER", 14: "DATATYPE", 16: "XY", 17: "ENDEL", 18: "SNAME", 19: "COLROW",
         22: "TEXTTYPE", 25: "STRING", 26: "STRANS", 28: "ANGLE"}
# The data type each record must carry: 0 none, 1 bits, 2 two-byte and 3
# four-byte integers, 5 eight-byte reals, 6 text.
DATATYPE = {"HEADER": 2, "BGNLIB": 2, "LIBNAME": 6, "UNITS": 5, "ENDLIB": 0, "BGNSTR": 2,
            "STRNAME": 6, "ENDSTR": 0, "BOUNDARY": 0, "SREF": 0, "AREF": 0, "TEXT": 0,
            "LAYER": 2, "DATATYPE": 2, "XY": 3, "ENDEL": 0, "SNAME": 6, "COLROW": 2,
            "TEXTTYPE": 2, "STRING": 6, "STRANS": 1, "ANGLE": 5}


def real8(b):
    """An eight-byte real: sign, excess-64 exponent of 16, 56-bit fraction."""
    sign = -1 if b[0] & 0x80 else 1
    exponent = (b[0] & 0x7F) - 64
    fraction = int.from_bytes(b[1:8], "big") / 2 ** 56
    return sign * fraction * 16.0 ** exponent


def records(data):
    """(name, data type, payload) of every record; the lengths must tile
    the stream exactly."""
    out, i = [], 0
    while i < len(data):
        assert i + 4 <= len(data), "a header cut short at %d" % i
        length, rtype, dtype = struct.unpack(">HBB", data[i:i + 4])
        assert length >= 4 and length % 2 == 0, "record length %d at %d" % (length, i)
        assert i + length <= len(data), "a record running past the end at %d" % i
        name = NAMES.get(rtype, str(rtype))
        assert DATATYPE.get(name) == dtype, "%s with data type %d" % (name, dtype)
        out.append((name, data[i + 4:i + length]))
        i += length
    return out


def i2s(b):
    return list(struct.unpack(">%dh" % (len(b) // 2), b))


def i4s(b):
    return list(struct.unpack(">%di" % (len(b) // 4), b))


def text(b):
    return b.rstrip(b"\0").decode("ascii")


class Stream:
    """A library parsed by the grammar of the format: its structures in
    order, each with its references, boundaries and texts."""

    def __init__(self, data):
        rec = records(data)
        self.raw = rec
        pos = [0]

        def take(*names):
            name, payload = rec[pos[0]]
            assert name in names, "expected %s, found %s at record %d" % (names, name, pos[0])
            pos[0] += 1
            return name, payload

        _, h = take("HEADER")
        self.version = i2s(h)
        _, d = take("BGNLIB")
        assert len(d) == 24
        self.libdates = i2s(d)
        _, n = take("LIBNAME")
        self.libname = text(n)
        _, u = take("UNITS")
        self.units_bytes = u
        self.units = (real8(u[:8]), real8(u[8:]))
        self.structures = []
        while True:
            name, payload = take("BGNSTR", "ENDLIB")
            if name == "ENDLIB":
                break
            assert len(payload) == 24
            dates = i2s(payload)
            _, sn = take("STRNAME")
            s = {"name": text(sn), "dates": dates, "refs": [], "boundaries": [], "texts": []}
            while True:
                name, payload = take("SREF", "AREF", "BOUNDARY", "TEXT", "ENDSTR")
                if name == "ENDSTR":
                    break
                if name in ("SREF", "AREF"):
                    _, sname = take("SNAME")
                    _, strans = take("STRANS")
                    assert len(strans) == 2
                    ref = {"kind": name, "cell": text(sname), "strans": i2s(strans)[0] & 0xFFFF,
                           "angle": 0.0}
                    nxt, payload = take("ANGLE", "COLROW", "XY")
                    if nxt == "ANGLE":
                        assert len(payload) == 8
                        ref["angle"] = real8(payload)
                        nxt, payload = take("COLROW", "XY")
                    if nxt == "COLROW":
                        assert name == "AREF" and len(payload) == 4
                        ref["colrow"] = i2s(payload)
                        nxt, payload = take("XY")
                    assert len(payload) == (24 if name == "AREF" else 8)
                    ref["xy"] = i4s(payload)
                    s["refs"].append(ref)
                elif name == "BOUNDARY":
                    _, layer = take("LAYER")
                    _, dtype = take("DATATYPE")
                    _, xy = take("XY")
                    pts = i4s(xy)
                    assert len(pts) == 10 and pts[:2] == pts[8:], pts
                    s["boundaries"].append((i2s(layer)[0], i2s(dtype)[0], pts))
                else:
                    _, layer = take("LAYER")
                    _, ttype = take("TEXTTYPE")
                    _, xy = take("XY")
                    _, string = take("STRING")
                    assert len(string) % 2 == 0 and len(string) <= 32
                    s["texts"].append((i2s(layer)[0], i2s(ttype)[0], tuple(i4s(xy)), string))
                take("ENDEL")
            self.structures.append(s)
        assert pos[0] == len(rec), "records after ENDLIB"

    def structure(self, name):
        found = [s for s in self.structures if s["name"] == name]
        assert len(found) == 1, name
        return found[0]


def rects_of_boundaries(s):
    """Boundary rectangles of a structure, in layout units of 1000."""
    out = {}
    for layer, dtype, pts in s["boundaries"]:
        xs, ys = pts[0::2], pts[1::2]
        out.setdefault("%d/%d" % (layer, dtype), []).append(
            (min(xs) // 1000, min(ys) // 1000, max(xs) // 1000, max(ys) // 1000))
    return out


# ---- what KLayout should find of a use ----

def klayout_trans(t):
    """KLayout's rotation (degrees) and mirror of a transform (a, b, d, e)."""
    a, b, c, d, e, f = t
    return {(1, 0, 0, 1): (0, False), (0, -1, 1, 0): (90, False), (-1, 0, 0, -1): (180, False),
            (0, 1, -1, 0): (270, False), (1, 0, 0, -1): (0, True), (0, 1, 1, 0): (90, True),
            (-1, 0, 0, 1): (180, True), (0, -1, -1, 0): (270, True)}[(a, b, d, e)]


def expected_insts(cell, flatten_arrays=False):
    out = []
    for use in cell.uses:
        rot, mirror = klayout_trans(use.trans)
        a, b, c, d, e, f = use.trans
        if use.array and not flatten_arrays:
            xlo, xhi, xsep, ylo, yhi, ysep = use.array
            nx, ny = abs(xhi - xlo) + 1, abs(yhi - ylo) + 1
            inst = {"cell": use.child, "rot": rot, "mirror": mirror, "disp": [c * 1000, f * 1000],
                    "array": [nx, ny, [a * xsep * 1000, d * xsep * 1000],
                              [b * ysep * 1000, e * ysep * 1000]]}
            out.append(inst)
        else:
            for et in elements(use):
                out.append({"cell": use.child, "rot": rot, "mirror": mirror,
                            "disp": [et[2] * 1000, et[5] * 1000]})
    return out


def key(inst):
    """An instance for comparing; an array's two axes in either order (KLayout
    keeps a stream's rows first)."""
    array = inst.get("array")
    if array:
        array = sorted([(array[0], tuple(array[2])), (array[1], tuple(array[3]))])
    return (inst["cell"], inst["rot"], inst["mirror"], tuple(inst["disp"]), repr(array))


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CalmaWrite(ZamixCase):

    def run_lines(self, lines, args=(), env=None):
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\nyes\n"
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args), env=env)

    def stream(self, name):
        with open(os.path.join(self.cwd, name), "rb") as f:
            return Stream(f.read())

    @unittest.skipUnless(KLAYOUT, "KLayout is not installed")
    def test_hierarchy_as_klayout_reads_it(self):
        write_cells(self, HIER)
        r = self.run_lines(["load top", "cif write hier", "calma write hier", "calma flatten",
                            "calma write flat"])
        self.assertEqual(quiet(r.err), "", r)
        self.assertNotIn("problems occurred", r.out)
        model = Model(SCMOS, "lambda=1.0", flatten(HIER, "top"), 50)
        cif, gds, flat = klayout_read(self, [("hier.cif", model.written(), None),
                                             ("hier.strm", model.written(), 0),
                                             ("flat.strm", None, 1)], alias=CALMA_OF)
        for d in (gds, flat):
            self.assertEqual(nonzero(d.get("xor_model", {})), {})
            self.assertEqual(nonzero(d["xor_other"]), {})
            self.assertEqual(d["tops"], ["top"])
            self.assertEqual(sorted(d["cells"]), sorted(HIER))
        for name, cell in HIER.items():
            with self.subTest(cell=name):
                self.assertEqual(sorted(map(key, gds["cells"][name]["insts"])),
                                 sorted(map(key, expected_insts(cell))))
                self.assertEqual(sorted(map(key, flat["cells"][name]["insts"])),
                                 sorted(map(key, expected_insts(cell, True))))
        # Labels at their places, on their types' layers.
        self.assertEqual(gds["cells"]["leaf"]["texts"], [["CMF", "in", 1000, 7000]])

    @unittest.skipUnless(gdspy, "gdspy is not installed")
    def test_hierarchy_as_gdspy_reads_it(self):
        write_cells(self, HIER)
        r = self.run_lines(["load top", "calma write hier"])
        self.assertEqual(quiet(r.err), "", r)
        lib = gdspy.GdsLibrary()
        lib.read_gds(os.path.join(self.cwd, "hier.strm"), units="import")
        self.assertAlmostEqual(lib.unit, 1e-6)
        self.assertAlmostEqual(lib.precision, 1e-9)
        self.assertEqual(sorted(lib.cell_dict), sorted(HIER))
        top = lib.cell_dict["top"]
        refs = sorted((r.ref_cell.name, tuple(r.origin), r.rotation or 0, bool(r.x_reflection),
                       getattr(r, "columns", 1), getattr(r, "rows", 1)) for r in top.references)
        want = []
        for use in HIER["top"].uses:
            rot, mirror = klayout_trans(use.trans)
            cols, rows = (1, 1)
            if use.array:
                xlo, xhi, _, ylo, yhi, _ = use.array
                cols, rows = abs(xhi - xlo) + 1, abs(yhi - ylo) + 1
            want.append((use.child, (float(use.trans[2]), float(use.trans[5])), rot, mirror,
                         cols, rows))
        self.assertEqual(refs, sorted(want))
        # The flattened masks: the model's area per layer (square microns,
        # the model's pixels half a micron wide).
        model = Model(SCMOS, "lambda=1.0", flatten(HIER, "top"), 50)
        polys = top.get_polygons(by_spec=True)
        for layer in model.style["layers"]:
            if layer["temp"]:
                continue
            spec = tuple(int(v) for v in layer["calma"].split("/"))
            area = model.layers[layer["name"]].sum() * 0.25
            got = gdspy.boolean(polys[spec], None, "or") if spec in polys else None
            with self.subTest(layer=layer["name"]):
                self.assertAlmostEqual(got.area() if got else 0, area, delta=1e-6)

    def test_records_in_order_with_their_lengths(self):
        # B used twice by the root and once by C, which the root uses once.
        cells = {"b": Cell({"metal1": [(0, 0, 2, 2)]}, labels=[("metal1", (1, 1, 2, 2), "VDD!"),
                                                             ("metal1", (0, 0, 0, 0), "x" * 40),
                                                             ("metal1", (1, 0, 1, 0), "abc")]),
                 "c": Cell({"metal2": [(0, 0, 3, 3)]}, uses=[Use("b", (1, 0, 5, 0, 1, 0))]),
                 "root": Cell({"pwell": [(0, 0, 1, 1)]}, uses=[
                     Use("b", (0, -1, 10, 1, 0, 20)), Use("c", (0, 1, 30, 1, 0, 0)),
                     Use("b", (1, 0, 40, 0, -1, 0)), Use("b", (-1, 0, 50, 0, 1, 0)),
                     Use("b", array=(0, 2, 10, 0, 1, 20))])}
        write_cells(self, cells)
        r = self.run_lines(["load root", "calma write s", "calma flatten", "calma write f"],
                           env=self.env(TZ="UTC0"))
        self.assertEqual(quiet(r.err), "", r)
        s = self.stream("s.strm")
        self.assertEqual(s.version, [3])
        self.assertEqual(s.libname, "root")
        self.assertEqual(s.units_bytes, bytes.fromhex("3E4189374BC6A7EF3944B82FA09B5A53"))
        self.assertAlmostEqual(s.units[0], 0.001)
        self.assertAlmostEqual(s.units[1], 1e-9)
        self.assertEqual([st["name"] for st in s.structures], ["b", "c", "root"])
        for st in s.structures:
            # Two dates: year since 1900, month, day, hour, minute, second.
            for d in (st["dates"][:6], st["dates"][6:]):
                self.assertTrue(1 <= d[1] <= 12 and 1 <= d[2] <= 31, d)
        # The first date is the cell's timestamp, 5 seconds into 1970.
        self.assertEqual(s.structure("b")["dates"][:6], [70, 1, 1, 0, 0, 5])
        b = s.structure("b")
        self.assertEqual(rects_of_boundaries(b), {"49/0": [(0, 0, 2, 2)]})
        self.assertEqual(sorted(b["texts"]), sorted([
            (49, 0, (1500, 1500), b"VDDX"),
            (49, 0, (0, 0), b"x" * 32),
            (49, 0, (1000, 0), b"abc\0")]))
        refs = [(ref["kind"], ref["cell"], ref["strans"], ref["angle"], ref.get("colrow"),
                 ref["xy"]) for ref in s.structure("root")["refs"]]
        self.assertEqual(sorted(refs, key=repr), sorted([
            ("SREF", "b", 0, 90.0, None, [10000, 20000]),
            ("SREF", "c", 0x8000, 90.0, None, [30000, 0]),
            ("SREF", "b", 0x8000, 0.0, None, [40000, 0]),
            ("SREF", "b", 0x8000, 180.0, None, [50000, 0]),
            ("AREF", "b", 0, 0.0, [3, 2], [0, 0, 30000, 0, 0, 40000]),
        ], key=repr))
        # Flattened arrays: one reference per element, x outside, y inside.
        arrays = [ref["xy"] for ref in self.stream("f.strm").structure("root")["refs"]
                  if ref["kind"] == "SREF" and ref["strans"] == 0 and ref["angle"] == 0]
        self.assertEqual(arrays, [[0, 0], [0, 20000], [10000, 0], [10000, 20000], [20000, 0],
                                  [20000, 20000]])

    def test_layers_and_labels_the_style_writes(self):
        """Boundaries only of layers that are not temporary and have a
        GDS-II number; texts of labels whose type has a label layer with a
        number, temporary or not, unless labels are switched off."""
        style = ("style g\n\tscalefactor 100\n\ttemplayer\tT\tmetal1\n\tcalma\t1\t0\n"
                 "\tlabels\tmetal1\n\tlayer\tA\tT\n\tlayer\tB\tmetal2\n\tcalma\t5\t7\n"
                 "\tlabels\tmetal2\n")
        self.write("gt.tech27", technology("gt", style))
        self.write("c.zmx", "zamix\ntech gt\ntimestamp 5\n<< metal1 >>\nrect 0 0 2 2\n"
                   "<< metal2 >>\nrect 0 0 4 4\n<< polysilicon >>\nrect 10 0 12 2\n"
                   "<< labels >>\nrlabel metal1 1 1 1 1 0 a\nrlabel metal2 3 3 3 3 0 b\n"
                   "rlabel polysilicon 11 1 11 1 0 c\n<< end >>\n")
        r = self.run_lines(["load c", "calma write on", "calma nolabels", "calma write off"],
                           args=("-T", "gt"))
        self.assertIn("Why assign a Calma number to a temporary layer?\n", r.err)
        self.assertIn("Why are you attaching labels to a temporary layer?\n", r.err)
        on = self.stream("on.strm").structure("c")
        self.assertEqual(rects_of_boundaries(on), {"5/7": [(0, 0, 4, 4)]})
        self.assertEqual(sorted(on["texts"]), [(1, 0, (1000, 1000), b"a\0"),
                                               (5, 7, (3000, 3000), b"b\0")])
        off = self.stream("off.strm").structure("c")
        self.assertEqual((rects_of_boundaries(off), off["texts"]), ({"5/7": [(0, 0, 4, 4)]}, []))

    def test_names_the_format_cannot_hold(self):
        """Names kept when legal, "XXXXX<n>" otherwise; names made one by
        upper-casing, or taken by a replacement, are told apart."""
        long32, long33 = "n" * 32, "m" * 33
        # Each cell's metal is as wide as its place in the list, to tell
        # the structures apart.
        children = [long32, long33, "inv-1", "inv1", "INV1", "XXXXX6", "XXXXX7"]
        cells = {n: Cell({"metal1": [(0, 0, i + 1, 1)]}) for i, n in enumerate(children)}
        cells["top"] = Cell(uses=[Use(n, (1, 0, 10 * i, 0, 1, 0)) for i, n in enumerate(children)])
        write_cells(self, cells)
        r = self.run_lines(["load top", "calma write lower", "calma nolower", "calma write upper"])
        for stream, lower in (("lower.strm", True), ("upper.strm", False)):
            s = self.stream(stream)
            # The structures come in the order the walk met the cells, the
            # root last; the root is 1, the others 2, 3, ... in that order.
            order = [children[rects_of_boundaries(st)["49/0"][0][2] - 1]
                     for st in s.structures[:-1]]
            self.assertEqual(sorted(order), sorted(children))
            taken, want, renamed = set(), {}, []
            for number, cell in [(1, "top")] + list(enumerate(order, 2)):
                legal = 0 < len(cell) <= 32 and re.fullmatch(r"[A-Za-z0-9$_]+", cell)
                name = (cell if lower else cell.upper()) if legal else "XXXXX%d" % number
                if name in taken:
                    wanted, k = name, 1
                    name = "XXXXX%d" % number
                    while name in taken:
                        name, k = "XXXXX%d_%d" % (number, k), k + 1
                    renamed.append((cell, wanted, name))
                taken.add(name)
                want[cell] = name
            with self.subTest(stream=stream):
                self.assertEqual(s.libname, want["top"])
                self.assertEqual([st["name"] for st in s.structures],
                                 [want[c] for c in order] + [want["top"]])
                self.assertEqual(sorted(ref["cell"] for ref in s.structures[-1]["refs"]),
                                 sorted(want[c] for c in children))
                for cell, wanted, name in renamed:
                    self.assertIn("Cell %s would have the stream name %s of another cell; it is "
                                  "written as %s.\n" % (cell, wanted, name), r.err)
        # Upper-casing made inv1 and INV1 one name: one of them was renamed.
        self.assertIn("would have the stream name INV1 of another cell", r.err)

    def test_read_back_gives_the_cells_again(self):
        """A table of cells written and read back through the input style of
        the same masks: paint, uses (turned, mirrored, arrays) and labels."""
        inv = INV
        wire = Cell({"metal1": [(0, 0, 10, 3)], "pwell": [(0, 5, 10, 15)],
                     "psubstratepcontact": [(3, 8, 7, 12)]}, labels=[("metal1", (5, 1, 5, 1), "w")])
        cells = {"inv": inv, "wire": wire,
                 "chip": Cell({"metal2": [(0, 50, 100, 53)]}, uses=[
                     Use("inv", uid="i0"),
                     Use("inv", (0, -1, 120, 1, 0, 0), uid="turned"),
                     Use("inv", (-1, 0, 200, 0, 1, 0), uid="mirrored"),
                     Use("wire", (1, 0, 0, 0, 1, 100), array=(0, 3, 14, 0, 1, 20), uid="arr"),
                     Use("wire", (0, 1, 300, 1, 0, 100), array=(0, 1, 20, 0, 0, 0), uid="arr2")],
                     labels=[("metal2", (50, 51, 50, 51), "bus")])}
        write_cells(self, cells)
        r = self.run_lines(["load chip", "calma write chip"])
        self.assertEqual(quiet(r.err), "", r)
        for name in cells:
            os.remove(os.path.join(self.cwd, name + ".zmx"))
        r = self.run_lines(["load back", "calma read chip", "writeall force"])
        self.assertEqual(r.err, "Cell back couldn't be found\n", r)
        for name, cell in cells.items():
            with self.subTest(cell=name):
                paint, uses, labels = cell_of(os.path.join(self.cwd, name + ".zmx"))
                self.assertEqual(paint_pixels(paint), paint_pixels(cell.paint))
                self.assertEqual(sorted(l.split()[1:6] + l.split()[7:] for l in labels),
                                 sorted([[t, str(r[0]), str(r[1]), str(r[2]), str(r[3]), s]
                                         for t, r, s in cell.labels]))
                got = sorted((u[0].split()[1], u[1] if u[1].startswith("array") else "",
                              [l for l in u if l.startswith("transform")][0]) for u in uses)
                want = sorted((u.child, "array %d %d %d %d %d %d" % u.array if u.array else "",
                               "transform %d %d %d %d %d %d" % u.trans) for u in cell.uses)
                self.assertEqual(got, want)

    def test_writes_that_fail_leave_no_stream(self):
        write_cells(self, {"leaf": LEAF, "big": BIG, "top": Cell(uses=[
            Use("big", array=(0, 9, 53, 0, 9, 53)), Use("leaf")])})
        r = self.run_lines(["load top", "calma write nodir/x"])
        self.assertEqual(r.err, "Cannot open nodir/x.strm to write Calma stream output\n", r)
        self.write("top.strm", "old\n")

        before = sorted(os.listdir(self.cwd))
        proc = self.zamix_file_limit(":calma\n:quit\n", 1000, args=("-d", "NULL", "top"))
        self.assertEqual(proc.err, "I/O error in writing file top.\n"
                         "Nothing was written: top.strm is as it was.\n", proc)
        with open(os.path.join(self.cwd, "top.strm")) as f:
            self.assertEqual(f.read(), "old\n")
        self.assertEqual(sorted(os.listdir(self.cwd)), before)


if __name__ == "__main__":
    unittest.main()

"""The CIF reader in the editor on the null display: "cif read" of small
files through a style whose read unit is the layout unit (the geometry
commands, the lexical rules, labels, the messages), snapping through a
style of ten read units, symbols with calls, transforms and names, and a
file in the default technology's own style read back into transistors,
contacts and vias.  Each read is saved and the cell files are checked
whole."""

import os
import unittest

from readtest import (ReadCase, UNIT_STYLES, cell_of, rect_squares, stair_points, tdiv,
                      technology)
from zamixtest import program

ERR = "Error at line %d of CIF file: "


def rects(**layers):
    return {k: sorted(v) for k, v in layers.items()}


def wire_squares(points, width):
    """The unit squares a wire of a unit-scale style covers: the rectangle
    of each point and its predecessor, in doubled units halved."""
    doubled = stair_points([(2 * x, 2 * y) for x, y in points], 1)
    squares = set()
    for (ax, ay), (bx, by) in zip(doubled[:1] + doubled, doubled):
        xbot, ybot = tdiv(min(ax, bx) - width, 2), tdiv(min(ay, by) - width, 2)
        xtop, ytop = tdiv(max(ax, bx) + width, 2), tdiv(max(ay, by) + width, 2)
        squares.update((x, y) for x in range(xbot, xtop) for y in range(ybot, ytop))
    return squares


def polygon_squares(points):
    """The unit squares of a polygon of a unit-scale style: its closed,
    stair-stepped outline cut into bands between the edges' start heights,
    each band filled between the vertical edges across it where their
    directions, counted from the left, leave zero."""
    outline = stair_points(points + [points[0]], 1)
    edges = list(zip(outline, outline[1:]))
    ys = sorted({a[1] for a, _ in edges})
    squares = set()
    for ybot, ytop in zip(ys, ys[1:]):
        across = sorted((a[0], 1 if b[1] > a[1] else -1) for a, b in edges
                        if a[0] == b[0] and min(a[1], b[1]) <= ybot and max(a[1], b[1]) >= ytop)
        count = left = 0
        for x, d in across:
            if count == 0:
                left = x
            count += d
            if count == 0:
                squares.update((u, v) for u in range(left, x) for v in range(ybot, ytop))
    return squares


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifGeometry(ReadCase):
    tech = "ciftest"
    tech_text = technology("ciftest", UNIT_STYLES)

    def read_cif(self, text, **kw):
        self.write("t.cif", text)
        return self.read_back("cif read t", **kw)

    def test_geometry_commands(self):
        """One file per case: its paint in the edit cell and its messages."""
        cases = [
            ("L M1; B 10 4 5 2;", rects(metal1=[(0, 0, 10, 4)]), ""),
            # An odd length centred on 0 loses a unit to the halving.
            ("L M1; B 5 4 0 0;", rects(metal1=[(-2, -2, 2, 2)]), ""),
            # A direction along y swaps length and width.
            ("L M1; B 10 4 5 2 0 1;", rects(metal1=[(3, -3, 7, 7)]), ""),
            ("L M1; B 10 4 5 2 0 -7;", rects(metal1=[(3, -3, 7, 7)]), ""),
            ("L M1; B 10 4 5 2 -1 0;", rects(metal1=[(0, 0, 10, 4)]), ""),
            ("L M1; B 10 4 5 2 1 1;", rects(metal1=[(0, 0, 10, 4)]),
             ERR % 1 + "non-manhattan direction vector (1, 1); ignored.\n"),
            ("L M1; B 10 10 -5 -5;", rects(metal1=[(-10, -10, 0, 0)]), ""),
            ("L M1; R 10 5 5;", rects(metal1=[(0, 0, 10, 10)]), ""),
            ("L M1; W 2 0 0 10 0 10 10;", rects(metal1=[(-1, -1, 11, 1), (9, 1, 11, 11)]), ""),
            # A wire of width 0 is accepted and paints nothing.
            ("L M1; W 0 0 0 10 0;", {}, ""),
            ("L M1; P 0 0 10 0 10 10 0 10;", rects(metal1=[(0, 0, 10, 10)]), ""),
            ("L M1; P 0 0 30 0 30 10 10 10 10 30 0 30;",
             rects(metal1=[(0, 0, 30, 10), (0, 10, 10, 30)]), ""),
            # A diagonal edge becomes steps of one layout unit.
            ("L M1; P 0 0 3 0 0 3;", rects(metal1=[(0, 0, 2, 1), (0, 1, 1, 3)]),
             ERR % 1 + "non-Manhattan path; using stairstep.\n"),
            ("L M1; P 0 0 10 0 20 0;", {},
             ERR % 1 + "polygon with fewer than 4 points.\n" + ERR % 1 + "bad polygon; ignored.\n"),
            # Lexical rules: comments (nested), lower-case letters and other
            # blanks between numbers, separators around the command letter.
            ("(a (nested) comment);\nL M1;\nB10,4 ,5x2;;  ;\nBOX 4 4 20 20;",
             rects(metal1=[(0, 0, 10, 4), (18, 18, 22, 22)]), ""),
            # Geometry before any layer, or on a layer the style lacks, is
            # left out; only the unknown layer is reported.
            ("B 10 10 5 5;", {}, ""),
            ("L XX; B 10 10 5 5;", {}, ERR % 1 + "layer XX isn't known in the current style.\n"),
            # A layer name ends after 5 characters; the rest is passed over.
            ("L M2ABCDEF; B 10 10 5 5;", {},
             ERR % 1 + "layer M2ABC isn't known in the current style.\n"),
            ("L M1;\nL M2; B 10 10 5 5;", rects(metal2=[(0, 0, 10, 10)]), ""),
            # A symbol's scale multiplies its coordinates.
            ("DS 1 3 2; L M1; B 4 4 2 2; DF; C 1;", rects(), ""),
        ]
        for text, paint, err in cases:
            with self.subTest(text=text):
                r, cells = self.read_cif(text + "\nE\n")
                self.assertEqual(r.err, err, text)
                if text.startswith("DS"):
                    self.assertEqual(cells["1"][0], rects(metal1=[(0, 0, 6, 6)]))
                    self.assertEqual(cells["top"][1],
                                     [["use 1 1_0", "transform 1 0 0 0 1 0", "box 0 0 6 6"]])
                else:
                    self.assertEqual(cells["top"][0], paint, text)
                    self.assertEqual(sorted(cells), ["top"])

    def test_command_errors(self):
        """Each bad command is reported with its line and dropped; reading
        goes on with the next one."""
        cases = [
            ("B;", "box, but no length; ignored.\n"),
            ("B 10;", "box, but no width; ignored.\n"),
            ("B 10 4;", "box, but no center; ignored.\n"),
            ("B 10 4 5 2 1;", "box, direction botched; box ignored.\n"),
            ("R;", "roundflash, but no diameter; ignored.\n"),
            ("R 10 5;", "roundflash, but no center; ignored.\n"),
            ("W;", "wire, but no width; ignored.\n"),
            ("W 2 0 0 5;", "wire, but improper path; ignored.\n"),
            ("P 0;", "polygon, but improper path; ignored.\n"),
            ("P;", "polygon, but improper path; ignored.\n"),
            ("B -10 4 5 2;", "negative integer not permitted.\n"),
            ("X 1 2;", "unknown command `X'; ignored.\n"),
            ("DX;", "unknown command `X'; ignored.\n"),
            ("DD 3;", "definition delete not implemented; ignored.\n"),
            ("DD;", "definition delete, but no symbol number; ignored.\n"),
            ("DS;", "definition start, but no symbol number; ignored.\n"),
            ("DF;", "definition finish without definition start; ignored.\n"),
            ("C;", "call, but no symbol number; ignored.\n"),
            ("8 x;", "unimplemented user extension; ignored.\n"),
            ("93 x;", "unimplemented user extension; ignored.\n"),
        ]
        for command, message in cases:
            with self.subTest(command=command):
                r, cells = self.read_cif("L M1;\n%s\nB 2 2 1 1;\nE\n" % command)
                self.assertEqual(r.err, ERR % 2 + message, command)
                if command != "B -10 4 5 2;":
                    self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 2, 2)]))

    def test_stair_stepped_wires_against_a_raster(self):
        """Random wires with diagonal legs, turning back and forth, each in
        a symbol of its own: each symbol's metal is the union of the
        rectangles of its stair-stepped path, square for square."""
        import random
        rnd = random.Random(35)
        wires = []
        for n in range(40):
            points = [(rnd.randint(-15, 30), rnd.randint(-15, 30))
                      for _ in range(rnd.randint(2, 5))]
            wires.append((rnd.randint(1, 9), points))
        text = "".join("DS %d; L M1; W %d %s; DF;\nC %d;\n" % (
            n + 1, w, " ".join("%d %d" % p for p in pts), n + 1)
            for n, (w, pts) in enumerate(wires))
        r, cells = self.read_cif(text + "E\n")
        for n, (w, pts) in enumerate(wires):
            with self.subTest(wire=n):
                got = rect_squares(cells[str(n + 1)][0].get("metal1", []))
                self.assertEqual(got, wire_squares(pts, w), (w, pts))

    def test_stair_stepped_polygons_against_a_raster(self):
        """Random polygons of four to six corners, diagonal sides among them,
        some crossing themselves: each symbol's metal is the band fill of
        the stair-stepped outline, square for square."""
        import random
        rnd = random.Random(350)
        polys = [[(rnd.randint(0, 30), rnd.randint(0, 30)) for _ in range(rnd.randint(4, 6))]
                 for _ in range(40)]
        text = "".join("DS %d; L M1; P %s; DF;\nC %d;\n" % (
            n + 1, " ".join("%d %d" % p for p in pts), n + 1) for n, pts in enumerate(polys))
        r, cells = self.read_cif(text + "E\n")
        for n, pts in enumerate(polys):
            with self.subTest(polygon=n):
                got = rect_squares(cells[str(n + 1)][0].get("metal1", []))
                self.assertEqual(got, polygon_squares(pts), pts)

    def test_file_ends(self):
        cases = [
            ("L M1; B 2 2 1 1;", ERR % 1 + 'no "End" statement.\n'),
            ("L M1; B 2 2 1 1; E\nL M1; B 20 20 10 10;\n",
             ERR % 2 + "End command isn't at end of file.\n"),
            ("L M1; B 2 2 1 1;\n(unclosed\ncomment\n",
             ERR % 4 + "(comment) extends to end of file.\n" + ERR % 4 + "`;' expected.\n"
             + ERR % 4 + 'no "End" statement.\n'),
            ("L M1; B 2 2 1 1; DS 1; L M1; B 4 4 2 2;\n",
             ERR % 2 + 'no "End" statement.\n'
             + ERR % 2 + "CIF ended partway through a symbol definition.\n"),
        ]
        for text, err in cases:
            with self.subTest(text=text):
                r, cells = self.read_cif(text)
                self.assertEqual(r.err, err)
                self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 2, 2)]))
        # What the unfinished symbol held is kept.
        self.assertEqual(cells["1"][0], rects(metal1=[(0, 0, 4, 4)]))

    def test_labels(self):
        r, cells = self.read_cif(
            "L M1; B 10 10 5 5;\n"
            "94 a 2 3;\n"             # the label type of the last layer, M1
            "94 b 4 5 P;\n"           # a layer named: its label type
            "94 c 6 6 IG;\n"          # an ignored layer: no label
            "94 d 7 7 QQ;\n"          # an unknown layer: reported, on space
            "95 e 4 2 20 30;\n"       # an area label without a layer: space
            "95 f 4 2 5 5 M1;\n"
            "L XX;\n94 g 1 1;\n"      # after an unknown layer: space
            "94 ;\n"
            "95 h 4;\n95 i 4 2 5;\n"
            "E\n")
        self.assertEqual(r.err,
                         ERR % 5 + "label attached to unknown layer QQ.\n"
                         + ERR % 8 + "layer XX isn't known in the current style.\n"
                         + ERR % 10 + "94 command, but no location; ignored.\n"
                         + ERR % 11 + "95 command, but no size; ignored.\n"
                         + ERR % 12 + "95 command, but no location; ignored.\n")
        paint, uses, labels = cells["top"]
        self.assertEqual(paint, rects(metal1=[(0, 0, 10, 10)]))
        # Labels over metal1 take it; the one put on poly moves to the metal
        # under it.
        self.assertEqual(sorted(labels), sorted([
            "rlabel metal1 2 3 2 3 6 a",
            "rlabel metal1 4 5 4 5 6 b",
            "rlabel metal1 7 7 7 7 6 d",
            "rlabel space 18 29 22 31 6 e",
            "rlabel metal1 3 4 7 6 6 f",
            "rlabel metal1 1 1 1 1 6 g",
        ]))
        self.assertIn('Moving label "b" from polysilicon to metal1 in cell (UNNAMED).\n', r.out)

    def test_file_names(self):
        """The name with ".cif" appended, or as given when it has it."""
        self.write("c.d.cif", "L M1; B 2 2 1 1;\nE\n")
        self.write("b.cif", "L M1; B 4 4 2 2;\nE\n")
        for command, rect in (("cif read c.d", (0, 0, 2, 2)), ("cif read b.cif", (0, 0, 4, 4)),
                              ("cif read b", (0, 0, 4, 4))):
            r, cells = self.read_back(command)
            self.assertEqual(cells["top"][0], rects(metal1=[rect]), command)

    def test_snapping(self):
        r, cells = self.read_cif("L M1; B 10 10 10 10; B 20 20 40 10;\nE\n",
                                 before=["cif istyle ten"])
        # 30..50 is on the grid; 5 and 15 are half-way and go down, each
        # side with its warning.
        warn = ERR % 3 + "Input off lambda grid by 1/2; snapped to grid.\n"
        self.assertEqual(r.err, warn * 4)
        self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 1, 1), (3, 0, 5, 2)]))
        # A divider: file units are halved read units, so scalefactor 2 with
        # divider 2 reads file units as layout units.
        r, cells = self.read_cif("L M1; B 4 2 2 1;\nE\n", before=["cif istyle twice"])
        self.assertEqual(r.err, "")
        self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 4, 2)]))

    def test_istyle(self):
        r = self.zamix(":cif istyle\n:cif istyle t\n:cif istyle nosuch\n:cif istyle tw\n"
                       ":cif istyle\n:quit\n", args=["-d", "NULL", "-T", self.tech])
        listing = "The CIF input styles are: unit, ten, twice.\n"
        self.assertEqual(r.err, 'CIF input style "t" is ambiguous.\n'
                         '"nosuch" is not one of the CIF input styles Zamix knows.\n')
        self.assertEqual(r.out.count(listing), 4, r.out)
        self.assertIn(listing + 'The current style is "unit".\n' + listing
                      + 'The current style is "unit".\n', r.out)
        self.assertTrue(r.out.rstrip().endswith(listing + 'The current style is "twice".'), r.out)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifSymbols(ReadCase):
    tech = "ciftest"
    tech_text = technology("ciftest", UNIT_STYLES)

    def read_cif(self, text, **kw):
        self.write("t.cif", text)
        return self.read_back("cif read t", **kw)

    def test_symbols_calls_and_names(self):
        r, cells = self.read_cif(
            "(a symbol called before it is defined);\n"
            "C 2 T 100 0;\n"
            "DS 1;\n9 leaf;\nL M1; B 4 2 2 1; 94 in 1 1;\nDF;\n"
            "DS 2 2 1;\n9 pair;\n91 left;\nC 1;\nC 1 MX T 20 0;\n91 up;\nC 1 R 0 1 T 10 0;\n"
            "C 1 MY R -1 0;\nDF;\n"
            "91 only;\nC 1 R 0 -1 T 0 50;\n"
            "C 3;\n"
            "E\n")
        # Reported by the end of the read; the database then looks for its
        # file.
        self.assertEqual(r.err, "cell 3 was used but not defined.\nFile 3.zmx couldn't be found\n")
        self.assertEqual(sorted(cells), ["3", "leaf", "pair", "top"])
        self.assertEqual(cells["leaf"], (rects(metal1=[(0, 0, 4, 2)]), [],
                                         ["rlabel metal1 1 1 1 1 6 in"]))
        paint, uses, labels = cells["pair"]
        self.assertEqual(paint, {})
        # The symbol's scale doubles the translations of its calls.
        self.assertEqual(sorted(uses), sorted([
            ["use leaf left", "transform 1 0 0 0 1 0", "box 0 0 4 2"],
            ["use leaf leaf_0", "transform -1 0 40 0 1 0", "box 0 0 4 2"],
            ["use leaf up", "transform 0 -1 20 1 0 0", "box 0 0 4 2"],
            ["use leaf leaf_1", "transform -1 0 0 0 1 0", "box 0 0 4 2"],
        ]))
        self.assertEqual(sorted(cells["top"][1]), sorted([
            # Called before "9" named its symbol.
            ["use pair 2_0", "transform 1 0 100 0 1 0", "box -4 0 40 4"],
            ["use leaf only", "transform 0 1 0 -1 0 50", "box 0 0 4 2"],
            ["use 3 3_0", "transform 1 0 0 0 1 0", "box 0 0 1 1"],
        ]))
        self.assertEqual(cells["3"], ({}, [], []))

    def test_call_errors_and_identifiers(self):
        r, cells = self.read_cif(
            "DS 1; L M1; B 2 2 1 1; DF;\n"
            "91 a;\n91 b;\nC 1;\n"
            "91 c;\nC 1 MZ;\n"                # a bad mirror: no use, the id is gone
            "C 1 R;\n"
            "C 1 T 5;\n"
            "C 1 Q;\n"
            "91 b;\nC 1 T 10 0;\n"            # an identifier already taken
            "91 d;\nDS 2; DF;\n"              # a pending identifier dropped
            "DS 4; C 4; DF;\n"                # a symbol calling itself
            "DS 5; DS 6; DF;\n"
            "E\n")
        self.assertEqual(r.err, "".join([
            ERR % 3 + "91 command with identifier a pending; a discarded.\n",
            ERR % 6 + "mirror, but not in X or Y.\n",
            ERR % 7 + "rotation, but no direction.\n",
            ERR % 8 + "translation, but no point.\n",
            ERR % 9 + "transformation expected.\n",
            ERR % 11 + "use identifier b already used; another is given.\n",
            ERR % 13 + "pending call identifier d discarded.\n",
            ERR % 14 + "cell 4 is an ancestor of 4 and can't be used as a subcell; ignored.\n",
            ERR % 15 + "definition start inside other definition; ignored.\n",
        ]))
        self.assertEqual(sorted(cells["top"][1]), sorted([
            ["use 1 b", "transform 1 0 0 0 1 0", "box 0 0 2 2"],
            ["use 1 1_0", "transform 1 0 10 0 1 0", "box 0 0 2 2"],
        ]))
        self.assertEqual(cells["4"], ({}, [], []))

    keep = ("7.zmx", "old.zmx")

    def test_names_and_existing_cells(self):
        # A cell of the database named like a symbol is emptied and refilled;
        # a name taken by another cell keeps the symbol's number; "9" outside
        # any symbol names the edit cell.
        self.write("7.zmx", "zamix\ntech ciftest\ntimestamp 1\n<< metal2 >>\nrect 0 0 5 5\n"
                   "<< end >>\n")
        self.write("old.zmx", "zamix\ntech ciftest\ntimestamp 1\n<< end >>\n")
        r, cells = self.read_cif(
            "DS 7; L M1; B 2 2 1 1; DF;\nDS 8; 9 old; DF;\nDS 9; 9 a/../b c; DF;\n"
            "9 chip;\nC 7; C 8; C 9;\nE\n",
            before=["load 7", "load old", "load"], save_as=None)
        self.assertEqual(r.err, ERR % 2 + "old already exists, so cell from CIF is named 8.\n"
                         + ERR % 3 + "cell name a/../b holds characters a cell file can't; "
                         "using a_.._b.\n")
        self.assertEqual(cells["7"][0], rects(metal1=[(0, 0, 2, 2)]))
        self.assertIn("8", cells)
        self.assertIn("a_.._b", cells)
        self.assertEqual(sorted(u[0] for u in cells["chip"][1]),
                         ["use 7 7_0", "use 8 8_0", "use a_.._b a_.._b_0"])

    def test_a_row_of_sixty_thousand_calls_is_read_and_saved(self):
        """Each use's tile beside the next: the searches of the subcell
        plane walk a row as long as the file without nesting per tile."""
        calls = "".join("C 1 T %d 0;\n" % (4 * i) for i in range(60000))
        r, cells = self.read_cif("DS 1; L M1; B 2 2 1 1; DF;\n" + calls + "E\n")
        self.assertEqual(r.err, "")
        uses = cells["top"][1]
        self.assertEqual(len(uses), 60000)
        self.assertEqual(uses[0][1], "transform 1 0 0 0 1 0")
        self.assertEqual(uses[-1][1], "transform 1 0 %d 0 1 0" % (4 * 59999))
        # Nothing half-written is left beside the cells.
        self.assertEqual(sorted(n for n in os.listdir(self.cwd) if ".zmx" in n),
                         ["1.zmx", "top.zmx"])

    def test_interrupt_free_large_file(self):
        """Ten thousand boxes in one symbol and a hundred calls of it."""
        boxes = "".join("B 2 2 %d %d;\n" % (4 * (i % 100) + 1, 4 * (i // 100) + 1)
                        for i in range(10000))
        calls = "".join("C 1 T %d 0;\n" % (500 * i) for i in range(100))
        r, cells = self.read_cif("DS 1; L M1;\n" + boxes + "DF;\n" + calls + "E\n")
        self.assertEqual(r.err, "")
        self.assertEqual(len(cells["1"][0]["metal1"]), 10000)
        self.assertEqual(len(cells["top"][1]), 100)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifSignals(ReadCase):
    """Signals during a long read: a symbol of crossing strips, whose
    painting takes far longer than the second after which the signal comes
    (in any build), is stopped between its pieces."""
    tech = "ciftest"
    tech_text = technology("ciftest", UNIT_STYLES)

    # Strips each way in the mesh: reading it takes over a second.
    MESH = 1000

    def start_read(self):
        import subprocess
        n = self.MESH
        self.write("mesh.cif", "DS 1; L M1;\n" + "".join(
            "B 2 %d %d %d;\nB %d 2 %d %d;\n" % (8 * n, 8 * i, 4 * n, 8 * n, 4 * n, 8 * i)
            for i in range(n)) + "DF;\nC 1;\nE\n")
        proc = subprocess.Popen(
            [program("zamix"), "-d", "NULL", "-T", self.tech], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(), cwd=self.cwd,
            text=True)
        self.addCleanup(self.stop, proc)
        proc.stdin.write(":echo ready\n:cif read mesh\n")
        proc.stdin.flush()
        self.assertEqual(self.line_with(proc, "ready"), "ready\n")
        return proc

    def line_with(self, proc, text):
        while True:
            line = proc.stdout.readline()
            if not line or text in line:
                return line

    def stop(self, proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for f in (proc.stdin, proc.stdout, proc.stderr):
            try:
                f.close()
            except OSError:
                pass

    def test_terminate_during_a_long_read_saves_at_once(self):
        import signal
        import subprocess
        import time
        proc = self.start_read()
        time.sleep(1.5)
        self.assertIsNone(proc.poll(), "the read ended too soon to be stopped")
        proc.send_signal(signal.SIGTERM)
        sent = time.monotonic()
        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = None
        self.assertEqual(status, 1)
        self.assertLess(time.monotonic() - sent, 1.0)
        # The cell being read into, with its call of the symbol.
        saved = sorted(n for n in os.listdir(self.cwd) if n.endswith(".save.zmx"))
        self.assertIn("(UNNAMED).save.zmx", saved)

    def test_interrupt_stops_a_long_read_keeping_what_was_read(self):
        import signal
        import time
        proc = self.start_read()
        # Soon after the read began: the more it has painted, the longer the
        # cell takes to write.
        time.sleep(0.5)
        proc.send_signal(signal.SIGINT)
        sent = time.monotonic()
        proc.stdin.write(":writeall force\n:echo after\n")
        proc.stdin.flush()
        self.assertEqual(self.line_with(proc, "after"), "after\n")
        self.assertLess(time.monotonic() - sent, 10)
        proc.stdin.write(":quit\nyes\n")
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=30), 0)
        # Part of the mesh, not all of it: the n strips each way, 2 wide
        # and 8n long, cover 28n^2.
        paint = cell_of(os.path.join(self.cwd, "1.zmx"))[0]
        area = sum((r[2] - r[0]) * (r[3] - r[1]) for r in paint.get("metal1", []))
        self.assertGreater(area, 0)
        self.assertLess(area, 28 * self.MESH * self.MESH)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CifDefaultTechnology(ReadCase):

    def test_a_long_diagonal_wire_costs_its_steps(self):
        """A wire 2100 units wide from (0, 4200) down to (2121, 0), one step
        per unit across: read in seconds, not minutes, its sides stepped."""
        import time
        self.write("w.cif", "DS 1 2100 2; L CPG; W200 0 400 202 0; DF;\nC 1;\nE\n")
        start = time.monotonic()
        r, cells = self.read_back("cif read w")
        self.assertLess(time.monotonic() - start, 20)
        poly = cells["1"][0]["polysilicon"]
        # The two stepped sides give a strip for each step.
        self.assertGreater(len(poly), 2000)
        self.assertEqual((min(p[0] for p in poly), min(p[1] for p in poly),
                          max(p[2] for p in poly), max(p[3] for p in poly)),
                         (-1050, -1050, 2121 + 1050, 4200 + 1050))

    def test_styles_of_one_and_half_a_micron(self):
        self.write("m.cif", "L CMF; B 200 100 100 50;\nE\n")
        r, cells = self.read_back("cif read m", before=["cif istyle"])
        self.assertIn("The CIF input styles are: lambda=1.0, lambda=0.5.\n"
                      'The current style is "lambda=1.0".\n', r.out)
        self.assertEqual(r.err, "")
        self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 2, 1)]))
        r, cells = self.read_back("cif read m", before=["cif istyle lambda=0.5"])
        self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 4, 2)]))
        # Halving the internal unit halves the input styles' scale.
        r, cells = self.read_back("cif read m", before=["scalegrid 1 2"])
        self.assertEqual(cells["top"][0], rects(metal1=[(0, 0, 4, 2)]))

    def test_scmos_masks_read_back_into_devices(self):
        """An inverter's masks in the default style's layers: diffusion by
        its select and well, poly over diffusion a transistor, cuts grown
        back into contacts, metal with its labels."""
        self.write("inv.cif", "".join([
            "DS 1 1 1;\n9 inv;\n",
            "L CWN; B 1800 1200 900 1400;\n",
            "L CAA; B 400 1200 700 600; B 400 800 700 1400;\n",
            "L CSN; B 800 1200 700 600;\n",
            "L CSP; B 800 800 700 1400;\n",
            "L CPG; B 1200 200 700 600; B 1200 200 700 1400;\n",
            "L CCA; B 200 200 700 200;\n",
            "L CMF; B 400 400 700 200; B 600 600 1600 300;\n",
            "L CCP; B 200 200 1600 300;\n",
            "L CPG; B 400 400 1600 300;\n",
            "L CVA; B 200 200 1600 300;\n",
            "L CMS; B 400 400 1600 300;\n",
            "94 Vdd 1600 300 CMS;\n",
            "DF;\nC 1;\nE\n"]))
        r, cells = self.read_back("cif read inv")
        self.assertEqual(r.err, "")
        paint, uses, labels = cells["inv"]
        self.assertEqual(paint, rects(
            nwell=[(0, 8, 18, 20)],
            # n-type outside the well, the well contact's inside; p-type inside.
            ndiffusion=[(5, 4, 9, 5), (5, 7, 9, 8)],
            nsubstratendiff=[(5, 8, 9, 10)],
            pdiffusion=[(5, 10, 9, 13), (5, 15, 9, 18)],
            polysilicon=[(1, 5, 5, 7), (9, 5, 13, 7), (1, 13, 5, 15), (9, 13, 13, 15)],
            ntransistor=[(5, 5, 9, 7)],
            ptransistor=[(5, 13, 9, 15)],
            # Cuts grown by their border; the poly contact and the via over
            # it share their square, the metal around them stays.
            ndcontact=[(5, 0, 9, 4)],
            polycontact=[(14, 1, 18, 5)],
            m2contact=[(14, 1, 18, 5)],
            metal1=[(13, 0, 19, 1), (13, 1, 14, 5), (18, 1, 19, 5), (13, 5, 19, 6)]))
        self.assertEqual(uses, [])
        self.assertEqual(labels, ["rlabel m2contact 16 3 16 3 6 Vdd"])
        self.assertEqual(cells["top"][1], [["use inv inv_0", "transform 1 0 0 0 1 0",
                                            "box 0 0 19 20"]])


if __name__ == "__main__":
    unittest.main()

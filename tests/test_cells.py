"""Cell and hierarchy commands, feedback and the wizard commands in the real
editor on the null display: getcell with reference points and transforms
read back from the parent's file, flatten against geometry computed here,
circular placements, edit and down with undo and with cells that may not be
written, identify and the listings, feedback saved and read back, and what
the wizard commands print."""

import os
import re
import unittest

from layouttest import CommandFileRuns, screen_point, window_dumps
from zamixtest import ZamixCase, program

# A 10 by 20 cell: metal1 along the bottom, poly up the left side, a label.
LEAF = """zamix
tech scmos
timestamp 5
<< polysilicon >>
rect 0 4 2 20
<< metal1 >>
rect 0 0 10 4
<< labels >>
rlabel metal1 5 2 5 2 0 mid
<< end >>
"""


def transform_of(use):
    """The six numbers of a use's transform line."""
    line = [l for l in use if l.startswith("transform ")][0]
    return tuple(int(v) for v in line.split()[1:])


def apply(t, x, y):
    a, b, c, d, e, f = t
    return a * x + b * y + c, d * x + e * y + f


def squares(rects):
    """The unit squares a set of rectangles covers."""
    out = set()
    for xb, yb, xt, yt in rects:
        for x in range(xb, xt):
            for y in range(yb, yt):
                out.add((x, y))
    return out


def transformed(rect, t):
    (x1, y1), (x2, y2) = apply(t, rect[0], rect[1]), apply(t, rect[2], rect[3])
    return min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class CellCommands(CommandFileRuns, ZamixCase):

    # ---- getcell ----

    def test_getcell_reference_points_and_transforms(self):
        self.write("leaf.zmx", LEAF)
        # The box's lower-left corner is at (100, 50) unless said otherwise.
        cases = [
            ("", (1, 0, 100, 0, 1, 50)),
            ("child ur", (1, 0, 90, 0, 1, 30)),
            ("child 5 2", (1, 0, 95, 0, 1, 48)),
            ("child mid", (1, 0, 95, 0, 1, 48)),
            ("parent 7 8", (1, 0, 7, 0, 1, 8)),
            ("child ll parent ur", (1, 0, 101, 0, 1, 51)),
        ]
        turns = {"90": (0, 1, 0, -1, 0, 0), "180": (-1, 0, 0, 0, -1, 0),
                 "270": (0, -1, 0, 1, 0, 0), "v": (1, 0, 0, 0, -1, 0),
                 "90v": (0, 1, 0, 1, 0, 0), "180v": (-1, 0, 0, 0, 1, 0),
                 "270v": (0, -1, 0, -1, 0, 0), "h": (-1, 0, 0, 0, 1, 0),
                 "90h": (0, -1, 0, -1, 0, 0), "180h": (1, 0, 0, 0, -1, 0),
                 "270h": (0, 1, 0, 1, 0, 0)}
        for word, (a, b, _, d, e, _) in turns.items():
            # Turned about the cell's lower-left corner (0, 0), which goes to
            # the box's corner; with a reference point that point stays put
            # under the turn and the lower-left corner still goes to the box.
            cases.append((word, (a, b, 100, d, e, 50)))
            rx, ry = 5, 2
            tx, ty = a * rx + b * ry, d * rx + e * ry
            cases.append(("%s mid" % word, (a, b, 100 + rx - tx, d, e, 50 + ry - ty)))
        # Turned about the lower-left corner, then moved by the way from the
        # child's point to the parent's.
        cases.append(("child ur parent 0 0 90", (0, 1, -10, -1, 0, -20)))
        # Turned about the child's point itself: that point lands there.
        cases.append(("child ur parent 0 0 90 ur", (0, 1, -20, -1, 0, 10)))
        for words, want in cases:
            with self.subTest(words=words):
                r = self.run_file("box 100 50 101 51", "getcell leaf %s" % words, "save top")
                self.assertEqual(r.err, "", r)
                _, _, uses, _ = self.cell("top")
                self.assertEqual(len(uses), 1, r)
                self.assertEqual(uses[0][0], "use leaf leaf_0")
                self.assertEqual(transform_of(uses[0]), want, r)

    def test_getcell_messages(self):
        self.write("leaf.zmx", LEAF)
        usage = ("Usage: getcell cellName [child refPointChild] [parent refPointParent]\n"
                 "       [transform [refPointTrans]],\n")
        r = self.run_file("getcell", "getcell leaf child 10", "getcell leaf child",
                          "getcell leaf sideways", "getcell leaf child nolabel",
                          "getcell leaf parent nolabel", "getcell leaf", "getcell leaf",
                          "save top")
        self.assertIn('Missing cell name in "getcell" command.\n' + usage, r.err)
        self.assertIn("Must provide two coordinates\n" + usage, r.err)
        self.assertIn("Keyword must be followed by a reference point\n" + usage, r.err)
        self.assertIn('Unrecognized parent/child keyword: "sideways"\n' + usage, r.err)
        self.assertIn('Couldn\'t find label "nolabel" in cell "leaf".\n', r.err)
        self.assertIn('Couldn\'t find label "nolabel" in edit cell.\n', r.err)
        # The second placement on the first: refused, and its id not taken.
        self.assertIn("Can't place a cell on an exact copy of itself.\n", r.err)
        r = self.run_file("getcell leaf", "getcell leaf", "box 50 0 51 1", "getcell leaf",
                          "save top")
        self.assertEqual([u[0] for u in self.cell("top")[2]],
                         ["use leaf leaf_0", "use leaf leaf_1"], r)
        # "get" is getcell.
        r = self.run_file("get")
        self.assertIn('Missing cell name in "getcell" command.\n', r.err)

    def test_a_circular_placement_is_refused(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 0 0 1 0\nbox 0 0 10 20\n<< end >>\n")
        circular = ('The edit cell is already a desecendant of "%s",\n'
                    "    which means that you're trying to create a circular\n"
                    "    structure.  This isn't legal.\n")
        r = self.run_file("getcell top", "select cell l1", "edit", "getcell top",
                          "getcell leaf", "save leafcopy", args=("top",))
        self.assertEqual(r.err.count(circular % "top"), 2, r)
        self.assertIn(circular % "leaf", r.err)
        # Nothing was placed in leaf.
        _, paint, uses, _ = self.cell("leafcopy")
        self.assertEqual(uses, [])

    # ---- dump and flatten ----

    def test_dump_copies_the_contents_as_the_selection(self):
        self.write("leaf.zmx", LEAF)
        r = self.run_file("box 30 0 31 1", "dump leaf 90", "what", "save top")
        self.assertIn("Selected mask layers:\n    polysilicon\n    metal1\n", r.out)
        _, paint, uses, labels = self.cell("top")
        self.assertEqual(uses, [])
        t = (0, 1, 30, -1, 0, 0)
        self.assertEqual(paint, {"polysilicon": [transformed((0, 4, 2, 20), t)],
                                 "metal1": [transformed((0, 0, 10, 4), t)]}, r)
        self.assertEqual(labels, ["rlabel metal1 32 -5 32 -5 0 mid"])

    def test_flatten_gives_the_transformed_geometry_of_the_children(self):
        self.write("leaf.zmx", LEAF)
        # mid: a turned leaf and a 3 by 2 array of leaves, plus its own metal2.
        self.write("mid.zmx", "zamix\ntech scmos\ntimestamp 6\n<< metal2 >>\nrect 0 -10 60 -6\n"
                   "use leaf t1\ntimestamp 5\ntransform 0 1 0 -1 0 40\nbox 0 0 10 20\n"
                   "use leaf arr\narray 0 2 12 0 1 25\ntimestamp 5\ntransform 1 0 30 0 1 0\n"
                   "box 0 0 10 20\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 7\n<< metal1 >>\nrect -20 -20 -10 -10\n"
                   "use mid m1\ntimestamp 6\ntransform -1 0 100 0 1 5\nbox 0 -10 64 45\n"
                   "<< end >>\n")
        r = self.run_file("flatten flat", "flatten flat", "load flat", "save flat",
                          args=("top",))
        self.assertIn("flat already exists\n", r.err)
        _, paint, uses, labels = self.cell("flat")
        self.assertEqual(uses, [])

        leaf = {"polysilicon": [(0, 4, 2, 20)], "metal1": [(0, 0, 10, 4)]}
        top_mid = (-1, 0, 100, 0, 1, 5)
        def compose(first, second):
            # first, then second, as 3x3 matrices.
            a, b, c, d, e, f = first
            A, B, C, D, E, F = second
            return (A * a + B * d, A * b + B * e, A * c + B * f + C,
                    D * a + E * d, D * b + E * e, D * c + E * f + F)
        placements = [compose((0, 1, 0, -1, 0, 40), top_mid)]
        for i in range(3):
            for j in range(2):
                placements.append(compose((1, 0, 30 + 12 * i, 0, 1, 25 * j), top_mid))
        want = {"metal1": [(-20, -20, -10, -10)],
                "metal2": [transformed((0, -10, 60, -6), top_mid)], "polysilicon": []}
        texts = []
        for k, t in enumerate(placements):
            for layer, rects in leaf.items():
                want[layer] += [transformed(rc, t) for rc in rects]
        for layer in want:
            self.assertEqual(squares(paint.get(layer, [])), squares(want[layer]), layer)
        self.assertEqual(set(paint), set(want))
        # The labels carry the path of use ids down to them.
        got = sorted(l.split()[-1] for l in labels)
        self.assertEqual(got, sorted(["m1/t1/mid"] + ["m1/arr[%d,%d]/mid" % (j, i)
                                                      for i in range(3) for j in range(2)]))
        r = self.run_file("flatten")
        self.assertIn("usage: flatten destcell\n", r.err)

    # ---- edit, down, identify ----

    def test_edit_and_down_with_undo(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 0 1 20 -1 0 0\nbox 0 0 10 20\n<< end >>\n")
        # Painted through the turned edit cell: in the leaf's own coordinates.
        # The box's four numbers are in the edit cell's coordinates.
        r = self.run_file("select cell l1", "edit", "box 1 2 3 4", "paint m2",
                          "save leafout", "undo", "undo", "undo", "box 30 30 31 31", "paint m3",
                          "save topout", "*winddump", args=("top",))
        self.assertEqual(self.cell("leafout")[1]["metal2"], [(1, 2, 3, 4)], r)
        self.assertIn("Edit cell is now top (Topmost cell in the window)\n", r.out)
        self.assertEqual(self.cell("topout")[1], {"metal3": [(30, 30, 31, 31)]}, r)
        self.assertEqual(window_dumps(r.out)[0]["caption"], "topout EDITING topout")

        r = self.run_file("select cell l1", "down", "*winddump", "box", args=("top",))
        self.assertEqual(window_dumps(r.out)[0]["caption"], "leaf EDITING leaf", r)
        r = self.run_file("edit", "down now", "edit now", args=("top",))
        self.assertIn("You haven't selected a new cell to edit.\n", r.err)
        self.assertEqual(r.err.count('Usage: edit\nMaybe you want the "load" command\n'), 2)

    def test_edit_takes_the_cell_and_the_array_element_under_the_cursor(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf arr\n"
                   "array 0 2 12 0 0 0\ntimestamp 5\ntransform 1 0 0 0 1 0\nbox 0 0 10 20\n"
                   "use leaf one\ntimestamp 5\ntransform 1 0 50 0 1 0\nbox 0 0 10 20\n"
                   "<< end >>\n")
        r = self.zamix(":*winddump\n:quit\n", args=("-d", "NULL", "top"))
        w = window_dumps(r.out)[0]
        def edit_origin(*point):
            lines = ["box -100 -100 200 200", "select area subcell"]
            if point:
                lines.append("setpoint %d %d" % screen_point(w, *point))
            r = self.run_file(*lines, "edit", "box 0 0 1 1", "*coord", args=("top",))
            m = re.search(r"^Box:\tr=\((-?\d+),(-?\d+)\)", r.out, re.M)
            self.assertTrue(m, r)
            return int(m.group(1)), int(m.group(2))
        # Over the array's second element: that element is the edit cell.
        self.assertEqual(edit_origin(15, 10), (12, 0))
        self.assertEqual(edit_origin(52, 10), (50, 0))
        # Over neither: the last one enumerated.
        self.assertIn(edit_origin(40, 30), ((0, 0), (50, 0)))

    def test_a_cell_locked_by_another_user_is_not_made_editable(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 20 0 1 0\nbox 0 0 10 20\n<< end >>\n")
        self.write("flock_list/leaf.zmx.lock", "host: elsewhere pid: 4242 \n"
                   "USER: someone ZAMIXID: x\nPWD: /far\nTDstamp: Mon Jan  1 00:00:00 2024\n")
        r = self.run_file("select cell l1", "edit", "*winddump", "down", "*winddump",
                          "box 0 0 1 1", "paint m1", args=("top",))
        self.assertEqual(r.err.count("File leaf.zmx is not writeable.  Edit not set.\n"), 2, r)
        dumps = window_dumps(r.out)
        self.assertEqual(dumps[0]["caption"], "top EDITING top")
        # down shows the cell, as loading one that may not be written does.
        self.assertEqual(dumps[1]["caption"], "leaf [NOT BEING EDITED]")
        with open(os.path.join(self.cwd, "leaf.zmx")) as f:
            self.assertEqual(f.read(), LEAF)

    def test_identify_and_the_listings(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 20 0 1 0\nbox 0 0 10 20\nuse leaf l2\ntimestamp 5\n"
                   "transform 1 0 40 0 1 0\nbox 0 0 10 20\n<< end >>\n")
        r = self.run_file("identify x", "select cell l1", "identify a/b", "identify l2",
                          "identify input", "what", "child", "parent", "child top",
                          "parent leaf", "child nosuch", "listall", "listtop", "listall x",
                          "save t", args=("top",))
        self.assertIn("There isn't a selected subcell;  can't change ids.\n", r.err)
        self.assertIn('Cell use id contains illegal character "/"\n', r.err)
        self.assertIn("New name isn't unique within its parent definition.\n"
                      "    Cell identifier not changed.\n", r.err)
        self.assertIn('Instance "input" of cell "leaf"', r.out)
        self.assertEqual(sorted(u[0] for u in self.cell("t")[2]),
                         ["use leaf input", "use leaf l2"])
        self.assertIn("Cell leaf's children are:\nCell leaf's parents are:\n    top\n", r.out)
        self.assertIn("Cell top's children are:\n    leaf\n", r.out)
        self.assertIn("Cell nosuch is not currently loaded.\n", r.err)
        loaded = re.search(r"Cell currently loaded:\n((    .*\n)*)", r.out).group(1)
        self.assertEqual(sorted(loaded.split()), ["(UNNAMED)", "leaf", "top"])
        self.assertIn("Top level cells are:\n    top\n", r.out)
        self.assertIn("Usage: listall\n", r.err)
        # The language's list hides the layout command; it is reached as
        # (zamix list), and help says so.
        r = self.run_file("(zamix list)", "select cell l1", "(zamix list)", "(zamix list) top",
                          "list 1 2", args=("top",))
        self.assertEqual(r.out.count("No cells selected.\n"), 1, r)
        self.assertEqual(r.out.count("Cell leaf is currently loaded.\n"), 1, r)
        self.assertIn("Cell top is currently loaded.\n", r.out)
        r = self.run_file("help")
        self.assertIn("list [cellname]\t\tlist names of selected cells\n"
                      "\t\t\t(the language's list hides it: type (zamix list))\n", r.out)

    # ---- feedback ----

    def test_feedback_saved_and_read_back(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 0 1 20 -1 0 0\nbox 0 0 10 20\n<< end >>\n")
        # The edit cell is the turned leaf: the box command takes its
        # numbers in the leaf's coordinates.
        areas = ["box 1 2 3 4", 'feedback add "say \\"hi\\" to c:\\\\dir\\\\" solid',
                 "box 0 -30 10 -20", "feedback add plain", "box 25 -8 26 0",
                 "feedback add third dotted"]
        show = ["feedback count"] + ["feedback find", "box"] * 3
        r = self.run_file("select cell l1", "edit", *areas, *show, "feedback save fb.cmd",
                          "feedback clear", "feedback find", "source fb.cmd", *show,
                          args=("top",))
        self.assertEqual(r.err, "", r)
        self.assertIn("There are no feedback areas right now.\n", r.out)
        first, second = r.out.split("There are no feedback areas right now.\n")
        def found(text):
            return (re.findall(r"Feedback #\d+: .*\n", text),
                    re.findall(r"Edit cell coordinates: .*\n", text))
        self.assertEqual(found(first), found(second))
        self.assertIn('Feedback #1: say "hi" to c:\\dir\\\n', second)
        self.assertEqual(second.count("There are 3 feedback areas.\n"), 1)
        with open(os.path.join(self.cwd, "fb.cmd")) as f:
            saved = f.read().split("\n")
        self.assertEqual(saved[1], 'feedback add "say \\"hi\\" to c:\\\\dir\\\\" solid')
        self.assertEqual(saved[3], 'feedback add "plain" pale')

    def test_feedback_options(self):
        r = self.run_file("feedback", "feedback c", "feedback add x bogus", "feedback find",
                          "box 0 0 5 5", "feedback add one", "feedback add one medium",
                          "box 10 10 12 12", "feedback add two", "feedback find 5",
                          "feedback find 0", "feedback find", "feedback find", "box 0 0 5 5",
                          "feedback why", "feedback help", "feedback save /no/such/dir/f")
        self.assertIn('Wrong number of arguments for "feedback" command.\n'
                      'Type ":feedback help" for help.\n', r.out)
        self.assertIn("c isn't a valid feedback option.  Try one of:\n    add        find\n"
                      "    clear      help\n    count      save\n    save\n", r.err)
        self.assertIn("bogus isn't a valid display style.  Try one of:\n", r.err)
        self.assertEqual(r.err.count("Sorry, but only feedback areas 1-3 exist.\n"), 2)
        self.assertEqual(re.findall(r"Feedback #\d+", r.out),
                         ["Feedback #1", "Feedback #1", "Feedback #2", "Feedback #3"])
        # Two areas with one message under the box: the message once.
        self.assertEqual(r.out.split("\n").count("one"), 1, r.out)
        self.assertIn("Feedback commands have the form \"feedback option\",\n"
                      "where option is one of:\nadd text [style]\t\t", r.out)
        self.assertIn("Can't open file /no/such/dir/f.\n", r.err)

    # ---- wizard commands ----

    def test_showtech_names_every_plane_type_and_contact(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "sys", "scmos.tech27")) as f:
            tech = f.read()
        def section(name):
            body = re.search(r"^%s\n(.*?)^end$" % name, tech, re.M | re.S).group(1)
            return [l.split() for l in body.split("\n")
                    if l.strip() and not l.strip().startswith("#")]
        r = self.zamix(":*showtech\n:quit\n")
        out = r.out
        planes = [p[0] for p in section("planes")]
        listed = re.search(r"Planes:\n(.*?)\n\n", out, re.S).group(1).split("\n")
        for p in planes:
            self.assertIn("%s\t%s" % (p, p), listed)
        types = re.search(r"Types:\n(.*?)\n\n", out, re.S).group(1).split("\n")
        for plane, names in section("types"):
            names = names.split(",")
            longest = max(names, key=len)
            short = min(names, key=len)
            self.assertIn("%s\t%s\t%s" % (plane, short, longest), types)
        components = re.search(r"Component Layers:\n(.*?)\n\n", out, re.S).group(1)
        full = {}
        for plane, names in section("types"):
            for n in names.split(","):
                full[n] = max(names.split(","), key=len)
        for contact, *residues in section("contact"):
            for res in residues:
                self.assertIn("%s is a component of %s" % (full[res], full[contact]),
                              components)
        self.assertTrue(out.count("\fPaint: ") == len(planes) + 5)
        r = self.zamix(":*showtech /no/such/dir/t\n:quit\n")
        self.assertIn("/no/such/dir/t: No such file or directory\nNothing written\n", r.err)

    def test_wizard_statistics_and_searches(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 20 0 1 0\nbox 0 0 10 20\nuse leaf l2\ntimestamp 5\n"
                   "transform 1 0 40 0 1 0\nbox 0 0 10 20\n<< end >>\n")
        r = self.run_file("*tilestats", "select cell l1", "*tilestats", "*tilestats -a",
                          "box 0 0 0 0", "*tsearch metal1 0", "*tsearch metal1 2",
                          "*psearch active 0", "*psearch bogus 1", "*tsearch metal1 x",
                          "*watch metal1 demo", "*watch", "*watch nope", "*watch metal1 bad",
                          args=("top",))
        self.assertIn("No cell selected.\n", r.err)
        # Each cell counted once, however often it is used.
        stats = [l for l in r.out.split("\n") if l.startswith("top\t")]
        self.assertEqual(len([l for l in stats if l.startswith("top\tleaf\tALL\t")]), 1, r)
        self.assertTrue(any(l.startswith("leaf\tleaf\tmetal1\t1\t1") for l in
                            r.out.split("\n")), r.out)
        # Nothing to time: zeros, no division by zero.
        self.assertIn("0 searches, 1 tiles, 0 us/l**2, 0 us/tile, 0 us/search\n", r.out)
        self.assertIn("box = 0h x 0w  (area=0 l**2)\n", r.out)
        self.assertIn("proc: 0 searches, 0 us/search [", r.out)
        self.assertIn("Unrecognized plane: bogus\n", r.err)
        self.assertIn("Count must be numeric\n", r.err)
        self.assertIn("Unrecognized plane: nope.  Legal names are:\n\tsubcell\n", r.err)
        self.assertIn("Gee, you don't sound like a wizard!\nUsage: *watch [plane] [demo] "
                      "[types]\n", r.err)

    def test_coord_in_a_turned_edit_cell(self):
        self.write("leaf.zmx", LEAF)
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 0 1 20 -1 0 0\nbox 0 0 10 20\n<< end >>\n")
        r = self.run_file("select cell l1", "edit", "box 2 0 10 4", "*coord",
                          args=("top",))
        self.assertIn("Box:\tr=(20,-10)::(24,-2)\te=(2,0)::(10,4)\n", r.out)
        self.assertIn("Edit cell:\tr=(20,-10)::(40,0)\te=(0,0)::(10,20)\n", r.out)


if __name__ == "__main__":
    unittest.main()

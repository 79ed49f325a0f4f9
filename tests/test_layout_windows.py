"""Layout windows in the real editor on the null display: cells named on
the command line (existing, missing, unreadable, corrupt), the edit cell
and captions, and the box tool's buttons with and without grid snapping,
driven through setpoint and pushbutton."""

import os
import unittest

from layouttest import box_of, read_cell, screen_point, window_dumps
from zamixtest import ZamixCase, program

GOOD = """zamix
tech scmos
timestamp 100
<< metal1 >>
rect 0 0 10 10
<< end >>
"""


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class LoadingCells(ZamixCase):

    def run_cell(self, name, *lines, args=()):
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\n"
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args) + (name,))

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    def test_existing_and_missing_cells(self):
        self.write("good.zmx", GOOD)
        r = self.run_cell("good", "box", "*winddump")
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("Creating new cell", r.out)
        self.assertEqual(box_of(r.out), ("Edit", (0, 0, 10, 10)))
        self.assertEqual(window_dumps(r.out)[0]["caption"], "good EDITING good")

        r = self.run_cell("missing", "box", "*winddump", "save")
        self.assertEqual(r.status, 0, r)
        self.assertIn("Creating new cell\n", r.out)
        self.assertEqual(box_of(r.out), ("Edit", (0, 0, 1, 1)))
        self.assertEqual(window_dumps(r.out)[0]["caption"], "missing EDITING missing")
        # A new cell of a missing file is saved under its name.
        self.assertEqual(read_cell(os.path.join(self.cwd, "missing.zmx"))[1], {})

        # Without a cell: the unnamed one.
        r = self.zamix(":*winddump\n:quit\n")
        self.assertEqual(window_dumps(r.out)[0]["caption"], "(UNNAMED) EDITING (UNNAMED)")

    def test_unreadable_files_are_not_new_cells_and_not_saved_over(self):
        corrupt = GOOD.replace("<< end >>", "rect 0 0 x\n<< end >>")
        cases = [
            ("corrupt", lambda: self.write("corrupt.zmx", corrupt), (),
             "File corrupt contained format error\n", (0, 0, 10, 10)),
            ("wrong", lambda: self.write("wrong.zmx", GOOD.replace("scmos", "nmos")),
             ("-T", "scmos"), "Cell wrong has wrong technology nmos\n", (0, 0, 1, 1)),
            ("dir", lambda: os.makedirs(os.path.join(self.cwd, "dir.zmx")), (),
             "File dir.zmx cannot be read: Is a directory\n", (0, 0, 1, 1)),
        ]
        if os.geteuid() != 0:
            def noperm():
                os.chmod(self.write("noperm.zmx", GOOD), 0)
            cases.append(("noperm", noperm, (),
                          "File noperm.zmx cannot be read: Permission denied\n", (0, 0, 1, 1)))
        for name, make, args, message, box in cases:
            with self.subTest(name):
                make()
                before = os.listdir(self.cwd)
                path = os.path.join(self.cwd, name + ".zmx")
                contents = self.read(name + ".zmx") if os.path.isfile(path) else None
                r = self.run_cell(name, "box", "save", "save %s_copy" % name, args=args)
                self.assertEqual(r.status, 0, r)
                self.assertNotIn("Creating new cell", r.out)
                # The reader's message, then the file named.
                self.assertIn(message + "Cell %s could not be read completely from file "
                              "%s.zmx; what was read is shown, and it will be saved only "
                              "under another name.\n" % (name, name), r.err)
                # What was read is shown, and it is the edit cell.
                self.assertEqual(box_of(r.out), ("Edit", box))
                # Never saved over the file; saved under another name.
                self.assertIn("Could not write file.  Cell not written.\n", r.err)
                if contents is not None:
                    self.assertEqual(self.read(name + ".zmx"), contents)
                after = [f for f in os.listdir(self.cwd) if f != "flock_list"]
                self.assertEqual(sorted(after),
                                 sorted([f for f in before if f != "flock_list"] +
                                        ["%s_copy.zmx" % name]))
                _, paint, _, _ = read_cell(os.path.join(self.cwd, "%s_copy.zmx" % name))
                self.assertEqual(paint, {"metal1": [(0, 0, 10, 10)]} if name == "corrupt" else {})


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class BoxTool(ZamixCase):
    """The box tool's buttons at screen points computed from the window's
    view, read back with the box command."""

    CELL = """zamix
tech scmos
timestamp 100
<< metal1 >>
rect -20 -20 0 0
<< end >>
"""

    def setUp(self):
        super().setUp()
        self.write("c.zmx", self.CELL)
        r = self.zamix(":*winddump\n:quit\n", args=("-d", "NULL", "c"))
        self.w = window_dumps(r.out)[0]

    def push(self, button, action, x, y):
        # A point set at the terminal holds for the next command only.
        return ":setpoint %d %d\n:pushbutton %s %s\n" % (screen_point(self.w, x, y) +
                                                          (button, action))

    def click(self, button, x, y):
        return self.push(button, "down", x, y) + self.push(button, "up", x, y)

    def run_lines(self, text):
        r = self.zamix(text + ":box\n:quit\n", args=("-d", "NULL", "c"))
        self.assertEqual(r.status, 0, r)
        return r

    def test_left_moves_right_resizes_middle_paints(self):
        # The box starts on the cell's box (-20, -20, 0, 0).
        r = self.run_lines(self.click("left", 5, 7))
        self.assertEqual(box_of(r.out), ("Edit", (5, 7, 25, 27)))
        r = self.run_lines(self.click("left", 5, 7) + self.click("right", 15, 10))
        self.assertEqual(box_of(r.out), ("Edit", (5, 7, 15, 10)))
        # Left held, right clicked by the upper-left corner, left released
        # elsewhere: the box moves by its upper-left corner.
        r = self.run_lines(self.push("left", "down", -19, -1) + self.click("right", -19, -1) +
                           self.push("left", "up", 10, 12))
        self.assertEqual(box_of(r.out), ("Edit", (10, -8, 30, 12)))
        # Middle over metal1 paints the box with it; over empty space it
        # erases what the window shows in the box.
        r = self.run_lines(self.click("left", 5, 5) + self.click("middle", -10, -10) +
                           ":box -18 -5 -12 0\n" + self.click("middle", -30, 10) +
                           ":save painted\n")
        _, paint, _, _ = read_cell(os.path.join(self.cwd, "painted.zmx"))
        self.assertEqual(paint, {"metal1": [(-20, -20, 0, -5), (-20, -5, -18, 0),
                                            (-12, -5, 0, 0), (5, 5, 25, 25)]})

    def test_paint_button_takes_only_what_the_window_shows(self):
        # Hidden layers are not taken from under the cursor: with metal1
        # hidden, the middle button over it erases instead of painting.
        r = self.run_lines(":box 5 5 10 10\n:see no m1\n" + self.click("middle", -10, -10) +
                           ":see m1\n:save a\n")
        self.assertEqual(read_cell(os.path.join(self.cwd, "a.zmx"))[1],
                         {"metal1": [(-20, -20, 0, 0)]})
        r = self.run_lines(":box 5 5 10 10\n" + self.click("middle", -10, -10) + ":save b\n")
        self.assertIn((5, 5, 10, 10), read_cell(os.path.join(self.cwd, "b.zmx"))[1]["metal1"])

    def test_layers_under_the_cursor(self):
        # "$" in a layer list: what lies under the cursor.
        x, y = screen_point(self.w, -10, -10)
        self.run_lines(":box 5 5 10 10\n:setpoint %d %d\n:paint $\n:save a\n" % (x, y))
        self.assertIn((5, 5, 10, 10), read_cell(os.path.join(self.cwd, "a.zmx"))[1]["metal1"])

    def test_paint_button_enters_only_expanded_cells(self):
        # The cell c inside top: unexpanded by xload, expanded by expand.
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse c c1\ntimestamp 100\n"
                   "transform 1 0 0 0 1 0\nbox -20 -20 0 0\n<< end >>\n")
        lines = (":xload top\n:box 5 5 10 10\n" + self.click("middle", -10, -10) +
                 ":save unexpanded\n:box -20 -20 0 0\n:expand\n:box 5 5 10 10\n" +
                 self.click("middle", -10, -10) + ":save expanded\n")
        r = self.run_lines(lines)
        self.assertEqual(read_cell(os.path.join(self.cwd, "unexpanded.zmx"))[1], {}, r)
        self.assertEqual(read_cell(os.path.join(self.cwd, "expanded.zmx"))[1],
                         {"metal1": [(5, 5, 10, 10)]}, r)

    def test_snapping_to_the_grid(self):
        # Grid 10 from 0: the nearer line, a tie to the higher one.
        for p, want in ((14, 10), (15, 20), (-15, -10), (-16, -20), (4, 0)):
            with self.subTest(p=p):
                r = self.run_lines(":grid 10\n:snap on\n" + self.click("left", p, p))
                self.assertIn("Snapping to grid is enabled\n", r.out)
                self.assertEqual(box_of(r.out), ("Edit", (want, want, want + 20, want + 20)))
        # Without snapping the point is taken as it is.
        r = self.run_lines(":grid 10\n" + self.click("left", 14, 14))
        self.assertEqual(box_of(r.out), ("Edit", (14, 14, 34, 34)))


if __name__ == "__main__":
    unittest.main()

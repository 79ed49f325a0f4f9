"""The selection in the real editor on the null display, as a user would
use it: layout painted with commands, the selection made by area, by cell
and by repeated clicks at one point, the operations on it, and the geometry
checked in the saved cell files, each operation also undone and redone back
to the same files."""

import os
import re
import unittest

from layouttest import CommandFileRuns, box_of, saved_body, screen_point, window_dumps
from zamixtest import ZamixCase, program


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Selection(CommandFileRuns, ZamixCase):
    # The unnamed cell's window; computed once.
    _window = None

    def window(self):
        if Selection._window is None:
            r = self.zamix(":*winddump\n:quit\n")
            Selection._window = window_dumps(r.out)[0]
        return Selection._window

    def point(self, x, y):
        """A setpoint line for the root point (x, y)."""
        return "setpoint %d %d" % screen_point(self.window(), x, y)

    def paint(self, name):
        return self.cell(name)[1]

    def body(self, name):
        """The file's lines but its timestamps and the design-rule checker's
        sections."""
        return saved_body(os.path.join(self.cwd, name + ".zmx"))

    def assertUndoRedo(self, before, after, undone, redone):
        """The files saved before the operation and after its undo are the
        same, and so are those after it and after its redo."""
        self.assertEqual(self.body(before), self.body(undone))
        self.assertEqual(self.body(after), self.body(redone))
        self.assertNotEqual(self.body(before), self.body(after))

    def operation(self, setup, op):
        """Runs setup, saves, runs the operation, saves, undoes, saves,
        redoes and saves; checks undo and redo and returns the paint after
        the operation."""
        r = self.run_file(*setup, "save before", *op, "save after", "undo", "save undone",
                          "redo", "save redone")
        self.assertEqual(r.status, 0, r)
        self.assertUndoRedo("before", "after", "undone", "redone")
        return r

    # ---- moving and copying ----

    def test_a_contact_moves_once_with_all_its_planes(self):
        setup = ["box 0 0 4 4", "paint ndc", "box 4 0 10 2", "paint m1",
                 "box 0 0 4 4", "select area ndc"]
        self.operation(setup, ["move e 10"])
        self.assertEqual(self.paint("after"), {"ndcontact": [(10, 0, 14, 4)],
                                               "metal1": [(4, 0, 10, 2)]})
        # Nothing of the contact stayed behind on any plane: metal1 painted
        # over the old place and the new one is whole where no contact is.
        r = self.run_file(*setup, "move e 10", "box 0 0 14 4", "paint m1", "save over")
        self.assertEqual(self.paint("over"), {"ndcontact": [(10, 0, 14, 4)],
                                              "metal1": [(0, 0, 10, 4)]}, r)

    def test_copy_and_move_by_direction_point_and_to(self):
        setup = ["box 0 0 4 2", "paint m1", "box 0 2 2 6", "paint poly",
                 "box 0 0 4 6", "select area"]
        shapes = lambda dx, dy: {"metal1": [(dx, dy, dx + 4, dy + 2)],
                                 "polysilicon": [(dx, dy + 2, dx + 2, dy + 6)]}
        def merged(*offsets):
            out = {}
            for dx, dy in offsets:
                for k, v in shapes(dx, dy).items():
                    out.setdefault(k, []).extend(v)
            return {k: sorted(v) for k, v in out.items()}

        cases = [
            ("copy n 10", merged((0, 0), (0, 10))),
            ("copy w 10", merged((0, 0), (-10, 0))),
            ("move s 5", merged((0, -5))),
            ("copy to 20 -3", merged((0, 0), (20, -3))),
            ("move to -10 12", merged((-10, 12))),
            # By point: what was at the box's lower-left goes to the cursor.
            ((self.point(7, 9), "copy"), merged((0, 0), (7, 9))),
            ((self.point(-9, 3), "move"), merged((-9, 3))),
        ]
        for op, want in cases:
            with self.subTest(op=op):
                ops = list(op) if isinstance(op, tuple) else [op]
                r = self.operation(setup, ops)
                self.assertEqual(self.paint("after"), want, r)
                self.assertEqual(r.err.count("Usage"), 0, r)

    def test_move_and_copy_errors(self):
        r = self.run_file("box 0 0 4 4", "paint m1", "select area", "move a b c d",
                          "copy to 1", "copy e x", "move up 2", "box", "copy nowhere")
        self.assertEqual(r.err.count("Usage: move [direction [amount]]\n   or: move to x y\n"),
                         1, r)
        self.assertEqual(r.err.count("Usage: copy [direction [amount]]\n   or: copy to x y\n"),
                         2, r)
        self.assertIn('"nowhere" is not a valid direction or position.', r.err)
        # The box went with the move.
        self.assertEqual(box_of(r.out), ("Edit", (0, 2, 4, 6)))

    def test_nothing_is_taken_beyond_the_coordinate_limit(self):
        """Moves, stretches, copies, arrays and turns that would take paint
        past the limit are refused whole, the box with them; one that ends
        at the limit keeps every unit and reads back."""
        lim = 67108858
        refused = ("That would take the selection beyond the coordinate limit (%d); "
                   "nothing was changed.\n" % lim)
        setup = ["box 0 0 10 10", "paint m1", "select area"]
        cases = [
            ["move e 2000000000"],
            ["move e %d" % (lim - 8)],
            ["stretch n 2147483647"],
            ["copy w 2147483647"],
            ["move w -2147483648"],
            ["box 0 0 %d 10" % (lim // 2), "array 3 1"],
            ["array -2147483648 2147483647 0 0"],
            ["move to 2147483000 0"],
            # A selection wider than the planes are high, turned.
            ["clockwise"],
        ]
        for op in cases:
            with self.subTest(op=op):
                wide = ["box -%d 0 10 10" % (lim - 1), "paint m1", "select area",
                        "box 0 0 10 10"] if op == ["clockwise"] else []
                r = self.run_file(*setup, *wide, "save before", *op, "save after", "box")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.err, refused, r)
                self.assertEqual(self.body("after"), self.body("before"))
                _, box = box_of(r.out)
                self.assertEqual(box[1::2], (0, 10))
        # Up to the limit and back again: nothing lost, nothing wrapped.
        r = self.run_file(*setup, "move e %d" % (lim - 10), "save far", "load far",
                          "save again", "box", "select area", "move w %d" % (lim - 10),
                          "save back")
        self.assertEqual(r.err, "", r)
        self.assertEqual(self.paint("far"), {"metal1": [(lim - 10, 0, lim, 10)]})
        self.assertEqual(self.body("again"), self.body("far"))
        self.assertEqual(box_of(r.out), ("Edit", (lim - 10, 0, lim, 10)))
        self.assertEqual(self.paint("back"), {"metal1": [(0, 0, 10, 10)]})

    def test_rotations_and_mirrors_about_the_lower_left_corner(self):
        # An L of metal1 from (10, 10): 6 wide along the bottom, 4 high.
        setup = ["box 10 10 16 12", "paint m1", "box 10 12 12 14", "paint m1",
                 "box 10 10 16 14", "select area"]
        cases = [
            ("clockwise", [(10, 10, 12, 14), (10, 14, 14, 16)]),
            ("clockwise 180", [(10, 12, 16, 14), (14, 10, 16, 12)]),
            ("clockwise 270", [(10, 10, 14, 12), (12, 12, 14, 16)]),
            ("sideways", [(10, 10, 16, 12), (14, 12, 16, 14)]),
            ("upsidedown", [(10, 10, 12, 12), (10, 12, 16, 14)]),
        ]
        for op, want in cases:
            with self.subTest(op=op):
                r = self.operation(setup, [op, "box"])
                self.assertEqual(self.paint("after"), {"metal1": want}, r)
        # The box turns with the selection.
        r = self.run_file(*setup, "clockwise", "box")
        self.assertEqual(box_of(r.out), ("Edit", (10, 10, 14, 16)))
        r = self.run_file(*setup, "clockwise 45", "clockwise x", "sideways 1")
        self.assertIn("Rotation angle must be 90, 180, or 270 degrees\n", r.err)
        self.assertIn("Usage: clockwise [degrees]\n", r.err)
        self.assertIn("Usage: sideways\n", r.err)

    # ---- stretch ----

    def test_stretch_fills_the_gap_behind(self):
        # The selected end of a wire stretched right by 5: the wire it was
        # part of grows by 5.
        self.operation(["box 0 0 20 2", "paint m1", "box 15 0 20 2", "select area m1"],
                       ["stretch e 5"])
        self.assertEqual(self.paint("after"), {"metal1": [(0, 0, 25, 2)]})
        # A contact on the end of a wire: the gap is filled with the wire's
        # layer, not the contact (contacts are fixed-width).
        self.operation(["box 0 0 10 4", "paint m1", "box 10 0 14 4", "paint m2c",
                        "select area m2c"], ["stretch e 6"])
        self.assertEqual(self.paint("after"), {"metal1": [(0, 0, 16, 4)],
                                               "m2contact": [(16, 0, 20, 4)]})
        # Downward, with the layer below fixed to the moved one.
        self.operation(["box 0 0 2 10", "paint poly", "box 0 0 2 3", "select area poly"],
                       ["stretch down 4"])
        self.assertEqual(self.paint("after"), {"polysilicon": [(0, -4, 2, 10)]})

    def test_stretch_by_point_keeps_the_larger_component(self):
        r = self.run_file("box 0 0 20 2", "paint m1", "box 15 0 20 2", "select area m1",
                          self.point(18, 1), "stretch", "box", "save s")
        # The point is 3 right and 1 up of the box's corner: 3 right.
        self.assertEqual(self.paint("s"), {"metal1": [(0, 0, 23, 2)]}, r)
        self.assertEqual(box_of(r.out), ("Edit", (18, 0, 23, 2)))

    # ---- delete ----

    def test_delete_and_what_is_outside_the_edit_cell(self):
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 4 4\n"
                   "<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\n<< poly >>\nrect 10 0 14 4\n"
                   "use leaf l1\ntimestamp 5\ntransform 1 0 0 0 1 0\nbox 0 0 4 4\n<< end >>\n")
        r = self.run_file("expand", "box 0 0 14 4", "select area *", "delete", "save t",
                          args=("top",))
        # The subcell's metal1 was selected, flattened; only the edit cell's
        # poly goes.
        self.assertIn("You selected paint outside the edit cell.  Only\n"
                      "    the paint in the edit cell was deleted.\n", r.err)
        _, paint, uses, _ = self.cell("t")
        self.assertEqual((paint, len(uses)), ({}, 1), r)
        self.operation(["box 0 0 4 4", "paint m1", "box 2 2 2 2", "label a", "box 0 0 4 4",
                        "select area"], ["delete"])
        self.assertEqual(self.cell("after")[1:], ({}, [], []))
        r = self.run_file("delete now")
        self.assertIn("Usage: delete\n", r.err)

    # ---- array ----

    def test_array_of_a_cell_with_labels_renumbered(self):
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 8 4\n"
                   "<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 0 0 1 0\nbox 0 0 8 4\n<< labels >>\n"
                   "rlabel space 1 1 1 1 0 bit3\n<< end >>\n")
        r = self.run_file("save before", "box 0 0 8 4", "select area", "box 0 0 10 6",
                          "array 4 1", "save after", "undo", "save undone", "redo",
                          "save redone", args=("top",))
        self.assertEqual(r.status, 0, r)
        self.assertUndoRedo("before", "after", "undone", "redone")
        _, paint, uses, labels = self.cell("after")
        self.assertEqual(uses, [["use leaf l1", "array 0 3 10 0 0 6", "timestamp 5",
                                 "transform 1 0 0 0 1 0", "box 0 0 8 4"]], r)
        self.assertEqual(sorted(labels), sorted(
            "rlabel space %d 1 %d 1 0 bit%d" % (1 + 10 * i, 1 + 10 * i, 3 + i)
            for i in range(4)))

    def test_array_label_numbers_in_one_and_two_dimensions(self):
        def labels_after(text, *ops):
            r = self.run_file("box 0 0 0 0", "label %s" % text, "box -1 -1 1 1",
                              "select area labels", *ops, "save a")
            self.assertEqual(r.status, 0, r)
            return sorted(l.split()[-1] + "@" + l.split()[2] + "," + l.split()[3]
                          for l in self.cell("a")[3])
        self.assertEqual(labels_after("in0", "box 0 0 5 5", "array 4 1"),
                         ["in0@0,0", "in1@5,0", "in2@10,0", "in3@15,0"])
        # Two dimensions: the first number follows x, the second y.
        self.assertEqual(labels_after("r0c0", "box 0 0 5 7", "array 2 2"),
                         ["r0c0@0,0", "r0c1@0,7", "r1c0@5,0", "r1c1@5,7"])
        # Only y: both numbers rise together; no digits: the same text.
        self.assertEqual(labels_after("a1b1", "box 0 0 5 3", "array 1 3"),
                         ["a1b1@0,0", "a2b2@0,3", "a3b3@0,6"])
        self.assertEqual(sorted(labels_after("vdd", "box 0 0 5 3", "array 1 2")),
                         ["vdd@0,0", "vdd@0,3"])

    def test_array_usage(self):
        r = self.run_file("array 0 5", "array 1", "array a b", "array 1 2 3 4 5 6")
        self.assertEqual(r.err.count("Usage: array xlo xhi ylo yhi or array xsize ysize\n"), 4,
                         r)

    # ---- selecting at a point ----

    # A poly L with a poly contact on its top end and metal1 from it; a
    # separate metal1 square.
    NET = ["box 0 0 20 2", "paint poly", "box 0 0 2 20", "paint poly", "box 0 16 2 20",
           "paint pc", "box 0 16 12 20", "paint m1", "box -10 -10 -5 -5", "paint m1"]

    def selected(self, *ops, name="sel"):
        r = self.run_file(*self.NET, *ops, "select save %s" % name)
        self.assertEqual(r.status, 0, r)
        _, paint, _, _ = self.cell(name)
        return paint, r

    def test_repeated_clicks_select_chunk_region_net(self):
        at = self.point(15, 1)
        chunk = {"polysilicon": [(0, 0, 20, 2)]}
        region = {"polysilicon": [(0, 0, 20, 2), (0, 2, 2, 16)]}
        net = {"polysilicon": [(0, 0, 20, 2), (0, 2, 2, 16)], "polycontact": [(0, 16, 2, 20)],
               "metal1": [(2, 16, 12, 20)]}
        for clicks, want in ((1, chunk), (2, region), (3, net), (4, chunk)):
            with self.subTest(clicks=clicks):
                paint, r = self.selected(at, *["select"] * clicks)
                self.assertEqual(paint, want, r)
        # The chunk also becomes the box.
        paint, r = self.selected(at, "select", "box")
        self.assertEqual(box_of(r.out), ("Edit", (0, 0, 20, 2)))
        # Another command in between: not the same place, the chunk again.
        paint, r = self.selected(at, "select", "box", "select")
        self.assertEqual(paint, chunk)
        # More goes on to the region; less resets to the chunk (taken away).
        paint, r = self.selected(at, "select", "select more")
        self.assertEqual(paint, region)
        paint, r = self.selected("box -20 -20 30 30", "select area", at, "select less")
        self.assertEqual(paint["polysilicon"], [(0, 2, 2, 16)], r)
        self.assertEqual(paint["metal1"], [(-10, -10, -5, -5), (2, 16, 12, 20)])

    def test_a_region_equal_to_its_chunk_goes_on_to_the_net(self):
        # A metal1 bar with a via on its end: the second click is the net.
        paint, r = self.selected("box 5 -25 15 -23", "paint m1", "box 15 -25 17 -23",
                                 "paint m2c", "box 15 -25 25 -23", "paint m2",
                                 self.point(10, -24), "select", "select")
        self.assertEqual(paint, {"metal1": [(5, -25, 15, -23)], "m2contact": [(15, -25, 17, -23)],
                                 "metal2": [(17, -25, 25, -23)]}, r)

    def test_abutting_contacts_of_different_types_are_one_net(self):
        """Two contacts side by side that carry the same layer on a plane
        they share are joined there: the net selected from the layer on one
        side reaches the layer on the other, and the extractor finds one
        node; contacts that share no plane stay apart."""
        cases = [
            ("poly", "pc", "m2c", "metal2", True),
            ("ndiff", "ndc", "m2c", "metal2", True),
            ("metal1", "m2c", "m3c", "metal3", True),
            ("poly", "pc", "ndc", "ndiff", True),
            ("ndiff", "ndc", "pdc", "pdiff", True),
            ("poly", "pc", "m3c", "metal3", False),
        ]
        for left, first, second, right, joined in cases:
            with self.subTest(pair=(first, second)):
                r = self.run_file("box -4 0 0 4", "paint " + left, "box 0 0 4 4", "paint " + first,
                                  "box 4 0 8 4", "paint " + second, "box 8 0 12 4",
                                  # The region is the chunk: the second click is the net.
                                  "paint " + right, "save pair", self.point(-2, 2),
                                  "select", "select", "select save net",
                                  "extract all")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(len(self.cell("net")[1]), 4 if joined else 2, r)
                with open(os.path.join(self.cwd, "pair.ext")) as f:
                    nodes = [l for l in f if l.startswith("node ")]
                self.assertEqual(len(nodes), 1 if joined else 2, nodes)

    def test_cells_under_a_point_step_outward(self):
        # Paint only at two corners of small: the point between is empty.
        self.write("small.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 1 1\n"
                   "rect 3 3 4 4\n<< end >>\n")
        self.write("big.zmx", "zamix\ntech scmos\ntimestamp 6\nuse small s1\ntimestamp 5\n"
                   "transform 1 0 0 0 1 0\nbox 0 0 4 4\n<< poly >>\nrect 6 0 10 1\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 7\nuse big b1\ntimestamp 6\n"
                   "transform 1 0 5 0 1 5\nbox 0 0 10 4\n<< end >>\n")
        r = self.zamix(":*winddump\n:quit\n", args=("-d", "NULL", "top"))
        w = window_dumps(r.out)[0]
        at = "setpoint %d %d" % screen_point(w, 7, 7)
        r = self.run_file("expand", at, "select", "select", "select", "select",
                          args=("top",))
        self.assertEqual(re.findall(r"Selected cell is .*\n", r.out), [
            "Selected cell is small (b1/s1)\n", "Selected cell is big (b1)\n",
            "Selected cell is top (Topmost cell in the window)\n",
            "Selected cell is small (b1/s1)\n"], r)
        r = self.run_file("select cell b1/s1", "box", "what", "select cell b2", args=("top",))
        self.assertIn("Selected cell is small (b1/s1)\n", r.out)
        self.assertEqual(box_of(r.out), ("Edit", (5, 5, 9, 9)))
        self.assertIn('Selected subcell(s):\n    Instance "s1" of cell "small"\n', r.out)
        self.assertIn('Couldn\'t find a cell use named "b2"\n', r.err)

    def test_drc_find_looks_in_the_selected_cell(self):
        # A metal1 wire too narrow in a subcell placed at (20, 10).
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 1 8\n"
                   "<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse leaf l1\ntimestamp 5\n"
                   "transform 1 0 20 0 1 10\nbox 0 0 1 8\n<< end >>\n")
        r = self.run_file("drc check", "drc catchup", "select cell l1", "drc find", "box",
                          "select clear", "drc find", args=("top",))
        self.assertIn("Selected cell is leaf (l1)\nError area #1:\n", r.out)
        # The box is on the error in the root's coordinates.
        self.assertEqual(box_of(r.out)[1][1::2], (10, 18), r)
        self.assertIn("There are no errors in top.\n", r.out)

    def test_select_options_and_messages(self):
        r = self.run_file(*self.NET, "select foo bar", "select clear x", "select area a b",
                          "select save", self.point(-20, -20), "select m1")
        self.assertIn('"foo" isn\'t a valid select option.\n', r.err)
        self.assertIn("Selection commands are:\n    select [more | less] [layers]  ", r.out)
        self.assertIn("    select clear                           clear selection\n", r.out)
        self.assertIn("Bad arguments:\n    select clear                           clear "
                      "selection\n", r.err)
        self.assertIn("Bad arguments:\n    select save file", r.err)
        self.assertIn("No paint of this type under the cursor/box\n", r.err)

    def test_select_box_visible_and_what(self):
        paint, r = self.selected("box 15 0 16 1", "select box")
        self.assertEqual(paint, {"polysilicon": [(0, 0, 20, 2)]}, r)
        paint, r = self.selected("see no poly", "box -20 -20 30 30", "select visible")
        self.assertNotIn("polysilicon", paint)
        self.assertIn("metal1", paint)
        r = self.run_file("box 0 0 4 4", "paint m1", "box 1 1 1 1", "label a", "box 2 2 2 2",
                          "label a", "box 3 3 3 3", "label a", "box 0 0 1 1", "label b",
                          "box 0 0 4 4", "select area", "what")
        self.assertIn('Selected mask layers:\n    metal1\nSelected label(s):\n'
                      '    "a" is attached to metal1 in cell (UNNAMED) (3 instances)\n'
                      '    "b" is attached to metal1 in cell (UNNAMED)\n', r.out)


if __name__ == "__main__":
    unittest.main()

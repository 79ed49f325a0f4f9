"""The layout commands in the real editor on the null display, as a user
types them: painting checked in the saved cell file, saving and reading
back, the questions of quit and writeall, failing saves, labels with
findlabel and goto, the emergency save of the terminate signal, and the
usage and error messages of each family of commands."""

import os
import signal
import subprocess
import time
import unittest

from layouttest import box_of, read_cell
from zamixtest import ZamixCase, program


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class LayoutCommands(ZamixCase):

    def run_lines(self, *lines, end=":quit\n", args=()):
        """Each item is a command, followed by the answers to its questions
        on lines of their own."""
        stdin = "".join(":%s\n" % l if "\n" not in l else ":" + l for l in lines) + end
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args))

    def cell(self, name):
        return read_cell(os.path.join(self.cwd, name + ".zmx"))

    def read(self, name):
        with open(os.path.join(self.cwd, name)) as f:
            return f.read()

    # ---- painting ----

    def test_paint_erase_fill_corner_give_the_expected_tiles(self):
        r = self.run_lines(
            "box 0 0 20 10", "paint m1",
            "box 5 0 10 30", "paint poly",
            "box 2 2 4 4", "erase m1",
            # A wire that ends at the box's bottom is filled up to its top.
            "box 30 -5 32 0", "paint m2", "box 30 0 40 10", "fill up m2",
            # Two wires entering at the bottom bend east; the western one
            # bends highest, each leg as thick as its wire.
            "box 52 -5 54 0", "paint m3", "box 58 -5 60 0", "paint m3",
            "box 50 0 70 20", "corner up east m3",
            "save t1")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, "", r)
        _, paint, uses, labels = self.cell("t1")
        self.assertEqual(paint, {
            "metal1": [(0, 0, 20, 2), (0, 2, 2, 4), (0, 4, 20, 10), (4, 2, 20, 4)],
            "polysilicon": [(5, 0, 10, 30)],
            "metal2": [(30, -5, 32, 10)],
            "metal3": [(52, -5, 54, 16), (52, 16, 70, 18), (58, -5, 60, 10), (58, 10, 70, 12)],
        })
        self.assertEqual((uses, labels), ([], []))

    def test_erase_without_layers_takes_everything_but_subcells(self):
        self.write("leaf.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 4 4\n"
                   "<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\n<< metal1 >>\nrect 0 0 30 30\n"
                   "<< polysilicon >>\nrect 0 0 30 30\nuse leaf a\ntimestamp 5\n"
                   "transform 1 0 10 0 1 10\nbox 0 0 4 4\nuse leaf b\narray 0 2 5 0 0 5\n"
                   "timestamp 5\ntransform 1 0 0 0 1 40\nbox 0 0 4 4\n<< labels >>\n"
                   "rlabel metal1 5 5 5 5 0 gone\n<< end >>\n")
        # "erase" alone: every layer and label under the box, no subcell.
        r = self.run_lines("box 0 0 30 30", "erase", "save t2", args=("top",))
        _, paint, uses, labels = self.cell("t2")
        self.assertEqual((paint, labels, len(uses)), ({}, [], 2), r)
        # With the subcell layer, the subcells under the box go too, an
        # array once.
        r = self.run_lines("box 0 0 30 50", "erase *,subcell", "save t3", args=("top",))
        self.assertEqual(self.cell("t3")[2], [], r)
        # 250 subcells go in passes of at most 100; a use that only touches
        # the box stays.
        uses = "".join("use leaf u%d\ntimestamp 5\ntransform 1 0 %d 0 1 %d\nbox 0 0 4 4\n"
                       % (i, 5 * (i % 25), 5 * (i // 25)) for i in range(250))
        self.write("many.zmx", "zamix\ntech scmos\ntimestamp 6\n" + uses +
                   "use leaf edge\ntimestamp 5\ntransform 1 0 200 0 1 0\nbox 0 0 4 4\n"
                   "<< end >>\n")
        r = self.run_lines("box 0 0 200 50", "erase subcell", "save t4", args=("many",))
        self.assertEqual([u[0] for u in self.cell("t4")[2]], ["use leaf edge"], r)

    def test_undo_and_redo_whole_commands(self):
        r = self.run_lines("box 0 0 10 10", "paint m1,poly", "box 20 0 30 5", "paint m2",
                           "undo", "save after_undo", "redo", "save after_redo",
                           "box 1 1 2 2", "undo", "box")
        self.assertEqual(r.status, 0, r)
        # Undo takes back the painting and the box of the last command only.
        self.assertEqual(self.cell("after_undo")[1],
                         {"metal1": [(0, 0, 10, 10)], "polysilicon": [(0, 0, 10, 10)]})
        self.assertEqual(self.cell("after_redo")[1]["metal2"], [(20, 0, 30, 5)])
        self.assertEqual(box_of(r.out), ("Edit", (20, 0, 30, 5)))

    # ---- saving ----

    def test_saved_cell_reads_back_the_same(self):
        self.run_lines("box 0 0 20 10", "paint m1,poly", "box 3 3 3 3", "label vdd",
                       "box 0 0 4 40", "paint ndc", "save t1")
        r = self.run_lines("load t1", "save t2")
        self.assertEqual(r.status, 0, r)
        def body(name):
            return [l for l in self.read(name).split("\n") if not l.startswith("timestamp ")]
        self.assertEqual(body("t1.zmx"), body("t2.zmx"))
        # The label went with the contact painted over it.
        self.assertTrue([l for l in body("t2.zmx") if l.startswith("rlabel ndcontact 3 3 3 3 ")])

    def test_quit_asks_about_modified_cells(self):
        question = ("1 Zamix cell has been modified.  Do you want to exit zamix and lose "
                    "it? [no] ")
        r = self.run_lines("paint m1", end=":quit\nyes\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn(question, r.out)
        r = self.run_lines("paint m1", end=":quit\nno\n:echo still here\n")
        self.assertIn("still here\n", r.out)
        self.assertEqual(r.status, 1, r)
        # End of input is no: the program does not take the quit.
        r = self.run_lines("paint m1", end=":quit\n")
        self.assertIn(question, r.out)
        self.assertIn("EOF encountered on input stream -- Zamix exiting.", r.out + r.err)
        self.assertEqual(r.status, 1, r)
        # Two cells, and an unrecognised answer asks again.
        r = self.run_lines("paint m1", "load other", "box 0 0 1 1", "paint m1",
                           end=":quit\nmaybe\nye\n")
        self.assertEqual(r.out.count("2 Zamix cells have been modified.  Do you want to exit "
                                     "zamix and lose them? [no] "), 2, r)
        self.assertEqual(r.status, 0, r)
        # Nothing modified: no question.
        r = self.run_lines("box")
        self.assertNotIn("modified", r.out)
        self.assertEqual(r.status, 0, r)

    def changed_cells(self):
        # After each load the box is put into the new root.
        return ["load a", "box 0 0 1 1", "paint m1", "load b", "box 0 0 1 1", "paint m1",
                "load c", "box 0 0 1 1", "paint m1"]

    def saved(self):
        return sorted(n for n in os.listdir(self.cwd) if n.endswith(".zmx"))

    def test_writeall_answers(self):
        prompt = ": write, autowrite, flush, skip, or abort command? [write] "
        r = self.run_lines(*self.changed_cells(), "writeall\ns\na\nautowrite\n",
                           end=":quit\nyes\n")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.out.count("b" + prompt), 2, r)
        self.assertIn("Writing 'b'\nWriting 'c'\n", r.out)
        self.assertEqual(self.saved(), ["b.zmx", "c.zmx"])

    def test_writeall_end_of_input_writes_nothing(self):
        r = self.run_lines(*self.changed_cells(), end=":writeall\n")
        self.assertIn("a: write, autowrite, flush, skip, or abort command? [write] ", r.out)
        self.assertEqual(self.saved(), [])
        # An empty answer is write; flush throws the changes away.
        r = self.run_lines(*self.changed_cells(), "writeall\n\nflush\nskip\n",
                           end=":quit\nno\n")
        self.assertEqual(self.saved(), ["a.zmx"])
        # Only the skipped one is still modified.
        self.assertIn("1 Zamix cell has been modified", r.out)

    def test_writeall_force(self):
        r = self.run_lines("paint m1", *self.changed_cells(), "writeall force", end=":quit\nyes\n")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.saved(), ["a.zmx", "b.zmx", "c.zmx"])
        # The unnamed cell cannot be written without a name.
        self.assertIn("Writing '(UNNAMED)'\n", r.out)
        self.assertIn("Must specify name for cell (UNNAMED).\n", r.out)
        self.assertIn("Can't write file named '(UNNAMED)'\n", r.err)

    def test_failed_save_says_so_and_keeps_the_cell_modified(self):
        targets = ["/proc/no_such_dir/x"]
        if os.geteuid() != 0:
            ro = os.path.join(self.cwd, "ro")
            os.makedirs(ro)
            os.chmod(ro, 0o555)
            targets.append("ro/x")
        for target in targets:
            with self.subTest(target):
                r = self.run_lines("load x", "box 0 0 1 1", "paint m1", "save %s" % target,
                                   "*winddump",
                                   end=":quit\n")
                self.assertIn("Could not write file.  Cell not written.\n", r.err)
                self.assertNotIn("x.zmx", os.listdir(self.cwd))
                # Not renamed, still modified.
                self.assertIn("'x EDITING x'", r.out)
                self.assertIn("1 Zamix cell has been modified.", r.out)
        # A cell whose file may not be written is shown but never edited.
        path = self.write("locked.zmx", "zamix\ntech scmos\ntimestamp 5\n<< end >>\n")
        os.chmod(path, 0o444)
        r = self.run_lines("*winddump", args=("locked",))
        self.assertIn("'locked [NOT BEING EDITED]'", r.out)

    def test_save_dialogue(self):
        # The unnamed cell asks for a name; an empty answer gives up.
        r = self.run_lines("paint m1", "save\n\n", end=":quit\nyes\n")
        self.assertIn("Must specify name for cell (UNNAMED).\n", r.out)
        self.assertIn("File for cell (UNNAMED): [hit return to abort save] ", r.out)
        self.assertIn("Cell not saved.\n", r.out)
        self.assertEqual(self.saved(), [])
        # A name with an illegal character is asked again; an existing file
        # is overwritten only when the answer is yes.
        self.write("old.zmx", "zamix\ntech scmos\ntimestamp 5\n<< end >>\n")
        r = self.run_lines("paint m1", "save\nbad[name\nold\nno\nnew\n", "*winddump")
        self.assertIn('Cell name contains illegal character "["\n', r.err)
        self.assertIn("File old.zmx already exists.  Overwrite it with (UNNAMED)? [no] ", r.out)
        self.assertEqual(self.saved(), ["new.zmx", "old.zmx"])
        self.assertIn("'new EDITING new'", r.out)
        self.assertEqual(self.read("old.zmx"), "zamix\ntech scmos\ntimestamp 5\n<< end >>\n")
        r = self.run_lines("paint m1", "save old\nyes\n")
        self.assertIn("metal1", self.cell("old")[1])

    def test_terminate_signal_saves_every_modified_cell(self):
        proc = subprocess.Popen(
            [program("zamix"), "-d", "NULL"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
            cwd=self.cwd, text=True)
        try:
            proc.stdin.write(":box 0 0 5 5\n:paint m1\n:load a\n:box 0 0 3 3\n:paint poly\n"
                             ":load b\n:echo ready\n")
            proc.stdin.flush()
            deadline = time.time() + 30
            seen = ""
            while "ready" not in seen and time.time() < deadline:
                line = proc.stdout.readline()
                if not line:
                    break
                seen += line
            self.assertIn("ready", seen)
            proc.send_signal(signal.SIGTERM)
            status = proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdin.close()
            proc.stdout.close()
            proc.stderr.close()
        self.assertEqual(status, 1)
        # Each modified cell beside its file (or named after the cell), the
        # unmodified one not at all.
        saved = sorted(n for n in os.listdir(self.cwd) if n.endswith(".save.zmx"))
        self.assertEqual(saved, ["(UNNAMED).save.zmx", "a.zmx.save.zmx"])
        self.assertEqual(read_cell(os.path.join(self.cwd, "a.zmx.save.zmx"))[1],
                         {"polysilicon": [(0, 0, 3, 3)]})
        self.assertEqual(read_cell(os.path.join(self.cwd, "(UNNAMED).save.zmx"))[1],
                         {"metal1": [(0, 0, 5, 5)]})

    # ---- labels and navigation ----

    def test_labels_at_each_position_found_again(self):
        names = ["center", "n", "ne", "e", "se", "s", "sw", "w", "nw"]
        lines = ["box 0 0 100 10", "paint m1"]
        for i, pos in enumerate(names):
            lines += ["box %d 2 %d 4" % (10 * i, 10 * i + 3), "label L%d %s" % (i, pos)]
        # The same text on the same box replaces the label.
        lines += ["box 0 2 3 4", "label L0 center", "save lab"]
        for i in range(9):
            lines += ["box 500 500 501 501", "findlabel L%d" % i, "box"]
        r = self.run_lines(*lines)
        self.assertEqual(r.err, "", r)
        _, _, _, labels = self.cell("lab")
        # The replaced label comes last.
        self.assertEqual(labels, ["rlabel metal1 %d 2 %d 4 %d L%d" % (10 * i, 10 * i + 3, i, i)
                                  for i in list(range(1, 9)) + [0]])
        boxes = [b for b in r.out.split("Box height") if "Edit cell" in b][-9:]
        for i, text in enumerate(boxes):
            self.assertIn("ll=(%d, 2) ur=(%d, 4)" % (10 * i, 10 * i + 3), text)

        # goto: a label of the root, or a node named by its position.
        r = self.run_lines("load lab", "goto L3", "box", "goto 3_10_7", "box")
        self.assertIn("Edit cell coordinates: ll=(30, 2) ur=(33, 4)\n", r.out)
        self.assertIn('node 3_10_7 is on the plane "', r.out)
        self.assertEqual(box_of(r.out), ("Edit", (5, -3, 5, -3)))

    def test_labels_below_uses(self):
        self.write("child.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\n"
                   "rect 0 0 10 10\n<< labels >>\nrlabel metal1 2 3 2 3 0 vdd\n<< end >>\n")
        self.write("top.zmx", "zamix\ntech scmos\ntimestamp 6\nuse child x\ntimestamp 5\n"
                   "transform 1 0 100 0 1 0\nbox 0 0 10 10\nuse child y\narray 0 1 20 0 0 20\n"
                   "timestamp 5\ntransform 1 0 0 0 1 50\nbox 0 0 10 10\n<< end >>\n")
        r = self.run_lines("findlabel x/vdd", "box", "goto y[1]/vdd", "box",
                           "goto nobody/vdd", args=("top",))
        self.assertEqual(r.status, 0, r)
        # A label on a point gives a box 1 by 1.
        self.assertIn("Edit cell coordinates: ll=(102, 3) ur=(103, 4)\n", r.out)
        self.assertEqual(box_of(r.out), ("Edit", (22, 53, 22, 53)))
        self.assertIn("Couldn't find use nobody\n", r.err)

    # ---- messages ----

    def check_messages(self, cases, args=()):
        for lines, want in cases:
            with self.subTest(lines):
                if isinstance(lines, str):
                    lines = (lines,)
                r = self.run_lines(*lines, args=args)
                self.assertIn(want, r.out + r.err)

    def test_painting_messages(self):
        self.check_messages([
            ("paint", "Usage: paint layers\n"),
            ("paint labels", 'Label layer cannot be painted.  Use the "label" command\n'),
            ("paint subcell,m1", 'Subcell layer cannot be painted.  Use "getcell".\n'),
            ("paint nosuch", "Unrecognized layer: nosuch\n"),
            ("erase m1 m2", "Usage: erase [layers]\n"),
            ("fill", "Usage: fill direction [layers]\n"),
            ("fill sideways", '"sideways" is not a valid direction or position.\n'),
            ("fill ne", '"ne" is not a Manhattan direction or position.\n'),
            ("corner up", "Usage: corner direction1 direction2 [layers]\n"),
            ("corner up north", "Can't corner-fill up and then north.\n"),
            (("closewindow", "paint m1"), "Put the cursor in a layout window\n"),
            (("closewindow", "fill up"), "Point to a window\n"),
        ])

    def test_box_view_and_grid_messages(self):
        self.check_messages([
            ("box 0 0 10", "Usage: box [[+/-]direction [distance]]\n"
                           "   or: box [width | height] [size]\n"
                           "   or: box llx lly urx ury     (location in edit cell coordinates)\n"),
            ("box up x", "Distance or size must be an integer\n"),
            ("box sideways", "Usage: box [[+/-]direction [distance]]\n"),
            ("box width", "Box width: 1 lambda\n"),
            ("box height", "Box height: 1 lambda\n"),
            ("findbox bogus", "Usage: findbox [zoom]\n"),
            ("grid 8 0", "Grid spacing must be greater than zero.\n"),
            ("grid x", "Grid spacing must be a positive integer.\n"),
            ("grid 1 2 3", "Usage: grid [xSpacing [ySpacing [xOrig yOrig]]]]\n"),
            ("grid 1 1 a b", "Grid origin coordinates must be integers.\n"),
            ("snap", "Snapping to grid is disabled\n"),
            ("snap on", "Snapping to grid is enabled\n"),
            ("see a b c", "Usage: see [no] layers|allSame\n"),
            ("see m1 m2", "Usage: see [no] layers|allSame\n"),
            (("closewindow", "see m1"), "Point to a layout window first.\n"),
            ("expand x", "Usage: expand or expand toggle\n"),
            ("unexpand x", "Usage: unexpand\n"),
            (("closewindow", "expand"), "Point to a window first.\n"),
            ("tool a b", "Usage: tool [name|info]\n"),
            ("tool x", '"x" isn\'t a tool name.  The legal names are:\n    box\n    wiring\n'),
            ("tool info", 'You are currently using the "box" tool.'),
            ("tool", 'Switching to "wiring" tool.  If you didn\'t really want to switch,\n'),
        ])
        # No state line after a bad word.
        r = self.run_lines("snap maybe")
        self.assertIn("Usage: snap on   or   snap off\n", r.err)
        self.assertNotIn("Snapping", r.out)

    def test_box_command_forms(self):
        cases = [
            (("box 0 0 10 10", "box up"), (0, 10, 10, 20)),
            (("box 0 0 10 10", "box +up"), (0, 0, 10, 11)),
            (("box 0 0 10 10", "box -up 100"), (0, -90, 10, 0)),
            (("box 0 0 10 10", "box left 3"), (-3, 0, 7, 10)),
            (("box 0 0 10 10", "box width -5"), (-5, 0, 0, 10)),
            (("box 0 0 10 10", "box height 4"), (0, 0, 10, 4)),
            (("box 10 10 0 0",), (0, 0, 10, 10)),
            (("box 0 0 10 10", "box -right 2", "box +down"), (0, -1, 8, 10)),
        ]
        for lines, want in cases:
            with self.subTest(lines):
                r = self.run_lines(*lines, "box")
                self.assertEqual(box_of(r.out), ("Edit", want), r)
        r = self.run_lines("box 0 0 10 20", "box")
        self.assertIn("Box height: 20, width: 10, area: 200\n", r.out)

        # Sides beyond the coordinate limit are held at it, never wrapped.
        held = "The box is held within the coordinate limit (67108858).\n"
        lim = 67108858
        cases = [
            (("box 0 0 10 10", "box right 2147483647"), (lim, 0, lim, 10)),
            (("box -2147483648 -2147483648 2147483647 2147483647",), (-lim, -lim, lim, lim)),
            (("box 0 0 10 10", "box width 2147483647"), (0, 0, lim, 10)),
            (("box 0 0 10 10", "box -left -2147483648"), (-lim, 0, 10, 10)),
            (("box -2147483000 0 -2147482990 10",), (-lim, 0, -lim, 10)),
        ]
        for lines, want in cases:
            with self.subTest(lines):
                r = self.run_lines(*lines, "box")
                self.assertEqual(box_of(r.out), ("Edit", want), r)
                self.assertEqual(r.err, held, r)
                w, h = want[2] - want[0], want[3] - want[1]
                self.assertIn("Box height: %d, width: %d, area: %d\n" % (h, w, h * w), r.out)

    def test_findbox_centres_or_zooms_the_view_on_the_box(self):
        from layouttest import window_dumps
        r = self.run_lines("box 100 200 110 210", "findbox", "*winddump", "findbox zoom",
                           "*winddump")
        self.assertEqual(r.status, 0, r)
        centred, zoomed = [w["Surface area"] for w in window_dumps(r.out)]
        # The view keeps its size and has the box at its middle.
        self.assertLessEqual(abs((centred[0] + centred[2]) / 2 - 105), 1)
        self.assertLessEqual(abs((centred[1] + centred[3]) / 2 - 205), 1)
        # Zoomed: the box with 2 units around it (10 / 20 rounds to 0, so
        # 2) fills the window's shorter side.
        self.assertLessEqual(zoomed[1], 198)
        self.assertGreaterEqual(zoomed[3], 212)
        self.assertLess(zoomed[3] - zoomed[1], 20)
        self.assertLessEqual(zoomed[0], 98)
        self.assertGreaterEqual(zoomed[2], 112)

    def test_label_and_navigation_messages(self):
        self.check_messages([
            ("label", "Usage: label text [direction [layer]]\n"),
            ("label a n nosuch", "Unknown layer: nosuch\n"),
            ("label a/b", 'Label name contains illegal character "/"\n'),
            ("label a bogus", '"bogus" is not a valid direction or position.\n'),
            ("findlabel", "Usage: findlabel label_name\n"),
            ("findlabel nosuch", "Couldn't find label nosuch\n"),
            ("goto", "usage: goto nodename\n"),
            ("goto nosuch", "Couldn't find label nosuch\n"),
            ("goto 99_1_1", "Couldn't find label 99_1_1\n"),
            ("layers x", "Usage: layers\n"),
            ("layers", "Layer names are:\n"),
        ])

    def test_file_and_path_messages(self):
        self.check_messages([
            ("save a b", "Usage: save [file]\n"),
            ("save a[b", 'Cell name contains illegal character "["\n'),
            ("writeall x", "Usage: writeall [force]\n"),
            ("flush a b", "Usage: flush [cellname]\n"),
            ("load a b", "Usage: load [name]\n"),
            ("load a,b", 'Cell name contains illegal character ","\n'),
            ("path a b c", "Usage: path [search|cell|sys] [[+]path]\n"),
            ("path s", 'Ambiguous path option: "s"\nUsage: path [search|cell|sys] [[+]path]\n'),
            ("path help", "Usage: path [search|cell|sys] [[+]path]\n"),
            ("path x y", "Usage: path [search|cell|sys] [[+]path]\n"),
            ("addpath", "Usage: addpath appended_search_path\n"),
        ])
        r = self.run_lines("path +/usr/cells", "addpath more", "path search", "path cell",
                           "path sys /sys1", "path")
        self.assertIn('Search path for cells is ". /usr/cells more"\n', r.out)
        self.assertIn('Cell library search path is "~cad/lib/zamix/scmos ~cad/lib/zamix/tutorial"\n',
                      r.out)
        self.assertIn('System search path is "/sys1"\n', r.out)

    def test_flush_throws_changes_away(self):
        self.write("f.zmx", "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 4 4\n"
                   "<< end >>\n")
        r = self.run_lines("box 10 10 12 12", "paint poly", "flush\nno\n", "box 0 0 1 1",
                           "flush\nyes\n", "save g", args=("f",))
        self.assertIn('Really throw away all changes made to cell "f"? [no] ', r.out)
        self.assertEqual(r.out.count("[Flushed]\n"), 1, r)
        self.assertEqual(self.cell("g")[1], {"metal1": [(0, 0, 4, 4)]})
        # Without changes there is no question; end of input is no.
        r = self.run_lines("flush", args=("f",))
        self.assertNotIn("Really", r.out)
        self.assertIn("[Flushed]\n", r.out)
        r = self.run_lines("paint m1", end=":flush\n", args=("f",))
        self.assertNotIn("[Flushed]", r.out)

    def test_command_table(self):
        r = self.run_lines("help")
        self.assertIn("ext option\t\tor\n", r.out)
        self.assertIn("get\tor\n", r.out)
        self.assertIn("getcell cell [child refPointC] [parent refPointP]\n\t\t\tget cell as a "
                      "subcell of the edit cell, so that\n", r.out)
        self.assertIn("xload [cellname]\tload a cell into a window unexpanded\n", r.out)
        self.check_messages([
            ("drc", 'No option given in ":drc" command.\n'),
            ("ext", 'Extracting (UNNAMED) into (UNNAMED).ext:\n'),
            ("straighten", "Usage: straighten manhattan-direction\n"),
            ("get", 'Missing cell name in "getcell" command.\n'),
            ("ge", "That command abbreviation is ambiguous.\n"),
        ])


if __name__ == "__main__":
    unittest.main()

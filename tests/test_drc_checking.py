"""Design-rule checking in the real editor on the null display: the drc
command's reports, error tiles saved with the cell and read back, undo and
the background checker, violations between subcells and between array
elements, and input arriving while a square is being checked."""

import os
import re
import select
import subprocess
import time
import unittest

from layouttest import box_of, read_cell
from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def cell_file(paint=None, uses=(), timestamp=5):
    """A cell file of the default technology: {layer: [rects]} and uses
    (id, child, (tx, ty), array (xlo, xhi, xsep, ylo, yhi, ysep) or None)."""
    text = "zamix\ntech scmos\ntimestamp %d\n" % timestamp
    for layer, rects in (paint or {}).items():
        text += "<< %s >>\n" % layer
        text += "".join("rect %d %d %d %d\n" % r for r in rects)
    for uid, child, (tx, ty), array in uses:
        text += "use %s %s\n" % (child, uid)
        if array:
            text += "array %d %d %d %d %d %d\n" % array
        text += "timestamp %d\ntransform 1 0 %d 0 1 %d\nbox 0 0 10 10\n" % (timestamp, tx, ty)
    return text + "<< end >>\n"


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class DrcCommand(ZamixCase):

    def run_lines(self, *lines, args=()):
        # Checking marks the cells it changed modified: leaving asks.
        stdin = "".join(":%s\n" % l for l in lines) + ":quit\nyes\n"
        return self.zamix(stdin, args=("-d", "NULL") + tuple(args))

    def paint_of(self, name):
        return read_cell(os.path.join(self.cwd, name + ".zmx"), checker=True)[1]

    def test_errors_are_saved_at_the_violation_and_read_back(self):
        # A command file.
        self.write("session", "".join(":%s\n" % l for l in (
            "box 20 0 30 10", "paint ndiff",     # clean
            "box 0 0 2 10", "paint ndiff",       # 2 wide: too narrow
            "drc catchup", "save t")))
        r = self.run_lines("source session")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.err, "", r)
        header, paint, uses, labels = read_cell(os.path.join(self.cwd, "t.zmx"), checker=True)
        self.assertEqual(header[0], "tech scmos")
        self.assertRegex(header[1], r"^timestamp \d+$")
        self.assertEqual(len(header), 2)
        self.assertEqual(paint, {
            "ndiffusion": [(0, 0, 2, 10), (20, 0, 30, 10)],
            "error_p": [(2, 0, 3, 10)],
        })
        self.assertEqual((uses, labels), ([], []))
        r = self.run_lines("box -10 -10 40 20", "drc count", "drc why", args=("t",))
        self.assertEqual(r.status, 0, r)
        self.assertIn("Cell t has just one error tile.\nDiffusion width < 3\n", r.out)

    def test_undo_of_the_violating_paint_clears_the_error(self):
        r = self.run_lines(
            "box 20 0 30 10", "paint ndiff",
            "box 0 0 2 10", "paint ndiff",
            "drc catchup", "save before",
            "undo", "drc catchup", "save after")
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.paint_of("before")["error_p"], [(2, 0, 3, 10)])
        self.assertEqual(self.paint_of("after"), {"ndiffusion": [(20, 0, 30, 10)]})

    def test_violations_between_subcells_and_between_array_elements(self):
        self.write("leaf.zmx", cell_file({"metal1": [(0, 0, 10, 10)]}))
        # Two uses 2 apart, and four elements 2 apart: metal1 keeps 3.
        self.write("top.zmx", cell_file(uses=[("a", "leaf", (0, 0), None),
                                              ("b", "leaf", (12, 0), None)]))
        self.write("arr.zmx", cell_file(uses=[("c", "leaf", (0, 0), (0, 3, 12, 0, 0, 0))]))
        for name, layer in (("top", "error_s"), ("arr", "error_p")):
            with self.subTest(name):
                r = self.run_lines("box -5 -5 60 15", "drc check", "drc catchup", "drc why",
                                   "save %s_checked" % name, args=(name,))
                self.assertEqual(r.status, 0, r)
                self.assertIn("Metal1 spacing < 3\n", r.out)
                cell = read_cell(os.path.join(self.cwd, name + "_checked.zmx"), checker=True)
                self.assertEqual(cell[1], {layer: [(12, 0, 13, 10)]}, r)
        # Where the two uses come within 3 of each other: the box is set to it.
        r = self.run_lines("box -5 -5 60 15", "drc *showint 3", "box", args=("top",))
        self.assertEqual(box_of(r.out)[1], (9, -3, 13, 13), r)

    def test_reports_and_their_messages(self):
        r = self.run_lines(
            "box 0 0 2 10", "paint ndiff", "box 10 0 12 10", "paint ndiff", "drc catchup",
            "drc find", "drc find", "drc find", "drc find 9",
            "drc printrules rules.txt", "drc printrules /nonexistent/x",
            "box -5 -5 20 15", "drc *flatcheck", "drc *showint -1", "drc *showint 3",
            "drc", "drc find 3 4", "drc bogus", "drc off", "drc on")
        self.assertEqual(r.status, 0, r)
        # The two errors in turn, then round again; each explained.
        self.assertEqual(re.findall(r"Error area #(\d+):\nDiffusion width < 3\n", r.out),
                         ["1", "2", "1"])
        self.assertIn("There aren't that many errors in (UNNAMED).\n", r.out)
        self.assertIn("2 total errors found.\nRadius must not be negative\n"
                      "No interactions in this area for that radius.\n", r.out)
        self.assertIn("Cannot write file /nonexistent/x\n", r.err)
        self.assertIn('No option given in ":drc" command.\n', r.err)
        self.assertIn('Wrong arguments in "drc find" command:\n'
                      "    :drc find [nth]             locate next (or nth) error in current "
                      "cell\nTry \":drc help\" for more help.\n", r.err)
        self.assertIn("bogus isn't a valid drc option.\n", r.err)
        with open(os.path.join(self.cwd, "rules.txt")) as f:
            rules = f.read()
        # The listing of the default technology, in full on the terminal too.
        r2 = self.run_lines("drc printrules")
        self.assertIn(rules, r2.out)
        self.assertIn("space    nd        1 x 0   space,pw\n", rules)
        self.assertTrue(rules.endswith("Types that must overlap exactly: ndc,pdc,nsc,psc,pc,m2c,"
                                       "m3c\n"), rules[-200:])
        r3 = self.run_lines("drc find")
        self.assertIn("There are no errors in (UNNAMED).\n", r3.out)

    def test_results_in_a_cell_that_cannot_be_written_leave_it_unmodified(self):
        """The errors found in a cell locked by another user are kept in
        memory: quitting does not ask, writeall has nothing to write, and the
        terminate signal saves no copy."""
        text = cell_file({"ndiffusion": [(0, 0, 2, 10)], "checkpaint": [(-10, -10, 20, 20)]})
        self.write("locked.zmx", text)
        self.write("flock_list/locked.zmx.lock", "host: elsewhere pid: 4242 \nUSER: someone "
                   "ZAMIXID: x\nPWD: /far\nTDstamp: Mon Jan  1 00:00:00 2024\n")
        r = self.zamix(":drc catchup\n:box -5 -5 10 10\n:drc count\n:writeall\n:quit\n",
                       args=("-d", "NULL", "locked"))
        self.assertEqual(r.status, 0, r)
        self.assertIn("Cell locked has just one error tile.\n", r.out)
        self.assertNotIn("modified", r.out)
        self.assertNotIn("cannot be written", r.out)
        r = self.zamix(":drc catchup\n:shell kill -TERM $PPID\n", args=("-d", "NULL", "locked"))
        self.assertEqual(sorted(os.listdir(self.cwd)), ["flock_list", "locked.zmx"], r)
        with open(os.path.join(self.cwd, "locked.zmx")) as f:
            self.assertEqual(f.read(), text)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Interruption(ZamixCase):
    """Input that arrives while the background checker works on a square
    stops it: the square's check tiles and old errors stay until it is
    checked again."""

    def start(self, args):
        import pty
        self.master, slave = pty.openpty()
        self.output = b""
        self.proc = subprocess.Popen(
            [program("zamix")] + list(args), stdin=slave, stdout=slave, stderr=slave,
            env=self.env(TERM="dumb"), cwd=self.cwd)
        os.close(slave)

    def read_until(self, pattern, timeout=120.0):
        deadline = time.time() + timeout
        while not re.search(pattern, self.output):
            if time.time() > deadline or self.proc.poll() is not None:
                raise AssertionError("no %r in %r" % (pattern, self.output[-2000:]))
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    pass

    def tearDown(self):
        if getattr(self, "proc", None) is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if getattr(self, "master", None) is not None:
            os.close(self.master)
        super().tearDown()

    def test_input_during_a_square_leaves_its_checks_and_old_errors(self):
        # One square for the whole cell, and enough metal in it that its
        # check takes a while.
        with open(os.path.join(SYS, "scmos.tech27")) as f:
            tech = f.read()
        tech = tech.replace("tech\n\tscmos\nend", "tech\n\tslow\nend", 1)
        tech = tech.replace("\ndrc\n", "\ndrc\n\tstepsize 1000000\n", 1)
        self.write("slow.tech27", tech)
        metal = [(x, y, x + 3, y + 3) for x in range(100, 3100, 5) for y in range(100, 3100, 5)]
        text = cell_file({"metal1": metal, "ndiffusion": [(20, 100, 22, 110)],
                          "checkpaint": [(0, 0, 3200, 3200)],
                          "error_p": [(10, 10, 11, 11)]})
        self.write("big.zmx", text.replace("tech scmos", "tech slow"))
        self.start(["-d", "NULL", "-T", "slow", "big"])
        # The background checker has begun ("]" is its prompt): type a save.
        self.read_until(rb"\]")
        os.write(self.master, b":save snap\r")
        deadline = time.time() + 120
        while not os.path.exists(os.path.join(self.cwd, "snap.zmx")) and time.time() < deadline:
            time.sleep(0.05)
        snap = read_cell(os.path.join(self.cwd, "snap.zmx"), checker=True)[1]
        self.assertEqual(snap["checkpaint"], [(0, 0, 3200, 3200)])
        self.assertEqual(snap["error_p"], [(10, 10, 11, 11)])
        # With the metal gone the square is checked quickly: the stale error
        # goes, the narrow diffusion's comes.
        os.write(self.master, b":box 0 0 3200 3200\r:erase metal1\r:drc catchup\r"
                              b":save done\r:quit\ryes\r")
        self.proc.wait(timeout=300)
        done = read_cell(os.path.join(self.cwd, "done.zmx"), checker=True)[1]
        self.assertEqual(done, {"ndiffusion": [(20, 100, 22, 110)],
                                "error_p": [(22, 100, 23, 110)]})


if __name__ == "__main__":
    unittest.main()

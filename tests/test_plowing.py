"""Plowing in the real editor on the default technology: the "plow" command
in every direction, checked by the saved cell and by the design-rule
checker afterwards, undo, the boundary and the command's settings."""

import os
import signal
import subprocess
import unittest

from layouttest import CommandFileRuns, box_of, read_cell, screen_point, window_dumps
from zamixtest import ZamixCase, program


def cell_text(paint, uses=(), labels=()):
    """A cell file of the default technology: {layer: [rects]}, use blocks
    (id, child, (dx, dy)), labels (layer, rect, text)."""
    lines = ["zamix", "tech scmos", "timestamp 100"]
    for layer, rects in paint.items():
        lines.append("<< %s >>" % layer)
        lines += ["rect %d %d %d %d" % r for r in rects]
    for uid, child, (dx, dy) in uses:
        lines += ["use %s %s" % (child, uid), "timestamp 100",
                  "transform 1 0 %d 0 1 %d" % (dx, dy), "box 0 0 3 3"]
    if labels:
        lines.append("<< labels >>")
        lines += ["rlabel %s %d %d %d %d 0 %s" % ((layer,) + r + (text,))
                  for layer, r, text in labels]
    lines.append("<< end >>")
    return "\n".join(lines) + "\n"


def turn(r, how):
    """A rectangle turned like a plow in that direction turns the eastward
    frame back into the cell: (x, y) -> the cell's point."""
    xbot, ybot, xtop, ytop = r
    pts = [(xbot, ybot), (xtop, ytop)]
    f = {"east": lambda x, y: (x, y),
         "north": lambda x, y: (-y, x),
         "south": lambda x, y: (y, -x),
         "west": lambda x, y: (-x, -y)}[how]
    (a, b), (c, d) = [f(x, y) for x, y in pts]
    return (min(a, c), min(b, d), max(a, c), max(b, d))


def unturn(r, how):
    back = {"east": "east", "north": "south", "south": "north", "west": "west"}[how]
    return turn(r, back)


SUB = cell_text({"metal1": [(0, 0, 3, 3)]})


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Plowing(CommandFileRuns, ZamixCase):

    def run_cell(self, cell, *commands, status=0):
        stdin = "".join(":%s\n" % c for c in commands) + ":quit\nyes\n"
        r = self.zamix(stdin, args=("-d", "NULL", cell))
        self.assertEqual(r.status, status, r)
        return r

    def saved(self, name, checker=False):
        return read_cell(os.path.join(self.cwd, name + ".zmx"), checker)

    def assert_clean(self, r):
        """drc catchup and count over everything found no error."""
        self.assertNotIn("error tile", r.out)
        self.assertNotIn("Plowing interrupted", r.err)

    # Two metal1 wires right of the plow; metal1 keeps a width and a
    # spacing of 3.  The first wire is pushed to the plow's right side; the
    # second, 7 away, only as far as the spacing asks.
    WIRES = {"metal1": [(0, 0, 3, 20), (10, 0, 13, 20)]}
    WIRES_BOX = (-10, 0, 5, 20)
    WIRES_DONE = [(5, 0, 8, 20), (11, 0, 14, 20)]

    def test_every_direction_is_the_turned_eastward_plow(self):
        for how in ("east", "north", "south", "west"):
            with self.subTest(how):
                paint = {l: [turn(r, how) for r in rs] for l, rs in self.WIRES.items()}
                self.write("w%s.zmx" % how, cell_text(paint))
                r = self.run_cell("w" + how, "box %d %d %d %d" % turn(self.WIRES_BOX, how),
                                  "plow " + how, "drc catchup",
                                  "box -100 -100 100 100", "drc count",
                                  "save out%s" % how)
                self.assert_clean(r)
                _, layers, uses, labels = self.saved("out" + how, checker=True)
                self.assertEqual(set(layers), {"metal1"})
                self.assertEqual(sorted(unturn(x, how) for x in layers["metal1"]),
                                 self.WIRES_DONE)

    def test_plow_then_undo_gives_the_cell_back(self):
        self.write("sub.zmx", SUB)
        self.write("top.zmx", cell_text(
            {"metal1": [(0, 0, 3, 20), (10, 0, 13, 20)], "polysilicon": [(20, 0, 22, 10)]},
            uses=[("s1", "sub", (2, 40)), ("s2", "sub", (30, 0))],
            labels=[("metal1", (10, 10, 13, 10), "b"), ("metal1", (0, 5, 0, 5), "a"),
                    ("polysilicon", (22, 5, 22, 5), "p")]))
        r = self.run_cell("top", "save before", "box -10 -5 6 45", "plow east", "save after",
                          "undo", "save undone")
        before = self.saved("before")
        after = self.saved("after")
        undone = self.saved("undone")
        self.assertNotEqual(after[1:], before[1:])
        # The first wire, its label and the use over it moved; so did what
        # the spacing pushed.
        self.assertEqual(after[1]["metal1"], [(6, 0, 9, 20), (12, 0, 15, 20)])
        self.assertIn("rlabel metal1 12 10 15 10 0 b", after[3])
        self.assertIn("rlabel metal1 6 5 6 5 0 a", after[3])
        self.assertIn(["use sub s1", "timestamp 100", "transform 1 0 6 0 1 40", "box 0 0 3 3"],
                      after[2])
        self.assertEqual(undone[1:], before[1:])
        self.assertEqual([l for l in undone[0] if not l.startswith("timestamp")],
                         [l for l in before[0] if not l.startswith("timestamp")])

    def test_the_boundary_shrinks_the_plow(self):
        self.write("w.zmx", cell_text(self.WIRES))
        # The first wire's right side may reach 6: the plow is cut back by
        # the 2 its right side would pass beyond that.
        r = self.run_cell("w", "box -20 -5 6 25", "plow boundary", "box -10 0 5 20",
                          "plow east", "box", "save out", "plow noboundary", "plow horizon")
        self.assertIn("Reduced plow size to stay within the boundary.\n", r.out)
        self.assertEqual(box_of(r.out), ("Edit", (-10, 0, 3, 20)))
        self.assertEqual(self.saved("out")[1]["metal1"], [(3, 0, 6, 20), (10, 0, 13, 20)])

    # Rule families on small cells of the default technology: the saved
    # geometry, and a clean check afterwards.
    RULE_FAMILIES = [
        # A transistor: the gate (fixed) moves as a block with the poly over
        # it (covered), drags the short diffusion stub behind it, and keeps
        # the diffusion 3 beyond it; the contact stays.
        ("gate", {"ndiffusion": [(3, 0, 17, 6)], "polysilicon": [(6, -2, 8, 10)],
                  "ndcontact": [(12, 1, 16, 5)]},
         (5, -3, 9, 11), "east",
         {"ndiffusion": [(6, 0, 9, 6), (11, 0, 17, 1), (11, 1, 12, 5), (11, 5, 17, 6),
                         (16, 1, 17, 5)],
          "polysilicon": [(9, -2, 11, 0), (9, 6, 11, 10)],
          "ntransistor": [(9, 0, 11, 6)], "ndcontact": [(12, 1, 16, 5)]}),
        # A poly contact moves on both its planes: the poly wire behind it
        # is stretched, the metal1 wire in front of it is pushed.
        ("contact", {"polycontact": [(0, 0, 4, 4)], "metal1": [(4, 0, 20, 3)],
                     "polysilicon": [(-6, 1, 0, 3)]},
         (-3, -1, 2, 5), "east",
         {"polycontact": [(2, 0, 6, 4)], "metal1": [(6, 0, 20, 3)],
          "polysilicon": [(-6, 1, 2, 3)]}),
        # A poly ledge one unit high would be left beside a moved side: it
        # is pushed along instead of becoming a sliver.
        ("sliver", {"polysilicon": [(10, 0, 20, 11), (12, 11, 20, 20)]},
         (0, 0, 14, 10), "east",
         {"polysilicon": [(12, 10, 24, 20), (14, 0, 24, 10)]}),
    ]

    def test_rule_families(self):
        for name, paint, box, how, expect in self.RULE_FAMILIES:
            with self.subTest(name):
                self.write(name + ".zmx", cell_text(paint))
                r = self.run_cell(name, "box %d %d %d %d" % box, "plow " + how, "drc catchup",
                                  "box -100 -100 100 100", "drc count", "save out" + name)
                self.assert_clean(r)
                self.assertEqual(self.saved("out" + name)[1], expect)

    def test_straighten_pulls_a_jog_straight(self):
        # A wire 4 wide whose lower part lies 2 back; with metal close in
        # front of the lower part nothing may move.
        wire = [(6, 0, 10, 5), (8, 5, 12, 15)]
        cases = [("free", wire, [(8, 0, 12, 15)]),
                 ("blocked", wire + [(13, 0, 16, 4)], wire + [(13, 0, 16, 4)])]
        for name, rects, done in cases:
            for how in ("east", "north", "south", "west"):
                with self.subTest(name=name, how=how):
                    self.write("j%s%s.zmx" % (name, how),
                               cell_text({"metal1": [turn(x, how) for x in rects]}))
                    r = self.run_cell("j" + name + how, "box -30 -30 30 30", "straighten " + how,
                                      "drc catchup", "drc count", "save out")
                    self.assert_clean(r)
                    got = self.saved("out")[1]["metal1"]
                    os.remove(os.path.join(self.cwd, "out.zmx"))
                    self.assertEqual(self.area([unturn(x, how) for x in got]), self.area(done))
        r = self.run_cell("jfreeeast", "straighten", "straighten sideways")
        self.assertEqual(r.err.count("Usage: straighten manhattan-direction\n"), 2)

    @staticmethod
    def area(rects):
        """The unit squares the rectangles cover: shapes compared whatever
        strips they were saved in."""
        return {(x, y) for xbot, ybot, xtop, ytop in rects
                for x in range(xbot, xtop) for y in range(ybot, ytop)}

    def test_random_plows_stay_clean_until_interrupted(self):
        # Routing on three layers, clean to begin with; one change is left
        # unsaved before the test.
        self.write("routing.zmx", cell_text({
            "metal1": [(0, 0, 3, 20), (6, 0, 9, 20), (0, 24, 30, 27)],
            "metal2": [(12, 0, 15, 30), (-10, 10, 8, 13)],
            "polysilicon": [(20, 0, 22, 12), (16, 14, 30, 16)]}))
        proc = subprocess.Popen([program("zamix"), "-d", "NULL", "routing"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                env=self.env(), cwd=self.cwd)
        try:
            proc.stdin.write(":drc catchup\n:box -100 -100 100 100\n:drc count\n"
                             ":box 40 40 43 43\n:paint m1\n:*plow random\n")
            proc.stdin.flush()
            plows, errors = 0, []
            while plows < 40:
                line = proc.stdout.readline()
                self.assertTrue(line, "the editor ended during the random test")
                words = line.split()
                self.assertNotIn("error tile", line)
                if words and words[0] in ("up", "down", "left", "right"):
                    plows += 1
                    if line.endswith(": DRC error\n"):
                        errors.append(line)
            os.kill(proc.pid, signal.SIGINT)
            out, err = proc.communicate(":box\n:quit\n", timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(errors, [])
        # Still answering commands; the unsaved change still asks before
        # leaving, and the end of the input refuses.
        self.assertIn("Edit cell coordinates: ll=(40, 40) ur=(43, 43)", out)
        self.assertIn("Do you want to exit zamix and lose it?", out)
        self.assertIn("EOF encountered on input stream", out + err)

    def test_plow_the_selection(self):
        r = self.zamix(":*winddump\n:quit\n")
        window = window_dumps(r.out)[0]
        point = lambda x, y: "setpoint %d %d" % screen_point(window, x, y)
        setup = ["box 0 0 3 20", "paint m1", "box 10 0 13 20", "paint m1", "box 30 0 33 3",
                 "paint m1", "box 0 0 3 20", "select area m1"]
        cases = [
            # The cursor 10 right and 3 above the box's corner: east by 10; the
            # wire beyond is pushed to keep its spacing, the box follows.
            ((point(10, 3), "plow selection"), (10, 0, 13, 20),
             [(10, 0, 13, 20), (16, 0, 19, 20), (30, 0, 33, 3)]),
            (("plow selection north 4",), (0, 4, 3, 24),
             [(0, 4, 3, 24), (10, 0, 13, 20), (30, 0, 33, 3)]),
        ]
        for op, box, metal in cases:
            with self.subTest(op=op[-1]):
                r = self.run_file(*setup, *op, "box", "save out", "select save sel")
                self.assertEqual(r.status, 0, r)
                self.assertEqual(box_of(r.out), ("Edit", box))
                self.assertEqual(self.cell("out")[1]["metal1"], metal)
                # The selection was cleared.
                self.assertEqual(self.cell("sel")[1], {})
        r = self.run_file(*setup, "plow selection east x", "plow selection up 1 2")
        self.assertEqual(r.err.count("Usage: plow selection [direction [amount]]\n"), 2, r)

    def test_settings_and_messages(self):
        self.write("w.zmx", cell_text(self.WIRES))
        r = self.run_cell("w", "plow horizon", "plow nojogs", "plow horizon", "plow horizon 7",
                          "plow jogs", "plow straighten", "plow nostraighten", "plow",
                          "plow frob", "plow no", "plow jogs 3", "plow east 1 2",
                          "plow help")
        self.assertEqual(r.out.count("Jog horizon set to 0 units.\n"), 1)
        self.assertIn("Jog horizon set to infinity.\n", r.out)
        self.assertIn("Jog insertion disabled.\n", r.out)
        self.assertIn("Jog horizon set to 7 units.\n", r.out)
        self.assertIn("Jog insertion re-enabled (horizon 0).\n", r.out)
        self.assertIn("Jogs will be straightened after each plow.\n", r.out)
        self.assertIn("Jogs will not be straightened automatically.\n", r.out)
        self.assertIn('"" isn\'t a valid plow option.  Type "plow help" for help.\n', r.err)
        self.assertIn('"frob" isn\'t a valid plow option.  Type "plow help" for help.\n', r.err)
        self.assertIn('Ambiguous plowing option: "no"\n  Type "plow help" for help.\n', r.err)
        self.assertIn("Wrong number of arguments to jogs option.\n"
                      "Type \":plow help\" for help.\n", r.err)
        self.assertIn("Wrong number of arguments to east option.\n", r.err)
        self.assertIn("Plow commands have the form \"plow option\",\n"
                      "where option is one of:\n\n"
                      "  boundary\tset boundary around area plowing may affect\n", r.out)
        self.assertIn("Option may also be any Manhattan direction, which\n"
                      "causes the plow to be moved in that direction.\n", r.out)


if __name__ == "__main__":
    unittest.main()

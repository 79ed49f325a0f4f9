"""Plowing in the real editor on the default technology: the "plow" command
in every direction, checked by the saved cell and by the design-rule
checker afterwards, undo, the boundary and the command's settings."""

import os
import unittest

from layouttest import box_of, read_cell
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
class Plowing(ZamixCase):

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

"""Plowing keeps what a designer relies on: on design-rule-clean cells of
the default technology, a plow (of an area, of some layers, of the
selection) or a straightening never crashes or reports an internal error,
leaves no new design-rule error, keeps every node, transistor and label on
its material, and undo gives the cell file back byte for byte.  First the
layouts that once broke one of these, then a bounded run of random ones."""

import os
import unittest

from layouttest import read_cell
from plowcheck import PlowRuns, cell_text, random_layout, random_ops
from zamixtest import ZamixCase, program

# A transistor with poly ends, its contact and a metal1 stub.
TRANSISTOR = cell_text(
    [("ndiffusion", (57, 37, 61, 41)), ("ndiffusion", (57, 33, 61, 34)),
     ("polysilicon", (55, 34, 57, 37)), ("polysilicon", (61, 34, 63, 37)),
     ("ntransistor", (57, 34, 61, 37)), ("ndcontact", (57, 29, 61, 33)),
     ("metal1", (57, 23, 60, 29))],
    [("ndiffusion", 58, 40, "d_0"), ("metal1", 58, 28, "s_0")])

# Three transistors, two contacts, a via and wires close together.
CROWDED = cell_text(
    [("ndiffusion", r) for r in [(11, 36, 15, 41), (11, 32, 15, 33), (9, 9, 12, 16),
                                 (9, 3, 12, 6), (30, 1, 31, 5), (34, 1, 38, 5)]]
    + [("polysilicon", r) for r in [(9, 33, 11, 36), (15, 33, 17, 36), (28, 20, 40, 23),
                                    (7, 6, 9, 9), (12, 6, 14, 9), (31, 5, 34, 7),
                                    (31, -1, 34, 1)]]
    + [("ntransistor", r) for r in [(11, 33, 15, 36), (9, 6, 12, 9), (31, 1, 34, 5)]]
    + [("ndcontact", (11, 28, 15, 32)), ("ndcontact", (26, 1, 30, 5))]
    + [("metal1", r) for r in [(11, 25, 14, 28), (21, 26, 47, 29), (14, 18, 23, 21),
                               (3, 10, 8, 13), (20, 1, 26, 4)]]
    + [("metal2", (12, 11, 22, 14)), ("m2contact", (8, 10, 12, 14))],
    [("metal1", 4, 11, "v1_0"), ("metal2", 21, 12, "v2_0"), ("polysilicon", 31, 0, "g_1"),
     ("ndiffusion", 37, 2, "d_1"), ("metal1", 25, 2, "s_1"), ("polysilicon", 8, 6, "g_2"),
     ("ndiffusion", 10, 15, "d_2"), ("ndiffusion", 10, 4, "s_2"),
     ("polysilicon", 10, 33, "g_3"), ("ndiffusion", 12, 40, "d_3"),
     ("metal1", 12, 27, "s_3"), ("metal1", 34, 27, "m1_4"), ("metal1", 18, 19, "m1_5"),
     ("polysilicon", 34, 21, "poly_6")])

EMPTY = cell_text([])

# name, cell, commands before the cell is checked, box, commands.
FIXTURES = [
    ("wires north", cell_text([("metal1", (1, 7, 30, 10)), ("metal2", (13, 2, 34, 7))]),
     (), (11, 0, 32, 9), ["plow north"]),
    ("via beside poly", cell_text([("polysilicon", (14, 6, 16, 29)),
                                   ("metal2", (0, 16, 10, 19)), ("m2contact", (10, 15, 14, 19))]),
     (), (8, 8, 18, 38), ["plow east"]),
    ("transistor", TRANSISTOR, (), (59, 31, 63, 34), ["plow west"]),
    ("crowded", CROWDED, (), (-2, 8, 7, 17), ["plow north"]),
    # The metal over a poly contact follows it, whatever lies far away.
    ("contact and far square", cell_text([("polysilicon", (31, -6, 33, 4)),
                                          ("polycontact", (30, 4, 34, 8)),
                                          ("metal1", (30, 8, 33, 15)), ("metal1", (0, 0, 3, 3))]),
     (), (28, -5, 40, 7), ["plow south"]),
    ("via and far square", cell_text([("metal1", (0, 19, 3, 26)), ("m2contact", (0, 26, 4, 30)),
                                      ("metal2", (1, 30, 4, 38)), ("metal1", (21, 0, 24, 3))]),
     (), (1, 25, 8, 32), ["plow south"]),
    ("pushed wire beside a contact",
     cell_text([("polysilicon", (23, 40, 31, 42)), ("polycontact", (31, 39, 35, 43)),
                ("metal1", (35, 39, 40, 42)), ("metal1", (14, 34, 19, 46))]),
     (), (19, 41, 32, 92), ["plow west"]),
    # Poly under a contact plowed alone: the poly's own width rule does
    # not count the contact, yet the poly must stay on it.
    ("poly under a plowed contact", cell_text([("polysilicon", (10, 3, 12, 10)),
                                               ("polycontact", (9, 10, 13, 14))]),
     (), (4, 13, 10, 32), ["plow west pc"]),
    ("via stacked on a poly contact", EMPTY,
     ("box 0 0 4 4", "paint m2c", "box 0 0 8 8", "paint pc"), (0, 0, 8, 8), ["plow up"]),
    ("via stacked on a diffusion contact", EMPTY,
     ("box 0 0 4 4", "paint m2c", "box 0 0 8 8", "paint ndc"), (0, 0, 8, 8), ["plow up"]),
    # A stub pushed into its via: the label on it takes the via's type in
    # place, and undo puts it back where it was in the list.
    ("label retyped in place", cell_text([("polysilicon", (3, 7, 5, 14)),
                                          ("metal1", (12, 14, 15, 21)),
                                          ("metal2", (12, 14, 15, 18)),
                                          ("m2contact", (12, 10, 16, 14))],
                                         [("metal2", 12, 14, "stub"),
                                          ("polysilicon", 3, 7, "far")]),
     (), (4, 14, 23, 19), ["plow south"]),
    # The selection takes one column of a stub's width off its via: the
    # columns beside it must follow whichever the queue moves first.
    ("part of a stub plowed off its via", cell_text([("metal1", (60, 98, 63, 103)),
                                                     ("m2contact", (60, 94, 64, 98))]),
     (), (61, 90, 62, 106), ["select area", "plow selection north 6"]),
    # Straightening leaves labels where they are: it must not take away the
    # material under one.
    ("straighten under a label", cell_text([("metal2", (31, 17, 51, 21)),
                                            ("metal2", (28, 16, 51, 17)),
                                            ("metal2", (28, 12, 36, 16))],
                                           [("metal2", 40, 19, "lab")]),
     (), (0, 0, 80, 40), ["straighten east"]),
]


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class PlowInvariants(PlowRuns, ZamixCase):

    def test_layouts_that_once_broke_a_plow(self):
        for i, (name, text, setup, box, op) in enumerate(FIXTURES):
            with self.subTest(name):
                problems, clean = self.plow_problems("f%d" % i, text, [(box, op)], setup)
                self.assertTrue(clean, "the fixture is not clean to begin with")
                self.assertEqual(problems, [])

    def test_the_metal_follows_its_contact(self):
        # The result the far square once changed: the metal stretched down
        # to the contact's new place, as without the square.
        _, text, setup, box, op = FIXTURES[4]
        problems, _ = self.plow_problems("c", text, [(box, op)], setup)
        self.assertEqual(problems, [])
        _, paint, _, _ = read_cell(os.path.join(self.cwd, "c_a0.zmx"))
        self.assertEqual(paint["polycontact"], [(30, -5, 34, -1)])
        self.assertIn((30, -1, 33, 15), paint["metal1"])

    def test_random_plows_keep_the_rules_the_nodes_and_undo(self):
        # A bounded run: 30 layouts of 12 operations each, from fixed seeds
        # so that a failure can be run again.
        problems, clean = [], 0
        for seed in range(30):
            paint, labels, bbox = random_layout(seed)
            found, ok = self.plow_problems("r%d" % seed, cell_text(paint, labels),
                                           random_ops(seed, bbox, 12))
            clean += ok
            problems += ["seed %d: %s" % (seed, p) for p in found]
        self.assertEqual(problems, [])
        self.assertGreaterEqual(clean, 27, "too few layouts were clean to begin with")

    def test_undo_of_a_plowed_copy_takes_out_only_the_copy(self):
        # Copied beside itself and plowed back onto it: two equal labels at
        # one point; undoing the plow and the copy leaves the first one.
        self.write("hello.zmx", cell_text([("metal1", (0, 0, 3, 3))], [("metal1", 0, 0, "hello")]))
        cmds = ["box -5 -5 5 5", "select area", "copy west 1", "plow selection east 1",
                "save plowed", "undo", "undo", "save undone"]
        r = self.zamix("".join(":%s\n" % c for c in cmds) + ":quit\nyes\n",
                       args=("-d", "NULL", "hello"))
        self.assertEqual(r.status, 0, r)
        plowed = read_cell(os.path.join(self.cwd, "plowed.zmx"))[3]
        self.assertEqual(plowed, ["rlabel metal1 0 0 0 0 0 hello"] * 2)
        undone = read_cell(os.path.join(self.cwd, "undone.zmx"))
        self.assertEqual(undone[3], ["rlabel metal1 0 0 0 0 0 hello"])
        self.assertEqual(undone[1], {"metal1": [(0, 0, 3, 3)]})


if __name__ == "__main__":
    unittest.main()

"""The "*plow" wizard command in the real editor on the null display: the
rule listing of a technology's drc section as plowing reads it, width
measures that move the box, the outline walk that reads one answer per
segment, and the command's usage messages."""

import os
import unittest

from layouttest import box_of
from zamixtest import ZamixCase, program

UNIT_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "plow",
                             "test", "fixtures")

CELL = """zamix
tech plowtest
timestamp 100
<< poly >>
rect 0 0 10 10
<< diff >>
rect 16 0 18 10
<< end >>
"""


def plow_technology():
    """The plowing unit tests' technology with the sections a program needs."""
    with open(os.path.join(UNIT_FIXTURES, "plowtest.tech27")) as f:
        text = f.read()
    text = text.replace("contact\n", "styles\n\tstyletype mos\n\tpoly 3\n\tdiff 1\n\tfet 6\n"
                        "\tpc 3\n\tmetal 4\nend\n\ncontact\n", 1)
    text = text.replace("drc\n", "cifoutput\nend\n\ncifinput\nend\n\nmzrouter\nend\n\ndrc\n", 1)
    text = text.replace("plowing\n", "extract\nend\n\nwiring\nend\n\nrouter\nend\n\nplowing\n", 1)
    return text + "\nplot\nend\n"


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class PlowTestCommand(ZamixCase):

    def setUp(self):
        super().setUp()
        self.write("plowtest.tech27", plow_technology())
        self.write("cell.zmx", CELL)

    def run_cell(self, *lines):
        """Commands (a leading ":" is added) and, as tuples, answers to prompts."""
        stdin = "".join((l[0] if isinstance(l, tuple) else ":" + l) + "\n" for l in lines)
        stdin += ":quit\n"
        r = self.zamix(stdin, args=("-d", "NULL", "-T", "plowtest", "cell"))
        self.assertEqual(r.status, 0, r)
        return r

    def test_techshow_lists_the_technologys_rules(self):
        r = self.run_cell("*plow techshow rules.txt", "*plow techshow /nonexistent/rules.txt")
        with open(os.path.join(UNIT_FIXTURES, "plowtest.techshow")) as f:
            golden = f.read()
        with open(os.path.join(self.cwd, "rules.txt")) as f:
            self.assertEqual(f.read(), golden)
        self.assertIn("/nonexistent/rules.txt: No such file or directory\n", r.err)

    def test_width_measures_move_the_box(self):
        cases = [
            ("width poly", (0, 0, 3, 10), (0, 0, 10, 10)),
            ("lwidth space", (16, 2, 17, 8), (10, 2, 16, 8)),
            ("width diff", (10, 0, 12, 4), (10, 0, 10, 4)),
        ]
        for words, box, measured in cases:
            with self.subTest(words):
                r = self.run_cell("box %d %d %d %d" % box, "*plow " + words, "box")
                self.assertIn("Box: X: %d .. %d  Y: %d .. %d\n" % (box[0], box[2], box[1], box[3]),
                              r.out)
                self.assertEqual(box_of(r.out), ("Edit", measured))

    def test_outline_reads_one_answer_per_segment(self):
        # Two segments shown, the second answered "n"; the next line is a
        # command again.
        r = self.run_cell("box 10 0 12 2", "*plow outline north poly", ("",), ("n",), "box")
        self.assertEqual(box_of(r.out), ("Edit", (10, 0, 12, 2)))
        self.assertNotIn("Unknown", r.err + r.out)

    def test_usage(self):
        r = self.run_cell("*plow", "*plow frob", "*plow outline east poly", "*plow help")
        self.assertIn("Usage: *plow cmd [args]\n"
                      "Bad plowing command 'frob'.\n"
                      "Try '*plow help' for a list of commands.\n"
                      "Only legal starting directions are north or south\n", r.err)
        self.assertIn("Valid plowing command are:\nclrdebug        flags\n", r.out)


if __name__ == "__main__":
    unittest.main()

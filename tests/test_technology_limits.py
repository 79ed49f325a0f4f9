"""Technology lines the section readers accept in form but the engines
cannot work with: material lists holding space, space as a transistor,
scales that are not positive, distances beyond what coordinates hold.
Each is refused with its line number and the rest of the technology
loads; the operations that used to fail on them then run cleanly (in the
sanitizer build, which reports what they did before)."""

import os
import re
import unittest

from test_technology import default_technology
from zamixtest import ZamixCase, program

SANITIZER = re.compile(r"runtime error|AddressSanitizer|LeakSanitizer")

CHILD = "zamix\ntech scmos\ntimestamp 5\n<< metal1 >>\nrect 0 0 10 10\n<< pc >>\nrect 2 2 6 6\n" \
        "<< end >>\n"
TOP = "zamix\ntech scmos\ntimestamp 5\nuse child c0\ntimestamp 5\ntransform 1 0 0 0 1 0\n" \
      "box 0 0 10 10\nuse child c1\ntimestamp 5\ntransform 1 0 5 0 1 3\nbox 0 0 10 10\n" \
      "<< end >>\n"
TRANSISTOR = "zamix\ntech scmos\ntimestamp 5\n<< ndiffusion >>\nrect 0 0 3 10\nrect 5 0 8 10\n" \
             "<< ntransistor >>\nrect 3 0 5 10\n<< polysilicon >>\nrect 3 10 5 12\n" \
             "rect 3 -2 5 0\n<< end >>\n"

# (name, line of the default technology, its replacement, message)
LINES = [
    ("exact overlap of space", "\texact_overlap\tndc,pdc,nsc,psc,pc,m2c,m3c",
     "\texact_overlap\t~nwell", 'The layers of "exact_overlap" must not include space\n'),
    ("width of space", '\twidth\tpoly,pc,nfet,pfet\t2\t"Poly width < 2"',
     '\twidth\t~(poly)/active\t3\t"x"', 'The layers of "width" must not include space\n'),
    ("space as a transistor", "\tfet\tpfet\tpdiff,pdc\t2\tpfet\tVdd!\tnwell\t300\t860",
     "\tfet\tspace\tpdiff,pdc\t2\tpfet\tVdd!\tnwell\t300\t860",
     "A transistor type cannot be space [line ignored]\n"),
    ("rscale 0", "\trscale\t1000", "\trscale\t0",
     'The rscale must be a positive integer, not "0"\n'),
    ("rscale not a number", "\trscale\t1000", "\trscale\tabc",
     'The rscale must be a positive integer, not "abc"\n'),
    ("negative cscale", "\tcscale\t1000", "\tcscale\t-3",
     'The cscale must be a positive integer, not "-3"\n'),
    ("lambda 0", "\tlambda\t100", "\tlambda\t0",
     'The lambda must be a positive integer, not "0"\n'),
    ("contact surround beyond an int", "\tcontact\tm2c\t4\tmetal1\t0\tmetal2\t0",
     "\tcontact\tm2c\t4\tmetal1\t2147483647\tmetal2\t0", "5th field must be from 0 to 10000.\n"),
    ("contact surround of a million", "\tcontact\tm2c\t4\tmetal1\t0\tmetal2\t0",
     "\tcontact\tm2c\t4\tmetal1\t0\tmetal2\t1000000", "7th field must be from 0 to 10000.\n"),
    ("negative contact size", "\tcontact\tm2c\t4\tmetal1\t0\tmetal2\t0",
     "\tcontact\tm2c\t-4\tmetal1\t0\tmetal2\t0", "3rd field must be from 0 to 10000.\n"),
    ("grow beyond coordinates", "\tgrow\t100", "\tgrow\t99999999999",
     "Grow/shrink distance 99999999999 is too large (at most 268435456).\n"),
]


def with_line(name):
    """The default technology with the named case's line replaced (its
    first occurrence in its section), and that line's number."""
    _, old, new, _ = next(c for c in LINES if c[0] == name)
    lines = default_technology().split("\n")
    # The grow of the input styles, not an output style's of the same words.
    start = lines.index("cifinput") if name.startswith("grow") else 0
    at = lines.index(old, start)
    lines[at] = new
    return "\n".join(lines), at + 1


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class RefusedLines(ZamixCase):

    def test_each_line_is_refused_with_its_number_and_the_rest_loads(self):
        section = {"exact": "drc", "width": "drc", "space": "extract", "rscale": "extract",
                   "negative cscale": "extract", "lambda": "extract", "contact": "wiring",
                   "negative contact": "wiring", "grow": "cifinput"}
        for name, _, _, message in LINES:
            with self.subTest(name):
                text, number = with_line(name)
                sect = next(v for k, v in section.items() if k in name)
                self.write("t.tech27", text)
                r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "t"))
                self.assertEqual(r.status, 0, r)
                self.assertIn('Using technology "scmos"', r.out)
                self.assertIn("t.tech27: line %d: section %s:\n\t%s" % (number, sect, message),
                              r.err)
                self.assertNotRegex(r.err, SANITIZER)


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class FormerCrashes(ZamixCase):
    """What each line made the engines do, now run on the technology that
    refused it."""

    def run_with(self, name, commands, **files):
        text, _ = with_line(name)
        self.write("t.tech27", text)
        for cell, body in files.items():
            self.write(cell + ".zmx" if not cell.endswith(".cif") else cell, body)
        r = self.zamix("".join(":%s\n" % c for c in commands) + ":quit\nyes\n",
                       args=("-d", "NULL", "-T", "t"), timeout=120)
        self.assertEqual(r.status, 0, r)
        self.assertNotRegex(r.err, SANITIZER, r)
        return r

    def test_exact_overlap_check_of_overlapping_uses(self):
        self.run_with("exact overlap of space",
                      ["load top", "box -5 -5 30 30", "drc check", "drc catchup"],
                      child=CHILD, top=TOP)

    def test_undo_after_checking_and_plowing(self):
        # The sequence the random commands met the freed tile with.
        self.run_with("width of space", [
            "undo", "box 37 30 49 36", "paint metal1", "box 17 31 21 43", "plow right",
            "undo", "drc catchup", "undo", "undo", "box 18 6 19 16", "plow down", "undo",
            "drc catchup", "box 27 19 33 29", "paint poly", "box 33 12 35 22", "paint m2c",
            "box 12 24 20 28", "paint ndiff", "drc catchup", "box 21 35 32 45", "paint pc",
            "box 24 33 31 38", "paint ndiff", "box 31 3 34 10", "plow right",
            "box 28 15 30 25", "paint m2c", "undo", "drc catchup", "undo", "box 11 1 12 10",
            "plow up", "box 23 12 28 21", "paint pdiff"])

    def extract(self, name):
        self.run_with(name, ["load tr", "extract all"], tr=TRANSISTOR)
        with open(os.path.join(self.cwd, "tr.ext")) as f:
            return f.read()

    def test_extraction_of_a_transistor(self):
        ext = self.extract("space as a transistor")
        self.assertRegex(ext, r"\nfet nfet ")
        for name in ("rscale 0", "rscale not a number"):
            with self.subTest(name):
                # The scale read before the refused line stays.
                self.assertIn("\nscale 1000 1000 100\n", self.extract(name))

    def test_contact_between_wiring_layers(self):
        for name in ("contact surround beyond an int", "contact surround of a million"):
            with self.subTest(name):
                r = self.run_with(name, ["box 0 0 3 3", "wire type metal1 3",
                                         "wire switch metal2 3", "drc catchup"])
                self.assertIn("Sorry, but the technology file doesn't define a contact\n"
                              '    between "metal1" and "metal2".\n', r.err)

    def test_cif_read_of_a_grown_layer(self):
        self.run_with("grow beyond coordinates", ["cif read t", "save top"],
                      **{"t.cif": "L CCP; B 200 200 100 100;\nL CPG; B 400 400 100 100;\nE\n"})
        with open(os.path.join(self.cwd, "top.zmx")) as f:
            self.assertIn("<< polysilicon >>", f.read())


if __name__ == "__main__":
    unittest.main()

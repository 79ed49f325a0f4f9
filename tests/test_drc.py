"""The design-rule checker in the real program: the default technology's
rules, faulty rule lines, and lines that fail the technology."""

import os
import re
import unittest

from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def default_technology():
    with open(os.path.join(SYS, "scmos.tech27")) as f:
        return f.read()


def with_rules(name, extra):
    """The default technology renamed, with lines added to its drc section."""
    text = default_technology().replace("tech\n\tscmos\nend", "tech\n\t%s\nend" % name, 1)
    at = text.index("\ndrc\n") + len("\ndrc\n")
    return text[:at] + "".join("\t%s\n" % line for line in extra) + text[at:]


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Technology(ZamixCase):

    def test_default_rules_are_read_without_complaint(self):
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("section drc", r.err)
        self.assertIn('Using technology "scmos"', r.out)

    def test_faulty_rule_lines_are_reported_and_the_technology_loads(self):
        self.write("faulty.tech27", with_rules("faulty", [
            "bogus 1 2",
            'width poly,metal1 2 "two planes"',
            "stepsize 0",
        ]))
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "faulty"))
        self.assertEqual(r.status, 0, r)
        located = r"(\./)?faulty\.tech27: line \d+: section drc:\n\t"
        self.assertRegex(r.err, located + 'Bad DRC rule type "bogus"\nValid rule types are:\n'
                         "edge, edge4way, exact_overlap, no_overlap, spacing, stepsize, width, "
                         "area, maxwidth, cifstyle, cifwidth, cifspacing, cifarea, cifmaxwidth, "
                         r"rectangle\.\n")
        self.assertRegex(r.err, located + 'All layers for "width" must be on same plane\n')
        self.assertRegex(r.err, located + r"Step size must be a positive integer\.\n")
        self.assertIn('Using technology "faulty"', r.out)

    def test_negative_or_oversized_distance_fails_the_technology(self):
        for name, line, said in (
                ("negative", 'width metal1 -2 "negative"', None),
                ("huge", 'spacing metal1 metal1 99999999999 touching_ok "huge"',
                 "Number 99999999999 is out of range\n"),
                ("far", 'edge metal1 space 3 space 0 200000000 "far corner"',
                 "Distance 200000000 is too large (at most 134217727)\n")):
            with self.subTest(name):
                self.write(name + ".tech27", with_rules(name, [line]))
                r = self.zamix(":quit\n", args=("-d", "NULL", "-T", name))
                self.assertEqual(r.status, 1, r)
                self.assertIn("The following sections of %s.tech27 contained errors:\n    drc\n"
                              % name, r.err)
                self.assertIn('Cannot load technology "%s"\n' % name, r.err)
                if said:
                    self.assertRegex(r.err, r"section drc:\n\t" + re.escape(said))
                self.assertNotIn("Using technology", r.out)


if __name__ == "__main__":
    unittest.main()

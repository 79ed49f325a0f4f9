"""The technology file read at start-up: the default technology's name,
version and description, and technologies of the user's own that lack a
version or are rejected."""

import os
import re
import unittest

from zamixtest import CAD, ZamixCase, program

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def default_technology():
    with open(os.path.join(SYS, "scmos.tech27")) as f:
        return f.read()


def replace_section(text, name, body):
    """The technology text with the named section's lines replaced (None
    removes the section)."""
    pattern = re.compile(r"^%s\n.*?^end\n" % re.escape(name), re.M | re.S)
    found = pattern.search(text)
    assert found, name
    new = "" if body is None else "%s\n%send\n" % (name, body)
    return text[:found.start()] + new + text[found.end():]


@unittest.skipUnless(os.path.exists(program("zamix")), "the editor is not built")
class Technology(ZamixCase):

    def test_default_technology_is_announced(self):
        r = self.zamix(":quit\n")
        self.assertEqual(r.status, 0, r)
        self.assertIn('Using technology "scmos", version 1.0.\n'
                      "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n",
                      r.out)

    def test_technology_without_version_prints_only_its_name(self):
        text = replace_section(default_technology(), "version", None)
        text = replace_section(text, "tech", "\tmini\n")
        self.write("mini.tech27", text)
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "mini"))
        self.assertEqual(r.status, 0, r)
        self.assertIn('Using technology "mini"\n', r.out)

    def test_rejected_line_names_file_line_and_section(self):
        text = default_technology()
        lines = text.split("\n")
        at = lines.index("types") + 2       # after the section's first line
        lines.insert(at - 1, "\tactive")
        self.write("broken.tech27", "\n".join(lines))
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "broken"))
        self.assertEqual(r.status, 1, r)
        self.assertRegex(r.err, r"(\./)?broken\.tech27: line %d: section types:\n"
                                r"\tLine must contain at least 2 fields\n" % at)
        self.assertIn('Cannot load technology "broken"\n', r.err)
        self.assertNotIn("Using technology", r.out)

    def test_refused_technologies(self):
        # A connect line cut at the 1024-byte limit so that its last word
        # ndc reads as nd (ndiffusion); types read again after the sections
        # that use them.
        text = default_technology()
        line = "\tmetal1" + " " * 995 + "pdc,nsc,psc,pc,m2c,ndc"
        assert len(line) == 1024
        connect = "\tmetal1\tndc,pdc,nsc,psc,pc,m2c\n"
        assert connect in text
        cut = text.replace(connect, line + "\n")
        again = text + "types\n\tmetal3\textra\nend\n"
        cases = [
            ("cut", cut, "section connect:\n\tlong line truncated\n"),
            ("again", again, "Section types appears again after sections that depend on it:\n"),
        ]
        for name, tech, message in cases:
            with self.subTest(name):
                self.write(name + ".tech27", tech)
                r = self.zamix(":quit\n", args=("-d", "NULL", "-T", name))
                self.assertEqual(r.status, 1, r)
                self.assertIn(message, r.err)
                self.assertIn('Cannot load technology "%s"\n' % name, r.err)

    def test_compose_rule_across_planes_is_warned_and_left_out(self):
        text = re.sub(r"^compose\n", "compose\n\tcompose\tmetal1\tpoly\tndiff\n",
                      default_technology(), count=1, flags=re.M)
        self.write("across.tech27", text)
        r = self.zamix(":quit\n", args=("-d", "NULL", "-T", "across"))
        self.assertEqual(r.status, 0, r)
        self.assertIn("Warning: compose metal1 poly ndiff: the result and its components must "
                      "lie on one plane (they lie on metal1, active and active); ignored\n", r.err)


if __name__ == "__main__":
    unittest.main()

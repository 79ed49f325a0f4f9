"""Helpers for the program-level tests of the CIF and GDS-II readers: a
test technology with a cifinput section of the test's own, and a read as
a user makes it, followed by saving every cell and reading the saved cell
files back whole; and the stair steps both readers make of a diagonal."""

import glob
import os
import re
import subprocess

from layouttest import read_cell
from test_startup import scmos_text
from zamixtest import Result, ZamixCase, program


def technology(name, cifinput):
    """The default technology renamed, with the cifinput section replaced."""
    text = scmos_text()
    text = re.sub(r"^tech\n(\s*)scmos\n", r"tech\n\g<1>%s\n" % name, text, count=1, flags=re.M)
    text, n = re.subn(r"^cifinput\n.*?^end\n", "cifinput\n%send\n" % cifinput, text, count=1,
                      flags=re.M | re.S)
    assert n == 1
    return text


def tdiv(a, b):
    """Integer division truncating toward zero, as C's."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def stair_points(points, s):
    """The path with its diagonal segments in stair steps of s, taken along
    the axis in which a segment is longer."""
    out = [points[0]]
    for p0, p1 in zip(points, points[1:]):
        along = 0 if abs(p1[0] - p0[0]) > abs(p1[1] - p0[1]) else 1
        a0, c0, a1, c1 = p0[along], p0[1 - along], p1[along], p1[1 - along]
        if a1 != a0 and c1 != c0:
            def pt(a, c):
                return (a, c) if along == 0 else (c, a)
            h = s if c1 > c0 else -s
            pa, lc, c = a0, c0, c0 + h
            while (c < c1) if h > 0 else (c > c1):
                out.append(pt(pa, c))
                pa = a0 + tdiv((c - c0) * (a1 - a0), c1 - c0)
                out.append(pt(pa, c))
                lc, c = c, c + h
            if pa != a1:
                out.append(pt(a1, lc))
        out.append(p1)
    return out


def rect_squares(rect_list):
    """The unit squares of a cell's rectangles of one type, which never
    overlap."""
    squares = set()
    for xbot, ybot, xtop, ytop in rect_list:
        for x in range(xbot, xtop):
            for y in range(ybot, ytop):
                assert (x, y) not in squares, "overlapping tiles"
                squares.add((x, y))
    return squares


# A style whose read unit is the layout unit, and one of ten read units to
# the layout unit, for the tests of geometry and snapping.
UNIT_STYLES = """style unit
\tscalefactor 1
\tlayer metal1 M1
\tlabels M1
\tlayer poly P
\tlabels P
\tlayer metal2 M2
\tignore IG
\tcalma M1 49 0
\tcalma P 46 *
\tcalma M2 51 0
\tcalma IG 63 0
style ten
\tscalefactor 10
\tlayer metal1 M1
\tlabels M1
\tcalma M1 49 0
style twice
\tscalefactor 2 2
\tlayer metal1 M1
"""


def cell_of(path):
    """A saved cell without its timestamps: (paint, uses, labels)."""
    header, paint, uses, labels = read_cell(path)
    assert header[0].startswith("tech "), header
    assert all(l.startswith(("tech ", "timestamp ")) for l in header), header
    uses = [[l for l in u if not l.startswith("timestamp ")] for u in uses]
    return paint, uses, labels


class ReadCase(ZamixCase):
    """Reads a file into the editor's edit cell, saves the edit cell as
    "top" and every other cell under its own name."""

    tech = None          # a technology name with its text in tech_text
    tech_text = None
    keep = ()            # cell files of the test's own

    def setUp(self):
        super().setUp()
        if self.tech:
            self.write(self.tech + ".tech27", self.tech_text)

    def zamix(self, stdin="", args=("-d", "NULL"), timeout=60):
        """The editor, its output read leniently: a damaged file may name
        cells with bytes of any value."""
        proc = subprocess.run([program("zamix")] + list(args), input=stdin,
                              capture_output=True, text=True, errors="replace",
                              env=self.env(), cwd=self.cwd, timeout=timeout)
        return Result(proc)

    def read_back(self, command, before=(), save_as="top", after=()):
        for path in glob.glob(os.path.join(self.cwd, "*.zmx")):
            if os.path.basename(path) not in self.keep:
                os.remove(path)
        lines = list(before) + [command] + list(after)
        lines += ["save " + save_as if save_as else "save", "writeall force", "quit"]
        args = ["-d", "NULL"] + (["-T", self.tech] if self.tech else [])
        r = self.zamix("".join(":%s\n" % l for l in lines), args=args)
        self.assertEqual(r.status, 0, r)
        self.assertNotRegex(r.err, r"\w botched: ", r)
        cells = {}
        for path in glob.glob(os.path.join(self.cwd, "*.zmx")):
            cells[os.path.basename(path)[:-4]] = cell_of(path)
        return r, cells

"""Helpers of the plot tests: the default technology's sections as the
plots read them, models of a cell's paint built from its saved cell file,
and readers of the plot formats written from their descriptions."""

import os
import re
import struct

from zamixtest import CAD
from layouttest import read_cell

SYS = os.path.join(CAD, "lib", "zamix", "sys")


def tech_sections(path=os.path.join(SYS, "scmos.tech27")):
    """{section: [words of each line]} of a technology file."""
    sections, name = {}, None
    with open(path) as f:
        for raw in f:
            words = raw.split()
            if not words or words[0].startswith("#"):
                continue
            if name is None:
                name = words[0]
                sections[name] = []
            elif words == ["end"]:
                name = None
            else:
                sections[name].append(words)
    return sections


class Tech:
    """The types (long names, planes) and the plot styles of a technology."""

    def __init__(self, path=os.path.join(SYS, "scmos.tech27")):
        s = tech_sections(path)
        self.long, self.plane = {}, {}
        for plane, names in s["types"]:
            names = names.split(",")
            for n in names:
                self.long[n] = names[0]
            self.plane[names[0]] = plane
        self.kinds = {}
        kind = None
        for words in s["plot"]:
            if words[0] == "style":
                kind = words[1]
                self.kinds.setdefault(kind, [])
            else:
                self.kinds[kind].append(words)

    def types(self, text):
        return {self.long[n] for n in text.split(",")}

    def ps(self):
        """Colours, patterns and styles (in drawing order: the last line
        first) of the PostScript plot."""
        colours, patterns, styles = {}, {}, []
        for w in self.kinds["postscript"]:
            if len(w) == 5:
                colours[int(w[0])] = tuple(int(v) for v in w[1:])
            elif len(w) == 9:
                patterns[int(w[0])] = [int(v, 16) for v in w[1:]]
            else:
                pattern = {"X": -1, "B": -2}.get(w[2])
                styles.append((self.types(w[0]), int(w[1]),
                               int(w[2]) if pattern is None else pattern))
        return colours, patterns, styles[::-1]

    def versatec(self, kind="versatec"):
        """Styles in drawing order: (types, colour, kind, 16 rows or None)."""
        out = []
        colours = ("black", "cyan", "magenta", "yellow")
        for w in self.kinds[kind]:
            if len(w) == 2:
                out.append((self.types(w[0]), 0, w[1], None))
            else:
                c = 0
                rows = w[1:]
                if kind == "colorversatec":
                    c = [i for i, n in enumerate(colours) if n.startswith(w[1].lower())][0]
                    rows = w[2:]
                out.append((self.types(w[0]), c, "S", [int(v, 16) for v in rows]))
        return out[::-1]


class Paint:
    """The paint of a saved cell: rectangles per long type name, and the
    unit squares each type covers."""

    def __init__(self, path):
        _, self.rects, _, self.labels = read_cell(path)

    def cells(self, types):
        out = set()
        for t in types:
            for x1, y1, x2, y2 in self.rects.get(t, []):
                out |= {(x, y) for x in range(x1, x2) for y in range(y1, y2)}
        return out

    def types_at(self, x, y):
        """The types over the point (x, y), a real point."""
        return {t for t, rs in self.rects.items()
                for x1, y1, x2, y2 in rs if x1 <= x < x2 and y1 <= y < y2}

    def edges(self, x, y, tol):
        """Whether (x, y) lies within tol of a side of any rectangle."""
        for rs in self.rects.values():
            for x1, y1, x2, y2 in rs:
                if y1 - tol <= y <= y2 + tol and (abs(x - x1) <= tol or abs(x - x2) <= tol):
                    return True
                if x1 - tol <= x <= x2 + tol and (abs(y - y1) <= tol or abs(y - y2) <= tol):
                    return True
        return False


def boundary(cells):
    """The unit edges between squares in the set and squares outside it:
    ('h', x, y) is the edge from (x, y) to (x + 1, y), ('v', x, y) the one
    from (x, y) to (x, y + 1)."""
    out = set()
    for x, y in cells:
        if (x, y - 1) not in cells:
            out.add(("h", x, y))
        if (x, y + 1) not in cells:
            out.add(("h", x, y + 1))
        if (x - 1, y) not in cells:
            out.add(("v", x, y))
        if (x + 1, y) not in cells:
            out.add(("v", x + 1, y))
    return out


def unit_edges(x1, y1, x2, y2):
    """The unit edges of a horizontal or vertical segment."""
    if y1 == y2:
        return {("h", x, y1) for x in range(min(x1, x2), max(x1, x2))}
    assert x1 == x2, (x1, y1, x2, y2)
    return {("v", x1, y) for y in range(min(y1, y2), max(y1, y2))}


def read_pam(path):
    """(width, height, depth, bytes) of a PAM or P6 file."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"P7"):
        head, body = data.split(b"ENDHDR\n", 1)
        fields = dict(l.split(b" ", 1) for l in head.split(b"\n")[1:] if b" " in l and not l.startswith(b"#"))
        return int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"]), body
    m = re.match(rb"P6\s+(?:#.*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    assert m, data[:40]
    return int(m.group(1)), int(m.group(2)), 3, data[m.end():]


def read_gremlin(path):
    """The elements of a Gremlin file: (kind, points, brush, size, text)."""
    with open(path) as f:
        lines = f.read().split("\n")
    assert lines[0] == "sungremlinfile", lines[:2]
    assert lines[1] == "1 0.00 0.00", lines[:2]
    i, out = 2, []
    while lines[i] != "-1":
        kind = lines[i]
        i += 1
        points = []
        while lines[i] != "*":
            x, y = lines[i].split()
            points.append((float(x), float(y)))
            i += 1
        brush, size = (int(v) for v in lines[i + 1].split())
        n, _, text = lines[i + 2].partition(" ")
        assert int(n) == len(text), lines[i + 2]
        out.append((kind, points, brush, size, text))
        i += 3
    assert lines[i + 1:] == [""], lines[i:]
    return out

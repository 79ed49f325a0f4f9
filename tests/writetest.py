"""Helpers for the program-level tests of the CIF and GDS-II writers: cell
hierarchies written as cell files and flattened here, an independent
raster model of the mask layers of a technology's cifoutput style over a
cell's paint, and KLayout's reading of written files."""

import json
import os
import re
import shutil
import subprocess

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
KLAYOUT = shutil.which("klayout")

IDENTITY = (1, 0, 0, 0, 1, 0)


# ---- cells ----

class Use:
    def __init__(self, child, trans=IDENTITY, array=None, uid=None):
        self.child = child
        self.trans = trans            # (a, b, c, d, e, f): x' = ax + by + c, y' = dx + ey + f
        self.array = array            # (xlo, xhi, xsep, ylo, yhi, ysep) or None
        self.uid = uid


class Cell:
    def __init__(self, paint=None, uses=(), labels=()):
        self.paint = {k: list(v) for k, v in (paint or {}).items()}
        self.uses = list(uses)
        self.labels = list(labels)    # (type, (x1, y1, x2, y2), text)


def transform_rect(t, r):
    a, b, c, d, e, f = t
    xs = [a * x + b * y + c for x, y in ((r[0], r[1]), (r[2], r[3]))]
    ys = [d * x + e * y + f for x, y in ((r[0], r[1]), (r[2], r[3]))]
    return (min(xs), min(ys), max(xs), max(ys))


def compose(outer, inner):
    """inner followed by outer."""
    a, b, c, d, e, f = outer
    p, q, r, s, t, u = inner
    return (a * p + b * s, a * q + b * t, a * r + b * u + c,
            d * p + e * s, d * q + e * t, d * r + e * u + f)


def elements(use):
    """The transforms of every element of a use, to its parent."""
    if use.array is None:
        return [use.trans]
    xlo, xhi, xsep, ylo, yhi, ysep = use.array
    out = []
    for x in range(min(xlo, xhi), max(xlo, xhi) + 1):
        for y in range(min(ylo, yhi), max(ylo, yhi) + 1):
            dx, dy = abs(x - xlo) * xsep, abs(y - ylo) * ysep
            out.append(compose(use.trans, (1, 0, dx, 0, 1, dy)))
    return out


def flatten(cells, name, trans=IDENTITY, out=None):
    """{type: [rects]} of the whole hierarchy under the cell."""
    out = {} if out is None else out
    cell = cells[name]
    for t, rects in cell.paint.items():
        out.setdefault(t, []).extend(transform_rect(trans, r) for r in rects)
    for use in cell.uses:
        for et in elements(use):
            flatten(cells, use.child, compose(trans, et), out)
    return out


def bbox(cells, name):
    rects = [r for rs in flatten(cells, name).values() for r in rs]
    if not rects:
        return (0, 0, 1, 1)
    return (min(r[0] for r in rects), min(r[1] for r in rects),
            max(r[2] for r in rects), max(r[3] for r in rects))


def cell_text(cells, name, tech="scmos", timestamp=5):
    cell = cells[name]
    text = "zamix\ntech %s\ntimestamp %d\n" % (tech, timestamp)
    for layer, rects in cell.paint.items():
        text += "<< %s >>\n" % layer
        text += "".join("rect %d %d %d %d\n" % r for r in rects)
    for i, use in enumerate(cell.uses):
        text += "use %s %s\n" % (use.child, use.uid or "%s_%d" % (use.child, i))
        if use.array:
            text += "array %d %d %d %d %d %d\n" % use.array
        text += "timestamp %d\ntransform %d %d %d %d %d %d\n" % ((timestamp,) + tuple(use.trans))
        text += "box %d %d %d %d\n" % bbox(cells, use.child)
    if cell.labels:
        text += "<< labels >>\n"
        for t, r, s in cell.labels:
            text += "rlabel %s %d %d %d %d 0 %s\n" % ((t,) + tuple(r) + (s,))
    return text + "<< end >>\n"


def write_cells(case, cells, tech="scmos"):
    for name in cells:
        case.write(name + ".zmx", cell_text(cells, name, tech))


# ---- the technology ----

def scmos_text():
    from test_startup import scmos_text as text
    return text()


def sections(text):
    """{section: [word lists]} of a technology file."""
    out, current = {}, None
    for line in text.split("\n"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if current is None:
            current = words[0]
            out[current] = []
        elif words == ["end"]:
            current = None
        else:
            out[current].append(words)
    return out


class Technology:
    """The types of a technology file and its CIF output styles."""

    def __init__(self, text):
        sec = sections(text)
        self.long = {}                # every name of a type -> its first name
        self.plane = {}               # first name -> plane
        for words in sec["types"]:
            names = words[1].split(",")
            for n in names:
                self.long[n] = names[0]
            self.plane[names[0]] = words[0]
        self.styles = {}
        style = None
        for words in sec["cifoutput"]:
            if words[0] == "style":
                style = {"name": words[1], "layers": []}
                self.styles[words[1]] = style
            elif words[0] == "scalefactor":
                style["scale"] = int(words[1])
                style["reducer"] = int(words[2]) if len(words) > 2 else 1
            elif words[0] in ("layer", "templayer"):
                layer = {"name": words[1], "temp": words[0] == "templayer", "ops": [],
                         "calma": None, "labels": []}
                if len(words) > 2:
                    layer["ops"].append(["or", words[2]])
                style["layers"].append(layer)
            elif words[0] == "calma":
                style["layers"][-1]["calma"] = "%s/%s" % (words[1], words[2])
            elif words[0] == "labels":
                style["layers"][-1]["labels"] = [self.long[n] for n in words[1].split(",")]
            else:
                style["layers"][-1]["ops"].append(words)


# ---- the raster model ----

class Model:
    """The layers of a style over a cell's paint, as pixels of res CIF units
    over a window around the paint."""

    def __init__(self, tech, style, paint, res, margin=40):
        self.tech, self.style, self.res = tech, tech.styles[style], res
        s = self.style["scale"]
        rects = [r for rs in paint.values() for r in rs]
        x1 = min(r[0] for r in rects) * s - margin * res
        y1 = min(r[1] for r in rects) * s - margin * res
        x2 = max(r[2] for r in rects) * s + margin * res
        y2 = max(r[3] for r in rects) * s + margin * res
        self.x0, self.y0 = x1 - x1 % res, y1 - y1 % res
        self.nx, self.ny = (x2 - self.x0) // res + 1, (y2 - self.y0) // res + 1
        self.types = {}
        for t, rs in paint.items():
            g = self.empty()
            for r in rs:
                self.fill(g, [v * s for v in r])
            self.types[t] = g
        # Layers of one name are read, and written, as one.
        self.layers = {}
        for layer in self.style["layers"]:
            g = self.generate(layer)
            self.layers[layer["name"]] = self.layers.get(layer["name"], self.empty()) | g

    def empty(self):
        return np.zeros((self.ny, self.nx), dtype=bool)

    def px(self, v, y=False):
        d = v - (self.y0 if y else self.x0)
        assert d % self.res == 0, "%d is off the model's grid" % v
        return d // self.res

    def fill(self, g, r):
        g[self.px(r[1], True):self.px(r[3], True), self.px(r[0]):self.px(r[2])] = True

    def inputs(self, names):
        g = self.empty()
        for n in names.split(","):
            if n in self.tech.long:
                g |= self.types.get(self.tech.long[n], self.empty())
            else:
                g |= self.layers[n]
        return g

    def dilate(self, g, d, outside=False):
        k = d // self.res
        assert k * self.res == d
        p = np.pad(g, k, constant_values=outside)
        out = p.copy()
        for i in range(1, k + 1):
            out[:, i:] |= p[:, :-i]
            out[:, :-i] |= p[:, i:]
        p = out.copy()
        for i in range(1, k + 1):
            out[i:, :] |= p[:-i, :]
            out[:-i, :] |= p[i:, :]
        return out[k:-k, k:-k] if k else out

    def tiles(self, g):
        """The maximal horizontal strips of the material, in CIF units."""
        out, open_ = [], {}
        for row in range(self.ny + 1):
            runs = set()
            if row < self.ny:
                line = np.concatenate(([False], g[row], [False]))
                edges = np.flatnonzero(line[1:] != line[:-1])
                runs = {(int(edges[i]), int(edges[i + 1])) for i in range(0, len(edges), 2)}
            for run in list(open_):
                if run not in runs:
                    out.append((run[0], open_.pop(run), run[1], row))
            for run in runs:
                open_.setdefault(run, row)
        return [(self.x0 + a * self.res, self.y0 + b * self.res, self.x0 + c * self.res,
                 self.y0 + d * self.res) for a, b, c, d in out]

    @staticmethod
    def squares_axis(lo, hi, border, size, sep):
        def div(a, b):
            q = abs(a) // b
            return q if a >= 0 else -q
        pitch = size + sep
        n = div(hi + sep - lo - 2 * border, pitch)
        if n != 0:
            first = div(lo + hi + sep - n * pitch, 2)
        else:
            first = div(lo + hi - size, 2)
            n = 1 if first >= lo and first + size <= hi else 0
        return first, n

    def squares(self, g, border, size, sep, grid=None):
        out = self.empty()
        pitch = size + sep
        for x1, y1, x2, y2 in self.tiles(g):
            left, across = self.squares_axis(x1, x2, border, size, sep)
            bottom, up = self.squares_axis(y1, y2, border, size, sep)
            xs = [left + j * pitch for j in range(across)]
            ys = [bottom + i * pitch for i in range(up)]
            if grid:
                xs, ys = self.snap(xs, grid), self.snap(ys, grid)
            for y in ys:
                for x in xs:
                    self.fill(out, (x, y, x + size, y + size))
        return out

    @staticmethod
    def snap(vs, grid):
        if not vs:
            return vs
        first = int(vs[0] / grid) * grid
        if first == vs[0]:
            return vs
        shifted = [v - vs[0] + first for v in vs]
        if len(vs) % 2 == 0:
            half = len(vs) // 2
            shifted = shifted[:half] + [v + grid for v in shifted[half:]]
        return shifted

    def generate(self, layer):
        cur = self.empty()
        for op in layer["ops"]:
            kind = op[0]
            if kind == "or":
                cur = cur | self.inputs(op[1])
            elif kind == "and":
                cur = cur & self.inputs(op[1])
            elif kind == "and-not":
                cur = cur & ~self.inputs(op[1])
            elif kind == "grow":
                cur = self.dilate(cur, int(op[1]))
            elif kind == "shrink":
                cur = ~self.dilate(~cur, int(op[1]), outside=True)
            elif kind == "bloat-or":
                assert op[2:] in (["*", op[3]],), "the model bloats uniformly only"
                cur = cur | self.dilate(self.inputs(op[1]), int(op[3]))
            elif kind in ("squares", "squares-grid"):
                args = [int(v) for v in op[1:]]
                if len(args) == 1:
                    args = [args[0] // 2, args[0], args[0]]
                grid = args[3] if len(args) > 3 else (1 if kind == "squares-grid" else None)
                cur = self.squares(cur, args[0], args[1], args[2], grid)
            else:
                raise AssertionError("the model has no " + kind)
        return cur

    def boxes(self, name, unit=10):
        """The layer as boxes in database units of unit per CIF unit."""
        return [[v * unit for v in t] for t in self.tiles(self.layers[name])]

    def written(self):
        """Every layer that the writers write: {name: boxes}."""
        return {l["name"]: self.boxes(l["name"]) for l in self.style["layers"] if not l["temp"]}


# ---- KLayout ----

def klayout_read(case, files, alias=None):
    """KLayout's description of each file (see klayout_layers.py); a file is
    a name, or (name, model boxes or None, index of the file to compare it
    with or None)."""
    entries = []
    for f in files:
        name, model, against = (f, None, None) if isinstance(f, str) else f
        path = os.path.join(case.cwd, name)
        if name.endswith(".cif"):
            # KLayout takes a word after the position of a point label for
            # its size, not its layer: it is given the labels without it.
            with open(path) as src:
                text = re.sub(r"^(94 \S+ -?\d+ -?\d+) \w+;$", r"\1;", src.read(), flags=re.M)
            path = os.path.join(case.tmp, name + ".klayout.cif")
            with open(path, "w") as dst:
                dst.write(text)
        e = {"path": path}
        if model is not None:
            e["model"] = model
        if against is not None:
            e["against"] = against
        entries.append(e)
    req = {"files": entries, "alias": alias or {}}
    inp = os.path.join(case.tmp, "klayout-in.json")
    out = os.path.join(case.tmp, "klayout-out.json")
    with open(inp, "w") as f:
        json.dump(req, f)
    proc = subprocess.run([KLAYOUT, "-b", "-rd", "inp=" + inp, "-rd", "out=" + out, "-r",
                           os.path.join(HERE, "klayout_layers.py")],
                          capture_output=True, text=True, timeout=300)
    case.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
    with open(out) as f:
        return json.load(f)


def nonzero(d):
    return {k: v for k, v in d.items() if v}


def technology(name, cifoutput=None, drc=""):
    """The default technology renamed, its cifoutput section replaced when
    one is given, lines added at the end of its drc section."""
    text = scmos_text()
    text = re.sub(r"^tech\n(\s*)scmos\n", r"tech\n\g<1>%s\n" % name, text, count=1, flags=re.M)
    if cifoutput is not None:
        text, n = re.subn(r"^cifoutput\n.*?^end\n", "cifoutput\n%send\n" % cifoutput, text,
                          count=1, flags=re.M | re.S)
        assert n == 1
    if drc:
        text, n = re.subn(r"^(drc\n.*?)^end\n", lambda m: m.group(1) + drc + "end\n", text,
                          count=1, flags=re.M | re.S)
        assert n == 1
    return text


def pixels(rects):
    """The unit squares the rectangles cover."""
    return {(x, y) for r in rects for x in range(r[0], r[2]) for y in range(r[1], r[3])}


def paint_pixels(paint):
    return {t: pixels(rs) for t, rs in paint.items() if rs}

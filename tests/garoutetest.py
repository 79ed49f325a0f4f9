"""Helpers for the tests of the route drivers: generated layouts of subcells
with labelled terminals and their netlists, runs of the editor-based test
driver, and the check of a routed cell against its netlist, made with the
real editor: the extractor's nets of the cell, the design-rule checker's
errors, and the feedback areas of the route."""

import glob
import os
import re
import subprocess

from extnet import hier_netlist
from layouttest import read_cell
from routetest import cell_text

BUILD = os.environ.get("ZAMIX_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "build")
RTRDRIVER = os.path.join(BUILD, "tests-bin", "rtrdriver")

GRID = 7        # the default technology's routing grid
SEP = 3         # the largest separation a routed wire keeps (metal1)


def pc(x, y):
    """A poly contact on the grid point (x, y), as the routers place one."""
    return (x - 1, y - 1, x + 3, y + 3)


class Cell:
    """A cell kind: its file (rects {layer: [rect]}, labels [(layer, rect,
    text)]), its size and its terminals (name -> rect)."""

    def __init__(self, name, w, h, rects, labels):
        self.name, self.w, self.h = name, w, h
        self.terms = {t: r for _, r, t in labels}
        self.text = cell_text([(l, r) for l, rs in rects.items() for r in rs], labels)


def edge_cell():
    """35 square, poly-contact terminals on all four edges: t0 t1 on top,
    b0 b1 at the bottom, l0 l1 on the left, r0 r1 on the right."""
    s = 35
    labels = []
    for k, g in enumerate((14, 21)):
        labels += [("pc", pc(g, s - 3), "t%d" % k), ("pc", pc(g, 1), "b%d" % k),
                   ("pc", pc(1, g), "l%d" % k), ("pc", pc(s - 3, g), "r%d" % k)]
    return Cell("edge", s, s, {"polycontact": [r for _, r, _ in labels]}, labels)


def gate_cell(turned=False, places=((14, 14), (21, 28), (14, 42))):
    """A gate-array cell, 35 by 56: poly-contact terminals a, b, c inside
    it on three rows (on the grid points given), and an n-diffusion contact
    that blocks the row between b and c on both layers.  Turned, the same
    a quarter turn round (56 by 35), for channels across the other way."""
    terms = [pc(x, y) for x, y in places]
    rects = {"polycontact": terms, "ndcontact": [(20, 34, 24, 38)]}
    labels = [("pc", r, t) for r, t in zip(terms, "abc")]
    if turned:
        flip = lambda r: (r[1], r[0], r[3], r[2])
        rects = {k: [flip(r) for r in v] for k, v in rects.items()}
        labels = [(l, flip(r), t) for l, r, t in labels]
        return Cell("gateT", 56, 35, rects, labels)
    return Cell("gate", 35, 56, rects, labels)


def maze_cell():
    """35 by 56: a tall metal1 terminal w whose straight way out at its
    middle row is blocked on both layers on either side (n-diffusion
    contacts), so that its stems must go round through the maze router;
    and a poly-contact terminal c above."""
    w = (15, 8, 19, 34)
    rects = {"metal1": [w], "ndcontact": [(8, 12, 12, 16), (22, 12, 26, 16)],
             "polycontact": [pc(14, 42)]}
    return Cell("maze", 35, 56, rects, [("metal1", w, "w"), ("pc", pc(14, 42), "c")])


class Layout:
    """nx by ny uses of a cell kind ("c<i>_<j>"; row 0 as one array "row",
    "row[<i>]", when asked), gapx and gapy apart, and nets of 2 to 3
    terminals drawn at random, each terminal in one net at most; with reach,
    the terminals of a net lie in cells at most that many columns and rows
    apart."""

    def __init__(self, rng, cell, nx, ny, gapx, gapy, nets, array_row=False, pins=(2, 3),
                 reach=None):
        self.cell, self.nx, self.ny = cell, nx, ny
        self.px, self.py = cell.w + gapx, cell.h + gapy
        self.margin = max(gapx, gapy)
        self.array_row = array_row and nx > 1
        self.uses = {}      # use path prefix -> (x, y) of its lower-left corner
        for i in range(nx):
            for j in range(ny):
                self.uses[self.use(i, j)] = (i * self.px, j * self.py)
        free = {(i, j): sorted(cell.terms) for i in range(nx) for j in range(ny)}
        for ts in free.values():
            rng.shuffle(ts)
        self.nets = []
        for _ in range(50 * nets):
            if len(self.nets) >= nets:
                break
            first = rng.choice([c for c, ts in free.items() if ts] or [None])
            if first is None:
                break
            r = reach if reach is not None else max(nx, ny)
            near = [(i, j) for i in range(first[0] - r, first[0] + r + 1)
                    for j in range(first[1] - r, first[1] + r + 1) if free.get((i, j))]
            k = rng.randint(*pins)
            cells = [first] + rng.sample([c for c in near if c != first],
                                         min(k - 1, len(near) - 1))
            if len(cells) < 2 and len(free[first]) < 2:
                continue
            while len(cells) < k and len(free[first]) > cells.count(first):
                cells.append(first)
            if len(cells) < 2:
                continue
            self.nets.append([self.use(*c) + "/" + free[c].pop() for c in cells])

    def use(self, i, j):
        return "row[%d]" % i if self.array_row and j == 0 else "c%d_%d" % (i, j)

    def files(self):
        """{file name: text} of the cells and the netlist."""
        return {self.cell.name + ".zmx": self.cell.text, "chip.zmx": self.chip(),
                "chip.net": netlist_text(self.nets)}

    def chip(self):
        c = self.cell
        text = "zamix\ntech scmos\ntimestamp 200\n"
        box = "box 0 0 %d %d\n" % (c.w, c.h)
        if self.array_row:
            text += "use %s row\narray 0 %d %d 0 0 0\ntimestamp 100\ntransform 1 0 0 0 1 0\n%s" % (
                c.name, self.nx - 1, self.px, box)
        for u, (x, y) in sorted(self.uses.items()):
            if u.startswith("row["):
                continue
            text += "use %s %s\ntimestamp 100\ntransform 1 0 %d 0 1 %d\n%s" % (c.name, u, x, y, box)
        return text + "<< end >>\n"

    def box(self):
        m = self.margin
        return (-m, -m, (self.nx - 1) * self.px + self.cell.w + m,
                (self.ny - 1) * self.py + self.cell.h + m)

    def terminals(self):
        return [u + "/" + t for u in self.uses for t in self.cell.terms]

    def label_rect(self, term):
        u, t = term.rsplit("/", 1)
        x, y = self.uses[u]
        r = self.cell.terms[t]
        return (r[0] + x, r[1] + y, r[2] + x, r[3] + y)


def netlist_text(nets):
    return " Netlist File\n" + "".join("\n" + "".join(t + "\n" for t in net) for net in nets)


def write_layout(case, layout):
    for name, text in layout.files().items():
        case.write(name, text)


# ---- the driver ----

def drive(case, lines, cell="chip", timeout=900):
    """The test driver on the cell with the commands; its output (standard
    output, then standard error) and its standard error.  Cells
    about to be saved are removed first (saving over them would ask)."""
    for line in lines:
        words = line.split()
        if words[:1] == ["save"] and len(words) == 2:
            path = os.path.join(case.cwd, words[1] + ".zmx")
            if os.path.exists(path):
                os.remove(path)
    proc = subprocess.run([RTRDRIVER, "-d", "NULL", cell],
                          input="".join(":%s\n" % l for l in lines) + ":quit\nyes\n",
                          capture_output=True, text=True, env=case.env(), cwd=case.cwd,
                          timeout=timeout)
    out = proc.stdout + proc.stderr
    case.assertNotIn("botched", out)
    case.assertNotIn("runtime error", out)
    case.assertNotIn("Sanitizer", out)
    case.assertEqual(proc.returncode, 0, out[-3000:])
    return out, proc.stderr


def route_errors(out):
    """The errors the route drivers reported: the channel-router driver's
    message or the gate-array driver's count, the last one printed."""
    found = re.findall(r"^(No routing errors|There was one routing error|There were (\d+) "
                       r"routing errors|Gate-array routing errors: (-?\d+))", out, re.M)
    assert found, out[-2000:]
    whole, many, ga = found[-1]
    if whole.startswith("No"):
        return 0
    if whole.startswith("There was one"):
        return 1
    return int(many or ga)


def read_feedback(path):
    """The areas of a "feedback save" file: [(rect, text)]."""
    out = []
    box = None
    with open(path) as f:
        for line in f:
            if line.startswith("box "):
                box = tuple(int(v) for v in line.split()[1:5])
            elif line.startswith("feedback add "):
                m = re.match(r'feedback add "((?:[^"\\]|\\.)*)"', line)
                out.append((box, re.sub(r"\\(.)", r"\1", m.group(1))))
    return out


# ---- the check ----

def near(a, b, d):
    return a[0] - d < b[2] and b[0] - d < a[2] and a[1] - d < b[3] and b[1] - d < a[3]


STEM_TEXTS = ("No crossing reachable from terminal", "Couldn't maze route final connection",
              "Terminal is not on a legal routing layer")


class Checked:
    def __init__(self):
        self.opens, self.drc, self.feedback = [], [], []


def check_routed(case, layout, name, feedback=None, errors=None, clean=False):
    """The routed cell as the real editor sees it.  Its extraction has
    every terminal of the layout in exactly the net of the netlist it
    belongs to, or on its own: no two nets joined, no terminal outside the
    netlist joined to anything.  Every net left open is named by some
    feedback area of the route (a message with one of its terminals, or a
    stem's feedback over one of its labels), and every feedback area is
    about a net left open (the channel router's density warning and the
    global router's warnings of a crossing its net took twice aside).
    A design-rule error lies only next to a feedback area.  With clean,
    there is no feedback, no open net and no design-rule error at all.
    Without feedback (a route that did not end) only the design rules are
    held.  The route's error count, when given, is the number of feedback
    areas."""
    for f in glob.glob(os.path.join(case.cwd, "*.ext")):
        os.remove(f)
    checked_name = name + "_drc"
    path = os.path.join(case.cwd, checked_name + ".zmx")
    if os.path.exists(path):
        os.remove(path)
    b = layout.box()
    r = case.zamix(":extract all\n:box %d %d %d %d\n:drc check\n:drc catchup\n:save %s\n"
                   ":quit\nyes\n" % (b[0] - 50, b[1] - 50, b[2] + 50, b[3] + 50, checked_name),
                   args=("-d", "NULL", name), timeout=900)
    case.assertEqual(r.status, 0, r)
    result = Checked()
    paint = read_cell(path, checker=True)[1]
    result.drc = [e for layer in ("error_p", "error_s", "error_ps") for e in paint.get(layer, [])]

    uf, fets = hier_netlist(case.cwd, name)
    case.assertEqual(fets, [])
    owner = {}
    netted = set()
    for net in layout.nets:
        netted.update(net)
        groups = {}
        for t in net:
            groups.setdefault(uf.find(t), []).append(t)
        for root, terms in groups.items():
            case.assertNotIn(root, owner, "%s: nets %s and %s are shorted"
                             % (name, owner.get(root), net))
            owner[root] = net
        if len(groups) > 1:
            result.opens.append(net)
    for t in layout.terminals():
        if t not in netted:
            case.assertNotIn(uf.find(t), owner, "%s: %s joined to a net" % (name, t))

    fb = read_feedback(feedback) if feedback else []
    result.feedback = fb
    if errors is not None:
        case.assertEqual(errors, len(fb), fb)
    if clean:
        case.assertEqual((result.opens, fb, result.drc), ([], [], []), name)
        return result
    if feedback is None:
        # A route that did not end: what it painted keeps the rules.
        case.assertEqual(result.drc, [], name)
        return result
    net_of = {t: tuple(net) for net in layout.nets for t in net}
    opens = set(tuple(n) for n in result.opens)
    named = set()
    for area, text in fb:
        terms = [t for t in re.findall(r"Net `([^']*)'|\"([^\"]*)\"", text) for t in t if t]
        if text.startswith("Can't find a path from") or text.startswith("Net `"):
            nets = set(net_of.get(t) for t in terms)
        elif text in STEM_TEXTS:
            nets = set(net_of.get(t) for t in net_of
                       if near(layout.label_rect(t), area, 0))
        elif re.match(r"channel [0-9a-f]+: Density \(\d+\) > channel size \(\d+\)$", text):
            # A warning that the channel may not hold its nets, counted
            # with the route's feedback; the router may still wire them all.
            continue
        elif text == "Warning: crossing reassigned to same net/seg":
            # The crossing is the net's own already: nothing is lost.
            continue
        elif text.startswith("Crossing multiply used, nets "):
            m = re.match(r"Crossing multiply used, nets (.+)/-?\d+, (.+)/-?\d+$", text)
            nets = set(net_of.get(t) for t in m.groups())
            if len(nets) == 1 and not nets & opens:
                # Two pieces of one net meeting at a crossing it keeps.
                continue
        else:
            case.fail("%s: unexpected feedback %r" % (name, text))
        nets.discard(None)
        case.assertTrue(nets & opens, "%s: feedback %r at %s about no open net" % (name, text, area))
        named |= nets & opens
    case.assertEqual(opens - named, set(), "%s: nets open without a word" % name)
    # The wires of a net the channel router could not finish may break
    # the rules where it gave up, and only there.
    for e in result.drc:
        case.assertTrue(any(near(e, area, 2 * GRID) for area, _ in fb),
                        "%s: design-rule error at %s away from every routing error" % (name, e))
    return result

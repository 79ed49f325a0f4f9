"""What the plowing invariant tests share: a model of the nodes of a layout
of the default technology (unit squares joined on their layers and through
contacts), layouts made at random from wires, contacts and transistors, and
a run of plows in one editor that checks each of them: no crash, no
internal error, no new design-rule error, the nodes and the labels on them
kept, and undo back to the same file."""

import os
import random
import re

from layouttest import read_cell

# The conducting layers each layer of a cell file occupies.  A transistor
# carries its gate only: the diffusion on either side of the channel is two
# nodes.
CONDUCTS = {
    "ndiffusion": ("ndiff",), "ndcontact": ("ndiff", "m1"),
    "pdiffusion": ("pdiff",), "pdcontact": ("pdiff", "m1"),
    "nsubstratendiff": ("nsd",), "nsubstratencontact": ("nsd", "m1"),
    "psubstratepdiff": ("psd",), "psubstratepcontact": ("psd", "m1"),
    "polysilicon": ("poly",), "polycontact": ("poly", "m1"),
    "ntransistor": ("poly",), "ptransistor": ("poly",),
    "metal1": ("m1",), "metal2": ("m2",), "m2contact": ("m1", "m2"),
    "metal3": ("m3",), "m3contact": ("m2", "m3"),
}
TRANSISTORS = ("ntransistor", "ptransistor")


def squares(rects):
    return {(x, y) for xbot, ybot, xtop, ytop in rects
            for x in range(xbot, xtop) for y in range(ybot, ytop)}


def pieces(rects):
    """The number of pieces (4-connected) the rectangles make."""
    left = squares(rects)
    n = 0
    while left:
        n += 1
        todo = [left.pop()]
        while todo:
            x, y = todo.pop()
            for q in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if q in left:
                    left.remove(q)
                    todo.append(q)
    return n


class Nodes:
    """Unit squares of each conducting layer joined to their neighbours on
    the layer and, under a contact, across its layers."""

    def __init__(self, paint):
        self.parent = {}
        occupied = {}
        for layer, rects in paint.items():
            conducts = CONDUCTS.get(layer, ())
            for sq in squares(rects):
                for c in conducts:
                    occupied.setdefault(c, set()).add(sq)
                    self.parent.setdefault((c,) + sq, (c,) + sq)
                for a, b in zip(conducts, conducts[1:]):
                    self.union((a,) + sq, (b,) + sq)
        for c, sqs in occupied.items():
            for x, y in sqs:
                for q in ((x + 1, y), (x, y + 1)):
                    if q in sqs:
                        self.union((c, x, y), (c,) + q)

    def find(self, k):
        while self.parent[k] != k:
            self.parent[k] = self.parent[self.parent[k]]
            k = self.parent[k]
        return k

    def union(self, a, b):
        ra, rb = self.find(a), self.find(b)
        if ra != rb:
            self.parent[ra] = rb

    def count(self):
        return len({self.find(k) for k in self.parent})

    def at(self, layer, x, y):
        """The node a label of the layer at (x, y) is on: one of the four
        squares that touch the point; None on no material."""
        for c in CONDUCTS.get(layer, ()):
            for sq in ((x, y), (x - 1, y), (x, y - 1), (x - 1, y - 1)):
                if (c,) + sq in self.parent:
                    return self.find((c,) + sq)
        return None


LABEL = re.compile(r"^rlabel (\S+) (-?\d+) (-?\d+) -?\d+ -?\d+ \d+ (.*)$")


def summary(paint, labels):
    """What a plow must keep: the number of nodes, the labels grouped by
    the node they are on, the labels on no material, and the number of
    transistors of each kind."""
    nodes = Nodes(paint)
    groups, lost = {}, []
    for line in labels:
        layer, x, y, text = LABEL.match(line).groups()
        node = nodes.at(layer, int(x), int(y))
        if node is None:
            lost.append(text)
        else:
            groups.setdefault(node, set()).add(text)
    return {"nodes": nodes.count(),
            "labels": sorted(sorted(g) for g in groups.values()),
            "lost labels": sorted(lost),
            "transistors": [pieces(paint.get(t, [])) for t in TRANSISTORS]}


def cell_text(paint, labels=()):
    """A cell file of the default technology: paint as (layer, rect) pairs,
    labels as (layer, x, y, text)."""
    lines = ["zamix", "tech scmos", "timestamp 100"]
    layers = {}
    for layer, r in paint:
        layers.setdefault(layer, []).append(r)
    for layer, rects in layers.items():
        lines.append("<< %s >>" % layer)
        lines += ["rect %d %d %d %d" % r for r in rects]
    if labels:
        lines.append("<< labels >>")
        lines += ["rlabel %s %d %d %d %d 0 %s" % (l, x, y, x, y, t) for l, x, y, t in labels]
    lines.append("<< end >>")
    return "\n".join(lines) + "\n"


# ---- random layouts ----

def _turn(rects, k):
    out = []
    for layer, (a, b, c, d) in rects:
        for _ in range(k):
            a, b, c, d = -d, a, -b, c
        out.append((layer, (a, b, c, d)))
    return out


def _wire(rnd):
    layer, w = rnd.choice([("metal1", 3), ("metal1", 4), ("metal2", 3), ("metal2", 4),
                           ("polysilicon", 2), ("polysilicon", 3)])
    return [(layer, (0, 0, w, rnd.randint(6, 24)))]


def _contact(rnd):
    """A contact with a stub of each of its layers, on any side; now and
    then a via stacked on it with a metal2 stub."""
    kind = rnd.choice(["polycontact", "m2contact", "ndcontact"])
    lower, lw = {"polycontact": ("polysilicon", 2), "m2contact": ("metal1", 3),
                 "ndcontact": ("ndiffusion", 4)}[kind]
    upper, uw = {"polycontact": ("metal1", 3), "m2contact": ("metal2", 3),
                 "ndcontact": ("metal1", 3)}[kind]
    rs = [(kind, (-2, -2, 2, 2))]
    for layer, w in ((lower, lw), (upper, uw)):
        off = rnd.randint(0, 4 - w) - 2
        rs += _turn([(layer, (off, 2, off + w, 2 + rnd.randint(2, 10)))], rnd.randint(0, 3))
    if kind != "m2contact" and rnd.random() < 0.3:
        rs += [("m2contact", (-2, -2, 2, 2)), ("metal2", (-2, 2, 1, 2 + rnd.randint(2, 8)))]
    return rs


def _transistor(rnd):
    """A vertical n-transistor with its poly ends, diffusion on both sides
    and, below it now and then, a contact with a metal1 stub."""
    contact = rnd.random() < 0.6
    w = 4 if contact else rnd.randint(3, 5)
    l = rnd.randint(2, 3)
    rs = [("ntransistor", (0, 0, w, l)),
          ("polysilicon", (-2 - rnd.randint(0, 4), 0, 0, l)),
          ("polysilicon", (w, 0, w + 2 + rnd.randint(0, 4), l)),
          ("ndiffusion", (0, l, w, l + rnd.randint(3, 6)))]
    if contact:
        d = rnd.randint(1, 2)
        rs += [("ndiffusion", (0, -d, w, 0)), ("ndcontact", (0, -d - 4, 4, -d)),
               ("metal1", (0, -d - 4 - rnd.randint(2, 8), 3, -d - 4))]
    else:
        rs.append(("ndiffusion", (0, -rnd.randint(3, 6), w, 0)))
    return rs


def _bbox(rs):
    return (min(r[0] for _, r in rs), min(r[1] for _, r in rs),
            max(r[2] for _, r in rs), max(r[3] for _, r in rs))


def random_layout(seed, size=50):
    """Objects placed apart by at least the largest spacing of the layers,
    each with labels on its first and its last piece: (paint, labels)."""
    rnd = random.Random(seed)
    n = rnd.randint(4, 9)
    placed, boxes = [], []
    for _ in range(n * 6):
        if len(placed) >= n:
            break
        rs = _turn(rnd.choice([_wire, _wire, _contact, _contact, _transistor])(rnd),
                   rnd.randint(0, 3))
        b = _bbox(rs)
        dx, dy = rnd.randint(0, size) - b[0], rnd.randint(0, size) - b[1]
        rs = [(l, (a + dx, c + dy, e + dx, f + dy)) for l, (a, c, e, f) in rs]
        b = _bbox(rs)
        gap = rnd.choice([4, 5, 6])
        if any(b[0] < q[2] + gap and q[0] < b[2] + gap and b[1] < q[3] + gap
               and q[1] < b[3] + gap for q in boxes):
            continue
        placed.append(rs)
        boxes.append(b)
    paint, labels = [], []
    for i, rs in enumerate(placed):
        paint += rs
        for j in sorted({0, len(rs) - 1}):
            layer, r = rs[j]
            labels.append((layer, r[0], r[1], "o%d_%d" % (i, j)))
    return paint, labels, _bbox([p for rs in placed for p in rs])


def random_ops(seed, bbox, k):
    """Plows of random areas in every direction: of all layers or a few,
    of the selection by a distance, and straightening; as (box, commands)."""
    rnd = random.Random(seed * 7919 + 1)
    out = []
    for _ in range(k):
        x1, x2 = sorted(rnd.randint(bbox[0], bbox[2]) for _ in range(2))
        y1, y2 = sorted(rnd.randint(bbox[1], bbox[3]) for _ in range(2))
        box = (x1, y1, max(x2, x1 + 1), max(y2, y1 + 1))
        how = rnd.choice(["north", "south", "east", "west"])
        r = rnd.random()
        if r < 0.2:
            ops = ["plow %s %s" % (how, rnd.choice(["m1", "poly", "m2", "pc", "ndiff,ndc",
                                                     "m1,m2c", "nfet,poly"]))]
        elif r < 0.35:
            ops = ["select area", "plow selection %s %d" % (how, rnd.randint(1, 12))]
        elif r < 0.45:
            ops = ["straighten " + how]
        else:
            ops = ["plow " + how]
        out.append((box, ops))
    return out


# ---- runs ----

def _without_timestamp(path):
    with open(path) as f:
        return [l for l in f.read().split("\n") if not l.startswith("timestamp ")]


class PlowRuns:
    """For a ZamixCase: plows on one cell in one editor, each checked."""

    def plow_problems(self, name, text, ops, setup=()):
        """Each op (box, commands) runs on the cell as saved after setup
        and is then undone.  Returns (the problems found, whether the cell
        was clean to begin with)."""
        self.write(name + ".zmx", text)
        cmds = list(setup) + ["drc check", "drc catchup", "save %s_orig" % name]
        for i, (box, op) in enumerate(ops):
            cmds += ["box %d %d %d %d" % box] + list(op)
            cmds += ["drc catchup", "save %s_a%d" % (name, i), "undo", "drc catchup",
                     "save %s_u%d" % (name, i)]
        stdin = "".join(":%s\n" % c for c in cmds) + ":quit\nyes\n"
        r = self.zamix(stdin, args=("-d", "NULL", name))
        problems = []
        if r.status != 0:
            problems.append("the editor ended with status %d" % r.status)
        for word in ("botched", "Plowing abandoned", "Plowing interrupted"):
            if word in r.out + r.err:
                problems.append("%r in the output" % word)
        path = lambda what: os.path.join(self.cwd, "%s_%s.zmx" % (name, what))
        if not os.path.exists(path("orig")):
            return problems + ["no cell saved"], True
        _, paint0, _, labels0 = read_cell(path("orig"), checker=True)
        if any(layer.startswith("error") for layer in paint0):
            return problems, False
        before = summary(paint0, labels0)
        orig = _without_timestamp(path("orig"))
        for i, (box, op) in enumerate(ops):
            what = "%s %s %s" % (name, box, "; ".join(op))
            if not os.path.exists(path("a%d" % i)) or not os.path.exists(path("u%d" % i)):
                problems.append(what + ": no cell saved")
                continue
            _, paint, _, labels = read_cell(path("a%d" % i), checker=True)
            errors = sorted(layer for layer in paint if layer.startswith("error"))
            if errors:
                problems.append("%s: design-rule errors %s" % (what, errors))
            after = summary(paint, labels)
            for key in before:
                if after[key] != before[key]:
                    problems.append("%s: %s %s -> %s" % (what, key, before[key], after[key]))
            if _without_timestamp(path("u%d" % i)) != orig:
                problems.append(what + ": undo did not give the file back")
        return problems, True

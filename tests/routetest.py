"""Helpers for the tests of the routers on the default technology: layouts
of obstacles generated at the technology's spacings, the nets of a saved
layout on a unit grid (independent of the extractor), and the cheapest
route over a unit grid with the router's costs and clearances, both
written here from the technology file's rules."""

import heapq
import itertools
import os
import random
import re

from extnet import UnionFind

# The routing layers of the default technology's router style: wire widths
# and costs per lambda (its mzrouter section), the layers' spacings to
# themselves and the minimum widths of obstacles (its drc section).
WIDTH = {"metal1": 4, "metal2": 6, "metal3": 6, "polysilicon": 4}
COST = {"metal1": 3, "metal2": 2, "metal3": 1, "polysilicon": 10}
JOG = {"metal1": 6, "metal2": 4, "metal3": 2, "polysilicon": 20}
SPACING = {"metal1": 3, "metal2": 4, "metal3": 4, "polysilicon": 2}
MIN_WIDTH = {"metal1": 3, "metal2": 3, "metal3": 6, "polysilicon": 2}
# Contacts: the layers they join, their width and cost.
CONTACTS = {"m3contact": ("metal3", "metal2", 6, 10), "m2contact": ("metal2", "metal1", 4, 10),
            "polycontact": ("metal1", "polysilicon", 4, 20)}
ROUTE_LAYERS = ("metal1", "metal2", "metal3", "polysilicon")

# The conducting layers of the grid model: what each paint section of a
# cell file puts on them (a contact on both of its layers).
GRID_LAYERS = {"metal1": ("m1",), "metal2": ("m2",), "metal3": ("m3",),
               "polysilicon": ("poly",), "polycontact": ("poly", "m1"),
               "m2contact": ("m2", "m1"), "m3contact": ("m3", "m2")}
GRID_OF = {"metal1": "m1", "metal2": "m2", "metal3": "m3", "polysilicon": "poly"}
CHECKER = ("checkpaint", "checksubcell", "error_p", "error_s", "error_ps")


def far(a, b, s):
    """The rectangles keep at least s apart (touching counts as 0)."""
    return a[2] + s <= b[0] or b[2] + s <= a[0] or a[3] + s <= b[1] or b[3] + s <= a[1]


def cell_text(paint, labels=(), uses=()):
    """A cell file: paint [(layer, rect)], labels [(layer, rect, text)],
    uses [(id, cell, (dx, dy), box)]."""
    lines = ["zamix", "tech scmos", "timestamp 100"]
    for uid, child, (dx, dy), box in uses:
        lines += ["use %s %s" % (child, uid), "timestamp 100",
                  "transform 1 0 %d 0 1 %d" % (dx, dy), "box %d %d %d %d" % box]
    by = {}
    for layer, r in paint:
        by.setdefault(layer, []).append(r)
    for layer, rects in by.items():
        lines.append("<< %s >>" % layer)
        lines += ["rect %d %d %d %d" % r for r in rects]
    if labels:
        lines.append("<< labels >>")
        lines += ["rlabel %s %d %d %d %d 0 %s" % ((layer,) + r + (text,))
                  for layer, r, text in labels]
    lines.append("<< end >>")
    return "\n".join(lines) + "\n"


def read_cell(path):
    """(paint [(section, rect)], labels [(layer, rect, text)],
    uses [(cell, (dx, dy))]) of a cell file, the checker's layers left out."""
    paint, labels, uses = [], [], []
    section = None
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            m = re.match(r"^<< (.*) >>$", line.strip())
            if m:
                section = m.group(1)
            elif w[0] == "use":
                uses.append([w[1], (0, 0)])
            elif w[0] == "transform":
                uses[-1][1] = (int(w[3]), int(w[6]))
            elif w[0] == "rect" and section not in CHECKER:
                paint.append((section, tuple(int(v) for v in w[1:5])))
            elif w[0] == "rlabel":
                labels.append((w[1], tuple(int(v) for v in w[2:6]), w[7]))
    return paint, labels, uses


class Nets:
    """The nets of a layout on a unit grid: cells of one layer that touch
    join, a contact joins its two layers cell by cell.  Subcells are read
    from their files beside the cell and placed by their translations."""

    def __init__(self, directory, cell):
        self.joined = UnionFind()
        self.cells = set()
        self.objects = []       # (name, a grid cell of it)
        self._add(directory, cell, (0, 0), "")
        for layer, x, y in list(self.cells):
            for nx, ny in ((x + 1, y), (x, y + 1)):
                if (layer, nx, ny) in self.cells:
                    self.joined.union((layer, x, y), (layer, nx, ny))

    def _add(self, directory, cell, offset, prefix):
        paint, labels, uses = read_cell(os.path.join(directory, cell + ".zmx"))
        dx, dy = offset
        for section, (x0, y0, x1, y1) in paint:
            layers = GRID_LAYERS.get(section)
            if layers is None:
                continue
            for x in range(x0 + dx, x1 + dx):
                for y in range(y0 + dy, y1 + dy):
                    for g in layers:
                        self.cells.add((g, x, y))
                    if len(layers) == 2:
                        self.joined.union((layers[0], x, y), (layers[1], x, y))
        for layer, (x0, y0, x1, y1), text in labels:
            if layer in GRID_OF:
                self.objects.append((prefix + text, (GRID_OF[layer], x0 + dx, y0 + dy)))
        for i, (child, (cx, cy)) in enumerate(uses):
            self._add(directory, child, (dx + cx, dy + cy), "%s%s_%d/" % (prefix, child, i))

    def net(self, name):
        """The net of a labelled object, or None when the label lies on no
        material of its layer."""
        for n, cell in self.objects:
            if n == name:
                return self.joined.find(cell) if cell in self.cells else None
        raise KeyError(name)

    def merged(self, joined):
        """The nets holding labelled objects that may not share one: each
        group of names in joined may be one net, every other object must
        be on its own.  [names of a net] for each such net."""
        group = {}
        for i, names in enumerate(joined):
            for n in names:
                group[n] = ("group", i)
        nets = {}
        for n, cell in self.objects:
            if cell in self.cells:
                nets.setdefault(self.joined.find(cell), []).append(n)
        return [names for names in nets.values()
                if len({group.get(n, n) for n in names}) > 1]


def obstacle_field(seed, n, size, keep_clear=(), layers=ROUTE_LAYERS):
    """n wires at random on the layers, each at least its drc width and
    its layer's spacing from the others of its plane, none within 2 of the
    rectangles of keep_clear: [(layer, rect)]."""
    rnd = random.Random(seed)
    placed = []
    for _ in range(n):
        for _ in range(100):
            layer = rnd.choice(layers)
            w = MIN_WIDTH[layer] + rnd.randrange(0, 3)
            length = rnd.randrange(w, max(w + 1, size // 3))
            x, y = rnd.randrange(0, size), rnd.randrange(0, size)
            r = (x, y, x + length, y + w) if rnd.random() < 0.5 else (x, y, x + w, y + length)
            if all(far(r, o, SPACING[layer]) for l, o in placed if l == layer) \
                    and all(far(r, k, 2) for k in keep_clear):
                placed.append((layer, r))
                break
    return placed


def error_lines(text):
    """The design-rule checker's counts of errors in a run's output."""
    return [l for l in text.split("\n") if "error tile" in l]


# ---- the cheapest route ----

def _bloats(layer_of_obstacle, widths_spacings):
    lo = hi = None
    for w, layer in widths_spacings:
        if layer != layer_of_obstacle:
            continue
        s = SPACING[layer]
        lo = max(lo or 0, w + s - 1)
        hi = max(hi or 0, s)
    return None if lo is None else (lo, hi)


def cheapest_route(obstacles, start, dest, dest_layer, box, layers, inside_paint=None):
    """The cheapest route cost from a point (starting on any of the layers)
    to a wire of dest_layer lying inside the rectangle dest, over the unit
    grid in box, as the router counts it: the layer's cost per unit, its
    jog cost at every change of direction, a contact's cost, no second
    contact where a contact landed.  A point of a layer is free when the
    wire square there keeps the layer's spacing from the obstacles of that
    layer; a contact's square keeps the spacings of both its layers.
    inside_paint, when given, restricts squares to those a function
    accepts (layer or contact, x, y).  None when there is no route."""
    def blocked(width_layers):
        bad = set()
        for layer, (x1, y1, x2, y2) in obstacles:
            b = _bloats(layer, width_layers)
            if b is None:
                continue
            lo, hi = b
            for x in range(max(box[0], x1 - lo), min(box[2], x2 + hi)):
                for y in range(max(box[1], y1 - lo), min(box[3], y2 + hi)):
                    bad.add((x, y))
        return bad
    bad = {l: blocked([(WIDTH[l], l)]) for l in layers}
    contacts = {c: v for c, v in CONTACTS.items() if v[0] in layers and v[1] in layers}
    badc = {c: blocked([(w, a), (w, b), (WIDTH[a], a), (WIDTH[b], b)])
            for c, (a, b, w, _) in contacts.items()}

    def inside(l, x, y):
        return (l == dest_layer and dest[0] <= x and x + WIDTH[l] <= dest[2]
                and dest[1] <= y and y + WIDTH[l] <= dest[3])

    def free(l, x, y):
        return (box[0] <= x < box[2] and box[1] <= y < box[3] and (x, y) not in bad[l]
                and (inside_paint is None or inside_paint(l, x, y)))

    tick = itertools.count()
    queue = [(0, next(tick), l, start[0], start[1], "O") for l in layers if free(l, *start)]
    heapq.heapify(queue)
    done = set()
    while queue:
        cost, _, l, x, y, o = heapq.heappop(queue)
        if (l, x, y, o) in done:
            continue
        done.add((l, x, y, o))
        if inside(l, x, y):
            return cost
        for dx, dy, d in ((1, 0, "H"), (-1, 0, "H"), (0, 1, "V"), (0, -1, "V")):
            nx, ny = x + dx, y + dy
            if free(l, nx, ny) or (inside(l, nx, ny) and inside_paint is None):
                jog = JOG[l] if o in "HV" and o != d else 0
                heapq.heappush(queue, (cost + COST[l] + jog, next(tick), l, nx, ny, d))
        if o == "C":
            continue
        for c, (a, b, w, cc) in contacts.items():
            if l not in (a, b) or (x, y) in badc[c]:
                continue
            if inside_paint is not None and not inside_paint(c, x, y):
                continue
            other = b if l == a else a
            if free(other, x, y) or inside(other, x, y):
                heapq.heappush(queue, (cost + cc, next(tick), other, x, y, "C"))
    return None


def painted_squares(paint):
    """A function telling whether a layer's (or a contact's) square at a
    point lies inside the paint of a saved route."""
    cells = {}
    planes = {"metal1": ("metal1", "m2contact", "polycontact"),
              "metal2": ("metal2", "m2contact", "m3contact"),
              "metal3": ("metal3", "m3contact"), "polysilicon": ("polysilicon", "polycontact")}
    for section, (x0, y0, x1, y1) in paint:
        keys = [l for l, types in planes.items() if section in types]
        if section in CONTACTS:
            keys.append(section)
        for k in keys:
            s = cells.setdefault(k, set())
            for x in range(x0, x1):
                for y in range(y0, y1):
                    s.add((x, y))

    def inside(what, x, y):
        w = WIDTH[what] if what in WIDTH else CONTACTS[what][2]
        s = cells.get(what, ())
        return all((xx, yy) in s for xx in range(x, x + w) for yy in range(y, y + w))
    return inside

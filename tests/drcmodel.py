"""A raster model of the design rules of a technology file, written from
the rules' definitions and independent of the editor's checker: the rule
lines (width, spacing, edge, edge4way) are turned into edge rules per pair
of types, and every unit edge of a layout's rasters is examined with them.
A pixel is an error where it lies in the constraint area of an edge (its
corners included) and holds a type the rule does not allow there; the
union of those pixels is what the checker's error tiles must cover,
position for position.

The model knows the types, planes and contacts of the technology (a
contact's image on its second plane is a type of its own, named with the
contact's names), and reads type lists as the technology file writes them:
names, "~" complements, parentheses, "/plane" restrictions, "0" for none.
Rules of other kinds (area, maxwidth, rectangle, the CIF-layer ones) are
refused: the model would not stand for them."""

import re

import numpy as np

SPACE = 0


class Rule:
    __slots__ = ("distance", "ok", "corner", "cdist", "plane", "reverse", "both", "cross")

    def __init__(self, distance, ok, corner, cdist, plane, reverse=False, both=False,
                 cross=False):
        self.distance, self.ok, self.corner, self.cdist = distance, ok, corner, cdist
        self.plane, self.reverse, self.both, self.cross = plane, reverse, both, cross


def sections(text):
    """{section name: [lines as word lists]} of a technology file."""
    out, name = {}, None
    for raw in text.split("\n"):
        line = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
        if not line:
            continue
        words = re.findall(r'"[^"]*"|\S+', line)
        if name is None:
            name = words[0]
            out.setdefault(name, [])
        elif words == ["end"]:
            name = None
        else:
            out[name].append(words)
    return out


class Technology:
    """Types, planes and design rules of a technology file."""

    def __init__(self, path):
        with open(path) as f:
            s = sections(f.read())
        self.planes = [w[0] for w in s["planes"]]
        self.names = {"space": SPACE}          # every name and alias -> type
        self.long = ["space"]                  # type -> the name cell files use
        self.plane_of = [None]                 # type -> plane (None: space, every plane)
        self.images = {}                       # contact type -> its image types
        self.contact_of = {}                   # image type -> its contact
        for plane, names in s["types"]:
            t = len(self.long)
            for n in names.split(","):
                self.names[n] = t
            self.long.append(names.split(",")[0])
            self.plane_of.append(self.planes.index(plane))
        for words in s.get("contact", []):
            c = self.find(words[0])
            for residue in words[1:]:
                p = self.plane_of[self.find(residue)]
                if p == self.plane_of[c]:
                    continue
                image = len(self.long)
                self.long.append("%s/%s" % (self.long[c], self.planes[p]))
                self.plane_of.append(p)
                self.images.setdefault(c, []).append(image)
                self.contact_of[image] = c
        self.all = frozenset(range(len(self.long)))
        self.rules = {}                        # (left or lower type, other) -> [Rule]
        self.halo = 0
        for words in s.get("drc", []):
            self.rule_line([w.strip('"') for w in words])
        self.finish()

    # ---- types and lists ----

    def find(self, name):
        if name in self.names:
            return self.names[name]
        found = {t for n, t in self.names.items() if n.startswith(name)}
        if len(found) != 1:
            raise ValueError("type %r: not found or ambiguous" % name)
        return found.pop()

    def on(self, plane):
        """The types of a plane, space included."""
        return frozenset(t for t in self.all if self.plane_of[t] in (None, plane))

    def layer_mask(self, t):
        return frozenset([t] + self.images.get(t, []))

    def parse(self, text):
        """A type list: the set of types it names."""
        out = set()
        i = 0
        while i < len(text):
            if text[i] == ",":
                i += 1
                continue
            neg = text[i] == "~"
            if neg:
                i += 1
            if text[i] == "(":
                depth, j = 0, i
                while True:
                    depth += {"(": 1, ")": -1}.get(text[j], 0)
                    if depth == 0:
                        break
                    j += 1
                mask = self.parse(text[i + 1:j])
                i = j + 1
            else:
                j = i
                while j < len(text) and text[j] not in ",/":
                    j += 1
                name = text[i:j]
                mask = set() if text[i:] == "0" else set(self.layer_mask(self.find(name)))
                i = j
            if neg:
                mask = set(self.all) - mask
            if i < len(text) and text[i] == "/":
                j = i + 1
                while j < len(text) and text[j] != ",":
                    j += 1
                mask &= self.on(self.planes.index(text[i + 1:j]))
                i = j
            out |= mask
        return frozenset(out)

    def home(self, t):
        return self.plane_of[t]

    def present(self, mask, plane):
        """Every layer of the mask lies on the plane (a contact through
        itself or an image)."""
        layers = {self.contact_of.get(t, t) for t in mask if t != SPACE}
        return all(any(self.plane_of[u] == plane for u in self.layer_mask(l)) for l in layers)

    def first_plane(self, *masks):
        for p in range(len(self.planes)):
            if all(self.present(m, p) for m in masks):
                return p
        return None

    def same_plane(self, a, b):
        return a == SPACE or b == SPACE or self.plane_of[a] == self.plane_of[b]

    def reduce(self, mask):
        """A spacing list on as few planes as possible: (types, planes)."""
        keep, planes = set(), set()
        for t in sorted(mask):
            if t != SPACE and t not in self.contact_of and t not in self.images:
                keep.add(t)
                planes.add(self.plane_of[t])
        for c in sorted(t for t in mask if t in self.images):
            spans = sorted(self.plane_of[u] for u in self.layer_mask(c))
            shared = [p for p in spans if p in planes]
            if shared:
                keep.update(u for u in self.layer_mask(c) if self.plane_of[u] == shared[0])
            else:
                keep.add(c)
                planes.add(self.plane_of[c])
        return frozenset(keep), planes

    # ---- the rule lines ----

    def add(self, a, b, rule, at_end=False):
        lst = self.rules.setdefault((a, b), [])
        if at_end:
            lst.append(rule)
            return
        # In front of the first rule at least as far reaching.
        for i, r in enumerate(lst):
            if r.distance >= rule.distance:
                lst.insert(i, rule)
                return
        lst.append(rule)

    def rule_line(self, w):
        kind = w[0]
        if kind in ("stepsize", "exact_overlap", "no_overlap"):
            return     # nothing for the paint of one cell
        if kind == "width":
            mask, width = self.parse(w[1]), int(w[2])
            p = self.first_plane(mask)
            s = mask & self.on(p)
            for t1 in self.on(p) - s:
                for t2 in s:
                    self.add(t1, t2, Rule(width, s, s, width, p))
            self.halo = max(self.halo, width)
        elif kind == "spacing":
            self.spacing(self.parse(w[1]), self.parse(w[2]), int(w[3]), w[4])
        elif kind in ("edge", "edge4way"):
            l1, l2 = self.parse(w[1]), self.parse(w[2])
            d, cdist = int(w[3]), int(w[6])
            p = self.first_plane(l1, l2)
            l1, l2 = l1 & self.on(p), l2 & self.on(p)
            corner = self.parse(w[5]) & self.on(p)
            q = self.planes.index(w[8]) if len(w) > 8 else p
            ok = self.parse(w[4]) & self.on(q)
            four = kind == "edge4way"
            for t1 in sorted(l1):
                for t2 in sorted(l2):
                    self.add(t1, t2, Rule(d, ok, corner, cdist, q, both=four, cross=q != p))
                    if four:
                        self.add(t2, t1, Rule(d, ok, corner, cdist, q, True, True, q != p))
            self.halo = max(self.halo, d, cdist)
        else:
            raise ValueError("the model has no rules of kind %r" % kind)

    def spacing(self, m1, m2, sep, adjacency):
        s1, q1 = self.reduce(m1)
        s2, q2 = self.reduce(m2)
        common = self.first_plane(s1, s2)
        if adjacency == "touching_ok":
            c1 = c2 = self.all - s1 - s2
            planes1 = planes2 = [common]
            both = s1 != s2
        else:
            c1, c2 = self.all - s1, self.all - s2
            planes1, planes2 = sorted(q2), sorted(q1)
            both = False
            if common is None:
                raise ValueError("the model has no spacing rules across planes")
        for t1 in sorted(self.all):
            for t2 in sorted(self.all):
                if t1 == t2 or not self.same_plane(t1, t2):
                    continue
                sides = [(s1, c1, s2, planes1)]
                if s1 != s2:
                    sides.append((s2, c2, s1, planes2))
                for own, others, far, planes in sides:
                    if t1 not in own or t2 not in others:
                        continue
                    # The rules of several planes go in at one place: the
                    # last made first.
                    made = []
                    for q in planes:
                        edge_home = self.home(t2 if t1 == SPACE else t1)
                        made.append(Rule(sep, self.on(q) - far, self.on(q) & others, sep, q,
                                         both=both, cross=q != edge_home))
                    for r in made:
                        self.add(t1, t2, r)
                        if both:
                            self.add(t2, t1, Rule(r.distance, r.ok, r.corner, r.cdist, r.plane,
                                                  True, True))
        self.halo = max(self.halo, sep)

    def finish(self):
        for (a, b), lst in self.rules.items():
            # A rule every edge of the pair breaks leaves nothing else to say.
            for r in lst:
                if not r.cross and (a if r.reverse else b) not in r.ok:
                    lst[:] = [r]
                    break
            # A rule another one of the list covers goes.
            i = 0
            while i < len(lst):
                r = lst[i]
                if any(s.ok <= r.ok and s.corner == r.corner and s.distance >= r.distance
                       and s.cdist >= r.cdist and s.plane == r.plane and s.reverse == r.reverse
                       and (r.both or not s.both) for s in lst[i + 1:]):
                    del lst[i]
                else:
                    i += 1

    # ---- rasters ----

    def rasters(self, paint, area):
        """Per plane an array of types over area (xbot, ybot, xtop, ytop):
        paint is {long name: [rects]}, each contact also painting its images."""
        x0, y0, x1, y1 = area
        planes = [np.zeros((y1 - y0, x1 - x0), np.int16) for _ in self.planes]
        for name, rects in paint.items():
            t = self.find(name)
            for u in self.layer_mask(t):
                grid = planes[self.plane_of[u]]
                for a, b, c, d in rects:
                    grid[max(b, y0) - y0:min(d, y1) - y0, max(a, x0) - x0:min(c, x1) - x0] = u
        return planes

    def errors(self, planes):
        """The error pixels of the rasters (a boolean array); the outer
        halo's worth of pixels is not trustworthy, since what lies beyond
        the rasters is unknown."""
        h, w = planes[0].shape
        err = np.zeros((h, w), bool)
        present = [set(np.unique(g).tolist()) for g in planes]
        for p, grid in enumerate(planes):
            for (a, b), lst in self.rules.items():
                if a not in present[p] or b not in present[p]:
                    continue
                if not (self.plane_of[a] in (None, p) and self.plane_of[b] in (None, p)):
                    continue
                for r in lst:
                    bad = ~np.isin(planes[r.plane], list(r.ok))
                    for vertical in (False, True):
                        g = grid.T if vertical else grid
                        cons = self.constraint(g, a, b, r, vertical)
                        err |= (cons.T if vertical else cons) & bad
        return err

    def constraint(self, g, a, b, r, vertical):
        """The constraint areas of rule r at the edges of g with a on the
        low side and b on the high side, across the first axis of g's
        transpose: for vertical edges (left a, right b) g is the raster as
        it stands (rows y, columns x); for horizontal ones (a below, b
        above) it is the transpose, so that "left" is "below" and "up" is
        "right".  The leading corner follows the walker who keeps the
        constraint area on his right: the top of a left edge, but the left
        end of a bottom edge."""
        h, w = g.shape
        e = np.zeros((h, w), bool)       # e[y, x]: a at x - 1, b at x
        e[:, 1:] = (g[:, :-1] == a) & (g[:, 1:] == b)
        if not e.any():
            return e
        out = np.zeros((h, w), bool)
        d, c = r.distance, r.cdist
        corner = np.isin(g, list(r.corner))

        def band(mask, rows):
            """mask's edges spread over the constraint columns, and over the
            rows 1..c beyond (rows +1 or -1) for corners."""
            across = np.zeros((h, w), bool)
            for k in range(d):
                shift(across, mask, k if not r.reverse else -1 - k, 0)
            if not rows:
                out[...] |= across
            for j in range(1, c + 1) if rows else ():
                shift(out, across, 0, j * rows)

        band(e, 0)
        # Ends of runs of this pair along the edge, and the pixel beyond the
        # end on the side away from the constraint area.
        side = -1 if not r.reverse else 0        # column offset of that side from x
        up_end = e & ~np.vstack([e[1:], np.zeros((1, w), bool)])
        down_end = e & ~np.vstack([np.zeros((1, w), bool), e[:-1]])
        beyond_up = np.zeros((h, w), bool)
        beyond_down = np.zeros((h, w), bool)
        shift(beyond_up, corner, -side, -1)      # corner[y + 1, x + side]
        shift(beyond_down, corner, -side, 1)     # corner[y - 1, x + side]
        # Leading ends: normal left edge top, reverse left edge bottom; in
        # the transpose (bottom edges) the other way round.
        leading_up = (not r.reverse) != vertical
        ends = [(up_end & beyond_up, 1), (down_end & beyond_down, -1)]
        for mask, rows in ends:
            if (rows == 1) == leading_up or r.both:
                band(mask, rows)
        return out


def shift(out, mask, dx, dy):
    """out |= mask moved by dx columns and dy rows."""
    h, w = mask.shape
    if abs(dx) >= w or abs(dy) >= h:
        return
    src = mask[max(0, -dy):h - max(0, dy), max(0, -dx):w - max(0, dx)]
    out[max(0, dy):h - max(0, -dy), max(0, dx):w - max(0, -dx)] |= src

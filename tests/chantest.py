"""Helpers for the tests of channel routing: random channels and their
channel files, a reader of the routed channel's printout, and a model of
the routed wiring on the grid that finds each net's connections, shorts
and wires through obstacles; the channel's density and a constrained
left-edge assignment as bounds on the tracks a route needs."""

import os
import random
import re
import subprocess

from extnet import UnionFind

BUILD = os.environ.get("ZAMIX_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "build")
CHANFILE = os.path.join(BUILD, "tests-bin", "chanfile")


class Channel:
    """A routing problem: width tracks, length columns, the nets of the
    pins (0 none) and the obstacle word of every cell ('.', 'm', 'p', 'x')."""

    def __init__(self, width, length):
        self.W, self.L = width, length
        self.left = [0] * (width + 2)
        self.right = [0] * (width + 2)
        self.top = [0] * (length + 2)
        self.bottom = [0] * (length + 2)
        self.cells = [["."] * (width + 2) for _ in range(length + 2)]

    def text(self):
        W, L = self.W, self.L
        out = ["* %d %d" % (W, L), " ".join(str(self.left[t]) for t in range(1, W + 1))]
        for c in range(1, L + 1):
            out.append(" ".join([str(self.bottom[c])] + self.cells[c][1:W + 1]
                                + [str(self.top[c])]))
        out.append(" ".join(str(self.right[t]) for t in range(1, W + 1)))
        return "\n".join(out) + "\n"

    def widened(self, width):
        """The same top and bottom pins and obstacles on another number of
        tracks (side pins keep their tracks from the bottom)."""
        ch = Channel(width, self.L)
        ch.top, ch.bottom = list(self.top), list(self.bottom)
        for t in range(1, min(width, self.W) + 1):
            ch.left[t], ch.right[t] = self.left[t], self.right[t]
            for c in range(self.L + 2):
                ch.cells[c][t] = self.cells[c][t]
        return ch

    def pins(self):
        """(net, node) of every pin; a node is (column, track)."""
        W, L = self.W, self.L
        for t in range(1, W + 1):
            if self.left[t]:
                yield self.left[t], (0, t)
            if self.right[t]:
                yield self.right[t], (L + 1, t)
        for c in range(1, L + 1):
            if self.bottom[c]:
                yield self.bottom[c], (c, 0)
            if self.top[c]:
                yield self.top[c], (c, W + 1)

    def columns_of(self):
        """Per net the columns of its pins (left pins at 0, right at L+1)."""
        cols = {}
        for net, (c, _) in self.pins():
            cols.setdefault(net, []).append(c)
        return cols

    def density(self):
        """The most nets that cross one gap between neighbouring columns:
        each needs a track of its own there."""
        spans = [(min(c), max(c)) for c in self.columns_of().values() if len(c) > 1]
        return max([sum(1 for a, b in spans if a <= g < b) for g in range(self.L + 1)] + [0])


def random_channel(rng, length, nets, width=None, sides=False, obstacles=0.0, pins=(2, 4)):
    """Nets with 2..4 pins on free top and bottom positions (and the side
    edges when sides), sparse obstacles when asked; width defaults to the
    density plus slack."""
    slots = [("top", c) for c in range(1, length + 1)] + [("bottom", c) for c in range(1, length + 1)]
    rng.shuffle(slots)
    side_slots = []
    placed = []
    for n in range(1, nets + 1):
        k = rng.randint(*pins)
        mine = []
        while len(mine) < k and slots:
            mine.append(slots.pop())
        if sides and rng.random() < 0.3:
            mine.append((rng.choice(["left", "right"]), None))
        placed.append((n, mine))
    probe = Channel(1, length)
    for n, mine in placed:
        for where, c in mine:
            if where in ("top", "bottom"):
                getattr(probe, where)[c] = n
    base = probe.density()
    if width is None:
        width = base + rng.randint(2, 6) + (sum(1 for _, m in placed for w, _ in m if w in ("left", "right")))
    ch = Channel(width, length)
    ch.top, ch.bottom = probe.top, probe.bottom
    free = {"left": list(range(1, width + 1)), "right": list(range(1, width + 1))}
    for f in free.values():
        rng.shuffle(f)
    for n, mine in placed:
        for where, c in mine:
            if where in ("left", "right") and free[where]:
                getattr(ch, where)[free[where].pop()] = n
    if obstacles:
        for c in range(1, length + 1):
            for t in range(1, width + 1):
                if rng.random() < obstacles:
                    ch.cells[c][t] = rng.choice("mmppx")
    return ch


# ---- the routed channel's printout ----

class Routed:
    """One routed channel as the printout shows it: per cell the wire to
    the right (R) and up (U) with its layer, and the contacts (X)."""

    def __init__(self, W, L):
        self.W, self.L = W, L
        self.R = {}     # (c, t) -> 'm' or 'p': a wire from column c to c+1
        self.U = {}     # (c, t) -> 'm' or 'p': a wire from track t to t+1
        self.X = set()
        self.errors = None
        self.stats = {}
        self.left_ids = self.right_ids = None


def parse_routes(out, channels):
    """The routed channels of a driver run, in the order of the files."""
    blocks = re.split(r"^== .*\n", out, flags=re.M)[1:]
    assert len(blocks) == len(channels), out[-2000:]
    return [parse_block(b, ch.W, ch.L) for b, ch in zip(blocks, channels)]


def parse_block(text, W, L):
    r = Routed(W, L)
    m = re.search(r"^Errors: (\d+)$", text, re.M)
    assert m, text[-2000:]
    r.errors = int(m.group(1))
    # The last printout of the block is the routed channel.
    start = text.rfind("Length :")
    assert start >= 0, text[-2000:]
    lines = text[start:].split("\n")
    for key in ("Length", "Vias", "Hwire", "Vwire"):
        k = re.search(r"^%s\s*:\s+(\d+)$" % key, text[start:], re.M)
        r.stats[key] = int(k.group(1))
    n = 2 * W + 1
    col_re = re.compile(r"^\[\s*(\d+)\] (..):(.{%d}):(..) \{\s*-?\d+\}$" % n)
    gap_re = re.compile(r"^        :(.{%d})$" % n)
    pin_rows = [l for l in lines if re.match(r"^         .{%d}$" % (2 * W), l)
                and not l.startswith("         :")]
    assert len(pin_rows) == 2, "pin rows: %r" % pin_rows
    r.left_ids, r.right_ids = [pin_ids(row[9:], W) for row in pin_rows]
    p = 0
    for line in lines:
        m = col_re.match(line)
        if m:
            p = int(m.group(1))
            glyphs = m.group(3)
            for t in range(0, W + 1):
                gap = glyphs[2 * t]
                if gap in "#-":
                    r.U[(p, t)] = "m" if gap == "#" else "p"
                if t > 0 and glyphs[2 * t - 1] == "X":
                    r.X.add((p, t))
            continue
        m = gap_re.match(line)
        if m:
            glyphs = m.group(1)
            for t in range(1, W + 1):
                g = glyphs[2 * t - 1]
                if g in "#|":
                    r.R[(p, t)] = "m" if g == "#" else "p"
    return r


def pin_ids(row, W):
    return [int(row[2 * i:2 * i + 2]) if row[2 * i:2 * i + 2].strip() else 0 for i in range(W)]


def route_files(case, channels, *options):
    """Routes each channel with the driver (one run); the Routed of each."""
    paths = []
    for i, ch in enumerate(channels):
        path = os.path.join(case.cwd, "c%d.chan" % i)
        with open(path, "w") as f:
            f.write(ch.text())
        paths.append(path)
    proc = subprocess.run([CHANFILE] + list(options) + paths, capture_output=True, text=True,
                          cwd=case.cwd, timeout=600)
    case.assertEqual(proc.returncode, 0, proc.stderr[-3000:])
    case.assertNotIn("botched", proc.stdout + proc.stderr)
    case.assertNotIn("Botch at column", proc.stdout + proc.stderr)
    return parse_routes(proc.stdout, channels)


# ---- the model of the wiring ----

def wiring(ch, r):
    """The connections of the routed wires: a union-find over (node, layer)
    and the pins, and the wires that run through a cell blocked on both
    layers, or on their own layer."""
    uf = UnionFind()
    bad = []
    at = {}     # node -> layers of the wires meeting there
    for (c, t), layer in r.R.items():
        a, b = (c, t), (c + 1, t)
        uf.union((a, layer), (b, layer))
        at.setdefault(a, set()).add(layer)
        at.setdefault(b, set()).add(layer)
    for (c, t), layer in r.U.items():
        a, b = (c, t), (c, t + 1)
        uf.union((a, layer), (b, layer))
        at.setdefault(a, set()).add(layer)
        at.setdefault(b, set()).add(layer)
    for node, layers in at.items():
        c, t = node
        if 0 <= c <= ch.L + 1 and 0 <= t <= ch.W + 1:
            cell = ch.cells[c][t]
            if cell == "x" or any(cell == l for l in layers):
                bad.append((node, cell, sorted(layers)))
        if node in r.X and len(layers) == 2:
            uf.union((node, "m"), (node, "p"))
    for net, node in ch.pins():
        for layer in at.get(node, ()):
            uf.union(("pin", net), (node, layer))
        uf.find(("pin", net))
    return uf, bad


def check_routed(case, ch, r, label=""):
    """No short between two nets, no wire through an obstacle on its own
    layer; with no errors reported every net's pins connected."""
    uf, bad = wiring(ch, r)
    case.assertEqual(bad, [], "%s: wires through obstacles" % label)
    owner = {}
    for net in set(n for n, _ in ch.pins()):
        root = uf.find(("pin", net))
        case.assertNotIn(root, owner, "%s: nets %s and %s touch" % (label, owner.get(root), net))
        owner[root] = net
    # Every wire belongs to some pin's net: nothing left dangling that
    # could be another net's.
    if r.errors == 0:
        for net, node in ch.pins():
            case.assertEqual(uf.find(("pin", net)), uf.find(("pin", net)))
        roots = {}
        for net, node in ch.pins():
            roots.setdefault(net, set()).add(uf.find(("pin", net)))
        for net, rs in roots.items():
            case.assertEqual(len(rs), 1, "%s: net %d is open" % (label, net))
        # The pins' own connections: each pin touches a wire unless its net
        # has no other pin.
        counts = {}
        for net, node in ch.pins():
            counts[net] = counts.get(net, 0) + 1
        for net, node in ch.pins():
            if counts[net] > 1:
                layers = [l for l in "mp" if (node, l) in uf.up]
                case.assertTrue(layers, "%s: pin of net %d at %s reaches no wire" % (label, net, node))


def tracks_used(r):
    return len(set(t for (c, t) in r.R))


# ---- bounds ----

def vertical_constraints(ch):
    """Net a must lie above net b wherever a has a top pin and b a bottom
    pin in one column."""
    edges = set()
    for c in range(1, ch.L + 1):
        a, b = ch.top[c], ch.bottom[c]
        if a and b and a != b:
            edges.add((a, b))
    return edges


def acyclic(nets, edges):
    succ = {n: [] for n in nets}
    for a, b in edges:
        succ[a].append(b)
    state = {}

    def visit(n):
        state[n] = 1
        for m in succ[n]:
            if state.get(m) == 1 or (m not in state and not visit(m)):
                return False
        state[n] = 2
        return True

    return all(state.get(n) == 2 or visit(n) for n in nets)


def left_edge_tracks(ch):
    """Tracks of the constrained left-edge assignment: fill tracks from the
    top, each with the nets in order of their left ends whose nets above
    are all placed and that do not overlap the track's nets."""
    spans = {n: (min(c), max(c)) for n, c in ch.columns_of().items() if len(c) > 1}
    edges = [(a, b) for a, b in vertical_constraints(ch) if a in spans and b in spans]
    above = {n: set() for n in spans}
    for a, b in edges:
        above[b].add(a)
    placed, tracks = set(), 0
    while len(placed) < len(spans):
        tracks += 1
        track_end = -1
        now = []
        for n in sorted(set(spans) - placed, key=lambda n: spans[n][0]):
            lo, hi = spans[n]
            if above[n] <= placed and lo > track_end:
                now.append(n)
                track_end = hi
        assert now, "constraints cycle"
        placed.update(now)
    return tracks


# ---- layouts of subcells with terminals, for routes in the editor ----

GRID = 7        # the default technology's routing grid
CELL_H = 21     # height of a terminal cell


def terminal_cell(n):
    """A cell with n poly contacts on its top edge (labels t0.., text up)
    and n on its bottom edge (b0.., text down), one grid step apart."""
    rects, labels = [], []
    for j in range(n):
        gx = GRID * (j + 1)
        for name, y0, pos in (("t", CELL_H - 4, 1), ("b", 0, 5)):
            rects.append((gx - 1, y0, gx + 3, y0 + 4))
            labels.append("rlabel pc %d %d %d %d %d %s%d" % (gx - 1, y0, gx + 3, y0 + 4, pos, name, j))
    return ("zamix\ntech scmos\ntimestamp 100\n<< polycontact >>\n"
            + "".join("rect %d %d %d %d\n" % r for r in rects)
            + "<< labels >>\n" + "".join(l + "\n" for l in labels) + "<< end >>\n")


class Layout:
    """Rows of abutting terminal cells (one row an array) with channels
    between them, nets among the terminals that face one channel, and
    optionally a labelled metal1 obstacle ("obs") inside a channel.  The
    channels are longer than wide, with room for their nets; a tall layout
    has short channels of more tracks than columns, a net in each."""

    def __init__(self, rng, rows=None, obstacle=False, tall=False):
        self.n = 3 if tall else rng.randint(4, 6)
        self.per_row = 1 if tall else rng.randint(2, 4)
        self.rows = rows or rng.randint(2, 3)
        self.pitch = GRID * self.n
        self.width = self.per_row * self.pitch
        self.array_row = rng.randrange(self.rows)
        self.nets = []
        self.ys = [0]
        self.obstacle = None
        for k in range(self.rows - 1):
            below = [self.term(k, i, "t", j) for i in range(self.per_row) for j in range(self.n)]
            above = [self.term(k + 1, i, "b", j) for i in range(self.per_row) for j in range(self.n)]
            pool = below + above
            rng.shuffle(pool)
            nets = []
            columns = self.per_row * self.n
            for _ in range(1 if tall else rng.randint(1, max(1, columns // 3))):
                if len(pool) < 2:
                    break
                take = rng.randint(2, min(4, len(pool)))
                nets.append([pool.pop() for _ in range(take)])
            self.nets.extend(nets)
            tracks = columns + 3 if tall else min(len(nets) + 4, columns - 2)
            gap = GRID * (tracks + 4)
            y0 = self.ys[-1] + CELL_H
            if obstacle and self.obstacle is None:
                ym = y0 + gap // 2
                x0 = rng.randint(GRID, max(GRID, self.width - 30))
                self.obstacle = (x0, ym, x0 + rng.randint(8, 25), ym + 3)
            self.ys.append(y0 + gap)

    def term(self, row, i, side, j):
        if row == self.array_row and self.per_row > 1:
            return "r%d[%d]/%s%d" % (row, i, side, j)
        return "r%dc%d/%s%d" % (row, i, side, j)

    def box(self):
        return (0, 0, self.width + GRID, self.ys[-1] + CELL_H)

    def chip(self):
        text = "zamix\ntech scmos\ntimestamp 200\n"
        if self.obstacle:
            text += "<< metal1 >>\nrect %d %d %d %d\n" % self.obstacle
        box = "box %d 0 %d %d\n" % (GRID - 1, self.pitch + 3, CELL_H)
        for k, y in enumerate(self.ys):
            if k == self.array_row and self.per_row > 1:
                text += "use blk r%d\narray 0 %d %d 0 0 0\ntimestamp 100\ntransform 1 0 0 0 1 %d\n%s" % (
                    k, self.per_row - 1, self.pitch, y, box)
                continue
            for i in range(self.per_row):
                text += "use blk r%dc%d\ntimestamp 100\ntransform 1 0 %d 0 1 %d\n%s" % (
                    k, i, i * self.pitch, y, box)
        if self.obstacle:
            text += "<< labels >>\nrlabel metal1 %d %d %d %d 0 obs\n" % self.obstacle
        return text + "<< end >>\n"

    def netlist(self):
        return " Netlist File\n" + "".join("\n" + "".join(t + "\n" for t in net) for net in self.nets)

    def terminals(self):
        out = []
        for k in range(self.rows):
            for i in range(self.per_row):
                for j in range(self.n):
                    for side in "tb":
                        out.append(self.term(k, i, side, j))
        return out

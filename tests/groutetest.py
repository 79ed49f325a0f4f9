"""Helpers for the tests of global routing: generated layouts of subcells with
labelled terminals on their edges and a netlist, the test driver that
decomposes a layout, gives the terminals stems and routes it globally, a
reader of what the driver prints, and an independent check of the result:
the pins each net took are followed from terminal to terminal (pins of one
net and segment in a channel are joined by the channel router, the two pins
of a crossing lie at one point), and every channel's density is counted
again from the pins."""

import os
import re
import subprocess

from extnet import UnionFind

BUILD = os.environ.get("ZAMIX_BUILD") or os.path.join(
    os.path.dirname(__file__), "..", "build")
GLOBALROUTE = os.path.join(BUILD, "tests-bin", "globalroute")

TOP, RIGHT, BOTTOM, LEFT = 1, 3, 5, 7


class Block:
    """A subcell of its own definition: a metal1 box w by h at (x, y) with
    labels on its edges, name -> (x, y) in the block: each a 1 by 1 square
    just inside the edge at that point (labels with an area, so that the
    nets' sizes order them)."""

    def __init__(self, name, x, y, w, h, labels):
        self.name, self.x, self.y, self.w, self.h = name, x, y, w, h
        self.labels = labels

    def cell_text(self):
        out = ["zamix", "tech scmos", "timestamp 100", "<< metal1 >>",
               "rect 0 0 %d %d" % (self.w, self.h), "<< labels >>"]
        for name, (x, y) in sorted(self.labels.items()):
            x1, y1 = min(x, self.w - 1), min(y, self.h - 1)
            out.append("rlabel metal1 %d %d %d %d 0 %s" % (x1, y1, x1 + 1, y1 + 1, name))
        out.append("<< end >>")
        return "\n".join(out) + "\n"


class Layout:
    """Blocks placed in a grid of rows and columns and the nets among their
    terminals ("use/label" names)."""

    def __init__(self, blocks, nets):
        self.blocks, self.nets = blocks, nets

    def write(self, case, name="top"):
        for b in self.blocks:
            case.write("d%s.zmx" % b.name, b.cell_text())
        uses = "".join("use d%s %s\ntimestamp 100\ntransform 1 0 %d 0 1 %d\nbox 0 0 %d %d\n"
                       % (b.name, b.name, b.x, b.y, b.w, b.h) for b in self.blocks)
        case.write(name + ".zmx", "zamix\ntech scmos\ntimestamp 200\n" + uses + "<< end >>\n")
        case.write(name + ".net", " Netlist File\n" + "".join(
            "\n" + "".join(t + "\n" for t in net) for net in self.nets))

    def area(self, margin):
        """The blocks' bounding box grown by the margin."""
        return (min(b.x for b in self.blocks) - margin, min(b.y for b in self.blocks) - margin,
                max(b.x + b.w for b in self.blocks) + margin,
                max(b.y + b.h for b in self.blocks) + margin)

    def terminals(self):
        return ["%s/%s" % (b.name, l) for b in self.blocks for l in sorted(b.labels)]


def edge_labels(rng, w, h, per_side):
    """Point labels on the four edges of a w by h box, 4 or more from the
    corners."""
    labels = {}
    k = 0
    for side in (TOP, RIGHT, BOTTOM, LEFT):
        along = w if side in (TOP, BOTTOM) else h
        spots = rng.sample(range(4, along - 3), min(per_side, along - 7))
        for s in spots:
            x, y = {TOP: (s, h), BOTTOM: (s, 0), LEFT: (0, s), RIGHT: (w, s)}[side]
            labels["t%d" % k] = (x, y)
            k += 1
    return labels


def random_layout(rng, rows, cols, nets, max_terms=4, gaps=(42, 70), sizes=(28, 70),
                  per_side=3):
    """rows by cols blocks of random sizes with random gaps between the rows
    and columns, and nets of 2 to max_terms terminals, each terminal in one
    net at most."""
    widths = [rng.randint(*sizes) for _ in range(cols)]
    heights = [rng.randint(*sizes) for _ in range(rows)]
    xs, ys = [0], [0]
    for w in widths[:-1]:
        xs.append(xs[-1] + w + rng.randint(*gaps))
    for h in heights[:-1]:
        ys.append(ys[-1] + h + rng.randint(*gaps))
    blocks = []
    for i in range(rows):
        for j in range(cols):
            w = rng.randint(sizes[0], widths[j])
            h = rng.randint(sizes[0], heights[i])
            blocks.append(Block("u%d_%d" % (i, j), xs[j], ys[i], w, h,
                                edge_labels(rng, w, h, per_side)))
    layout = Layout(blocks, [])
    pool = layout.terminals()
    rng.shuffle(pool)
    for _ in range(nets):
        k = rng.randint(2, max_terms)
        if len(pool) < k:
            break
        layout.nets.append([pool.pop() for _ in range(k)])
    return layout


# The crossing layout: four blocks S by S in two rows and two columns, the
# rows GH apart and the columns GV apart, so that one channel of four
# tracks runs between the rows across the whole width and the gap between
# the columns is cut above and below it into channels of three columns.
S, GV, GH = 70, 42, 49


def crossing_layout(band, crossing):
    """The crossing layout with `band` nets from the top edge of the
    lower-left block to the top edge of the lower-right one, spanning the
    gap between them at the channel between the rows, and `crossing` nets
    from low on the lower-left block's right edge to high on the upper-left
    one's: these go up through the gap and across that channel.  The band
    nets are the smaller, routed first."""
    a = Block("a", 0, 0, S, S, {"m%d" % i: (S, 10 + 7 * i) for i in range(crossing)})
    a.labels.update({"h%d" % j: (S - 4 - 7 * j, S) for j in range(band)})
    b = Block("b", S + GV, 0, S, S, {"h%d" % j: (4 + 7 * j, S) for j in range(band)})
    c = Block("c", 0, S + GH, S, S, {"m%d" % i: (S, S - 10 - 7 * i) for i in range(crossing)})
    d = Block("d", S + GV, S + GH, S, S, {"x": (4, 0)})
    nets = [["a/m%d" % i, "c/m%d" % i] for i in range(crossing)]
    nets += [["a/h%d" % j, "b/h%d" % j] for j in range(band)]
    return Layout([a, b, c, d], nets)


class Route:
    """What the driver printed."""

    def __init__(self, out, err, status):
        self.out, self.err, self.status = out, err, status
        self.channels = {}
        self.stems = []
        self.nostem = []
        self.pins = []
        self.ok = None
        self.feedback = []
        self.flags = None
        self.counts = {}
        for line in out.splitlines():
            line = line.lstrip("#!")
            w = line.split()
            if not w:
                continue
            if w[0] == "channel":
                i, t, x1, y1, x2, y2, L, W = map(int, w[1:9])
                self.channels[i] = {"type": t, "area": (x1, y1, x2, y2), "L": L, "W": W}
            elif w[0] == "dens":
                self.channels[int(w[1])][w[2]] = [0] + [int(v) for v in w[3:]]
            elif w[0] == "stem":
                self.stems.append({"net": w[1], "term": w[2], "x": int(w[3]), "y": int(w[4]),
                                   "ch": int(w[5]), "side": int(w[6]), "index": int(w[7])})
            elif w[0] == "nostem":
                self.nostem.append((w[1], w[2]))
            elif w[0] == "pin":
                self.pins.append({"ch": int(w[1]), "side": int(w[2]), "index": int(w[3]),
                                  "x": int(w[4]), "y": int(w[5]), "net": w[6],
                                  "seg": int(w[7]), "linked": None if w[8] == "-" else int(w[8])})
            elif w[0] == "feedback":
                self.feedback.append(line[len("feedback "):])
            elif w[0] == "flags":
                self.flags = (int(w[1]), int(w[2]))
            elif w[0] == "route":
                self.ok = w[1] == "ok"
        patterns = [
            (r"(\d+) nets, (\d+) terminals\.", ("nets", "terminals")),
            (r"(\d+) good, (\d+) bad two-point routes,", ("good", "bad")),
            (r"(\d+) failed when considering penalties,", ("failed",)),
            (r"(\d+) total connections\.", ("total",)),
            (r"(\d+) crossings seen, (\d+) added to heap\.", ("seen", "added")),
            (r"(\d+) crossings (\d+) used\.", ("taken", "used")),
        ]
        for pattern, names in patterns:
            m = re.search(pattern, out)
            if m:
                for n, v in zip(names, m.groups()):
                    self.counts[n] = int(v)

    def channel_at(self, x, y):
        """The channel whose area holds the point."""
        for i, ch in self.channels.items():
            x1, y1, x2, y2 = ch["area"]
            if x1 <= x < x2 and y1 <= y < y2:
                return i
        return None

    def grid(self, pin):
        """The pin's grid column and track in its channel."""
        ch = self.channels[pin["ch"]]
        i = pin["index"]
        return {TOP: (i, ch["W"] + 1), BOTTOM: (i, 0), LEFT: (0, i),
                RIGHT: (ch["L"] + 1, i)}[pin["side"]]

    def groups(self):
        """The pins of each (channel, net, segment) the route took."""
        out = {}
        for p in self.pins:
            if p["seg"] != -1:
                out.setdefault((p["ch"], p["net"], p["seg"]), []).append(p)
        return out

    def densities(self):
        """Per channel, the counts of wires across each column and each track
        as the channel router will meet them: the obstacles' own, and one for
        every net segment whose pins span the index."""
        out = {}
        for i, ch in self.channels.items():
            out[i] = {"col": list(ch["col"]), "track": list(ch["track"])}
        for (c, _net, _seg), pins in self.groups().items():
            ch = self.channels[c]
            xs = [min(max(self.grid(p)[0], 1), ch["L"]) for p in pins]
            ys = [min(max(self.grid(p)[1], 1), ch["W"]) for p in pins]
            for x in range(min(xs), max(xs) + 1):
                out[c]["col"][x] += 1
            for y in range(min(ys), max(ys) + 1):
                out[c]["track"][y] += 1
        return out

    def overfull(self):
        """(channel, "col" or "track", index, count, capacity) of every index
        whose count exceeds what it can carry."""
        bad = []
        for c, d in self.densities().items():
            ch = self.channels[c]
            for kind, cap in (("col", ch["W"]), ("track", ch["L"])):
                for i, v in enumerate(d[kind][1:], 1):
                    if v > cap:
                        bad.append((c, kind, i, v, cap))
        return bad


def run_route(case, layout, name="top", flags=(), margin=35, interrupt=False, timeout=300):
    """The driver on the layout written by the case, over its blocks with a
    margin of free space around them."""
    args = [GLOBALROUTE] + (["-i"] if interrupt else [])
    for f in flags:
        args += ["-f", f]
    args += ["-a"] + [str(v) for v in layout.area(margin)]
    proc = subprocess.run(args + [name, name], capture_output=True, text=True,
                          cwd=case.cwd, env=case.env(), timeout=timeout)
    return Route(proc.stdout, proc.stderr, proc.returncode)


def check_connected(case, layout, route, what="", complete=True):
    """Every net's terminals joined through the pins it took; every segment
    of a channel with two pins or more; both pins of a used crossing
    carrying the net.  Unless complete, a terminal that the route reported
    it could not reach is instead apart from the rest of its net, which is
    still joined.  The unreached terminals."""
    case.assertEqual(route.status, 0, route.err)
    case.assertNotIn("botched", route.err)
    case.assertNotIn("botched", route.out)
    case.assertTrue(route.ok, what)
    case.assertEqual(route.nostem, [], what)
    unreached = set()
    for text in route.feedback:
        m = re.match(r'Can\'t find a path from "([^"]*)" to "([^"]*)"$', text)
        case.assertIsNotNone(m, "%s: feedback %r" % (what, text))
        unreached.add(m.group(1))
    if complete:
        case.assertEqual(unreached, set(), what)
    u = UnionFind()
    at = {}
    for p in route.pins:
        at[(p["ch"], p["x"], p["y"])] = p
    for (c, net, seg), pins in route.groups().items():
        case.assertGreaterEqual(len(pins), 2, "%s: lone pin of %s/%d in channel %d" % (what, net, seg, c))
        for p in pins[1:]:
            u.union(("p", c, pins[0]["side"], pins[0]["index"]), ("p", c, p["side"], p["index"]))
    for p in route.pins:
        if p["seg"] == -1 or p["linked"] is None:
            continue
        twin = at.get((p["linked"], p["x"], p["y"]))
        if twin is not None and twin["net"] == p["net"] and twin["seg"] != -1:
            u.union(("p", p["ch"], p["side"], p["index"]), ("p", twin["ch"], twin["side"], twin["index"]))
    for s in route.stems:
        u.union(("t", s["term"]), ("p", s["ch"], s["side"], s["index"]))
    for net in layout.nets:
        reached = [t for t in net if t not in unreached]
        roots = {u.find(("t", t)) for t in reached}
        case.assertEqual(len(roots), 1, "%s: net %s not connected" % (what, net))
        for t in net:
            if t in unreached:
                case.assertNotEqual(u.find(("t", t)), u.find(("t", reached[0])),
                                    "%s: %s reported unreached" % (what, t))
    # Nothing else took pins.
    names = {t for net in layout.nets for t in net}
    for p in route.pins:
        case.assertIn(p["net"], names)
    return unreached


def histo_check(case, text, counts):
    """HISTO.out read back: the raw records, and both histograms and totals
    recounted from them."""
    lines = text.splitlines()
    case.assertEqual(lines[0], "--------- raw data ---------")
    case.assertEqual(lines[1], "%9s %9s %9s" % ("HEAP", "FRONTIER", "START"))
    i = 2
    raw = []
    while not lines[i].startswith("---------"):
        case.assertRegex(lines[i], r"^ {0,8}\d+ {1,9}\d+ {1,9}\d+$")
        raw.append(tuple(int(v) for v in lines[i].split()))
        i += 1
    for title, column in (("by heap points", 0), ("by frontier points", 1)):
        case.assertEqual(lines[i], "--------- %s ---------" % title)
        i += 1
        want = {}
        for r in raw:
            want[r[column]] = want.get(r[column], 0) + 1
        got = []
        while not lines[i].startswith("TOTAL:"):
            v, n = lines[i].split(": ")
            got.append((int(v), int(n)))
            i += 1
        case.assertEqual(got, sorted(want.items()))
        case.assertEqual(lines[i], "TOTAL: %d" % len(raw))
        i += 1
    case.assertEqual(i, len(lines))
    case.assertEqual(sum(r[0] for r in raw), counts["taken"])
    case.assertEqual(sum(r[1] for r in raw), counts["added"])
    return raw

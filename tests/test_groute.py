"""Global routing.  Generated layouts of subcells with labelled terminals and
a netlist, decomposed into channels and routed globally by the test driver:
every net's pins are followed from terminal to terminal, the channels'
densities are counted again from the pins, the statistics files are read
back against the route's counts; congestion pricing on a layout whose
shortest routes overfill a channel."""

import os
import random
import re
import select
import subprocess
import time
import unittest

from groutetest import (GH, GV, S, Block, Layout, check_connected, crossing_layout,
                        histo_check, random_layout, run_route)
from zamixtest import ZamixCase, program


class GlobalRoute(ZamixCase):

    def test_random_layouts_connect_every_net(self):
        # Channels wide enough for every net: each must connect.
        rng = random.Random(4501)
        report = []
        for i in range(16):
            rows, cols = rng.randint(1, 4), rng.randint(2, 4)
            layout = random_layout(rng, rows, cols, rng.randint(2, rows * cols + 2), gaps=(63, 91))
            layout.write(self)
            route = run_route(self, layout, flags=["verbose"])
            what = "layout %d (%dx%d, %d nets)" % (i, rows, cols, len(layout.nets))
            check_connected(self, layout, route, what)
            terms = sum(len(n) - 1 for n in layout.nets)
            self.assertEqual(route.counts["nets"], len(layout.nets), what)
            self.assertEqual(route.counts["terminals"], terms, what)
            self.assertEqual((route.counts["good"], route.counts["bad"], route.counts["total"]),
                             (terms, 0, terms), what)
            report.append("%s: %d channels, %d pins, overfull %d"
                          % (what, len(route.channels), len(route.pins), len(route.overfull())))
        print("\n" + "\n".join(report))

    def test_random_congested_layouts(self):
        # Narrow channels and many nets: what cannot be reached is reported,
        # the rest still joins, and no check inside the router fails.
        rng = random.Random(4502)
        report = []
        for i in range(24):
            rows, cols = rng.randint(1, 5), rng.randint(2, 5)
            layout = random_layout(rng, rows, cols, rng.randint(2, 3 * rows * cols), gaps=(35, 56))
            layout.write(self)
            # The plain search, the one pruned throughout, and the two routes
            # of congestion pricing.
            flags = [["verbose"], ["verbose", "fast"], ["verbose", "penalties"]][i % 3]
            route = run_route(self, layout, flags=flags)
            what = "layout %d (%dx%d, %d nets, %s)" % (i, rows, cols, len(layout.nets), flags[-1])
            unreached = check_connected(self, layout, route, what, complete=False)
            terms = sum(len(n) - 1 for n in layout.nets)
            self.assertEqual(route.counts["terminals"], terms, what)
            self.assertEqual(route.counts["bad"], len(unreached), what)
            self.assertEqual(route.counts["good"] + route.counts["bad"], terms, what)
            report.append("%s: %d unreached, overfull %d" % (what, len(unreached), len(route.overfull())))
        print("\n" + "\n".join(report))

    def test_a_full_channel_is_passed_by(self):
        # Six nets want the four tracks of the channel between the rows over
        # the gap; the margins above and below carry four tracks each, so
        # routes within capacity exist: two nets go round.
        layout = crossing_layout(band=6, crossing=0)
        layout.write(self)
        route = run_route(self, layout, flags=["verbose"])
        check_connected(self, layout, route)
        middle = route.channel_at(S + GV // 2, S + GH // 2)
        low = route.channel_at(S + GV // 2, -20)
        high = route.channel_at(S + GV // 2, 2 * S + GH + 20)
        self.assertEqual(route.channels[middle]["W"], 4)
        self.assertEqual(route.channels[low]["W"] + route.channels[high]["W"], 8)
        self.assertEqual(route.overfull(), [])
        across = [g for g in route.groups() if g[0] == middle]
        self.assertEqual(len({net for _, net, _ in across}), 6)

    def test_congestion_pricing_moves_nets_off_a_full_stretch(self):
        # The four band nets fill the middle channel over the gap; three
        # nets rising through the gap then cross it there, one too many on
        # each of their columns.  Priced, some of them go round instead.
        layout = crossing_layout(band=4, crossing=3)
        layout.write(self)
        plain = run_route(self, layout, flags=["verbose"])
        priced = run_route(self, layout, flags=["verbose", "penalties"])
        terms = sum(len(n) - 1 for n in layout.nets)
        for route in (plain, priced):
            check_connected(self, layout, route)
            self.assertEqual((route.counts["terminals"], route.counts["good"]), (terms, terms))
        middle = plain.channel_at(S + GV // 2, S + GH // 2)
        self.assertGreater(len(plain.overfull()), 0)
        self.assertEqual({o[0] for o in plain.overfull()}, {middle})
        self.assertLess(len(priced.overfull()), len(plain.overfull()))

    def test_statistics_files(self):
        rng = random.Random(4503)
        for i in range(3):
            layout = random_layout(rng, 3, 3, 8, gaps=(63, 91))
            layout.write(self)
            for f in ("CROSSINGS.log", "HISTO.out"):
                if os.path.exists(os.path.join(self.cwd, f)):
                    os.remove(os.path.join(self.cwd, f))
            route = run_route(self, layout, flags=["verbose", "log", "histo"])
            check_connected(self, layout, route)
            with open(os.path.join(self.cwd, "CROSSINGS.log")) as f:
                log = f.read().splitlines()
            # One line for every location routed.
            self.assertEqual(len(log), route.counts["good"])
            for line in log:
                first, raw, rawp, adj, adjp = re.fullmatch(
                    r"(\d+)\t(\d+) \((\d+\.\d\d)\)\t(\d+) \((\d+\.\d\d)\)", line).groups()
                first, raw, adj = int(first), int(raw), int(adj)
                # The first search is pruned by the best cost per pin: none
                # of the later arrivals is cheaper.
                self.assertGreaterEqual(raw, first, line)
                self.assertEqual(rawp, "%.2f" % (100.0 * raw / first))
                self.assertEqual(adjp, "%.2f" % (100.0 * adj / first))
            with open(os.path.join(self.cwd, "HISTO.out")) as f:
                raw = histo_check(self, f.read(), route.counts)
            # Two searches at least for every location tried: the first, and
            # the second until it runs out.
            self.assertGreaterEqual(len(raw), 2 * route.counts["terminals"])

    def test_flags_and_empty_routes(self):
        rng = random.Random(4504)
        layout = random_layout(rng, 2, 3, 5, gaps=(63, 91))
        single = Layout(layout.blocks, [[t] for t in layout.terminals()[:3]]
                        + [[layout.terminals()[3], "nowhere/t0"]])
        cases = [
            # flags, layout, interrupted, what is expected
            (["verbose", "histo", "log"], single, False, "nothing"),
            (["verbose"], layout, True, "nothing"),
            (["verbose", "greedy"], layout, False, "no pins"),
            (["verbose", "stemsonly"], layout, False, "all routed"),
            (["verbose", "chan"], layout, False, "map only"),
        ]
        for flags, lay, interrupted, expect in cases:
            with self.subTest(flags=flags, interrupted=interrupted):
                lay.write(self)
                route = run_route(self, lay, flags=flags, interrupt=interrupted)
                self.assertEqual(route.status, 0, route.err)
                self.assertNotIn("botched", route.err)
                self.assertTrue(route.ok)
                # The flags the route drivers read through the registration.
                self.assertEqual(route.flags, ("stemsonly" in flags, "greedy" in flags))
                taken = [p for p in route.pins if p["seg"] != -1]
                if expect == "all routed":
                    # The global router itself goes on: the drivers stop.
                    check_connected(self, lay, route)
                    continue
                self.assertEqual(taken, [])
                if expect == "map only":
                    # The map's checks: one normal piece over each channel;
                    # no counts, and the calling route told to stop.
                    self.assertEqual(route.feedback, ["normal channel"] * len(route.channels))
                    self.assertEqual(route.counts, {})
                    continue
                self.assertEqual(route.counts["nets"], len(lay.nets))
                if expect == "nothing":
                    self.assertEqual(route.counts["terminals"], 0)
                    self.assertEqual(route.counts["total"], 0)
                else:
                    self.assertEqual(route.counts["terminals"], sum(len(n) - 1 for n in lay.nets))
                if "histo" in flags:
                    with open(os.path.join(self.cwd, "HISTO.out")) as f:
                        self.assertEqual(f.read(), "--------- raw data ---------\n"
                                         "     HEAP  FRONTIER     START\n"
                                         "--------- by heap points ---------\nTOTAL: 0\n"
                                         "--------- by frontier points ---------\nTOTAL: 0\n")
                    with open(os.path.join(self.cwd, "CROSSINGS.log")) as f:
                        self.assertEqual(f.read(), "")


BANNER_END = "Scalable CMOS: two wells, one poly, three metals (lambda rules)\n"


def cells_layout(cells):
    """A cell "top" with instances of one leaf per rectangle."""
    leaves = []
    uses = []
    for i, (x1, y1, x2, y2) in enumerate(cells):
        leaves.append(("leaf%d" % i, "zamix\ntech scmos\ntimestamp 100\n<< metal1 >>\n"
                       "rect 0 0 %d %d\n<< end >>\n" % (x2 - x1, y2 - y1)))
        uses.append("use leaf%d u%d\ntimestamp 100\ntransform 1 0 %d 0 1 %d\nbox 0 0 %d %d\n"
                    % (i, i, x1, y1, x2 - x1, y2 - y1))
    return leaves + [("top", "zamix\ntech scmos\ntimestamp 200\n" + "".join(uses) + "<< end >>\n")]


def model_sides(cells, area, min_width, sep_up=6, sep_down=4, g=7):
    """The sides the search should find: in each direction, every maximal
    stretch of a subcell edge inside the area facing free space that
    reaches at least as far as the minimum width (and the separations on
    either side of a channel, on the grid) asks; (search, used) rectangles
    in layout coordinates."""
    def up(v):
        return -((-v) // g) * g

    def rect(f, r):
        (a, b), (c, d) = f(r[0], r[1]), f(r[2], r[3])
        return (min(a, c), min(b, d), max(a, c), max(b, d))

    passes = [
        (lambda x, y: (x, y), lambda x, y: (x, y), sep_down, sep_up),       # east
        (lambda x, y: (-x, y), lambda x, y: (-x, y), sep_up, sep_down),     # west
        (lambda x, y: (y, -x), lambda x, y: (-y, x), sep_down, sep_up),     # north
        (lambda x, y: (-y, x), lambda x, y: (y, -x), sep_up, sep_down),     # south
    ]
    out = []
    for turn, back, s1, s2 in passes:
        a = rect(turn, area)
        turned = [rect(turn, c) for c in cells]
        for c in turned:
            if c[0] >= a[2] or c[2] <= a[0] or c[1] >= a[3] or c[3] <= a[1]:
                continue
            x = c[2]
            if x >= a[2]:
                continue
            reach = x if min_width < 0 else up(up(x + s1) + min_width) + s2
            ok = []
            for y in range(max(c[1], a[1]), min(c[3], a[3])):
                if any(o[0] <= x < o[2] and o[1] <= y < o[3] for o in turned):
                    ok.append(False)
                    continue
                beyond = [o[0] for o in turned if o[0] > x and o[1] <= y < o[3]]
                ok.append(min(beyond, default=10 ** 9) >= reach)
            y0 = max(c[1], a[1])
            i = 0
            while i < len(ok):
                if not ok[i]:
                    i += 1
                    continue
                j = i
                while j < len(ok) and ok[j]:
                    j += 1
                lo, hi = y0 + i, y0 + j
                out.append((rect(back, (x - 1, lo, x, hi)), rect(back, (x, lo, up(x + s1), hi))))
                i = j
    return sorted(out)


class GrouteCommand(ZamixCase):

    def run_lines(self, *lines):
        r = self.zamix("".join(":%s\n" % l for l in lines) + ":quit\n")
        self.assertEqual(r.status, 0, r)
        r.after = r.out.split(BANNER_END, 1)[1]
        return r

    def test_subcommands_and_usage(self):
        valid = "Valid subcommands: clrdebug onlynet setdebug showdebug sides\n"
        flags = ["allpoints", "chan", "cross", "fast", "heap", "histo", "log", "greedy", "maze",
                 "net", "newheaps", "penalties", "showpins", "stemsonly", "straight", "tiles",
                 "verbose"]
        def shown(on=()):
            return "".join("%-5s %s\n" % ("TRUE" if f in on else "FALSE", f) for f in flags)
        cases = [
            ("*groute", "", "Must give subcommand\n" + valid),
            ("*groute nosuch", "", "Unrecognized subcommand: nosuch\n" + valid),
            ("*groute s", "", "Unrecognized subcommand: s\n" + valid),
            ("*groute showdebug", shown(), ""),
            (("*groute setdebug verbose fast", "*groute sh"), shown({"verbose", "fast"}), ""),
            (("*groute setd fast histo", "*groute clrdebug fast", "*groute showd"),
             shown({"histo"}), ""),
            ("*groute onlynet", "Routing all nets.\n", ""),
            ("*groute onlynet -", "Routing all nets.\n", ""),
            (("*groute onlynet n1", "*groute onlynet", "*groute onlynet n2", "*groute onlynet -",
              "*groute onlynet"),
             "Routing only net: n1\nRouting only net: n1\nRouting only net: n2\n"
             "Routing all nets.\nRouting all nets.\n", ""),
            (("*groute onlynet n1", "*groute onlynet a b"), "Routing only net: n1\n",
             "Usage: *groute onlynet [net | -]\n"),
            ("*groute sides wide", "", "Minimum channel width must be numeric\n"),
        ]
        for lines, out, err in cases:
            if isinstance(lines, str):
                lines = (lines,)
            with self.subTest(lines=lines):
                r = self.run_lines(*lines)
                self.assertEqual(r.after, out, r)
                self.assertEqual(r.err, err, r)

    def sides(self, min_width, count):
        """The editor on a terminal: "*groute sides" over the box, answering
        each display's question; the (search, used) rectangles shown."""
        import pty
        master, slave = pty.openpty()
        proc = subprocess.Popen([program("zamix"), "-d", "NULL", "top"], stdin=slave,
                                stdout=slave, stderr=slave, env=self.env(TERM="dumb"),
                                cwd=self.cwd)
        os.close(slave)
        output = b""

        def read_until(pattern, n=1):
            nonlocal output
            deadline = time.time() + 60
            while len(re.findall(pattern, output)) < n:
                if time.time() > deadline or proc.poll() is not None:
                    raise AssertionError("no %r in %r" % (pattern, output[-2000:]))
                if select.select([master], [], [], 0.05)[0]:
                    try:
                        output += os.read(master, 65536)
                    except OSError:
                        pass

        try:
            read_until(rb"File locking")
            word = "" if min_width is None else " %s" % min_width
            os.write(master, (":box -100 -100 300 300\r:*groute sides%s\r" % word).encode())
            for i in range(2 * count):
                read_until(rb"--more--", i + 1)
                os.write(master, b"\r")
            read_until(rb"--------", count)
            os.write(master, b":quit\r")
            proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)
        text = output.decode(errors="replace")
        self.assertNotIn("botched", text)
        found = re.findall(r"(SEARCH|USED  ) (-?\d+) (-?\d+) (-?\d+) (-?\d+)", text)
        self.assertEqual(len(found), 2 * count, text)
        pairs = []
        for k in range(0, len(found), 2):
            self.assertEqual((found[k][0], found[k + 1][0]), ("SEARCH", "USED  "))
            pairs.append((tuple(int(v) for v in found[k][1:]),
                          tuple(int(v) for v in found[k + 1][1:])))
        return sorted(pairs)

    def test_sides_under_the_box(self):
        area = (-100, -100, 300, 300)
        cases = [
            # A lone cell: its four sides.
            ([(40, 8, 60, 20)], None, 4),
            # Two cells 10 apart: the gap is a side of each with no minimum,
            # and too narrow for a channel 14 wide between them.
            ([(0, 0, 30, 40), (40, 0, 70, 40)], None, 8),
            ([(0, 0, 30, 40), (40, 0, 70, 40)], 14, 6),
            # Two cells stacked with a gap: two sides on each of their left
            # and right edges.
            ([(0, 0, 30, 20), (0, 28, 30, 50)], None, 8),
            ([(0, 0, 30, 20), (0, 28, 30, 50)], 14, 6),
        ]
        for cells, width, count in cases:
            with self.subTest(cells=cells, width=width):
                for name, text in cells_layout(cells):
                    self.write(name + ".zmx", text)
                want = model_sides(cells, area, -1 if width is None else width)
                self.assertEqual(len(want), count)
                self.assertEqual(self.sides(width, count), want)


if __name__ == "__main__":
    unittest.main()

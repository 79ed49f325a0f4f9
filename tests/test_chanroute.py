"""Channel routing.  Channel files routed stand-alone by the test driver
(the router's own file route, and its channel route along the longer axis
with the mirrored retry): the routed channel's printout is read back into
a model of the wiring on the grid, in which every net's pins must be
connected, no two nets may touch and no wire may run through an obstacle
of its layer; the tracks a route needs are held against the channel's
density and a constrained left-edge assignment the test computes itself.
The file reader's refusals, and the dumps read back."""

import glob
import os
import random
import subprocess
import unittest

from chantest import (BUILD, CHANFILE, Channel, Layout, acyclic, check_routed,
                      left_edge_tracks, parse_routes, random_channel, route_files,
                      terminal_cell, tracks_used, vertical_constraints)
from layouttest import read_cell
from zamixtest import ZamixCase
from extnet import hier_netlist

RTRDRIVER = os.path.join(BUILD, "tests-bin", "rtrdriver")


class ChannelFiles(ZamixCase):

    def test_random_channels_connect_every_net_without_shorts(self):
        rng = random.Random(4401)
        channels = []
        for i in range(36):
            length = rng.randint(10, 200)
            nets = rng.randint(2, min(40, length // 2))
            channels.append(random_channel(rng, length, nets, sides=i % 3 == 1,
                                           obstacles=0.03 if i % 3 == 2 else 0.0))
        routed = route_files(self, channels)
        report = []
        for i, (ch, r) in enumerate(zip(channels, routed)):
            check_routed(self, ch, r, "channel %d" % i)
            self.assertEqual(r.left_ids, ch.left[1:ch.W + 1])
            self.assertEqual(r.right_ids, ch.right[1:ch.W + 1])
            if r.errors == 0:
                self.assertGreaterEqual(tracks_used(r), ch.density(), "channel %d" % i)
            report.append("%dx%d: density %d, tracks used %d, errors %d"
                          % (ch.L, ch.W, ch.density(), tracks_used(r), r.errors))
        # Channels without obstacles and with room to spare route cleanly.
        plain = [r for ch, r in zip(channels, routed)
                 if all(w == "." for col in ch.cells for w in col)]
        self.assertGreater(len(plain), 0)
        self.assertLessEqual(sum(1 for r in plain if r.errors), len(plain) // 6, "\n".join(report))
        print("\n" + "\n".join(report))

    def test_the_column_checks_find_nothing(self):
        rng = random.Random(4402)
        channels = [random_channel(rng, rng.randint(10, 80), rng.randint(2, 20), sides=True,
                                   obstacles=0.02) for _ in range(12)]
        for ch, r in zip(channels, route_files(self, channels, "-c")):
            check_routed(self, ch, r)

    def test_tracks_needed_against_density_and_left_edge(self):
        rng = random.Random(4403)
        report = []
        tried = 0
        while tried < 14:
            length = rng.randint(10, 120)
            ch = random_channel(rng, length, rng.randint(2, min(30, length // 2)), width=1)
            nets = set(ch.columns_of())
            if not acyclic(nets, vertical_constraints(ch)):
                continue
            tried += 1
            d, lea = ch.density(), left_edge_tracks(ch)
            widths = list(range(max(d, 1), max(d, lea) + 6))
            tries = [ch.widened(w) for w in widths]
            routed = route_files(self, tries)
            for t, r in zip(tries, routed):
                check_routed(self, t, r, "%d tracks" % t.W)
            ok = [t.W for t, r in zip(tries, routed) if r.errors == 0]
            self.assertTrue(ok, "no width up to %d routes %r" % (widths[-1], ch.text()))
            need = ok[0]
            self.assertGreaterEqual(need, d)
            self.assertTrue(need <= lea or need <= d + 2,
                            "needs %d tracks: density %d, left edge %d\n%s" % (need, d, lea, ch.text()))
            report.append("%d columns: density %d, left edge %d, routed in %d" % (length, d, lea, need))
        print("\n" + "\n".join(report))

    def test_router_route_along_either_axis(self):
        rng = random.Random(4404)
        channels = []
        for i in range(10):
            length = rng.randint(10, 60)
            ch = random_channel(rng, length, rng.randint(2, 12), sides=True)
            if i % 2:
                # More tracks than columns: routed transposed.
                ch = ch.widened(length + rng.randint(1, 10))
            channels.append(ch)
        for ch, r in zip(channels, route_files(self, channels, "-r")):
            check_routed(self, ch, r, "%dx%d" % (ch.L, ch.W))
            self.assertEqual(r.errors, 0, ch.text())

    def test_a_small_channel_by_hand(self):
        # Net 1 on the left of track 1 and at the bottom of the column, net
        # 2 at its top and on the right of track 1; track 2 blocked for metal.
        ch = Channel(2, 1)
        ch.left[1], ch.bottom[1], ch.top[1], ch.right[1] = 1, 1, 2, 2
        ch.cells[1][2] = "m"
        self.write("hand.chan", "*\n2 1\n1 0\n1 . m 2\n2 0\n")
        proc = subprocess.run([CHANFILE, "hand.chan"], capture_output=True, text=True,
                              cwd=self.cwd, timeout=60)
        r = parse_routes(proc.stdout, [ch])[0]
        check_routed(self, ch, r)
        # Net 2 cannot leave the column for the right edge without crossing
        # net 1: the route reports it instead of a short.
        self.assertGreater(r.errors, 0)

    def test_refused_files(self):
        cases = [
            ("3 2\n", "Old-style channel format no longer supported.\n"),
            ("* x\n", "Format error in input file width or length.\n"),
            ("* -3 2\n", "Format error in input file width or length.\n"),
            ("* 2 2\n1\n", "Format error in pin-id in channel file\n"),
            ("* 2 1\n0 0\n0 .\n", "Format error in router input file\n"),
            ("* 2 1\n0 0\n0 . . \n", "Format error in pin-id in channel file\n"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.write("bad.chan", text)
                proc = subprocess.run([CHANFILE, "bad.chan"], capture_output=True, text=True,
                                      cwd=self.cwd, timeout=60)
                self.assertEqual(proc.stderr,
                                 message + "Couldn't initialize channel routing problem\n")
                self.assertNotIn("Errors:", proc.stdout)
        proc = subprocess.run([CHANFILE, "missing.chan"], capture_output=True, text=True,
                              cwd=self.cwd, timeout=60)
        self.assertIn("missing.chan: No such file or directory", proc.stderr)

    def test_dumps_read_back(self):
        rng = random.Random(4405)
        ch = random_channel(rng, 30, 8, sides=True, obstacles=0.05)
        route_files(self, [ch], "-d")
        for pattern in ("chan.*", "channel.*"):
            names = glob.glob(os.path.join(self.cwd, pattern))
            self.assertEqual(len(names), 1, pattern)
            with open(names[0]) as f:
                words = f.read().split()
            self.assertEqual(words[0], "*")
            W, L = int(words[1]), int(words[2])
            self.assertEqual((W, L), (ch.W, ch.L))
            got = Channel(W, L)
            it = iter(words[3:])
            got.left[1:W + 1] = [int(next(it)) for _ in range(W)]
            for c in range(1, L + 1):
                got.bottom[c] = int(next(it))
                for t in range(1, W + 1):
                    got.cells[c][t] = next(it).lower()
                got.top[c] = int(next(it))
            got.right[1:W + 1] = [int(next(it)) for _ in range(W)]
            self.assertEqual(list(it), [])
            self.assertEqual(got.cells, ch.cells, pattern)
            if pattern == "chan.*":
                # The nets as the file gave them.
                self.assertEqual((got.left, got.right, got.top, got.bottom),
                                 (ch.left, ch.right, ch.top, ch.bottom))
            else:
                # Small indices in order of first appearance.
                order = {}
                for seq in [ch.left[1:ch.W + 1]] + [[ch.bottom[c], ch.top[c]] for c in range(1, L + 1)] + [ch.right[1:ch.W + 1]]:
                    for n in seq:
                        if n and n not in order:
                            order[n] = len(order) + 1
                m = lambda n: order.get(n, 0)
                self.assertEqual(got.left, [m(n) for n in ch.left])
                self.assertEqual(got.top, [m(n) for n in ch.top])


class PaintBack(ZamixCase):
    """Layouts of terminal cells in rows, routed in the editor through the
    decomposition into channels and painted back; the real editor then
    extracts the result and checks its design rules."""

    def driver(self, lines, cell="chip"):
        # Saving over a cell file of an earlier run would ask first.
        for line in lines:
            if line.startswith("save "):
                path = os.path.join(self.cwd, line.split()[1] + ".zmx")
                if os.path.exists(path):
                    os.remove(path)
        proc = subprocess.run([RTRDRIVER, "-d", "NULL", cell],
                              input="".join(":%s\n" % l for l in lines) + ":quit\nyes\n",
                              capture_output=True, text=True, env=self.env(), cwd=self.cwd,
                              timeout=600)
        self.assertNotIn("botched", proc.stdout + proc.stderr)
        self.assertNotIn("runtime error", proc.stderr)
        self.assertEqual(proc.returncode, 0, proc.stderr[-3000:])
        return proc

    def setup_layout(self, layout):
        self.write("blk.zmx", terminal_cell(layout.n))
        self.write("chip.zmx", layout.chip())
        self.write("chip.net", layout.netlist())

    def check_cell(self, layout, name, routed=True):
        """The extractor's nets of the cell are exactly the netlist's (each
        terminal on its own before the route), and the checker finds no
        error in it."""
        for f in glob.glob(os.path.join(self.cwd, "*.ext")):
            os.remove(f)
        box = layout.box()
        r = self.zamix(":extract all\n:box %d %d %d %d\n:drc check\n:drc catchup\n:drc count\n"
                       ":quit\nyes\n" % (box[0] - 20, box[1] - 20, box[2] + 20, box[3] + 20),
                       args=("-d", "NULL", name))
        self.assertEqual(r.status, 0, r)
        self.assertNotIn("error tile", r.out, name)
        uf, fets = hier_netlist(self.cwd, name)
        self.assertEqual(fets, [])
        roots = {}
        for net in (layout.nets if routed else [[t] for net in layout.nets for t in net]):
            rs = set(uf.find(t) for t in net)
            self.assertEqual(len(rs), 1, "%s: net %s is open" % (name, net))
            root = rs.pop()
            self.assertNotIn(root, roots, "%s: nets %s and %s are shorted" % (name, roots.get(root), net))
            roots[root] = net
        netted = set(t for net in layout.nets for t in net)
        for t in layout.terminals() + (["obs"] if layout.obstacle else []):
            if t not in netted:
                self.assertNotIn(uf.find(t), roots, "%s: %s joined to a net" % (name, t))

    def contacts(self, name):
        paint = read_cell(os.path.join(self.cwd, name + ".zmx"))[1]
        return sum((x2 - x1) * (y2 - y1) for x1, y1, x2, y2 in paint.get("polycontact", []))

    def test_random_layouts_route_to_exactly_their_netlists(self):
        rng = random.Random(4406)
        report = []
        for i in range(9):
            layout = Layout(rng, obstacle=i % 2 == 1, rows=2 if i == 8 else None, tall=i == 8)
            self.setup_layout(layout)
            with self.subTest(layout=i):
                # The layout itself is clean.
                self.check_cell(layout, "chip", routed=False)
                proc = self.driver(["box %d %d %d %d" % layout.box(), "*chanroute chip",
                                    "save routed", "*viamin", "save viamin", "undo",
                                    "undo", "save undone"])
                self.assertIn("Routing errors: 0\n", proc.stdout)
                self.assertIn("Channels: %d\n" % (layout.rows - 1), proc.stdout)
                self.check_cell(layout, "routed")
                self.check_cell(layout, "viamin")
                before, after = self.contacts("routed"), self.contacts("viamin")
                self.assertLessEqual(after, before)
                report.append("%d rows of %d cells, %d nets: contacts %d, after via "
                              "minimisation %d" % (layout.rows, layout.per_row, len(layout.nets),
                                                   before, after))
                # Both undone: the layout as it was.
                undone = read_cell(os.path.join(self.cwd, "undone.zmx"))
                chip = read_cell(os.path.join(self.cwd, "chip.zmx"))
                self.assertEqual((undone[1], sorted(undone[2]), undone[3]),
                                 (chip[1], sorted(chip[2]), chip[3]))
        print("\n" + "\n".join(report))


if __name__ == "__main__":
    unittest.main()
